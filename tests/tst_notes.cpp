// The 49 band-plan notes: their look, their place in the drawing order, and
// above all which one shows for which frequency.

#include "dial.h"
#include "notes.h"
#include "statusrecord.h"
#include "pointer.h"
#include "radiostatus.h"

#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace {

// The band plan's ranges once more, in whole 10 Hz steps, the unit the radio
// counts in, so that a slip in the dial's own table (a bound, or whether it is
// included) shows up as a difference rather than being copied.
enum class Bound { Incl, Excl };
using enum Bound;

// One band-plan note's range in whole 10 Hz steps, each bound marked as including or excluding its
// own step. For example lblCWPHWB1 runs from 184000 excluded to 185000 included, so it shows on
// steps 184001 to 185000, just above 1.84 MHz up to 1.85 MHz.
struct NoteRange
{
    // Must match a dial element's name exactly: init looks each one up and fails the test function
    // if it is not found.
    const char *name;
    qint64 lowerSteps;  // 10 Hz
    Bound lower;
    qint64 upperSteps;  // 10 Hz
    Bound upper;
};

// clang-format off
constexpr std::array<NoteRange, 49> kRanges{{
    {"lblCWDataNB1",      180000, Incl,  184000, Incl},
    {"lblCWPHWB1",        184000, Excl,  185000, Incl},
    {"lblCWPHWB2",        185000, Excl,  200000, Incl},
    {"lblCWDX1",          350000, Incl,  351000, Incl},
    {"lblQRPNov1",        355900, Incl,  356100, Excl},
    {"lblData1",          357000, Incl,  358500, Excl},
    {"lblAutoData1",      358500, Incl,  360000, Excl},
    {"lblPHDXWin1",       379000, Incl,  380000, Incl},
    {"lblSSTV1",          384400, Incl,  384600, Excl},
    {"lblAM1",            388400, Incl,  388600, Excl},
    {"lblQRPSSB1",        398400, Incl,  398600, Excl},
    {"lblQRPCWRTTYDX1",   703900, Incl,  704100, Excl},
    {"lblData2",          708000, Incl,  710000, Incl},
    {"lblAutoData2",      710000, Excl,  710500, Excl},
    {"lblQRPNov2",        710900, Incl,  711100, Excl},
    {"lblSSTV2",          717000, Incl,  717200, Excl},
    {"lblQRPSSB2",        728400, Incl,  728600, Excl},
    {"lblAM2",            728900, Incl,  729100, Excl},
    {"lblQRPCW1",        1010500, Incl, 1010700, Excl},
    {"lblData3",         1013000, Incl, 1014000, Excl},
    {"lblAutoData3",     1014000, Incl, 1015000, Excl},
    {"lblQRPCW2",        1405900, Incl, 1406100, Excl},
    {"lblData4",         1407000, Incl, 1409500, Excl},
    {"lblAutodata4",     1409500, Incl, 1409950, Excl},
    {"lblBeacon1",       1409950, Incl, 1410050, Excl},
    {"lblAutoData5",     1410050, Incl, 1411200, Excl},
    {"lblSSTV3",         1422900, Incl, 1423100, Excl},
    {"lblQRPSSB3",       1428400, Incl, 1428600, Excl},
    {"lblAM3",           1428600, Incl, 1428700, Excl},
    {"lblData5",         1810000, Incl, 1810500, Excl},
    {"lblAutoData6",     1810500, Incl, 1811000, Excl},
    {"lblQRPCW3",        2105900, Incl, 2106100, Excl},
    {"lblData6",         2107000, Incl, 2109000, Excl},
    {"lblAutoData7",     2109000, Incl, 2110000, Excl},
    {"lblSSTV4",         2133900, Incl, 2134100, Excl},
    {"lblQRPSSB4",       2138400, Incl, 2138600, Excl},
    {"lblData7",         2492000, Incl, 2492500, Excl},
    {"lblAutoData8",     2492500, Incl, 2493000, Excl},
    {"lblQRPCW4",        2805900, Incl, 2806100, Excl},
    {"lblData8",         2807000, Incl, 2812000, Excl},
    {"lblAutoData9",     2812000, Incl, 2818900, Excl},
    {"lblBeacon2",       2819000, Incl, 2822500, Excl},
    {"lblQRPSSB5",       2838400, Incl, 2838600, Incl},
    {"lblSSTV5",         2867900, Incl, 2868100, Excl},
    {"lblAM4",           2900000, Incl, 2920000, Excl},
    {"lblSat1",          2930000, Incl, 2951000, Excl},
    {"lblRepeaterIn1",   2952000, Incl, 2958000, Excl},
    {"lblFMSimplex1",    2959900, Incl, 2960100, Excl},
    {"lblRepeaterOut1",  2962000, Incl, 2968000, Excl},
}};
// clang-format on

