// ft1000d-sim: a stand-in for a Yaesu FT-1000D's CAT port on a pseudo-terminal.
//
// The program opens a pseudo-terminal, prints the path of its slave side and
// then behaves like the radio at the other end of the serial cable: it frames
// what the client writes into 5-byte commands and answers every "status update"
// command (opcode 0x10) with the radio's 16-byte status record, after the
// radio's answer delay and at the pace of the real 4800 bit/s line. Commands
// read from stdin change what the radio reports and inject the faults a client
// has to survive: silence, late answers, short or long records, garbage.
//
// Everything runs in one thread around a single ppoll(): every byte to send has
// the time at which it would have finished crossing the real line, and the
// wait ends exactly when the next one is due. With nothing due the program
// sleeps in ppoll and costs no CPU.

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/inotify.h>
#include <sys/prctl.h>
#endif

namespace {

using namespace std::chrono_literals;
using Nanos = std::chrono::nanoseconds;

// ---------------------------------------------------------------------------
// The radio's line and protocol
// ---------------------------------------------------------------------------

// The CAT port runs at 4800 bit/s, 8 data bits, no parity, 2 stop bits: with
// the start bit, every byte occupies 11 bit times on the wire.
constexpr long long kLineBitsPerSecond = 4800;
constexpr long long kBitsPerByte = 1 + 8 + 2;
constexpr Nanos kByteTime{Nanos{1s}.count() * kBitsPerByte / kLineBitsPerSecond};
static_assert(kByteTime == Nanos{2'291'666}, "11 bits at 4800 bit/s is 2.2917 ms");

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

// The status record: band code, frequency, mode; the rest is sent as zeros.
constexpr std::size_t kRecordLength = 16;
constexpr std::size_t kRecordBandIndex = 0;
constexpr std::size_t kRecordFrequencyIndex = 1; // 4 bytes, big-endian
constexpr std::size_t kRecordModeIndex = 7;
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

// The band code the radio reports follows the dial rows below: the first row
// whose range (both ends included) holds the frequency; 0 outside all of them.
struct BandRow
{
    long long lowHz;
    long long highHz;
    int code;
};
constexpr std::array<BandRow, 10> kBandRows = {{
    {1'800'000, 2'000'000, 4},
    {3'500'000, 4'000'000, 8},
    {7'000'000, 7'300'000, 11},
    {10'100'000, 10'150'000, 14},
    {14'000'000, 14'350'000, 17},
    {18'068'000, 18'168'000, 20},
    {21'000'000, 21'450'000, 22},
    {24'890'000, 24'990'000, 25},
    {28'000'000, 29'000'000, 27},
    {29'000'000, 29'700'000, 28},
}};
constexpr int kOutOfBandCode = 0;

int bandCodeFor(double hz)
{
    const long long wholeHz = std::llround(hz);
    for (const auto &row : kBandRows) {
        if (wholeHz >= row.lowHz && wholeHz <= row.highHz)
            return row.code;
    }
    return kOutOfBandCode;
}

// ---------------------------------------------------------------------------
// Defaults and limits of the simulation
// ---------------------------------------------------------------------------

constexpr Nanos kDefaultAnswerDelay = 5ms;
constexpr Nanos kMaxAnswerDelay = 60s;
constexpr double kDefaultFrequencyHz = 14'250'000.0;
constexpr std::uint8_t kDefaultMode = kUsb;
// Fill byte for "extra": easy to spot in a hex dump, and not a valid band code.
constexpr std::uint8_t kExtraFillByte = 0xEE;
// Upper bound for raw/extra/burst so that a typo cannot queue minutes of data.
constexpr std::size_t kMaxInjectedBytes = 4096;
// Upper bound for flood: more than a virtual port or USB adapter would ever
// hand on at once, and still little memory here.
constexpr std::size_t kMaxFloodBytes = 4u << 20;
// Fixed seed: the garbage of "burst" is the same from run to run.
constexpr std::uint32_t kBurstSeed = 0x1000D;
// When a descriptor keeps failing with EIO (nobody on the other side), we look
// at it again after this pause instead of spinning on it.
constexpr Nanos kMasterRetryPause = 10ms;
constexpr Nanos kStdinRetryPause = 500ms;
constexpr std::size_t kReadChunk = 512;
// Bytes handed to one write(): more would only be refused by a full
// pseudo-terminal buffer anyway.
constexpr std::size_t kMaxWriteChunk = 4096;

// The tour: a new stop every 2 s. The dial holds still at a stop for one
// second, then glides to the next one in 10 steps over the other second, so a
// person watching sees the pointer travel rather than jump.
constexpr Nanos kTourStopInterval = 2s;
constexpr Nanos kTourHold = 1s;
constexpr int kTourGlideSteps = 10;
constexpr Nanos kTourGlideStepTime = 100ms;
static_assert(kTourHold + kTourGlideSteps * kTourGlideStepTime == kTourStopInterval);

struct TourStop
{
    double mhz;
    std::uint8_t mode;
};
// Every band row, each first with a CW spot and then a phone spot (lower
// sideband below 10 MHz), plus a few band-plan spots worth looking at and one
// stop for each of the other modes.
constexpr std::array<TourStop, 32> kTourStops = {{
    {1.810, kCw},    {1.850, kLsb},                                     // 160 m
    {3.590, kCw},    {3.710, kCw},    {3.845, kLsb},  {3.885, kAm},     // 80 m
    {7.040, kCw},    {7.110, kCw},    {7.171, kLsb},  {7.285, kLsb},    // 40 m
    {10.106, kCw},   {10.140, kUsb},                                    // 30 m
    {14.060, kCw},   {14.075, kPkt},  {14.100, kCw},  {14.230, kUsb},   // 20 m
    {14.285, kUsb},                                                     //
    {18.100, kCw},   {18.130, kUsb},                                    // 17 m
    {21.060, kCw},   {21.080, kRtty}, {21.340, kUsb},                   // 15 m
    {24.920, kCw},   {24.950, kUsb},                                    // 12 m
    {28.060, kCw},   {28.200, kCw},   {28.385, kUsb}, {28.680, kUsb},   // 10 m low
    {29.100, kCw},   {29.400, kUsb},  {29.600, kFm},  {29.650, kFm},    // 10 m high
}}; // ...and from the top of 10 m it glides all the way back down to 160 m

// ---------------------------------------------------------------------------
// Small helpers
// ---------------------------------------------------------------------------

Nanos monotonicNow()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::chrono::seconds{ts.tv_sec} + Nanos{ts.tv_nsec};
}

