// The fixed face of the dial: segments, ticks, captions, legend, markers,
// backlight, their drawing order, and what the frame shows when painted.
#include "bandrows.h"
#include "dial.h"
#include "dialwidget.h"
#include "face.h"
#include "fonts.h"
#include "pictures.h"
#include "scale.h"
#include "twips.h"

#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QRawFont>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

namespace {

constexpr QSize kFrameTwips = DialWidget::kSizeTwips;

const QColor kGreen{0x00, 0xFF, 0x00};
const QColor kBlue{0x00, 0x00, 0xFF};
const QColor kBlack{0x00, 0x00, 0x00};
const QColor kMagenta{0xFF, 0x00, 0xFF};
const QColor kPink{0xFF, 0x80, 0xFF};
const QColor kBacklightField{0xD4, 0xD8, 0xD7};
// The memory markers' fills, dark enough to stand apart from every segment
// colour, faint or full (tst_dialpalette measures it).
const QColor kCwMarkerViolet{0x42, 0x00, 0x54};
const QColor kOtherMarkerGreen{0x00, 0x42, 0x00};

const QRegularExpression kSegmentName(QStringLiteral("^ln\\d+[af]?(cw2?|ph)_(ext|adv|all|nov)$"));
const QRegularExpression kTickName(QStringLiteral("^ln\\d+tick\\d+$"));

DialFace laidOutDial()
{
    DialFace dial = makeDial().face;
    layoutDial(dial);
    return dial;
}

std::vector<const DialElement *> elementsNamed(const DialFace &dial, const QRegularExpression &pattern)
{
    std::vector<const DialElement *> found;
    for (const DialElement &e : dial.elements()) {
        if (pattern.match(e.name).hasMatch())
            found.push_back(&e);
    }
    return found;
}

// The notes switch with the frequency; everything else that is a label stays.
bool isNote(const DialElement &e)
{
    return e.kind == DialElement::Kind::Label && e.live;
}

// The frame as it would appear on a screen of this device pixel ratio.
QImage render(DialWidget &widget, qreal ratio)
{
    QPixmap pixmap(widget.size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::cyan);  // shows through wherever the frame paints nothing
    widget.render(&pixmap);
    return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

QImage render(const DialFace &dial, qreal ratio)
{
    DialWidget widget(dial);
    return render(widget, ratio);
}

QColor pixel(const QImage &image, QPointF logical, qreal ratio)
{
    return image.pixelColor((logical * ratio).toPoint());
}

// The run of device pixels of one colour, across a line, that holds the
// device pixel at `at`: [first, last + 1) along the image's rows or columns.
struct Run
{
    int first = 0;
    int end = 0;
};

Run runAcross(const QImage &image, QPoint at, bool downwards, const QColor &colour)
{
    const QPoint step = downwards ? QPoint(0, 1) : QPoint(1, 0);
    const auto same = [&](QPoint p) { return image.valid(p) && image.pixelColor(p) == colour; };
    QPoint first = at;
    while (same(first - step))
        first -= step;
    QPoint last = at;
    while (same(last + step))
        last += step;
    return downwards ? Run{first.y(), last.y() + 1} : Run{first.x(), last.x() + 1};
}

bool near(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The rules the segments show, written out again from 47 CFR Part 97 (ITU
// Region 2, in kHz) rather than from the dial's table, so that the table is
// checked against them. 97.301: who may transmit where.
enum LicenceClass : unsigned { Extra = 1, Advanced = 2, General = 4, NoviceTechnician = 8 };

struct Privilege
{
    unsigned licence;
    int fromKHz;
    int toKHz;
};

// clang-format off
constexpr auto kPrivileges = std::to_array<Privilege>({
    // 97.301(b) Amateur Extra
    {Extra, 1800, 2000}, {Extra, 3500, 3600}, {Extra, 3600, 4000}, {Extra, 7000, 7300},
    {Extra, 10100, 10150}, {Extra, 14000, 14350}, {Extra, 18068, 18168}, {Extra, 21000, 21450},
    {Extra, 24890, 24990}, {Extra, 28000, 29700},
    // 97.301(c) Advanced
    {Advanced, 1800, 2000}, {Advanced, 3525, 3600}, {Advanced, 3700, 4000}, {Advanced, 7025, 7300},
    {Advanced, 10100, 10150}, {Advanced, 14025, 14150}, {Advanced, 14175, 14350},
    {Advanced, 18068, 18168}, {Advanced, 21025, 21200}, {Advanced, 21225, 21450},
    {Advanced, 24890, 24990}, {Advanced, 28000, 29700},
    // 97.301(d) General
    {General, 1800, 2000}, {General, 3525, 3600}, {General, 3800, 4000}, {General, 7025, 7125},
    {General, 7175, 7300}, {General, 10100, 10150}, {General, 14025, 14150}, {General, 14225, 14350},
    {General, 18068, 18168}, {General, 21025, 21200}, {General, 21275, 21450},
    {General, 24890, 24990}, {General, 28000, 29700},
    // 97.301(e) Novice and Technician
    {NoviceTechnician, 3525, 3600}, {NoviceTechnician, 7025, 7125}, {NoviceTechnician, 21025, 21200},
    {NoviceTechnician, 28000, 28500},
});

// 97.305(c): where phone and image may be sent; the rest of each band is for
// RTTY, data and CW. (Its 40 m phone at 7.075-7.100 is only for stations
// outside the contiguous states, 97.307(f)(11), and is not on the dial.)
constexpr auto kPhoneKHz = std::to_array<std::pair<int, int>>({
    {1800, 2000}, {3600, 4000}, {7125, 7300}, {14150, 14350}, {18110, 18168}, {21200, 21450},
    {24930, 24990}, {28300, 29700},
});
// clang-format on

// The legend: the colour of each set of classes allowed on a sub-band, and
// the ending of the names of its segments.
struct Legend
{
    QColor colour;
    QString suffix;
};
const std::map<unsigned, Legend> kLegendOfClasses{
    {Extra, {kGreen, QStringLiteral("_ext")}},
    {Extra | Advanced, {kBlue, QStringLiteral("_adv")}},
    {Extra | Advanced | General, {kBlack, QStringLiteral("_all")}},
    {Extra | Advanced | General | NoviceTechnician, {kMagenta, QStringLiteral("_nov")}},
};

// Places in Frame1, in pixels, where only the backlight (or the frame's grey
// under it) shows: the middle of the upper left glow, and bare field near the
// lower right corner.
constexpr QPointF kGlowPoint{141, 163};
constexpr QPointF kFieldPoint{665, 415};


// The US plan as the program carries it, as a plan file would hold it.
QByteArray usPlanText()
{
    usPlan();  // the licence library's resources are in
    QFile file(QStringLiteral(":/plans/us.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no :/plans/us.json");
    return file.readAll();
}

QByteArray replaced(QByteArray text, const char *before, const char *after)
{
    if (!text.contains(before))
        qFatal("no %s in the plan", before);
    return text.replace(before, after);
}

// The plans whose scale is worked out from their segments, by name:
//   "de", Germany's built-in plan;
//   "us 40 m changed", the US plan with General's phone on 40 m from 7.200
//     MHz rather than 7.175 (Extra and Advanced alone below), a file for the
//     US whose segments are not the built-in plan's;
//   "crowded 40 m", segment ends 7.010, 7.020, 7.100 and 7.290 MHz, some too
//     close to a neighbour for a figure of their own.
LicencePlan scalePlan(const QString &name)
{
    if (name == u"de")
        return builtInPlans().at(1);
    if (name == u"us 40 m changed") {
        QByteArray text = usPlanText();
        text = replaced(text, R"("from": 7.125, "to": 7.175)", R"("from": 7.125, "to": 7.200)");
        text = replaced(text, R"("from": 7.175, "to": 7.300)", R"("from": 7.200, "to": 7.300)");
        return readPlan(text, QStringLiteral("us-40.json"));
    }
    Q_ASSERT(name == u"crowded 40 m");
    return readPlan(R"({
        "country": "xx", "name": "Testland",
        "classes": [{"id": "a", "name": "A"}, {"id": "b", "name": "B"}],
        "legend": [{"classes": ["a"], "colour": "#00FF00", "caption": "A"},
                   {"classes": ["a", "b"], "colour": "#0000FF", "caption": "A and B"}],
        "privileges": [
            {"from": 7.000, "to": 7.010, "classes": ["a"], "emissions": ["cw"]},
            {"from": 7.010, "to": 7.020, "classes": ["a", "b"], "emissions": ["cw"]},
            {"from": 7.020, "to": 7.100, "classes": ["a"], "emissions": ["cw"]},
            {"from": 7.100, "to": 7.290, "classes": ["a", "b"], "emissions": ["cw", "phone"]},
            {"from": 7.290, "to": 7.300, "classes": ["a"], "emissions": ["cw"]}
        ]
    })", QStringLiteral("crowded.json"));
}

// A plan of two classes on 40 m whose segments meet at one frequency, hz:
// the only figure on the 40 m scale besides the row's ends.
LicencePlan fortyMetresSplitAt(qint64 hz)
{
    const QString at = QString::number(mhzFromHz(hz), 'f', 6);
    return readPlan(QStringLiteral(R"({
        "country": "xx", "name": "Testland",
        "classes": [{"id": "a", "name": "A"}, {"id": "b", "name": "B"}],
        "legend": [{"classes": ["a"], "colour": "#00FF00", "caption": "A"},
                   {"classes": ["a", "b"], "colour": "#0000FF", "caption": "A and B"}],
        "privileges": [
            {"from": 7.000, "to": %1, "classes": ["a"], "emissions": ["cw"]},
            {"from": %1, "to": 7.300, "classes": ["a", "b"], "emissions": ["cw", "phone"]}
        ]
    })").arg(at).toUtf8(), QStringLiteral("split.json"));
}

// The scale captions on one row, left to right.
std::vector<const DialElement *> scaleCaptionsOnRow(const DialFace &dial, int row)
{
    std::vector<const DialElement *> captions;
    for (const DialElement &e : dial.elements()) {
        if (e.name.startsWith(u"lblScale") && e.top == scaleCaptionTop(row))
            captions.push_back(&e);
    }
    std::sort(captions.begin(), captions.end(),
              [](const DialElement *a, const DialElement *b) { return a->left < b->left; });
    return captions;
}

// Every scale caption as a line of text, in the face's order.
QStringList scaleCaptionsOf(const DialFace &dial)
{
    QStringList all;
    for (const DialElement &e : dial.elements()) {
        if (e.name.startsWith(u"lblScale"))
            all << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(e.name, e.text, QString::number(e.left), QString::number(e.top),
                            QString::number(e.width));
    }
    return all;
}

} // namespace

class TestDialFace : public QObject
{
    Q_OBJECT

private slots:
    void segments_data();
    void segments();
    void segmentsTileEachRow();
    void segmentsFollowTheRules_data();
    void segmentsFollowTheRules();
    void ticks_data();
    void ticks();
    void scaleCaptions_data();
    void scaleCaptions();
    void planScaleCaptions_data();
    void planScaleCaptions();
    void planScaleCaptionsFitAndKeepApart_data();
    void planScaleCaptionsFitAndKeepApart();
    void scaleFigureTouchingItsNeighbourIsKept_data();
    void scaleFigureTouchingItsNeighbourIsKept();
    void aPlanDrawnAsTheUsPlanKeepsItsScale();
    void changingPlanChangesTheScaleAndBack();
    void fixedLabels_data();
    void fixedLabels();
    void fixedTextFitsAndNothingOverlaps();
    void legend_data();
    void legend();
    void markers_data();
    void markers();
    void backlightPicture();
    void drawingOrder();

    void linePixels_data();
    void linePixels();
    void legendPixels_data();
    void legendPixels();
    void backlightPixels_data();
    void backlightPixels();
    void lightsOnOffTwiceRestoresTheLook_data();
    void lightsOnOffTwiceRestoresTheLook();
    void paintsAtTheDevicesOwnRatio();
    void faceIsThePictureOfRecord_data();
    void faceIsThePictureOfRecord();
    void textsUseTheShippedFaces_data();
    void textsUseTheShippedFaces();
    void grownFaceIsTheFinerPicture();
    void grownFaceIsSharp();
};

void TestDialFace::segments_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<double>("startMHz");
    QTest::addColumn<double>("endMHz");
    QTest::addColumn<int>("x1");        // twips
    QTest::addColumn<int>("x2");        // twips
    QTest::addColumn<int>("widthPx");
    QTest::addColumn<QColor>("colour");

    constexpr int cw = 1;
    constexpr int ph = 3;
    // clang-format off
    QTest::newRow("ln160ph_all") << 0 <<  1.800 <<  2.000 <<  360 <<  4360 << ph << kBlack;
    QTest::newRow("ln80cw_ext")  << 1 <<  3.500 <<  3.525 <<  360 <<   860 << cw << kGreen;
    QTest::newRow("ln80cw_nov")  << 1 <<  3.525 <<  3.600 <<  860 <<  2360 << cw << kMagenta;
    QTest::newRow("ln80ph_ext")  << 1 <<  3.600 <<  3.700 << 2360 <<  4360 << ph << kGreen;
    QTest::newRow("ln80ph_adv")  << 1 <<  3.700 <<  3.800 << 4360 <<  6360 << ph << kBlue;
    QTest::newRow("ln80ph_all")  << 1 <<  3.800 <<  4.000 << 6360 << 10360 << ph << kBlack;
    QTest::newRow("ln40cw_ext")  << 2 <<  7.000 <<  7.025 <<  360 <<   860 << cw << kGreen;
    QTest::newRow("ln40cw_nov")  << 2 <<  7.025 <<  7.125 <<  860 <<  2860 << cw << kMagenta;
    QTest::newRow("ln40ph_adv")  << 2 <<  7.125 <<  7.175 << 2860 <<  3860 << ph << kBlue;
    QTest::newRow("ln40ph_all")  << 2 <<  7.175 <<  7.300 << 3860 <<  6360 << ph << kBlack;
    QTest::newRow("ln30cw_all")  << 3 << 10.100 << 10.150 <<  360 <<  1360 << cw << kBlack;
    QTest::newRow("ln20cw_ext")  << 4 << 14.000 << 14.025 <<  360 <<   860 << cw << kGreen;
    QTest::newRow("ln20cw_all")  << 4 << 14.025 << 14.150 <<  860 <<  3360 << cw << kBlack;
    QTest::newRow("ln20ph_ext")  << 4 << 14.150 << 14.175 << 3360 <<  3860 << ph << kGreen;
    QTest::newRow("ln20ph_adv")  << 4 << 14.175 << 14.225 << 3860 <<  4860 << ph << kBlue;
    QTest::newRow("ln20ph_all")  << 4 << 14.225 << 14.350 << 4860 <<  7360 << ph << kBlack;
    QTest::newRow("ln17cw_all")  << 5 << 18.068 << 18.110 <<  360 <<  1200 << cw << kBlack;
    QTest::newRow("ln17ph_all")  << 5 << 18.110 << 18.168 << 1200 <<  2360 << ph << kBlack;
    QTest::newRow("ln15cw_ext")  << 6 << 21.000 << 21.025 <<  360 <<   860 << cw << kGreen;
    QTest::newRow("ln15cw_nov")  << 6 << 21.025 << 21.200 <<  860 <<  4360 << cw << kMagenta;
    QTest::newRow("ln15ph_ext")  << 6 << 21.200 << 21.225 << 4360 <<  4860 << ph << kGreen;
    QTest::newRow("ln15ph_adv")  << 6 << 21.225 << 21.275 << 4860 <<  5860 << ph << kBlue;
    QTest::newRow("ln15ph_all")  << 6 << 21.275 << 21.450 << 5860 <<  9360 << ph << kBlack;
    QTest::newRow("ln12cw_all")  << 7 << 24.890 << 24.930 <<  360 <<  1160 << cw << kBlack;
    QTest::newRow("ln12ph_all")  << 7 << 24.930 << 24.990 << 1160 <<  2360 << ph << kBlack;
    QTest::newRow("ln10cw_nov")  << 8 << 28.000 << 28.300 <<  360 <<  3360 << cw << kMagenta;
    QTest::newRow("ln10ph_nov")  << 8 << 28.300 << 28.500 << 3360 <<  5360 << ph << kMagenta;
    QTest::newRow("ln10aph_all") << 8 << 28.500 << 29.000 << 5360 << 10360 << ph << kBlack;
    QTest::newRow("ln10fph_all") << 9 << 29.000 << 29.700 <<  360 <<  7360 << ph << kBlack;
    // clang-format on
}

void TestDialFace::segments()
{
    QFETCH(int, row);
    QFETCH(double, startMHz);
    QFETCH(double, endMHz);
    QFETCH(int, x1);
    QFETCH(int, x2);
    QFETCH(int, widthPx);
    QFETCH(QColor, colour);

    const DialFace dial = laidOutDial();
    const DialElement &e = dial.element(QString::fromLatin1(QTest::currentDataTag()));
    const BandRow &bandRow = kBandRows[size_t(row)];

    QCOMPARE(e.kind, DialElement::Kind::Line);
    // Placed by the row's scale from the sub-band's frequencies...
    QCOMPARE(e.x1, float(xForFrequency(bandRow, startMHz)));
    QCOMPARE(e.x2, float(xForFrequency(bandRow, endMHz)));
    // ...which lands where the band plan draws it.
    QCOMPARE(e.x1, float(x1));
    QCOMPARE(e.x2, float(x2));
    QCOMPARE(e.y1, float(segmentY(row)));
    QCOMPARE(e.y2, float(segmentY(row)));
    QCOMPARE(e.penWidth, widthPx);
    QCOMPARE(e.colour, colour);
    QVERIFY(e.visible);
    QVERIFY(!e.live);
}

void TestDialFace::segmentsTileEachRow()
{
    const DialFace dial = laidOutDial();
    const std::vector<const DialElement *> segments = elementsNamed(dial, kSegmentName);
    QCOMPARE(segments.size(), size_t(29));

    std::map<int, std::vector<const DialElement *>> byRow;
    for (const DialElement *e : segments) {
        QCOMPARE(e->y1, e->y2);
        QCOMPARE((int(e->y1) - segmentY(0)) % kRowPitch, 0);
        byRow[(int(e->y1) - segmentY(0)) / kRowPitch].push_back(e);
    }
    QCOMPARE(byRow.size(), kBandRows.size());

    for (auto &[row, lines] : byRow) {
        std::sort(lines.begin(), lines.end(),
                  [](const DialElement *a, const DialElement *b) { return a->x1 < b->x1; });
        const BandRow &bandRow = kBandRows[size_t(row)];
        QCOMPARE(lines.front()->x1, float(kScaleLeft));
        for (size_t i = 1; i < lines.size(); ++i) {
            QVERIFY2(lines[i]->x1 == lines[i - 1]->x2,
                     qPrintable(lines[i - 1]->name + " does not end where " + lines[i]->name + " begins"));
        }
        QCOMPARE(lines.back()->x2, float(xForFrequency(bandRow, bandRow.endMHz)));
    }
}

void TestDialFace::segmentsFollowTheRules_data()
{
    QTest::addColumn<int>("row");
    for (const BandRow &r : kBandRows)
        QTest::addRow("%s m, %g-%g MHz", r.caption, r.startMHz, r.endMHz) << r.index;
}

// Cut the row wherever a class's privilege or the phone sub-band begins or
// ends; each piece must lie under one segment whose colour is the set of
// classes allowed there and whose width says phone or not, and neighbouring
// pieces alike must be one segment: no gap, no overlap, no needless split.
void TestDialFace::segmentsFollowTheRules()
{
    QFETCH(int, row);
    const BandRow &bandRow = kBandRows[size_t(row)];
    const int startKHz = int(std::lround(bandRow.startMHz * 1000));
    const int endKHz = int(std::lround(bandRow.endMHz * 1000));

    std::vector<int> cuts{startKHz, endKHz};
    for (const Privilege &p : kPrivileges)
        cuts.insert(cuts.end(), {p.fromKHz, p.toKHz});
    for (const auto &[from, to] : kPhoneKHz)
        cuts.insert(cuts.end(), {from, to});
    std::erase_if(cuts, [&](int kHz) { return kHz < startKHz || kHz > endKHz; });
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    struct Expected
    {
        int fromKHz;
        int toKHz;
        unsigned classes;
        bool phone;
    };
    std::vector<Expected> expected;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const double middle = (cuts[i] + cuts[i + 1]) / 2.0;
        const auto holds = [middle](int from, int to) { return from < middle && middle < to; };
        unsigned classes = 0;
        for (const Privilege &p : kPrivileges) {
            if (holds(p.fromKHz, p.toKHz))
                classes |= p.licence;
        }
        const bool phone = std::ranges::any_of(kPhoneKHz, [&](const auto &r) { return holds(r.first, r.second); });
        if (!expected.empty() && expected.back().classes == classes && expected.back().phone == phone)
            expected.back().toKHz = cuts[i + 1];
        else
            expected.push_back({cuts[i], cuts[i + 1], classes, phone});
    }

    const DialFace dial = laidOutDial();
    std::vector<const DialElement *> lines;
    for (const DialElement *e : elementsNamed(dial, kSegmentName)) {
        if (e->y1 == float(segmentY(row)))
            lines.push_back(e);
    }
    std::sort(lines.begin(), lines.end(), [](const DialElement *a, const DialElement *b) { return a->x1 < b->x1; });
    QCOMPARE(lines.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i) {
        const Expected &want = expected[i];
        const DialElement &e = *lines[i];
        const QString where = QStringLiteral("%1 (%2-%3 kHz by the rules)")
                                  .arg(e.name, QString::number(want.fromKHz), QString::number(want.toKHz));
        const auto legend = kLegendOfClasses.find(want.classes);
        QVERIFY2(legend != kLegendOfClasses.end(), qPrintable(where + ": the legend has no colour for these classes"));
        QVERIFY2(e.x1 == float(xForFrequency(bandRow, want.fromKHz / 1000.0)), qPrintable(where + ": start"));
        QVERIFY2(e.x2 == float(xForFrequency(bandRow, want.toKHz / 1000.0)), qPrintable(where + ": end"));
        QVERIFY2(e.colour == legend->second.colour, qPrintable(where + ": colour"));
        QVERIFY2(e.penWidth == (want.phone ? 3 : 1), qPrintable(where + ": width"));
        // Named for what it shows, as the others are.
        QVERIFY2(e.name.contains(want.phone ? u"ph_" : u"cw") && e.name.endsWith(legend->second.suffix),
                 qPrintable(where + ": name"));
    }
}

void TestDialFace::ticks_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("band");
    QTest::addColumn<int>("firstNumber");
    QTest::addColumn<QList<int>>("xs");  // twips, left to right

