#pragma once

#include "dial.h"
#include "plan.h"
#include "radiostatus.h"

#include <QString>

#include <optional>

// What a sighted operator sees at the pointer, said in words for a screen
// reader: the frequency to the kilohertz and the band ("14.230 MHz, 20 m"),
// who may send what on the segment there, the band-plan notes shown, and,
// with a class chosen, its verdict (the status line's text, or that the
// signal is inside the class's privileges). To the kilohertz, so that the
// words change when what the eye sees changes, not with every few hertz.
// classIndex: the plan's class, or -1 for none. verdict: the status line's
// privilege text, empty when the signal is inside. spots: a last sentence
// about the stations spotted on the band ("Spots on 20 m: ..."), empty for none.
QString describeDial(const Dial &dial, const LicencePlan &plan, const std::optional<RadioStatus> &status,
                     int classIndex, const QString &verdict, const QString &spots = {});
