#include "palette.h"

QColor colourBlindLegendColour(int legend)
{
    const auto &colours = ColourBlindPalette::kLegend;
    return QColor::fromRgb(colours[size_t(std::max(legend, 0)) % colours.size()]);
}

void useColourBlindPalette(Dial &dial)
{
    dial.colourBlind = true;
    DialFace &face = dial.face;
    for (const SegmentHandle &segment : dial.handles.segments)
        face.setColour(segment.element, colourBlindLegendColour(segment.legend));
    // The legend's squares are the face's only squares, in the legend's order.
    int legend = 0;
    for (int i = 0; i < int(face.elements().size()); ++i) {
        if (face.element(i).kind == DialElement::Kind::Square)
            face.setFill(i, colourBlindLegendColour(legend++));
    }
    for (const RowMarkers &row : dial.handles.markers) {
        face.setFill(row.cw, QColor::fromRgb(ColourBlindPalette::kCwMarker));
        face.setFill(row.other, QColor::fromRgb(ColourBlindPalette::kOtherMarker));
    }
    face.setColour(dial.handles.pointer, QColor::fromRgb(ColourBlindPalette::kPointer));
    face.setColour(dial.handles.txPointer, QColor::fromRgb(ColourBlindPalette::kPointer));
}
