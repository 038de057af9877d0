/*
 * Keeps the dial's elements in a vector in drawing order, with a name-to-index hash that add keeps
 * in step, so the index add returns is the handle the setters take. Each setter returns early when
 * the value is unchanged. Otherwise it takes the element's bounds before changing it, so that
 * touched can record the old and new areas in m_dirty for takeDirty to hand over. Each add, and
 * each recorded change to an element that is not live, bumps m_staticRevision. edgeColourAgainst
 * picks black, white or grey by WCAG contrast.
 */
#include "dialface.h"

#include "twips.h"

#include <utility>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

QColor edgeColourAgainst(std::span<const QColor> touching)
{
    // The sRGB transfer curve, taking a channel from 0 to 1 to linear light before luminance is
    // weighted.
    const auto linear = [](float channel) {
        return channel <= 0.04045f ? channel / 12.92f : std::pow((channel + 0.055f) / 1.055f, 2.4f);
    };
    const auto luminance = [&](const QColor &c) {
        return 0.2126f * linear(c.redF()) + 0.7152f * linear(c.greenF()) + 0.0722f * linear(c.blueF());
    };
    // Ratio from 1 (equal luminance) to 21 (black against white).
    const auto contrast = [](float a, float b) { return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f); };
    // Black and white; and the grey halfway between them in contrast, for a
    // corner that touches both something near black and something light (a
    // letter of a note and the note's ground), which neither of the two can.
    const std::array<QColor, 3> candidates{QColor(Qt::black), QColor(Qt::white), QColor(0x76, 0x76, 0x76)};
    QColor best = candidates[0];
    float bestLeast = 0;
    for (const QColor &candidate : candidates) {
        const float own = luminance(candidate);
        // Starts at the maximum ratio, so with an empty span every candidate scores 21 and black
        // wins.
        float least = 21.0f;
        for (const QColor &c : touching)
            least = std::min(least, contrast(own, luminance(c)));
        // Strict comparison: on a tie the earlier candidate, in black, white, grey order, is kept.
        if (least > bestLeast) {
            best = candidate;
            bestLeast = least;
        }
    }
    return best;
}

int DialFace::add(DialElement element)
{
    // Throws before either container changes, so the hash and the vector stay in step.
    if (m_index.contains(element.name))
        throw std::logic_error("duplicate dial element " + element.name.toStdString());
    // The size before the push is the new element's index.
    const int index = int(m_elements.size());
    m_index.insert(element.name, index);
    m_elements.push_back(std::move(element));
    ++m_staticRevision;
    return index;
}

int DialFace::indexOf(QStringView name) const
{
    return m_index.value(name.toString(), -1);
}

int DialFace::checkedIndex(QStringView name) const
{
    const int index = indexOf(name);
    if (index < 0)
        throw std::logic_error("no dial element " + name.toString().toStdString());
    return index;
}

const DialElement &DialFace::element(QStringView name) const
{
    return m_elements[size_t(checkedIndex(name))];
}

QRectF DialFace::bounds(const DialElement &e)
{
    if (e.kind == DialElement::Kind::Line) {
        // Half the pen and the edge on every side, and one pixel more for
        // the way whole pixels are picked for a thin line.
        const double pad = (e.penWidth / 2.0 + e.edgePx + 1.0) * kTwipsPerPixel;
        // For a 1-pixel pen with no edge, the pad is 0.5 + 0 + 1 = 1.5 pixels, in twips, on each
        // side.
        return QRectF(QPointF(std::min(e.x1, e.x2), std::min(e.y1, e.y2)),
                      QPointF(std::max(e.x1, e.x2), std::max(e.y1, e.y2)))
            .adjusted(-pad, -pad, pad, pad);
    }
    // Boxes ignore penWidth and get only this one-pixel margin.
    const double pad = kTwipsPerPixel;  // the outline's pixel
    return QRectF(e.left, e.top, e.width, e.height).adjusted(-pad, -pad, pad, pad);
}

void DialFace::touched(int index, const QRectF &before)
{
    const DialElement &e = m_elements[size_t(index)];
    // Live elements are repainted every time, so their changes leave the cached picture valid.
    if (!e.live) {
        ++m_staticRevision;
    }
    // A colour change adds one rectangle; a move adds both the old and the new area.
    m_dirty.push_back(before);
    const QRectF after = bounds(e);
    if (after != before)
        m_dirty.push_back(after);
}

void DialFace::setVisible(int index, bool visible)
{
    DialElement &e = m_elements[size_t(index)];
    if (e.visible == visible)
        return;
    const QRectF before = bounds(e);
    e.visible = visible;
    touched(index, before);
}

void DialFace::setColour(int index, const QColor &colour)
{
    DialElement &e = m_elements[size_t(index)];
    if (e.colour == colour)
        return;
    const QRectF before = bounds(e);
    e.colour = colour;
    touched(index, before);
}

void DialFace::setFill(int index, const QColor &fill)
{
    DialElement &e = m_elements[size_t(index)];
    if (e.fill == fill)
        return;
    const QRectF before = bounds(e);
    e.fill = fill;
    touched(index, before);
}

void DialFace::setDotted(int index, bool dotted)
{
    DialElement &e = m_elements[size_t(index)];
    if (e.dotted == dotted)
        return;
    const QRectF before = bounds(e);
    e.dotted = dotted;
    touched(index, before);
}

void DialFace::setLeft(int index, int left)
{
    DialElement &e = m_elements[size_t(index)];
    if (e.left == left)
        return;
    const QRectF before = bounds(e);
    e.left = left;
    // A hidden element is not recorded when it moves; setVisible later records its bounds at the
    // new place.
    if (e.visible)
        touched(index, before);
}

void DialFace::setLine(int index, float x1, float y1, float x2, float y2)
{
    DialElement &e = m_elements[size_t(index)];
    if (e.x1 == x1 && e.y1 == y1 && e.x2 == x2 && e.y2 == y2)
        return;
    const QRectF before = bounds(e);
    e.x1 = x1;
    e.y1 = y1;
    e.x2 = x2;
    e.y2 = y2;
    if (e.visible)
        touched(index, before);
}

std::vector<QRectF> DialFace::takeDirty()
{
    // Leaves m_dirty empty, so each change is handed over once.
    return std::exchange(m_dirty, {});
}