timespec toTimespec(Nanos d)
{
    if (d < Nanos::zero())
        d = Nanos::zero();
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(d);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(secs.count());
    ts.tv_nsec = static_cast<long>((d - secs).count());
    return ts;
}

double toMs(Nanos d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

__attribute__((format(printf, 1, 2))) std::string strprintf(const char *fmt, ...)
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

// One line on stdout per acknowledged command; flushed at once because the
// reader is usually a test waiting on a pipe for exactly that line.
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

// Hex bytes, in one word or several: "11 15 BE 68", "1115be68", "0x11 0x15".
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

std::string modeName(std::uint8_t mode)
{
    if (mode < kModeNames.size())
        return std::string(kModeNames[mode]);
    return std::to_string(mode);
}

long speedToBitsPerSecond(speed_t speed)
{
    struct SpeedName
    {
        speed_t code;
        long bps;
    };
    static constexpr SpeedName kSpeeds[] = {
        {B0, 0},         {B50, 50},         {B75, 75},         {B110, 110},
        {B134, 134},     {B150, 150},       {B200, 200},       {B300, 300},
        {B600, 600},     {B1200, 1200},     {B1800, 1800},     {B2400, 2400},
        {B4800, 4800},   {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
        {B57600, 57600}, {B115200, 115200}, {B230400, 230400},
    };
    for (const auto &s : kSpeeds) {
        if (s.code == speed)
            return s.bps;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Signals: INT, TERM and HUP end the program cleanly. They stay blocked except
// inside ppoll(), so a signal can never slip in between the check and the wait.
// ---------------------------------------------------------------------------

volatile std::sig_atomic_t gStopSignal = 0;

extern "C" void onStopSignal(int signal)
{
    gStopSignal = signal;
}

sigset_t installSignalHandlers()
{
    struct sigaction action{};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &action, nullptr);

    // A reader that went away must not kill us through SIGPIPE; and when the
    // program runs as a background job of an interactive shell with the
    // terminal as stdin, reading it must give EIO instead of stopping us.
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int sig : {SIGPIPE, SIGTTIN, SIGTTOU})
        sigaction(sig, &ignore, nullptr);

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    sigset_t waitMask;
    sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigdelset(&waitMask, sig);
    return waitMask;
}

// ---------------------------------------------------------------------------
// Options
// ---------------------------------------------------------------------------

struct Options
{
    std::string linkPath;
    Nanos answerDelay = kDefaultAnswerDelay;
    double frequencyHz = kDefaultFrequencyHz;
    std::uint8_t mode = kDefaultMode;
    std::optional<int> pinnedBand;
    bool tour = false;
    bool pacing = true;
    bool quitOnEof = false;
    bool verbose = false;
};

constexpr const char *kUsage =
    R"(Usage: ft1000d-sim [OPTION]...
Simulates a Yaesu FT-1000D's CAT port on a pseudo-terminal. The first line on
stdout is "ft1000d-sim: listening on /dev/pts/N"; open that device as the radio's
serial port. Every 5-byte command with opcode 0x10 (e.g. 00 00 00 02 10) gets a
16-byte status record: byte 0 band code, bytes 1-4 frequency as 1/256 of 10 Hz
(big-endian), byte 7 mode. Bytes go out at the line's pace (one every 2.29 ms).

Options:
  --link PATH      also make PATH a symlink to the slave (removed on exit)
  --delay MS       answer delay in milliseconds (default 5)
  --freq MHZ       frequency (default 14.25)
  --mode NAME      lsb, usb, cw, am, fm, rtty, pkt or 0-7 (default usb)
  --band N         report band code N (0-63) whatever the frequency
  --tour           start touring the bands (see "tour")
  --no-pacing      send each answer at once after the delay
  --quit-on-eof    quit when stdin ends (by default EOF is ignored)
  --verbose        log requests and answers with timestamps on stderr
  --help           show this text

Commands (one per line on stdin; each answered by one "ok ..." line on stdout,
errors go to stderr as "ft1000d-sim: error: ..."):
  freq MHZ         set the frequency; the band code follows it unless pinned
  mode NAME|N      set the mode: lsb usb cw am fm rtty pkt, or 0-7
  band N|auto      pin the band code to N (0-63), or follow the frequency again
  silent           ignore requests from now on (they are never answered later)
  speak            answer requests again
  late MS          set the answer delay in milliseconds (0 allowed)
  partial K|off    send only the first K bytes (0-16) of each record
  extra N          append N bytes of 0xEE after each record (0 to stop)
  raw HEX...       answer the next request with these bytes instead of the record
  burst N          send N pseudo-random bytes now, unasked
  flood N          put N pseudo-random bytes on the port at once, unpaced
  tour on|off      walk through the bands and modes, a stop every 2 s
  status           show the radio's state, the line settings and the counters
  help             list the commands
  quit             exit
)";

[[noreturn]] void usageError(const std::string &message)
{
    complain(message);
    std::fputs(kUsage, stderr);
    std::exit(2);
}

Options parseOptions(int argc, char **argv)
{
    Options opts;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::optional<std::string> inlineValue;
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg.erase(eq);
        }
        auto value = [&]() -> std::string {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= argc)
                usageError("option " + arg + " needs a value");
            return argv[++i];
        };
        auto flag = [&]() {
            if (inlineValue)
                usageError("option " + arg + " takes no value");
        };

        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (arg == "--link") {
            opts.linkPath = value();
            if (opts.linkPath.empty())
                usageError("--link needs a path");
        } else if (arg == "--delay") {
            const auto v = value();
            const auto delay = parseDelayMs(v);
            if (!delay)
                usageError("bad --delay '" + v + "' (milliseconds, 0 to 60000)");
            opts.answerDelay = *delay;
        } else if (arg == "--freq") {
            const auto v = value();
            const auto hz = parseFrequencyMHz(v);
            if (!hz)
                usageError(strprintf("bad --freq '%s' (MHz, 0 to %.6f)", v.c_str(),
                                  std::floor(kMaxFrequencyHz) / 1e6));
            opts.frequencyHz = *hz;
        } else if (arg == "--mode") {
            const auto v = value();
            const auto mode = parseMode(v);
            if (!mode)
                usageError("bad --mode '" + v + "' (lsb usb cw am fm rtty pkt, or 0-7)");
            opts.mode = *mode;
        } else if (arg == "--band") {
            const auto v = value();
            const auto band = parseInteger(v, 0, kMaxBandCode);
            if (!band)
                usageError("bad --band '" + v + "' (0-63)");
            opts.pinnedBand = static_cast<int>(*band);
        } else if (arg == "--tour") {
            flag();
            opts.tour = true;
        } else if (arg == "--no-pacing") {
            flag();
            opts.pacing = false;
        } else if (arg == "--quit-on-eof") {
            flag();
            opts.quitOnEof = true;
        } else if (arg == "--verbose") {
            flag();
            opts.verbose = true;
        } else {
            usageError("unknown option '" + std::string(argv[i]) + "'");
        }
    }
    return opts;
}

