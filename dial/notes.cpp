#include "notes.h"

#include "bandrows.h"

#include <QColor>
#include <QString>

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Whether a bound's own frequency still belongs to the note's range.
enum class Bound { Incl, Excl };
using enum Bound;

struct BandPlanNote
{
    const char *name;
    double lowerMHz;
    Bound lower;
    double upperMHz;
    Bound upper;
    int row;    // the band row the note stands above
    int left;   // twips
    int width;  // twips
    const char *caption;
};

// The band plan, in the order the notes are evaluated. The bounds are the
// decimals of the plan itself: a reply of a whole number of 10 Hz steps
// decodes to the double nearest its decimal value, so a frequency that sits
// on a bound compares equal to it.
// Below 3.600 MHz the 80 m notes say what the rules allow today: RTTY and
// data only below 3.600 (47 CFR 97.305(c)), automatically controlled data
// stations only on 3.585-3.600 (97.221(b)), and the QRP CW calling frequency
// 3.560 of the ARRL band plan, which every class may use (97.301(b)-(e)).
// lblQRPNov1 keeps its name although it no longer calls Novices: since 2006
// they have had no privileges on 3.710. Like the others, these three stand on
// the 120-twip grid next to the x of their frequency, n x 120 + 15 twips wide.
// clang-format off
constexpr std::array<BandPlanNote, kNoteCount> kNotes{{
    // name              lower            upper            row  left width  caption
    {"lblCWDataNB1",     1.8,     Incl,  1.84,    Incl, 0,  360, 7335, "1.800-1.830: CW, Data, NB modes (1.830-1.840: intercontinental QSOs only); 1.810: QRP CW Calling"},
    {"lblCWPHWB1",       1.84,    Excl,  1.85,    Incl, 0, 1320, 5175, "1.840-1.850: CW, Data, SSTV, WB modes (intercontinental QSOs only)"},
    {"lblCWPHWB2",       1.85,    Excl,  2.0,     Incl, 0, 1440, 3255, "1.850-2.000: CW, phone, SSTV, WB modes"},
    {"lblCWDX1",         3.5,     Incl,  3.51,    Incl, 1,  360, 2295, "3.500-3.510: CW DX Window"},
    {"lblQRPNov1",       3.559,   Incl,  3.561,   Excl, 1, 1560, 1815, "3.560: QRP CW Calling"},
    {"lblData1",         3.57,    Incl,  3.585,   Excl, 1, 1800, 1455, "3.570-3.585: Data"},
    {"lblAutoData1",     3.585,   Incl,  3.6,     Excl, 1, 2040, 4935, "3.585-3.600: Automatically controlled data stations (3.590: RTTY DX)"},
    {"lblPHDXWin1",      3.79,    Incl,  3.8,     Incl, 1, 6240, 1935, "3.790-3.800: DX Window"},
    {"lblSSTV1",         3.844,   Incl,  3.846,   Excl, 1, 7200, 1575, "3.845: SSTV Calling"},
    {"lblAM1",           3.884,   Incl,  3.886,   Excl, 1, 8280, 1335, "3.885: AM Calling"},
    {"lblQRPSSB1",       3.984,   Incl,  3.986,   Excl, 1, 8280, 1815, "3.985: QRP SSB Calling"},
    {"lblQRPCWRTTYDX1",  7.039,   Incl,  7.041,   Excl, 2, 1200, 2895, "7.040: RTTY DX and QRP CW Calling"},
    {"lblData2",         7.08,    Incl,  7.1,     Incl, 2, 1920, 1455, "7.080-7.100: Data"},
    {"lblAutoData2",     7.1,     Excl,  7.105,   Excl, 2, 2400, 3615, "7.100-7.105: Automatically controlled data stations"},
    {"lblQRPNov2",       7.109,   Incl,  7.111,   Excl, 2, 2640, 2895, "7.110: QRP Novice/Tech CW Calling"},
    {"lblSSTV2",         7.17,    Incl,  7.172,   Excl, 2, 3840,  975, "7.171: SSTV"},
    {"lblQRPSSB2",       7.284,   Incl,  7.286,   Excl, 2, 6000, 1815, "7.285: QRP SSB Calling"},
    {"lblAM2",           7.289,   Incl,  7.291,   Excl, 2, 6120, 1335, "7.290: AM Calling"},
    {"lblQRPCW1",       10.105,   Incl, 10.107,   Excl, 3,  480, 1815, "10.106: QRP CW Calling"},
    {"lblData3",        10.13,    Incl, 10.14,    Excl, 3,  960, 1575, "10.130-10.140: Data"},
    {"lblAutoData3",    10.14,    Incl, 10.15,    Excl, 3, 1200, 3855, "10.140-10.150: Automatically controlled data stations"},
    {"lblQRPCW2",       14.059,   Incl, 14.061,   Excl, 4, 1680, 1815, "14.060: QRP CW Calling"},
    {"lblData4",        14.07,    Incl, 14.095,   Excl, 4, 1920, 1575, "14.070-14.095: Data"},
    {"lblAutodata4",    14.095,   Incl, 14.0995,  Excl, 4, 2280, 3855, "14.095-14.0995: Automatically controlled data stations"},
    {"lblBeacon1",      14.0995,  Incl, 14.1005,  Excl, 4, 2400, 2175, "14.100: IBP/NCDXF Beacons"},
    {"lblAutoData5",    14.1005,  Incl, 14.112,   Excl, 4, 2520, 3855, "14.1005-14.112: Automatically controlled data stations"},
    {"lblSSTV3",        14.229,   Incl, 14.231,   Excl, 4, 4920, 1575, "14.230: SSTV Calling"},
    {"lblQRPSSB3",      14.284,   Incl, 14.286,   Excl, 4, 6120, 1935, "14.285: QRP SSB Calling"},
    {"lblAM3",          14.286,   Incl, 14.287,   Excl, 4, 6000, 1455, "14.286: AM Calling"},
    {"lblData5",        18.1,     Incl, 18.105,   Excl, 5,  960, 1575, "18.100-18.105: Data"},
    {"lblAutoData6",    18.105,   Incl, 18.11,    Excl, 5, 1200, 3735, "18.105-18.110: Automatically controlled data stations"},
    {"lblQRPCW3",       21.059,   Incl, 21.061,   Excl, 6, 1440, 1815, "21.060: QRP CW Calling"},
    {"lblData6",        21.07,    Incl, 21.09,    Excl, 6, 1800, 1575, "21.070-21.090: Data"},
    {"lblAutoData7",    21.09,    Incl, 21.1,     Excl, 6, 2160, 3735, "21.090-21.100: Automatically controlled data stations"},
    {"lblSSTV4",        21.339,   Incl, 21.341,   Excl, 6, 7320, 1095, "21.340: SSTV"},
    {"lblQRPSSB4",      21.384,   Incl, 21.386,   Excl, 6, 7920, 1935, "21.385: QRP SSB Calling"},
    {"lblData7",        24.92,    Incl, 24.925,   Excl, 7, 1080, 1575, "24.920-24.925: Data"},
    {"lblAutoData8",    24.925,   Incl, 24.93,    Excl, 7, 1200, 3735, "24.925-24.930: Automatically controlled data stations"},
    {"lblQRPCW4",       28.059,   Incl, 28.061,   Excl, 8,  960, 1815, "28.060: QRP CW Calling"},
    {"lblData8",        28.07,    Incl, 28.12,    Excl, 8, 1320, 1575, "28.070-28.120: Data"},
    {"lblAutoData9",    28.12,    Incl, 28.189,   Excl, 8, 1560, 3855, "28.120-28.189: Automatically controlled data stations"},
    {"lblBeacon2",      28.19,    Incl, 28.225,   Excl, 8, 2280, 2055, "28.190-28.225: Beacons"},
    {"lblQRPSSB5",      28.384,   Incl, 28.386,   Incl, 8, 4200, 2775, "28.385:  QRP SSB Calling Frequency"},
    {"lblSSTV5",        28.679,   Incl, 28.681,   Excl, 8, 7080, 1095, "28.680: SSTV"},
    {"lblAM4",          29.0,     Incl, 29.2,     Excl, 9,  600, 1455, "29.000-29.200: AM"},
    {"lblSat1",         29.3,     Incl, 29.51,    Excl, 9, 3360, 2535, "29.300-29.510: Satellite downlinks"},
    {"lblRepeaterIn1",  29.52,    Incl, 29.58,    Excl, 9, 5520, 2295, "29.520-29.580: Repeater inputs"},
    {"lblFMSimplex1",   29.599,   Incl, 29.601,   Excl, 9, 6360, 1455, "29.600 FM Simplex"},
    {"lblRepeaterOut1", 29.62,    Incl, 29.68,    Excl, 9, 6720, 2415, "29.620-29.680: Repeater outputs"},
}};
// clang-format on

