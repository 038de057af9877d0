#include "dial.h"

#include "face.h"
#include "dialface.h"
#include "markers.h"
#include "notes.h"
#include "palette.h"
#include "pointer.h"
#include "radiosignal.h"
#include "transmission.h"

Dial makeDial(const LicencePlan &plan)
{
    Dial dial;
    DialFace &face = dial.face;
    DialHandles &handles = dial.handles;
    addBacklight(face);
    addNotesUnderLines(face, handles, plan);
    addFaceLines(face, handles, plan);
    addMarkers(face, handles);
    addNotesOverLines(face, handles, plan);
    addPointer(face, handles);
    addTxPointer(face, handles);
    addRowCaptionsAndTitle(face);
    return dial;
}

void applyStatus(Dial &dial, MarkerMemory &memory, const RadioStatus &status)
{
    placePointer(dial, status);
    updateNotes(dial, status);
    updateMarkers(dial, memory, status);
}

void changePlan(Dial &dial, const LicencePlan &plan, const std::optional<RadioStatus> &lastStatus)
{
    Dial fresh = makeDial(plan);
    layoutDial(fresh.face, plan);
    if (dial.colourBlind)
        useColourBlindPalette(fresh);
    DialFace &face = fresh.face;
    const DialFace &old = dial.face;
    face.setVisible(u"Image1", old.element(u"Image1").visible);
    const DialElement &pointer = old.element(dial.handles.pointer);
    face.setLine(fresh.handles.pointer, pointer.x1, pointer.y1, pointer.x2, pointer.y2);
    const DialElement &txPointer = old.element(dial.handles.txPointer);
    face.setLine(fresh.handles.txPointer, txPointer.x1, txPointer.y1, txPointer.x2, txPointer.y2);
    face.setVisible(fresh.handles.txPointer, txPointer.visible);
    for (size_t r = 0; r < fresh.handles.markers.size(); ++r) {
        for (const auto member : {&RowMarkers::cw, &RowMarkers::other}) {
            const DialElement &marker = old.element(dial.handles.markers[r].*member);
            face.setLeft(fresh.handles.markers[r].*member, marker.left);
            face.setVisible(fresh.handles.markers[r].*member, marker.visible);
        }
    }
    if (lastStatus)
        updateNotes(fresh, *lastStatus);
    face.takeDirty();
    dial = std::move(fresh);
}

void showClassPrivileges(Dial &dial, int classIndex)
{
    // A quarter of the colour over what lies behind: the backlight's light
    // grey or the frame's grey shows through, and the segment is still there.
    constexpr int kFaintAlpha = 64;
    for (const SegmentHandle &segment : dial.handles.segments) {
        const bool usable = classIndex < 0 || (segment.classes & classBit(classIndex));
        // Dotted in every palette: the pattern tells a segment the class may
        // not use from one it may without telling one colour from another.
        dial.face.setDotted(segment.element, !usable);
        if (dial.colourBlind) {
            // Faint by its pattern alone, in its full colour: a colour blended
            // toward the backlight loses the little that tells it apart.
            dial.face.setColour(segment.element, colourBlindLegendColour(segment.legend));
            continue;
        }
        QColor colour = QColor::fromRgb(QRgb(segment.colour));
        if (!usable)
            colour.setAlpha(kFaintAlpha);
        dial.face.setColour(segment.element, colour);
    }
}

PrivilegeVerdict judgePrivileges(const LicencePlan &plan, int classIndex, const RadioStatus &status)
{
    return judgeTransmission(plan, classIndex, transmissionOf(status));
}
