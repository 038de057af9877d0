// The stations WSJT-X decoded, on the dial: a mark at each frequency and the
// calls where there is room, told apart from the spots' cream tags by their
// tint and by the mark in place of the tag's thin line.
#include "dialwidget.h"

#include "fonts.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// Pale blue-green: light enough for the black calls, and unlike the spots'
// cream in both palettes.
const QColor kDecodeFill(0xd8, 0xf0, 0xf0);
constexpr double kMarkTwips = 45;  // the mark's half width and its height: three pixels
}

void DialWidget::setDecodeTags(std::vector<SpotTag> tags)
{
    if (tags.empty() && m_decodeTags.empty())
        return;
    QRegion dirty;
    for (const std::vector<SpotTag> *list : {&m_decodeTags, &tags})
        for (const SpotTag &tag : *list) {
            const QRectF twips = tag.box.united(QRectF(tag.anchorX - kMarkTwips, tag.box.bottom(),
                                                       2 * kMarkTwips, kTagGapTwips + kMarkTwips));
            const QRectF pixels = twipsTransform().mapRect(twips);
            dirty += QRectF(pixels.topLeft() * m_scale, pixels.size() * m_scale).toAlignedRect().adjusted(-2, -2, 2, 2);
        }
    m_decodeTags = std::move(tags);
    update(dirty);
}

void DialWidget::paintDecodeTags(QPainter &painter) const
{
    painter.save();
    painter.setFont(dialFont(DialFont::Default));
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QTransform toPixels = twipsTransform();
    for (const SpotTag &tag : m_decodeTags) {
        painter.setOpacity(tag.opacity);
        painter.setPen(QPen(Qt::black, 1));
        // The mark: a small triangle pointing down at the frequency, on the
        // row's scale, where the spots' tags have a line.
        const double tip = tag.box.bottom() + kTagGapTwips;
        QPainterPath mark;
        mark.moveTo(toPixels.map(QPointF(tag.anchorX, tip)));
        mark.lineTo(toPixels.map(QPointF(tag.anchorX - kMarkTwips, tip - kMarkTwips)));
        mark.lineTo(toPixels.map(QPointF(tag.anchorX + kMarkTwips, tip - kMarkTwips)));
        mark.closeSubpath();
        if (tag.foot)
            painter.fillPath(mark, Qt::black);
        const QRectF box = toPixels.mapRect(tag.box);
        painter.setBrush(kDecodeFill);
        painter.drawRect(box);
        painter.drawText(box, Qt::AlignCenter, tag.text);
    }
    painter.restore();
}
