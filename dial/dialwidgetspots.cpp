// The spots' tags on the dial: painted in front of the face, hovered for
// their words, clicked to tune.
#include "dialwidget.h"

#include "fonts.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

void DialWidget::setSpotTags(std::vector<SpotTag> tags, bool colourBlind)
{
    if (tags.empty() && m_spotTags.empty())
        return;
    // Only the rows that had tags or get them are painted again.
    QRegion dirty;
    for (const std::vector<SpotTag> *list : {&m_spotTags, &tags})
        for (const SpotTag &tag : *list)
            dirty += spotTagRect(tag).toAlignedRect().adjusted(-2, -2, 2, 2);
    m_spotTags = std::move(tags);
    m_spotTagsColourBlind = colourBlind;
    update(dirty);
}

QRectF DialWidget::spotTagRect(const SpotTag &tag) const
{
    // The text's box and the short line down to the frequency.
    const QRectF twips = tag.box.united(QRectF(tag.anchorX, tag.box.bottom(), 1, kTagGapTwips));
    const QRectF pixels = twipsTransform().mapRect(twips);
    return QRectF(pixels.topLeft() * m_scale, pixels.size() * m_scale);
}

int DialWidget::spotTagAt(QPointF point) const
{
    // The frontmost, the last drawn, first.
    for (int i = int(m_spotTags.size()) - 1; i >= 0; --i) {
        const QRectF box = twipsTransform().mapRect(m_spotTags[size_t(i)].box);
        if (QRectF(box.topLeft() * m_scale, box.size() * m_scale).contains(point))
            return i;
    }
    return -1;
}

void DialWidget::paintSpotTags(QPainter &painter) const
{
    painter.save();
    // In the dial's own small font, scaled with the dial by the painter.
    painter.setFont(dialFont(DialFont::Default));
    const QTransform toPixels = twipsTransform();
    for (const SpotTag &tag : m_spotTags) {
        const bool faint = tag.outside && !m_spotTagsColourBlind;
        painter.setOpacity(tag.opacity * (faint ? 0.4 : 1.0));
        const QRectF box = toPixels.mapRect(tag.box);
        const QPointF foot = toPixels.map(QPointF(tag.anchorX, tag.box.bottom() + kTagGapTwips));
        QPen pen(Qt::black, 1, tag.outside && m_spotTagsColourBlind ? Qt::DotLine : Qt::SolidLine);
        painter.setPen(pen);
        if (tag.foot)
            painter.drawLine(QPointF(foot.x(), box.bottom()), foot);
        painter.setBrush(QColor(0xff, 0xff, 0xe8));
        painter.drawRect(box);
        painter.drawText(box, Qt::AlignCenter, tag.text);
    }
    painter.restore();
}

bool DialWidget::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int tag = spotTagAt(help->pos());
        if (tag >= 0)
            QToolTip::showText(help->globalPos(), m_spotTags[size_t(tag)].tooltip, this,
                               spotTagRect(m_spotTags[size_t(tag)]).toAlignedRect());
        else
            QToolTip::hideText();
        return true;
    }
    return QFrame::event(event);
}

void DialWidget::mousePressEvent(QMouseEvent *event)
{
    const int tag = event->button() == Qt::LeftButton ? spotTagAt(event->position()) : -1;
    if (tag >= 0) {
        emit spotTagClicked(tag);
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}
