#include "bandrows.h"

std::optional<BandRow> rowByBandCode(std::uint8_t bandCode)
{
    for (const BandRow &row : kBandRows) {
        if (row.bandCode == bandCode)
            return row;
    }
    return std::nullopt;
}

double xForFrequency(const BandRow &row, double frequencyMHz)
{
    return kScaleLeft + row.twipsPerMHz * (frequencyMHz - row.startMHz);
}
