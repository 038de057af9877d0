// The band memory markers: which marker is dropped where when the operator
// leaves a band or a mode class, and what the memory keeps for the next tick.

#include "bandrows.h"
#include "dial.h"
#include "markers.h"
#include "pointer.h"
#include "radiostatus.h"
#include "allmarkers.h"

#include <QTest>

#include <limits>

namespace {

struct Tick
{
    int bandCode;
    double frequencyMHz;
    QString mode;
};

RadioStatus status(const Tick &tick)
{
    return RadioStatus{std::uint8_t(tick.bandCode), tick.frequencyMHz, tick.mode, {}, {}, {}};
}

// The dial after start-up, driven tick by tick through the main window's own
// applyStatus.
class Radio
{
public:
    Radio() { resetMarkers(program, memory); }

    void tick(const Tick &t) { applyStatus(program, memory, status(t)); }

    QStringList visibleMarkers() const
    {
        QStringList names;
        for (const QString &name : allMarkers()) {
            if (dial.element(name).visible)
                names << name;
        }
        return names;
    }

    Dial program = makeDial();
    DialFace &dial = program.face;  // by name, as the tests read it
    MarkerMemory memory;
};

} // namespace

Q_DECLARE_METATYPE(Tick)

class TestMarkers : public QObject
{
    Q_OBJECT

private slots:
    void resetHidesAllAndForgets();
    void drops_data();
    void drops();
    void aBandChangeLeavesTheOtherModesMarkerAlone_data();
    void aBandChangeLeavesTheOtherModesMarkerAlone();
    void aModeChangeHidesThePartnerEvenOffTheBand();
    void anUnknownBandDropsOnTheWayOutOnly();
    void rememberedX_data();
    void rememberedX();
    void farOutPointerSaturatesAndTheTickCompletes_data();
    void farOutPointerSaturatesAndTheTickCompletes();
};

void TestMarkers::resetHidesAllAndForgets()
{
    Radio radio;
    radio.tick({17, 14.1, kModeCw});
    radio.tick({22, 21.2, kModeNotCw});
    QVERIFY(!radio.visibleMarkers().isEmpty());

    resetMarkers(radio.program, radio.memory);
    QCOMPARE(radio.visibleMarkers(), QStringList{});
    QCOMPARE(radio.memory.lastMode, kModeCw);
    QCOMPARE(radio.memory.lastBandCode, std::uint8_t(99));
    QCOMPARE(radio.memory.lastPointerX, std::int16_t(-100));
}

void TestMarkers::drops_data()
{
    QTest::addColumn<Tick>("before");
    QTest::addColumn<Tick>("after");
    QTest::addColumn<QString>("dropped");  // empty: nothing dropped
    QTest::addColumn<int>("left");         // twips

    // x 1500 on 20 m is 14.057 MHz, x 3000 is 14.132 MHz.
    QTest::newRow("20 m cw to 15 m cw")
        << Tick{17, 14.057, kModeCw} << Tick{22, 21.05, kModeCw} << "Shape4" << 1440;
    QTest::newRow("20 m not cw to 20 m cw")
        << Tick{17, 14.132, kModeNotCw} << Tick{17, 14.132, kModeCw} << "Shape8" << 2940;
    QTest::newRow("40 m cw to 20 m not cw")
        << Tick{11, 7.04, kModeCw} << Tick{17, 14.23, kModeNotCw} << "Shape2" << 1100;
    QTest::newRow("80 m not cw to 160 m not cw")
        << Tick{8, 3.8, kModeNotCw} << Tick{4, 1.9, kModeNotCw} << "Shape5" << 6300;
    QTest::newRow("lower 10 m cw to upper 10 m cw")
        << Tick{27, 28.5, kModeCw} << Tick{28, 29.5, kModeCw} << "Shape13" << 5300;
    QTest::newRow("160 m cw left of its scale to 20 m cw")
        << Tick{4, 1.7, kModeCw} << Tick{17, 14.1, kModeCw} << "Shape27" << -1700;
    QTest::newRow("20 m cw to band code 5")
        << Tick{17, 14.057, kModeCw} << Tick{5, 3.6, kModeCw} << "Shape4" << 1440;
    QTest::newRow("band code 5 to 20 m cw")
        << Tick{5, 3.6, kModeCw} << Tick{17, 14.057, kModeCw} << QString() << 0;
    QTest::newRow("20 m cw, retuned on 20 m")
        << Tick{17, 14.057, kModeCw} << Tick{17, 14.3, kModeCw} << QString() << 0;
    // The band code alone tells the band: the pointer's row plays no part.
    QTest::newRow("band code 17 at 21.2 MHz cw to 20 m cw")
        << Tick{17, 21.2, kModeCw} << Tick{17, 14.1, kModeCw} << QString() << 0;
}

