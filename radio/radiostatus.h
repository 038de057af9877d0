#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// What a radio tells of its transmitter, where its source reads it.
struct Transmitter
{
    // Split: listening on one VFO, transmitting on the other.
    bool split = false;
    // The radio says it is transmitting now.
    bool transmitting = false;
    // Where the signal goes (the carrier, as the dial shows a frequency), and
    // in what mode; nothing while it is not known (split just turned on).
    std::optional<double> frequencyMHz;
    QString mode;
    // The clarifier of the VFO the radio listens with: the offset and what it
    // shifts, the receiver, the transmitter or both.
    int clarifierHz = 0;
    bool receiveClarifier = false;
    bool transmitClarifier = false;
};

// The radio's status as the dial uses it: from the FT-1000D's status record
// (ft1000d.h) or from a rigctld's answers.
struct RadioStatus
{
    std::uint8_t bandCode = 0;  // the radio's band number, 0..63
    double frequencyMHz = 0.0;
    QString modeClass;          // exactly "cw" or "not cw"
    // The radio's mode as shown beside the readout: the FT-1000D's LSB, USB,
    // CW, AM, FM, RTTY or PKT; through rigctld, Hamlib's name for it (USB,
    // CWR, PKTUSB, ...). kModeUnknown for a mode the program does not know.
    QString mode;
    // The width of the signal in Hz where the source tells it (rigctld's
    // passband); the FT-1000D's status record has none.
    std::optional<int> passbandHz;
    // What the radio tells of its transmitter; nothing where the source does
    // not say (the signal then goes out where the radio listens).
    std::optional<Transmitter> transmitter;
};

inline const QString kModeCw = QStringLiteral("cw");
inline const QString kModeNotCw = QStringLiteral("not cw");
inline const QString kModeUnknown = QStringLiteral("unknown");
