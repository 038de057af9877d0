#pragma once

#include "dialface.h"

// The whole dial in its drawing order, back to front:
//   the backlight Image1;
//   the notes that lie under the lines (lblData1, lblData4, lblCWDX1);
//   the segment lines, the ticks, the scale captions and the legend;
//   the 20 memory markers, created hidden, which sit on their row's segment line;
//   the other 46 notes;
//   the pointer Line12;
//   the row captions and the title.
// The grey of Frame1 lies behind it all, and the readout and the buttons, real
// widgets, in front. Segment and tick lines get their places from layoutDial.
DialFace makeDial();
