#include "face.h"

#include "bandrows.h"

#include <QRect>
#include <QRgb>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Kind = DialElement::Kind;

// The licence-class colours of the segments and the legend.
constexpr QRgb kGreen = qRgb(0x00, 0xFF, 0x00);    // Extra
constexpr QRgb kBlue = qRgb(0x00, 0x00, 0xFF);     // Extra and Advanced
constexpr QRgb kBlack = qRgb(0x00, 0x00, 0x00);    // Extra, Advanced and General
constexpr QRgb kMagenta = qRgb(0xFF, 0x00, 0xFF);  // all five: Extra down to Novice and Technician
// The Novice square of the legend is a lighter pink than its segments.
constexpr QRgb kPink = qRgb(0xFF, 0x80, 0xFF);

// Pen widths in pixels: CW sub-bands thin, phone sub-bands thick.
constexpr int kCw = 1;
constexpr int kPhone = 3;

// One licence-class sub-band on a row. Its x positions follow from the row's
// scale, so only the frequencies are written down.
struct Segment
{
    const char *name;
    int row;
    double startMHz;
    double endMHz;
    int widthPx;
    QRgb colour;
};

// The US privileges as 47 CFR Part 97 has stated them since 23 February 2007
// (the phone sub-bands of 80 m and 40 m moved on 15 December 2006, FCC 06-149;
// Novice and Technician share one set of HF privileges since FCC 06-178),
// ITU Region 2. Who may transmit where is 97.301: (b) Amateur Extra,
// (c) Advanced, (d) General, (e) Novice and Technician; a colour is the set of
// classes allowed on the whole segment. Thin or thick is 97.305(c): phone and
// image only where it lists them, RTTY and data (and CW, 97.305(a)) below.
// Each row's comment names the paragraphs that set its two ends. The 40 m
// row shows what holds in the 48 contiguous states: 97.305(c) also allows
// phone on 7.075-7.100 to stations west of 130 degrees W or south of 20
// degrees N (97.307(f)(11)), where the line stays thin.
// clang-format off
constexpr auto kSegments = std::to_array<Segment>({
    // name           row  start    end      width    colour       47 CFR
    {"ln160ph_all",   0,   1.800,   2.000,   kPhone,  kBlack},    // 97.301(b)-(d) 160 m; 97.305(c) phone on the entire band
    {"ln80cw_ext",    1,   3.500,   3.525,   kCw,     kGreen},    // 97.301(b) 80 m from 3.500; (c)-(e) from 3.525
    {"ln80cw_nov",    1,   3.525,   3.600,   kCw,     kMagenta},  // 97.301(b)-(e) 80 m to 3.600; 97.305(c) 80 m RTTY, data
    {"ln80ph_ext",    1,   3.600,   3.700,   kPhone,  kGreen},    // 97.301(b) 75 m from 3.600; 97.305(c) 75 m phone
    {"ln80ph_adv",    1,   3.700,   3.800,   kPhone,  kBlue},     // 97.301(c) 75 m from 3.700
    {"ln80ph_all",    1,   3.800,   4.000,   kPhone,  kBlack},    // 97.301(d) 75 m 3.800-4.000
    {"ln40cw_ext",    2,   7.000,   7.025,   kCw,     kGreen},    // 97.301(b) 40 m from 7.000; (c)-(e) from 7.025
    {"ln40cw_nov",    2,   7.025,   7.125,   kCw,     kMagenta},  // 97.301(d), (e) 40 m to 7.125; 97.305(c) RTTY, data to 7.125
    {"ln40ph_adv",    2,   7.125,   7.175,   kPhone,  kBlue},     // 97.305(c) phone from 7.125; 97.301(d) again from 7.175
    {"ln40ph_all",    2,   7.175,   7.300,   kPhone,  kBlack},    // 97.301(b)-(d) 40 m to 7.300
    {"ln30cw_all",    3,  10.100,  10.150,   kCw,     kBlack},    // 97.301(b)-(d) 30 m; 97.305(c) RTTY, data only
    {"ln20cw_ext",    4,  14.000,  14.025,   kCw,     kGreen},    // 97.301(b) 20 m from 14.000; (c), (d) from 14.025
    {"ln20cw_all",    4,  14.025,  14.150,   kCw,     kBlack},    // 97.301(c), (d) to 14.150; 97.305(c) RTTY, data to 14.15
    {"ln20ph_ext",    4,  14.150,  14.175,   kPhone,  kGreen},    // 97.305(c) phone from 14.15; 97.301(c) again from 14.175
    {"ln20ph_adv",    4,  14.175,  14.225,   kPhone,  kBlue},     // 97.301(c) from 14.175; (d) again from 14.225
    {"ln20ph_all",    4,  14.225,  14.350,   kPhone,  kBlack},    // 97.301(b)-(d) 20 m to 14.350
    {"ln17cw_all",    5,  18.068,  18.110,   kCw,     kBlack},    // 97.301(b)-(d) 17 m; 97.305(c) RTTY, data to 18.110
    {"ln17ph_all",    5,  18.110,  18.168,   kPhone,  kBlack},    // 97.305(c) phone 18.110-18.168
    {"ln15cw_ext",    6,  21.000,  21.025,   kCw,     kGreen},    // 97.301(b) 15 m from 21.000; (c)-(e) from 21.025
    {"ln15cw_nov",    6,  21.025,  21.200,   kCw,     kMagenta},  // 97.301(c)-(e) to 21.200; 97.305(c) RTTY, data to 21.2
    {"ln15ph_ext",    6,  21.200,  21.225,   kPhone,  kGreen},    // 97.305(c) phone from 21.20; 97.301(c) again from 21.225
    {"ln15ph_adv",    6,  21.225,  21.275,   kPhone,  kBlue},     // 97.301(c) from 21.225; (d) again from 21.275
    {"ln15ph_all",    6,  21.275,  21.450,   kPhone,  kBlack},    // 97.301(b)-(d) 15 m to 21.450
    {"ln12cw_all",    7,  24.890,  24.930,   kCw,     kBlack},    // 97.301(b)-(d) 12 m; 97.305(c) RTTY, data to 24.93
    {"ln12ph_all",    7,  24.930,  24.990,   kPhone,  kBlack},    // 97.305(c) phone 24.93-24.99
    {"ln10cw_nov",    8,  28.000,  28.300,   kCw,     kMagenta},  // 97.301(b)-(e) 10 m from 28.0; 97.305(c) RTTY, data to 28.3
    {"ln10ph_nov",    8,  28.300,  28.500,   kPhone,  kMagenta},  // 97.305(c) phone from 28.3; 97.301(e) to 28.5
    {"ln10aph_all",   8,  28.500,  29.000,   kPhone,  kBlack},    // 97.301(b)-(d) 10 m, the row's end at 29.0
    {"ln10fph_all",   9,  29.000,  29.700,   kPhone,  kBlack},    // 97.301(b)-(d) 10 m to 29.700
});
// clang-format on

