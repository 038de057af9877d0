#include "face.h"

#include "bandrows.h"
#include "privileges.h"
#include "scale.h"

#include <QRect>
#include <QRgb>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Kind = DialElement::Kind;

constexpr QRgb kBlack = qRgb(0x00, 0x00, 0x00);
// The memory markers: a dark violet for CW, a dark green for every other
// mode. A marker sits on its row's segment line, so neither may look like a
// segment: each stays at least 20 apart in CIEDE2000 (21.0 at the closest,
// the violet against black for deuteranopia) from every colour the US and
// German segments are drawn in, full or faint, on the backlight or on the
// frame's grey, for normal eyes and as simulated for protanopia,
// deuteranopia and tritanopia (Machado, Oliveira and Fernandes, IEEE TVCG
// 15(6), 2009, severity 1.0, on linear sRGB); the two stay 39 apart. The full
// primaries and their faint tints leave room for little but dark colours.
// tst_dialpalette measures it from the pixels drawn.
constexpr QRgb kCwMarker = qRgb(0x42, 0x00, 0x54);
constexpr QRgb kOtherMarker = qRgb(0x00, 0x42, 0x00);

// Pen widths in pixels: thick where phone may be sent, thin where it may not.
constexpr int kCw = 1;
constexpr int kPhone = 3;

constexpr int kLabelHeight = 255;  // twips, one line of the default font

// The backlight's box: it overhangs Frame1's left edge and stops one pixel
// short of its right and bottom edges.
constexpr int kBacklightLeft = -360;
constexpr int kBacklightTop = 0;
constexpr int kBacklightWidth = kDialRight - kBacklightLeft;  // 11160: no text lies right of it
constexpr int kBacklightHeight = 6600;

// The colour legend's places at the dial's right, top to bottom: its
// squares and their captions keep these names whatever the plan puts there.
struct LegendPlace
{
    const char *square;
    const char *captionName;
    int top;
};

constexpr std::array<LegendPlace, kMaxLegendEntries> kLegendPlaces{{
    {"Shape7", "lblLegend1", 1920},
    {"Shape19", "lblLegend2", 2280},
    {"Shape20", "lblLegend3", 2640},
    {"Shape21", "lblLegend4", 3000},
}};

constexpr std::array<QChar, 2> kTenMetreLetters{u'a', u'f'};  // rows 8 and 9

constexpr int kLegendSquareLeft = 8160;
constexpr int kLegendSquareSize = 255;  // twips
constexpr int kLegendCaptionLeft = 8520;

constexpr int kMarkerWidth = 135;  // twips: the circle's diameter
constexpr int kMarkerHeight = 255; // twips: the circle sits in the middle

// Each band's name at the left end of its row. The names are the display's
// own, which do not run in row order.
struct RowCaption
{
    const char *name;
    int row;
    int left;
    int width;
};

// clang-format off
constexpr auto kRowCaptions = std::to_array<RowCaption>({
    {"Label63", 0,   0, 375},
    {"Label65", 1, 120, 255},
    {"Label64", 2, 120, 255},
    {"Label66", 3, 120, 255},
    {"Label67", 4, 120, 255},
    {"Label68", 5, 120, 255},
    {"Label69", 6, 120, 255},
    {"Label70", 7, 120, 255},
    {"Label71", 8, 120, 255},
    {"Label72", 9, 120, 255},
});
// clang-format on

constexpr QRect kTitleBox{7560, 120, 3135, 375};  // twips
constexpr const char *kTitle = "Lumenscale by Varnel";

const BandRow &row(int index)
{
    return kBandRows[size_t(index)];
}

// Ticks are named after the band, counted from the left; the second 10 m row
// goes on from the first.
struct Tick
{
    QString name;
    int row;
    int x;
};

QString tickName(const char *band, int number)
{
    return QStringLiteral("ln%1tick%2").arg(QLatin1StringView(band), QString::number(number));
}

std::vector<Tick> ticks()
{
    std::vector<Tick> result;
    std::map<std::string_view, int> countByBand;
    for (const BandRow &r : kBandRows) {
        const int end = int(std::lround(xForFrequency(r, r.endMHz)));
        int &count = countByBand[r.caption];
        for (int x = kScaleLeft; x < end; x += kTickPitch)
            result.push_back({tickName(r.caption, ++count), r.index, x});
        result.push_back({tickName(r.caption, ++count), r.index, end});
    }
    return result;
}

DialElement line(QString name, QRgb colour, int widthPx)
{
    DialElement e;
    e.name = std::move(name);
    e.kind = Kind::Line;
    e.colour = QColor(colour);
    e.penWidth = widthPx;
    return e;
}

DialElement label(QString name, QString text, int left, int top, int width,
                  DialFont font = DialFont::Default)
{
    DialElement e;
    e.name = std::move(name);
    e.kind = Kind::Label;
    e.text = std::move(text);
    e.left = left;
    e.top = top;
    e.width = width;
    e.height = kLabelHeight;
    e.font = font;
    return e;
}

DialElement shape(const char *name, Kind kind, QRgb fill, int left, int top, int width, int height)
{
    DialElement e;
    e.name = QString::fromLatin1(name);
    e.kind = kind;
    e.fill = QColor(fill);
    e.colour = QColor(kBlack);
    e.penWidth = 1;
    e.left = left;
    e.top = top;
    e.width = width;
    e.height = height;
    return e;
}

// Scale captions are named after the band and counted from the left, as the ticks are.
void addScaleCaptions(DialFace &dial, const std::vector<FaceSegment> &segments)
{
    std::map<std::string_view, int> countByBand;
    for (const ScaleCaption &c : scaleCaptions(segments)) {
        const char *band = row(c.row).caption;
        dial.add(label(QStringLiteral("lblScale%1_%2").arg(QLatin1StringView(band),
                                                          QString::number(++countByBand[band])),
                       c.text, c.left, scaleCaptionTop(c.row), c.width));
    }
}

