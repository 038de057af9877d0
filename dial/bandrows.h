#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// One row of the dial: one amateur band (10 m takes two rows), its scale, the
// radio's band code for it and its two memory markers.
struct BandRow
{
    int index;               // 0 at the top
    const char *caption;     // shown at the row's left end
    double startMHz;         // frequency at x 360
    double endMHz;
    int twipsPerMHz;         // 20000, or 10000 on the two 10 m rows
    std::uint8_t bandCode;   // the radio's band number for this row
    const char *cwMarker;    // memory marker for "cw"
    const char *otherMarker; // memory marker for every other mode
};

// clang-format off
inline constexpr std::array<BandRow, 10> kBandRows{{
    //  row caption  start    end     twips/MHz band  cw         other
    {0, "160",        1.8,    2.0,     20000,    4,  "Shape27", "Shape28"},
    {1, "80",         3.5,    4.0,     20000,    8,  "Shape3",  "Shape5"},
    {2, "40",         7.0,    7.3,     20000,   11,  "Shape2",  "Shape6"},
    {3, "30",        10.1,   10.15,    20000,   14,  "Shape1",  "Shape29"},
    {4, "20",        14.0,   14.35,    20000,   17,  "Shape4",  "Shape8"},
    {5, "17",        18.068, 18.168,   20000,   20,  "Shape10", "Shape9"},
    {6, "15",        21.0,   21.45,    20000,   22,  "Shape11", "Shape14"},
    {7, "12",        24.89,  24.99,    20000,   25,  "Shape12", "Shape15"},
    {8, "10",        28.0,   29.0,     10000,   27,  "Shape13", "Shape16"},
    {9, "10",        29.0,   29.7,     10000,   28,  "Shape18", "Shape17"},
}};
// clang-format on

// Where every row's scale begins.
constexpr int kScaleLeft = 360;
constexpr int kRowPitch = 600;

// The vertical places of row r, in twips from the top of Frame1.
constexpr int notesTop(int r) { return 240 + kRowPitch * r; }
constexpr int pointerTop(int r) { return 360 + kRowPitch * r; }
constexpr int pointerBottom(int r) { return 840 + kRowPitch * r; }
constexpr int captionTop(int r) { return 480 + kRowPitch * r; }    // row caption, ticks, markers
constexpr int tickBottom(int r) { return 720 + kRowPitch * r; }
constexpr int segmentY(int r) { return 600 + kRowPitch * r; }
constexpr int scaleCaptionTop(int r) { return 720 + kRowPitch * r; }

// The row whose band code is bandCode, or none (99, the marker memory's
// start value, and every code the dial has no row for).
std::optional<BandRow> rowByBandCode(std::uint8_t bandCode);

// The band code no row has, for a frequency outside every row. The dial then
// places no pointer row by code, and the marker memory finds no band for it.
constexpr std::uint8_t kNoRowBandCode = 0;

// A band code for a source that sends none (a radio followed through
// rigctld): the code of the first row, in table order, whose range holds the
// frequency (both ends included, so 29.0 MHz is row 8's, as for the pointer),
// else kNoRowBandCode. Unlike the FT-1000D's own code, which its band keys
// set, it never puts the pointer in the 160 m or 80 m row for a frequency
// outside 1.8-2.0 or 3.5-4.0 MHz.
std::uint8_t bandCodeForFrequency(double frequencyMHz);

// x(f) = 360 + twipsPerMHz * (f - startMHz), in twips.
double xForFrequency(const BandRow &row, double frequencyMHz);