// A tick every 0.1 MHz (0.2 MHz on the 10 m rows, whose scale is half as
// wide), and one at the row's end wherever that falls.
constexpr int kTickPitch = 2000;  // twips

// The scale's figures under a row, left edge in twips, each a little left of
// the frequency it names.
struct ScaleCaption
{
    int row;
    const char *text;
    int left;
};

// clang-format off
constexpr auto kScaleCaptions = std::to_array<ScaleCaption>({
    {0, "1.8", 240},    {0, "1.9", 2160},    {0, "2.0", 4200},
    {1, "3.5", 240},    {1, "3.525", 720},   {1, "3.6", 2280},    {1, "3.675", 3600},
    {1, "3.7", 4200},   {1, "3.725", 4680},  {1, "3.75", 5280},   {1, "3.775", 5760},
    {1, "3.8", 6240},   {1, "3.850", 7080},  {1, "3.9", 8280},    {1, "4.0", 10320},
    {2, "7.0", 240},    {2, "7.025", 720},   {2, "7.1", 2280},    {2, "7.15", 3240},
    {2, "7.2", 4200},   {2, "7.225", 4680},  {2, "7.3", 6240},
    {3, "10.1", 240},   {3, "10.15", 1200},
    {4, "14.0", 240},   {4, "14.025", 720},  {4, "14.1", 2160},   {4, "14.15", 3120},
    {4, "14.175", 3600}, {4, "14.2", 4200},  {4, "14.225", 4800}, {4, "14.3", 6240},
    {4, "14.35", 7080},
    {5, "18.068", 240}, {5, "18.110", 1080}, {5, "18.168", 2160},
    {6, "21.0", 240},   {6, "21.025", 720},  {6, "21.1", 2160},   {6, "21.2", 4200},
    {6, "21.225", 4680}, {6, "21.3", 6240},  {6, "21.4", 8160},   {6, "21.45", 9240},
    {7, "24.890", 240}, {7, "24.930", 960},  {7, "24.990", 2160},
    {8, "28.0", 240},   {8, "28.1", 1200},   {8, "28.2", 2160},   {8, "28.3", 3240},
    {8, "28.4", 4200},  {8, "28.5", 5280},   {8, "28.6", 6240},   {8, "28.8", 8160},
    {8, "29.0", 10200},
    {9, "29.0", 240},   {9, "29.2", 2160},   {9, "29.4", 4200},   {9, "29.6", 6240},
    {9, "29.7", 7200},
});
// clang-format on