void addLegend(DialFace &dial, const LicencePlan &plan)
{
    for (size_t i = 0; i < plan.legend.size(); ++i) {
        const PlanLegendEntry &entry = plan.legend[i];
        const LegendPlace &place = kLegendPlaces[i];
        dial.add(shape(place.square, Kind::Square, QRgb(entry.colour), kLegendSquareLeft, place.top,
                       kLegendSquareSize, kLegendSquareSize));
        dial.add(label(QString::fromLatin1(place.captionName), entry.caption, kLegendCaptionLeft,
                       place.top, kDialRight - kLegendCaptionLeft));
    }
}

} // namespace

void addBacklight(DialFace &dial)
{
    DialElement e;
    e.name = QStringLiteral("Image1");
    e.kind = Kind::Picture;
    e.left = kBacklightLeft;
    e.top = kBacklightTop;
    e.width = kBacklightWidth;
    e.height = kBacklightHeight;
    dial.add(std::move(e));
}

void addFaceLines(DialFace &dial, DialHandles &handles, const LicencePlan &plan)
{
    handles.segments.clear();
    const std::vector<FaceSegment> segments = faceSegments(plan);
    for (const FaceSegment &s : segments) {
        const int index = dial.add(line(s.name, QRgb(s.colour), s.phone ? kPhone : kCw));
        handles.segments.push_back({index, s.classes, s.colour, s.legend});
    }
    for (const Tick &t : ticks())
        dial.add(line(t.name, kBlack, kCw));
    addScaleCaptions(dial, segments);
    addLegend(dial, plan);
}

std::vector<FaceSegment> faceSegments(const LicencePlan &plan)
{
    std::vector<FaceSegment> segments;
    for (const BandRow &r : kBandRows) {
        const std::vector<PlanStretch> stretches =
            planStretches(plan, {hzFromMHz(r.startMHz), hzFromMHz(r.endMHz)});
        std::map<QString, int> sameKind;  // a second CW segment of one set of classes is "cw2"
        for (const PlanStretch &stretch : stretches) {
            const PlanLegendEntry *legend = plan.legendFor(stretch.classes);
            Q_ASSERT(legend);  // the plan reader sees to that
            const bool phone = stretch.emissions & emissionBit(Emission::Phone);
            const QString kind = phone ? QStringLiteral("ph") : QStringLiteral("cw");
            const int count = ++sameKind[kind + legend->key];
            segments.push_back({QStringLiteral("ln%1%2%3_%4")
                                    .arg(QLatin1StringView(r.caption), kind,
                                         count > 1 ? QString::number(count) : QString(), legend->key),
                                r.index, stretch.range, stretch.classes, phone, legend->lineColour,
                                int(legend - plan.legend.data())});
        }
    }
    // The two 10 m rows share their caption: a name both would make is told
    // apart by a letter after the band, "a" on 28-29 MHz and "f" on 29-29.7 MHz.
    std::map<QString, int> rowOfName;
    std::set<QString> madeTwice;
    for (const FaceSegment &s : segments) {
        const auto [first, isNew] = rowOfName.emplace(s.name, s.row);
        if (!isNew && first->second != s.row)
            madeTwice.insert(s.name);
    }
    for (FaceSegment &s : segments) {
        if (madeTwice.count(s.name))
            s.name.insert(2 + int(std::strlen(row(s.row).caption)), kTenMetreLetters[size_t(s.row) - 8]);
    }
    return segments;
}

void addMarkers(DialFace &dial, DialHandles &handles)
{
    for (const BandRow &r : kBandRows) {
        RowMarkers &markers = handles.markers[size_t(r.index)];
        for (const auto &[name, colour, handle] :
             {std::tuple{r.cwMarker, kCwMarker, &markers.cw}, std::tuple{r.otherMarker, kOtherMarker, &markers.other}}) {
            DialElement e = shape(name, Kind::Circle, colour, 0, captionTop(r.index), kMarkerWidth,
                                  kMarkerHeight);
            e.visible = false;
            e.live = true;
            *handle = dial.add(std::move(e));
        }
    }
}

void addRowCaptionsAndTitle(DialFace &dial)
{
    for (const RowCaption &c : kRowCaptions) {
        dial.add(label(QString::fromLatin1(c.name), QString::fromLatin1(row(c.row).caption), c.left,
                       captionTop(c.row), c.width, DialFont::RowCaption));
    }
    DialElement title = label(QStringLiteral("Label76"), QString::fromLatin1(kTitle), kTitleBox.left(),
                              kTitleBox.top(), kTitleBox.width(), DialFont::Title);
    title.height = kTitleBox.height();
    dial.add(std::move(title));
}

void layoutDial(DialFace &dial, const LicencePlan &plan)
{
    for (const FaceSegment &s : faceSegments(plan)) {
        const BandRow &r = row(s.row);
        const auto y = float(segmentY(s.row));
        dial.setLine(s.name, float(xForFrequency(r, mhzFromHz(s.range.from))), y,
                     float(xForFrequency(r, mhzFromHz(s.range.to))), y);
    }
    for (const Tick &t : ticks())
        dial.setLine(t.name, float(t.x), float(captionTop(t.row)), float(t.x), float(tickBottom(t.row)));
}

void toggleBacklight(DialFace &dial)
{
    dial.setVisible(u"Image1", !dial.element(u"Image1").visible);
}

const QImage &backlightImage()
{
    static const QImage image(QStringLiteral(":/backlight.jpg"));
    return image;
}
