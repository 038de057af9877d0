#pragma once

#include "dial.h"
#include "dialface.h"
#include "radiostatus.h"

#include <QStringView>

#include <optional>

inline constexpr QStringView kPointerName{u"Line12"};
inline constexpr QStringView kTxPointerName{u"TxPointer"};

struct Transmission;

// The red pointer Line12, at x 1200 from y 2160 to 2640 before the first
// answer, in front of the elements already there; keeps its handle. Two
// pixels wide with an edge of one pixel each side and at each end, black or
// white against what lies beside it (DialElement::edgePx, edgeColourAgainst).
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

// The second pointer, TxPointer: as long as the first, dotted, hidden until
// the radio transmits somewhere else than where it listens; in front of the
// first, so that where the two meet the dots show.
void addTxPointer(DialFace &dial, DialHandles &handles);

// Where the second pointer goes: the transmitted signal's frequency (split's
// other VFO, the transmit clarifier's offset, WSJT-X's lowest tone) on its
// band's row, in the first pointer's colour. Nothing, and the second pointer
// hidden, while the radio transmits where it listens, when its row cannot be
// told, or when it would stand less than a pixel from the first pointer
// (WSJT-X's tones lie within the passband: a few hundred Hz are no pixel on
// most rows).
std::optional<PointerPlace> txPointerPlace(const RadioStatus &status, const Transmission &transmission);
void placeTxPointer(Dial &dial, const RadioStatus &status, const Transmission &transmission);