constexpr quint32 kFractionsPerStep = 256;  // reply bytes 1-4 count 1/256ths of 10 Hz
// 100000 steps of 10 Hz make a MHz, so 14.1 MHz is 1410000 steps, and with 256 fractions per step
// the reply value 360960000; even 30 MHz stays well inside 32 bits.
constexpr double kStepsPerMHz = 100000.0;
// The sweep starts below the lowest bound (1.8 MHz) and ends above the highest (29.68 MHz), so
// every range is seen whole, with some empty steps either side.
constexpr qint64 kSweepFirstStep = 170000;   // 1.7 MHz
constexpr qint64 kSweepLastStep = 3000000;   // 30 MHz

// The frequency as the radio's bytes give it.
RadioStatus decoded(quint32 f)
{
    // Band code 0 with the given frequency count, decoded by the program's own decodeStatus, so
    // frequencyMHz is whatever that decoding makes of the bytes.
    return decodeStatus(statusRecord(0, f));
}

RadioStatus plain(double frequencyMHz)
{
    // Band code 17 and the non-CW class are fixed here; bandCodeAndModePlayNoPart checks that
    // neither affects which note shows.
    return RadioStatus{17, frequencyMHz, kModeNotCw, {}, {}, {}};
}

} // namespace

// Checks the notes against the ranges above: their look, their index in the element list, and
// which one updateNotes shows for a frequency, probed at edges, at each bound and across a full
// sweep.
class TestNotes : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before each test function, so every one starts from a freshly built dial
    // with all notes hidden.
    void init();

    void fortyNineHiddenYellowLabels();
    void captionsAndPlaces_data();
    void captionsAndPlaces();
    void threeLieUnderTheLinesTheRestOver();

    void edgeCases_data();
    void edgeCases();
    void boundsOfEachNote_data();
    void boundsOfEachNote();
    void sweepShowsEachNoteExactlyOnItsRange();
    void bandCodeAndModePlayNoPart();

private:
    // Names of the visible notes, in kRanges order rather than drawing order.
    QStringList visibleNotes() const;

    Dial m_program;
    DialFace &m_dial = m_program.face;
    // Filled by init in the same order as kRanges.
    std::vector<int> m_notes;  // element indices
};

void TestNotes::init()
{
    // Assigning replaces the dial's contents in place, so m_dial, a reference to m_program.face,
    // still refers to the new face.
    m_program = makeDial();
    m_notes.clear();
    for (const NoteRange &r : kRanges) {
        const int index = m_dial.indexOf(QString::fromLatin1(r.name));
        QVERIFY2(index >= 0, r.name);
        m_notes.push_back(index);
    }
}

QStringList TestNotes::visibleNotes() const
{
    QStringList names;
    for (int i : m_notes) {
        if (m_dial.element(i).visible)
            names << m_dial.element(i).name;
    }
    return names;
}

void TestNotes::fortyNineHiddenYellowLabels()
{
    // No label the ticks switch besides the 49.
    const auto liveLabels = std::ranges::count_if(m_dial.elements(), [](const DialElement &e) {
        return e.kind == DialElement::Kind::Label && e.live;
    });
    QCOMPARE(int(liveLabels), 49);
    for (int i : m_notes) {
        const DialElement &e = m_dial.element(i);
        QVERIFY2(e.kind == DialElement::Kind::Label, qPrintable(e.name));
        QVERIFY2(!e.visible, qPrintable(e.name));
        QVERIFY2(e.live, qPrintable(e.name));
        QCOMPARE(e.fill, QColor(0xFF, 0xFF, 0x80));
        QCOMPARE(e.colour, QColor(Qt::black));
        QCOMPARE(e.font, DialFont::Default);
        QCOMPARE(e.height, 255);
        // The top must be 240 plus a whole multiple of 600, at most nine: one of ten rows, so 840
        // is the second and 5640 the tenth.
        QVERIFY2((e.top - 240) % 600 == 0 && e.top >= 240 && e.top <= 240 + 9 * 600,
                 qPrintable(e.name));
        // lblData1 is the only note centred; every other one is left aligned.
        QCOMPARE(e.alignment, e.name == u"lblData1" ? Qt::AlignHCenter : Qt::AlignLeft);
    }
}

