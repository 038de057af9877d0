#include "notes.h"

#include "bandrows.h"
#include "fonts.h"
#include "twips.h"

#include <QColor>
#include <QFontMetricsF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr int kNoteHeight = 255;  // twips
const QColor kNoteYellow{0xFF, 0xFF, 0x80};
// A note that says nothing of where it stands sits at its range's start on
// the first row that holds all of its range (or its start), as wide as its
// text and a pixel's margin each side, and never past the dial's right.
constexpr int kNoteMarginTwips = 2 * kTwipsPerPixel;
constexpr int kDialRightTwips = 10800;

std::optional<int> rowOf(const PlanNote &note)
{
    for (const BandRow &r : kBandRows) {
        if (r.startMHz <= note.fromMHz && note.toMHz <= r.endMHz)
            return r.index;
    }
    for (const BandRow &r : kBandRows) {
        if (r.startMHz <= note.fromMHz && note.fromMHz <= r.endMHz)
            return r.index;
    }
    return std::nullopt;
}

void addNote(DialFace &dial, DialHandles &handles, const PlanNote &note, int number)
{
    const std::optional<int> row = rowOf(note);
    if (!row)
        return;  // beyond every row: the dial has nowhere to show it
    DialElement label;
    label.name = note.name.isEmpty() ? QStringLiteral("lblNote%1").arg(number) : note.name;
    label.kind = DialElement::Kind::Label;
    label.left = note.left >= 0 ? note.left
                                : int(std::lround(xForFrequency(kBandRows[size_t(*row)], note.fromMHz)));
    label.top = notesTop(*row);
    label.width = note.width > 0 ? note.width
                                 : int(std::ceil(QFontMetricsF(dialFont(DialFont::Default)).horizontalAdvance(note.text)
                                                 * kTwipsPerPixel)) + 2 * kNoteMarginTwips;
    label.width = std::max(0, std::min(label.width, kDialRightTwips - label.left));
    label.height = kNoteHeight;
    label.colour = Qt::black;
    label.fill = kNoteYellow;
    label.text = note.text;
    label.font = DialFont::Default;
    label.alignment = note.centred ? Qt::AlignHCenter : Qt::AlignLeft;
    label.visible = false;  // nothing shows a note before the radio has answered
    label.live = true;
    handles.notes.push_back({dial.add(std::move(label)), note});
}

} // namespace

void addNotesUnderLines(DialFace &dial, DialHandles &handles, const LicencePlan &plan)
{
    for (size_t i = 0; i < plan.notes.size(); ++i) {
        if (plan.notes[i].underLines)
            addNote(dial, handles, plan.notes[i], int(i) + 1);
    }
}

void addNotesOverLines(DialFace &dial, DialHandles &handles, const LicencePlan &plan)
{
    for (size_t i = 0; i < plan.notes.size(); ++i) {
        if (!plan.notes[i].underLines)
            addNote(dial, handles, plan.notes[i], int(i) + 1);
    }
}

void updateNotes(Dial &dial, const RadioStatus &status)
{
    for (const NoteHandle &note : dial.handles.notes)
        dial.face.setVisible(note.element, note.note.holds(status.frequencyMHz));
}
