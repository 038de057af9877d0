#pragma once

#include "face.h"

#include <QString>

#include <vector>

// The right edge of the dial's text, in twips: the backlight's right edge.
// No caption reaches past it.
constexpr int kDialRight = 10800;

// One figure of the scale under a row, in twips: its box's left edge, a
// little left of the frequency it names, and its width.
struct ScaleCaption
{
    int row;
    QString text;  // "3.525"
    int left;
    int width;
};

// The scale's figures for the segments the dial draws (faceSegments of the
// plan it shows), row by row in kBandRows' order, left to right within a
// row. Segments exactly the built-in US plan's get the US dial's own scale;
// any others get the ends of their row and of the segments that lie inside
// the row, then the figures of the row's ticks (every kTickPitch), each
// under its frequency, leaving out a segment end that would sit on a
// neighbour and a tick's figure that would sit on any figure kept. The widths of those are measured in the scale's font,
// which needs a QGuiApplication.
std::vector<ScaleCaption> scaleCaptions(const std::vector<FaceSegment> &segments);

// The MHz figure a caption shows for a frequency: trailing zeros removed,
// at least one decimal ("3.5", "18.068", "29.0").
QString scaleFigure(qint64 hz);
