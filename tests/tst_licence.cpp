// Licence plans: the US plan against the rules written out again from
// 47 CFR Part 97, the stretches the dial draws, the signal a mode makes, and
// whether that signal lies inside a class's privileges.
#include "plan.h"
#include "privileges.h"
#include "radiosignal.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

struct KHzRange
{
    int from;
    int to;
    bool operator==(const KHzRange &) const = default;
};

QString shown(const std::vector<KHzRange> &ranges)
{
    QStringList parts;
    for (const KHzRange &r : ranges)
        parts << QStringLiteral("%1-%2").arg(r.from).arg(r.to);
    return parts.join(u' ');
}

std::vector<KHzRange> inKHz(const std::vector<HzRange> &ranges)
{
    std::vector<KHzRange> kHz;
    for (const HzRange &r : ranges)
        kHz.push_back({int(r.from / 1000), int(r.to / 1000)});
    return kHz;
}

// The dial's rows, as the window hands them to the judgement.
const std::vector<DialBand> kBands{
    {{1800000, 2000000}, "160 m"}, {{3500000, 4000000}, "80 m"},   {{7000000, 7300000}, "40 m"},
    {{10100000, 10150000}, "30 m"}, {{14000000, 14350000}, "20 m"}, {{18068000, 18168000}, "17 m"},
    {{21000000, 21450000}, "15 m"}, {{24890000, 24990000}, "12 m"}, {{28000000, 29000000}, "10 m"},
    {{29000000, 29700000}, "10 m"},
};

const LicencePlan &planOf(const QString &country)
{
    for (const LicencePlan &plan : builtInPlans()) {
        if (plan.country == country)
            return plan;
    }
    qFatal("no built-in plan for %s", qPrintable(country));
}

// classId: "general" (the US class) or "de:e".
PrivilegeVerdict judge(QString classId, double mhz, const QString &mode,
                       std::optional<int> passbandHz = std::nullopt)
{
    const qsizetype colon = classId.indexOf(u':');
    const LicencePlan &plan = planOf(colon < 0 ? QStringLiteral("us") : classId.left(colon));
    classId = classId.mid(colon + 1);
    return judgeSignal(plan, plan.classIndex(classId), kBands, mhz, mode,
                       radioSignal(mhz, mode, passbandHz));
}

} // namespace

Q_DECLARE_METATYPE(std::vector<KHzRange>)
Q_DECLARE_METATYPE(Emission)
Q_DECLARE_METATYPE(PrivilegeVerdict::Kind)

class TestLicence : public QObject
{
    Q_OBJECT

private slots:
    void usPlanFollowsTheRules_data();
    void usPlanFollowsTheRules();
    void everyRowNamesItsRule();
    void signalOfAMode_data();
    void signalOfAMode();
    void judgesTheSignal_data();
    void judgesTheSignal();
    void aLimitForOneEmissionBindsThatEmissionOnly();
    void stretchesMergeWhereNothingChanges();
    void brokenPlansAreRefused_data();
    void brokenPlansAreRefused();
    void planFilesThatCannotBeRead();
    void aPlanFileJoinsOrReplacesTheBuiltInOnes();
    void plansSayWhatBindsThemAndFromWhen_data();
    void plansSayWhatBindsThemAndFromWhen();
    void judgesAPlanFilesChannelsAndStretches_data();
    void judgesAPlanFilesChannelsAndStretches();
};

// Written from the rule text, not from the plan: 97.301(b)-(e) say who may
// transmit where on each band (Region 2), 97.305(a) lets CW go wherever the
// operator may transmit, 97.305(c) puts RTTY and data and phone and image on
// their sub-bands, and 97.307(f)(9) and (10) keep Novices and Technicians to
// CW on 80, 40 and 15 m and to CW and SSB phone on 28.3-28.5 MHz.
void TestLicence::usPlanFollowsTheRules_data()
{
    QTest::addColumn<QString>("classId");
    QTest::addColumn<Emission>("emission");
    QTest::addColumn<std::vector<KHzRange>>("expected");  // kHz, merged where they touch

    using V = std::vector<KHzRange>;
    // clang-format off
    QTest::newRow("Extra CW") << "extra" << Emission::Cw << V{
        {1800, 2000}, {3500, 4000}, {7000, 7300}, {10100, 10150}, {14000, 14350},
        {18068, 18168}, {21000, 21450}, {24890, 24990}, {28000, 29700}};
    QTest::newRow("Extra data") << "extra" << Emission::Data << V{
        {1800, 2000}, {3500, 3600}, {7000, 7125}, {10100, 10150}, {14000, 14150},
        {18068, 18110}, {21000, 21200}, {24890, 24930}, {28000, 28300}};
    QTest::newRow("Extra phone") << "extra" << Emission::Phone << V{
        {1800, 2000}, {3600, 4000}, {7125, 7300}, {14150, 14350}, {18110, 18168},
        {21200, 21450}, {24930, 24990}, {28300, 29700}};
    QTest::newRow("Advanced CW") << "advanced" << Emission::Cw << V{
        {1800, 2000}, {3525, 3600}, {3700, 4000}, {7025, 7300}, {10100, 10150},
        {14025, 14150}, {14175, 14350}, {18068, 18168}, {21025, 21200}, {21225, 21450},
        {24890, 24990}, {28000, 29700}};
    QTest::newRow("Advanced data") << "advanced" << Emission::Data << V{
        {1800, 2000}, {3525, 3600}, {7025, 7125}, {10100, 10150}, {14025, 14150},
        {18068, 18110}, {21025, 21200}, {24890, 24930}, {28000, 28300}};
    QTest::newRow("Advanced phone") << "advanced" << Emission::Phone << V{
        {1800, 2000}, {3700, 4000}, {7125, 7300}, {14175, 14350}, {18110, 18168},
        {21225, 21450}, {24930, 24990}, {28300, 29700}};
    QTest::newRow("General CW") << "general" << Emission::Cw << V{
        {1800, 2000}, {3525, 3600}, {3800, 4000}, {7025, 7125}, {7175, 7300},
        {10100, 10150}, {14025, 14150}, {14225, 14350}, {18068, 18168}, {21025, 21200},
        {21275, 21450}, {24890, 24990}, {28000, 29700}};
    QTest::newRow("General data") << "general" << Emission::Data << V{
        {1800, 2000}, {3525, 3600}, {7025, 7125}, {10100, 10150}, {14025, 14150},
        {18068, 18110}, {21025, 21200}, {24890, 24930}, {28000, 28300}};
    QTest::newRow("General phone") << "general" << Emission::Phone << V{
        {1800, 2000}, {3800, 4000}, {7175, 7300}, {14225, 14350}, {18110, 18168},
        {21275, 21450}, {24930, 24990}, {28300, 29700}};
    for (const char *id : {"technician", "novice"}) {
        QTest::addRow("%s CW", id) << id << Emission::Cw << V{
            {3525, 3600}, {7025, 7125}, {21025, 21200}, {28000, 28500}};
        QTest::addRow("%s data", id) << id << Emission::Data << V{{28000, 28300}};
        QTest::addRow("%s phone", id) << id << Emission::Phone << V{{28300, 28500}};
    }
    // Germany, AFuV Anlage 1 as in force since 24 June 2024, A "Tabellarische
    // Uebersicht" rows 3-14, with the occupied bandwidth of B: Nr. 3 (2,7 kHz,
    // CW, data and SSB phone fit) on every row but Nr. 9, 10 100-10 150 kHz,
    // where B Nr. 1 allows 800 Hz (CW and data only); B Nr. 4 on 28-29,7 MHz.
    // Class A: rows 3-6, 8-14; Class E: rows 3-6, 12 and 14; Class N: row 14.
    const V deA{{1810, 2000}, {3500, 3800}, {7000, 7200}, {10100, 10150}, {14000, 14350},
                {18068, 18168}, {21000, 21450}, {24890, 24990}, {28000, 29700}};
    const V deAPhone{{1810, 2000}, {3500, 3800}, {7000, 7200}, {14000, 14350},
                     {18068, 18168}, {21000, 21450}, {24890, 24990}, {28000, 29700}};
    const V deE{{1810, 2000}, {3500, 3800}, {21000, 21450}, {28000, 29700}};
    const V deN{{28000, 29700}};
    QTest::newRow("de Class A CW") << "de:a" << Emission::Cw << deA;
    QTest::newRow("de Class A data") << "de:a" << Emission::Data << deA;
    QTest::newRow("de Class A phone") << "de:a" << Emission::Phone << deAPhone;
    for (const Emission e : {Emission::Cw, Emission::Data, Emission::Phone}) {
        QTest::addRow("de Class E, emission %d", int(e)) << "de:e" << e << deE;
        QTest::addRow("de Class N, emission %d", int(e)) << "de:n" << e << deN;
    }
    // clang-format on
}