    QTest::newRow("160 m") << 0 << "160" << 1 << QList<int>{360, 2360, 4360};
    QTest::newRow("80 m") << 1 << "80" << 1 << QList<int>{360, 2360, 4360, 6360, 8360, 10360};
    QTest::newRow("40 m") << 2 << "40" << 1 << QList<int>{360, 2360, 4360, 6360};
    QTest::newRow("30 m") << 3 << "30" << 1 << QList<int>{360, 1360};
    QTest::newRow("20 m") << 4 << "20" << 1 << QList<int>{360, 2360, 4360, 6360, 7360};
    QTest::newRow("17 m") << 5 << "17" << 1 << QList<int>{360, 2360};
    QTest::newRow("15 m") << 6 << "15" << 1 << QList<int>{360, 2360, 4360, 6360, 8360, 9360};
    QTest::newRow("12 m") << 7 << "12" << 1 << QList<int>{360, 2360};
    QTest::newRow("10 m (28-29)") << 8 << "10" << 1 << QList<int>{360, 2360, 4360, 6360, 8360, 10360};
    // The second 10 m row goes on counting from the first.
    QTest::newRow("10 m (29-29.7)") << 9 << "10" << 7 << QList<int>{360, 2360, 4360, 6360, 7360};
}

void TestDialFace::ticks()
{
    QFETCH(int, row);
    QFETCH(QString, band);
    QFETCH(int, firstNumber);
    QFETCH(QList<int>, xs);

    const DialFace dial = laidOutDial();
    for (int i = 0; i < xs.size(); ++i) {
        const QString name = QStringLiteral("ln%1tick%2").arg(band, QString::number(firstNumber + i));
        QVERIFY2(dial.indexOf(name) >= 0, qPrintable(name));
        const DialElement &e = dial.element(name);
        QCOMPARE(e.kind, DialElement::Kind::Line);
        QCOMPARE(e.x1, float(xs[i]));
        QCOMPARE(e.x2, float(xs[i]));
        QCOMPARE(e.y1, float(captionTop(row)));
        QCOMPARE(e.y2, float(tickBottom(row)));
        QCOMPARE(e.penWidth, 1);
        QCOMPARE(e.colour, kBlack);
    }
    // No tick beyond the last one of the row.
    const bool rowContinues = row == 8;
    if (!rowContinues)
        QCOMPARE(dial.indexOf(QStringLiteral("ln%1tick%2").arg(band, QString::number(firstNumber + xs.size()))), -1);
    QCOMPARE(elementsNamed(dial, kTickName).size(), size_t(41));
}

