#pragma once

#include "plan.h"
#include "privileges.h"
#include "radiosignal.h"
#include "radiostatus.h"
#include "wsjtxmessage.h"

#include <QString>

#include <optional>

// Where the operator's signal goes, which is what the rules bind: the radio
// listens on one frequency and may send on another (split, the transmit
// clarifier), and a program that makes the audio (WSJT-X) knows exactly
// where within the passband its tones go.
struct Transmission
{
    enum class Source {
        Listening,  // where the radio listens: nothing else is known
        Split,      // the other VFO
        Clarifier,  // where it listens, moved by the transmit clarifier
        Unknown,    // split is on, and the other VFO has not been read yet
        Wsjtx,      // WSJT-X's tones: the dial plus its Tx offset, as wide as its mode
    };
    Source source = Source::Listening;
    double frequencyMHz = 0.0;  // the carrier, as the dial shows a frequency
    QString mode;               // the radio's mode there
    std::optional<RadioSignal> signal;  // nothing: what the mode sends cannot be told
    int clarifierHz = 0;        // Clarifier: the offset
    std::uint32_t txDfHz = 0;   // Wsjtx: the offset of its lowest tone
    bool transmitting = false;  // the radio says it is transmitting now

    // It goes somewhere else than where the radio listens.
    bool elsewhere() const { return source != Source::Listening; }
};

// Where the radio's signal goes, from what its source tells of the
// transmitter; without that, where it listens.
Transmission transmissionOf(const RadioStatus &status);

// The width of a WSJT-X mode's emission in Hz, by its mode and submode;
// nothing for a mode whose width is not known here.
std::optional<double> wsjtxEmissionHz(const WsjtxStatus &status);

// With WSJT-X's Status (one whose dial agrees with the radio's): its tones,
// from the dial plus its Tx offset, as wide as its mode, on the side of the
// carrier the radio's sideband puts them. A mode whose width is not known, or
// a radio mode that is no sideband, keeps the radio's own transmission.
Transmission transmissionOf(const RadioStatus &status, const std::optional<WsjtxStatus> &wsjtx);

// "14.160 MHz", "14.0755 MHz": three decimals as band plans write them, more
// where the 10 Hz steps need them.
QString megahertzText(double frequencyMHz);

// How the status line names a signal that goes elsewhere: "transmitting on
// 14.160 MHz USB (split)", "transmitting on 7.0712 MHz CW (clarifier +1.20
// kHz)"; empty when it goes where the radio listens.
QString transmissionText(const Transmission &transmission);

// The dial's bands as the judgement names them (the two 10 m rows one band).
const std::vector<DialBand> &dialBands();

// The transmitted signal judged against the class's privileges (judgeSignal):
// only where it goes counts, so a radio that listens outside and sends
// inside is not warned. Where it goes elsewhere, the words say so; with split
// on and the other VFO not yet read, no verdict is given.
PrivilegeVerdict judgeTransmission(const LicencePlan &plan, int classIndex, const Transmission &transmission);
