#include "markers.h"

#include "bandrows.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kDropOffset = 60;  // twips left of the pointer's last x

constexpr double kMemoryMin = std::numeric_limits<std::int16_t>::min();
constexpr double kMemoryMax = std::numeric_limits<std::int16_t>::max();

} // namespace

std::int16_t rememberedPointerX(float x)
{
    // The pointer's x comes from a decoded frequency and is always a number;
    // a NaN has no nearest whole twip, so it is kept as the scale's left end
    // rather than left to an undefined conversion.
    if (std::isnan(x))
        return std::int16_t(kScaleLeft);
    // Round first, in double under the default round-to-nearest-even mode, and
    // only then saturate: clamping first would let 32767.6 round up out of range.
    // A float-to-integer conversion of a value out of range is undefined, so the
    // value is brought into range while still a double.
    const double rounded = std::nearbyint(double(x));
    return std::int16_t(std::clamp(rounded, kMemoryMin, kMemoryMax));
}

std::int16_t droppedMarkerLeft(std::int16_t lastPointerX)
{
    // In 16 bits, x - 60 below -32708 would wrap round to the far right of the
    // dial; the marker stays at the left edge of the range instead.
    const int left = int(lastPointerX) - kDropOffset;
    return std::int16_t(std::clamp(left, int(kMemoryMin), int(kMemoryMax)));
}

void resetMarkers(Dial &dial, MarkerMemory &memory)
{
    memory = MarkerMemory{};
    for (const RowMarkers &markers : dial.handles.markers) {
        dial.face.setVisible(markers.cw, false);
        dial.face.setVisible(markers.other, false);
    }
}

void updateMarkers(Dial &dial, MarkerMemory &memory, const RadioStatus &status)
{
    const bool bandChanged = status.bandCode != memory.lastBandCode;
    if (memory.lastMode != status.modeClass || bandChanged) {
        // A band code with no row (the start value 99 among them) has no marker
        // to drop.
        if (const auto row = rowByBandCode(memory.lastBandCode)) {
            const bool leftCw = memory.lastMode == kModeCw;
            const RowMarkers &markers = dial.handles.markers[size_t(row->index)];
            const int drop = leftCw ? markers.cw : markers.other;
            const int partner = leftCw ? markers.other : markers.cw;
            dial.face.setLeft(drop, droppedMarkerLeft(memory.lastPointerX));
            dial.face.setVisible(drop, true);
            // Only the mode class changed: the pointer now stands where the
            // partner's marker would, on the same band.
            if (!bandChanged)
                dial.face.setVisible(partner, false);
        }
    }

    memory.lastMode = status.modeClass;
    memory.lastBandCode = status.bandCode;
    memory.lastPointerX = rememberedPointerX(dial.face.element(dial.handles.pointer).x1);
}