void TestDialFace::scaleCaptions_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<int>>("lefts");  // twips

    // clang-format off
    QTest::newRow("160 m") << 0 << QStringList{"1.8", "1.9", "2.0"} << QList<int>{240, 2160, 4200};
    QTest::newRow("80 m") << 1
        << QStringList{"3.5", "3.525", "3.6", "3.675", "3.7", "3.725", "3.75", "3.775", "3.8", "3.850", "3.9", "4.0"}
        << QList<int>{240, 720, 2280, 3600, 4200, 4680, 5280, 5760, 6240, 7080, 8280, 10320};
    QTest::newRow("40 m") << 2 << QStringList{"7.0", "7.025", "7.1", "7.15", "7.2", "7.225", "7.3"}
                          << QList<int>{240, 720, 2280, 3240, 4200, 4680, 6240};
    QTest::newRow("30 m") << 3 << QStringList{"10.1", "10.15"} << QList<int>{240, 1200};
    QTest::newRow("20 m") << 4
        << QStringList{"14.0", "14.025", "14.1", "14.15", "14.175", "14.2", "14.225", "14.3", "14.35"}
        << QList<int>{240, 720, 2160, 3120, 3600, 4200, 4800, 6240, 7080};
    QTest::newRow("17 m") << 5 << QStringList{"18.068", "18.110", "18.168"} << QList<int>{240, 1080, 2160};
    QTest::newRow("15 m") << 6
        << QStringList{"21.0", "21.025", "21.1", "21.2", "21.225", "21.3", "21.4", "21.45"}
        << QList<int>{240, 720, 2160, 4200, 4680, 6240, 8160, 9240};
    QTest::newRow("12 m") << 7 << QStringList{"24.890", "24.930", "24.990"} << QList<int>{240, 960, 2160};
    QTest::newRow("10 m (28-29)") << 8
        << QStringList{"28.0", "28.1", "28.2", "28.3", "28.4", "28.5", "28.6", "28.8", "29.0"}
        << QList<int>{240, 1200, 2160, 3240, 4200, 5280, 6240, 8160, 10200};
    QTest::newRow("10 m (29-29.7)") << 9 << QStringList{"29.0", "29.2", "29.4", "29.6", "29.7"}
                                    << QList<int>{240, 2160, 4200, 6240, 7200};
    // clang-format on
}

