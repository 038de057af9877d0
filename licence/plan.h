#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <stdexcept>
#include <vector>

// The emission families the licence rules tell apart.
enum class Emission : unsigned {
    Cw = 1,     // CW
    Data = 2,   // RTTY and data
    Phone = 4,  // phone and image
};
using EmissionSet = unsigned;  // Emission values or-ed together
constexpr EmissionSet emissionBit(Emission e) { return EmissionSet(e); }
constexpr int kEmissionCount = 3;
// The emission's place in a per-emission array: CW 0, data 1, phone 2.
constexpr int emissionIndex(Emission e) { return e == Emission::Cw ? 0 : e == Emission::Data ? 1 : 2; }

// A set of a plan's classes: bit i is the plan's class i.
using ClassSet = quint32;
constexpr ClassSet classBit(int classIndex) { return ClassSet(1) << classIndex; }

// Frequencies in whole Hz, so that the ends of neighbouring ranges compare
// exactly equal; from <= to.
struct HzRange
{
    qint64 from = 0;
    qint64 to = 0;
    bool contains(qint64 hz) const { return from <= hz && hz <= to; }
};

struct PlanClass
{
    QString id;    // lower case, as --licence takes it: "general", "e"
    QString name;  // as messages name it: "General", "Class E"
};

// One square of the dial's legend, and the colour of every segment whose set
// of classes is this entry's.
struct PlanLegendEntry
{
    ClassSet classes = 0;
    quint32 colour = 0;      // 0xRRGGBB, the square's
    quint32 lineColour = 0;  // 0xRRGGBB, the segments' (the square's unless the plan says)
    QString caption;
    QString key;             // ends the segments' names ("all" in ln20ph_all)
};

// Where some classes may send some emissions.
struct PlanPrivilege
{
    HzRange range;
    ClassSet classes = 0;
    EmissionSet emissions = 0;
    QString band;    // what the rules call the band here ("75 m"); empty: the dial row's name
    QString source;  // the rule this row comes from
    // The largest necessary bandwidth the rules allow each emission here, in
    // Hz, by emissionIndex(); 0: they set none.
    std::array<int, kEmissionCount> maxBandwidthHz{};
    bool singleSidebandPhone = false;  // phone only on one sideband (J3E, R3E)
    // The largest power the rules allow here, as they write it ("100 W
    // ERP"), where they set one that the line is to name; empty: none named.
    QString maxPower;

    int maxBandwidth(Emission e) const { return maxBandwidthHz[size_t(emissionIndex(e))]; }
};

// A note of the band plan, shown above the dial's row while the radio's
// frequency lies in its range. A plan's own file gives a range and a text;
// the program's US plan also says where each of its notes has always stood.
struct PlanNote
{
    double fromMHz = 0;  // as written, so that a reading on the bound compares equal
    double toMHz = 0;
    bool fromIncluded = true;
    bool toIncluded = true;
    QString text;
    QString name;        // the dial element's name; empty: numbered by the dial
    int left = -1;       // twips; -1: at the x of its range's start
    int width = 0;       // twips; 0: as wide as its text
    bool centred = false;
    bool underLines = false;  // behind the segment lines, ticks and scale captions

    bool holds(double mhz) const
    {
        return (fromIncluded ? mhz >= fromMHz : mhz > fromMHz)
            && (toIncluded ? mhz <= toMHz : mhz < toMHz);
    }
};

// A country's licence classes and their privileges on the HF bands, read
// from a JSON document and checked once as it is read.
struct LicencePlan
{
    QString country;  // lower case: "us"
    QString name;     // "United States"
    QString source;   // the texts the plan follows, short: "47 CFR Part 97"; empty: not said
    QDate inForceFrom;  // the day from which those texts stand as the plan has them; null: not said
    QString sourceNotes;  // how the plan reads those texts, and what it leaves out
    std::vector<PlanClass> classes;
    std::vector<PlanLegendEntry> legend;
    std::vector<PlanPrivilege> privileges;
    std::vector<PlanNote> notes;

    // The index of the class with this id, or -1.
    int classIndex(QStringView id) const;
    // The legend entry for exactly this set of classes, or nullptr.
    const PlanLegendEntry *legendFor(ClassSet classes) const;
};

// A plan that cannot be used: the message names the file, the line and
// column where the fault is, and what is wrong.
class PlanError : public std::runtime_error
{
public:
    explicit PlanError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The legend has this many squares at most.
constexpr int kMaxLegendEntries = 4;
// A plan has this many classes at most: one bit of a ClassSet each.
constexpr int kMaxClasses = 32;
constexpr qint64 kHzPerMHz = 1000000;
// Frequencies a plan may name, in MHz, from 0: up to 300 GHz, the top of
// the EHF range (ITU-R V.431), far past the HF bands the dial shows. A
// number beyond it is a slip of the pen, and the bound keeps every
// frequency's Hz well inside a qint64.
constexpr double kMaxPlanMHz = 300000;

// What binds a plan and from when, as the licence menu shows it: "47 CFR
// Part 97 as in force on 13 Feb 2026"; the source alone when it has no date;
// empty when the plan says neither.
QString planCitation(const LicencePlan &plan);

// Reads and checks a plan. fileName is only for messages. Throws PlanError.
LicencePlan readPlan(const QByteArray &json, const QString &fileName);

// A plan file as large as this or larger is refused without being read whole:
// a plan is a few kilobytes.
constexpr qint64 kMaxPlanFileBytes = 10 * 1024 * 1024;

// Reads and checks the plan in a file. Throws PlanError, whose message names
// the file and says what is wrong and how to mend it.
LicencePlan readPlanFile(const QString &path);

// The plans built into the program, read once: the US plan first (the dial's
// own when no class is chosen), then Germany's.
const std::vector<LicencePlan> &builtInPlans();
const LicencePlan &usPlan();

// The built-in plans with one read from a file: it joins them, or takes the
// place of the built-in plan of its country.
std::vector<LicencePlan> plansWith(const std::optional<LicencePlan> &filePlan);

// A choice of class as the command line and the settings write it:
// "de:e" (country and class id), a bare US class ("general"), or "none".
// Returns the plan's index in plans and the class's index, or nothing when
// no plan has that class. "none" is no class: {-1, -1}.
struct ClassChoice
{
    int plan = -1;
    int classIndex = -1;
};
std::optional<ClassChoice> findClass(const std::vector<LicencePlan> &plans, const QString &choice);

// MHz as the plans write them, to whole Hz and back.
qint64 hzFromMHz(double mhz);
inline double mhzFromHz(qint64 hz) { return double(hz) / double(kHzPerMHz); }
