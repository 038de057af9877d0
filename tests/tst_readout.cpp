// The readout's text: five decimals in the normal case, never a digit lost.
#include "readout.h"

#include <QtTest>

// Table-driven: rendersFrequency runs once for each row of rendersFrequency_data, always with '.'
// as the separator.
class TestReadout : public QObject
{
    Q_OBJECT

private slots:
    void rendersFrequency_data();
    void rendersFrequency();
    void usesTheRegionalSeparator();
};

void TestReadout::rendersFrequency_data()
{
    QTest::addColumn<double>("frequencyMHz");
    QTest::addColumn<QString>("text");

    // Zeros pad to five decimals, so 14.25 becomes 14.25000. The width rows below sit on either
    // side of 10 MHz.
    QTest::newRow("14.25") << 14.25 << "14.25000";
    QTest::newRow("3.5") << 3.5 << "3.50000";
    QTest::newRow("10") << 10.0 << "10.00000";
    QTest::newRow("7") << 7.0 << "7.00000";
    QTest::newRow("18") << 18.0 << "18.00000";
    QTest::newRow("7.10106") << 7.10106 << "7.10106";
    QTest::newRow("9.99999 (width 7)") << 9.99999 << "9.99999";
    QTest::newRow("10.1 (width 8)") << 10.1 << "10.10000";
    QTest::newRow("14.23") << 14.23 << "14.23000";
    QTest::newRow("29.7") << 29.7 << "29.70000";
    // Digits past five decimals are kept, not rounded: 14.250005 keeps its sixth decimal and runs
    // past eight characters.
    QTest::newRow("14.250005 (longer than 8)") << 14.250005 << "14.250005";
    QTest::newRow("0.557775 (longer than 7)") << 0.557775 << "0.557775";
    QTest::newRow("0 (all bytes zero)") << 0.0 << "0.00000";
    // 1/256 of a 10 Hz step: fifteen significant digits, trailing zeros gone.
    QTest::newRow("smallest step") << (1 / 256.0) / 100000.0 << "0.0000000390625";
    // The row's count over 256 and over 100000 is 14.25 MHz plus one 1/256 step, and that step
    // must still show at the end.
    QTest::newRow("14.25 + 1/256 step") << (0x15BE6801 / 256.0) / 100000.0 << "14.2500000390625";
    QTest::newRow("largest reply") << (4294967295.0 / 256.0) / 100000.0 << "167.772159960938";
    // Only four decimals here: padding stops at eight characters, though significant digits may
    // run past that.
    QTest::newRow("100 (a whole number, padded)") << 100.0 << "100.0000";
}

void TestReadout::rendersFrequency()
{
    QFETCH(double, frequencyMHz);
    QFETCH(QString, text);
    QCOMPARE(readoutText(frequencyMHz, QLatin1Char('.')), text);
}

void TestReadout::usesTheRegionalSeparator()
{
    // Only the separator changes; padding and the kept sixth decimal behave as they do with '.'.
    QCOMPARE(readoutText(14.25, QLatin1Char(',')), QStringLiteral("14,25000"));
    QCOMPARE(readoutText(7.0, QLatin1Char(',')), QStringLiteral("7,00000"));
    QCOMPARE(readoutText(0.557775, QLatin1Char(',')), QStringLiteral("0,557775"));
}

QTEST_GUILESS_MAIN(TestReadout)
#include "tst_readout.moc"