void TestLicence::usPlanFollowsTheRules()
{
    QFETCH(QString, classId);
    QFETCH(Emission, emission);
    QFETCH(std::vector<KHzRange>, expected);

    const qsizetype colon = classId.indexOf(u':');
    const LicencePlan &plan = planOf(colon < 0 ? QStringLiteral("us") : classId.left(colon));
    classId = classId.mid(colon + 1);
    const int index = plan.classIndex(classId);
    QVERIFY2(index >= 0, qPrintable(classId));
    const std::vector<KHzRange> actual = inKHz(classRanges(plan, index, emission, {0, 30000000}));
    QCOMPARE(shown(actual), shown(expected));
}

void TestLicence::everyRowNamesItsRule()
{
    const LicencePlan &us = usPlan();
    QCOMPARE(us.country, QStringLiteral("us"));
    QVERIFY(us.source.contains(QStringLiteral("47 CFR")));
    for (const PlanPrivilege &p : us.privileges)
        QVERIFY2(p.source.contains(QStringLiteral("97.3")), qPrintable(p.source));
    QCOMPARE(int(us.notes.size()), 49);
    const LicencePlan &de = planOf(QStringLiteral("de"));
    QVERIFY(de.source.contains(QStringLiteral("AFuV")) && de.sourceNotes.contains(QStringLiteral("24 June 2024")));
    for (const PlanPrivilege &p : de.privileges)
        QVERIFY2(p.source.startsWith(QStringLiteral("Anlage 1 A Nr. ")), qPrintable(p.source));
    // A row's limits name the paragraph they come from: SSB-only phone
    // 97.307(f)(10); AFuV Anlage 1 B Nr. 1 800 Hz, Nr. 3 2,7 kHz, Nr. 4 7 and
    // 40 kHz, for every emission of the row.
    for (const LicencePlan *plan : {&us, &de}) {
        for (const PlanPrivilege &p : plan->privileges) {
            if (p.singleSidebandPhone)
                QVERIFY2(p.source.contains(QStringLiteral("97.307(f)(10)")), qPrintable(p.source));
            for (const Emission e : {Emission::Cw, Emission::Data, Emission::Phone}) {
                if (!(p.emissions & emissionBit(e)))
                    continue;
                const int limit = p.maxBandwidth(e);
                const char *paragraph = limit == 800 ? "B Nr. 1 (800 Hz"
                    : limit == 2700                  ? "B Nr. 3 (2,7 kHz)"
                    : limit == 7000                  ? "B Nr. 4 (7 kHz below 29 MHz)"
                    : limit == 40000                 ? "B Nr. 4 (40 kHz above 29 MHz)"
                                                     : nullptr;
                QVERIFY2(limit == 0 || (paragraph && p.source.contains(QLatin1StringView(paragraph))),
                         qPrintable(p.source));
                QVERIFY2(plan != &de || limit > 0, qPrintable(p.source));  // Anlage 1 B limits every HF row
            }
        }
    }
    QVERIFY(de.notes.empty());
    QCOMPARE(builtInPlans().size(), size_t(2));  // Canada's RBR-4 could not be read in its own text
}

namespace {
// What a signal may carry, one emission after another: "phone 2700 SSB,
// data" (the family, its necessary bandwidth in Hz when it has one, SSB).
QString carried(const RadioSignal &signal)
{
    QStringList parts;
    for (const SignalContent &c : signal.contents) {
        QString part = c.emission == Emission::Cw ? "CW" : c.emission == Emission::Data ? "data" : "phone";
        if (c.necessaryHz > 0)
            part += QStringLiteral(" %1").arg(c.necessaryHz);
        if (c.singleSideband)
            part += " SSB";
        parts << part;
    }
    return parts.join(", ");
}
} // namespace

// Reach as before; what each mode may carry from Hamlib's and the FT-1000D's
// mode names, with the necessary bandwidths of RR Appendix 1's formulas.
void TestLicence::signalOfAMode_data()
{
    QTest::addColumn<double>("mhz");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("passbandHz");  // 0: the source tells none
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("carries");
    QTest::addColumn<qint64>("lowHz");    // the reach
    QTest::addColumn<qint64>("highHz");

    const QString sideband = "phone 2700 SSB, data";
    QTest::newRow("LSB 3.804") << 3.804 << "LSB" << 0 << true << sideband << qint64(3801000) << qint64(3804000);
    QTest::newRow("USB 14.346") << 14.346 << "USB" << 0 << true << sideband << qint64(14346000) << qint64(14349000);
    QTest::newRow("usb in lower case") << 14.346 << "usb" << 0 << true << sideband << qint64(14346000) << qint64(14349000);
    QTest::newRow("USB, 2400 Hz passband") << 14.347 << "USB" << 2400 << true << sideband << qint64(14347000) << qint64(14349400);
    QTest::newRow("AM 3.885") << 3.885 << "AM" << 0 << true << "phone 6000" << qint64(3882000) << qint64(3888000);
    QTest::newRow("FM 29.6") << 29.6 << "FM" << 0 << true << "phone 16000" << qint64(29592000) << qint64(29608000);
    QTest::newRow("CW 7.05") << 7.05 << "CW" << 0 << true << "CW 100" << qint64(7049750) << qint64(7050250);
    QTest::newRow("CWR 7.05") << 7.05 << "CWR" << 0 << true << "CW 100" << qint64(7049750) << qint64(7050250);
    QTest::newRow("RTTY 14.08") << 14.08 << "RTTY" << 0 << true << "data 249" << qint64(14079750) << qint64(14080250);
    QTest::newRow("PKTUSB 14.074") << 14.074 << "PKTUSB" << 0 << true << "data" << qint64(14074000) << qint64(14077000);
    QTest::newRow("FT-1000D PKT 14.105") << 14.105 << "PKT" << 0 << true << "data" << qint64(14102000) << qint64(14105000);
    QTest::newRow("rigctld's FM-D") << 29.6 << "FM-D" << 0 << true << "data" << qint64(29592000) << qint64(29608000);
    QTest::newRow("rigctld's USB-D") << 14.074 << "USB-D" << 0 << true << "data" << qint64(14074000) << qint64(14077000);
    // Every other name the table knows: the ECSS and synchronous-AM modes
    // are ways of receiving, sent as the sideband they name (ECSS a sideband
    // that may carry data, SAL and SAH one that carries voice) or as AM; the
    // reversed CW and RTTY modes are CW and RTTY; PSK is data keyed on the
    // dial frequency; the packet and "-D" modes are data on their carrier.
    QTest::newRow("ECSSLSB") << 7.1 << "ECSSLSB" << 0 << true << sideband << qint64(7097000) << qint64(7100000);
    QTest::newRow("ECSSUSB") << 7.1 << "ECSSUSB" << 0 << true << sideband << qint64(7100000) << qint64(7103000);
    QTest::newRow("SAL") << 7.1 << "SAL" << 0 << true << "phone 2700 SSB" << qint64(7097000) << qint64(7100000);
    QTest::newRow("SAH") << 7.1 << "SAH" << 0 << true << "phone 2700 SSB" << qint64(7100000) << qint64(7103000);
    QTest::newRow("SAH, 2400 Hz passband") << 7.1 << "SAH" << 2400 << true << "phone 2700 SSB" << qint64(7100000) << qint64(7102400);
    for (const char *am : {"AMS", "SAM", "DSB", "AMN"})
        QTest::addRow("%s", am) << 7.1 << am << 0 << true << "phone 6000" << qint64(7097000) << qint64(7103000);
    QTest::newRow("FMN") << 29.6 << "FMN" << 0 << true << "phone 16000" << qint64(29592000) << qint64(29608000);
    for (const char *cw : {"CW-R", "CWN"})
        QTest::addRow("%s", cw) << 7.05 << cw << 0 << true << "CW 100" << qint64(7049750) << qint64(7050250);
    for (const char *rtty : {"RTTYR", "RTTY-R"})
        QTest::addRow("%s", rtty) << 14.08 << rtty << 0 << true << "data 249" << qint64(14079750) << qint64(14080250);
    for (const char *psk : {"PSK", "PSKR"})
        QTest::addRow("%s", psk) << 14.07 << psk << 0 << true << "data" << qint64(14069750) << qint64(14070250);
    QTest::newRow("PKTLSB") << 7.1 << "PKTLSB" << 0 << true << "data" << qint64(7097000) << qint64(7100000);
    QTest::newRow("LSB-D") << 7.1 << "LSB-D" << 0 << true << "data" << qint64(7097000) << qint64(7100000);
    for (const char *am : {"PKTAM", "AM-D"})
        QTest::addRow("%s", am) << 7.1 << am << 0 << true << "data" << qint64(7097000) << qint64(7103000);
    for (const char *fm : {"PKTFM", "PKTFMN"})
        QTest::addRow("%s", fm) << 29.6 << fm << 0 << true << "data" << qint64(29592000) << qint64(29608000);
    QTest::newRow("unknown") << 14.2 << "unknown" << 0 << false << "" << qint64(0) << qint64(0);
    QTest::newRow("FAX") << 14.2 << "FAX" << 0 << false << "" << qint64(0) << qint64(0);
}

