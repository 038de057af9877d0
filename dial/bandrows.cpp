#include "bandrows.h"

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
