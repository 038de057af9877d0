#pragma once

#include "plan.h"
#include "privileges.h"
#include "spotstore.h"
#include "spottags.h"
#include "tunerequest.h"

#include <QString>

#include <optional>
#include <vector>

// Between the spots of a node and the dial: what mode a spot is answered in,
// how the operator's licence judges it, what its tag and its words say, and
// the tuning a click on it asks for.

// The spot's mode: the one its comment names, or else where it sits in the
// plan: CW where no class of the plan may send phone, SSB where one may.
SpotMode answeredMode(const Spot &spot, const LicencePlan &plan);

// The radio's mode (Hamlib's name) the operator would answer in: CW; SSB as
// LSB below 10 MHz and USB above, as the bands use them; data as USB, the
// sideband FT8, FT4, PSK and their kin are sent on (the FT-1000D's own PKT
// mode is lower sideband, which would turn such a signal over); RTTY; AM; FM.
QString radioModeFor(const Spot &spot, const LicencePlan &plan);

// The spot as the readout's judgement would judge the operator's own signal
// there: at the spot's transmit frequency (its split, if it tells one), in
// its mode, data judged as data. No class (-1): Inside and nothing said.
PrivilegeVerdict judgeSpot(const LicencePlan &plan, int classIndex, const Spot &spot);

// What a click on the spot asks of the radio: its frequency and its mode.
TuneRequest tuningForSpot(const Spot &spot, const LicencePlan &plan);

// "K1ZZ 14025.0 CW, 2 min" and, when outside, ", outside General privileges".
QString spotWords(const Spot &spot, const LicencePlan &plan, int classIndex, qint64 nowMs);

// What a screen reader is told of the band the radio is on: "Spots on 20 m:
// K1ZZ 14025.0 CW, 2 min; JA1XYZ 14010.2 CW, 5 min, outside General
// privileges." The stations on the band of the row the pointer is on (both
// rows of 10 m), nearest to radioKHz first, at most kSpokenSpots; empty when
// the pointer is on no row or the band has none.
inline constexpr int kSpokenSpots = 8;
QString spotsOnBandWords(const std::vector<const Spot *> &spots, const LicencePlan &plan, int classIndex,
                         std::optional<int> pointerRow, double radioKHz, qint64 nowMs);

// The tags for every station in the store that lies on the dial's rows, aged
// against keptFor; ids index spots in the order given.
std::vector<SpotTagInput> spotTagInputs(const std::vector<const Spot *> &spots, const LicencePlan &plan,
                                        int classIndex, qint64 nowMs, qint64 keptForMs);