void TestMarkers::drops()
{
    QFETCH(Tick, before);
    QFETCH(Tick, after);
    QFETCH(QString, dropped);
    QFETCH(int, left);

    Radio radio;
    radio.tick(before);
    QCOMPARE(radio.visibleMarkers(), QStringList{});  // the first tick drops nothing

    radio.dial.takeDirty();
    radio.tick(after);
    QCOMPARE(radio.visibleMarkers(), dropped.isEmpty() ? QStringList{} : QStringList{dropped});
    if (!dropped.isEmpty()) {
        QCOMPARE(radio.dial.element(dropped).left, left);
        QVERIFY(!radio.dial.takeDirty().empty());
    }

    QCOMPARE(radio.memory.lastBandCode, std::uint8_t(after.bandCode));
    QCOMPARE(radio.memory.lastMode, after.mode);
    QCOMPARE(radio.memory.lastPointerX, std::int16_t(radio.dial.element(kPointerName).x1));
}

void TestMarkers::aBandChangeLeavesTheOtherModesMarkerAlone_data()
{
    QTest::addColumn<bool>("shown");  // Shape8 before the change

    QTest::newRow("Shape8 shown") << true;
    QTest::newRow("Shape8 hidden") << false;
}

void TestMarkers::aBandChangeLeavesTheOtherModesMarkerAlone()
{
    QFETCH(bool, shown);

    Radio radio;
    radio.tick({17, 14.2, kModeNotCw});
    radio.tick({17, 14.057, kModeCw});  // drops Shape8 at 4300
    if (!shown)
        radio.dial.setVisible(u"Shape8", false);

    radio.tick({22, 21.05, kModeCw});
    QCOMPARE(radio.dial.element(u"Shape4").left, 1440);
    QVERIFY(radio.dial.element(u"Shape4").visible);
    QCOMPARE(radio.dial.element(u"Shape8").visible, shown);
    QCOMPARE(radio.dial.element(u"Shape8").left, 4300);
    QVERIFY(!radio.dial.element(u"Shape11").visible);
}

void TestMarkers::aModeChangeHidesThePartnerEvenOffTheBand()
{
    // Band code 17 while the radio reads 21.2 MHz: the pointer stands on 15 m
    // and hides nothing on 20 m, so only the markers' own rule hides Shape4.
    Radio radio;
    radio.tick({17, 14.057, kModeCw});
    radio.tick({22, 21.05, kModeCw});        // Shape4 dropped at 1440
    radio.tick({17, 14.132, kModeNotCw});    // Shape11 dropped
    QVERIFY(radio.dial.element(u"Shape4").visible);

    radio.tick({17, 21.2, kModeCw});
    QCOMPARE(radio.dial.element(u"Shape8").left, 2940);
    QVERIFY(radio.dial.element(u"Shape8").visible);
    QVERIFY(!radio.dial.element(u"Shape4").visible);
}

void TestMarkers::anUnknownBandDropsOnTheWayOutOnly()
{
    Radio radio;
    radio.tick({17, 14.057, kModeCw});
    radio.tick({5, 3.6, kModeNotCw});
    QCOMPARE(radio.visibleMarkers(), QStringList{"Shape4"});
    QCOMPARE(radio.dial.element(u"Shape4").left, 1440);

    // Back on 20 m in the other mode: band code 5 has no row, so nothing is
    // dropped, and the pointer hides only Shape8.
    radio.tick({17, 14.2, kModeNotCw});
    QCOMPARE(radio.visibleMarkers(), QStringList{"Shape4"});
    QCOMPARE(radio.dial.element(u"Shape4").left, 1440);
}