void TestLicence::signalOfAMode()
{
    QFETCH(double, mhz);
    QFETCH(QString, mode);
    QFETCH(int, passbandHz);
    QFETCH(bool, known);
    QFETCH(QString, carries);
    QFETCH(qint64, lowHz);
    QFETCH(qint64, highHz);

    const std::optional<RadioSignal> signal =
        radioSignal(mhz, mode, passbandHz > 0 ? std::optional<int>(passbandHz) : std::nullopt);
    QCOMPARE(signal.has_value(), known);
    if (!known)
        return;
    QCOMPARE(carried(*signal), carries);
    QCOMPARE(signal->reach.from, lowHz);
    QCOMPARE(signal->reach.to, highHz);
}

namespace {
// The rows of the table that need the plans' limits: 97.307(f)(10), phone
// only as SSB for Novices and Technicians on 28.3-28.5 MHz; AFuV Anlage 1 B
// Nr. 1 (800 Hz on 10 100-10 150 kHz), Nr. 3 (2,7 kHz on the other HF bands
// but 10 m) and Nr. 4 (10 m: 7 kHz below 29 MHz, 40 kHz above). Compared
// with the necessary bandwidth of the emission's designator: J3E 2.7 kHz,
// A3E 6 kHz, F3E 16 kHz, A1A 100 Hz, F1B 249 Hz. Data on a sideband has no
// width the radio can tell: the line states the limit, without amber.
void limitsOfThePlans()
{
    using enum PrivilegeVerdict::Kind;
    // clang-format off
    QTest::newRow("Technician 29.600 FM") << "technician" << 29.600 << "FM" << 0 << Outside
        << "Outside Technician privileges: phone on 10 m is 28.300-28.500 MHz, SSB only";
    QTest::newRow("Technician 28.400 AM") << "technician" << 28.400 << "AM" << 0 << Outside
        << "Outside Technician privileges: phone on 10 m is 28.300-28.500 MHz, SSB only";
    QTest::newRow("Technician 28.400 FM") << "technician" << 28.400 << "FM" << 0 << Outside
        << "Outside Technician privileges: phone on 10 m is 28.300-28.500 MHz, SSB only";
    QTest::newRow("Novice 28.450 AM") << "novice" << 28.450 << "AM" << 0 << Outside
        << "Outside Novice privileges: phone on 10 m is 28.300-28.500 MHz, SSB only";
    QTest::newRow("Technician 28.600 USB") << "technician" << 28.600 << "USB" << 0 << Outside
        << "Outside Technician privileges: SSB phone 28.300-28.500, data 28.000-28.300 MHz";
    QTest::newRow("General 28.400 AM, SSB only is not General's") << "general" << 28.400 << "AM" << 0 << Inside << "";
    QTest::newRow("de:a 3.700 AM") << "de:a" << 3.700 << "AM" << 0 << Outside
        << "Outside Class A privileges: AM needs 6 kHz; 3.500-3.800 MHz allows at most 2.7 kHz";
    QTest::newRow("de:n 28.500 FM") << "de:n" << 28.500 << "FM" << 0 << Outside
        << "Outside Class N privileges: FM needs 16 kHz; 28.000-29.000 MHz allows at most 7 kHz";
    QTest::newRow("de:n 28.500 AM") << "de:n" << 28.500 << "AM" << 0 << Inside << "";
    QTest::newRow("de:n 29.600 FM") << "de:n" << 29.600 << "FM" << 0 << Inside << "";
    QTest::newRow("de:a 3.700 LSB") << "de:a" << 3.700 << "LSB" << 0 << Depends
        << "Data on 80 m: at most 2.7 kHz wide for Class A";
    QTest::newRow("de:a 14.200 USB") << "de:a" << 14.200 << "USB" << 0 << Depends
        << "Data on 20 m: at most 2.7 kHz wide for Class A";
    QTest::newRow("de:a 14.074 PKTUSB, 3000 Hz") << "de:a" << 14.074 << "PKTUSB" << 3000 << Depends
        << "Data on 20 m: at most 2.7 kHz wide for Class A";
    QTest::newRow("de:e 3.700 LSB") << "de:e" << 3.700 << "LSB" << 0 << Depends
        << "Data on 80 m: at most 2.7 kHz wide for Class E";
    QTest::newRow("de:e 21.300 USB") << "de:e" << 21.300 << "USB" << 0 << Depends
        << "Data on 15 m: at most 2.7 kHz wide for Class E";
    QTest::newRow("de:a 10.120 CW") << "de:a" << 10.120 << "CW" << 0 << Inside << "";
    QTest::newRow("de:a 10.120 RTTY") << "de:a" << 10.120 << "RTTY" << 0 << Inside << "";
    QTest::newRow("de:a 10.120 USB, 800 Hz on 30 m") << "de:a" << 10.120 << "USB" << 0 << Depends
        << "USB on 10.120 MHz: data only for Class A, at most 800 Hz wide; no phone on 30 m";
    QTest::newRow("de:a 10.120 PKTUSB") << "de:a" << 10.120 << "PKTUSB" << 0 << Depends
        << "Data on 30 m: at most 800 Hz wide for Class A";
    QTest::newRow("de:n 28.500 USB") << "de:n" << 28.500 << "USB" << 0 << Depends
        << "Data on 10 m: at most 7 kHz wide for Class N";
    QTest::newRow("de:n 29.000 USB") << "de:n" << 29.000 << "USB" << 0 << Depends
        << "Data on 10 m: at most 40 kHz wide for Class N";
    QTest::newRow("de:n 28.999 USB, across 29.000") << "de:n" << 28.999 << "USB" << 0 << Depends
        << "Data on 10 m: at most 7 kHz wide for Class N";
    // clang-format on
}

// Lines that name what binds, each written from the rule text: the band as
// the rules name it there (97.305(c) calls phone on 3.600-4.000 MHz 75 m; CW,
// 97.305(a), goes on 80 m's whole stretch); a width where a width is what
// keeps the signal out (AFuV Anlage 1 B Nr. 4: 7 kHz below 29 MHz, so FM's
// 16 kHz only from 29.000, while Class N sends SSB from 28.000); "not open
// to General" only where another class may (97.305(c): no phone on 30 m for
// anyone); never a line the readout contradicts; how far a signal reaches
// that starts just outside a segment.
void linesThatNameWhatBinds()
{
    using enum PrivilegeVerdict::Kind;
    // clang-format off
    QTest::newRow("Extra 3.500 CW, on 80 m") << "extra" << 3.500 << "CW" << 0 << Outside
        << "Outside Amateur Extra privileges: CW on 3.500 MHz reaches 3.49975 MHz; CW on 80 m begins at 3.500 MHz";
    QTest::newRow("Extra 4.000 CW, still 80 m") << "extra" << 4.000 << "CW" << 0 << Outside
        << "Outside Amateur Extra privileges: CW on 4.000 MHz reaches 4.00025 MHz; CW on 80 m ends at 4.000 MHz";
    QTest::newRow("Extra 4.000 USB, phone on 75 m") << "extra" << 4.000 << "USB" << 0 << Outside
        << "Outside Amateur Extra privileges: USB on 4.000 MHz reaches 4.003 MHz; phone on 75 m ends at 4.000 MHz";
    QTest::newRow("de:n 29.005 FM, the width binds, not 29.000") << "de:n" << 29.005 << "FM" << 0 << Outside
        << "Outside Class N privileges: FM needs 16 kHz; 28.000-29.000 MHz allows at most 7 kHz";
    QTest::newRow("de:n 28.995 FM") << "de:n" << 28.995 << "FM" << 0 << Outside
        << "Outside Class N privileges: FM needs 16 kHz; 28.000-29.000 MHz allows at most 7 kHz";
    QTest::newRow("de:n 29.008 FM, clear of 29.000") << "de:n" << 29.008 << "FM" << 0 << Inside << "";
    QTest::newRow("General 10.120 AM, no phone on 30 m for anyone") << "general" << 10.120 << "AM" << 0 << Outside
        << "Outside General privileges: no phone on 30 m";
    QTest::newRow("de:a 10.120 AM") << "de:a" << 10.120 << "AM" << 0 << Outside
        << "Outside Class A privileges: no phone on 30 m";
    QTest::newRow("Technician 10.120 CW, others may") << "technician" << 10.120 << "CW" << 0 << Outside
        << "Outside Technician privileges: 30 m is not open to Technician";
    QTest::newRow("General 28.300 LSB, phone only above the readout") << "general" << 28.300 << "LSB" << 0 << Depends
        << "LSB on 28.300 MHz: data only for General; phone begins at 28.300 MHz, and LSB here reaches 28.297 MHz";
    QTest::newRow("Technician 28.300 LSB") << "technician" << 28.300 << "LSB" << 0 << Depends
        << "LSB on 28.300 MHz: data only for Technician; phone begins at 28.300 MHz, and LSB here reaches 28.297 MHz";
    QTest::newRow("General 14.02495 CW, just below 14.025") << "general" << 14.02495 << "CW" << 0 << Outside
        << "Outside General privileges: CW on 14.02495 MHz spans 14.0247-14.0252 MHz; CW on 20 m begins at 14.025 MHz";
    QTest::newRow("General 14.22499 LSB, just below phone") << "general" << 14.22499 << "LSB" << 0 << Outside
        << "Outside General privileges: phone 14.225-14.350, data 14.025-14.150 MHz";
    // Sent where data may go and reaching out of it: that edge first, not
    // the phone segment it also reaches into.
    QTest::newRow("Extra 14.149 USB") << "extra" << 14.149 << "USB" << 0 << Outside
        << "Outside Amateur Extra privileges: USB on 14.149 MHz reaches 14.152 MHz; data on 20 m ends at 14.150 MHz";
    // clang-format on
}
} // namespace

