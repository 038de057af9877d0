#pragma once

#include "dial.h"
#include "dialface.h"

#include <QImage>

// The fixed face of the dial: licence-class segments, ticks, scale captions,
// legend, row captions, title, memory markers and the backlight. Each adds
// its elements in front of those already there; makeDial calls them in
// drawing order.
void addBacklight(DialFace &dial);             // Image1, visible
void addFaceLines(DialFace &dial);             // segments, ticks, scale captions, legend
void addMarkers(DialFace &dial, DialHandles &handles);  // the 20 memory markers, hidden
void addRowCaptionsAndTitle(DialFace &dial);   // Label63..Label72, Label76

// Puts every segment and tick line in its place. Called once at start-up.
void layoutDial(DialFace &dial);

// "Lights on/off": hides the backlight when it is shown, shows it otherwise.
void toggleBacklight(DialFace &dial);

// The backlight picture stored in the program (648 x 360), decoded once.
const QImage &backlightImage();