constexpr int kLabelHeight = 255;  // twips, one line of the default font
// Room for the widest figure ("14.175", about 34 pixels) with a few pixels to
// spare; a caption never reaches past the next one on its row.
constexpr int kScaleCaptionWidth = 615;  // twips

// The backlight's box: it overhangs Frame1's left edge and stops one pixel
// short of its right and bottom edges.
constexpr int kBacklightLeft = -360;
constexpr int kBacklightTop = 0;
constexpr int kBacklightWidth = 11160;
constexpr int kBacklightHeight = 6600;
// Nothing of the dial's text lies right of the backlight.
constexpr int kDialRight = kBacklightLeft + kBacklightWidth;

// The colour legend at the dial's right.
struct LegendEntry
{
    const char *square;
    const char *captionName;
    int top;
    QRgb colour;
    const char *caption;
};

// clang-format off
constexpr auto kLegend = std::to_array<LegendEntry>({
    {"Shape7",  "lblLegend1", 1920, kGreen, "Extra"},
    {"Shape19", "lblLegend2", 2280, kBlue,  "Extra and Advanced"},
    {"Shape20", "lblLegend3", 2640, kBlack, "Extra, Adv and General"},
    {"Shape21", "lblLegend4", 3000, kPink,  "Extra, Adv, Gen, Nov, Tech"},
});
// clang-format on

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
void addScaleCaptions(DialFace &dial)
{
    std::map<std::string_view, int> countByBand;
    for (size_t i = 0; i < kScaleCaptions.size(); ++i) {
        const ScaleCaption &c = kScaleCaptions[i];
        const bool lastOfRow = i + 1 == kScaleCaptions.size() || kScaleCaptions[i + 1].row != c.row;
        const int room = lastOfRow ? kDialRight - c.left : kScaleCaptions[i + 1].left - c.left;
        const char *band = row(c.row).caption;
        dial.add(label(QStringLiteral("lblScale%1_%2").arg(QLatin1StringView(band),
                                                          QString::number(++countByBand[band])),
                       QString::fromLatin1(c.text), c.left, scaleCaptionTop(c.row),
                       std::min(kScaleCaptionWidth, room)));
    }
}

void addLegend(DialFace &dial)
{
    for (const LegendEntry &entry : kLegend) {
        dial.add(shape(entry.square, Kind::Square, entry.colour, kLegendSquareLeft, entry.top,
                       kLegendSquareSize, kLegendSquareSize));
        dial.add(label(QString::fromLatin1(entry.captionName), QString::fromLatin1(entry.caption),
                       kLegendCaptionLeft, entry.top, kDialRight - kLegendCaptionLeft));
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

void addFaceLines(DialFace &dial)
{
    for (const Segment &s : kSegments)
        dial.add(line(QString::fromLatin1(s.name), s.colour, s.widthPx));
    for (const Tick &t : ticks())
        dial.add(line(t.name, kBlack, kCw));
    addScaleCaptions(dial);
    addLegend(dial);
}

void addMarkers(DialFace &dial, DialHandles &handles)
{
    for (const BandRow &r : kBandRows) {
        RowMarkers &markers = handles.markers[size_t(r.index)];
        for (const auto &[name, colour, handle] :
             {std::tuple{r.cwMarker, kBlue, &markers.cw}, std::tuple{r.otherMarker, kGreen, &markers.other}}) {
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

void layoutDial(DialFace &dial)
{
    for (const Segment &s : kSegments) {
        const BandRow &r = row(s.row);
        const auto y = float(segmentY(s.row));
        dial.setLine(QString::fromLatin1(s.name), float(xForFrequency(r, s.startMHz)), y,
                     float(xForFrequency(r, s.endMHz)), y);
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
