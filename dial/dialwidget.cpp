#include "dialwidget.h"

#include "face.h"
#include "twips.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <utility>

namespace {
// The frame's border: a light line at its right and bottom edge, a dark one
// at its top and left, as a standard frame is drawn. The backlight, one pixel
// short of the right and bottom edges, leaves the light line showing.
const QColor kBorderLight{0xFF, 0xFF, 0xFF};
const QColor kBorderDark{0x40, 0x40, 0x40};

// The whole logical pixels a horizontal or vertical line covers, as Qt draws
// such a line aliased at ratio 1: an odd width on the pixel holding the line
// with the rest shared out evenly, an even width split at the nearest pixel
// edge, the length from the nearest pixel edge to the nearest pixel edge.
// Filling this rectangle gives the same pixels at ratio 1 and the same
// picture, only finer, at every other ratio, where drawLine would centre the
// pen on the mathematical line and shift it by half a pixel against the
// boxes and circles that sit on it.
QRectF pixelRectOfLine(const QLineF &line, int widthPx)
{
    const auto across = [widthPx](qreal at) {
        const qreal pixel = widthPx % 2 ? std::floor(at) : std::floor(at + 0.5);
        return pixel - widthPx / 2;
    };
    const auto along = [](qreal from, qreal to) {
        const qreal a = std::floor(std::min(from, to) + 0.5);
        const qreal b = std::floor(std::max(from, to) + 0.5);
        return std::pair{a, b - a};
    };
    if (line.dy() == 0) {
        const auto [left, length] = along(line.x1(), line.x2());
        return {left, across(line.y1()), length, qreal(widthPx)};
    }
    const auto [top, length] = along(line.y1(), line.y2());
    return {across(line.x1()), top, qreal(widthPx), length};
}

// The whole logical pixels a horizontal or vertical line is drawn on: one
// rectangle, or one for each dot of a dotted line, from its left or top end.
std::vector<QRectF> linePieces(const QLineF &line, const DialElement &e)
{
    const QRectF whole = pixelRectOfLine(line, e.penWidth);
    if (!e.dotted)
        return {whole};
    std::vector<QRectF> dots;
    const bool across = line.dy() == 0;
    const qreal length = across ? whole.width() : whole.height();
    for (qreal from = 0; from < length; from += kDottedOnPx + kDottedOffPx) {
        const qreal on = std::min<qreal>(kDottedOnPx, length - from);
        dots.push_back(across ? QRectF(whole.left() + from, whole.top(), on, whole.height())
                              : QRectF(whole.left(), whole.top() + from, whole.width(), on));
    }
    return dots;
}

bool isAxisAligned(const QLineF &line)
{
    return line.dx() == 0 || line.dy() == 0;
}
} // namespace

DialWidget::DialWidget(std::shared_ptr<const DialFace> dial, QWidget *parent)
    : DialWidget(*dial, parent)
{
    m_shared = std::move(dial);
}

DialWidget::DialWidget(const DialFace &dial, QWidget *parent) : QFrame(parent), m_dial(dial)
{
    setObjectName(QStringLiteral("Frame1"));
    setFrameStyle(QFrame::NoFrame);
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(pixelSize());
}

QTransform DialWidget::twipsTransform()
{
    return QTransform::fromScale(1.0 / kTwipsPerPixel, 1.0 / kTwipsPerPixel);
}

QRegion DialWidget::pixelsToRepaint(const std::vector<QRectF> &areas)
{
    const QTransform toPixels = twipsTransform();
    QRegion region;
    for (const QRectF &twips : areas)
        region += toPixels.mapRect(twips).toAlignedRect().adjusted(-1, -1, 1, 1);
    return region;
}

void DialWidget::faceReplaced()
{
    m_cachedRevision = -1;
    update();
}

void DialWidget::repaintAreas(const std::vector<QRectF> &areas)
{
    if (m_scale == 1) {
        update(pixelsToRepaint(areas));
        return;
    }
    const QTransform toPixels = twipsTransform() * QTransform::fromScale(m_scale, m_scale);
    QRegion region;
    for (const QRectF &twips : areas)
        region += toPixels.mapRect(twips).toAlignedRect().adjusted(-2, -2, 2, 2);
    update(region);
}

