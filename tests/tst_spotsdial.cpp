// Spots on the dial: where their tags go, how the operator's licence judges
// them, and what a click asks of the radio.
#include "spotsview.h"
#include "spottags.h"

#include <QTest>

namespace {
// Every character as wide as 100 twips: enough to make tags crowd.
double fixedWidth(const QString &text) { return 100.0 * text.size(); }

// Builds a spot as parsing would: the mode is read from the comment, and the split is worked out
// from the comment, the frequency and that mode. This lets a "QSX" comment in the judging rows
// reach judgeSpot as a split. Every spot has the same single spotter.
Spot spotAt(const char *call, double kHz, const char *comment)
{
    Spot spot;
    spot.call = QString::fromLatin1(call);
    spot.kHz = kHz;
    spot.comment = QString::fromLatin1(comment);
    spot.mode = modeFromComment(spot.comment);
    spot.splitKHz = splitFromComment(spot.comment, kHz, spot.mode);
    spot.spotters = {QStringLiteral("W1XYZ")};
    return spot;
}
} // namespace

class TestSpotsDial : public QObject
{
    Q_OBJECT

private slots:
    void tags_data();
    void tags();
    void judged_data();
    void judged();
    void tunings_data();
    void tunings();
};

void TestSpotsDial::tags_data()
{
    QTest::addColumn<QList<double>>("kHz");
    QTest::addColumn<QList<QRectF>>("keepOut");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("one on 20 m") << QList<double>{14025} << QList<QRectF>{} << QStringList{"C0"};
    QTest::newRow("two far apart") << QList<double>{14025, 14200} << QList<QRectF>{} << QStringList{"C0", "C1"};
    // Three spots within 1 kHz of each other crowd into one tag. It keeps the first text and
    // counts the other two, giving "C0 +2".
    QTest::newRow("three crowded") << QList<double>{14025, 14025.5, 14026} << QList<QRectF>{} << QStringList{"C0 +2"};
    // Neither frequency lies on a dial row, so no tag is laid out and the expected list is empty.
    QTest::newRow("off the rows: kept, not drawn") << QList<double>{50313, 5357} << QList<QRectF>{} << QStringList{};
    // 14.025 MHz lies at x 860 on row 4; a pointer there.
    QTest::newRow("beside the pointer") << QList<double>{14025} << QList<QRectF>{QRectF(850, 2760, 20, 480)}
                                        << QStringList{"C0"};
    // The two 10 m frequencies must each get their own tag. The row check in tags() confirms each
    // tag sits on spotRow of its own frequency.
    QTest::newRow("on both rows of 10 m") << QList<double>{28500, 29500} << QList<QRectF>{} << QStringList{"C0", "C1"};
}

void TestSpotsDial::tags()
{
    QFETCH(QList<double>, kHz);
    QFETCH(QList<QRectF>, keepOut);
    QFETCH(QStringList, texts);
    // Input i gets id i and the text "C<i>". Because of this, tags[i].ids indexes straight back
    // into kHz.
    std::vector<SpotTagInput> inputs;
    for (int i = 0; i < kHz.size(); ++i)
        inputs.push_back({i, QStringLiteral("C%1").arg(i), kHz[i], 0.0, false, {}});
    // With fixedWidth, "C0" is 200 twips wide and "C0 +2" is 500. This is wide enough that
    // neighbouring tags collide unless layout moves or merges them.
    const std::vector<SpotTag> tags = layoutSpotTags(inputs, {keepOut.begin(), keepOut.end()}, fixedWidth);
    QStringList got;
    for (const SpotTag &tag : tags)
        got << tag.text;
    QCOMPARE(got, texts);
    for (size_t i = 0; i < tags.size(); ++i) {
        // A merged tag is checked against the row of its first member's frequency.
        QCOMPARE(tags[i].row, spotRow(kHz[tags[i].ids.front()]));
        for (const QRectF &k : keepOut) {
            QVERIFY2(!tags[i].box.intersects(k), qPrintable(tags[i].text));
            // Its line down to the frequency neither: a station under the pointer gets none.
            const QRectF foot(tags[i].anchorX, tags[i].box.bottom(), 1, kTagGapTwips);
            // A tag with no foot passes. So a tag may drop its line rather than cross the pointer.
            QVERIFY2(!tags[i].foot || !foot.intersects(k), qPrintable(tags[i].text));
        }
        // Starting j after i checks each pair of tags once for overlap.
        for (size_t j = i + 1; j < tags.size(); ++j)
            QVERIFY(!tags[i].box.intersects(tags[j].box));
    }
}

