#pragma once

#include <QString>

#include <cstdint>
#include <optional>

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
};

inline const QString kModeCw = QStringLiteral("cw");
inline const QString kModeNotCw = QStringLiteral("not cw");
inline const QString kModeUnknown = QStringLiteral("unknown");
