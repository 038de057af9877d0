#include "dialwidget.h"

#include "face.h"
#include "twips.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

namespace {
// The frame's border: a light line at its right and bottom edge, a dark one
// at its top and left, as a standard frame is drawn. The backlight, one pixel
// short of the right and bottom edges, leaves the light line showing.
const QColor kBorderLight{0xFF, 0xFF, 0xFF};
const QColor kBorderDark{0x40, 0x40, 0x40};
} // namespace

DialWidget::DialWidget(const DialFace &dial, QWidget *parent) : QFrame(parent), m_dial(dial)
{
    setObjectName(QStringLiteral("Frame1"));
    setFrameStyle(QFrame::NoFrame);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QTransform DialWidget::twipsTransform()
{
    return QTransform::fromScale(1.0 / kTwipsPerPixel, 1.0 / kTwipsPerPixel);
}

void DialWidget::repaintAreas(const std::vector<QRectF> &areas)
{
    const QTransform toPixels = twipsTransform();
    for (const QRectF &twips : areas)
        update(toPixels.mapRect(twips).toAlignedRect().adjusted(-1, -1, 1, 1));
}

void DialWidget::rebuildLayers(qreal ratio)
{
    m_layers.clear();
    const auto &elements = m_dial.elements();
    for (int i = 0; i < int(elements.size()); ++i) {
        const bool live = elements[size_t(i)].live;
        if (m_layers.empty() || m_layers.back().live || live)
            m_layers.push_back({i, i + 1, live, {}});
        else
            m_layers.back().last = i + 1;
    }

    if (m_cachedRatio != ratio || m_backlight.isNull()) {
        const QImage &image = backlightImage();
        const int index = m_dial.indexOf(u"Image1");
        if (index >= 0 && !image.isNull()) {
            const QRectF target = twipsTransform().mapRect(QRectF(
                DialFace::bounds(m_dial.element(index)).adjusted(kTwipsPerPixel, kTwipsPerPixel,
                                                                 -kTwipsPerPixel, -kTwipsPerPixel)));
            m_backlight = QPixmap::fromImage(image.scaled((target.size() * ratio).toSize(),
                                                          Qt::IgnoreAspectRatio,
                                                          Qt::SmoothTransformation));
            m_backlight.setDevicePixelRatio(ratio);
        }
    }

    bool first = true;
    for (Layer &layer : m_layers) {
        if (layer.live)
            continue;
        layer.cache = QPixmap(size() * ratio);
        layer.cache.setDevicePixelRatio(ratio);
        layer.cache.fill(Qt::transparent);
        QPainter painter(&layer.cache);
        if (first)
            paintFrame(painter);
        for (int i = layer.first; i < layer.last; ++i)
            paintElement(painter, m_dial.element(i));
        first = false;
    }
    if (m_layers.empty() || m_layers.front().live) {
        // A dial that starts with a live element still needs the frame behind it.
        Layer frame{0, 0, false, QPixmap(size() * ratio)};
        frame.cache.setDevicePixelRatio(ratio);
        QPainter painter(&frame.cache);
        paintFrame(painter);
        m_layers.insert(m_layers.begin(), std::move(frame));
    }

    m_cachedRevision = m_dial.staticRevision();
    m_cachedRatio = ratio;
    m_cachedSize = size();
}

void DialWidget::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // The device really painted, not the widget's screen: grab() and render()
    // into a pixmap of another ratio must get caches drawn at that ratio, not
    // the screen's caches stretched.
    const qreal ratio = painter.paintEngine()->paintDevice()->devicePixelRatioF();
    if (m_cachedRevision != m_dial.staticRevision() || m_cachedRatio != ratio
        || m_cachedSize != size())
        rebuildLayers(ratio);

    painter.setClipRegion(event->region());
    const QRect area = event->rect();
    for (const Layer &layer : m_layers) {
        if (!layer.live) {
            painter.drawPixmap(area, layer.cache, QRectF(QPointF(area.topLeft()) * m_cachedRatio,
                                                         QSizeF(area.size()) * m_cachedRatio));
            continue;
        }
        for (int i = layer.first; i < layer.last; ++i)
            paintElement(painter, m_dial.element(i));
    }
}

void DialWidget::paintFrame(QPainter &painter) const
{
    const QRect r = rect();
    painter.fillRect(r, kFrameGrey);
    painter.setPen(kBorderDark);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(kBorderLight);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
}

void DialWidget::paintElement(QPainter &painter, const DialElement &e) const
{
    if (!e.visible)
        return;
    const QTransform toPixels = twipsTransform();
    painter.setRenderHint(QPainter::Antialiasing, false);

    switch (e.kind) {
    case DialElement::Kind::Picture: {
        const QRectF target = toPixels.mapRect(QRectF(e.left, e.top, e.width, e.height));
        if (!m_backlight.isNull())
            painter.drawPixmap(target.topLeft(), m_backlight);
        break;
    }
    case DialElement::Kind::Line: {
        QPen pen(e.colour, e.penWidth);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        const QLineF line = toPixels.map(QLineF(e.x1, e.y1, e.x2, e.y2));
        painter.drawLine(line);
        break;
    }
    case DialElement::Kind::Label: {
        const QRectF box = toPixels.mapRect(QRectF(e.left, e.top, e.width, e.height));
        if (e.fill.isValid())
            painter.fillRect(box, e.fill);
        painter.setPen(e.colour);
        painter.setFont(dialFont(e.font));
        painter.drawText(box, int(e.alignment | Qt::AlignTop | Qt::TextSingleLine), e.text);
        break;
    }
    case DialElement::Kind::Square:
    case DialElement::Kind::Circle: {
        QRectF box = toPixels.mapRect(QRectF(e.left, e.top, e.width, e.height));
        if (e.kind == DialElement::Kind::Circle) {
            // A circle as wide as the box, centred in its height.
            const qreal d = std::min(box.width(), box.height());
            box = QRectF(box.center() - QPointF(d / 2, d / 2), QSizeF(d, d));
        }
        // The outline is the box's outermost pixel.
        const QRectF outline = QRectF(box.toRect()).adjusted(0, 0, -1, -1);
        painter.setPen(QPen(e.colour, 0));
        painter.setBrush(e.fill);
        if (e.kind == DialElement::Kind::Circle)
            painter.drawEllipse(outline);
        else
            painter.drawRect(outline);
        painter.setBrush(Qt::NoBrush);
        break;
    }
    }
}