// One table of cases, each written from the rule text: 47 CFR 97.301(b)-(e)
// (who may transmit where), 97.305(a) and (c) (CW anywhere; RTTY and data,
// phone and image on their sub-bands, 10 m phone on 28.3-29.7 MHz in one
// piece), 97.307(b) (the whole emission inside the segment; its edges are
// the segment's) and (f)(9), (10); AFuV Anlage 1 for Germany. A sideband may
// carry phone or data: only what fits neither is "Outside".
void TestLicence::judgesTheSignal_data()
{
    QTest::addColumn<QString>("classId");  // "general" (US) or "de:e"
    QTest::addColumn<double>("mhz");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("passbandHz");  // 0: none told
    QTest::addColumn<PrivilegeVerdict::Kind>("kind");
    QTest::addColumn<QString>("text");    // the whole line; empty when inside

    using enum PrivilegeVerdict::Kind;
    // clang-format off
    // 10 m is one band: phone 28.3-29.7 MHz for General, across 29.000.
    QTest::newRow("General 29.000 USB") << "general" << 29.000 << "USB" << 0 << Depends
        << "USB on 29.000 MHz: phone only for General; data up to 28.300 MHz";
    QTest::newRow("General 28.999 USB, across 29.000") << "general" << 28.999 << "USB" << 0 << Depends
        << "USB on 28.999 MHz: phone only for General; data up to 28.300 MHz";
    QTest::newRow("General 29.001 LSB, across 29.000") << "general" << 29.001 << "LSB" << 0 << Depends
        << "LSB on 29.001 MHz: phone only for General; data up to 28.300 MHz";
    QTest::newRow("General 29.000 AM") << "general" << 29.000 << "AM" << 0 << Inside << "";
    QTest::newRow("General 29.600 FM") << "general" << 29.600 << "FM" << 0 << Inside << "";
    // A sideband may carry data: FT8 and its kin in USB.
    QTest::newRow("General 14.074 USB") << "general" << 14.074 << "USB" << 0 << Depends
        << "USB on 14.074 MHz: data only for General; phone from 14.225 MHz";
    QTest::newRow("General 10.136 USB") << "general" << 10.136 << "USB" << 0 << Depends
        << "USB on 10.136 MHz: data only for General; no phone on 30 m";
    QTest::newRow("General 14.100 USB") << "general" << 14.100 << "USB" << 0 << Depends
        << "USB on 14.100 MHz: data only for General; phone from 14.225 MHz";
    QTest::newRow("General 7.074 USB") << "general" << 7.074 << "USB" << 0 << Depends
        << "USB on 7.074 MHz: data only for General; phone from 7.175 MHz";
    QTest::newRow("General 21.074 USB") << "general" << 21.074 << "USB" << 0 << Depends
        << "USB on 21.074 MHz: data only for General; phone from 21.275 MHz";
    QTest::newRow("General 10.120 USB") << "general" << 10.120 << "USB" << 0 << Depends
        << "USB on 10.120 MHz: data only for General; no phone on 30 m";
    // Outside for phone and for data alike.
    QTest::newRow("General 3.750 LSB")  << "general" << 3.750 << "LSB" << 0 << Outside
        << "Outside General privileges: phone 3.800-4.000, data 3.525-3.600 MHz";
    QTest::newRow("General 7.150 LSB")  << "general" << 7.150 << "LSB" << 0 << Outside
        << "Outside General privileges: phone 7.175-7.300, data 7.025-7.125 MHz";
    // Sent just below the phone segment and reaching into it: how far it
    // reaches, not every segment of the band.
    QTest::newRow("General 14.224 USB, below the phone segment") << "general" << 14.224 << "USB" << 0 << Outside
        << "Outside General privileges: USB on 14.224 MHz spans 14.224-14.227 MHz; phone on 20 m begins at 14.225 MHz";
    // The warning says how far the signal reaches.
    QTest::newRow("General 14.348 USB") << "general" << 14.348 << "USB" << 0 << Outside
        << "Outside General privileges: USB on 14.348 MHz reaches 14.351 MHz; phone on 20 m ends at 14.350 MHz";
    QTest::newRow("General 3.801 LSB")  << "general" << 3.801 << "LSB" << 0 << Outside
        << "Outside General privileges: LSB on 3.801 MHz reaches 3.798 MHz; phone on 75 m begins at 3.800 MHz";
    QTest::newRow("Extra 14.349 USB, past the band") << "extra" << 14.349 << "USB" << 0 << Outside
        << "Outside Amateur Extra privileges: USB on 14.349 MHz reaches 14.352 MHz; phone on 20 m ends at 14.350 MHz";
    QTest::newRow("Extra 3.601 LSB")      << "extra" << 3.601 << "LSB" << 0 << Outside
        << "Outside Amateur Extra privileges: LSB on 3.601 MHz reaches 3.598 MHz; phone on 75 m begins at 3.600 MHz";
    // Edges belong to the segment at both ends.
    QTest::newRow("General 14.350 LSB, on the upper edge") << "general" << 14.350 << "LSB" << 0 << Depends
        << "LSB on 14.350 MHz: phone only for General; data up to 14.150 MHz";
    QTest::newRow("General 14.347 USB, reaching the upper edge") << "general" << 14.347 << "USB" << 0 << Depends
        << "USB on 14.347 MHz: phone only for General; data up to 14.150 MHz";
    QTest::newRow("General 14.225 USB, on the lower edge") << "general" << 14.225 << "USB" << 0 << Depends
        << "USB on 14.225 MHz: phone only for General; data up to 14.150 MHz";
    QTest::newRow("General 3.803 LSB, reaching the lower edge") << "general" << 3.803 << "LSB" << 0 << Depends
        << "LSB on 3.803 MHz: phone only for General; data up to 3.600 MHz";
    QTest::newRow("General 14.147 USB, data reaching its edge") << "general" << 14.147 << "USB" << 0 << Depends
        << "USB on 14.147 MHz: data only for General; phone from 14.225 MHz";
    QTest::newRow("General 3.804 LSB")  << "general" << 3.804 << "LSB" << 0 << Depends
        << "LSB on 3.804 MHz: phone only for General; data up to 3.600 MHz";
    QTest::newRow("General 14.346 USB") << "general" << 14.346 << "USB" << 0 << Depends
        << "USB on 14.346 MHz: phone only for General; data up to 14.150 MHz";
    QTest::newRow("General 7.180 LSB")  << "general" << 7.180 << "LSB" << 0 << Depends
        << "LSB on 7.180 MHz: phone only for General; data up to 7.125 MHz";
    QTest::newRow("Advanced 14.180 USB")  << "advanced" << 14.180 << "USB" << 0 << Depends
        << "USB on 14.180 MHz: phone only for Advanced; data up to 14.150 MHz";
    // Data may go up to 14.150, where the readout stands: USB from there
    // reaches above it, and the line says so rather than "data up to 14.150".
    QTest::newRow("Extra 14.150 USB, data up to the edge") << "extra" << 14.150 << "USB" << 0 << Depends
        << "USB on 14.150 MHz: phone only for Amateur Extra; data ends at 14.150 MHz, and USB here reaches 14.153 MHz";
    // Modes that carry one emission only.
    QTest::newRow("General 3.700 CW")   << "general" << 3.700 << "CW" << 0 << Outside
        << "Outside General privileges: CW on 80 m is 3.525-3.600 and 3.800-4.000 MHz";
    QTest::newRow("General 3.850 CW")   << "general" << 3.850 << "CW" << 0 << Inside << "";
    QTest::newRow("General 14.250 RTTY") << "general" << 14.250 << "RTTY" << 0 << Outside
        << "Outside General privileges: data on 20 m is 14.025-14.150 MHz";
    QTest::newRow("General 14.100 RTTY") << "general" << 14.100 << "RTTY" << 0 << Inside << "";
    QTest::newRow("General 5.000 USB")  << "general" << 5.000 << "USB" << 0 << Outside << "Outside the amateur bands";
    QTest::newRow("General 11.000 AM")  << "general" << 11.000 << "AM" << 0 << Outside << "Outside the amateur bands";
    // Technicians: CW only on 80, 40 and 15 m (97.307(f)(9)); data 28.0-28.3,
    // SSB phone 28.3-28.5 MHz on 10 m.
    QTest::newRow("Technician 7.050 CW")   << "technician" << 7.050 << "CW" << 0 << Inside << "";
    QTest::newRow("Technician 7.074 USB") << "technician" << 7.074 << "USB" << 0 << Outside
        << "Outside Technician privileges: phone and data on 40 m are not open to Technician";
    QTest::newRow("Technician 3.580 RTTY") << "technician" << 3.580 << "RTTY" << 0 << Outside
        << "Outside Technician privileges: data on 80 m is not open to Technician";
    QTest::newRow("Technician 28.400 USB") << "technician" << 28.400 << "USB" << 0 << Depends
        << "USB on 28.400 MHz: phone only for Technician; data up to 28.300 MHz";
    QTest::newRow("Technician 28.074 USB") << "technician" << 28.074 << "USB" << 0 << Depends
        << "USB on 28.074 MHz: data only for Technician; phone from 28.300 MHz";
    QTest::newRow("Technician 28.100 RTTY") << "technician" << 28.100 << "RTTY" << 0 << Inside << "";
    QTest::newRow("Technician 21.300 USB") << "technician" << 21.300 << "USB" << 0 << Outside
        << "Outside Technician privileges: phone and data on 15 m are not open to Technician";
    QTest::newRow("Technician 14.200 USB") << "technician" << 14.200 << "USB" << 0 << Outside
        << "Outside Technician privileges: 20 m is not open to Technician";
    QTest::newRow("Novice 21.100 CW")     << "novice" << 21.100 << "CW" << 0 << Inside << "";
    // Through rigctld: the passband it reports is the reach; a packet mode is data.
    QTest::newRow("General 14.347 USB, 2400 Hz") << "general" << 14.347 << "USB" << 2400 << Depends
        << "USB on 14.347 MHz: phone only for General; data up to 14.150 MHz";
    QTest::newRow("General 14.347 USB, 6000 Hz") << "general" << 14.347 << "USB" << 6000 << Outside
        << "Outside General privileges: USB on 14.347 MHz reaches 14.353 MHz; phone on 20 m ends at 14.350 MHz";
    QTest::newRow("General 14.074 PKTUSB") << "general" << 14.074 << "PKTUSB" << 0 << Inside << "";
    QTest::newRow("General 14.074 PKTUSB, 3000 Hz") << "general" << 14.074 << "PKTUSB" << 3000 << Inside << "";
    QTest::newRow("General 14.250 PKTUSB, 3000 Hz") << "general" << 14.250 << "PKTUSB" << 3000 << Outside
        << "Outside General privileges: data on 20 m is 14.025-14.150 MHz";
    QTest::newRow("General 14.250 USB-D") << "general" << 14.250 << "USB-D" << 0 << Outside
        << "Outside General privileges: data on 20 m is 14.025-14.150 MHz";
    // Bands the dial does not show get no verdict.
    QTest::newRow("General 5.3515 USB, 60 m, a plan without it") << "general" << 5.3515 << "USB" << 0 << NotShown
        << "No licence privileges shown for 5.3515 MHz: the United States plan has no rows for 60 m";
    QTest::newRow("General 50.125 USB, 6 m") << "general" << 50.125 << "USB" << 0 << NotShown
        << "No licence privileges shown for 50.125 MHz: the dial shows 160 m to 10 m";
    QTest::newRow("General 1.700 LSB") << "general" << 1.7 << "LSB" << 0 << NotShown
        << "No licence privileges shown for 1.700 MHz: the dial shows 160 m to 10 m";
    QTest::newRow("General 14.2, mode unknown") << "general" << 14.2 << "unknown" << 0 << NotShown
        << "No licence privileges shown for the mode unknown: what it sends cannot be told";
    // Germany: the class is named as the plan names it.
    QTest::newRow("de:e 7.100 LSB") << "de:e" << 7.100 << "LSB" << 0 << Outside
        << "Outside Class E privileges: 40 m is not open to Class E";
    QTest::newRow("de:e 3.900 LSB") << "de:e" << 3.900 << "LSB" << 0 << Outside << "Outside the amateur bands";
    QTest::newRow("de:e 3.799 USB, across 3.800") << "de:e" << 3.799 << "USB" << 0 << Outside
        << "Outside Class E privileges: USB on 3.799 MHz reaches 3.802 MHz; phone on 80 m ends at 3.800 MHz";
    QTest::newRow("de:e 14.200 USB") << "de:e" << 14.200 << "USB" << 0 << Outside
        << "Outside Class E privileges: 20 m is not open to Class E";
    QTest::newRow("de:a 7.250 LSB") << "de:a" << 7.250 << "LSB" << 0 << Outside << "Outside the amateur bands";
    QTest::newRow("de:a 1.805 CW") << "de:a" << 1.805 << "CW" << 0 << Outside << "Outside the amateur bands";
    QTest::newRow("de:a 1.850 CW") << "de:a" << 1.850 << "CW" << 0 << Inside << "";
    QTest::newRow("de:n 21.300 USB") << "de:n" << 21.300 << "USB" << 0 << Outside
        << "Outside Class N privileges: 15 m is not open to Class N";
    limitsOfThePlans();
    linesThatNameWhatBinds();
    // clang-format on
}

