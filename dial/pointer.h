#pragma once

#include "dial.h"
#include "dialface.h"
#include "radiostatus.h"

#include <QStringView>

#include <optional>

inline constexpr QStringView kPointerName{u"Line12"};

// The red pointer Line12, at x 1200 from y 2160 to 2640 before the first
// answer, in front of the elements already there; keeps its handle.
void addPointer(DialFace &dial, DialHandles &handles);

// Where the pointer goes for one status: the row it stands in, or none when
// the row cannot be told (the pointer then keeps its y), and its x in twips in
// single precision, as the line keeps it. Rows 0 and 1 are chosen by band code
// alone and the others by frequency alone, so x may lie far outside the row's
// scale (band code 4 at 160 MHz is near x 3.2 million); it is never clamped.
struct PointerPlace
{
    std::optional<int> row;
    float x = 0;
};
PointerPlace pointerPlace(const RadioStatus &status);

// Moves the pointer to the radio's frequency on the row of its band, and hides
// the memory marker of that row for the radio's mode class. With no row, the
// pointer goes to x 360 and stays in the row it was in. Never clamps.
void placePointer(Dial &dial, const RadioStatus &status);