// ---------------------------------------------------------------------------
// The pseudo-terminal
// ---------------------------------------------------------------------------

struct PseudoTerminal
{
    int master = -1;
    // Our own descriptor on the slave, held for the whole run. While any
    // descriptor on the slave is open the master never hangs up, so clients
    // can open and close the port as often as they like without the master
    // turning into an endless stream of EIO/POLLHUP.
    int slave = -1;
    std::string slavePath;
};

std::optional<std::string> openPseudoTerminal(PseudoTerminal &pty)
{
    pty.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (pty.master < 0)
        return strprintf("posix_openpt: %s", std::strerror(errno));
    if (grantpt(pty.master) != 0 || unlockpt(pty.master) != 0)
        return strprintf("grantpt/unlockpt: %s", std::strerror(errno));
    const char *name = ptsname(pty.master);
    if (!name)
        return strprintf("ptsname: %s", std::strerror(errno));
    pty.slavePath = name;

    fcntl(pty.master, F_SETFD, FD_CLOEXEC);
    const int flags = fcntl(pty.master, F_GETFL);
    if (flags < 0 || fcntl(pty.master, F_SETFL, flags | O_NONBLOCK) != 0)
        return strprintf("cannot make the master non-blocking: %s", std::strerror(errno));

    pty.slave = open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty.slave < 0)
        return strprintf("cannot open %s: %s", pty.slavePath.c_str(), std::strerror(errno));

    // Start the port raw, with the radio's own line settings, so that a client
    // that does not touch the settings still gets every byte untranslated (no
    // CR/LF mapping, no echo, no line editing). Clients set their own anyway.
    termios tio{};
    if (tcgetattr(pty.slave, &tio) != 0)
        return strprintf("tcgetattr: %s", std::strerror(errno));
    cfmakeraw(&tio);
    cfsetispeed(&tio, B4800);
    cfsetospeed(&tio, B4800);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CRTSCTS);
    tio.c_cflag |= CS8 | CSTOPB | CLOCAL | CREAD;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(pty.slave, TCSANOW, &tio) != 0)
        return strprintf("tcsetattr: %s", std::strerror(errno));
    return std::nullopt;
}

// --link: the symlink is created under a temporary name and renamed over the
// old one, so a client never sees the path missing or half-made.
std::optional<std::string> createLink(const std::string &path, const std::string &target)
{
    struct stat st{};
    if (lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode))
        return path + " exists and is not a symlink; not replacing it";
    const std::string temp = path + strprintf(".ft1000d-sim.%ld", static_cast<long>(getpid()));
    unlink(temp.c_str());
    if (symlink(target.c_str(), temp.c_str()) != 0)
        return strprintf("cannot create symlink %s: %s", path.c_str(), std::strerror(errno));
    if (rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        unlink(temp.c_str());
        return strprintf("cannot create symlink %s: %s", path.c_str(), std::strerror(error));
    }
    return std::nullopt;
}