void TestLicence::judgesTheSignal()
{
    QFETCH(QString, classId);
    QFETCH(double, mhz);
    QFETCH(QString, mode);
    QFETCH(int, passbandHz);
    QFETCH(PrivilegeVerdict::Kind, kind);
    QFETCH(QString, text);

    const PrivilegeVerdict verdict =
        judge(classId, mhz, mode, passbandHz > 0 ? std::optional<int>(passbandHz) : std::nullopt);
    QCOMPARE(verdict.text, text);
    QCOMPARE(int(verdict.kind), int(kind));
}

// A limit for one emission binds that emission only; rows that touch keep
// their own limits; a row without limits judges as it always has.
void TestLicence::aLimitForOneEmissionBindsThatEmissionOnly()
{
    const LicencePlan plan = readPlan(R"({
        "country": "zz", "name": "Test", "classes": [{"id": "a", "name": "Class A"}],
        "legend": [{"classes": ["a"], "colour": "#111111", "caption": "A"}],
        "privileges": [
            {"from": 14.0, "to": 14.1, "classes": ["a"], "emissions": ["cw", "data", "phone"], "maxBandwidthHz": {"data": 2800}},
            {"from": 14.1, "to": 14.2, "classes": ["a"], "emissions": ["cw", "data", "phone"], "maxBandwidthHz": {"data": 500, "phone": 3000}},
            {"from": 14.2, "to": 14.35, "classes": ["a"], "emissions": ["cw", "data", "phone"]}]
    })",
                                      QStringLiteral("test.json"));
    QCOMPARE(plan.privileges[0].maxBandwidth(Emission::Data), 2800);
    QCOMPARE(plan.privileges[0].maxBandwidth(Emission::Phone), 0);
    QCOMPARE(plan.privileges[0].maxBandwidth(Emission::Cw), 0);
    QCOMPARE(plan.privileges[1].maxBandwidth(Emission::Phone), 3000);
    const auto judged = [&](double mhz, const char *mode) {
        return judgeSignal(plan, 0, kBands, mhz, QString::fromLatin1(mode), radioSignal(mhz, QString::fromLatin1(mode), std::nullopt));
    };
    using Kind = PrivilegeVerdict::Kind;
    QCOMPARE(judged(14.05, "AM").kind, Kind::Inside);      // 6 kHz of phone: no phone limit here
    QCOMPARE(judged(14.05, "RTTY").kind, Kind::Inside);    // 249 Hz of data within 2.8 kHz
    QCOMPARE(judged(14.05, "USB").text, QStringLiteral("Data on 20 m: at most 2.8 kHz wide for Class A"));
    QCOMPARE(judged(14.099, "USB").text, QStringLiteral("Data on 20 m: at most 500 Hz wide for Class A"));
    QCOMPARE(judged(14.15, "AM").text, QStringLiteral("Outside Class A privileges: AM needs 6 kHz; 14.100-14.200 MHz allows at most 3 kHz"));
    QCOMPARE(judged(14.15, "LSB").text, QStringLiteral("Data on 20 m: at most 500 Hz wide for Class A"));
    QCOMPARE(judged(14.25, "USB").kind, Kind::Inside);
    QCOMPARE(judged(14.25, "FM").kind, Kind::Inside);
}

