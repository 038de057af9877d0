#include "bandrows.h"

#include "ft1000d.h"

// The rows' band codes are the radio's (radio/ft1000d.h): the poll
// refuses a record whose code does not fit its frequency by that table, so
// the two must never drift apart.
static_assert([] {
    if (kBandRows.size() != kFt1000dBands.size())
        return false;
    for (std::size_t i = 0; i < kBandRows.size(); ++i) {
        if (kBandRows[i].startMHz != kFt1000dBands[i].lowMHz || kBandRows[i].endMHz != kFt1000dBands[i].highMHz
            || kBandRows[i].bandCode != kFt1000dBands[i].bandCode)
            return false;
    }
    return true;
}(), "the dial's band rows and the FT-1000D's band codes disagree");

std::optional<BandRow> rowByBandCode(std::uint8_t bandCode)
{
    for (const BandRow &row : kBandRows) {
        if (row.bandCode == bandCode)
            return row;
    }
    return std::nullopt;
}

std::uint8_t bandCodeForFrequency(double frequencyMHz)
{
    for (const BandRow &row : kBandRows) {
        if (frequencyMHz >= row.startMHz && frequencyMHz <= row.endMHz)
            return row.bandCode;
    }
    return kNoRowBandCode;
}

double xForFrequency(const BandRow &row, double frequencyMHz)
{
    return kScaleLeft + row.twipsPerMHz * (frequencyMHz - row.startMHz);
}
