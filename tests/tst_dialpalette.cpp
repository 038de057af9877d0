// The colour-blind friendly palette: every colour the dial draws in it stays
// apart from every other under simulated colour blindness, measured from the
// pixels painted; the legend follows; off, the face is its own again; the
// choice is on the dial's menu; and the status line's text keeps its contrast
// with the lights on and off.
#include "dialwidget.h"
#include "face.h"
#include "fakelink.h"
#include "form1.h"
#include "markers.h"
#include "notes.h"
#include "palette.h"
#include "plan.h"
#include "pointer.h"
#include "settings.h"
#include "station.h"
#include "statusrecord.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <set>

namespace {

// How eyes without one kind of cone see a colour: Machado, Oliveira and
// Fernandes, "A Physiologically-based Model for Simulation of Color Vision
// Deficiency", IEEE TVCG 15(6), 2009, the matrices for severity 1.0 from the
// paper's table, applied to linear sRGB.
using Matrix = std::array<std::array<double, 3>, 3>;
constexpr Matrix kNormalVision{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
const std::map<QString, Matrix> kVisions{
    {QStringLiteral("normal"), kNormalVision},
    {QStringLiteral("protanopia"),
     Matrix{{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}}},
    {QStringLiteral("deuteranopia"),
     Matrix{{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}}},
    {QStringLiteral("tritanopia"),
     Matrix{{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}}},
};

double linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

struct Lab
{
    double L, a, b;
};

// A colour's linear sRGB as an eye of this kind sees it.
std::array<double, 3> linearSeen(const QColor &colour, const Matrix &vision)
{
    const std::array<double, 3> rgb{linear(colour.red()), linear(colour.green()), linear(colour.blue())};
    std::array<double, 3> v{};
    for (size_t i = 0; i < 3; ++i)
        v[i] = std::clamp(vision[i][0] * rgb[0] + vision[i][1] * rgb[1] + vision[i][2] * rgb[2], 0.0, 1.0);
    return v;
}

// CIELAB (D65) of a colour as an eye of this kind sees it.
Lab seen(const QColor &colour, const Matrix &vision)
{
    const std::array<double, 3> v = linearSeen(colour, vision);
    // sRGB to XYZ (IEC 61966-2-1), relative to the D65 white.
    const double x = (0.4124564 * v[0] + 0.3575761 * v[1] + 0.1804375 * v[2]) / 0.95047;
    const double y = 0.2126729 * v[0] + 0.7151522 * v[1] + 0.0721750 * v[2];
    const double z = (0.0193339 * v[0] + 0.1191920 * v[1] + 0.9503041 * v[2]) / 1.08883;
    const auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// CIEDE2000 (CIE 142-2001), as Sharma, Wu and Dalal set it out with their
// test data ("The CIEDE2000 color-difference formula", 2005).
double ciede2000(const Lab &one, const Lab &two)
{
    const auto rad = [](double degrees) { return degrees * std::numbers::pi / 180; };
    const auto deg = [](double radians) { return radians * 180 / std::numbers::pi; };
    const double c1 = std::hypot(one.a, one.b), c2 = std::hypot(two.a, two.b);
    const double cMean7 = std::pow((c1 + c2) / 2, 7);
    const double g = 0.5 * (1 - std::sqrt(cMean7 / (cMean7 + std::pow(25.0, 7))));
    const double a1 = (1 + g) * one.a, a2 = (1 + g) * two.a;
    const double cp1 = std::hypot(a1, one.b), cp2 = std::hypot(a2, two.b);
    const auto hue = [&](double b, double a) {
        const double h = deg(std::atan2(b, a));
        return (b == 0 && a == 0) ? 0.0 : (h < 0 ? h + 360 : h);
    };
    const double h1 = hue(one.b, a1), h2 = hue(two.b, a2);
    double dh = 0;
    if (cp1 * cp2 != 0) {
        dh = h2 - h1;
        if (dh > 180)
            dh -= 360;
        else if (dh < -180)
            dh += 360;
    }
    const double dL = two.L - one.L, dC = cp2 - cp1;
    const double dH = 2 * std::sqrt(cp1 * cp2) * std::sin(rad(dh / 2));
    const double lMean = (one.L + two.L) / 2, cpMean = (cp1 + cp2) / 2;
    double hMean = h1 + h2;
    if (cp1 * cp2 != 0) {
        if (std::abs(h1 - h2) <= 180)
            hMean = (h1 + h2) / 2;
        else
            hMean = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
    }
    const double t = 1 - 0.17 * std::cos(rad(hMean - 30)) + 0.24 * std::cos(rad(2 * hMean))
        + 0.32 * std::cos(rad(3 * hMean + 6)) - 0.20 * std::cos(rad(4 * hMean - 63));
    const double dTheta = 30 * std::exp(-std::pow((hMean - 275) / 25, 2));
    const double cpMean7 = std::pow(cpMean, 7);
    const double rC = 2 * std::sqrt(cpMean7 / (cpMean7 + std::pow(25.0, 7)));
    const double sL = 1 + 0.015 * std::pow(lMean - 50, 2) / std::sqrt(20 + std::pow(lMean - 50, 2));
    const double sC = 1 + 0.045 * cpMean, sH = 1 + 0.015 * cpMean * t;
    const double rT = -std::sin(rad(2 * dTheta)) * rC;
    return std::sqrt(std::pow(dL / sL, 2) + std::pow(dC / sC, 2) + std::pow(dH / sH, 2)
                     + rT * (dC / sC) * (dH / sH));
}

// The smallest distance between two colours over every kind of eye, and which.
std::pair<double, QString> closestSeen(const QColor &one, const QColor &two)
{
    std::pair<double, QString> closest{1e9, {}};
    for (const auto &[name, vision] : kVisions)
        closest = std::min(closest, std::pair{ciede2000(seen(one, vision), seen(two, vision)), name});
    return closest;
}

// The contrast of two colours as WCAG 2 reckons it from their relative
// luminance, each colour as this kind of eye sees it.
double contrast(const QColor &one, const QColor &two, const Matrix &vision = kNormalVision)
{
    const auto luminance = [&](const QColor &c) {
        const std::array<double, 3> v = linearSeen(c, vision);
        return 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2];
    };
    const double a = luminance(one), b = luminance(two);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QImage render(const DialFace &face)
{
    DialWidget widget(face);
    QPixmap pixmap(widget.size());
    widget.render(&pixmap);
    return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

// The device pixels a horizontal segment covers along its middle row.
std::vector<QColor> alongSegment(const QImage &image, const DialElement &e)
{
    const QLineF line = DialWidget::twipsTransform().map(QLineF(e.x1, e.y1, e.x2, e.y2));
    std::vector<QColor> pixels;
    for (int x = int(std::floor(line.x1() + 0.5)); x < int(std::floor(line.x2() + 0.5)); ++x)
        pixels.push_back(image.pixelColor(x, int(std::floor(line.y1()))));
    return pixels;
}

Dial colourBlindDial()
{
    Dial dial = makeDial();
    layoutDial(dial.face);
    useColourBlindPalette(dial);
    return dial;
}

constexpr double kApart = 20;  // CIEDE2000, the least every pair keeps
const QColor kField{0xD4, 0xD8, 0xD7};  // the backlight's field, as the picture has it

// The dial as an operator of this class sees it ("us:general", "de:e",
// "none"), in either palette, with the lights on or off.
struct ClassDial
{
    Dial dial;
    int classIndex = -1;
};

ClassDial dialFor(const QString &choice, bool colourBlind, bool lightsOn)
{
    const std::optional<ClassChoice> found = findClass(builtInPlans(), choice);
    if (!found)
        qFatal("no class %s", qPrintable(choice));
    // "none" is no class, on the US plan's face.
    const LicencePlan &plan = found->plan < 0 ? usPlan() : builtInPlans()[size_t(found->plan)];
    ClassDial made{makeDial(plan), found->classIndex};
    layoutDial(made.dial.face, plan);
    if (colourBlind)
        useColourBlindPalette(made.dial);
    showClassPrivileges(made.dial, made.classIndex);
    if (!lightsOn)
        toggleBacklight(made.dial.face);
    return made;
}

// Along a segment's middle row, which pixels its own ink covers: those that
// change when the segment is not drawn at all. Whatever crosses it (a tick)
// counts as no ink.
std::vector<bool> inkAlong(const QImage &with, const QImage &without, const DialElement &e)
{
    const std::vector<QColor> drawn = alongSegment(with, e);
    const std::vector<QColor> bare = alongSegment(without, e);
    std::vector<bool> ink;
    for (size_t i = 0; i < drawn.size(); ++i)
        ink.push_back(drawn[i] != bare[i]);
    return ink;
}

// The longest run of pixels that are (or are not) ink.
int longestRun(const std::vector<bool> &ink, bool of)
{
    int longest = 0;
    int run = 0;
    for (const bool pixel : ink) {
        run = pixel == of ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

} // namespace

class TestDialPalette : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void drawnColoursStayApart();
    void faintSegmentsAreDotted();
    void closedSegmentsHaveGapsInEveryPalette_data();
    void closedSegmentsHaveGapsInEveryPalette();
    void pointerStandsOutFromAllItCrosses_data();
    void pointerStandsOutFromAllItCrosses();
    void markersStandApartFromTheSegments_data();
    void markersStandApartFromTheSegments();
    void legendFollows();
    void offIsTheFaceItself();
    void chosenFromTheMenuAndRemembered();
    void statusLineKeepsItsContrast_data();
    void statusLineKeepsItsContrast();

private:
    QTemporaryDir m_config;
};

void TestDialPalette::initTestCase()
{
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    QCoreApplication::setOrganizationName(QStringLiteral("Tunemark"));
    QCoreApplication::setApplicationName(QStringLiteral("Tunemark"));
}

// The colours as painted: each legend entry's segments, full and faint (no
// class can lose everyone's entry), both markers, the pointer; then every pair of them, and each against the two
// grounds it is drawn on, under every kind of eye.
void TestDialPalette::drawnColoursStayApart()
{
    std::map<QString, QColor> drawn;
    // With no class every segment is drawn full; a Technician's leaves only
    // the last entry (everyone's) full and the other three faint.
    for (const int classIndex : {-1, 3}) {
        Dial dial = colourBlindDial();
        showClassPrivileges(dial, classIndex);
        const QImage image = render(dial.face);
        for (const SegmentHandle &segment : dial.handles.segments) {
            const DialElement &e = dial.face.element(segment.element);
            const QString role = QStringLiteral("%1 entry %2").arg(e.dotted ? u"faint" : u"full").arg(segment.legend);
            // The colour most of its drawn pixels have (ticks cross it now and then).
            const std::vector<QColor> pixels = alongSegment(image, e);
            std::map<QRgb, int> count;
            for (size_t i = 0; i < pixels.size(); ++i) {
                if (!e.dotted || int(i) % (kDottedOnPx + kDottedOffPx) < kDottedOnPx)
                    ++count[pixels[i].rgb()];
            }
            const QRgb most = std::max_element(count.begin(), count.end(), [](const auto &a, const auto &b) {
                                  return a.second < b.second;
                              })->first;
            QVERIFY2(!drawn.count(role) || drawn[role] == QColor(most), qPrintable(role + " drawn in two colours"));
            drawn[role] = QColor(most);
        }
    }

    Dial dial = colourBlindDial();
    for (const RowMarkers &row : dial.handles.markers) {
        // Apart, where each would be dropped on its own.
        dial.face.setLeft(row.cw, 1500);
        dial.face.setLeft(row.other, 3000);
        dial.face.setVisible(row.cw, true);
        dial.face.setVisible(row.other, true);
    }
    const QImage image = render(dial.face);
    const auto centre = [&](int index) {
        const DialElement &e = dial.face.element(index);
        return image.pixelColor(DialWidget::twipsTransform()
                                    .mapRect(QRectF(e.left, e.top, e.width, e.height))
                                    .center()
                                    .toPoint());
    };
    drawn[QStringLiteral("CW marker")] = centre(dial.handles.markers[4].cw);
    drawn[QStringLiteral("other marker")] = centre(dial.handles.markers[4].other);
    const DialElement &pointer = dial.face.element(dial.handles.pointer);
    drawn[QStringLiteral("pointer")] = image.pixelColor(
        DialWidget::twipsTransform().map(QPointF(pointer.x1, (pointer.y1 + pointer.y2) / 2)).toPoint());
    QCOMPARE(int(drawn.size()), 4 + 3 + 3);

    QStringList table;
    double least = 1e9;
    for (auto one = drawn.begin(); one != drawn.end(); ++one) {
        for (auto two = std::next(one); two != drawn.end(); ++two) {
            // A faint segment and a full one of the same entry share their
            // colour on purpose: their pattern tells them apart (faintSegmentsAreDotted).
            if (one->first.contains(u"entry") && two->first.contains(u"entry")
                && one->first.section(u' ', 2) == two->first.section(u' ', 2))
                continue;
            const auto [distance, vision] = closestSeen(one->second, two->second);
            least = std::min(least, distance);
            table << QStringLiteral("%1 %2 / %3 %4: %5 (%6)")
                         .arg(one->first, one->second.name(), two->first, two->second.name(),
                              QString::number(distance, 'f', 1), vision);
            QVERIFY2(distance >= kApart, qPrintable(table.last()));
        }
        for (const auto &[ground, colour] : {std::pair{QStringLiteral("backlight field"), kField},
                                             std::pair{QStringLiteral("frame grey"), DialWidget::kFrameGrey}}) {
            const auto [distance, vision] = closestSeen(one->second, colour);
            table << QStringLiteral("%1 %2 on the %3: %4 (%5)")
                         .arg(one->first, one->second.name(), ground, QString::number(distance, 'f', 1), vision);
            QVERIFY2(distance >= kApart, qPrintable(table.last()));
        }
    }
    qInfo("least CIEDE2000 between two drawn colours, under any kind of eye: %.1f", least);
    for (const QString &line : table)
        qInfo("%s", qPrintable(line));
}

void TestDialPalette::faintSegmentsAreDotted()
{
    Dial dial = colourBlindDial();
    showClassPrivileges(dial, 3);
    const QImage image = render(dial.face);
    int faint = 0;
    for (const SegmentHandle &segment : dial.handles.segments) {
        const DialElement &e = dial.face.element(segment.element);
        const QColor colour = QColor::fromRgb(ColourBlindPalette::kLegend[size_t(segment.legend)]);
        QCOMPARE(e.colour, colour);
        const std::vector<QColor> pixels = alongSegment(image, e);
        const auto inColour = std::count(pixels.begin(), pixels.end(), colour);
        if (e.dotted) {
            ++faint;
            // About two pixels in five; ticks may cover one or two more.
            QVERIFY2(inColour <= qsizetype(pixels.size()) / 2, qPrintable(e.name));
            QVERIFY2(inColour >= qsizetype(pixels.size()) / 4, qPrintable(e.name));
        } else {
            QVERIFY2(inColour >= qsizetype(pixels.size()) * 3 / 4, qPrintable(e.name));
        }
    }
    QVERIFY(faint > 0);
}

void TestDialPalette::closedSegmentsHaveGapsInEveryPalette_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("colourBlind");
    QTest::addColumn<bool>("lightsOn");
    QTest::newRow("us:general, lights on") << "us:general" << false << true;
    QTest::newRow("us:general, lights off") << "us:general" << false << false;
    QTest::newRow("us:technician, lights on") << "us:technician" << false << true;
    QTest::newRow("de:e, lights off") << "de:e" << false << false;
    QTest::newRow("us:general, colour-blind, lights on") << "us:general" << true << true;
}

// With a class chosen, a segment it may not use has gaps along it that an
// open one has not: the pattern, not the hue, tells the two apart, in the
// face's own colours as in the colour-blind ones, on either ground.
void TestDialPalette::closedSegmentsHaveGapsInEveryPalette()
{
    QFETCH(QString, choice);
    QFETCH(bool, colourBlind);
    QFETCH(bool, lightsOn);
    ClassDial made = dialFor(choice, colourBlind, lightsOn);
    // Nothing else on the rows but the ticks.
    made.dial.face.setVisible(made.dial.handles.pointer, false);
    const QImage with = render(made.dial.face);
    for (const SegmentHandle &segment : made.dial.handles.segments)
        made.dial.face.setVisible(segment.element, false);
    const QImage without = render(made.dial.face);

    int closed = 0;
    int open = 0;
    for (const SegmentHandle &segment : made.dial.handles.segments) {
        const DialElement &e = made.dial.face.element(segment.element);
        const std::vector<bool> ink = inkAlong(with, without, e);
        const auto inked = qsizetype(std::count(ink.begin(), ink.end(), true));
        const auto length = qsizetype(ink.size());
        const QString what = QStringLiteral("%1: %2 of %3 px inked, longest stroke %4 px, longest gap %5 px")
                                 .arg(e.name, QString::number(inked), QString::number(length),
                                      QString::number(longestRun(ink, true)), QString::number(longestRun(ink, false)));
        if (segment.classes & classBit(made.classIndex)) {
            ++open;
            // Solid: no gap wider than a tick that crosses it.
            QVERIFY2(longestRun(ink, false) <= 1, qPrintable(what));
        } else {
            ++closed;
            // Short strokes with gaps between, two pixels in five or so.
            QVERIFY2(longestRun(ink, true) <= kDottedOnPx, qPrintable(what));
            QVERIFY2(longestRun(ink, false) >= kDottedOffPx, qPrintable(what));
            QVERIFY2(inked >= length / 4 && inked <= length / 2, qPrintable(what));
        }
    }
    QVERIFY2(closed > 0 && open > 0, "the class should have segments of both kinds");
}

void TestDialPalette::pointerStandsOutFromAllItCrosses_data()
{
    QTest::addColumn<bool>("colourBlind");
    QTest::addColumn<bool>("lightsOn");
    QTest::addColumn<QString>("pointer");
    for (const bool colourBlind : {false, true}) {
        for (const bool lightsOn : {true, false}) {
            for (const QString &pointer : {kPointerName.toString(), kTxPointerName.toString()}) {
                QTest::addRow("%s, lights %s, %s", colourBlind ? "colour-blind" : "own colours",
                              lightsOn ? "on" : "off", qPrintable(pointer))
                    << colourBlind << lightsOn << pointer;
            }
        }
    }
}

// WCAG 2's 3:1 for a graphical object, between the pointer's pixels and the
// pixels that touch them, with both colours as each kind of eye sees them:
// the pointer stood in the middle of every segment, full and faint, over the
// notes shown there, and over a memory marker of each kind, on the backlight
// and on the frame's grey. Along its sides and across its ends a pixel
// touches one pixel outside; a corner pixel touches two, which may be a
// letter and its ground, far too close for any colour to keep 3:1 with both,
// and keeps it with at least one. The second pointer is measured alone.
void TestDialPalette::pointerStandsOutFromAllItCrosses()
{
    QFETCH(bool, colourBlind);
    QFETCH(bool, lightsOn);
    QFETCH(QString, pointer);

    std::map<QString, std::pair<double, QString>> worst;  // by kind of eye: the contrast, and where
    std::map<QString, std::pair<double, QString>> worstCorner;
    for (const QString &choice : {QStringLiteral("none"), QStringLiteral("us:technician")}) {
        ClassDial made = dialFor(choice, colourBlind, lightsOn);
        Dial &dial = made.dial;
        DialFace &face = dial.face;
        const int measured = face.indexOf(pointer);
        face.setVisible(dial.handles.pointer, false);
        face.setVisible(measured, true);
        DialWidget widget(face);

        for (const SegmentHandle &segment : dial.handles.segments) {
            const DialElement &e = face.element(segment.element);
            const int row = int(std::lround((e.y1 - segmentY(0)) / kRowPitch));
            const BandRow &band = kBandRows[size_t(row)];
            const float x = (e.x1 + e.x2) / 2;
            RadioStatus status;
            status.bandCode = band.bandCode;
            status.frequencyMHz = band.startMHz + (x - kScaleLeft) / band.twipsPerMHz;
            status.modeClass = kModeNotCw;
            status.mode = QStringLiteral("USB");
            updateNotes(dial, status);
            face.setLine(measured, x, float(pointerTop(row)), x, float(pointerBottom(row)));
            const RowMarkers &markers = dial.handles.markers[size_t(row)];
            for (const int marker : {-1, markers.cw, markers.other}) {
                for (const int m : {markers.cw, markers.other})
                    face.setVisible(m, m == marker);
                if (marker >= 0)
                    face.setLeft(marker, droppedMarkerLeft(rememberedPointerX(x)));

                // The pointer's pixels: the box of those it changes.
                const QRect around = DialWidget::twipsTransform()
                                         .mapRect(DialFace::bounds(face.element(measured)))
                                         .toAlignedRect()
                                         .adjusted(-2, -2, 2, 2);
                const auto picture = [&] {
                    QPixmap pixmap(around.size());
                    widget.render(&pixmap, QPoint(), QRegion(around));
                    return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
                };
                const QImage with = picture();
                face.setVisible(measured, false);
                const QImage without = picture();
                face.setVisible(measured, true);
                QRect box;
                for (int y = 0; y < with.height(); ++y)
                    for (int x = 0; x < with.width(); ++x)
                        if (with.pixel(x, y) != without.pixel(x, y))
                            box |= QRect(x, y, 1, 1);
                QVERIFY2(box.isValid(), qPrintable(e.name + QStringLiteral(": no pointer drawn")));

                const QString where = QStringLiteral("%1 on %2%3").arg(choice, e.name,
                    marker < 0 ? QString() : QStringLiteral(" and %1").arg(face.element(marker).name));
                for (int y = box.top(); y <= box.bottom(); ++y) {
                    for (int x = box.left(); x <= box.right(); ++x) {
                        std::vector<QPoint> outside;
                        for (const QPoint step : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)}) {
                            if (!box.contains(QPoint(x, y) + step))
                                outside.push_back(QPoint(x, y) + step);
                        }
                        if (outside.empty())
                            continue;
                        const QColor mine = with.pixelColor(x, y);
                        for (const auto &[eye, vision] : kVisions) {
                            // Along a side or across an end the one pixel it
                            // touches; at a corner, where a letter and its
                            // ground can meet, the better of the two.
                            double ratio = outside.size() == 1 ? 1e9 : 0;
                            QPoint at;
                            for (const QPoint &touching : outside) {
                                const double r = contrast(mine, with.pixelColor(touching), vision);
                                if (outside.size() == 1 ? r < ratio : r > ratio) {
                                    ratio = r;
                                    at = touching;
                                }
                            }
                            auto &record = outside.size() == 1 ? worst : worstCorner;
                            const QString pair = QStringLiteral("%1: %2 beside %3 at %4, %5 (%6)")
                                                     .arg(where, mine.name(), with.pixelColor(at).name(),
                                                          QString::number(around.left() + at.x()),
                                                          QString::number(around.top() + at.y()),
                                                          QString::number(ratio, 'f', 2));
                            if (!record.count(eye) || ratio < record[eye].first)
                                record[eye] = {ratio, pair};
                        }
                    }
                }
            }
        }
    }
    QCOMPARE(int(worst.size()), int(kVisions.size()));
    QCOMPARE(int(worstCorner.size()), int(kVisions.size()));
    for (const auto &[eye, least] : worst)
        qInfo("%s, least contrast along a side or an end: %s", qPrintable(eye), qPrintable(least.second));
    for (const auto &[eye, least] : worstCorner)
        qInfo("%s, least at a corner: %s", qPrintable(eye), qPrintable(least.second));
    for (const auto &[eye, least] : worst)
        QVERIFY2(least.first >= 3.0, qPrintable(eye + QStringLiteral(": ") + least.second));
    for (const auto &[eye, least] : worstCorner)
        QVERIFY2(least.first >= 3.0, qPrintable(eye + QStringLiteral(", corner: ") + least.second));
}

void TestDialPalette::markersStandApartFromTheSegments_data()
{
    QTest::addColumn<bool>("colourBlind");
    QTest::addColumn<bool>("lightsOn");
    for (const bool colourBlind : {false, true}) {
        for (const bool lightsOn : {true, false}) {
            QTest::addRow("%s, lights %s", colourBlind ? "colour-blind" : "own colours", lightsOn ? "on" : "off")
                << colourBlind << lightsOn;
        }
    }
}

// A memory marker dropped on any segment, full or faint, keeps its fill at
// least 20 (CIEDE2000) from every colour that segment is drawn in, for every
// kind of eye: each marker is measured where it sits, a third and two thirds
// along every segment, against the segment's own pixels.
void TestDialPalette::markersStandApartFromTheSegments()
{
    QFETCH(bool, colourBlind);
    QFETCH(bool, lightsOn);

    std::pair<double, QString> least{1e9, {}};
    std::map<QString, QColor> fills;
    for (const QString &choice : {QStringLiteral("none"), QStringLiteral("us:general"), QStringLiteral("us:technician")}) {
        ClassDial made = dialFor(choice, colourBlind, lightsOn);
        DialFace &face = made.dial.face;
        face.setVisible(made.dial.handles.pointer, false);
        const QImage with = render(face);
        for (const SegmentHandle &segment : made.dial.handles.segments)
            face.setVisible(segment.element, false);
        const QImage without = render(face);
        for (const SegmentHandle &segment : made.dial.handles.segments)
            face.setVisible(segment.element, true);
        DialWidget widget(face);

        for (const SegmentHandle &segment : made.dial.handles.segments) {
            const DialElement &e = face.element(segment.element);
            std::set<QRgb> inks;
            const std::vector<bool> ink = inkAlong(with, without, e);
            const std::vector<QColor> drawn = alongSegment(with, e);
            for (size_t i = 0; i < ink.size(); ++i) {
                if (ink[i])
                    inks.insert(drawn[i].rgb());
            }
            const int row = int(std::lround((e.y1 - segmentY(0)) / kRowPitch));
            const RowMarkers &markers = made.dial.handles.markers[size_t(row)];
            for (const auto &[marker, along] : {std::pair{markers.cw, 1.0f / 3}, std::pair{markers.other, 2.0f / 3}}) {
                const DialElement &circle = face.element(marker);
                face.setLeft(marker, int(std::lround(e.x1 + (e.x2 - e.x1) * along - circle.width / 2.0)));
                face.setVisible(marker, true);
            }
            const QRect around = DialWidget::twipsTransform().mapRect(DialFace::bounds(e)).toAlignedRect().adjusted(0, -8, 0, 8);
            QPixmap pixmap(around.size());
            widget.render(&pixmap, QPoint(), QRegion(around));
            const QImage picture = pixmap.toImage();
            for (const int marker : {markers.cw, markers.other}) {
                const DialElement &circle = face.element(marker);
                const QPoint centre = DialWidget::twipsTransform()
                                          .mapRect(QRectF(circle.left, circle.top, circle.width, circle.height))
                                          .center()
                                          .toPoint();
                const QColor fill = picture.pixelColor(centre - around.topLeft());
                fills[marker == markers.cw ? QStringLiteral("CW marker") : QStringLiteral("other marker")] = fill;
                for (const QRgb colour : inks) {
                    const auto [distance, eye] = closestSeen(fill, QColor(colour));
                    if (distance < least.first) {
                        least = {distance, QStringLiteral("%1 %2 on %3 (%4) %5: %6 (%7)")
                                               .arg(circle.name, fill.name(), e.name, choice, QColor(colour).name(),
                                                    QString::number(distance, 'f', 1), eye)};
                    }
                }
                face.setVisible(marker, false);
            }
        }
    }
    QCOMPARE(int(fills.size()), 2);
    const auto [between, eye] = closestSeen(fills[QStringLiteral("CW marker")], fills[QStringLiteral("other marker")]);
    qInfo("the two markers %s and %s: %.1f (%s)", qPrintable(fills[QStringLiteral("CW marker")].name()),
          qPrintable(fills[QStringLiteral("other marker")].name()), between, qPrintable(eye));
    qInfo("least CIEDE2000 between a marker and a segment it sits on: %s", qPrintable(least.second));
    QVERIFY2(least.first >= kApart, qPrintable(least.second));
}

void TestDialPalette::legendFollows()
{
    const Dial dial = colourBlindDial();
    int squares = 0;
    for (const DialElement &e : dial.face.elements()) {
        if (e.kind == DialElement::Kind::Square)
            QCOMPARE(e.fill, QColor::fromRgb(ColourBlindPalette::kLegend[size_t(squares++)]));
    }
    QCOMPARE(squares, 4);
    // A segment's colour is its legend square's.
    for (const SegmentHandle &segment : dial.handles.segments)
        QCOMPARE(dial.face.element(segment.element).colour, colourBlindLegendColour(segment.legend));
}

// Switched on and off again, through the window as the operator does it, the
// dial is painted exactly as it was, pointer and markers where they were.
void TestDialPalette::offIsTheFaceItself()
{
    StationOn<FakeLink> station(QStringLiteral("1"), StationOn<FakeLink>::Start::WithPort);
    QVERIFY(station.started);
    Form1 &form = *station.form;
    form.setLicenceClass(QStringLiteral("us:general"));
    station.link->arrivalAtQuery[1] = statusRecord(QByteArray::fromHex("1115BE6800"), 1);  // 14.25 MHz USB on 20 m
    QVERIFY(station.tickUntil(QStringLiteral("14.25000")));
    const QImage before = render(form.dial());
    form.setColourBlindColours(true);
    const QImage colourBlind = render(form.dial());
    QVERIFY(colourBlind != before);
    form.setColourBlindColours(false);
    QVERIFY(render(form.dial()) == before);
}

void TestDialPalette::chosenFromTheMenuAndRemembered()
{
    StationOn<FakeLink> station(QStringLiteral("1"), StationOn<FakeLink>::Start::WithPort);
    QVERIFY(station.started);
    Form1 &form = *station.form;
    auto *menu = form.findChild<QMenu *>(QStringLiteral("dialMenu"));
    QVERIFY(menu);
    QAction *item = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == u"Colour-blind friendly colours")
            item = action;
    }
    QVERIFY2(item, "no \"Colour-blind friendly colours\" on the dial's menu");
    QVERIFY(item->isCheckable() && !item->isChecked());
    Settings settings;
    QObject::connect(&form, &Form1::colourBlindChosen, &form, [&](bool on) {
        QCOMPARE(settings.rememberColourBlind(on), QString());
    });
    QVERIFY(!Settings().colourBlind());
    item->trigger();
    QVERIFY(form.colourBlindColours());
    QVERIFY(item->isChecked());
    QVERIFY(Settings().colourBlind());
    item->trigger();
    QVERIFY(!form.colourBlindColours());
    QVERIFY(!Settings().colourBlind());

    // The window's size is kept beside it.
    QVERIFY(!Settings().windowSize().size.isValid());
    QCOMPARE(settings.rememberWindowSize({QSize(1100, 700), true}), QString());
    QCOMPARE(Settings().windowSize().size, QSize(1100, 700));
    QVERIFY(Settings().windowSize().maximised);
}