void TestDialFace::scaleCaptions()
{
    QFETCH(int, row);
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, lefts);

    const DialFace dial = makeDial().face;
    const std::vector<const DialElement *> captions = scaleCaptionsOnRow(dial, row);

    QStringList gotTexts;
    QList<int> gotLefts;
    for (const DialElement *e : captions) {
        gotTexts << e->text;
        gotLefts << e->left;
        QCOMPARE(e->kind, DialElement::Kind::Label);
        QCOMPARE(e->height, 255);
        QCOMPARE(e->font, DialFont::Default);
        QCOMPARE(e->colour, kBlack);
        QVERIFY(!e->fill.isValid());  // transparent
        QVERIFY(e->visible);
    }
    QCOMPARE(gotTexts, texts);
    QCOMPARE(gotLefts, lefts);
}

void TestDialFace::planScaleCaptions_data()
{
    QTest::addColumn<QString>("plan");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("texts");

    // Germany (AFuV Anlage 1): every row's ends and the ends of its
    // segments, and the figure of every tick between where it clears them,
    // as on the US scale: each 0.1 MHz, each 0.2 MHz on the 10 m rows.
    // 1.810 MHz, where 160 m begins for classes A and E, lies 200 twips
    // right of 1.800 and would sit on "1.8": it is left out.
    // clang-format off
    QTest::newRow("de 160 m") << "de" << 0 << QStringList{"1.8", "1.9", "2.0"};
    QTest::newRow("de 80 m") << "de" << 1 << QStringList{"3.5", "3.6", "3.7", "3.8", "3.9", "4.0"};
    QTest::newRow("de 40 m") << "de" << 2 << QStringList{"7.0", "7.1", "7.2", "7.3"};
    QTest::newRow("de 30 m") << "de" << 3 << QStringList{"10.1", "10.15"};
    QTest::newRow("de 20 m") << "de" << 4 << QStringList{"14.0", "14.1", "14.2", "14.3", "14.35"};
    QTest::newRow("de 17 m") << "de" << 5 << QStringList{"18.068", "18.168"};
    QTest::newRow("de 15 m") << "de" << 6 << QStringList{"21.0", "21.1", "21.2", "21.3", "21.4", "21.45"};
    QTest::newRow("de 12 m") << "de" << 7 << QStringList{"24.89", "24.99"};
    QTest::newRow("de 10 m (28-29)") << "de" << 8 << QStringList{"28.0", "28.2", "28.4", "28.6", "28.8", "29.0"};
    QTest::newRow("de 10 m (29-29.7)") << "de" << 9 << QStringList{"29.0", "29.2", "29.4", "29.6", "29.7"};
    // The row changed, and every other row too, from the segments, with the
    // ticks' figures between them as on the US scale.
    QTest::newRow("us 40 m changed, 40 m") << "us 40 m changed" << 2
        << QStringList{"7.0", "7.025", "7.1", "7.125", "7.2", "7.3"};
    QTest::newRow("us 40 m changed, 80 m") << "us 40 m changed" << 1
        << QStringList{"3.5", "3.525", "3.6", "3.7", "3.8", "3.9", "4.0"};
    QTest::newRow("us 40 m changed, 17 m") << "us 40 m changed" << 5
        << QStringList{"18.068", "18.11", "18.168"};
    // 7.01 would sit on 7.0 and 7.29 on the row's end: both left out, and
    // nothing moved off its frequency to make room.
    QTest::newRow("crowded 40 m") << "crowded 40 m" << 2 << QStringList{"7.0", "7.02", "7.1", "7.2", "7.3"};
    QTest::newRow("crowded, a row without segments") << "crowded 40 m" << 1
        << QStringList{"3.5", "3.6", "3.7", "3.8", "3.9", "4.0"};
    // clang-format on
}