// Removes the link only if it is still ours: another instance may have taken
// the name over in the meantime.
void removeLink(const std::string &path, const std::string &target)
{
    std::array<char, 4096> buffer{};
    const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size() - 1);
    if (n >= 0 && std::string_view(buffer.data(), static_cast<std::size_t>(n)) == target)
        unlink(path.c_str());
}

// ---------------------------------------------------------------------------
// The simulator
// ---------------------------------------------------------------------------

class Simulator
{
public:
    Simulator(const Options &opts, PseudoTerminal &pty)
        : m_opts(opts), m_pty(pty), m_started(monotonicNow())
    {
        m_frequencyHz = opts.frequencyHz;
        m_mode = opts.mode;
        m_pinnedBand = opts.pinnedBand;
        m_answerDelay = opts.answerDelay;
        watchClients();
        if (opts.tour)
            startTour(m_started);
    }

    ~Simulator()
    {
        if (m_inotify >= 0)
            close(m_inotify);
    }

    // Runs until "quit", a stop signal, or EOF with --quit-on-eof.
    void run(const sigset_t &waitMask)
    {
        while (!m_quit && gStopSignal == 0) {
            Nanos now = monotonicNow();
            advanceTour(now);
            sendDueBytes(now);

            std::array<pollfd, 3> fds{};
            const std::size_t masterSlot = 0, stdinSlot = 1, inotifySlot = 2;
            const bool masterPaused = now < m_masterPausedUntil;
            fds[masterSlot] = {masterPaused ? -1 : m_pty.master,
                               static_cast<short>(POLLIN | (m_waitWritable ? POLLOUT : 0)), 0};
            const bool stdinPaused = now < m_stdinPausedUntil;
            fds[stdinSlot] = {m_stdinOpen && !stdinPaused ? STDIN_FILENO : -1, POLLIN, 0};
            fds[inotifySlot] = {m_inotify, POLLIN, 0};

            const auto wake = nextWakeUp(now);
            timespec timeout{};
            if (wake)
                timeout = toTimespec(*wake - now);
            const int ready = ppoll(fds.data(), fds.size(), wake ? &timeout : nullptr, &waitMask);
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                complain(strprintf("ppoll: %s", std::strerror(errno)));
                return;
            }
            if (ready == 0)
                continue;

            // Client opens first: a port that was just opened must not hand the
            // new client bytes that were sent while nobody was listening.
            if (fds[inotifySlot].revents & POLLIN)
                readClientEvents();
            if (fds[masterSlot].revents & POLLOUT) {
                m_waitWritable = false;
                sendDueBytes(monotonicNow());
            }
            if (fds[masterSlot].revents & (POLLIN | POLLHUP | POLLERR))
                readFromClient();
            if (fds[stdinSlot].revents & (POLLIN | POLLHUP | POLLERR))
                readCommands();
        }
    }