void TestMarkers::rememberedX_data()
{
    QTest::addColumn<float>("x");      // the pointer's x1, twips
    QTest::addColumn<int>("remembered");

    QTest::newRow("360.5") << 360.5f << 360;
    QTest::newRow("361.5") << 361.5f << 362;
    QTest::newRow("360.49") << 360.49f << 360;
    QTest::newRow("360.51") << 360.51f << 361;
    QTest::newRow("-0.5") << -0.5f << 0;
    QTest::newRow("-1640.5") << -1640.5f << -1640;
    QTest::newRow("-1641.5") << -1641.5f << -1642;
    QTest::newRow("32767.4") << 32767.4f << 32767;
    QTest::newRow("32767.5") << 32767.5f << 32767;
    QTest::newRow("32768") << 32768.0f << 32767;
    QTest::newRow("3.3 million") << 3.3e6f << 32767;
    QTest::newRow("-32768.5") << -32768.5f << -32768;
    QTest::newRow("-32769") << -32769.0f << -32768;
    QTest::newRow("-3.3 million") << -3.3e6f << -32768;
}

void TestMarkers::rememberedX()
{
    QFETCH(float, x);
    QFETCH(int, remembered);

    QCOMPARE(int(rememberedPointerX(x)), remembered);

    // And as the tick sees it: whatever the pointer's x1 is at the end.
    Radio radio;
    radio.dial.setLine(kPointerName, x, 2760, x, 3240);
    updateMarkers(radio.program, radio.memory, status({17, 14.1, kModeCw}));
    QCOMPARE(int(radio.memory.lastPointerX), remembered);
}

void TestMarkers::farOutPointerSaturatesAndTheTickCompletes_data()
{
    QTest::addColumn<Tick>("farOut");
    QTest::addColumn<int>("remembered");  // twips
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<int>("left");        // twips

    constexpr int kMax = std::numeric_limits<std::int16_t>::max();
    constexpr int kMin = std::numeric_limits<std::int16_t>::min();
    QTest::newRow("band code 4 at 100 MHz") << Tick{4, 100.0, kModeCw} << kMax << "Shape27" << kMax - 60;
    QTest::newRow("band code 8 at 167 MHz") << Tick{8, 167.0, kModeNotCw} << kMax << "Shape5" << kMax - 60;
    // 16 bits would wrap x - 60 round to the far right; it stays at the left.
    QTest::newRow("band code 8 at 0 MHz") << Tick{8, 0.0, kModeCw} << kMin << "Shape3" << kMin;
    QTest::newRow("band code 8 at 1.8 MHz") << Tick{8, 1.8, kModeCw} << kMin << "Shape3" << kMin;
    QTest::newRow("band code 8 at 1.86 MHz") << Tick{8, 1.86, kModeCw} << -32440 << "Shape3" << -32500;
    QTest::newRow("band code 8 at 1.845 MHz") << Tick{8, 1.845, kModeCw} << -32740 << "Shape3" << kMin;
}

void TestMarkers::farOutPointerSaturatesAndTheTickCompletes()
{
    QFETCH(Tick, farOut);
    QFETCH(int, remembered);
    QFETCH(QString, dropped);
    QFETCH(int, left);

    Radio radio;
    radio.tick(farOut);
    QCOMPARE(int(radio.memory.lastPointerX), remembered);

    radio.tick({17, 14.1, kModeCw});
    QCOMPARE(radio.visibleMarkers(), QStringList{dropped});
    QCOMPARE(radio.dial.element(dropped).left, left);
    QCOMPARE(int(radio.memory.lastPointerX), 2360);
}

QTEST_GUILESS_MAIN(TestMarkers)
#include "tst_markers.moc"
