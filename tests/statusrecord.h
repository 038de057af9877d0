#pragma once

// A status record as the FT-1000D sends it, for the tests and benchmarks that
// feed the decoder: band code in byte 0, the frequency F in 1/256ths of 10 Hz
// in bytes 1-4 (most significant first), the mode in byte 7, zeros elsewhere.

#include "radiostatus.h"

#include <QByteArray>

#include <cmath>
#include <cstdint>

// F for a frequency in MHz, to the nearest 1/256 of 10 Hz.
inline quint32 frequencyField(double frequencyMHz)
{
    return quint32(std::llround(frequencyMHz * 100000.0 * 256.0));
}

inline QByteArray statusRecord(std::uint8_t bandCode, quint32 f, std::uint8_t mode = 0)
{
    QByteArray bytes(kReplyLength, '\0');
    bytes[0] = char(bandCode);
    bytes[1] = char(f >> 24);
    bytes[2] = char(f >> 16);
    bytes[3] = char(f >> 8);
    bytes[4] = char(f);
    bytes[7] = char(mode);
    return bytes;
}
