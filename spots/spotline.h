#pragma once

#include <QString>

#include <optional>

// One spot as a node sends it:
//   DX de SPOTTER:   FREQ-kHz  CALL   COMMENT   HHMMZ [LOCATOR]
// DX Spider pads the spotter to 7 places (cutting longer ones, colon and all)
// and right-aligns the frequency in 11; AR-Cluster and CC Cluster keep the
// spotter whole and may add the spotter's locator, state or country after the
// time; skimmers (Reverse Beacon Network style, spotters ending in "-#") put
// mode, dB and WPM in the comment. So the fields are read by their order and
// their shape, never by their columns.
struct SpotLine
{
    QString spotter;   // as sent, "-#" and all, upper case
    double kHz = 0;    // > 0 and at most kMaxSpotKHz
    QString call;      // upper case
    QString comment;   // spaces inside kept as sent; may be empty
    int minuteOfDay = -1;  // HHMMZ as minutes since 0000Z, 0..1439
    QString locator;   // Maidenhead, "FN42" or "FN42ab", when the node adds one
    bool skimmer = false;  // the spotter ends in "-#"
};

// Frequencies past 300 GHz (the top of the EHF range) are no spot's.
constexpr double kMaxSpotKHz = 300e6;
// Longer calls are no call: AR-Cluster takes twelve characters, and a call
// with a portable prefix and suffix ("VP2E/K1ABC/P") stays within sixteen.
constexpr int kMaxCallLength = 16;

// The spot a line carries, or nothing for every other line (announcements,
// WWV, talk, prompts) and for a spot line whose frequency, call or time
// cannot be read.
std::optional<SpotLine> parseSpotLine(const QString &line);

// The mode a spot's comment names, as the rules and the radio tell modes apart.
enum class SpotMode {
    Unknown,  // the comment names none
    Cw,
    Ssb,      // SSB: lower sideband below 10 MHz, upper above
    Lsb,
    Usb,
    Data,     // FT8, FT4, JT65, PSK, and other data sent as audio on upper sideband
    Rtty,
    Am,
    Fm,
};

// The first mode the comment names as a word of its own (any case): CW; SSB,
// USB, LSB; FT8, FT4, FT2, JT65, JT9, JS8, Q65, MSK144, FST4, WSPR, PSK31,
// PSK63 and other PSK, OLIVIA, MFSK, DIGI, DATA, PKT; RTTY; AM; FM.
SpotMode modeFromComment(const QString &comment);
QString spotModeName(SpotMode mode);  // "CW", "SSB", ..., "data"; empty for Unknown

// Where the operator would transmit to answer the spotted station, in kHz,
// when the comment tells a split: "UP 5" (also "UP5", "up 2-4": the first
// number), "UP" alone (1 kHz up for CW and data, 5 kHz for phone: where a
// pile-up's callers usually begin), "DOWN 2", "QSX 14.195" (MHz) or
// "QSX 14195.5" (kHz). Nothing when the comment tells none, or tells one
// more than kMaxSplitKHz away, which no split is.
std::optional<double> splitFromComment(const QString &comment, double kHz, SpotMode mode);
constexpr double kMaxSplitKHz = 100;