// These three lie behind the segment lines, ticks and scale captions; every
// other note covers them (and the scale captions of the row above) while shown.
constexpr std::array<std::string_view, 3> kNotesUnderLines{"lblCWDX1", "lblData1", "lblData4"};

// The one note whose text is centred in its box.
constexpr std::string_view kCentredNote = "lblData1";

constexpr int kNoteHeight = 255;  // twips
const QColor kNoteYellow{0xFF, 0xFF, 0x80};

// Which of kNotes lie under the lines, worked out once when compiling.
constexpr auto kUnderLines = [] {
    std::array<bool, kNotes.size()> under{};
    for (size_t i = 0; i < kNotes.size(); ++i)
        under[i] = std::ranges::find(kNotesUnderLines, std::string_view(kNotes[i].name))
            != kNotesUnderLines.end();
    return under;
}();
static_assert(std::ranges::count(kUnderLines, true) == int(kNotesUnderLines.size()),
              "every note under the lines is in the band plan");

bool holds(const BandPlanNote &note, double f)
{
    const bool aboveLower = note.lower == Incl ? f >= note.lowerMHz : f > note.lowerMHz;
    const bool belowUpper = note.upper == Incl ? f <= note.upperMHz : f < note.upperMHz;
    return aboveLower && belowUpper;
}