private:
    // --- the radio's side of the line -------------------------------------

    std::uint8_t bandCode() const
    {
        return static_cast<std::uint8_t>(m_pinnedBand ? *m_pinnedBand : bandCodeFor(m_frequencyHz));
    }

    std::uint32_t frequencyWord() const
    {
        return static_cast<std::uint32_t>(std::llround(m_frequencyHz * kFrequencyUnitsPerHz));
    }

    std::array<std::uint8_t, kRecordLength> statusRecord() const
    {
        std::array<std::uint8_t, kRecordLength> record{};
        record[kRecordBandIndex] = bandCode();
        const std::uint32_t f = frequencyWord();
        for (std::size_t i = 0; i < 4; ++i)
            record[kRecordFrequencyIndex + i] = static_cast<std::uint8_t>(f >> (8 * (3 - i)));
        record[kRecordModeIndex] = m_mode & kModeMask;
        return record;
    }

    void readFromClient()
    {
        std::array<std::uint8_t, kReadChunk> buffer{};
        for (;;) {
            const ssize_t n = read(m_pty.master, buffer.data(), buffer.size());
            if (n > 0) {
                const Nanos received = monotonicNow();
                m_receivedBytes += static_cast<std::size_t>(n);
                for (ssize_t i = 0; i < n; ++i)
                    takeByte(buffer[static_cast<std::size_t>(i)], received);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            // EIO (or EOF): the slave side has no open descriptor. That cannot
            // happen while we hold ours, but if it does, look again later
            // rather than spin on a master that stays "readable".
            m_masterPausedUntil = monotonicNow() + kMasterRetryPause;
            return;
        }
    }

    // The radio counts bytes in fives. Over the pseudo-terminal the request
    // arrives the moment the client writes it; on a real cable its five bytes
    // take 5 x 2.29 ms to cross, so the radio sees the fifth byte that much
    // later. The answer clock starts there, so that a whole exchange takes as
    // long as it does with the radio: (5 + 16) x 2.29 ms plus the delay.
    void takeByte(std::uint8_t byte, Nanos received)
    {
        m_frame[m_frameFill++] = byte;
        if (m_frameFill < kCommandLength)
            return;
        m_frameFill = 0;
        const std::string frameHex = hexBytes(m_frame.data(), m_frame.size());
        if (m_frame[kOpcodeIndex] == kOpReadFlags) {
            answerFlags(frameHex, received);
            return;
        }
        if (m_frame[kOpcodeIndex] != kOpStatusUpdate) {
            ++m_ignoredCommands;
            log("rx %s: not a status request, ignored", frameHex.c_str());
            return;
        }
        ++m_requests;
        if (m_silent) {
            ++m_droppedRequests;
            log("rx %s: status request, dropped (silent)", frameHex.c_str());
            return;
        }

        std::vector<std::uint8_t> answer;
        std::string what;
        if (m_rawAnswer) {
            answer = std::move(*m_rawAnswer);
            m_rawAnswer.reset();
            what = "raw answer";
        } else {
            // The VFO data holds two records, VFO A's and VFO B's; this radio
            // has one frequency, so both show it.
            const int records = m_frame[kUpdateSelectorIndex] == kUpdateVfoData ? 2 : 1;
            const auto record = statusRecord();
            for (int i = 0; i < records; ++i)
                answer.insert(answer.end(), record.begin(), record.begin() + static_cast<long>(m_partial));
            answer.insert(answer.end(), m_extra, kExtraFillByte);
            what = records == 2 ? "VFO A and B records" : "record";
        }
        ++m_answers;
        const Nanos start = received + kRequestLineTime + m_answerDelay;
        log("rx %s: status request; %s of %zu bytes due from +%.3f ms: %s", frameHex.c_str(),
            what.c_str(), answer.size(), toMs(std::max(start, m_lineFreeAt) - received),
            hexBytes(answer.data(), answer.size()).c_str());
        queueForLine(answer, start);
    }

    // The status flags: all clear, which Hamlib reads as VFO A in use, no
    // split, not transmitting. Its driver does not look at the two ID bytes;
    // they are sent as zeros.
    void answerFlags(const std::string &frameHex, Nanos received)
    {
        ++m_flagReads;
        if (m_silent) {
            log("rx %s: status flags request, dropped (silent)", frameHex.c_str());
            return;
        }
        const std::vector<std::uint8_t> flags(kFlagsLength, 0);
        const Nanos start = received + kRequestLineTime + m_answerDelay;
        log("rx %s: status flags request; %zu bytes due from +%.3f ms: %s", frameHex.c_str(),
            flags.size(), toMs(std::max(start, m_lineFreeAt) - received),
            hexBytes(flags.data(), flags.size()).c_str());
        queueForLine(flags, start);
    }

    // Puts bytes on the simulated line. With pacing, byte i of a message is
    // readable at start + (i+1) byte times: it has to cross the wire first.
    // A message that starts while the line is still busy waits for it.
    void queueForLine(const std::vector<std::uint8_t> &bytes, Nanos start, bool paced = true)
    {
        if (bytes.empty())
            return;
        const Nanos begin = std::max(start, m_lineFreeAt);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const Nanos due = m_opts.pacing && paced ? begin + static_cast<Nanos::rep>(i + 1) * kByteTime : begin;
            m_outgoing.push_back({bytes[i], due, i + 1 == bytes.size()});
        }
        m_lineFreeAt = m_outgoing.back().due;
    }

    void sendDueBytes(Nanos now)
    {
        if (m_waitWritable)
            return;
        std::vector<std::uint8_t> chunk;
        for (const auto &pending : m_outgoing) {
            if (pending.due > now || chunk.size() == kMaxWriteChunk)
                break;
            chunk.push_back(pending.byte);
        }
        if (chunk.empty())
            return;
        const ssize_t n = write(m_pty.master, chunk.data(), chunk.size());
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                // The client is not reading and the pseudo-terminal's buffer
                // is full: keep the bytes and go on when there is room again.
                m_waitWritable = true;
                return;
            }
            complain(strprintf("write to the pseudo-terminal: %s; %zu bytes lost",
                            std::strerror(errno), chunk.size()));
            m_outgoing.erase(m_outgoing.begin(), m_outgoing.begin() + static_cast<long>(chunk.size()));
            return;
        }
        for (ssize_t i = 0; i < n; ++i) {
            if (m_outgoing.front().endsMessage)
                log("tx done, %.3f ms after it was due", toMs(now - m_outgoing.front().due));
            m_outgoing.pop_front();
        }
        m_sentBytes += static_cast<std::size_t>(n);
        if (static_cast<std::size_t>(n) < chunk.size())
            m_waitWritable = true;
    }

    std::optional<Nanos> nextWakeUp(Nanos now) const
    {
        std::optional<Nanos> wake;
        auto consider = [&](Nanos t) {
            if (!wake || t < *wake)
                wake = t;
        };
        if (!m_outgoing.empty() && !m_waitWritable)
            consider(m_outgoing.front().due);
        if (m_touring)
            consider(m_tourNext);
        if (now < m_masterPausedUntil)
            consider(m_masterPausedUntil);
        if (m_stdinOpen && now < m_stdinPausedUntil)
            consider(m_stdinPausedUntil);
        return wake;
    }

    // --- clients opening and closing the port -----------------------------

    // On a real serial port, whatever the radio sends while no program has the
    // port open is lost. Our slave stays open all along, so the pseudo-terminal
    // would keep such bytes and hand them to the next client, misaligning its
    // first answer. On Linux we watch the slave device for opens and closes and
    // discard the slave's unread input whenever a first client opens it.
    void watchClients()
    {
#ifdef __linux__
        m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_inotify < 0)
            return;
        if (inotify_add_watch(m_inotify, m_pty.slavePath.c_str(),
                              IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
            close(m_inotify);
            m_inotify = -1;
        }
#endif
    }

    void readClientEvents()
    {
#ifdef __linux__
        alignas(inotify_event) std::array<char, 4096> buffer{};
        for (;;) {
            const ssize_t n = read(m_inotify, buffer.data(), buffer.size());
            if (n <= 0)
                return;
            for (ssize_t offset = 0; offset < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer.data() + offset);
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->mask & IN_OPEN) {
                    if (m_clients++ == 0) {
                        tcflush(m_pty.slave, TCIFLUSH);
                        log("client opened the port; unread bytes discarded");
                    } else {
                        log("client opened the port (%d open)", m_clients);
                    }
                }
                if (event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) {
                    // inotify merges identical events that queue up back to
                    // back, so the count is a best guess; never below zero.
                    m_clients = std::max(0, m_clients - 1);
                    log("client closed the port (%d open)", m_clients);
                }
            }
        }
