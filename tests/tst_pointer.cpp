// The pointer Line12: which row it stands in, where on it, and which memory
// marker it covers.

#include "bandrows.h"
#include "dial.h"
#include "pointer.h"
#include "statusrecord.h"
#include "radiostatus.h"
#include "allmarkers.h"

#include <QTest>

#include <optional>

namespace {

constexpr int kNoRow = -1;

RadioStatus status(int bandCode, double frequencyMHz, const QString &modeClass = kModeNotCw)
{
    return RadioStatus{std::uint8_t(bandCode), frequencyMHz, modeClass, {}, {}, {}};
}

} // namespace

class TestPointer : public QObject
{
    Q_OBJECT

private slots:
    void standsOn30mBeforeTheFirstAnswer();
    void placement_data();
    void placement();
    void keepsItsRowWhenNoRowMatches_data();
    void keepsItsRowWhenNoRowMatches();
    void xIsRoundedOnceToSinglePrecision_data();
    void xIsRoundedOnceToSinglePrecision();
    void hidesTheMarkerOfItsRowAndMode_data();
    void hidesTheMarkerOfItsRowAndMode();
};

void TestPointer::standsOn30mBeforeTheFirstAnswer()
{
    const Dial dial = makeDial();
    const DialElement &line = dial.face.element(kPointerName);
    QCOMPARE(line.kind, DialElement::Kind::Line);
    QCOMPARE(line.x1, 1200.0f);
    QCOMPARE(line.x2, 1200.0f);
    QCOMPARE(line.y1, 2160.0f);
    QCOMPARE(line.y2, 2640.0f);
    QCOMPARE(line.colour, QColor(0xFF, 0x00, 0x00));
    QCOMPARE(line.penWidth, 2);
    QVERIFY(line.visible);
    QVERIFY(line.live);
}

void TestPointer::placement_data()
{
    QTest::addColumn<int>("bandCode");
    QTest::addColumn<double>("frequency");  // MHz
    QTest::addColumn<int>("row");           // kNoRow: the pointer keeps its y
    QTest::addColumn<float>("x");           // twips

    // From 40 m up the frequency picks the row, the band code plays no part.
    QTest::newRow("7.0 MHz")  << 11 << 7.0  << 2 << 360.0f;
    QTest::newRow("7.2 MHz")  << 11 << 7.2  << 2 << 4360.0f;
    QTest::newRow("7.3 MHz")  << 11 << 7.3  << 2 << 6360.0f;
    QTest::newRow("10.15 MHz") << 14 << 10.15 << 3 << 1360.0f;
    QTest::newRow("14.23 MHz") << 17 << 14.23 << 4 << 4960.0f;
    QTest::newRow("14.25 MHz band code 11") << 11 << 14.25 << 4 << 5360.0f;
    QTest::newRow("18.11 MHz") << 20 << 18.11 << 5 << 1200.0f;
    QTest::newRow("24.99 MHz") << 25 << 24.99 << 7 << 2360.0f;
    // The 10 m rows run at half scale; 29.0 belongs to both and the first wins.
    QTest::newRow("28.5 MHz") << 27 << 28.5 << 8 << 5360.0f;
    QTest::newRow("29.0 MHz") << 28 << 29.0 << 8 << 10360.0f;
    QTest::newRow("29.7 MHz") << 28 << 29.7 << 9 << 7360.0f;
    // 160 m and 80 m go by band code alone, wherever the frequency is.
    QTest::newRow("1.7 MHz band code 4") << 4 << 1.7 << 0 << -1640.0f;
    QTest::newRow("4.1 MHz band code 8") << 8 << 4.1 << 1 << 12360.0f;
    QTest::newRow("14.25 MHz band code 4") << 4 << 14.25 << 0 << 249360.0f;
    QTest::newRow("160 MHz band code 8") << 8 << 160.0 << 1 << 3130360.0f;
    // Nothing found: x 360 on whatever row the pointer was in.
    QTest::newRow("14.36 MHz") << 17 << 14.36 << kNoRow << 360.0f;
    QTest::newRow("3.6 MHz band code 11") << 11 << 3.6 << kNoRow << 360.0f;
    QTest::newRow("1.9 MHz band code 8")  << 8 << 1.9 << 1 << -31640.0f;
    QTest::newRow("6.99999 MHz") << 11 << 6.99999 << kNoRow << 360.0f;
    QTest::newRow("29.70001 MHz") << 28 << 29.70001 << kNoRow << 360.0f;
    QTest::newRow("0 MHz band code 0") << 0 << 0.0 << kNoRow << 360.0f;
}

