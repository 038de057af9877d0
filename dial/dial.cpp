#include "dial.h"

#include "face.h"
#include "markers.h"
#include "notes.h"
#include "pointer.h"
#include "signal.h"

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
    addRowCaptionsAndTitle(face);
    return dial;
}

void applyStatus(Dial &dial, MarkerMemory &memory, const RadioStatus &status)
{
    placePointer(dial, status);
    updateNotes(dial, status);
    updateMarkers(dial, memory, status);
}

void showClassPrivileges(Dial &dial, int classIndex)
{
    // A quarter of the colour over what lies behind: the backlight's light
    // grey or the frame's grey shows through, and the segment is still there.
    constexpr int kFaintAlpha = 64;
    for (const SegmentHandle &segment : dial.handles.segments) {
        const bool usable = classIndex < 0 || (segment.classes & (ClassSet(1) << classIndex));
        QColor colour = QColor::fromRgb(QRgb(segment.colour));
        if (!usable)
            colour.setAlpha(kFaintAlpha);
        dial.face.setColour(segment.element, colour);
    }
}

PrivilegeVerdict judgePrivileges(const LicencePlan &plan, int classIndex, const RadioStatus &status)
{
    static const std::vector<DialBand> bands = [] {
        std::vector<DialBand> list;
        for (const BandRow &r : kBandRows)
            list.push_back({{hzFromMHz(r.startMHz), hzFromMHz(r.endMHz)},
                            QStringLiteral("%1 m").arg(QLatin1StringView(r.caption))});
        return list;
    }();
    return judgeSignal(plan, classIndex, bands, status.frequencyMHz, status.mode,
                       radioSignal(status.frequencyMHz, status.mode, status.passbandHz));
}
