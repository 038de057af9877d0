#pragma once

#include "dial.h"
#include "dialface.h"
#include "radiostatus.h"

// The 49 band-plan notes, hidden until the radio's frequency lies in a
// note's range. Each adds its notes in front of the elements already there
// and keeps their handles.
void addNotesUnderLines(DialFace &dial, DialHandles &handles);  // lblData1, lblData4, lblCWDX1
void addNotesOverLines(DialFace &dial, DialHandles &handles);   // the other 46

// Shows every note whose range holds status.frequencyMHz and hides every
// other; every note is set on every call. Band code and pointer play no part.
void updateNotes(Dial &dial, const RadioStatus &status);
