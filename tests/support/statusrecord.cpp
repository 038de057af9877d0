#include "statusrecord.h"

#include <cmath>

namespace {
constexpr int kModeByte = 7;
constexpr double kFieldUnitsPerMHz = 100000.0 * 256.0;  // 10 Hz steps, 256 to a step
} // namespace

quint32 frequencyField(double frequencyMHz)
{
    return quint32(std::llround(frequencyMHz * kFieldUnitsPerMHz));
}

void setFrequencyField(QByteArray &bytes, quint32 f)
{
    bytes[1] = char(f >> 24);
    bytes[2] = char(f >> 16);
    bytes[3] = char(f >> 8);
    bytes[4] = char(f);
}

QByteArray statusRecord(std::uint8_t bandCode, quint32 f, std::uint8_t mode)
{
    QByteArray bytes(kReplyLength, '\0');
    bytes[0] = char(bandCode);
    setFrequencyField(bytes, f);
    bytes[kModeByte] = char(mode);
    return bytes;
}

QByteArray statusRecord(const QByteArray &head, std::uint8_t mode)
{
    QByteArray bytes = head;
    bytes.resize(kReplyLength, '\0');
    bytes[kModeByte] = char(mode);
    return bytes;
}