// A plan other than the US one gets its figures from its segments' ends and
// the row's: each box starts 120 twips left of its frequency, as on the US scale.
void TestDialFace::planScaleCaptions()
{
    QFETCH(QString, plan);
    QFETCH(int, row);
    QFETCH(QStringList, texts);

    const LicencePlan licencePlan = scalePlan(plan);
    const DialFace dial = makeDial(licencePlan).face;
    QStringList got;
    for (const DialElement *e : scaleCaptionsOnRow(dial, row)) {
        got << e->text;
        const double mhz = e->text.toDouble();
        QCOMPARE(e->left, int(std::lround(xForFrequency(kBandRows[size_t(row)], mhz))) - 120);
        QCOMPARE(e->kind, DialElement::Kind::Label);
        QCOMPARE(e->height, 255);
        QCOMPARE(e->font, DialFont::Default);
        QCOMPARE(e->colour, kBlack);
        QVERIFY(e->visible);
    }
    QCOMPARE(got, texts);
}

void TestDialFace::planScaleCaptionsFitAndKeepApart_data()
{
    QTest::addColumn<QString>("plan");
    QTest::newRow("de") << "de";
    QTest::newRow("us 40 m changed") << "us 40 m changed";
    QTest::newRow("crowded 40 m") << "crowded 40 m";
}

// Every figure shows whole in its box, no two boxes on a row touch, none
// reaches past the dial's right edge, and they are named after the band,
// counted from the left (the second 10 m row going on from the first).
void TestDialFace::planScaleCaptionsFitAndKeepApart()
{
    QFETCH(QString, plan);
    const DialFace dial = makeDial(scalePlan(plan)).face;
    const QFontMetricsF metrics(dialFont(DialFont::Default));
    std::map<QString, int> countByBand;
    for (const BandRow &r : kBandRows) {
        const std::vector<const DialElement *> captions = scaleCaptionsOnRow(dial, r.index);
        QVERIFY(captions.size() >= 2);
        QCOMPARE(captions.front()->text.toDouble(), r.startMHz);
        QCOMPARE(captions.back()->text.toDouble(), r.endMHz);
        for (size_t i = 0; i < captions.size(); ++i) {
            const DialElement &e = *captions[i];
            const QString band = QString::fromLatin1(r.caption);
            QCOMPARE(e.name, QStringLiteral("lblScale%1_%2").arg(band, QString::number(++countByBand[band])));
            QVERIFY2(metrics.horizontalAdvance(e.text) <= twipsToPixels(e.width), qPrintable(e.name));
            QVERIFY2(e.left + e.width <= kDialRight, qPrintable(e.name + " reaches past the dial"));
            if (i + 1 < captions.size())
                QVERIFY2(e.left + e.width <= captions[i + 1]->left,
                         qPrintable(e.name + " overlaps " + captions[i + 1]->name));
        }
    }
}

void TestDialFace::scaleFigureTouchingItsNeighbourIsKept_data()
{
    QTest::addColumn<bool>("beforeIt");  // the neighbour: the figure before it, or the row's end after it
    QTest::addColumn<int>("into");       // twips the figure's box reaches into its neighbour's
    QTest::addColumn<bool>("kept");
    QTest::newRow("touches the figure before it") << true << 0 << true;
    QTest::newRow("a twip into the figure before it") << true << 1 << false;
    QTest::newRow("touches the row's end figure") << false << 0 << true;
    QTest::newRow("a twip into the row's end figure") << false << 1 << false;
}

// A figure is left out only where its box would overlap a neighbour's as the
// two are drawn: text and the gap after it. A box that ends where the next
// begins overlaps nothing. The boxes are taken from the drawn face (the 40 m
// row's "7.0" and "7.3", the same under every plan that gets a scale of its
// own); the frequency is then found, to the hertz, whose figure lands where
// the row asks.
void TestDialFace::scaleFigureTouchingItsNeighbourIsKept()
{
    QFETCH(bool, beforeIt);
    QFETCH(int, into);
    QFETCH(bool, kept);

    const BandRow &row = kBandRows[2];
    const DialFace de = makeDial(scalePlan(QStringLiteral("de"))).face;
    const std::vector<const DialElement *> ends = scaleCaptionsOnRow(de, 2);
    QCOMPARE(ends.front()->text, QStringLiteral("7.0"));
    QCOMPARE(ends.back()->text, QStringLiteral("7.3"));
    const DialElement &first = *ends.front();
    const DialElement &last = *ends.back();
    // The drawn gap after a figure's text: what its box holds beyond the
    // text's whole pixels.
    const QFontMetricsF metrics(dialFont(DialFont::Default));
    const auto textTwips = [&metrics](const QString &text) {
        return int(std::ceil(metrics.horizontalAdvance(text))) * kTwipsPerPixel;
    };
    const int gap = first.width - textTwips(first.text);
    QVERIFY2(gap >= kTwipsPerPixel, "no gap after the figure's text");
    QCOMPARE(last.width, std::min(textTwips(last.text) + gap, kDialRight - last.left));
    // A figure's box starts 120 twips left of its frequency.
    const auto leftAt = [&row](qint64 hz) { return int(std::lround(xForFrequency(row, mhzFromHz(hz)))) - 120; };

    std::optional<qint64> found;
    if (beforeIt) {
        const int wanted = first.left + first.width - into;
        for (qint64 hz = hzFromMHz(7.0) + 1; !found && leftAt(hz) <= wanted; ++hz) {
            if (leftAt(hz) == wanted)
                found = hz;
        }
    } else {
        const int wanted = last.left + into;
        for (qint64 hz = hzFromMHz(7.3) - 1; !found && leftAt(hz) > first.left + first.width; --hz) {
            if (leftAt(hz) + textTwips(scaleFigure(hz)) + gap == wanted)
                found = hz;
        }
    }
    QVERIFY2(found, "no frequency puts the figure there");

    const DialFace split = makeDial(fortyMetresSplitAt(*found)).face;
    const std::vector<const DialElement *> captions = scaleCaptionsOnRow(split, 2);
    // The ticks' own figures, 7.1 and 7.2, stand well clear of both ends
    // and of the figure tried: they are not what this test weighs.
    QStringList texts;
    const DialElement *middle = nullptr;
    for (const DialElement *e : captions) {
        if (e->text == u"7.1" || e->text == u"7.2")
            continue;
        texts << e->text;
        if (e != captions.front() && e != captions.back())
            middle = e;
    }
    const QString figure = scaleFigure(*found);
    const QStringList expected = kept ? QStringList{QStringLiteral("7.0"), figure, QStringLiteral("7.3")}
                                      : QStringList{QStringLiteral("7.0"), QStringLiteral("7.3")};
    QCOMPARE(texts, expected);
    if (kept) {
        // Touching as drawn, not merely as reckoned.
        QVERIFY(middle);
        if (beforeIt)
            QCOMPARE(middle->left, first.left + first.width);
        else
            QCOMPARE(middle->left + middle->width, last.left);
    }
}

// Every figure of the US scale was placed by hand: a plan that draws the
// same segments, read from a file of its own, keeps it whole.
void TestDialFace::aPlanDrawnAsTheUsPlanKeepsItsScale()
{
    const LicencePlan fromFile = readPlan(usPlanText(), QStringLiteral("us.json"));
    const QStringList us = scaleCaptionsOf(makeDial().face);
    QCOMPARE(us.size(), 61);
    QCOMPARE(scaleCaptionsOf(makeDial(fromFile).face), us);
}

