#include "scale.h"

#include "bandrows.h"
#include "face.h"
#include "fonts.h"
#include "twips.h"

#include <QFontMetricsF>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The US dial's scale, left edge in twips, each figure a little left of the
// frequency it names.
struct UsCaption
{
    int row;
    const char *text;
    int left;
};

// clang-format off
constexpr auto kUsCaptions = std::to_array<UsCaption>({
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

// Room for the widest US figure ("14.175", about 34 pixels) with a few pixels
// to spare; a caption never reaches past the next one on its row.
constexpr int kUsCaptionWidth = 615;  // twips

// A figure's box starts this far left of its frequency's x.
constexpr int kCaptionLead = 120;  // twips
// Room kept after a figure's text, so that two figures never run together.
constexpr int kCaptionGap = 3 * kTwipsPerPixel;

std::vector<ScaleCaption> usCaptions()
{
    std::vector<ScaleCaption> captions;
    for (size_t i = 0; i < kUsCaptions.size(); ++i) {
        const UsCaption &c = kUsCaptions[i];
        const bool lastOfRow = i + 1 == kUsCaptions.size() || kUsCaptions[i + 1].row != c.row;
        const int room = lastOfRow ? kDialRight - c.left : kUsCaptions[i + 1].left - c.left;
        captions.push_back({c.row, QString::fromLatin1(c.text), c.left, std::min(kUsCaptionWidth, room)});
    }
    return captions;
}

// Drawn as the US plan: the same rows and ranges, which is all the scale follows.
bool drawnAsTheUsPlan(const std::vector<FaceSegment> &segments)
{
    static const std::vector<FaceSegment> us = faceSegments(usPlan());
    return std::equal(segments.begin(), segments.end(), us.begin(), us.end(),
                      [](const FaceSegment &a, const FaceSegment &b) {
                          return a.row == b.row && a.range.from == b.range.from
                              && a.range.to == b.range.to;
                      });
}

// The figure's box under its frequency on the row, as wide as its text and
// the gap, and never past the dial's right edge.
int captionLeft(const BandRow &row, qint64 hz)
{
    return int(std::lround(xForFrequency(row, mhzFromHz(hz)))) - kCaptionLead;
}

ScaleCaption placed(const BandRow &row, qint64 hz, const QFontMetricsF &metrics)
{
    ScaleCaption c{row.index, scaleFigure(hz), captionLeft(row, hz), 0};
    const int text = int(std::ceil(metrics.horizontalAdvance(c.text))) * kTwipsPerPixel;
    c.width = std::min(text + kCaptionGap, kDialRight - c.left);
    return c;
}

// The frequency from one tick to the next on the row, in Hz.
qint64 tickHz(const BandRow &row)
{
    return qint64(kTickPitch) * kHzPerMHz / row.twipsPerMHz;
}

bool overlaps(const ScaleCaption &left, const ScaleCaption &right)
{
    return left.left + left.width > right.left;
}

std::vector<ScaleCaption> planCaptions(const std::vector<FaceSegment> &segments)
{
    const QFontMetricsF metrics(dialFont(DialFont::Default));
    std::vector<ScaleCaption> captions;
    for (const BandRow &row : kBandRows) {
        const qint64 start = hzFromMHz(row.startMHz);
        const qint64 end = hzFromMHz(row.endMHz);
        std::vector<qint64> inside;  // segment ends strictly between the row's ends, in order
        for (const FaceSegment &s : segments) {
            if (s.row != row.index)
                continue;
            for (const qint64 hz : {s.range.from, s.range.to}) {
                if (hz > start && hz < end)
                    inside.push_back(hz);
            }
        }
        std::sort(inside.begin(), inside.end());
        inside.erase(std::unique(inside.begin(), inside.end()), inside.end());
        // The row's ends are always shown. A segment end is shown where it
        // clears the figure kept before it and the row's end figure; it is
        // left out rather than moved, since a figure away from its frequency
        // would name the wrong place on the scale.
        const ScaleCaption last = placed(row, end, metrics);
        captions.push_back(placed(row, start, metrics));
        for (const qint64 hz : inside) {
            // An end under the figure before it is left out before its text
            // is made and measured: on a crowded row most ends are.
            const ScaleCaption &before = captions.back();
            if (before.left + before.width > captionLeft(row, hz))
                continue;
            const ScaleCaption c = placed(row, hz, metrics);
            if (!overlaps(c, last))
                captions.push_back(c);
        }
        captions.push_back(last);
        // The ticks inside the row carry their figures as the US dial's do
        // (3.6, 3.7, 7.1 ...), wherever one clears every figure already
        // there: a segment's end says more than a round figure beside it.
        const auto rowBegins = captions.end() - std::ptrdiff_t(std::count_if(
            captions.begin(), captions.end(), [&row](const ScaleCaption &c) { return c.row == row.index; }));
        std::vector<ScaleCaption> figures(rowBegins, captions.end());
        captions.erase(rowBegins, captions.end());
        for (qint64 hz = start + tickHz(row); hz < end; hz += tickHz(row)) {
            const ScaleCaption c = placed(row, hz, metrics);
            const bool clear = std::none_of(figures.begin(), figures.end(), [&c](const ScaleCaption &f) {
                return f.left < c.left ? overlaps(f, c) : overlaps(c, f);
            });
            if (clear) {
                figures.insert(std::upper_bound(figures.begin(), figures.end(), c,
                                                [](const ScaleCaption &a, const ScaleCaption &b) { return a.left < b.left; }),
                               c);
            }
        }
        captions.insert(captions.end(), figures.begin(), figures.end());
    }
    return captions;
}

} // namespace

QString scaleFigure(qint64 hz)
{
    QString text = QString::number(hz / kHzPerMHz) + u'.'
                 + QStringLiteral("%1").arg(hz % kHzPerMHz, 6, 10, QLatin1Char('0'));
    while (text.endsWith(u'0') && text[text.size() - 2] != u'.')
        text.chop(1);
    return text;
}

std::vector<ScaleCaption> scaleCaptions(const std::vector<FaceSegment> &segments)
{
    // Every figure of the US scale was placed by hand for the US segments,
    // some at a segment end, some at round frequencies between, some nudged
    // off their frequency to clear a neighbour; a plan drawn the same keeps
    // them, and the dial keeps its look to the pixel.
    if (drawnAsTheUsPlan(segments))
        return usCaptions();
    return planCaptions(segments);
}
