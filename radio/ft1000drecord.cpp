#include "ft1000drecord.h"

#include "serialpollsource.h"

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
