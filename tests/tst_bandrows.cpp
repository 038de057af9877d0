#include "bandrows.h"

#include <QTest>

#include <cmath>

// The band rows: which row a band code selects, where a frequency lands on
// its row, and the vertical places every part of the dial takes from its row.
class TestBandRows : public QObject
{
    Q_OBJECT

private slots:
    void rowByBandCode_data();
    void rowByBandCode();
    void xForFrequency_data();
    void xForFrequency();
    void verticalPlaces_data();
    void verticalPlaces();
};

void TestBandRows::rowByBandCode_data()
{
    QTest::addColumn<int>("bandCode");
    QTest::addColumn<int>("row");  // -1: no row
    QTest::addColumn<QString>("caption");

    QTest::newRow("4 (160 m)") << 4 << 0 << "160";
    QTest::newRow("8 (80 m)") << 8 << 1 << "80";
    QTest::newRow("11 (40 m)") << 11 << 2 << "40";
    QTest::newRow("14 (30 m)") << 14 << 3 << "30";
    QTest::newRow("17 (20 m)") << 17 << 4 << "20";
    QTest::newRow("20 (17 m)") << 20 << 5 << "17";
    QTest::newRow("22 (15 m)") << 22 << 6 << "15";
    QTest::newRow("25 (12 m)") << 25 << 7 << "12";
    QTest::newRow("27 (10 m, 28-29 MHz)") << 27 << 8 << "10";
    QTest::newRow("28 (10 m, 29-29.7 MHz)") << 28 << 9 << "10";
    // Codes the radio has but the dial shows no row for, and the marker
    // memory's start value.
    QTest::newRow("0") << 0 << -1 << "";
    QTest::newRow("3") << 3 << -1 << "";
    QTest::newRow("5") << 5 << -1 << "";
    QTest::newRow("63") << 63 << -1 << "";
    QTest::newRow("99 (marker start value)") << 99 << -1 << "";
}

void TestBandRows::rowByBandCode()
{
    QFETCH(int, bandCode);
    QFETCH(int, row);
    QFETCH(QString, caption);

    const std::optional<BandRow> found = ::rowByBandCode(std::uint8_t(bandCode));
    if (row < 0) {
        QVERIFY(!found);
        return;
    }
    QVERIFY(found);
    QCOMPARE(found->index, row);
    QCOMPARE(int(found->bandCode), bandCode);
    QCOMPARE(QString::fromLatin1(found->caption), caption);
}

void TestBandRows::xForFrequency_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<double>("frequencyMHz");
    QTest::addColumn<double>("x");  // twips

    QTest::newRow("3.525 MHz on 80 m") << 1 << 3.525 << 860.0;
    QTest::newRow("28.1 MHz on 10 m (28-29)") << 8 << 28.1 << 1360.0;
    QTest::newRow("29.7 MHz on 10 m (29-29.7)") << 9 << 29.7 << 7360.0;
    QTest::newRow("18.110 MHz on 17 m") << 5 << 18.110 << 1200.0;
    QTest::newRow("7.150 MHz on 40 m") << 2 << 7.150 << 3360.0;
    QTest::newRow("7.225 MHz on 40 m") << 2 << 7.225 << 4860.0;
    // 29.0 MHz is both the right end of one 10 m row and the left end of the next.
    QTest::newRow("29.0 MHz on 10 m (28-29)") << 8 << 29.0 << 10360.0;
    QTest::newRow("29.0 MHz on 10 m (29-29.7)") << 9 << 29.0 << 360.0;
    // Every row's scale starts at 360; where each ends.
    QTest::newRow("2.0 MHz, end of 160 m") << 0 << 2.0 << 4360.0;
    QTest::newRow("4.0 MHz, end of 80 m") << 1 << 4.0 << 10360.0;
    QTest::newRow("7.3 MHz, end of 40 m") << 2 << 7.3 << 6360.0;
    QTest::newRow("10.15 MHz, end of 30 m") << 3 << 10.15 << 1360.0;
    QTest::newRow("14.35 MHz, end of 20 m") << 4 << 14.35 << 7360.0;
    QTest::newRow("18.168 MHz, end of 17 m") << 5 << 18.168 << 2360.0;
    QTest::newRow("21.45 MHz, end of 15 m") << 6 << 21.45 << 9360.0;
    QTest::newRow("24.99 MHz, end of 12 m") << 7 << 24.99 << 2360.0;
    QTest::newRow("1.8 MHz, start of 160 m") << 0 << 1.8 << 360.0;
    // Off the scale: no clamping.
    QTest::newRow("14.5 MHz on 20 m") << 4 << 14.5 << 10360.0;
    QTest::newRow("13.9 MHz on 20 m") << 4 << 13.9 << -1640.0;
}

void TestBandRows::xForFrequency()
{
    QFETCH(int, row);
    QFETCH(double, frequencyMHz);
    QFETCH(double, x);

    // The decimals of MHz are not exact in binary: allow far less than a pixel.
    constexpr double kTolerance = 1e-6;  // twips
    const double got = ::xForFrequency(kBandRows[size_t(row)], frequencyMHz);
    QVERIFY2(std::abs(got - x) < kTolerance, qPrintable(QString::number(got, 'g', 17)));
}

void TestBandRows::verticalPlaces_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("notes");          // twips, tops and bottoms
    QTest::addColumn<int>("pointerTop");
    QTest::addColumn<int>("pointerBottom");
    QTest::addColumn<int>("caption");
    QTest::addColumn<int>("tickBottom");
    QTest::addColumn<int>("segment");
    QTest::addColumn<int>("scaleCaption");

    QTest::newRow("160 m") << 0 << 240 << 360 << 840 << 480 << 720 << 600 << 720;
    QTest::newRow("20 m") << 4 << 2640 << 2760 << 3240 << 2880 << 3120 << 3000 << 3120;
    QTest::newRow("10 m (29-29.7)") << 9 << 5640 << 5760 << 6240 << 5880 << 6120 << 6000 << 6120;
}

void TestBandRows::verticalPlaces()
{
    QFETCH(int, row);
    QFETCH(int, notes);
    QFETCH(int, pointerTop);
    QFETCH(int, pointerBottom);
    QFETCH(int, caption);
    QFETCH(int, tickBottom);
    QFETCH(int, segment);
    QFETCH(int, scaleCaption);

    QCOMPARE(::notesTop(row), notes);
    QCOMPARE(::pointerTop(row), pointerTop);
    QCOMPARE(::pointerBottom(row), pointerBottom);
    QCOMPARE(::captionTop(row), caption);
    QCOMPARE(::tickBottom(row), tickBottom);
    QCOMPARE(::segmentY(row), segment);
    QCOMPARE(::scaleCaptionTop(row), scaleCaption);
}

QTEST_APPLESS_MAIN(TestBandRows)
#include "tst_bandrows.moc"