#endif
    }

    // --- the tour ----------------------------------------------------------

    void startTour(Nanos now)
    {
        m_touring = true;
        m_tourStop = 0;
        m_tourGliding = false;
        m_frequencyHz = kTourStops[0].mhz * 1e6;
        m_mode = kTourStops[0].mode;
        m_tourNext = now + kTourHold;
        log("tour: %.6f MHz %s", m_frequencyHz / 1e6, modeName(m_mode).c_str());
    }

    void stopTour(const char *why)
    {
        if (!m_touring)
            return;
        m_touring = false;
        log("tour off (%s)", why);
    }

    // Holding at m_tourStop, or gliding towards it (m_tourGliding), where
    // m_tourStep counts the glide steps already taken.
    void advanceTour(Nanos now)
    {
        if (!m_touring)
            return;
        // After a long stall (a stopped process) carry on from now instead of
        // racing through every missed step.
        if (now - m_tourNext > kTourStopInterval)
            m_tourNext = now;
        while (m_touring && now >= m_tourNext) {
            if (!m_tourGliding) {
                m_tourGliding = true;
                m_tourStep = 0;
                m_tourFromHz = m_frequencyHz;
                m_tourStop = (m_tourStop + 1) % kTourStops.size();
                m_tourNext += kTourGlideStepTime;
                continue;
            }
            const TourStop &stop = kTourStops[m_tourStop];
            const double toHz = stop.mhz * 1e6;
            if (++m_tourStep < kTourGlideSteps) {
                m_frequencyHz = m_tourFromHz + (toHz - m_tourFromHz) * m_tourStep / kTourGlideSteps;
                m_tourNext += kTourGlideStepTime;
            } else {
                // The mode changes on arrival, as an operator would switch it.
                m_frequencyHz = toHz;
                m_mode = stop.mode;
                m_tourGliding = false;
                m_tourNext += kTourHold;
                log("tour: %.6f MHz %s", m_frequencyHz / 1e6, modeName(m_mode).c_str());
            }
        }
    }

    // --- commands ------------------------------------------------------------

    void readCommands()
    {
        std::array<char, kReadChunk> buffer{};
        const ssize_t n = read(STDIN_FILENO, buffer.data(), buffer.size());
        if (n > 0) {
            m_commandLine.append(buffer.data(), static_cast<std::size_t>(n));
            std::size_t newline;
            while (!m_quit && (newline = m_commandLine.find('\n')) != std::string::npos) {
                const std::string line = m_commandLine.substr(0, newline);
                m_commandLine.erase(0, newline + 1);
                execute(line);
            }
            return;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (n < 0 && errno == EIO) {
            // A background job reading its terminal: try again later, the job
            // may be brought to the foreground.
            m_stdinPausedUntil = monotonicNow() + kStdinRetryPause;
            return;
        }
        // End of input (or an unusable stdin). A last line without a newline
        // still counts. The radio carries on unless told to quit at EOF.
        if (!m_commandLine.empty()) {
            execute(m_commandLine);
            m_commandLine.clear();
        }
        m_stdinOpen = false;
        if (m_opts.quitOnEof)
            m_quit = true;
    }

    void execute(std::string line)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto words = splitWords(line);
        if (words.empty() || words[0][0] == '#')
            return;
        const std::string command = lowercase(words[0]);
        const std::vector<std::string> args(words.begin() + 1, words.end());
        const Nanos now = monotonicNow();

        auto needArgs = [&](std::size_t count, const char *usage) {
            if (args.size() == count)
                return true;
            complain(strprintf("usage: %s", usage));
            return false;
        };

        if (command == "freq") {
            if (!needArgs(1, "freq MHZ"))
                return;
            const auto hz = parseFrequencyMHz(args[0]);
            if (!hz)
                return complain(strprintf("bad frequency '%s' (MHz, 0 to %.6f)", args[0].c_str(),
                                       std::floor(kMaxFrequencyHz) / 1e6));
            stopTour("freq command");
            m_frequencyHz = *hz;
            say(strprintf("ok freq %.6f", m_frequencyHz / 1e6));
        } else if (command == "mode") {
            if (!needArgs(1, "mode lsb|usb|cw|am|fm|rtty|pkt|0-7"))
                return;
            const auto mode = parseMode(args[0]);
            if (!mode)
                return complain("bad mode '" + args[0] + "' (lsb usb cw am fm rtty pkt, or 0-7)");
            stopTour("mode command");
            m_mode = *mode;
            say("ok mode " + modeName(m_mode));
        } else if (command == "band") {
            if (!needArgs(1, "band N|auto"))
                return;
            if (lowercase(args[0]) == "auto") {
                m_pinnedBand.reset();
                say(strprintf("ok band auto (%d)", bandCode()));
                return;
            }
            const auto band = parseInteger(args[0], 0, kMaxBandCode);
            if (!band)
                return complain("bad band code '" + args[0] + "' (0-63 or auto)");
            m_pinnedBand = static_cast<int>(*band);
            say(strprintf("ok band %d", *m_pinnedBand));
        } else if (command == "silent") {
            if (!needArgs(0, "silent"))
                return;
            m_silent = true;
            say("ok silent");
        } else if (command == "speak") {
            if (!needArgs(0, "speak"))
                return;
            m_silent = false;
            say("ok speak");
        } else if (command == "late") {
            if (!needArgs(1, "late MS"))
                return;
            const auto delay = parseDelayMs(args[0]);
            if (!delay)
                return complain("bad delay '" + args[0] + "' (milliseconds, 0 to 60000)");
            m_answerDelay = *delay;
            say(strprintf("ok late %g", toMs(m_answerDelay)));
        } else if (command == "partial") {
            if (!needArgs(1, "partial K|off"))
                return;
            if (lowercase(args[0]) == "off") {
                m_partial = kRecordLength;
            } else {
                const auto count = parseInteger(args[0], 0, kRecordLength);
                if (!count)
                    return complain("bad byte count '" + args[0] + "' (0-16 or off)");
                m_partial = static_cast<std::size_t>(*count);
            }
            say(m_partial == kRecordLength ? std::string("ok partial off")
                                           : strprintf("ok partial %zu", m_partial));
        } else if (command == "extra") {
            if (!needArgs(1, "extra N"))
                return;
            const auto count = parseInteger(args[0], 0, kMaxInjectedBytes);
            if (!count)
                return complain(strprintf("bad byte count '%s' (0-%zu)", args[0].c_str(), kMaxInjectedBytes));
            m_extra = static_cast<std::size_t>(*count);
            say(strprintf("ok extra %zu", m_extra));
        } else if (command == "raw") {
            const auto bytes = parseHex(args);
            if (!bytes || bytes->size() > kMaxInjectedBytes)
                return complain(strprintf("usage: raw HEX... (1-%zu bytes, e.g. raw 11 15 BE 68)",
                                       kMaxInjectedBytes));
            m_rawAnswer = *bytes;
            say(strprintf("ok raw %zu bytes", bytes->size()));
        } else if (command == "burst") {
            if (!needArgs(1, "burst N"))
                return;
            const auto count = parseInteger(args[0], 0, kMaxInjectedBytes);
            if (!count)
                return complain(strprintf("bad byte count '%s' (0-%zu)", args[0].c_str(), kMaxInjectedBytes));
            std::vector<std::uint8_t> garbage(static_cast<std::size_t>(*count));
            for (auto &b : garbage)
                b = static_cast<std::uint8_t>(m_random() & 0xFF);
            log("burst of %zu bytes: %s", garbage.size(), hexBytes(garbage.data(), garbage.size()).c_str());
            queueForLine(garbage, now);
            say(strprintf("ok burst %zu", garbage.size()));
        } else if (command == "flood") {
            // What a USB serial adapter or a virtual port hands on in one go
            // after a stall: all of it at once, as fast as the client reads.
            if (!needArgs(1, "flood N"))
                return;
            const auto count = parseInteger(args[0], 0, kMaxFloodBytes);
            if (!count)
                return complain(strprintf("bad byte count '%s' (0-%zu)", args[0].c_str(), kMaxFloodBytes));
            std::vector<std::uint8_t> garbage(static_cast<std::size_t>(*count));
            for (auto &b : garbage)
                b = static_cast<std::uint8_t>(m_random() & 0xFF);
            log("flood of %zu bytes", garbage.size());
            queueForLine(garbage, now, false);
            say(strprintf("ok flood %zu", garbage.size()));
        } else if (command == "tour") {
            if (!needArgs(1, "tour on|off"))
                return;
            const std::string onOff = lowercase(args[0]);
            if (onOff == "on") {
                if (!m_touring)
                    startTour(now);
                say("ok tour on");
            } else if (onOff == "off") {
                stopTour("tour off command");
                say("ok tour off");
            } else {
                complain("usage: tour on|off");
            }
        } else if (command == "status") {
            if (!needArgs(0, "status"))
                return;
            say("ok status " + statusText());
        } else if (command == "help") {
            say("ok commands: freq MHZ | mode NAME|N | band N|auto | silent | speak | late MS"
                " | partial K|off | extra N | raw HEX... | burst N | flood N | tour on|off | status | help | quit");
        } else if (command == "quit" || command == "exit") {
            say("ok quit");
            m_quit = true;
        } else {
            complain("unknown command '" + words[0] + "' (try help)");
        }
    }

    std::string lineSettings() const
    {
        // On Linux the master reports the slave's settings, i.e. what the
        // client has set up.
        termios tio{};
        if (tcgetattr(m_pty.master, &tio) != 0)
            return strprintf("line=n/a(%s)", std::strerror(errno));
        int dataBits = 8;
        switch (tio.c_cflag & CSIZE) {
        case CS5: dataBits = 5; break;
        case CS6: dataBits = 6; break;
        case CS7: dataBits = 7; break;
        default: dataBits = 8; break;
        }
        const char parity = !(tio.c_cflag & PARENB) ? 'N' : (tio.c_cflag & PARODD) ? 'O' : 'E';
        const int stopBits = (tio.c_cflag & CSTOPB) ? 2 : 1;
        auto onOff = [](bool on) { return on ? "on" : "off"; };

        std::string modem = "n/a";
        int lines = 0;
        if (ioctl(m_pty.master, TIOCMGET, &lines) == 0) {
            modem.clear();
            const std::pair<int, const char *> names[] = {
                {TIOCM_DTR, "DTR"}, {TIOCM_RTS, "RTS"}, {TIOCM_CTS, "CTS"},
                {TIOCM_CAR, "DCD"}, {TIOCM_DSR, "DSR"}, {TIOCM_RNG, "RI"}};
            for (const auto &[bit, name] : names) {
                if (lines & bit)
                    modem += (modem.empty() ? "" : ",") + std::string(name);
            }
            if (modem.empty())
                modem = "none";
        }
        return strprintf("speed=%ld line=%d%c%d crtscts=%s ixon=%s ixoff=%s icanon=%s echo=%s modem=%s",
                      speedToBitsPerSecond(cfgetospeed(&tio)), dataBits, parity, stopBits,
                      onOff(tio.c_cflag & CRTSCTS), onOff(tio.c_iflag & IXON),
                      onOff(tio.c_iflag & IXOFF), onOff(tio.c_lflag & ICANON),
                      onOff(tio.c_lflag & ECHO), modem.c_str());
    }

    std::string statusText() const
    {
        const std::string clients = m_inotify >= 0 ? std::to_string(m_clients) : "n/a";
        const std::string raw = m_rawAnswer ? strprintf("%zu-bytes", m_rawAnswer->size()) : "none";
        return strprintf("freq=%.6f mode=%s band=%d band_source=%s silent=%s delay_ms=%g partial=%zu"
                      " extra=%zu raw=%s tour=%s pacing=%s clients=%s %s requests=%llu answers=%llu"
                      " dropped=%llu ignored=%llu frame_bytes=%zu rx_bytes=%llu tx_bytes=%llu"
                      " tx_pending=%zu flag_reads=%llu",
                      m_frequencyHz / 1e6, modeName(m_mode).c_str(), bandCode(),
                      m_pinnedBand ? "pinned" : "auto", m_silent ? "yes" : "no", toMs(m_answerDelay),
                      m_partial, m_extra, raw.c_str(), m_touring ? "on" : "off",
                      m_opts.pacing ? "on" : "off", clients.c_str(), lineSettings().c_str(),
                      m_requests, m_answers, m_droppedRequests, m_ignoredCommands, m_frameFill,
                      static_cast<unsigned long long>(m_receivedBytes),
                      static_cast<unsigned long long>(m_sentBytes), m_outgoing.size(), m_flagReads);
    }

    __attribute__((format(printf, 2, 3))) void log(const char *fmt, ...) const
    {
        if (!m_opts.verbose)
            return;
        va_list args;
        va_start(args, fmt);
        std::fprintf(stderr, "[%11.6f] ", std::chrono::duration<double>(monotonicNow() - m_started).count());
        std::vfprintf(stderr, fmt, args);
        std::fputc('\n', stderr);
        std::fflush(stderr);
        va_end(args);
    }

    struct PendingByte
    {
        std::uint8_t byte;
        Nanos due; // when the byte has fully crossed the simulated line
        bool endsMessage;
    };

    const Options &m_opts;
    PseudoTerminal &m_pty;
    const Nanos m_started;

    // What the radio reports.
    double m_frequencyHz = kDefaultFrequencyHz;
    std::uint8_t m_mode = kDefaultMode;
    std::optional<int> m_pinnedBand;

    // How it misbehaves on request.
    bool m_silent = false;
    Nanos m_answerDelay = kDefaultAnswerDelay;
    std::size_t m_partial = kRecordLength;
    std::size_t m_extra = 0;
    std::optional<std::vector<std::uint8_t>> m_rawAnswer;
    std::mt19937 m_random{kBurstSeed};

    // The line.
    std::array<std::uint8_t, kCommandLength> m_frame{};
    std::size_t m_frameFill = 0;
    std::deque<PendingByte> m_outgoing;
    Nanos m_lineFreeAt{0};
    bool m_waitWritable = false;
    Nanos m_masterPausedUntil{0};
    int m_inotify = -1;
    int m_clients = 0;

    // Tour.
    bool m_touring = false;
    std::size_t m_tourStop = 0;
    bool m_tourGliding = false;
    int m_tourStep = 0;
    double m_tourFromHz = 0.0;
    Nanos m_tourNext{0};

    // Commands.
    std::string m_commandLine;
    bool m_stdinOpen = true;
    Nanos m_stdinPausedUntil{0};
    bool m_quit = false;

    // Counters for "status".
    unsigned long long m_requests = 0;
    unsigned long long m_flagReads = 0;
    unsigned long long m_answers = 0;
    unsigned long long m_droppedRequests = 0;
    unsigned long long m_ignoredCommands = 0;
    std::size_t m_receivedBytes = 0;
    std::size_t m_sentBytes = 0;
};

} // namespace

int main(int argc, char **argv)
{
    const Options opts = parseOptions(argc, argv);
    const sigset_t waitMask = installSignalHandlers();

#ifdef __linux__
    // Wake-ups are where the pacing comes from: ask for them on time rather
    // than within the default 50 us of slack.
    prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
#endif

    PseudoTerminal pty;
    if (const auto error = openPseudoTerminal(pty)) {
        complain(*error);
        return 1;
    }

    {
        // Set up before the port is announced (by link or by the first line),
        // so that the watch on it is in place before any client can open it.
        Simulator sim(opts, pty);
        if (!opts.linkPath.empty()) {
            if (const auto error = createLink(opts.linkPath, pty.slavePath)) {
                complain(*error);
                return 1;
            }
        }
        // The first line is the contract with whoever started us: the path to open.
        say("ft1000d-sim: listening on " + pty.slavePath);
        sim.run(waitMask);
    }

    if (!opts.linkPath.empty())
        removeLink(opts.linkPath, pty.slavePath);
    if (gStopSignal != 0 && opts.verbose)
        std::fprintf(stderr, "ft1000d-sim: signal %d, exiting\n", static_cast<int>(gStopSignal));
    close(pty.slave);
    close(pty.master);
    return 0;
}
