#pragma once

#include "dialface.h"
#include "radiostatus.h"

// The 49 band-plan notes, hidden until the radio's frequency lies in a
// note's range.
void addNotesUnderLines(DialFace &dial);  // lblData1, lblData4, lblCWDX1
void addNotesOverLines(DialFace &dial);   // the other 46

// Shows every note whose range holds status.frequencyMHz and hides every
// other; every note is set on every call. Band code and pointer play no part.
void updateNotes(DialFace &dial, const RadioStatus &status);
