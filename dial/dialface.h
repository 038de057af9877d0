#pragma once

#include "fonts.h"

#include <QColor>
#include <QHash>
#include <QRectF>
#include <QString>
#include <QStringView>

#include <span>
#include <vector>

// A dotted line's pattern in logical pixels, from its left or top end: a
// third of it or so drawn, so that it reads as faint.
constexpr int kDottedOnPx = 2;
constexpr int kDottedOffPx = 3;

// The colour of a line's edge where it touches these pixels outside it (one
// along a side, two at a corner): black, white or a middle grey (#767676),
// whichever has the greatest contrast (WCAG 2's, from relative luminance)
// with the least contrasting of them. Against one pixel that is black on what
// is lighter than the grey where black and white contrast equally (a
// luminance of 0.179), white on what is darker, and never less than 4.58:1.
QColor edgeColourAgainst(std::span<const QColor> touching);

// One named element of the dial: a line, a label, a filled square or circle,
// or the backlight picture. Geometry is in twips inside Frame1, pen widths in
// pixels.
struct DialElement
{
    enum class Kind { Picture, Line, Label, Square, Circle };

    QString name;
    Kind kind = Kind::Line;

    // Lines: end points, kept in single precision as the display keeps them.
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Labels, shapes and the picture: the box.
    int left = 0, top = 0, width = 0, height = 0;

    QColor colour = Qt::black;  // line, text or outline colour
    QColor fill;                // shape fill or label background; invalid means transparent
    int penWidth = 1;           // pixels
    bool dotted = false;        // lines: kDottedOnPx drawn, kDottedOffPx left, along the line
    // Live horizontal and vertical lines: a frame this many pixels wide round
    // the line, which also fills the gaps between a dotted line's dots, each
    // pixel in edgeColourAgainst what it touches outside, so that the line
    // stands out from whatever it crosses, whatever its own colour.
    int edgePx = 0;
    bool visible = true;

    QString text;
    DialFont font = DialFont::Default;
    Qt::Alignment alignment = Qt::AlignLeft;

    // Elements the ticks move or switch (pointer, notes, markers) are painted
    // on every repaint; the others are drawn once into a cached picture.
    bool live = false;
};

// The whole dial as data, in drawing order from back to front. The tick
// changes elements through the setters, which collect the area that needs
// repainting; the widget that paints the dial only reads.
class DialFace
{
public:
    DialFace() = default;

    // Appends an element in front of all earlier ones and returns its index,
    // which stays its handle for the dial's life. Names are unique.
    int add(DialElement element);

    int indexOf(QStringView name) const;  // -1 when there is none
    const DialElement &element(int index) const { return m_elements[size_t(index)]; }
    const DialElement &element(QStringView name) const;
    const std::vector<DialElement> &elements() const { return m_elements; }

    void setVisible(int index, bool visible);
    void setVisible(QStringView name, bool visible) { setVisible(checkedIndex(name), visible); }
    void setLeft(int index, int left);
    void setColour(int index, const QColor &colour);
    void setFill(int index, const QColor &fill);
    void setDotted(int index, bool dotted);
    void setLine(int index, float x1, float y1, float x2, float y2);
    // Moves a line or box by name without touching anything else (start-up layout).
    void setLine(QStringView name, float x1, float y1, float x2, float y2)
    {
        setLine(checkedIndex(name), x1, y1, x2, y2);
    }

    // The area in twips that changed since the last call, one rectangle per change.
    std::vector<QRectF> takeDirty();
    // Bumped whenever an element that is not live changes: the cached picture is stale.
    int staticRevision() const { return m_staticRevision; }

    // What an element covers in twips, including its pen.
    static QRectF bounds(const DialElement &element);

private:
    int checkedIndex(QStringView name) const;
    void touched(int index, const QRectF &before);

    std::vector<DialElement> m_elements;
    QHash<QString, int> m_index;
    std::vector<QRectF> m_dirty;
    int m_staticRevision = 0;
};