// A plan of three classes whose privileges overlap: the stretches change
// wherever the set of classes or of emissions changes, and only there.
void TestLicence::stretchesMergeWhereNothingChanges()
{
    const LicencePlan plan = readPlan(R"({
        "country": "zz", "name": "Test", "classes": [
            {"id": "a", "name": "Class A"}, {"id": "b", "name": "Class B"}, {"id": "c", "name": "Class C"}],
        "legend": [
            {"classes": ["a"], "colour": "#111111", "caption": "A"},
            {"classes": ["a", "b"], "colour": "#222222", "caption": "A, B"},
            {"classes": ["a", "b", "c"], "colour": "#333333", "caption": "all"}],
        "privileges": [
            {"from": 3.5, "to": 3.6, "classes": ["a"], "emissions": ["cw"]},
            {"from": 3.6, "to": 3.7, "classes": ["a"], "emissions": ["cw"]},
            {"from": 3.55, "to": 3.65, "classes": ["b"], "emissions": ["cw", "data"]},
            {"from": 3.65, "to": 3.7, "classes": ["a", "b", "c"], "emissions": ["phone"]},
            {"from": 3.75, "to": 3.8, "classes": ["a"], "emissions": ["cw"]}]
    })",
                                      QStringLiteral("test.json"));
    const std::vector<PlanStretch> stretches = planStretches(plan, {3500000, 4000000});
    struct Want { int fromKHz, toKHz; ClassSet classes; EmissionSet emissions; };
    const unsigned cw = emissionBit(Emission::Cw), data = emissionBit(Emission::Data),
                   phone = emissionBit(Emission::Phone);
    const Want want[] = {
        {3500, 3550, 0b001, cw},
        {3550, 3650, 0b011, cw | data},         // 3.6 splits nothing: A's two rows touch
        {3650, 3700, 0b111, cw | phone},
        {3750, 3800, 0b001, cw},                // 3.7-3.75 and 3.8-4.0: nobody's, no stretch
    };
    QCOMPARE(stretches.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        QCOMPARE(stretches[i].range.from, qint64(want[i].fromKHz) * 1000);
        QCOMPARE(stretches[i].range.to, qint64(want[i].toKHz) * 1000);
        QCOMPARE(stretches[i].classes, want[i].classes);
        QCOMPARE(stretches[i].emissions, want[i].emissions);
    }
}

namespace {
// A small plan, one thing to a line, that each case below breaks in one place.
const char *const kGoodPlan = R"({
  "country": "xx",
  "name": "Test",
  "classes": [{"id": "a", "name": "Class A"}, {"id": "b", "name": "Class B"}],
  "legend": [{"classes": ["a"], "colour": "#00FF00", "caption": "A"},
             {"classes": ["a", "b"], "colour": "#0000FF", "caption": "A and B"}],
  "privileges": [
    {"from": 7.0, "to": 7.1, "classes": ["a"], "emissions": ["cw"]},
    {"from": 7.1, "to": 7.2, "classes": ["a", "b"], "emissions": ["cw", "phone"]}
  ]
})";
} // namespace

void TestLicence::brokenPlansAreRefused_data()
{
    QTest::addColumn<QString>("text");  // the plan, with @ where the fault is to be found
    QTest::addColumn<QString>("what");  // part of the message after the place
    const QString good = QString::fromLatin1(kGoodPlan);
    const auto broken = [&](const char *from, const QString &to) {
        const QString text = QString(good).replace(QString::fromUtf8(from), to);
        Q_ASSERT(text != good);
        return text;
    };
    // Qt's parser finds the missing colon as it reads the next value.
    QTest::newRow("not JSON") << QStringLiteral("{\n  \"country\": \"xx\",\n  \"name\" \"@Test\"\n}") << "this is not JSON";
    QTest::newRow("not an object") << QStringLiteral("@[1, 2]") << "a plan is a JSON object";
    QTest::newRow("an unknown class in a row")
        << broken(R"("classes": ["a", "b"], "emissions": ["cw", "phone"])", R"("classes": ["a", @"c"], "emissions": ["cw", "phone"])")
        << "\"c\" is not one of the plan's classes (a, b)";
    QTest::newRow("from above to")
        << broken(R"({"from": 7.1, "to": 7.2)", R"({"from": @7.3, "to": 7.2)")
        << "the range begins above its end: \"from\" 7.3 MHz is more than \"to\" 7.2 MHz";
    QTest::newRow("an emission not in the list")
        << broken(R"("emissions": ["cw"])", R"("emissions": [@"ssb"])")
        << "\"ssb\" is not an emission: use cw, data (RTTY and data) or phone (phone and image)";
    QTest::newRow("two legend entries for one set")
        << broken(R"({"classes": ["a", "b"], "colour": "#0000FF")", R"({"classes": @["a"], "colour": "#0000FF")")
        << "two legend entries are for the same set of classes";
    QTest::newRow("five legend entries")
        << broken(R"("caption": "A and B"}],)",
                  R"("caption": "A and B"}, {"classes": ["b"], "colour": "#111111", "caption": "B"},
             {"classes": ["b", "a", "b"], "colour": "#222222", "caption": "C"}, @{"classes": ["b", "b"], "colour": "#333333", "caption": "D"}],)")
        << "the legend has room for 4 entries, and this plan has 5";
    QTest::newRow("a colour that is no #RRGGBB")
        << broken(R"("colour": "#00FF00")", R"("colour": @"green")")
        << "\"colour\" must be a colour written #RRGGBB, such as #00FF00, not \"green\"";
    QTest::newRow("a short colour")
        << broken(R"("colour": "#00FF00")", R"("colour": @"#0F0")")
        << "\"colour\" must be a colour written #RRGGBB, such as #00FF00, not \"#0F0\"";
    QTest::newRow("no privileges")
        << QStringLiteral(R"(@{"country": "xx", "name": "T", "classes": [{"id": "a", "name": "A"}], "legend": []})")
        << "\"privileges\" is missing";
    QTest::newRow("a class id in capitals")
        << broken(R"({"id": "a", "name": "Class A"})", R"({"id": @"A", "name": "Class A"})")
        << "a class id is written in lower-case letters";
    QTest::newRow("a frequency in quotes")
        << broken(R"({"from": 7.0,)", R"({"from": @"7.0",)") << "\"from\" must be a frequency in MHz";
    // The optional limits: a largest bandwidth for the row or for each of its
    // emissions, and phone on one sideband only.
    QTest::newRow("a bandwidth in words")
        << broken(R"("emissions": ["cw"]})", R"("emissions": ["cw"], "maxBandwidthHz": @"wide"})")
        << "\"maxBandwidthHz\" must be a whole number of Hz above 0 and at most 1000000000 (1 GHz), such as 2700, or one for each emission that has one";
    QTest::newRow("a bandwidth of 0 Hz")
        << broken(R"("emissions": ["cw"]})", R"("emissions": ["cw"], "maxBandwidthHz": @0})")
        << "\"maxBandwidthHz\" must be a whole number of Hz above 0";
    QTest::newRow("a bandwidth of a fraction of a Hz")
        << broken(R"("emissions": ["cw", "phone"]})", R"("emissions": ["cw", "phone"], "maxBandwidthHz": {"phone": @2700.5}})")
        << "\"maxBandwidthHz\" must be a whole number of Hz above 0";
    QTest::newRow("a bandwidth for an emission the row does not allow")
        << broken(R"("emissions": ["cw"]})", R"("emissions": ["cw"], "maxBandwidthHz": {"cw": 500, "data": @2800}})")
        << "\"maxBandwidthHz\" names data, which this row does not allow";
    QTest::newRow("a bandwidth for no emission")
        << broken(R"("emissions": ["cw", "phone"]})", R"("emissions": ["cw", "phone"], "maxBandwidthHz": {"ssb": @2700}})")
        << "\"ssb\" is not an emission: use cw, data or phone";
    QTest::newRow("an empty set of bandwidths")
        << broken(R"("emissions": ["cw"]})", R"("emissions": ["cw"], "maxBandwidthHz": @{}})")
        << "\"maxBandwidthHz\" must be a whole number of Hz above 0";
    QTest::newRow("a bandwidth past 1 GHz")
        << broken(R"("emissions": ["cw"]})", R"("emissions": ["cw"], "maxBandwidthHz": @1000000001})")
        << "\"maxBandwidthHz\" must be a whole number of Hz above 0 and at most 1000000000 (1 GHz)";
    QTest::newRow("one emission's bandwidth past 1 GHz")
        << broken(R"("emissions": ["cw", "phone"]})", R"("emissions": ["cw", "phone"], "maxBandwidthHz": {"cw": 500, "phone": @1e12}})")
        << "\"maxBandwidthHz\" must be a whole number of Hz above 0 and at most 1000000000 (1 GHz)";
    QTest::newRow("a power without its unit")
        << broken(R"("emissions": ["cw"]})", R"("emissions": ["cw"], "maxPower": @"100"})")
        << "\"maxPower\" must be a power with its unit and, where the rules say, how it is measured, such as \"100 W ERP\"";
    QTest::newRow("a power as a number")
        << broken(R"("emissions": ["cw"]})", R"("emissions": ["cw"], "maxPower": @100})")
        << "\"maxPower\" must be a power with its unit";
    QTest::newRow("a date of the plan's texts in words")
        << broken(R"("name": "Test",)", R"("name": "Test", "inForceFrom": @"13 Feb 2026",)")
        << "\"inForceFrom\" must be the day the plan's texts stand from, written YYYY-MM-DD, such as 2024-06-24, not \"13 Feb 2026\"";
    QTest::newRow("a day that does not exist")
        << broken(R"("name": "Test",)", R"("name": "Test", "inForceFrom": @"2026-02-30",)")
        << "\"inForceFrom\" must be the day the plan's texts stand from";
    QTest::newRow("ssbOnly in words")
        << broken(R"("emissions": ["cw", "phone"]})", R"("emissions": ["cw", "phone"], "ssbOnly": @"yes"})")
        << "\"ssbOnly\" must be true or false";
    QTest::newRow("ssbOnly on a row without phone")
        << broken(R"("emissions": ["cw"]})", R"("emissions": ["cw"], "ssbOnly": @true})")
        << "\"ssbOnly\" is for a row that allows phone";
    QTest::newRow("no name")
        << u'@' + broken(R"("name": "Test",
)", "") << "\"name\" is missing";
    QTest::newRow("a blank name")
        << broken(R"("name": "Test")", R"("name": @" ")") << "\"name\" must name the country";
    QTest::newRow("a class without a name")
        << broken(R"({"id": "b", "name": "Class B"})", R"({"id": "b", "name": @""})")
        << "a class's \"name\" must say how the menu and the warning are to name it";
    // Places count characters, not bytes: "ä" is two bytes, the radio four.
    QTest::newRow("a fault after non-ASCII text on its line")
        << broken(R"("name": "Test",)", R"("name": "Täst 📻", "source": @7,)")
        << "\"source\" must be a text in double quotes";
    QTest::newRow("a byte-order mark, the fault further down")
        << QStringLiteral("\uFEFF") + broken(R"({"from": 7.1, "to": 7.2)", R"({"from": @7.3, "to": 7.2)")
        << "the range begins above its end";
    QTest::newRow("a NUL in a text")
        << broken(R"("caption": "A")", QStringLiteral("\"caption\": \"A@") + QChar(0) + u'"') << "a text holds the control character U+0000";
    QTest::newRow("a tab in a class id")
        << broken(R"({"id": "b")", "{\"id\": \"@\tb\"") << "a text holds the control character U+0009";
    QTest::newRow("a line break in a name")
        << broken(R"("name": "Test")", "\"name\": \"Te@\nst\"") << "a text holds the control character U+000a";
    QTest::newRow("a frequency past 300 GHz")
        << broken(R"({"from": 7.0,)", R"({"from": @300000.5,)")
        << "\"from\" must be a frequency in MHz from 0 to 300000, a number such as 3.525";
    QTest::newRow("a frequency below 0")
        << broken(R"("to": 7.1,)", R"("to": @-7.1,)") << "\"to\" must be a frequency in MHz from 0 to 300000";
    QTest::newRow("a frequency no double holds")
        << broken(R"({"from": 7.0,)", R"({"from": 1e999@,)") << "this is not JSON: illegal number";
    QTest::newRow("a note from above to")
        << broken(R"(
  ]
})", R"(
  ],
  "notes": [{"from": 7.1, "to": 7.15, "text": "x"}, {"from": @7.2, "to": 7.1, "text": "y"}]
})") << "the range begins above its end: \"from\" 7.2 MHz is more than \"to\" 7.1 MHz";
    QTest::newRow("a note named as the dial's pointer")
        << broken(R"(
  ]
})", R"(
  ],
  "notes": [{"from": 7.15, "to": 7.2, "text": "x", "name": @"Line12"}]
})") << "a note's \"name\" is lbl and letters or digits";
    QTest::newRow("a note named as a legend caption")
        << broken(R"(
  ]
})", R"(
  ],
  "notes": [{"from": 7.15, "to": 7.2, "text": "x", "name": @"lblLegend1"}]
})") << "a note's \"name\" is lbl and letters or digits";
    QTest::newRow("two notes of one name")
        << broken(R"(
  ]
})", R"(
  ],
  "notes": [{"from": 7.15, "to": 7.2, "text": "x", "name": "lblQrp"},
            {"from": 7.1, "to": 7.2, "text": "y", "name": @"lblQrp"}]
})") << "two notes are named \"lblQrp\"";
    QTest::newRow("no colour for a set of classes")
        << broken(R"("legend": [{"classes": ["a"], "colour": "#00FF00", "caption": "A"},
             )", R"("legend": @[)")
        << "the legend has no entry for the classes a, which share 7-7.1 MHz";
}

