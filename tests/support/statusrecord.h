#pragma once

// A status record as the FT-1000D sends it, for the tests and benchmarks that
// feed the decoder: band code in byte 0, the frequency field F in 1/256ths of
// 10 Hz in bytes 1-4 (most significant first), the mode in byte 7, zeros
// elsewhere.

#include "ft1000d.h"

#include <QByteArray>

#include <cstdint>

// F for a frequency in MHz, to the nearest 1/256 of 10 Hz.
quint32 frequencyField(double frequencyMHz);

// Writes F into bytes 1-4 of a reply of at least five bytes.
void setFrequencyField(QByteArray &bytes, quint32 f);

QByteArray statusRecord(std::uint8_t bandCode, quint32 f, std::uint8_t mode = 0);

// A record from its first bytes as they go over the line (a test writes them
// in hex, "1115BE6800" for 14.25 MHz on 20 m), padded with zeros to its full
// length, with the mode in byte 7.
QByteArray statusRecord(const QByteArray &head, std::uint8_t mode = 0);
