#pragma once

#include "dialface.h"
#include "spottags.h"
#include "twips.h"

#include <QFrame>
#include <QPixmap>
#include <QRegion>
#include <QTransform>

#include <memory>
#include <vector>

// Frame1: the grey frame that holds the dial, the readout and the buttons.
// It paints the dial's elements in their order through one twips-to-pixels
// transform. Runs of fixed elements are drawn once into pixmaps at the
// screen's device pixel ratio; a repaint copies those and draws only the
// elements the ticks move, and a tick repaints only the area that changed.
class DialWidget final : public QFrame
{
    Q_OBJECT

public:
    static inline const QColor kFrameGrey{0x80, 0x80, 0x80};
    // Frame1's size, which it takes when it is made; the backlight stops one
    // pixel short of its right and bottom edges.
    static constexpr QSize kSizeTwips{10815, 6615};
    static QSize pixelSize()
    {
        return {twipsToWholePixels(kSizeTwips.width()), twipsToWholePixels(kSizeTwips.height())};
    }

    // Paints a dial that the caller keeps alive for longer than the widget.
    explicit DialWidget(const DialFace &dial, QWidget *parent = nullptr);
    // Paints a dial it shares: a window whose members go before its child
    // widgets hands its dial in this way, so the frame never outlives it.
    explicit DialWidget(std::shared_ptr<const DialFace> dial, QWidget *parent = nullptr);

    // The face was made anew (another licence plan): draw all of it again.
    void faceReplaced();

    // Schedules a repaint of these areas, in twips (what DialFace::takeDirty gives).
    void repaintAreas(const std::vector<QRectF> &areas);
    // The pixels repaintAreas repaints for these areas: every pixel they touch
    // and one more all round, for the aliased edges of lines and circles.
    static QRegion pixelsToRepaint(const std::vector<QRectF> &areas);

    // The twips-to-pixels transform of all painting at today's size.
    static QTransform twipsTransform();

    // The whole dial drawn larger by this factor (1 or more), proportions kept,
    // through the same transform scaled: the frame takes pixelSize() times it
    // and its cached pictures are drawn at the screen's ratio times it, so
    // that it stays sharp. At 1 every pixel is as before.
    void setScale(qreal scale);
    qreal scale() const { return m_scale; }

    // The spots' tags, drawn in front of the whole dial (spottags.h); none,
    // and the dial is exactly its face. Outside tags are faint, or dotted in
    // the colour-blind palette, as the segments a class may not use.
    void setSpotTags(std::vector<SpotTag> tags, bool colourBlind);
    const std::vector<SpotTag> &spotTags() const { return m_spotTags; }
    // The tag under a point of the widget, or -1.
    int spotTagAt(QPointF point) const;
    // The box a tag is drawn in, in the widget's pixels.
    QRectF spotTagRect(const SpotTag &tag) const;
    // The stations WSJT-X decoded, laid out as the spots' tags are and drawn
    // in front of them: a small mark at each frequency and the call in a
    // tinted box. None, and the dial is exactly its face.
    void setDecodeTags(std::vector<SpotTag> tags);
    const std::vector<SpotTag> &decodeTags() const { return m_decodeTags; }

signals:
    // The operator clicked the tag with this index in spotTags().
    void spotTagClicked(int tag);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct Layer
    {
        int first = 0;   // index of its first element
        int last = 0;    // one past its last
        bool live = false;
        QPixmap cache;   // fixed runs only
    };

    // ratio: device pixels per pixel of the dial at today's size.
    void rebuildLayers(qreal ratio);
    QSizeF unscaledSize() const { return QSizeF(size()) / m_scale; }
    void paintElement(QPainter &painter, const DialElement &element) const;
    // A live element as the repaint draws it: its edge first, if it has one.
    void paintLive(QPainter &painter, int index) const;
    // The edge of a live line (DialElement::edgePx), each pixel in
    // edgeColourAgainst what this repaint draws behind it.
    void paintEdge(QPainter &painter, int index) const;
    void paintFrame(QPainter &painter) const;

    std::shared_ptr<const DialFace> m_shared;  // empty when the caller keeps the dial
    const DialFace &m_dial;
    std::vector<Layer> m_layers;
    int m_cachedRevision = -1;
    qreal m_cachedRatio = 0;
    QSize m_cachedSize;
    QPixmap m_backlight;        // scaled once per device pixel ratio
    std::vector<SpotTag> m_spotTags;
    bool m_spotTagsColourBlind = false;
    void paintSpotTags(QPainter &painter) const;
    std::vector<SpotTag> m_decodeTags;
    void paintDecodeTags(QPainter &painter) const;
    qreal m_scale = 1;
};