void TestNotes::captionsAndPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("left");   // twips
    QTest::addColumn<int>("top");    // twips
    QTest::addColumn<int>("width");  // twips
    QTest::addColumn<QString>("caption");

    // A sample of the 49; captions are compared character for character, spacing included.
    QTest::newRow("lblCWDataNB1") << "lblCWDataNB1" << 360 << 240 << 7335
        << "1.800-1.830: CW, Data, NB modes (1.830-1.840: intercontinental QSOs only); 1.810: QRP CW Calling";
    QTest::newRow("lblQRPNov1") << "lblQRPNov1" << 1560 << 840 << 1815 << "3.560: QRP CW Calling";
    QTest::newRow("lblData1") << "lblData1" << 1800 << 840 << 1455 << "3.570-3.585: Data";
    QTest::newRow("lblAutoData1") << "lblAutoData1" << 2040 << 840 << 4935
        << "3.585-3.600: Automatically controlled data stations (3.590: RTTY DX)";
    QTest::newRow("lblAM1") << "lblAM1" << 8280 << 840 << 1335 << "3.885: AM Calling";
    QTest::newRow("lblQRPSSB1") << "lblQRPSSB1" << 8280 << 840 << 1815 << "3.985: QRP SSB Calling";
    QTest::newRow("lblAutodata4") << "lblAutodata4" << 2280 << 2640 << 3855
        << "14.095-14.0995: Automatically controlled data stations";
    QTest::newRow("lblBeacon1") << "lblBeacon1" << 2400 << 2640 << 2175 << "14.100: IBP/NCDXF Beacons";
    QTest::newRow("lblQRPSSB5") << "lblQRPSSB5" << 4200 << 5040 << 2775 << "28.385:  QRP SSB Calling Frequency";
    QTest::newRow("lblFMSimplex1") << "lblFMSimplex1" << 6360 << 5640 << 1455 << "29.600 FM Simplex";
    QTest::newRow("lblRepeaterOut1") << "lblRepeaterOut1" << 6720 << 5640 << 2415
        << "29.620-29.680: Repeater outputs";
}

void TestNotes::captionsAndPlaces()
{
    QFETCH(QString, name);
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, width);
    QFETCH(QString, caption);

    const DialElement &e = m_dial.element(name);
    QCOMPARE(e.left, left);
    QCOMPARE(e.top, top);
    QCOMPARE(e.width, width);
    QCOMPARE(e.text, caption);
}

void TestNotes::threeLieUnderTheLinesTheRestOver()
{
    // Element indices give the drawing order: a smaller index is drawn first, so lies underneath.
    const int backlight = m_dial.indexOf(u"Image1");
    const int firstSegment = m_dial.indexOf(u"ln160ph_all");
    const int lastMarker = m_dial.indexOf(u"Shape17");  // the markers go in row by row
    const int pointer = m_dial.indexOf(kPointerName);
    QVERIFY(backlight >= 0 && firstSegment >= 0 && lastMarker >= 0 && pointer >= 0);

    // Only these three sit between the backlight and the first line segment; every other note lies
    // above the last marker and below the pointer.
    const QStringList under{"lblCWDX1", "lblData1", "lblData4"};
    for (int i : m_notes) {
        const QString &name = m_dial.element(i).name;
        if (under.contains(name))
            QVERIFY2(backlight < i && i < firstSegment, qPrintable(name));
        else
            QVERIFY2(lastMarker < i && i < pointer, qPrintable(name));
    }
    // The one label spelt with a small d keeps it.
    QCOMPARE(m_dial.indexOf(u"lblAutoData4"), -1);
}

