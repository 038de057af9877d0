#pragma once

#include "dial.h"
#include "dialface.h"
#include "radiostatus.h"

// The plan's band-plan notes (the US plan's 49), hidden until the radio's
// frequency lies in a note's range. Each adds its notes in front of the
// elements already there and keeps their handles, in the plan's order.
void addNotesUnderLines(DialFace &dial, DialHandles &handles, const LicencePlan &plan);  // lblData1, lblData4, lblCWDX1
void addNotesOverLines(DialFace &dial, DialHandles &handles, const LicencePlan &plan);   // the others

// Shows every note whose range holds status.frequencyMHz and hides every
// other; every note is set on every call. Band code and pointer play no part.
void updateNotes(Dial &dial, const RadioStatus &status);