void TestLicence::brokenPlansAreRefused()
{
    QFETCH(QString, text);
    QFETCH(QString, what);
    const qsizetype at = text.indexOf(u'@');
    QVERIFY(at >= 0);
    const QString before = text.left(at);
    const int line = int(before.count(u'\n')) + 1;
    // In characters, as an editor counts them: the radio is one, in two UTF-16 units.
    const int column = int(before.sliced(before.lastIndexOf(u'\n') + 1).toUcs4().size()) + 1;
    text.remove(at, 1);
    try {
        readPlan(text.toUtf8(), QStringLiteral("my-plan.json"));
        QFAIL("the broken plan was taken");
    } catch (const PlanError &error) {
        const QString expected = QStringLiteral("my-plan.json, line %1, column %2: ").arg(line).arg(column);
        QVERIFY2(error.message().startsWith(expected + what), qPrintable(error.message() + "\n  wanted: " + expected + what));
    }
}

void TestLicence::planFilesThatCannotBeRead()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const auto refusal = [](const QString &path) {
        try {
            readPlanFile(path);
        } catch (const PlanError &error) {
            return error.message();
        }
        return QString();
    };
    const QString missing = folder.filePath(QStringLiteral("none-such.json"));
    QVERIFY2(refusal(missing).startsWith(QStringLiteral("The licence plan %1 cannot be read: ").arg(missing)), qPrintable(refusal(missing)));
    QVERIFY(refusal(missing).contains(QStringLiteral("--plan none")));
    QVERIFY2(refusal(folder.path()).contains(QStringLiteral("cannot be read: it is a folder, not a regular file")),
             qPrintable(refusal(folder.path())));
