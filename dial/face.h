#pragma once

#include "dial.h"
#include "dialface.h"

#include "plan.h"

#include <QImage>
#include <QString>

#include <vector>

// A tick every 0.1 MHz (0.2 MHz on the 10 m rows, whose scale is half as
// wide), and one at the row's end wherever that falls.
constexpr int kTickPitch = 2000;  // twips

// The fixed face of the dial: licence-class segments, ticks, scale captions,
// legend, row captions, title, memory markers and the backlight. Each adds
// its elements in front of those already there; makeDial calls them in
// drawing order.
void addBacklight(DialFace &dial);             // Image1, visible
// segments, ticks, scale captions and the legend, as the plan has them
void addFaceLines(DialFace &dial, DialHandles &handles, const LicencePlan &plan);
void addMarkers(DialFace &dial, DialHandles &handles);  // the 20 memory markers, hidden
void addRowCaptionsAndTitle(DialFace &dial);   // Label63..Label72, Label76

// The licence-class segments a plan makes, row by row, left to right: one for
// each stretch of a row where the same classes may send the same emissions,
// thick where phone may be sent, in the colour of the legend entry for its
// classes. Named ln, the band, cw or ph (cw2 for a second thin one of the same
// classes on the row), and after an underscore the legend entry's key.
struct FaceSegment
{
    QString name;
    int row;
    HzRange range;
    ClassSet classes;
    bool phone;
    quint32 colour;  // 0xRRGGBB
    int legend;      // index of its legend entry in the plan
};
std::vector<FaceSegment> faceSegments(const LicencePlan &plan);

// Puts every segment and tick line in its place. Called once at start-up.
void layoutDial(DialFace &dial, const LicencePlan &plan = usPlan());

// "Lights on/off": hides the backlight when it is shown, shows it otherwise.
void toggleBacklight(DialFace &dial);

// The backlight picture stored in the program (648 x 360), decoded once.
const QImage &backlightImage();
