#include "text.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include <time.h>

namespace sim {

std::string frequencyRange()
{
    return strprintf("MHz, 0 to %.6f", std::floor(kMaxFrequencyHz) / 1e6);
}

std::string strprintf(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string out(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (size > 0)
        std::vsnprintf(out.data(), out.size() + 1, fmt, again);
    va_end(again);
    return out;
}

double toMs(Nanos d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

std::string lowercase(std::string_view s)
{
    std::string out(s);
    for (auto &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::vector<std::string> splitWords(std::string_view line)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i > start)
            words.emplace_back(line.substr(start, i - start));
    }
    return words;
}

std::string hexBytes(const std::uint8_t *bytes, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i)
            out += ' ';
        out += strprintf("%02X", bytes[i]);
    }
    return out;
}

std::optional<double> parseNumber(const std::string &s)
{
    if (s.empty())
        return std::nullopt;
    char *end = nullptr;
    errno = 0;
    const double value = std::strtod(s.c_str(), &end);
    if (errno != 0 || end != s.c_str() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<long> parseInteger(const std::string &s, long low, long high)
{
    if (s.empty())
        return std::nullopt;
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || end != s.c_str() + s.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<double> parseFrequencyMHz(const std::string &s)
{
    const auto mhz = parseNumber(s);
    if (!mhz)
        return std::nullopt;
    const double hz = *mhz * 1e6;
    if (hz < 0.0 || hz > kMaxFrequencyHz)
        return std::nullopt;
    return hz;
}

std::optional<std::uint8_t> parseMode(const std::string &s)
{
    const std::string name = lowercase(s);
    for (std::size_t i = 0; i < kModeNames.size(); ++i) {
        if (name == kModeNames[i])
            return static_cast<std::uint8_t>(i);
    }
    if (const auto code = parseInteger(s, 0, kMaxModeCode))
        return static_cast<std::uint8_t>(*code);
    return std::nullopt;
}

std::optional<Nanos> parseDelayMs(const std::string &s)
{
    const auto ms = parseNumber(s);
    if (!ms || *ms < 0.0 || *ms > toMs(kMaxAnswerDelay))
        return std::nullopt;
    return Nanos{std::llround(*ms * 1e6)};
}

std::optional<std::vector<std::uint8_t>> parseHex(const std::vector<std::string> &words)
{
    std::string digits;
    for (std::string word : words) {
        if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
            word.erase(0, 2);
        digits += word;
    }
    if (digits.empty() || digits.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const auto hi = std::isxdigit(static_cast<unsigned char>(digits[i]));
        const auto lo = std::isxdigit(static_cast<unsigned char>(digits[i + 1]));
        if (!hi || !lo)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

void say(const std::string &line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void complain(const std::string &message)
{
    std::fprintf(stderr, "ft1000d-sim: error: %s\n", message.c_str());
    std::fflush(stderr);
}

Nanos monotonicNow()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::chrono::seconds{ts.tv_sec} + Nanos{ts.tv_nsec};
}

void Log::operator()(const char *fmt, ...) const
{
    if (!m_verbose)
        return;
    va_list args;
    va_start(args, fmt);
    std::fprintf(stderr, "[%11.6f] ", std::chrono::duration<double>(monotonicNow() - m_started).count());
    std::vfprintf(stderr, fmt, args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    va_end(args);
}

} // namespace sim