#ifdef Q_OS_UNIX
    // Refused at once, without waiting: a named pipe with no writer would
    // hold an ordinary open() for ever.
    const QString pipe = folder.filePath(QStringLiteral("pipe.json"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString socketPath = folder.filePath(QStringLiteral("socket.json"));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketName = QFile::encodeName(socketPath);
    QVERIFY(listener >= 0 && size_t(socketName.size()) < sizeof address.sun_path);
    std::copy(socketName.begin(), socketName.end(), address.sun_path);
    QCOMPARE(::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    const struct { QString path; const char *kind; } specials[] = {
        {pipe, "a named pipe (FIFO)"},
        {socketPath, "a socket"},
        {QStringLiteral("/dev/null"), "a device"},
    };
    for (const auto &special : specials) {
        const QString message = refusal(special.path);
        QVERIFY2(message.startsWith(QStringLiteral("The licence plan %1 cannot be read: it is %2, not a regular file.")
                                        .arg(special.path, QLatin1String(special.kind))),
                 qPrintable(message));
    }
    ::close(listener);
#endif

    // 10 MB, all of it a hole: refused by its size, not read.
    QFile big(folder.filePath(QStringLiteral("big.json")));
    QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(kMaxPlanFileBytes));
    big.close();
    QVERIFY2(refusal(big.fileName()).contains(QStringLiteral("is 10 MB or more")), qPrintable(refusal(big.fileName())));

    QFile bad(folder.filePath(QStringLiteral("bad.json")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(kGoodPlan).replace("\"cw\"]}", "\"morse\"]}"));
    bad.close();
    const QString message = refusal(bad.fileName());
    QVERIFY2(message.contains(QStringLiteral("%1, line 8, column ").arg(bad.fileName()))
                 && message.contains(QStringLiteral("\"morse\" is not an emission")), qPrintable(message));

    QFile good(folder.filePath(QStringLiteral("good.json")));
    QVERIFY(good.open(QIODevice::WriteOnly));
    good.write(kGoodPlan);
    good.close();
    QCOMPARE(readPlanFile(good.fileName()).name, QStringLiteral("Test"));

    // As some editors save it: with a byte-order mark.
    QFile marked(folder.filePath(QStringLiteral("marked.json")));
    QVERIFY(marked.open(QIODevice::WriteOnly));
    marked.write("\xEF\xBB\xBF");
    marked.write(kGoodPlan);
    marked.close();
    QCOMPARE(readPlanFile(marked.fileName()).name, QStringLiteral("Test"));
}

void TestLicence::aPlanFileJoinsOrReplacesTheBuiltInOnes()
{
    LicencePlan test = readPlan(kGoodPlan, QStringLiteral("test.json"));
    std::vector<LicencePlan> plans = plansWith(test);
    QCOMPARE(plans.size(), size_t(3));
    QCOMPARE(plans.back().country, QStringLiteral("xx"));
    const std::optional<ClassChoice> b = findClass(plans, QStringLiteral("xx:b"));
    QVERIFY(b && b->plan == 2 && b->classIndex == 1);
    QVERIFY(findClass(plans, QStringLiteral("general")) && findClass(plans, QStringLiteral("general"))->plan == 0);
    QVERIFY(!findClass(plans, QStringLiteral("xx:c")));
    QVERIFY(!findClass(builtInPlans(), QStringLiteral("xx:b")));

    // One of a built-in country takes its place, for this run.
    test.country = QStringLiteral("de");
    plans = plansWith(test);
    QCOMPARE(plans.size(), size_t(2));
    QCOMPARE(plans[1].name, QStringLiteral("Test"));
    QVERIFY(!findClass(plans, QStringLiteral("de:e")));
    QVERIFY(findClass(plans, QStringLiteral("de:a")));
}

// Each plan says which texts it follows and from which day, as the licence
// menu shows it; a plan file may say the same, or nothing.
void TestLicence::plansSayWhatBindsThemAndFromWhen_data()
{
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("citation");
    QTest::newRow("us") << "us" << "47 CFR Part 97 as in force on 23 Feb 2007";
    QTest::newRow("de") << "de" << "Amateurfunkverordnung (AFuV), Anlage 1 as in force on 24 Jun 2024";
}

void TestLicence::plansSayWhatBindsThemAndFromWhen()
{
    QFETCH(QString, country);
    QFETCH(QString, citation);
    QCOMPARE(planCitation(planOf(country)), citation);
    // What the plan leaves out is said with the texts it follows.
    QVERIFY(planOf(country).sourceNotes.contains(QStringLiteral("60 m")));

    LicencePlan test = readPlan(QByteArray(kGoodPlan).replace(R"("name": "Test",)",
                                                              R"("name": "Test", "source": "Test rules", "inForceFrom": "2026-02-13",)"),
                                QStringLiteral("test.json"));
    QCOMPARE(test.inForceFrom, QDate(2026, 2, 13));
    QCOMPARE(planCitation(test), QStringLiteral("Test rules as in force on 13 Feb 2026"));
    test.inForceFrom = {};
    QCOMPARE(planCitation(test), QStringLiteral("Test rules"));
    QCOMPARE(planCitation(readPlan(kGoodPlan, QStringLiteral("test.json"))), QString());
}

namespace {
// A plan file as an operator may write one: channels 2.8 kHz wide and a
// stretch on 60 m, each with the power its rules allow, and on 40 m data in
// two stretches with phone between them.
const char *const kChannelPlan = R"({
  "country": "zz", "name": "Testland",
  "classes": [{"id": "a", "name": "Class A"}, {"id": "b", "name": "Class B"}],
  "legend": [{"classes": ["a"], "colour": "#00FF00", "caption": "A"},
             {"classes": ["a", "b"], "colour": "#0000FF", "caption": "A and B"}],
  "privileges": [
    {"from": 5.3305, "to": 5.3335, "classes": ["a"], "emissions": ["cw", "data", "phone"], "maxBandwidthHz": 2800, "maxPower": "100 W ERP"},
    {"from": 5.3465, "to": 5.3495, "classes": ["a"], "emissions": ["cw", "data", "phone"], "maxBandwidthHz": 2800, "maxPower": "100 W ERP"},
    {"from": 5.3515, "to": 5.3665, "classes": ["a"], "emissions": ["cw", "data", "phone"], "maxBandwidthHz": 2800, "maxPower": "9.15 W ERP"},
    {"from": 5.4035, "to": 5.4065, "classes": ["a"], "emissions": ["cw", "data", "phone"], "maxBandwidthHz": 2800, "maxPower": "100 W ERP"},
    {"from": 7.000, "to": 7.050, "classes": ["a", "b"], "emissions": ["cw", "data", "phone"]},
    {"from": 7.050, "to": 7.150, "classes": ["a", "b"], "emissions": ["cw", "phone"]},
    {"from": 7.150, "to": 7.200, "classes": ["a", "b"], "emissions": ["cw", "data", "phone"]}
  ]
})";
} // namespace

// 60 m has no row on the dial and is judged as any band: a channel's signal
// must sit inside it, as an operator sets one (USB dial 1.5 kHz below the
// centre), and the line names the power, which is what such rules are about.
// Between the channels the line names the nearest; of two stretches of one
// emission, the nearer.
void TestLicence::judgesAPlanFilesChannelsAndStretches_data()
{
    QTest::addColumn<QString>("classId");
    QTest::addColumn<double>("mhz");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("passbandHz");  // 0: none told
    QTest::addColumn<PrivilegeVerdict::Kind>("kind");
    QTest::addColumn<QString>("text");

    using enum PrivilegeVerdict::Kind;
    // clang-format off
    QTest::newRow("USB on the 5.332 channel's dial") << "a" << 5.3305 << "USB" << 0 << Depends
        << "Data on 60 m: at most 2.8 kHz wide for Class A; at most 100 W ERP on 5.3305-5.3335 MHz";
    QTest::newRow("USB on the dial, rigctld's 2400 Hz") << "a" << 5.3305 << "USB" << 2400 << Depends
        << "Data on 60 m: at most 2.8 kHz wide for Class A; at most 100 W ERP on 5.3305-5.3335 MHz";
    QTest::newRow("USB on the channel's centre") << "a" << 5.332 << "USB" << 0 << Outside
        << "Outside Class A privileges: USB on 5.332 MHz reaches 5.335 MHz; phone on 60 m ends at 5.3335 MHz";
    QTest::newRow("LSB on the channel's dial") << "a" << 5.3305 << "LSB" << 0 << Outside
        << "Outside Class A privileges: LSB on 5.3305 MHz reaches 5.3275 MHz; phone on 60 m begins at 5.3305 MHz";
    QTest::newRow("CW on the channel's centre") << "a" << 5.332 << "CW" << 0 << Depends
        << "At most 100 W ERP on 5.3305-5.3335 MHz";
    QTest::newRow("USB in the stretch") << "a" << 5.360 << "USB" << 0 << Depends
        << "Data on 60 m: at most 2.8 kHz wide for Class A; at most 9.15 W ERP on 5.3515-5.3665 MHz";
    QTest::newRow("AM in the stretch") << "a" << 5.360 << "AM" << 0 << Outside
        << "Outside Class A privileges: AM needs 6 kHz; 5.3515-5.3665 MHz allows at most 2.8 kHz";
    QTest::newRow("USB between channels") << "a" << 5.339 << "USB" << 0 << Outside
        << "Outside Class A privileges: nearest phone and data 5.3305-5.3335 MHz";
    QTest::newRow("CW between channels") << "a" << 5.3435 << "CW" << 0 << Outside
        << "Outside Class A privileges: the nearest CW on 60 m is 5.3465-5.3495 MHz";
    QTest::newRow("Class B on 60 m") << "b" << 5.3305 << "USB" << 0 << Outside
        << "Outside Class B privileges: 60 m is not open to Class B";
    QTest::newRow("USB on 7.060, data nearer below") << "a" << 7.060 << "USB" << 0 << Depends
        << "USB on 7.060 MHz: phone only for Class A; data up to 7.050 MHz";
    QTest::newRow("USB on 7.140, data nearer above") << "a" << 7.140 << "USB" << 0 << Depends
        << "USB on 7.140 MHz: phone only for Class A; data from 7.150 MHz";
    QTest::newRow("RTTY on 7.100, both stretches listed") << "a" << 7.100 << "RTTY" << 0 << Outside
        << "Outside Class A privileges: data on 40 m is 7.000-7.050 and 7.150-7.200 MHz";
    // clang-format on
}

void TestLicence::judgesAPlanFilesChannelsAndStretches()
{
    QFETCH(QString, classId);
    QFETCH(double, mhz);
    QFETCH(QString, mode);
    QFETCH(int, passbandHz);
    QFETCH(PrivilegeVerdict::Kind, kind);
    QFETCH(QString, text);

    static const LicencePlan plan = readPlan(kChannelPlan, QStringLiteral("channels.json"));
    const PrivilegeVerdict verdict =
        judgeSignal(plan, plan.classIndex(classId), kBands, mhz, mode,
                    radioSignal(mhz, mode, passbandHz > 0 ? std::optional<int>(passbandHz) : std::nullopt));
    QCOMPARE(verdict.text, text);
    QCOMPARE(int(verdict.kind), int(kind));
}

QTEST_GUILESS_MAIN(TestLicence)
#include "tst_licence.moc"