void TestNotes::edgeCases_data()
{
    QTest::addColumn<double>("frequency");  // MHz
    QTest::addColumn<QString>("note");      // the one shown; empty for none

    // 80 m below 3.600: nothing of the band plan where the rules forbid it.
    QTest::newRow("3.559 MHz") << 3.559 << "lblQRPNov1";
    // Each row sits at or beside a bound: 3.561 MHz is step 356100, the excluded upper bound of
    // lblQRPNov1, so nothing shows; 1.84001 MHz is step 184001, one past the excluded lower bound
    // of lblCWPHWB1.
    QTest::newRow("3.561 MHz") << 3.561 << QString();
    QTest::newRow("3.57 MHz") << 3.57 << "lblData1";
    QTest::newRow("3.585 MHz") << 3.585 << "lblAutoData1";
    QTest::newRow("3.59 MHz") << 3.59 << "lblAutoData1";
    QTest::newRow("3.6 MHz") << 3.6 << QString();
    QTest::newRow("3.62 MHz") << 3.62 << QString();
    QTest::newRow("3.71 MHz") << 3.71 << QString();
    QTest::newRow("1.84 MHz") << 1.84 << "lblCWDataNB1";
    QTest::newRow("1.84001 MHz") << 1.84001 << "lblCWPHWB1";
    QTest::newRow("1.85 MHz") << 1.85 << "lblCWPHWB1";
    QTest::newRow("1.85001 MHz") << 1.85001 << "lblCWPHWB2";
    QTest::newRow("2.0 MHz") << 2.0 << "lblCWPHWB2";
    QTest::newRow("2.00001 MHz") << 2.00001 << QString();
    QTest::newRow("7.1 MHz") << 7.1 << "lblData2";
    QTest::newRow("7.10001 MHz") << 7.10001 << "lblAutoData2";
    QTest::newRow("7.105 MHz") << 7.105 << QString();
    QTest::newRow("7.109 MHz") << 7.109 << "lblQRPNov2";
    QTest::newRow("10.14 MHz") << 10.14 << "lblAutoData3";
    QTest::newRow("14.0995 MHz") << 14.0995 << "lblBeacon1";
    QTest::newRow("14.1005 MHz") << 14.1005 << "lblAutoData5";
    QTest::newRow("14.23 MHz") << 14.23 << "lblSSTV3";
    QTest::newRow("28.061 MHz") << 28.061 << QString();
    QTest::newRow("28.386 MHz") << 28.386 << "lblQRPSSB5";
    QTest::newRow("29.0 MHz") << 29.0 << "lblAM4";
    QTest::newRow("29.2 MHz") << 29.2 << QString();
}

void TestNotes::edgeCases()
{
    QFETCH(double, frequency);
    QFETCH(QString, note);
    const QStringList expected = note.isEmpty() ? QStringList{} : QStringList{note};

    // As the radio's bytes give it: a whole number of 10 Hz steps.
    const auto f = quint32(std::llround(frequency * kStepsPerMHz * kFractionsPerStep));
    const RadioStatus fromRadio = decoded(f);
    QVERIFY(fromRadio.frequencyMHz == frequency);  // the nearest double, as the bounds are
    updateNotes(m_program, fromRadio);
    QCOMPARE(visibleNotes(), expected);

    // And as a plain double, after a frequency that showed some other note.
    updateNotes(m_program, plain(3.58));
    QCOMPARE(visibleNotes(), QStringList{"lblData1"});
    updateNotes(m_program, plain(frequency));
    QCOMPARE(visibleNotes(), expected);
}

void TestNotes::boundsOfEachNote_data()
{
    QTest::addColumn<qint64>("lowerSteps");  // 10 Hz
    QTest::addColumn<bool>("lowerIncluded");
    QTest::addColumn<qint64>("upperSteps");  // 10 Hz
    QTest::addColumn<bool>("upperIncluded");

    for (const NoteRange &r : kRanges)
        QTest::newRow(r.name) << r.lowerSteps << (r.lower == Incl) << r.upperSteps << (r.upper == Incl);
}

