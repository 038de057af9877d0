#pragma once

// The FT-1000D's CAT protocol as this simulated radio speaks it: the line, the
// 5-byte commands, and the 16-byte status record with the band code in it.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

using Nanos = std::chrono::nanoseconds;
using namespace std::chrono_literals;

// ---------------------------------------------------------------------------
// The line
// ---------------------------------------------------------------------------

// The CAT port runs at 4800 bit/s, 8 data bits, no parity, 2 stop bits: with
// the start bit, every byte occupies 11 bit times on the wire.
constexpr long long kLineBitsPerSecond = 4800;
constexpr long long kBitsPerByte = 1 + 8 + 2;
constexpr Nanos kByteTime{Nanos{1s}.count() * kBitsPerByte / kLineBitsPerSecond};
static_assert(kByteTime == Nanos{2'291'666}, "11 bits at 4800 bit/s is 2.2917 ms");

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------

// Every command is 5 bytes: four parameter bytes, then the opcode. The radio
// has no other framing, it simply counts bytes in groups of five.
constexpr std::size_t kCommandLength = 5;
// What the five bytes of a request spend on the cable before the radio has them.
constexpr Nanos kRequestLineTime = static_cast<Nanos::rep>(kCommandLength) * kByteTime;
constexpr std::size_t kOpcodeIndex = 4;
constexpr std::uint8_t kOpStatusUpdate = 0x10;
// What Hamlib's FT-1000D driver (rig model 1003) asks besides, as seen with
// --verbose while rigctld opens the radio and reads it: "00 00 00 00 0E"
// (pacing, no answer), "00 00 00 02 10", "00 00 00 00 FA" and "00 00 00 03 10".
// The answer lengths are those its driver reads (Hamlib rigs/yaesu/ft1000d.h):
// byte 3 of a status update picks the data, 02 the operating data (one
// 16-byte record) and 03 the VFO data (VFO A's record, then VFO B's, 32 bytes);
// opcode FA reads the status flags, 5 bytes: three flag bytes and two ID bytes.
constexpr std::size_t kUpdateSelectorIndex = 3;
constexpr std::uint8_t kUpdateVfoData = 0x03;
constexpr std::uint8_t kOpReadFlags = 0xFA;
constexpr std::size_t kFlagsLength = 5;
// Tuning, as Hamlib's FT-1000D driver sends it (ft1000d.c, ft1000d.h): "Set
// Op Freq" 0x0A with VFO A's frequency in 10 Hz units as eight packed BCD
// digits, least significant pair first (14.074 MHz: 00 74 40 01 0A); "OP Mode
// Set" 0x0C with the mode selection in the fourth byte. The radio answers
// neither.
constexpr std::uint8_t kOpSetFrequency = 0x0A;
constexpr std::uint8_t kOpSetMode = 0x0C;
constexpr std::size_t kModeSelectionIndex = 3;

// ---------------------------------------------------------------------------
// The status record: band code, frequency, clarifier, mode; the rest is sent
// as zeros.
// ---------------------------------------------------------------------------

constexpr std::size_t kRecordLength = 16;
constexpr std::size_t kRecordBandIndex = 0;
constexpr std::size_t kRecordFrequencyIndex = 1; // 4 bytes, big-endian
constexpr std::size_t kRecordModeIndex = 7;
// The clarifier, as Hamlib's FT-1000D driver reads it (ft1000d.h,
// ft1000d_op_data_t): byte 4 is the record's status, bit 0 the transmit
// clarifier on (FT1000D_CLAR_TX_EN), bit 1 the receive clarifier on
// (FT1000D_CLAR_RX_EN); bytes 5-6 ("coffset") the offset in 10 Hz, a signed
// 16-bit number, most significant byte first. With the clarifier off the
// status byte carries the frequency's fraction of 10 Hz, as it always has here.
constexpr std::size_t kRecordStatusIndex = 4;
constexpr std::size_t kRecordClarifierIndex = 5;
constexpr std::uint8_t kClarifierTxOn = 0x01;
constexpr std::uint8_t kClarifierRxOn = 0x02;
// The clarifier reaches 9.99 kHz either way (Hamlib's max_rit and max_xit, 9999 Hz).
constexpr int kMaxClarifierHz = 9990;
// The status flags' first byte (Hamlib's ft1000d.h, "Status Flag 1 Masks").
constexpr std::uint8_t kFlagSplit = 0x01;     // FT1000D_SF_SPLIT
constexpr std::uint8_t kFlagTransmit = 0x80;  // FT1000D_SF_XMIT
constexpr std::uint8_t kModeMask = 0x07;
constexpr int kMaxBandCode = 63;

// The record carries the frequency in 1/256 of 10 Hz, in 32 bits, which puts
// a ceiling of about 167.77 MHz on what it can express.
constexpr double kFrequencyUnitsPerHz = 256.0 / 10.0;
constexpr double kMaxFrequencyHz = 4'294'967'295.0 / kFrequencyUnitsPerHz;

enum ModeCode : std::uint8_t { kLsb = 0, kUsb, kCw, kAm, kFm, kRtty, kPkt };
constexpr std::array<std::string_view, 7> kModeNames = {"lsb", "usb", "cw", "am",
                                                        "fm",  "rtty", "pkt"};
constexpr int kMaxModeCode = 7; // the field has three bits; 7 has no name

// "usb" for 1; a code without a name as its number.
std::string modeName(std::uint8_t mode);

// The band code the radio reports for a frequency: the first row of the
// simulator's own band table (record.cpp) whose range, both ends included,
// holds it; 0 outside all of them.
int bandCodeFor(double hz);

using StatusRecord = std::array<std::uint8_t, kRecordLength>;

// What the radio is tuned to, and what its record says about it.
struct Tuning
{
    double frequencyHz = 14'250'000.0;
    std::uint8_t mode = kUsb;
    // Set by the "band" command: the code reported whatever the frequency.
    std::optional<int> pinnedBand;

    // The receive and the transmit clarifier, and their one offset (10 Hz steps).
    bool rxClarifier = false;
    bool txClarifier = false;
    int clarifierHz = 0;

    std::uint8_t bandCode() const;
    // VFO A's record, the one the radio listens on: the operating data.
    StatusRecord record() const;
};

// What the radio transmits with besides: VFO B, split and the transmitter.
struct Transmitter
{
    // VFO B, where the radio transmits while split is on.
    Tuning vfoB;
    bool split = false;
    bool transmitting = false;

    // The five bytes the status flags request answers: split and transmit in
    // the first flag byte, the other flags and the two ID bytes zero.
    std::array<std::uint8_t, 5> flags() const;
};

} // namespace sim
