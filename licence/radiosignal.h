#pragma once

#include "plan.h"

#include <QStringView>

#include <optional>

// What the radio would send now: its emission family and the stretch of
// spectrum the signal occupies, in whole Hz.
struct RadioSignal
{
    Emission emission = Emission::Cw;
    HzRange occupied;
};

// How a mode's signal lies around the dial frequency.
enum class Sideband {
    Lower,   // below it: LSB
    Upper,   // above it: USB
    Centre,  // around it: CW, RTTY, AM, FM
};

struct ModeShape
{
    Emission emission;
    Sideband side;
    int widthHz;  // when the source tells no passband
};

// The shape of a mode's signal by its name, as the FT-1000D's status or
// rigctld's "m" names it (LSB, USB, CW, CWR, RTTY, PKTUSB, ...; any case), or
// nothing for a mode whose emission cannot be told ("unknown", FAX, ...).
std::optional<ModeShape> modeShape(QStringView mode);

// The signal at a dial frequency in a mode; passbandHz, when the source
// reports one above zero, is its width. Nothing when the mode is not known.
std::optional<RadioSignal> radioSignal(double frequencyMHz, QStringView mode,
                                       std::optional<int> passbandHz);