int addNote(DialFace &dial, const BandPlanNote &note)
{
    DialElement label;
    label.name = QString::fromLatin1(note.name);
    label.kind = DialElement::Kind::Label;
    label.left = note.left;
    label.top = notesTop(note.row);
    label.width = note.width;
    label.height = kNoteHeight;
    label.colour = Qt::black;
    label.fill = kNoteYellow;
    label.text = QString::fromLatin1(note.caption);
    label.font = DialFont::Default;
    label.alignment = std::string_view(note.name) == kCentredNote ? Qt::AlignHCenter : Qt::AlignLeft;
    label.visible = false;  // nothing shows a note before the radio has answered
    label.live = true;
    return dial.add(std::move(label));
}

} // namespace

void addNotesUnderLines(DialFace &dial, DialHandles &handles)
{
    for (size_t i = 0; i < kNotes.size(); ++i) {
        if (kUnderLines[i])
            handles.notes[i] = addNote(dial, kNotes[i]);
    }
}

void addNotesOverLines(DialFace &dial, DialHandles &handles)
{
    for (size_t i = 0; i < kNotes.size(); ++i) {
        if (!kUnderLines[i])
            handles.notes[i] = addNote(dial, kNotes[i]);
    }
}

void updateNotes(Dial &dial, const RadioStatus &status)
{
    for (size_t i = 0; i < kNotes.size(); ++i)
        dial.face.setVisible(dial.handles.notes[i], holds(kNotes[i], status.frequencyMHz));
}
