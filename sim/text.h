#pragma once

// Reading what the operator types and writing what the simulator says: the
// numbers, modes and hex bytes of the commands and options, the "ok" lines,
// the errors and the --verbose log.

#include "record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// The largest answer delay "late" and --delay take.
constexpr Nanos kMaxAnswerDelay = 60s;

// What the ranges of the values are, for the error messages.
constexpr std::string_view kModeChoices = "lsb usb cw am fm rtty pkt, or 0-7";
constexpr std::string_view kDelayRange = "milliseconds, 0 to 60000";
std::string frequencyRange(); // "MHz, 0 to 167.772159"

__attribute__((format(printf, 1, 2))) std::string strprintf(const char *fmt, ...);
double toMs(Nanos d);
std::string lowercase(std::string_view s);
std::vector<std::string> splitWords(std::string_view line);
// "11 15 BE 68"
std::string hexBytes(const std::uint8_t *bytes, std::size_t count);

// Each of these takes the whole word or nothing: trailing characters, an empty
// word, a value out of range or not finite give no value.
std::optional<double> parseNumber(const std::string &s);
std::optional<long> parseInteger(const std::string &s, long low, long high);
// A frequency in MHz, returned in Hz: 0 up to what the record can hold.
std::optional<double> parseFrequencyMHz(const std::string &s);
// A mode name in any case ("usb", "CW"), or its code 0-7.
std::optional<std::uint8_t> parseMode(const std::string &s);
// Milliseconds, fractions allowed, 0 up to kMaxAnswerDelay.
std::optional<Nanos> parseDelayMs(const std::string &s);
// Hex bytes, in one word or several: "11 15 BE 68", "1115be68", "0x11 0x15".
// An odd number of digits or a non-hex character gives no value.
std::optional<std::vector<std::uint8_t>> parseHex(const std::vector<std::string> &words);

// One line on stdout per acknowledged command; flushed at once because the
// reader is usually a test waiting on a pipe for exactly that line.
void say(const std::string &line);
// "ft1000d-sim: error: ..." on stderr.
void complain(const std::string &message);

Nanos monotonicNow();

// The --verbose log on stderr, each line stamped with the seconds since the
// simulator started. Says nothing unless verbose.
class Log
{
public:
    Log() = default;
    Log(bool verbose, Nanos started) : m_verbose(verbose), m_started(started) {}

    __attribute__((format(printf, 2, 3))) void operator()(const char *fmt, ...) const;

private:
    bool m_verbose = false;
    Nanos m_started{0};
};

} // namespace sim
