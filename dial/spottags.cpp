#include "spottags.h"

#include "bandrows.h"
#include "dialwidget.h"

#include <algorithm>

int spotRow(double kHz)
{
    const double mhz = kHz / 1000.0;
    for (const BandRow &row : kBandRows)
        if (mhz >= row.startMHz && mhz <= row.endMHz)
            return row.index;
    return -1;
}

namespace {

bool hits(const QRectF &box, const std::vector<QRectF> &keepOut)
{
    return std::any_of(keepOut.begin(), keepOut.end(), [&box](const QRectF &k) { return box.intersects(k); });
}

// The box of a text anchored at x: to its right, else to its left, else right
// past whatever keep-out it meets, and never past the frame's right edge.
QRectF place(double x, double top, double width, const std::vector<QRectF> &keepOut)
{
    const double right = DialWidget::kSizeTwips.width();
    QRectF box(x, top, width, kTagHeightTwips);
    if (box.right() > right)
        box.moveRight(right);
    if (!hits(box, keepOut))
        return box;
    QRectF left(x - width, top, width, kTagHeightTwips);
    if (!hits(left, keepOut) && left.left() >= 0)
        return left;
    for (const QRectF &k : keepOut)
        if (box.intersects(k))
            box.moveLeft(k.right() + kTagGapTwips);
    return box;
}

} // namespace

std::vector<SpotTag> layoutSpotTags(const std::vector<SpotTagInput> &spots,
                                    const std::vector<QRectF> &keepOut,
                                    const std::function<double(const QString &)> &textWidth)
{
    std::vector<std::vector<const SpotTagInput *>> byRow(kBandRows.size());
    for (const SpotTagInput &spot : spots)
        if (const int row = spotRow(spot.kHz); row >= 0)
            byRow[size_t(row)].push_back(&spot);

    std::vector<SpotTag> tags;
    for (size_t r = 0; r < byRow.size(); ++r) {
        std::vector<const SpotTagInput *> &row = byRow[r];
        std::sort(row.begin(), row.end(), [](const SpotTagInput *a, const SpotTagInput *b) {
            return a->kHz < b->kHz || (a->kHz == b->kHz && a->call < b->call);
        });
        // Just above the row's ticks and markers, clear of the scale captions below.
        const double top = captionTop(int(r)) - kTagHeightTwips;
        const size_t first = tags.size();
        for (const SpotTagInput *spot : row) {
            const double x = xForFrequency(kBandRows[r], spot->kHz / 1000.0);
            const QRectF box = place(x, top, textWidth(spot->call) + 2 * kTagPaddingTwips, keepOut);
            const double opacity = std::clamp(1.0 - (1.0 - kFadedOpacity) * spot->age, kFadedOpacity, 1.0);
            if (tags.size() > first && box.left() < tags.back().box.right() + kTagGapTwips) {
                SpotTag &crowd = tags.back();
                crowd.ids.push_back(spot->id);
                crowd.opacity = std::max(crowd.opacity, opacity);
                crowd.outside = crowd.outside && spot->outside;
                crowd.tooltip += QStringLiteral("\n\n") + spot->tooltip;
                crowd.text = QStringLiteral("%1 +%2").arg(crowd.text.section(u' ', 0, 0)).arg(crowd.ids.size() - 1);
                crowd.box = place(crowd.box.left(), top, textWidth(crowd.text) + 2 * kTagPaddingTwips, keepOut);
                continue;
            }
            tags.push_back({box, x, int(r), spot->call, opacity, spot->outside, {spot->id}, spot->tooltip});
            tags.back().foot = !hits(QRectF(x - kTwipsPerPixel, box.bottom(), 2 * kTwipsPerPixel, kTagGapTwips), keepOut);
        }
    }
    return tags;
}
