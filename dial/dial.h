#pragma once

#include "bandrows.h"
#include "plan.h"
#include "privileges.h"
#include "dialface.h"
#include "radiostatus.h"

#include <array>
#include <optional>

struct MarkerMemory;

// One row's two memory markers, as indices into the face.
struct RowMarkers
{
    int cw = -1;     // shown for "cw"
    int other = -1;  // shown for every other mode
};

// A band-plan note on the face, and the range it is shown for.
struct NoteHandle
{
    int element = -1;
    PlanNote note;
};

// A licence-class segment as the face drew it, for the faint look of the
// segments a chosen class may not use.
struct SegmentHandle
{
    int element = -1;
    ClassSet classes = 0;
    quint32 colour = 0;  // 0xRRGGBB, its full colour
    int legend = -1;     // its legend entry, by index
};

// The elements a tick moves or switches, as indices into the face. They are
// found as the dial is made, so that a tick, ten a second, looks nothing up
// by name; names are for people and tests.
struct DialHandles
{
    int pointer = -1;
    int txPointer = -1;  // the second pointer, where the radio transmits when elsewhere
    std::vector<NoteHandle> notes;                       // in the plan's order
    std::array<RowMarkers, kBandRows.size()> markers{};  // by row, 0 at the top
    std::vector<SegmentHandle> segments;                 // in drawing order
};

struct Dial
{
    DialFace face;
    DialHandles handles;
    // Drawn in the colour-blind friendly palette (palette.h); kept through changePlan.
    bool colourBlind = false;
};

// The whole dial in its drawing order, back to front:
//   the backlight Image1;
//   the notes that lie under the lines (lblData1, lblData4, lblCWDX1);
//   the segment lines, the ticks, the scale captions and the legend;
//   the 20 memory markers, created hidden, which sit on their row's segment line;
//   the other 46 notes;
//   the pointer Line12, and the second pointer TxPointer, hidden until the
//   radio transmits elsewhere;
//   the row captions and the title.
// The grey of Frame1 lies behind it all, and the readout and the buttons, real
// widgets, in front. Segment and tick lines get their places from layoutDial.
// The licence-class segments and the legend are the plan's.
Dial makeDial(const LicencePlan &plan = usPlan());

// What one answer from the radio does to the dial, in the one order that
// works: the pointer moves first, then the notes follow the frequency, then
// the markers, which read the pointer's new x. The main window's tick, the
// tests and the benchmarks all come through here.
void applyStatus(Dial &dial, MarkerMemory &memory, const RadioStatus &status);

// The dial made anew from another plan (its segments, legend and notes),
// keeping what the radio and the operator set on it: the backlight, the
// pointer and the memory markers; the notes follow the last status, if any.
void changePlan(Dial &dial, const LicencePlan &plan, const std::optional<RadioStatus> &lastStatus);

// The operator's own class (a class index of the plan the dial was made
// with, or -1 for none): the segments it may not use for any emission are
// drawn dotted (kDottedOnPx drawn, kDottedOffPx left) and faint, blended well
// toward what lies behind them (in the colour-blind palette dotted in their
// full colour), and the others solid in their full colour. Nothing moves.
void showClassPrivileges(Dial &dial, int classIndex);

// Whether the signal the radio sends in this status lies inside the class's
// privileges, judged against the dial's own rows (the two 10 m rows one band):
// where it transmits, when the status tells it (transmission.h).
// The main window's tick and the benchmarks come through here.
PrivilegeVerdict judgePrivileges(const LicencePlan &plan, int classIndex, const RadioStatus &status);
