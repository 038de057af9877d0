#include "dial.h"

#include "face.h"
#include "markers.h"
#include "notes.h"
#include "pointer.h"

Dial makeDial()
{
    Dial dial;
    DialFace &face = dial.face;
    DialHandles &handles = dial.handles;
    addBacklight(face);
    addNotesUnderLines(face, handles);
    addFaceLines(face);
    addMarkers(face, handles);
    addNotesOverLines(face, handles);
    addPointer(face, handles);
    addRowCaptionsAndTitle(face);
    return dial;
}

void applyStatus(Dial &dial, MarkerMemory &memory, const RadioStatus &status)
{
    placePointer(dial, status);
    updateNotes(dial, status);
    updateMarkers(dial, memory, status);
}