void TestSpotsDial::judged_data()
{
    QTest::addColumn<QString>("licence");
    QTest::addColumn<double>("kHz");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<bool>("outside");
    // 47 CFR 97.301: General CW from 14.025 MHz, phone from 14.225 MHz; Extra from 14.000 and 14.150.
    QTest::newRow("General, CW at 14030.0") << "us:general" << 14030.0 << "CW 599" << false;
    QTest::newRow("General, CW at 14010.2") << "us:general" << 14010.2 << "CW 17 dB" << true;
    QTest::newRow("Extra, CW at 14010.2") << "us:extra" << 14010.2 << "CW 17 dB" << false;
    QTest::newRow("General, SSB at 14200") << "us:general" << 14200.0 << "SSB" << true;
    QTest::newRow("General, SSB at 14195 up 35") << "us:general" << 14195.0 << "SSB QSX 14.230" << false;
    // A sideband may carry data where phone may not go: only where neither may is it outside.
    QTest::newRow("Extra, SSB QSX 14.100: data may go there") << "us:extra" << 14195.0 << "SSB QSX 14.100" << false;
    QTest::newRow("General, SSB QSX 14.020") << "us:general" << 14100.0 << "SSB QSX 14.020" << true;
    QTest::newRow("General, FT8 at 14074") << "us:general" << 14074.0 << "FT8 -10 dB" << false;
    QTest::newRow("General, no mode in phone stretch is SSB") << "us:general" << 14300.0 << "tnx" << false;
    // With no mode given, 14010 is taken as CW. General has no CW below 14.025, so the spot is
    // outside.
    QTest::newRow("General, no mode in the Extra CW stretch is CW") << "us:general" << 14010.0 << "tnx" << true;
    // findClass must still accept "none", or the check that follows fails. The chosen class then
    // judges nothing as outside.
    QTest::newRow("no class: nothing judged") << "none" << 14010.0 << "CW" << false;
}

void TestSpotsDial::judged()
{
    QFETCH(QString, licence);
    QFETCH(double, kHz);
    QFETCH(QString, comment);
    QFETCH(bool, outside);
    const std::optional<ClassChoice> choice = findClass(builtInPlans(), licence);
    QVERIFY2(choice, qPrintable(licence));
    // A negative plan index is clamped to 0, so the first built-in plan is used.
    const LicencePlan &plan = builtInPlans()[size_t(std::max(choice->plan, 0))];
    const Spot spot = spotAt("K1ZZ", kHz, qPrintable(comment));
    const PrivilegeVerdict verdict = judgeSpot(plan, choice->classIndex, spot);
    QCOMPARE(verdict.kind == PrivilegeVerdict::Kind::Outside, outside);
    // The spot's words must agree with the verdict. Either class's "outside … privileges" phrase
    // counts.
    const QString words = spotWords(spot, plan, choice->classIndex, 0);
    QCOMPARE(words.contains(QLatin1String("outside General privileges"))
                 || words.contains(QLatin1String("outside Amateur Extra privileges")),
             outside);
}

void TestSpotsDial::tunings_data()
{
    QTest::addColumn<double>("kHz");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("mode");
    QTest::newRow("CW") << 14025.0 << "CW" << "CW";
    // The sideband follows the 10 MHz split: SSB at 7150 asks for LSB, and at 14250 it asks for
    // USB.
    QTest::newRow("SSB below 10 MHz") << 7150.0 << "SSB" << "LSB";
    QTest::newRow("SSB above 10 MHz") << 14250.0 << "ssb" << "USB";
    QTest::newRow("FT8 as USB") << 7074.0 << "FT8" << "USB";
    QTest::newRow("RTTY") << 14085.0 << "RTTY" << "RTTY";
    QTest::newRow("AM") << 29000.0 << "AM" << "AM";
    QTest::newRow("FM") << 29600.0 << "FM" << "FM";
}

void TestSpotsDial::tunings()
{
    QFETCH(double, kHz);
    QFETCH(QString, comment);
    const TuneRequest request = tuningForSpot(spotAt("K1ZZ", kHz, qPrintable(comment)), usPlan());
    // value_or(0) turns a missing frequency into a failed comparison. Hz is kHz times 1000,
    // rounded: 14025.0 gives 14025000.
    QCOMPARE(request.frequencyHz.value_or(0), qRound64(kHz * 1000));
    // QTEST reads the expected "mode" column itself, so it needs no QFETCH.
    QTEST(request.mode, "mode");
}

// QTEST_MAIN supplies main. The moc include is needed because Q_OBJECT is declared in this .cpp.
QTEST_MAIN(TestSpotsDial)
#include "tst_spotsdial.moc"