void DialWidget::setScale(qreal scale)
{
    scale = std::max<qreal>(scale, 1);
    if (scale == m_scale)
        return;
    const QSizeF base = unscaledSize();
    m_scale = scale;
    resize((base * scale).toSize());
    m_cachedRevision = -1;
    m_backlight = {};
    update();
}

void DialWidget::rebuildLayers(qreal ratio)
{
    const QSize base = unscaledSize().toSize();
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
        layer.cache = QPixmap(base * ratio);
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
        Layer frame{0, 0, false, QPixmap(base * ratio)};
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
    // the screen's caches stretched. A dial drawn larger has them finer still.
    const qreal ratio = painter.paintEngine()->paintDevice()->devicePixelRatioF() * m_scale;
    if (m_cachedRevision != m_dial.staticRevision() || m_cachedRatio != ratio
        || m_cachedSize != size())
        rebuildLayers(ratio);

    painter.setClipRegion(event->region());
    // From here on in pixels of the dial at today's size.
    painter.scale(m_scale, m_scale);
    const QRectF area = m_scale == 1 ? QRectF(event->rect())
                                     : QRectF(QRectF(event->rect()).topLeft() / m_scale,
                                              QRectF(event->rect()).size() / m_scale);
    for (const Layer &layer : m_layers) {
        if (!layer.live) {
            painter.drawPixmap(area, layer.cache, QRectF(area.topLeft() * m_cachedRatio,
                                                         area.size() * m_cachedRatio));
            continue;
        }
        for (int i = layer.first; i < layer.last; ++i)
            paintLive(painter, i);
    }
    if (!m_spotTags.empty())
        paintSpotTags(painter);
    if (!m_decodeTags.empty())
        paintDecodeTags(painter);
    if (hasFocus()) {
        // Where the keyboard is, for an operator who reached the dial by Tab.
        painter.resetTransform();
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

void DialWidget::paintLive(QPainter &painter, int index) const
{
    const DialElement &e = m_dial.element(index);
    if (e.visible && e.edgePx > 0 && e.kind == DialElement::Kind::Line)
        paintEdge(painter, index);
    paintElement(painter, e);
}

void DialWidget::paintEdge(QPainter &painter, int index) const
{
    const DialElement &e = m_dial.element(index);
    const QLineF line = twipsTransform().map(QLineF(e.x1, e.y1, e.x2, e.y2));
    if (!isAxisAligned(line))
        return;
    const std::vector<QRectF> pieces = linePieces(line, e);
    const QRect core = pixelRectOfLine(line, e.penWidth).toRect();
    const int edge = e.edgePx;
    const QRect outline = core.adjusted(-edge, -edge, edge, edge);
    const QRect around = outline.adjusted(-1, -1, 1, 1);

    // What lies behind the line and its edge, and one pixel round them, as
    // this repaint draws it, at its ratio: the cached runs and the live
    // elements further back (an edged line among them with its edge).
    const qreal ratio = m_cachedRatio;
    QImage behind((QSizeF(around.size()) * ratio).toSize(), QImage::Format_RGB32);
    behind.setDevicePixelRatio(ratio);
    behind.fill(kFrameGrey);
    {
        QPainter back(&behind);
        back.translate(-around.topLeft());
        for (const Layer &layer : m_layers) {
            if (layer.first >= index && layer.last > layer.first)
                break;
            if (!layer.live) {
                back.drawPixmap(QRectF(around), layer.cache,
                                QRectF(QPointF(around.topLeft()) * ratio, QSizeF(around.size()) * ratio));
                continue;
            }
            for (int i = layer.first; i < std::min(layer.last, index); ++i)
                paintLive(back, i);
        }
    }
    const auto behindAt = [&](int x, int y) {
        const QPoint device(int(std::floor((x - around.left() + 0.5) * ratio)),
                            int(std::floor((y - around.top() + 0.5) * ratio)));
        return behind.pixelColor(device);
    };

    // The edge is a frame round the whole line, dots and gaps alike, so that
    // only its outermost pixels touch anything else. Each takes its colour
    // against the pixels outside it that it touches: the one beside it on the
    // sides, above or below it at the ends, both at a corner; a pixel further
    // in takes the colour of the outermost one in its direction.
    const auto frameColour = [&](int x, int y) {
        const int dx = x < core.left() ? -1 : x > core.right() ? 1 : 0;
        const int dy = y < core.top() ? -1 : y > core.bottom() ? 1 : 0;
        const int outerX = dx < 0 ? outline.left() : dx > 0 ? outline.right() : x;
        const int outerY = dy < 0 ? outline.top() : dy > 0 ? outline.bottom() : y;
        std::array<QColor, 2> touching;
        size_t count = 0;
        if (dx != 0)
            touching[count++] = behindAt(outerX + dx, outerY);
        if (dy != 0)
            touching[count++] = behindAt(outerX, outerY + dy);
        return edgeColourAgainst(std::span(touching.data(), count));
    };
    for (int y = outline.top(); y <= outline.bottom(); ++y) {
        for (int x = outline.left(); x <= outline.right(); ++x) {
            if (core.contains(x, y))
                continue;
            painter.fillRect(QRect(x, y, 1, 1), frameColour(x, y));
        }
    }
    // Between the dots of a dotted line, the edge's colour of that side.
    if (e.dotted) {
        QRegion gaps(core);
        for (const QRectF &piece : pieces)
            gaps -= piece.toRect();
        const bool across = line.dy() == 0;
        for (const QRect &gap : gaps) {
            for (int y = gap.top(); y <= gap.bottom(); ++y) {
                for (int x = gap.left(); x <= gap.right(); ++x) {
                    const bool nearerStart = across ? 2 * (y - core.top()) < core.height()
                                                    : 2 * (x - core.left()) < core.width();
                    const QPoint side = across ? QPoint(x, nearerStart ? outline.top() : outline.bottom())
                                               : QPoint(nearerStart ? outline.left() : outline.right(), y);
                    painter.fillRect(QRect(x, y, 1, 1), frameColour(side.x(), side.y()));
                }
            }
        }
    }
}

void DialWidget::focusInEvent(QFocusEvent *event)
{
    QFrame::focusInEvent(event);
    update();
}

void DialWidget::focusOutEvent(QFocusEvent *event)
{
    QFrame::focusOutEvent(event);
    update();
}

void DialWidget::paintFrame(QPainter &painter) const
{
    // Whole-pixel rectangles rather than lines, so that the border stays one
    // logical pixel wide and inside the frame at every device pixel ratio.
    const QRect r(QPoint(), unscaledSize().toSize());
    painter.fillRect(r, kFrameGrey);
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), kBorderDark);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), kBorderDark);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), kBorderLight);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), kBorderLight);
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
        const QLineF line = toPixels.map(QLineF(e.x1, e.y1, e.x2, e.y2));
        if (isAxisAligned(line)) {
            for (const QRectF &piece : linePieces(line, e))
                painter.fillRect(piece, e.colour);
        } else {
            QPen pen(e.colour, e.penWidth);
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            painter.drawLine(line);
        }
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
        // On whole logical pixels, with the outline as the box's outermost pixel.
        const QRect whole = box.toRect();
        if (e.kind == DialElement::Kind::Square) {
            // As areas, so that the outline is one logical pixel at every ratio.
            painter.fillRect(whole, e.colour);
            painter.fillRect(whole.adjusted(1, 1, -1, -1), e.fill);
        } else if (painter.paintEngine()->paintDevice()->devicePixelRatioF() * painter.worldTransform().m11() == 1.0) {
            // Pixel for pixel as a plain aliased circle on a standard screen.
            painter.setPen(QPen(e.colour, 0));
            painter.setBrush(e.fill);
            painter.drawEllipse(QRectF(whole).adjusted(0, 0, -1, -1));
            painter.setBrush(Qt::NoBrush);
        } else {
            // Finer screens get a smooth circle with an outline one logical
            // pixel wide; aliased, its 1-device-pixel outline would all but vanish.
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(QPen(e.colour, 1));
            painter.setBrush(e.fill);
            painter.drawEllipse(QRectF(whole).adjusted(0.5, 0.5, -0.5, -0.5));
            painter.setBrush(Qt::NoBrush);
        }
        break;
    }
    }
}
