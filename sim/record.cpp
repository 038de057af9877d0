#include "record.h"

#include <cmath>

namespace sim {

namespace {

// The band code follows the dial's rows: 160 m to 10 m, 10 m in two halves.
//
// This table is the simulator's own, written again on purpose rather than
// taken from the program's dial table: the simulator is an independent model
// of the radio, so a test of the program's band rows against the simulator
// checks them against a second reading of the band plan, not against
// themselves. When the band plan changes, both tables change.
struct BandRow
{
    long long lowHz;
    long long highHz;
    int code;
};
constexpr std::array<BandRow, 10> kBandRows = {{
    {1'800'000, 2'000'000, 4},
    {3'500'000, 4'000'000, 8},
    {7'000'000, 7'300'000, 11},
    {10'100'000, 10'150'000, 14},
    {14'000'000, 14'350'000, 17},
    {18'068'000, 18'168'000, 20},
    {21'000'000, 21'450'000, 22},
    {24'890'000, 24'990'000, 25},
    {28'000'000, 29'000'000, 27},
    {29'000'000, 29'700'000, 28},
}};
constexpr int kOutOfBandCode = 0;

} // namespace

std::string modeName(std::uint8_t mode)
{
    if (mode < kModeNames.size())
        return std::string(kModeNames[mode]);
    return std::to_string(mode);
}

int bandCodeFor(double hz)
{
    const long long wholeHz = std::llround(hz);
    for (const auto &row : kBandRows) {
        if (wholeHz >= row.lowHz && wholeHz <= row.highHz)
            return row.code;
    }
    return kOutOfBandCode;
}

std::uint8_t Tuning::bandCode() const
{
    return static_cast<std::uint8_t>(pinnedBand ? *pinnedBand : bandCodeFor(frequencyHz));
}

StatusRecord Tuning::record() const
{
    StatusRecord record{};
    record[kRecordBandIndex] = bandCode();
    const auto f = static_cast<std::uint32_t>(std::llround(frequencyHz * kFrequencyUnitsPerHz));
    for (std::size_t i = 0; i < 4; ++i)
        record[kRecordFrequencyIndex + i] = static_cast<std::uint8_t>(f >> (8 * (3 - i)));
    record[kRecordModeIndex] = mode & kModeMask;
    if (rxClarifier || txClarifier) {
        record[kRecordStatusIndex] = (rxClarifier ? kClarifierRxOn : 0) | (txClarifier ? kClarifierTxOn : 0);
    }
    const auto tens = static_cast<std::uint16_t>(static_cast<std::int16_t>(clarifierHz / 10));
    record[kRecordClarifierIndex] = static_cast<std::uint8_t>(tens >> 8);
    record[kRecordClarifierIndex + 1] = static_cast<std::uint8_t>(tens & 0xFF);
    return record;
}

std::array<std::uint8_t, 5> Transmitter::flags() const
{
    return {static_cast<std::uint8_t>((split ? kFlagSplit : 0) | (transmitting ? kFlagTransmit : 0)), 0, 0, 0, 0};
}

} // namespace sim
