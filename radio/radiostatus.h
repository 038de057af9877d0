#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>

// The radio's status as the dial uses it, decoded from one status record.
struct RadioStatus
{
    std::uint8_t bandCode = 0;  // the radio's band number, 0..63
    double frequencyMHz = 0.0;
    QString modeClass;          // exactly "cw" or "not cw"
};

inline const QString kModeCw = QStringLiteral("cw");
inline const QString kModeNotCw = QStringLiteral("not cw");

// Length of the status record the FT-1000D sends in answer to a status request.
constexpr int kReplyLength = 16;

// Decodes bytes 0, 1-4 and 7 of a status record. Nothing is validated: whatever
// stands in those places is decoded. The caller passes at least kReplyLength
// bytes; bytes past the record (left over from an earlier answer) are ignored.
RadioStatus decodeStatus(QByteArrayView record);
