#pragma once

#include "dial.h"

#include <QColor>

#include <array>

// The dial in colours that eyes without one kind of cone still tell apart.
//
// The face's own segment colours (green, blue, black, magenta) fall together
// for about one man in twelve: under protanopia magenta and blue both look
// blue, and faint blue and faint magenta become one. The face leans on them
// only to tell the legend's entries apart: the segments the operator's class
// may not use are dotted, the markers are dark enough to stand apart from
// every segment, and the pointer has an edge. This palette is for an operator
// who would rather tell the entries apart by colour too. It was chosen so
// that every pair of its seven colours, and each of them against the
// backlight's field (#D4D8D7) and the frame's grey (#808080), stays at least
// 20 apart in CIEDE2000 as seen with normal vision and as simulated for
// protanopia, deuteranopia and tritanopia (Machado, Oliveira and Fernandes,
// "A Physiologically-based Model for Simulation of Color Vision Deficiency",
// IEEE TVCG 15(6), 2009, severity 1.0, applied to linear sRGB). The segments
// and the pointer also keep a contrast of 3:1 or more with the backlight's
// field, so that the thin lines show;
// the pointer's black or white edge (DialElement::edgePx) keeps 3:1 with
// everything else it crosses, the black segments and the frame's grey too.
// The faint segments keep their colour and are told by their dotted pattern
// instead, since a colour blended toward the backlight loses what tells it
// apart. tst_dialpalette measures all of this from the colours drawn.
struct ColourBlindPalette
{
    // By legend entry, top to bottom: the narrowest privilege first, as the
    // built-in plans order them (Extra; Extra and Advanced; all but the
    // beginners; everyone).
    static constexpr std::array<QRgb, 4> kLegend{
        qRgb(0x33, 0x88, 0x00),  // green
        qRgb(0x11, 0x11, 0x77),  // navy
        qRgb(0x11, 0x00, 0x11),  // black
        qRgb(0x88, 0x11, 0xEE),  // violet
    };
    static constexpr QRgb kPointer = qRgb(0x66, 0x11, 0x00);      // dark red
    static constexpr QRgb kCwMarker = qRgb(0x77, 0xAA, 0xFF);     // light blue
    static constexpr QRgb kOtherMarker = qRgb(0xFF, 0xBB, 0x77);  // light orange
};

// The palette's colour for a legend entry (by index; past the fourth, the
// palette starts again, which no built-in plan needs).
QColor colourBlindLegendColour(int legend);

// Draws the legend squares, the segments, the markers and the pointer of a
// freshly made dial in the palette, and marks the dial so that the faint
// segments of a class (showClassPrivileges) and a new plan (changePlan) keep
// to it. The way back to the face's own colours is a dial made anew.
void useColourBlindPalette(Dial &dial);
