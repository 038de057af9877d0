#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

// The radio's status as the dial uses it, decoded from one status record.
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

// Length of the status record the FT-1000D sends in answer to a status request.
constexpr int kReplyLength = 16;

// Decodes bytes 0, 1-4 and 7 of a status record: byte 7's low three bits are
// the mode, 0 LSB, 1 USB, 2 CW, 3 AM, 4 FM, 5 RTTY, 6 PKT (as Hamlib's
// FT-1000D driver reads them; 7 is no mode). Nothing is validated: whatever
// stands in those places is decoded. The caller passes at least kReplyLength
// bytes; bytes past the record (left over from an earlier answer) are ignored.
RadioStatus decodeStatus(QByteArrayView record);
