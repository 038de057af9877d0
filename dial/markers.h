#pragma once

#include "dial.h"
#include "radiostatus.h"

#include <QString>

#include <cstdint>

// What the previous completed tick saw, so that the band and mode class just
// left can get their marker.
struct MarkerMemory
{
    QString lastMode = QStringLiteral("cw");
    std::uint8_t lastBandCode = 99;  // no row has it: the first tick drops nothing
    std::int16_t lastPointerX = -100;
};

// Start-up: the memory to its start values, all 20 markers hidden.
void resetMarkers(Dial &dial, MarkerMemory &memory);

// End of a tick, after the pointer has moved: drops the marker of the band and
// mode class just left at the pointer's last x - 60, then remembers this tick.
void updateMarkers(Dial &dial, MarkerMemory &memory, const RadioStatus &status);

// The pointer's x as the memory keeps it: whole twips, halves to the even
// neighbour (360.5 -> 360, 361.5 -> 362), saturated to -32768..32767. Only a
// band code of 4 or 8 with a frequency far off its row puts the pointer
// outside that range; the marker then lands at the edge of what the memory
// can hold rather than the tick failing.
std::int16_t rememberedPointerX(float x);

// The left edge of a marker dropped where the pointer stood, 60 twips to its
// left so that the 135-twip circle sits about centred on the spot. Computed
// in int and saturated to the 16-bit range like the memory.
std::int16_t droppedMarkerLeft(std::int16_t lastPointerX);
