#include "pointer.h"

#include "bandrows.h"
#include "transmission.h"
#include "twips.h"

#include <cmath>

namespace {

const QColor kPointerRed{0xFF, 0x00, 0x00};
constexpr int kPointerPenWidth = 2;  // pixels
// No one colour keeps a contrast of 3:1 with everything the pointer crosses
// (the light backlight, the frame's grey with the lights off, black and blue
// segments, the notes, the markers), least of all as eyes without one kind
// of cone see them; red is as light as the frame's grey. A pixel's edge each
// side, black on light ground and white on dark, does.
constexpr int kPointerEdgePx = 1;

// Before the radio has answered the pointer stands on 30 m at 10.142 MHz.
constexpr int kInitialRow = 3;
constexpr double kInitialMHz = 10.142;

// The pointer's arithmetic works in whole-scale twips per MHz and halves it on
// the 10 m rows, which are drawn at half the scale of the others.
constexpr double kPointerTwipsPerMHz = 20000.0;
constexpr double kFullScale = 1.0;

// The radio's 160 m and 80 m band codes choose their row whatever the
// frequency says; from 40 m up the frequency alone decides.
constexpr std::uint8_t kBandCode160m = 4;
constexpr std::uint8_t kBandCode80m = 8;
constexpr int kRow160m = 0;
constexpr int kRow80m = 1;
constexpr int kFirstRowByFrequency = 2;

std::optional<int> pointerRow(const RadioStatus &status)
{
    if (status.bandCode == kBandCode160m)
        return kRow160m;
    if (status.bandCode == kBandCode80m)
        return kRow80m;
    // 29.0 MHz ends one 10 m row and starts the next; the first row tested wins.
    for (int r = kFirstRowByFrequency; r < int(kBandRows.size()); ++r) {
        const BandRow &row = kBandRows[size_t(r)];
        if (row.startMHz <= status.frequencyMHz && status.frequencyMHz <= row.endMHz)
            return r;
    }
    return std::nullopt;
}

} // namespace

PointerPlace pointerPlace(const RadioStatus &status)
{
    PointerPlace place;
    place.row = pointerRow(status);
    double scale = kFullScale;
    double diff = 0.0;
    if (place.row) {
        const BandRow &row = kBandRows[size_t(*place.row)];
        scale = row.twipsPerMHz / kPointerTwipsPerMHz;
        diff = status.frequencyMHz - row.startMHz;
    }
    place.x = float(scale * (diff * kPointerTwipsPerMHz) + kScaleLeft);
    return place;
}

void addPointer(DialFace &dial, DialHandles &handles)
{
    const float x = float(xForFrequency(kBandRows[kInitialRow], kInitialMHz));
    DialElement line;
    line.name = kPointerName.toString();
    line.kind = DialElement::Kind::Line;
    line.x1 = x;
    line.x2 = x;
    line.y1 = float(pointerTop(kInitialRow));
    line.y2 = float(pointerBottom(kInitialRow));
    line.colour = kPointerRed;
    line.penWidth = kPointerPenWidth;
    line.edgePx = kPointerEdgePx;
    line.live = true;
    handles.pointer = dial.add(std::move(line));
}

void placePointer(Dial &dial, const RadioStatus &status)
{
    const PointerPlace place = pointerPlace(status);
    const int pointer = dial.handles.pointer;

    // With no row the pointer keeps its y: it stays in the row it was in.
    const DialElement &line = dial.face.element(pointer);
    float y1 = line.y1;
    float y2 = line.y2;
    if (place.row) {
        const int r = *place.row;
        y1 = float(pointerTop(r));
        y2 = float(pointerBottom(r));
        // The pointer stands where this band and mode class's marker would.
        const RowMarkers &markers = dial.handles.markers[size_t(r)];
        dial.face.setVisible(status.modeClass == kModeCw ? markers.cw : markers.other, false);
    }
    dial.face.setLine(pointer, place.x, y1, place.x, y2);
}

void addTxPointer(DialFace &dial, DialHandles &handles)
{
    const DialElement &first = dial.element(handles.pointer);
    DialElement line = first;
    line.name = kTxPointerName.toString();
    // Dotted tells it from the first pointer in every palette, whatever its
    // colour; the first pointer's edge frames it and fills its gaps.
    line.dotted = true;
    line.visible = false;
    handles.txPointer = dial.add(std::move(line));
}

std::optional<PointerPlace> txPointerPlace(const RadioStatus &status, const Transmission &transmission)
{
    if (!transmission.elsewhere() || transmission.source == Transmission::Source::Unknown)
        return std::nullopt;
    RadioStatus sent = status;
    sent.frequencyMHz = transmission.frequencyMHz;
    const PointerPlace listening = pointerPlace(status);
    // The 160 m and 80 m rows go by the radio's band code, which is the
    // listening VFO's: the transmit frequency gets the code of its own row.
    const auto within = [&](int r) {
        const BandRow &row = kBandRows[size_t(r)];
        return row.startMHz <= sent.frequencyMHz && sent.frequencyMHz <= row.endMHz;
    };
    sent.bandCode = within(kRow160m) ? kBandCode160m : within(kRow80m) ? kBandCode80m : 0;
    const PointerPlace place = pointerPlace(sent);
    if (!place.row)
        return std::nullopt;
    if (place.row == listening.row && std::abs(place.x - listening.x) < kTwipsPerPixel)
        return std::nullopt;
    return place;
}

void placeTxPointer(Dial &dial, const RadioStatus &status, const Transmission &transmission)
{
    const int tx = dial.handles.txPointer;
    const std::optional<PointerPlace> place = txPointerPlace(status, transmission);
    if (!place) {
        dial.face.setVisible(tx, false);
        return;
    }
    const int r = *place->row;
    dial.face.setColour(tx, dial.face.element(dial.handles.pointer).colour);
    dial.face.setLine(tx, place->x, float(pointerTop(r)), place->x, float(pointerBottom(r)));
    dial.face.setVisible(tx, true);
}
