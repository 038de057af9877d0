#include "dial.h"

#include "face.h"
#include "notes.h"
#include "pointer.h"

DialFace makeDial()
{
    DialFace dial;
    addBacklight(dial);
    addNotesUnderLines(dial);
    addFaceLines(dial);
    addMarkers(dial);
    addNotesOverLines(dial);
    addPointer(dial);
    addRowCaptionsAndTitle(dial);
    return dial;
}