// Another plan chosen while the program runs gets its own scale; the US plan
// chosen again gives the face of record back, to the pixel.
void TestDialFace::changingPlanChangesTheScaleAndBack()
{
    Dial dial = makeDial();
    layoutDial(dial.face);
    changePlan(dial, builtInPlans().at(1), std::nullopt);
    QCOMPARE(scaleCaptionsOf(dial.face), scaleCaptionsOf(makeDial(builtInPlans().at(1)).face));
    QCOMPARE(dial.face.element(u"lblScale80_4").text, QStringLiteral("3.8"));  // after 3.5, 3.6 and 3.7
    changePlan(dial, usPlan(), std::nullopt);
    QCOMPARE(scaleCaptionsOf(dial.face), scaleCaptionsOf(makeDial().face));
    const QString difference =
        differenceFromRecord(render(dial.face, 1.0), QStringLiteral(TUNEMARK_TEST_DATA "/face-1x.png"));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestDialFace::fixedLabels_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("box");  // twips
    QTest::addColumn<DialFont>("font");

    const auto rowCaption = [](int row, int left, int width) {
        return QRect(left, captionTop(row), width, 255);
    };
    QTest::newRow("Label63") << "160" << rowCaption(0, 0, 375) << DialFont::RowCaption;
    QTest::newRow("Label65") << "80" << rowCaption(1, 120, 255) << DialFont::RowCaption;
    QTest::newRow("Label64") << "40" << rowCaption(2, 120, 255) << DialFont::RowCaption;
    QTest::newRow("Label66") << "30" << rowCaption(3, 120, 255) << DialFont::RowCaption;
    QTest::newRow("Label67") << "20" << rowCaption(4, 120, 255) << DialFont::RowCaption;
    QTest::newRow("Label68") << "17" << rowCaption(5, 120, 255) << DialFont::RowCaption;
    QTest::newRow("Label69") << "15" << rowCaption(6, 120, 255) << DialFont::RowCaption;
    QTest::newRow("Label70") << "12" << rowCaption(7, 120, 255) << DialFont::RowCaption;
    QTest::newRow("Label71") << "10" << rowCaption(8, 120, 255) << DialFont::RowCaption;
    QTest::newRow("Label72") << "10" << rowCaption(9, 120, 255) << DialFont::RowCaption;
    QTest::newRow("Label76") << "Lumenscale by Varnel" << QRect(7560, 120, 3135, 375) << DialFont::Title;
}

void TestDialFace::fixedLabels()
{
    QFETCH(QString, text);
    QFETCH(QRect, box);
    QFETCH(DialFont, font);

    const DialFace dial = makeDial().face;
    const DialElement &e = dial.element(QString::fromLatin1(QTest::currentDataTag()));
    QCOMPARE(e.kind, DialElement::Kind::Label);
    QCOMPARE(e.text, text);
    QCOMPARE(QRect(e.left, e.top, e.width, e.height), box);
    QCOMPARE(e.font, font);
    QVERIFY(!e.fill.isValid());
    QVERIFY(e.visible);
    QVERIFY(!e.live);
}

// A label cuts its text at its box, so every fixed caption needs a box as wide
// as its text in the fonts this machine has, and no two on one line may sit on
// each other.
void TestDialFace::fixedTextFitsAndNothingOverlaps()
{
    const DialFace dial = makeDial().face;
    std::vector<const DialElement *> labels;
    for (const DialElement &e : dial.elements()) {
        if (e.kind == DialElement::Kind::Label && !isNote(e))
            labels.push_back(&e);
    }
    QCOMPARE(labels.size(), size_t(61 + 4 + 10 + 1));  // scale, legend, rows, title

    const QRect dialArea(0, 0, kFrameTwips.width() - kTwipsPerPixel, kFrameTwips.height() - kTwipsPerPixel);
    for (const DialElement *e : labels) {
        const QFontMetricsF metrics(dialFont(e->font));
        const QRect box(e->left, e->top, e->width, e->height);
        QVERIFY2(metrics.horizontalAdvance(e->text) <= twipsToPixels(e->width),
                 qPrintable(e->name + " cuts \"" + e->text + "\""));
        QVERIFY2(metrics.height() <= twipsToPixels(e->height), qPrintable(e->name));
        QVERIFY2(dialArea.contains(box), qPrintable(e->name + " reaches out of the dial"));
        // Boxes of different lines may touch: a row caption's box reaches a
        // pixel into the scale captions' line below it.
        for (const DialElement *other : labels) {
            if (other != e && other->top == e->top) {
                QVERIFY2(!box.intersects(QRect(other->left, other->top, other->width, other->height)),
                         qPrintable(e->name + " overlaps " + other->name));
            }
        }
    }
}

void TestDialFace::legend_data()
{
    QTest::addColumn<QString>("square");
    QTest::addColumn<int>("top");  // twips
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("caption");

    QTest::newRow("Extra") << "Shape7" << 1920 << kGreen << "Extra";
    QTest::newRow("Extra and Advanced") << "Shape19" << 2280 << kBlue << "Extra and Advanced";
    QTest::newRow("Extra, Adv and General") << "Shape20" << 2640 << kBlack << "Extra, Adv and General";
    // Pink, not the magenta of the Novice segments.
    QTest::newRow("Extra, Adv, Gen, Nov, Tech") << "Shape21" << 3000 << kPink << "Extra, Adv, Gen, Nov, Tech";
}

void TestDialFace::legend()
{
    QFETCH(QString, square);
    QFETCH(int, top);
    QFETCH(QColor, colour);
    QFETCH(QString, caption);

    constexpr int kSquareLeft = 8160;
    constexpr int kCaptionLeft = 8520;
    const DialFace dial = makeDial().face;
    const DialElement &e = dial.element(square);
    QCOMPARE(e.kind, DialElement::Kind::Square);
    QCOMPARE(QRect(e.left, e.top, e.width, e.height), QRect(kSquareLeft, top, 255, 255));
    QCOMPARE(e.fill, colour);
    QCOMPARE(e.colour, kBlack);
    QCOMPARE(e.penWidth, 1);
    QVERIFY(e.visible);

    const auto captionAt = std::find_if(dial.elements().begin(), dial.elements().end(),
                                        [&](const DialElement &label) {
                                            return label.kind == DialElement::Kind::Label
                                                && label.left == kCaptionLeft && label.top == top;
                                        });
    QVERIFY(captionAt != dial.elements().end());
    QCOMPARE(captionAt->text, caption);
    QCOMPARE(captionAt->font, DialFont::Default);
    QVERIFY(!captionAt->fill.isValid());
}

void TestDialFace::markers_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("cw");
    QTest::addColumn<QString>("other");

    QTest::newRow("160 m") << 0 << "Shape27" << "Shape28";
    QTest::newRow("80 m") << 1 << "Shape3" << "Shape5";
    QTest::newRow("40 m") << 2 << "Shape2" << "Shape6";
    QTest::newRow("30 m") << 3 << "Shape1" << "Shape29";
    QTest::newRow("20 m") << 4 << "Shape4" << "Shape8";
    QTest::newRow("17 m") << 5 << "Shape10" << "Shape9";
    QTest::newRow("15 m") << 6 << "Shape11" << "Shape14";
    QTest::newRow("12 m") << 7 << "Shape12" << "Shape15";
    QTest::newRow("10 m (28-29)") << 8 << "Shape13" << "Shape16";
    QTest::newRow("10 m (29-29.7)") << 9 << "Shape18" << "Shape17";
}