void TestPointer::placement()
{
    QFETCH(int, bandCode);
    QFETCH(double, frequency);
    QFETCH(int, row);
    QFETCH(float, x);

    const PointerPlace place = pointerPlace(status(bandCode, frequency));
    QCOMPARE(place.row.value_or(kNoRow), row);
    // Exact: the rule is computed in double and rounded once, so every one of
    // these lands on its whole twip.
    QVERIFY2(place.x == x, qPrintable(QString::number(place.x, 'g', 12)));

    Dial dial = makeDial();
    placePointer(dial, status(bandCode, frequency));
    const DialElement &line = dial.face.element(kPointerName);
    QVERIFY(line.x1 == x);
    QVERIFY(line.x2 == x);
    if (row != kNoRow) {
        QCOMPARE(line.y1, float(360 + 600 * row));
        QCOMPARE(line.y2, float(840 + 600 * row));
    }
}

void TestPointer::keepsItsRowWhenNoRowMatches_data()
{
    QTest::addColumn<int>("bandCode");
    QTest::addColumn<double>("before");  // MHz, a frequency with a row
    QTest::addColumn<double>("after");   // MHz, one without
    QTest::addColumn<float>("y1");
    QTest::addColumn<float>("y2");

    QTest::newRow("21.2 MHz then 14.36 MHz") << 17 << 21.2 << 14.36 << 3960.0f << 4440.0f;
    QTest::newRow("28.5 MHz then 3.6 MHz") << 11 << 28.5 << 3.6 << 5160.0f << 5640.0f;
}

void TestPointer::keepsItsRowWhenNoRowMatches()
{
    QFETCH(int, bandCode);
    QFETCH(double, before);
    QFETCH(double, after);
    QFETCH(float, y1);
    QFETCH(float, y2);

    Dial dial = makeDial();
    placePointer(dial, status(bandCode, before));
    dial.face.takeDirty();
    placePointer(dial, status(bandCode, after));

    const DialElement &line = dial.face.element(kPointerName);
    QCOMPARE(line.y1, y1);
    QCOMPARE(line.y2, y2);
    QCOMPARE(line.x1, 360.0f);
    QCOMPARE(line.x2, 360.0f);
    QVERIFY(!dial.face.takeDirty().empty());
}

void TestPointer::xIsRoundedOnceToSinglePrecision_data()
{
    QTest::addColumn<int>("bandCode");
    QTest::addColumn<quint32>("f");  // reply bytes 1-4
    QTest::addColumn<double>("x");   // twips, the rule in double precision

    // Frequencies the radio reports between whole twips. Working in float, or
    // rounding to whole twips, gives a different x for each.
    QTest::newRow("14.250005 MHz") << 17 << 0x15BE6880u << 360 + 20000 * (14.250005 - 14.0);
    QTest::newRow("7.10106 MHz") << 11 << 0x0AD5DA00u << 360 + 20000 * (7.10106 - 7.0);
    QTest::newRow("28.00003 MHz") << 27 << 0x2AB98300u << 360 + 0.5 * (20000 * (28.00003 - 28.0));
}

void TestPointer::xIsRoundedOnceToSinglePrecision()
{
    QFETCH(int, bandCode);
    QFETCH(quint32, f);
    QFETCH(double, x);

    Dial dial = makeDial();
    placePointer(dial, decodeStatus(statusRecord(std::uint8_t(bandCode), f)));

    const float stored = dial.face.element(kPointerName).x1;
    QVERIFY2(stored == float(x), qPrintable(QString::number(stored, 'g', 12)));
    QVERIFY(double(stored) != x);  // the value kept really is the rounded one
}

void TestPointer::hidesTheMarkerOfItsRowAndMode_data()
{
    QTest::addColumn<int>("bandCode");
    QTest::addColumn<double>("frequency");  // MHz
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("hidden");    // empty: none

    QTest::newRow("14.1 MHz cw") << 17 << 14.1 << kModeCw << "Shape4";
    QTest::newRow("14.1 MHz not cw") << 17 << 14.1 << kModeNotCw << "Shape8";
    QTest::newRow("1.7 MHz band code 4 cw") << 4 << 1.7 << kModeCw << "Shape27";
    QTest::newRow("14.1 MHz band code 8 not cw") << 8 << 14.1 << kModeNotCw << "Shape5";
    QTest::newRow("29.0 MHz cw") << 28 << 29.0 << kModeCw << "Shape13";
    QTest::newRow("29.5 MHz not cw") << 28 << 29.5 << kModeNotCw << "Shape17";
    QTest::newRow("14.36 MHz cw") << 17 << 14.36 << kModeCw << QString();
}

void TestPointer::hidesTheMarkerOfItsRowAndMode()
{
    QFETCH(int, bandCode);
    QFETCH(double, frequency);
    QFETCH(QString, mode);
    QFETCH(QString, hidden);

    Dial dial = makeDial();
    for (const QString &name : allMarkers())
        dial.face.setVisible(name, true);

    placePointer(dial, status(bandCode, frequency, mode));

    for (const QString &name : allMarkers())
        QVERIFY2(dial.face.element(name).visible == (name != hidden), qPrintable(name));
}

QTEST_GUILESS_MAIN(TestPointer)
#include "tst_pointer.moc"
