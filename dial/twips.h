#pragma once

#include <QRect>
#include <QRectF>

// Positions in the windows are kept in twips, 1/1440 inch: 15 twips are one
// pixel at 96 dots per inch. Qt's device pixel ratio takes it from there.
constexpr int kTwipsPerPixel = 15;

constexpr double twipsToPixels(double twips) { return twips / kTwipsPerPixel; }

// Real widgets sit on whole logical pixels.
inline int twipsToWholePixels(int twips) { return qRound(double(twips) / kTwipsPerPixel); }

inline QRect twipsToWidgetRect(int left, int top, int width, int height)
{
    return {twipsToWholePixels(left), twipsToWholePixels(top), twipsToWholePixels(width),
            twipsToWholePixels(height)};
}