void TestDialFace::markers()
{
    QFETCH(int, row);
    QFETCH(QString, cw);
    QFETCH(QString, other);

    const DialFace dial = makeDial().face;
    for (const auto &[name, fill] : {std::pair{cw, kCwMarkerViolet}, std::pair{other, kOtherMarkerGreen}}) {
        const DialElement &e = dial.element(name);
        QCOMPARE(e.kind, DialElement::Kind::Circle);
        QCOMPARE(e.top, captionTop(row));
        QCOMPARE(e.width, 135);
        QCOMPARE(e.height, 255);
        QCOMPARE(e.fill, fill);
        QCOMPARE(e.colour, kBlack);
        QCOMPARE(e.penWidth, 1);
        QVERIFY(!e.visible);
        QVERIFY(e.live);  // moved and switched by every tick
    }
}

void TestDialFace::backlightPicture()
{
    const DialFace dial = makeDial().face;
    const DialElement &e = dial.element(u"Image1");
    QCOMPARE(e.kind, DialElement::Kind::Picture);
    // Overhangs the frame's left edge, stops a pixel short of its right and bottom.
    QCOMPARE(QRect(e.left, e.top, e.width, e.height), QRect(-360, 0, 11160, 6600));
    QVERIFY(e.visible);
    QCOMPARE(backlightImage().size(), QSize(648, 360));
}

void TestDialFace::drawingOrder()
{
    const DialFace dial = laidOutDial();
    const auto &elements = dial.elements();
    const auto indexWhere = [&](auto predicate, bool last) {
        int found = -1;
        for (int i = 0; i < int(elements.size()); ++i) {
            if (predicate(elements[size_t(i)])) {
                found = i;
                if (!last)
                    break;
            }
        }
        return found;
    };
    const auto first = [&](auto predicate) { return indexWhere(predicate, false); };
    const auto lastOf = [&](auto predicate) { return indexWhere(predicate, true); };

    const auto isCircle = [](const DialElement &e) { return e.kind == DialElement::Kind::Circle; };
    const auto isFaceLine = [](const DialElement &e) {
        return kSegmentName.match(e.name).hasMatch() || kTickName.match(e.name).hasMatch();
    };
    const auto isFixedCaption = [](const DialElement &e) {
        return e.name.startsWith(u"lblScale") || e.name.startsWith(u"lblLegend");
    };
    const auto isLegendSquare = [](const DialElement &e) { return e.kind == DialElement::Kind::Square; };

    QCOMPARE(dial.indexOf(u"Image1"), 0);

    // The face lies under the markers, which sit on their row's segment line.
    const int firstMarker = first(isCircle);
    const int lastMarker = lastOf(isCircle);
    QVERIFY(lastOf(isFaceLine) < firstMarker);
    QVERIFY(lastOf(isFixedCaption) < firstMarker);
    QVERIFY(lastOf(isLegendSquare) < firstMarker);
    QCOMPARE(lastMarker - firstMarker + 1, 20);

    // The row captions and the title are in front of everything else.
    const QStringList frontmost{"Label63", "Label65", "Label64", "Label66", "Label67",
                                "Label68", "Label69", "Label70", "Label71", "Label72", "Label76"};
    const int frontCount = int(frontmost.size());
    for (int i = 0; i < frontCount; ++i)
        QCOMPARE(dial.indexOf(frontmost[i]), int(elements.size()) - frontCount + i);

    // The notes' places belong to the notes; while they are there, check them.
    const int pointer = dial.indexOf(u"Line12");
    const int data1 = dial.indexOf(u"lblData1");
    const int data4 = dial.indexOf(u"lblData4");
    const int cwdx1 = dial.indexOf(u"lblCWDX1");
    QVERIFY2(pointer >= 0, "no pointer in the dial");
    QVERIFY2(data1 >= 0 && data4 >= 0 && cwdx1 >= 0, "a note under the lines is missing");
    const int firstFaceLine = first(isFaceLine);
    for (int underLines : {data1, data4, cwdx1}) {
        QVERIFY(underLines > 0);
        QVERIFY(underLines < firstFaceLine);
    }
    QVERIFY(lastOf(isNote) < pointer);
    // Right after the markers come the other 46 notes, then the pointer.
    QCOMPARE(pointer - lastMarker - 1, 46);
    for (int i = lastMarker + 1; i < pointer; ++i)
        QVERIFY2(isNote(elements[size_t(i)]), qPrintable(elements[size_t(i)].name));
    // The second pointer, hidden until the radio transmits elsewhere, right
    // in front of the first, and behind the captions as the first is.
    const int txPointer = dial.indexOf(u"TxPointer");
    QCOMPARE(txPointer, pointer + 1);
    QVERIFY(!elements[size_t(txPointer)].visible);
    QCOMPARE(pointer, int(elements.size()) - frontCount - 2);
}

void TestDialFace::linePixels_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("widthPx");

    for (const qreal ratio : {1.0, 2.0}) {
        QTest::addRow("ln80cw_ext thin green, ratio %g", ratio) << ratio << "ln80cw_ext" << kGreen << 1;
        QTest::addRow("ln17cw_all thin black, ratio %g", ratio) << ratio << "ln17cw_all" << kBlack << 1;
        QTest::addRow("ln15cw_nov thin magenta, ratio %g", ratio) << ratio << "ln15cw_nov" << kMagenta << 1;
        QTest::addRow("ln80ph_ext thick green, ratio %g", ratio) << ratio << "ln80ph_ext" << kGreen << 3;
        QTest::addRow("ln80ph_adv thick blue, ratio %g", ratio) << ratio << "ln80ph_adv" << kBlue << 3;
        QTest::addRow("ln10ph_nov thick magenta, ratio %g", ratio) << ratio << "ln10ph_nov" << kMagenta << 3;
        QTest::addRow("ln160tick1 tick on a whole pixel, ratio %g", ratio) << ratio << "ln160tick1" << kBlack << 1;
        QTest::addRow("ln20tick3 tick between pixels, ratio %g", ratio) << ratio << "ln20tick3" << kBlack << 1;
        QTest::addRow("ln10tick11 last tick, ratio %g", ratio) << ratio << "ln10tick11" << kBlack << 1;
    }
}

// A line shows in its colour, as thick as its pen in logical pixels, and on
// the same logical pixels at every device pixel ratio.
void TestDialFace::linePixels()
{
    QFETCH(qreal, ratio);
    QFETCH(QString, line);
    QFETCH(QColor, colour);
    QFETCH(int, widthPx);

    const DialFace dial = laidOutDial();
    const DialElement &e = dial.element(line);
    const bool horizontal = e.y1 == e.y2;
    // A quarter along the line: clear of the ticks that cross segments halfway.
    const QPointF probe = DialWidget::twipsTransform().map(
        QPointF(e.x1 + (e.x2 - e.x1) / 4, e.y1 + (e.y2 - e.y1) / 4));

    const auto runAt = [&](const QImage &image, qreal r) {
        const QPoint at(int(std::floor(probe.x() * r)), int(std::floor(probe.y() * r)));
        return std::pair{image.pixelColor(at), runAcross(image, at, horizontal, colour)};
    };
    const QImage image = render(dial, ratio);
    const auto [seen, run] = runAt(image, ratio);
    QCOMPARE(seen, colour);
    QCOMPARE(run.end - run.first, qRound(widthPx * ratio));

    const auto [seenAtOne, runAtOne] = runAt(render(dial, 1.0), 1.0);
    QCOMPARE(seenAtOne, colour);
    QCOMPARE(run.first / ratio, qreal(runAtOne.first));
}

void TestDialFace::legendPixels_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QString>("square");
    QTest::addColumn<QColor>("fill");

    for (const qreal ratio : {1.0, 2.0}) {
        QTest::addRow("Shape7 green, ratio %g", ratio) << ratio << "Shape7" << kGreen;
        QTest::addRow("Shape19 blue, ratio %g", ratio) << ratio << "Shape19" << kBlue;
        QTest::addRow("Shape20 black, ratio %g", ratio) << ratio << "Shape20" << kBlack;
        QTest::addRow("Shape21 pink, ratio %g", ratio) << ratio << "Shape21" << kPink;
    }
}

