#pragma once

#include "radiostatus.h"

#include <array>
#include <cstdint>

// The FT-1000D's band code in each amateur band, as the dial's band table ties
// them (dial/bandrows.h, whose rows are checked against this one when built):
// inside one of these ranges, ends included, the radio's record carries its
// code. 29.0 MHz lies in both 10 m ranges and may carry either code. Outside
// every range (general coverage) nothing says which code the radio sends.
struct Ft1000dBand
{
    double lowMHz;
    double highMHz;
    std::uint8_t bandCode;
};

// clang-format off
inline constexpr std::array<Ft1000dBand, 10> kFt1000dBands{{
    //  from     to      code
    {  1.8,     2.0,      4},  // 160 m
    {  3.5,     4.0,      8},  // 80 m
    {  7.0,     7.3,     11},  // 40 m
    { 10.1,    10.15,    14},  // 30 m
    { 14.0,    14.35,    17},  // 20 m
    { 18.068,  18.168,   20},  // 17 m
    { 21.0,    21.45,    22},  // 15 m
    { 24.89,   24.99,    25},  // 12 m
    { 28.0,    29.0,     27},  // 10 m, lower row
    { 29.0,    29.7,     28},  // 10 m, upper row
}};
// clang-format on

// Whether the band code fits the frequency: inside an amateur band only that
// band's code does; outside every band any code does.
bool bandCodeFitsFrequency(std::uint8_t bandCode, double frequencyMHz);

// Whether a decoded status record is one the FT-1000D can send, by the
// redundancy the record carries: its mode is one the radio has (byte 7's low
// three bits are not 7), its frequency one the radio can tune
// (isTunableByTheRadio), and its band code fits the frequency. A record that
// fails was not read from where a record begins (or is noise): it is never a
// reading.
bool isRecordTheRadioCanSend(const RadioStatus &status);
