#pragma once

// The Yaesu FT-1000D's CAT protocol, all of what the program knows of it in
// one place: the line, the requests and what they answer, the 16-byte record
// and its checks, the band codes, what the radio can tune, and the commands
// that tune it. The poll (pollstatus.h) frames the answers; the serial source
// (serialpollsource.h) carries the commands; neither knows a byte's meaning.
//
// The facts come from Hamlib's FT-1000D driver, rigs/yaesu/ft1000d.h and
// rigs/yaesu/ft1000d.c, and were checked against Debian's Hamlib 4.5.4
// (rigctld -m 1003) talking to the simulated radio.

#include "radiostatus.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

// ---------------------------------------------------------------------------
// The line
// ---------------------------------------------------------------------------

// One byte on the line: 11 bit times (start bit, 8 data bits, 2 stop bits) at 4800 bit/s.
constexpr std::chrono::microseconds kByteTime{2292};
// Every command is five bytes: four parameters and the opcode last.
constexpr int kCommandLength = 5;

// ---------------------------------------------------------------------------
// The status record
// ---------------------------------------------------------------------------

// Length of the record the FT-1000D sends for its operating data ("Update Op
// Data", FT1000D_OP_DATA_LENGTH) and, twice over, for its VFOs.
constexpr int kReplyLength = 16;

// "Update", opcode 0x10, with the selector in the fourth byte: 02 the
// operating data (one record, what the radio listens on), as Hamlib's
// FT1000D_NATIVE_UPDATE_OP_DATA sends it.
inline const QByteArray kStatusRequest = QByteArray::fromHex("0000000210");

// Decodes bytes 0, 1-4 and 7 of a status record: byte 0's low six bits are
// the band code; bytes 1-4 are the frequency F, most significant first, in
// 1/256ths of 10 Hz; byte 7's low three bits are the mode, 0 LSB, 1 USB, 2 CW,
// 3 AM, 4 FM, 5 RTTY, 6 PKT (as Hamlib's FT-1000D driver reads them; 7 is no
// mode). Nothing is validated: whatever stands in those places is decoded.
// The caller passes at least kReplyLength bytes; bytes past the record (left
// over from an earlier answer) are ignored.
RadioStatus decodeStatus(QByteArrayView record);

// ---------------------------------------------------------------------------
// The transmitter: status flags, VFO data and the clarifier
// ---------------------------------------------------------------------------

// "Read Status Flags", opcode 0xFA (FT1000D_NATIVE_READ_FLAGS): five bytes
// come back (FT1000D_STATUS_FLAGS_LENGTH), three flag bytes and two ID bytes.
// In the first flag byte bit 0 is split (FT1000D_SF_SPLIT) and bit 7
// transmitting (FT1000D_SF_XMIT). Nothing in them can be checked: they are
// read only where the count of bytes says they begin.
inline const QByteArray kFlagsRequest = QByteArray::fromHex("00000000FA");
constexpr int kFlagsLength = 5;

struct Ft1000dFlags
{
    bool split = false;
    bool transmitting = false;

    friend bool operator==(const Ft1000dFlags &, const Ft1000dFlags &) = default;
};

// Decodes the first flag byte; the caller passes at least kFlagsLength bytes.
Ft1000dFlags decodeFlags(QByteArrayView flags);

// "Update" with the selector 03 (FT1000D_NATIVE_UPDATE_VFO_DATA): VFO A's
// record, then VFO B's (FT1000D_VFO_DATA_LENGTH, 32 bytes), each laid out as
// the operating data's.
inline const QByteArray kVfoDataRequest = QByteArray::fromHex("0000000310");
constexpr int kVfoDataLength = 2 * kReplyLength;

// The clarifier as a record carries it (ft1000d_op_data_t in Hamlib's
// ft1000d.h): byte 4 is the record's status, bit 0 the transmit clarifier on
// (FT1000D_CLAR_TX_EN), bit 1 the receive clarifier on (FT1000D_CLAR_RX_EN);
// bytes 5-6 ("coffset") are the offset in 10 Hz, a signed 16-bit number, most
// significant byte first. Hamlib's get_rit and get_xit read them so.
struct Ft1000dClarifier
{
    bool receive = false;
    bool transmit = false;
    int offsetHz = 0;
};

Ft1000dClarifier decodeClarifier(QByteArrayView record);

// A frequency in the radio's steps of 10 Hz, as two readings of the same
// tuning compare equal.
long long tenHzSteps(double frequencyMHz);

// Where the radio transmits and in what mode, from the operating data (the
// record it listens with), the status flags when they are known and the VFO
// data when it is known. Without split the signal goes out where the radio
// listens, moved by the transmit clarifier. With split it goes out on the
// other VFO: VFO A when the radio listens on VFO B's frequency, otherwise VFO
// B (Hamlib's get_split_vfo names the VFO not in use, and VFO B while a
// memory is), moved by that VFO's own transmit clarifier. With split on and
// the VFO data not yet read, where it goes is not known.
// The frequencies are taken to whole 10 Hz, the radio's step: byte 4 of a
// record is its status, not a part of the frequency.
Transmitter transmitterOf(const RadioStatus &listening, QByteArrayView operatingRecord,
                          const std::optional<Ft1000dFlags> &flags, std::optional<QByteArrayView> vfoData);

// ---------------------------------------------------------------------------
// What the radio can tune, and its band codes
// ---------------------------------------------------------------------------

// Its receiver covers 100 kHz to 30 MHz (the receive range Hamlib's driver
// gives it, rx_range_list1 of rigs/yaesu/ft1000d.c: kHz(100) to MHz(30),
// general coverage and ham). A status record whose frequency lies outside is
// no reading of this radio (noise, or bytes of two answers run together),
// whatever its bytes decode to.
constexpr double kLowestTunableMHz = 0.1;
constexpr double kHighestTunableMHz = 30.0;

bool isTunableByTheRadio(double frequencyMHz);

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

// ---------------------------------------------------------------------------
// Tuning commands
// ---------------------------------------------------------------------------

// "Set Op Freq", opcode 0x0A: the frequency in 10 Hz units as eight packed
// BCD digits, the least significant pair first (Hamlib's to_bcd of freq / 10
// into FT1000D_BCD_DIAL = 8 digits). 14.074 MHz is 00 74 40 01 0A.
constexpr unsigned char kOpSetFrequency = 0x0A;
// "OP Mode Set", opcode 0x0C: the mode selection in the fourth byte (P4).
constexpr unsigned char kOpSetMode = 0x0C;
// Hamlib waits this long after each command before the next one
// (FT1000D_POST_WRITE_DELAY): the radio takes them one at a time.
constexpr std::chrono::milliseconds kPostWriteDelay{5};

// The command that tunes VFO A to hz, or nothing when the radio cannot tune
// there (outside 100 kHz to 30 MHz, isTunableByTheRadio). Rounded to 10 Hz.
// The radio answers neither this nor modeCommand's.
std::optional<QByteArray> frequencyCommand(long long hz);

// The command that selects the mode Hamlib names (LSB, USB, CW, AM, FM, RTTY,
// RTTYR, PKTLSB, PKTFM: the modes Hamlib's driver gives this radio), or
// nothing for a mode the radio does not have. CW and AM choose the wide filter
// (2.4 kHz, 6 kHz), as the radio's own mode keys do.
std::optional<QByteArray> modeCommand(const QString &hamlibMode);