void TestDialFace::legendPixels()
{
    QFETCH(qreal, ratio);
    QFETCH(QString, square);
    QFETCH(QColor, fill);

    const DialFace dial = laidOutDial();
    const DialElement &e = dial.element(square);
    const QRectF box = DialWidget::twipsTransform().mapRect(QRectF(e.left, e.top, e.width, e.height));
    const QImage image = render(dial, ratio);

    QCOMPARE(pixel(image, box.center(), ratio), fill);
    // The outline is one logical pixel of black at the box's edge.
    const QPoint edge = (QPointF(box.left(), box.center().y()) * ratio).toPoint();
    const Run outline = runAcross(image, edge, false, kBlack);
    QCOMPARE(outline.first, edge.x());
    if (fill != kBlack) {
        QCOMPARE(outline.end - outline.first, qRound(ratio));
        QCOMPARE(image.pixelColor(outline.end, edge.y()), fill);
    }
}

void TestDialFace::backlightPixels_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<bool>("lightsOn");

    QTest::newRow("lights on, ratio 1") << 1.0 << true;
    QTest::newRow("lights off, ratio 1") << 1.0 << false;
    QTest::newRow("lights on, ratio 2") << 2.0 << true;
    QTest::newRow("lights off, ratio 2") << 2.0 << false;
}

void TestDialFace::backlightPixels()
{
    QFETCH(qreal, ratio);
    QFETCH(bool, lightsOn);

    DialFace dial = laidOutDial();
    if (!lightsOn)
        toggleBacklight(dial);
    QCOMPARE(dial.element(u"Image1").visible, lightsOn);
    const QImage image = render(dial, ratio);

    const QColor glow = pixel(image, kGlowPoint, ratio);
    const QColor field = pixel(image, kFieldPoint, ratio);
    if (lightsOn) {
        constexpr int kJpegTolerance = 6;  // per channel
        QVERIFY2(near(glow, Qt::white, kJpegTolerance), qPrintable(glow.name()));
        QVERIFY2(near(field, kBacklightField, kJpegTolerance), qPrintable(field.name()));
    } else {
        QCOMPARE(glow, DialWidget::kFrameGrey);
        QCOMPARE(field, DialWidget::kFrameGrey);
    }
}

void TestDialFace::lightsOnOffTwiceRestoresTheLook_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("ratio 1") << 1.0;
    QTest::newRow("ratio 2") << 2.0;
}

void TestDialFace::lightsOnOffTwiceRestoresTheLook()
{
    QFETCH(qreal, ratio);

    DialFace dial = laidOutDial();
    // One widget all through, as on the screen: its cached face must follow.
    DialWidget widget(dial);

    const QImage before = render(widget, ratio);
    toggleBacklight(dial);
    const QImage off = render(widget, ratio);
    QVERIFY(off != before);
    QCOMPARE(pixel(off, kGlowPoint, ratio), DialWidget::kFrameGrey);
    toggleBacklight(dial);
    QVERIFY(dial.element(u"Image1").visible);
    QVERIFY(render(widget, ratio) == before);
}

// On a screen of ratio 2 the cached face must be drawn at ratio 2, not drawn
// at 1 and stretched: a stretched picture is made of uniform 2 x 2 blocks,
// while text drawn at ratio 2 has edges inside them.
void TestDialFace::paintsAtTheDevicesOwnRatio()
{
    constexpr qreal kRatio = 2.0;
    const DialFace dial = laidOutDial();
    const DialElement &title = dial.element(u"Label76");
    const QRect box = DialWidget::twipsTransform()
                          .mapRect(QRectF(title.left, title.top, title.width, title.height))
                          .toAlignedRect();
    const QImage image = render(dial, kRatio);

    int finerBlocks = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb corner = image.pixel(2 * x, 2 * y);
            if (image.pixel(2 * x + 1, 2 * y) != corner || image.pixel(2 * x, 2 * y + 1) != corner
                || image.pixel(2 * x + 1, 2 * y + 1) != corner)
                ++finerBlocks;
        }
    }
    QVERIFY(finerBlocks > 0);
}

void TestDialFace::faceIsThePictureOfRecord_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("ratio 1") << 1.0;
    QTest::newRow("ratio 2") << 2.0;
}

// The face as the program painted it before its segments and legend were
// drawn from a licence plan, kept as pictures: with no class chosen it must
// stay the same to the pixel, whatever fonts the machine has installed (the
// dial brings its own). TUNEMARK_WRITE_PICTURES=1 writes them anew, which
// only a deliberate change of the face's look should ever do.
void TestDialFace::faceIsThePictureOfRecord()
{
    QFETCH(qreal, ratio);
    const QString file = QStringLiteral(TUNEMARK_TEST_DATA "/face-%1x.png").arg(ratio);
    const QString difference = differenceFromRecord(render(laidOutDial(), ratio), file);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// Every text of the dial is drawn with the faces the program carries, not
// with an installed font of the same name: the font engine's tables are the
// shipped file's own.
void TestDialFace::textsUseTheShippedFaces_data()
{
    QTest::addColumn<int>("font");
    QTest::addColumn<QString>("file");
    QTest::newRow("default") << int(DialFont::Default) << ":/fonts/LiberationSans-Regular.ttf";
    QTest::newRow("row caption") << int(DialFont::RowCaption) << ":/fonts/LiberationSans-Bold.ttf";
    QTest::newRow("title") << int(DialFont::Title) << ":/fonts/LiberationSans-BoldItalic.ttf";
    QTest::newRow("readout") << int(DialFont::Readout) << ":/fonts/LiberationSans-Bold.ttf";
}

void TestDialFace::textsUseTheShippedFaces()
{
    QFETCH(int, font);
    QFETCH(QString, file);
    QVERIFY(registerDialFonts());
    const QFont dialText = dialFont(DialFont(font));
    QCOMPARE(QFontInfo(dialText).family(), dialFontFamily());
    QFile shipped(file);
    QVERIFY2(shipped.open(QIODevice::ReadOnly), qPrintable(file));
    const QRawFont fromFile(shipped.readAll(), dialText.pixelSize());
    const QRawFont used = QRawFont::fromFont(dialText);
    QVERIFY(fromFile.isValid() && used.isValid());
    // 'head' holds the face's revision and dates; 'glyf' its outlines.
    for (const char *table : {"head", "glyf"})
        QVERIFY2(used.fontTable(table) == fromFile.fontTable(table), table);
}

// Grown twice as large with its window, the dial is the same picture as on a
// screen of ratio 2: every line, box, circle and letter in proportion, drawn
// at the new size rather than stretched.
void TestDialFace::grownFaceIsTheFinerPicture()
{
    const DialFace dial = laidOutDial();
    DialWidget widget(dial);
    widget.setScale(2);
    QCOMPARE(widget.size(), DialWidget::pixelSize() * 2);
    const QString difference =
        differenceFromRecord(render(widget, 1.0), QStringLiteral(TUNEMARK_TEST_DATA "/face-2x.png"));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// At a size between, the same: the dial grown by 1.5 is the picture a screen
// of ratio 1.5 shows, drawn at that size, not today's picture stretched.
void TestDialFace::grownFaceIsSharp()
{
    const DialFace dial = laidOutDial();
    DialWidget grown(dial);
    grown.setScale(1.5);
    const QImage image = render(grown, 1.0);
    QVERIFY(image == render(dial, 1.5));
    QImage stretched = render(dial, 1.0).scaled(image.size());
    QVERIFY(image != stretched);
}

QTEST_MAIN(TestDialFace)
#include "tst_dialface.moc"
