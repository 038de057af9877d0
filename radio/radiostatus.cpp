#include "radiostatus.h"

#include <array>

namespace {
constexpr std::uint8_t kBandCodeMask = 0x3F;
constexpr std::uint8_t kModeMask = 0x07;
constexpr std::uint8_t kModeCwValue = 2;
constexpr double kStepsPer10Hz = 256.0;       // byte 4 holds 1/256ths of 10 Hz
constexpr double kTenHzStepsPerMHz = 100000.0;
const std::array<QString, 8> kModeNames{
    QStringLiteral("LSB"), QStringLiteral("USB"), QStringLiteral("CW"), QStringLiteral("AM"),
    QStringLiteral("FM"),  QStringLiteral("RTTY"), QStringLiteral("PKT"), kModeUnknown,
};
} // namespace

RadioStatus decodeStatus(QByteArrayView record)
{
    Q_ASSERT(record.size() >= kReplyLength);
    const auto byte = [&](int i) { return static_cast<std::uint8_t>(record[i]); };

    RadioStatus status;
    status.bandCode = byte(0) & kBandCodeMask;
    const std::uint32_t f = (std::uint32_t{byte(1)} << 24) | (std::uint32_t{byte(2)} << 16)
        | (std::uint32_t{byte(3)} << 8) | std::uint32_t{byte(4)};
    // Divide in this order: into 10 Hz units first, then into MHz. A whole
    // number of 10 Hz steps then lands on the double nearest its decimal value,
    // which the band-plan notes compare against.
    status.frequencyMHz = (f / kStepsPer10Hz) / kTenHzStepsPerMHz;
    status.modeClass = (byte(7) & kModeMask) == kModeCwValue ? kModeCw : kModeNotCw;
    status.mode = kModeNames[byte(7) & kModeMask];
    return status;
}