void TestNotes::boundsOfEachNote()
{
    QFETCH(qint64, lowerSteps);
    QFETCH(bool, lowerIncluded);
    QFETCH(qint64, upperSteps);
    QFETCH(bool, upperIncluded);
    // The data rows are tagged with the note names, so the tag is the note under test.
    const QString name = QString::fromLatin1(QTest::currentDataTag());

    // Each bound, and 1/256 of a step either side of it: the radio reports
    // those too.
    struct Probe
    {
        // The raw reply count, in 1/256ths of a 10 Hz step.
        quint32 f;
        bool shown;
    };
    // One count is 1/256 of a step, about 0.039 Hz: lblCWDX1's lower bound 350000 becomes
    // 89600000, and 89599999 must not show it.
    const auto at = [](qint64 steps) { return quint32(steps * kFractionsPerStep); };
    const std::array<Probe, 6> probes{{
        {at(lowerSteps) - 1, false},
        {at(lowerSteps), lowerIncluded},
        {at(lowerSteps) + 1, true},
        {at(upperSteps) - 1, true},
        {at(upperSteps), upperIncluded},
        {at(upperSteps) + 1, false},
    }};
    // Just inside a bound the note always shows, just outside it never does, and on the bound it
    // follows the range's Incl or Excl.
    for (const Probe &probe : probes) {
        const RadioStatus s = decoded(probe.f);
        updateNotes(m_program, s);
        const QStringList shown = visibleNotes();
        // Nine decimals resolve 1e-9 MHz, finer than one count (about 3.9e-8 MHz), so neighbouring
        // probes print apart.
        const QString where = QString::number(s.frequencyMHz, 'f', 9) + QStringLiteral(" MHz");
        QVERIFY2(shown.contains(name) == probe.shown, qPrintable(where));
        // The probe just outside one range may sit inside a neighbour, which is allowed; two notes
        // at once is not.
        QVERIFY2(shown.size() <= 1, qPrintable(where + QStringLiteral(": ") + shown.join(u' ')));
    }
}

void TestNotes::sweepShowsEachNoteExactlyOnItsRange()
{
    struct Seen
    {
        // -1 marks a note not yet seen; every swept step is positive.
        qint64 first = -1;
        qint64 last = -1;
        qint64 count = 0;
    };
    std::map<QString, Seen> seen;

    // Updates 2830001 times in whole steps, recording for every visible note its first and last
    // step and how often it showed.
    for (qint64 step = kSweepFirstStep; step <= kSweepLastStep; ++step) {
        updateNotes(m_program, decoded(quint32(step * kFractionsPerStep)));
        int shown = 0;
        for (int i : m_notes) {
            if (!m_dial.element(i).visible)
                continue;
            ++shown;
            Seen &s = seen[m_dial.element(i).name];
            if (s.first < 0)
                s.first = step;
            s.last = step;
            ++s.count;
        }
        if (shown > 1)
            QFAIL(qPrintable(QStringLiteral("%1 notes at %2 x 10 Hz").arg(QString::number(shown), QString::number(step))));
        m_dial.takeDirty();
    }

    // Every one of the 49 notes showed somewhere in the sweep.
    QCOMPARE(int(seen.size()), int(kRanges.size()));
    for (const NoteRange &r : kRanges) {
        const Seen &s = seen[QString::fromLatin1(r.name)];
        // Turns the bounds into first and last shown steps: lblAutoData2, 710000 excluded to
        // 710500 excluded, gives 710001 to 710499, 499 steps. A count equal to that width proves
        // there are no gaps inside.
        const qint64 first = r.lowerSteps + (r.lower == Incl ? 0 : 1);
        const qint64 last = r.upperSteps - (r.upper == Incl ? 0 : 1);
        QVERIFY2(s.first == first && s.last == last && s.count == last - first + 1,
                 qPrintable(QStringLiteral("%1: shown %2..%3 (%4 steps), band plan %5..%6")
                                .arg(QLatin1StringView(r.name), QString::number(s.first),
                                     QString::number(s.last), QString::number(s.count),
                                     QString::number(first), QString::number(last))));
    }
}

void TestNotes::bandCodeAndModePlayNoPart()
{
    // Band codes 0 to 63 with both mode classes; 14.23 MHz is step 1423000, inside lblSSTV3's
    // 1422900 to 1423100, and always shows just that note.
    for (int bandCode = 0; bandCode < 64; ++bandCode) {
        for (const QString &mode : {kModeCw, kModeNotCw}) {
            updateNotes(m_program, RadioStatus{std::uint8_t(bandCode), 14.23, mode, {}, {}, {}});
            QCOMPARE(visibleNotes(), QStringList{"lblSSTV3"});
        }
    }
}

// Runs the tests under a QCoreApplication, with no GUI application.
QTEST_GUILESS_MAIN(TestNotes)
#include "tst_notes.moc"
