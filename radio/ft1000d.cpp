#include "ft1000d.h"

#include <cmath>
#include <utility>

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

constexpr int kBcdBytes = 4;  // eight digits of 10 Hz

constexpr std::uint8_t kFlagSplit = 0x01;         // FT1000D_SF_SPLIT
constexpr std::uint8_t kFlagTransmitting = 0x80;  // FT1000D_SF_XMIT
constexpr int kStatusByte = 4;
constexpr int kOffsetByte = 5;
constexpr std::uint8_t kClarifierTransmit = 0x01;  // FT1000D_CLAR_TX_EN
constexpr std::uint8_t kClarifierReceive = 0x02;   // FT1000D_CLAR_RX_EN

// Hz to MHz through whole 10 Hz steps, so that the result is the double
// nearest its decimal value, as decodeStatus's frequencies are.
double megahertz(long long hz)
{
    return double(hz / 10) / kTenHzStepsPerMHz;
}

// P4 of "OP Mode Set" for VFO A, from the driver's native command table
// (FT1000D_NATIVE_MODE_SET_*): LSB 00, USB 01, CW 2.4 kHz 02, AM 6 kHz 04,
// FM 06, RTTY LSB 08, RTTY USB 09, PKT LSB 0A, PKT FM 0B; and the Hamlib
// names its set_mode maps onto them.
const std::array<std::pair<QStringView, unsigned char>, 9> kModeSelection{{
    {u"LSB", 0x00},
    {u"USB", 0x01},
    {u"CW", 0x02},
    {u"AM", 0x04},
    {u"FM", 0x06},
    {u"RTTY", 0x08},
    {u"RTTYR", 0x09},
    {u"PKTLSB", 0x0A},
    {u"PKTFM", 0x0B},
}};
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

Ft1000dFlags decodeFlags(QByteArrayView flags)
{
    Q_ASSERT(flags.size() >= kFlagsLength);
    const auto first = static_cast<std::uint8_t>(flags[0]);
    return {(first & kFlagSplit) != 0, (first & kFlagTransmitting) != 0};
}

Ft1000dClarifier decodeClarifier(QByteArrayView record)
{
    Q_ASSERT(record.size() >= kReplyLength);
    const auto status = static_cast<std::uint8_t>(record[kStatusByte]);
    const auto tens = static_cast<std::int16_t>((static_cast<std::uint8_t>(record[kOffsetByte]) << 8)
                                                | static_cast<std::uint8_t>(record[kOffsetByte + 1]));
    return {(status & kClarifierReceive) != 0, (status & kClarifierTransmit) != 0, tens * 10};
}

long long tenHzSteps(double frequencyMHz)
{
    return std::llround(frequencyMHz * 1e5);
}

Transmitter transmitterOf(const RadioStatus &listening, QByteArrayView operatingRecord,
                          const std::optional<Ft1000dFlags> &flags, std::optional<QByteArrayView> vfoData)
{
    const Ft1000dClarifier clarifier = decodeClarifier(operatingRecord);
    Transmitter transmitter;
    transmitter.clarifierHz = clarifier.offsetHz;
    transmitter.receiveClarifier = clarifier.receive;
    transmitter.transmitClarifier = clarifier.transmit;
    transmitter.split = flags && flags->split;
    transmitter.transmitting = flags && flags->transmitting;
    if (!transmitter.split) {
        transmitter.frequencyMHz = megahertz(tenHzSteps(listening.frequencyMHz) * 10
                                             + (clarifier.transmit ? clarifier.offsetHz : 0));
        transmitter.mode = listening.mode;
        return transmitter;
    }
    if (!vfoData)
        return transmitter;
    const QByteArrayView a = vfoData->first(kReplyLength);
    const QByteArrayView b = vfoData->sliced(kReplyLength, kReplyLength);
    const bool listensOnB = tenHzSteps(decodeStatus(b).frequencyMHz) == tenHzSteps(listening.frequencyMHz)
        && tenHzSteps(decodeStatus(a).frequencyMHz) != tenHzSteps(listening.frequencyMHz);
    const QByteArrayView sending = listensOnB ? a : b;
    const RadioStatus sent = decodeStatus(sending);
    const Ft1000dClarifier own = decodeClarifier(sending);
    transmitter.frequencyMHz = megahertz(tenHzSteps(sent.frequencyMHz) * 10 + (own.transmit ? own.offsetHz : 0));
    transmitter.mode = sent.mode;
    return transmitter;
}

bool isTunableByTheRadio(double frequencyMHz)
{
    return frequencyMHz >= kLowestTunableMHz && frequencyMHz <= kHighestTunableMHz;
}

bool bandCodeFitsFrequency(std::uint8_t bandCode, double frequencyMHz)
{
    bool inBand = false;
    for (const Ft1000dBand &band : kFt1000dBands) {
        if (frequencyMHz >= band.lowMHz && frequencyMHz <= band.highMHz) {
            if (band.bandCode == bandCode)
                return true;
            inBand = true;
        }
    }
    return !inBand;
}

bool isRecordTheRadioCanSend(const RadioStatus &status)
{
    return status.mode != kModeUnknown && isTunableByTheRadio(status.frequencyMHz)
        && bandCodeFitsFrequency(status.bandCode, status.frequencyMHz);
}

std::optional<QByteArray> frequencyCommand(long long hz)
{
    if (!isTunableByTheRadio(double(hz) / 1e6))
        return std::nullopt;
    long long tens = std::llround(double(hz) / 10.0);
    QByteArray command(kBcdBytes + 1, '\0');
    for (int i = 0; i < kBcdBytes; ++i) {
        const int low = int(tens % 10);
        tens /= 10;
        const int high = int(tens % 10);
        tens /= 10;
        command[i] = char((high << 4) | low);
    }
    command[kBcdBytes] = char(kOpSetFrequency);
    return command;
}

std::optional<QByteArray> modeCommand(const QString &hamlibMode)
{
    for (const auto &[name, selection] : kModeSelection) {
        if (hamlibMode == name) {
            QByteArray command(kCommandLength, '\0');
            command[3] = char(selection);
            command[4] = char(kOpSetMode);
            return command;
        }
    }
    return std::nullopt;
}