void TestDialPalette::statusLineKeepsItsContrast_data()
{
    QTest::addColumn<bool>("lightsOn");
    QTest::addColumn<bool>("warning");
    QTest::newRow("lights on, no answer") << true << false;
    QTest::newRow("lights on, warning") << true << true;
    QTest::newRow("lights off, no answer") << false << false;
    QTest::newRow("lights off, warning") << false << true;
}

// WCAG 2's 4.5:1 for text, between the line's text colour and every pixel of
// the dial behind the line.
void TestDialPalette::statusLineKeepsItsContrast()
{
    QFETCH(bool, lightsOn);
    QFETCH(bool, warning);
    StationOn<FakeLink> station(QStringLiteral("1"), StationOn<FakeLink>::Start::WithPort);
    QVERIFY(station.started);
    Form1 &form = *station.form;
    if (warning) {
        form.setLicenceClass(QStringLiteral("us:general"));
        station.link->arrivalAtQuery[1] = statusRecord(8, frequencyField(3.75), 0);  // 3.75 MHz LSB on 80 m
        QVERIFY(station.tickUntil(QStringLiteral("3.75000")));
    }
    if (!lightsOn)
        QTest::mouseClick(form.findChild<QWidget *>(QStringLiteral("Command2")), Qt::LeftButton);
    auto *line = form.findChild<QLabel *>(QStringLiteral("lblStatus"));
    QVERIFY(line);
    QTRY_VERIFY(!line->text().isEmpty());
    QCOMPARE(line->text().startsWith(u"Outside"), warning);

    const QImage face = render(form.dial());
    const QRect behind = line->geometry().translated(-form.findChild<QWidget *>(QStringLiteral("Frame1"))->pos());
    const QColor text = line->palette().color(QPalette::WindowText);
    double least = 1e9;
    for (int y = behind.top(); y <= behind.bottom(); ++y) {
        for (int x = behind.left(); x <= behind.right(); ++x) {
            if (face.valid(x, y))
                least = std::min(least, contrast(text, face.pixelColor(x, y)));
        }
    }
    qInfo("status line %s: least contrast %.2f:1", qPrintable(text.name()), least);
    QVERIFY2(least >= 4.5, qPrintable(QString::number(least)));
}

QTEST_MAIN(TestDialPalette)
#include "tst_dialpalette.moc"
