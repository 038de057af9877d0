/*
 * Carries out the simulator's typed control lines on the simulated Radio. execute() splits a line
 * into words, resolves the first through the alias table and kCommands, checks the argument count
 * and runs the handler. Handlers change the radio's tuning, transmitter or fault settings, or
 * queue unasked bytes on its line, and return a Reply. execute() turns a usage reply into "error
 * usage: ..." and prefixes ok replies with "ok ". The same table also builds the help line, the
 * wrapped usage text and a Markdown table, so an entry added there appears in all three.
 */
#include "commands.h"

#include <algorithm>
#include <array>

namespace sim {

namespace {

// Upper bound for raw/extra/burst so that a typo cannot queue minutes of data.
constexpr std::size_t kMaxInjectedBytes = 4096;
// Upper bound for flood: more than a virtual port or USB adapter would ever
// hand on at once, and still little memory here.
constexpr std::size_t kMaxFloodBytes = 4u << 20;

// Error text shared by the byte-count commands, naming the allowed range, e.g. "bad byte count 'x'
// (0-4096)".
std::string badByteCount(const std::string &word, std::size_t max)
{
    return strprintf("bad byte count '%s' (0-%zu)", word.c_str(), max);
}

// Each byte is the low 8 bits of one draw from the radio's own random source.
std::vector<std::uint8_t> randomBytes(Radio &radio, std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    for (auto &b : bytes)
        b = static_cast<std::uint8_t>(radio.random() & 0xFF);
    return bytes;
}

const char *onOff(bool on)
{
    return on ? "on" : "off";
}

// "on" or "off" into a flag; anything else leaves it.
bool setOnOff(const std::string &word, bool &flag)
{
    // Compared in lowercase, so ON and Off both count.
    const std::string w = lowercase(word);
    if (w != "on" && w != "off")
        return false;
    flag = w == "on";
    return true;
}

// One line of key=value pairs. raw shows the size of a pending raw answer, or none. The port part
// comes from describePort when the radio has one, else it reads clients=n/a.
std::string statusText(const Radio &radio)
{
    const Faults &f = radio.faults;
    const Counters &c = radio.counters;
    const std::string raw = f.rawAnswer ? strprintf("%zu-bytes", f.rawAnswer->size()) : "none";
    const std::string port = radio.describePort ? radio.describePort() : "clients=n/a";
    return strprintf("freq=%.6f mode=%s band=%d band_source=%s silent=%s delay_ms=%g partial=%zu"
                     " extra=%zu raw=%s pause_percent=%d pause_ms=%g tour=%s pacing=%s %s requests=%llu"
                     " answers=%llu dropped=%llu ignored=%llu frame_bytes=%zu rx_bytes=%llu tx_bytes=%llu"
                     " tx_pending=%zu flag_reads=%llu pauses=%llu tunings=%llu split=%s vfob=%.6f"
                     " vfob_mode=%s clar=%d clar_rx=%s clar_tx=%s tx=%s",
                     radio.tuning.frequencyHz / 1e6, modeName(radio.tuning.mode).c_str(),
                     radio.tuning.bandCode(), radio.tuning.pinnedBand ? "pinned" : "auto",
                     f.silent ? "yes" : "no", toMs(f.answerDelay), f.partial, f.extra, raw.c_str(),
                     f.pausePercent, toMs(f.pauseLongest), radio.tour.running() ? "on" : "off",
                     radio.line.pacing() ? "on" : "off", port.c_str(), c.requests, c.answers,
                     c.droppedRequests, c.ignoredCommands, radio.frameFill(),
                     static_cast<unsigned long long>(c.receivedBytes),
                     static_cast<unsigned long long>(c.sentBytes), radio.line.pending(), c.flagReads,
                     c.pauses, c.tunings, onOff(radio.transmitter.split), radio.transmitter.vfoB.frequencyHz / 1e6,
                     modeName(radio.transmitter.vfoB.mode).c_str(), radio.tuning.clarifierHz,
                     onOff(radio.tuning.rxClarifier), onOff(radio.tuning.txClarifier),
                     onOff(radio.transmitter.transmitting));
}

// execute() has already checked that exactly one argument is present, so args[0] exists; the same
// holds for every handler with a fixed count.
Reply freq(Radio &radio, const Words &args, Nanos)
{
    const auto hz = parseFrequencyMHz(args[0]);
    if (!hz)
        return Reply::error("bad frequency '" + args[0] + "' (" + frequencyRange() + ")");
    // A set frequency ends any running tour, with the reason logged, before it is stored.
    radio.tour.stop("freq command", radio.log);
    radio.tuning.frequencyHz = *hz;
    return Reply::ok(strprintf("freq %.6f", radio.tuning.frequencyHz / 1e6));
}

Reply mode(Radio &radio, const Words &args, Nanos)
{
    const auto mode = parseMode(args[0]);
    if (!mode)
        return Reply::error("bad mode '" + args[0] + "' (" + std::string(kModeChoices) + ")");
    // As with freq, a running tour is stopped first.
    radio.tour.stop("mode command", radio.log);
    radio.tuning.mode = *mode;
    return Reply::ok("mode " + modeName(radio.tuning.mode));
}

Reply band(Radio &radio, const Words &args, Nanos)
{
    // "auto" drops the pin, and the reply shows the code the frequency now gives, e.g. "band auto
    // (17)".
    if (lowercase(args[0]) == "auto") {
        radio.tuning.pinnedBand.reset();
        return Reply::ok(strprintf("band auto (%d)", radio.tuning.bandCode()));
    }
    const auto band = parseInteger(args[0], 0, kMaxBandCode);
    if (!band)
        return Reply::error("bad band code '" + args[0] + "' (0-63 or auto)");
    // The pin overrides the code the frequency would give until "band auto".
    radio.tuning.pinnedBand = static_cast<int>(*band);
    return Reply::ok(strprintf("band %d", *radio.tuning.pinnedBand));
}

Reply silent(Radio &radio, const Words &, Nanos)
{
    // Only the flag changes. The command table states that requests met while silent are dropped,
    // not answered later.
    radio.faults.silent = true;
    return Reply::ok("silent");
}

Reply speak(Radio &radio, const Words &, Nanos)
{
    radio.faults.silent = false;
    return Reply::ok("speak");
}

Reply late(Radio &radio, const Words &args, Nanos)
{
    const auto delay = parseDelayMs(args[0]);
    if (!delay)
        return Reply::error("bad delay '" + args[0] + "' (" + std::string(kDelayRange) + ")");
    // Stored as parsed, and echoed in milliseconds through toMs().
    radio.faults.answerDelay = *delay;
    return Reply::ok(strprintf("late %g", toMs(radio.faults.answerDelay)));
}

Reply partial(Radio &radio, const Words &args, Nanos)
{
    std::size_t &partial = radio.faults.partial;
    if (lowercase(args[0]) == "off") {
        // off stores kRecordLength, the whole record. So "partial off" and a count equal to the
        // full length are the same state, and both reply "partial off".
        partial = kRecordLength;
    } else {
        const auto count = parseInteger(args[0], 0, kRecordLength);
        if (!count)
            return Reply::error("bad byte count '" + args[0] + "' (0-16 or off)");
        partial = static_cast<std::size_t>(*count);
    }
    return Reply::ok(partial == kRecordLength ? std::string("partial off") : strprintf("partial %zu", partial));
}

Reply extra(Radio &radio, const Words &args, Nanos)
{
    const auto count = parseInteger(args[0], 0, kMaxInjectedBytes);
    if (!count)
        return Reply::error(badByteCount(args[0], kMaxInjectedBytes));
    // 0 stops the extra bytes.
    radio.faults.extra = static_cast<std::size_t>(*count);
    return Reply::ok(strprintf("extra %zu", radio.faults.extra));
}

Reply pause(Radio &radio, const Words &args, Nanos)
{
    Faults &f = radio.faults;
    // "off" alone sets the share to 0 and keeps the longest pause. With two words, both are parsed
    // before either is stored, so a bad second word leaves the old settings whole. Any other word
    // count is a usage error.
    if (args.size() == 1 && lowercase(args[0]) == "off") {
        f.pausePercent = 0;
    } else if (args.size() == 2) {
        const auto percent = parseInteger(args[0], 0, 100);
        if (!percent)
            return Reply::error("bad share '" + args[0] + "' (percent of the records, 0-100)");
        const auto longest = parseDelayMs(args[1]);
        if (!longest)
            return Reply::error("bad pause '" + args[1] + "' (" + std::string(kDelayRange) + ")");
        f.pausePercent = static_cast<int>(*percent);
        f.pauseLongest = *longest;
    } else {
        return Reply::usage();
    }
    return Reply::ok(pauseText(f));
}

Reply raw(Radio &radio, const Words &args, Nanos)
{
    // All arguments are read as hex bytes. Unparsable input or more than kMaxInjectedBytes gives
    // usage, with the range and an example.
    const auto bytes = parseHex(args);
    if (!bytes || bytes->size() > kMaxInjectedBytes)
        return Reply::usage(strprintf("1-%zu bytes, e.g. raw 11 15 BE 68", kMaxInjectedBytes));
    // Kept for the next request, which gets these bytes instead of its records.
    radio.faults.rawAnswer = *bytes;
    return Reply::ok(strprintf("raw %zu bytes", bytes->size()));
}

Reply burst(Radio &radio, const Words &args, Nanos now)
{
    const auto count = parseInteger(args[0], 0, kMaxInjectedBytes);
    if (!count)
        return Reply::error(badByteCount(args[0], kMaxInjectedBytes));
    const auto garbage = randomBytes(radio, static_cast<std::size_t>(*count));
    // Logged in hex before queuing, so the exact bytes can be compared with what the client read.
    radio.log("burst of %zu bytes: %s", garbage.size(), hexBytes(garbage.data(), garbage.size()).c_str());
    radio.line.queue(garbage, now);
    return Reply::ok(strprintf("burst %zu", garbage.size()));
}

// What a USB serial adapter or a virtual port hands on in one go after a
// stall: all of it at once, as fast as the client reads.
Reply flood(Radio &radio, const Words &args, Nanos now)
{
    const auto count = parseInteger(args[0], 0, kMaxFloodBytes);
    if (!count)
        return Reply::error(badByteCount(args[0], kMaxFloodBytes));
    const auto garbage = randomBytes(radio, static_cast<std::size_t>(*count));
    radio.log("flood of %zu bytes", garbage.size());
    // The false argument queues these bytes unpaced, unlike burst. Only the count is logged, since
    // a flood can reach kMaxFloodBytes (4 MiB).
    radio.line.queue(garbage, now, false);
    return Reply::ok(strprintf("flood %zu", garbage.size()));
}

Reply tour(Radio &radio, const Words &args, Nanos now)
{
    const std::string onOff = lowercase(args[0]);
    if (onOff == "on") {
        // Starts only when stopped, so a repeated "tour on" does not restart the walk.
        if (!radio.tour.running())
            radio.tour.start(now, radio.tuning, radio.log);
        return Reply::ok("tour on");
    }
    if (onOff == "off") {
        radio.tour.stop("tour off command", radio.log);
        return Reply::ok("tour off");
    }
    return Reply::usage();
}

Reply split(Radio &radio, const Words &args, Nanos)
{
    // setOnOff() leaves the flag unchanged for any word other than on or off, and that case gives
    // usage.
    if (!setOnOff(args[0], radio.transmitter.split))
        return Reply::usage();
    return Reply::ok(std::string("split ") + onOff(radio.transmitter.split));
}

// Takes one or two words. Both are parsed before VFO B changes, so a bad mode leaves its frequency
// and mode as they were. Without a mode word, the current VFO B mode is kept.
Reply vfob(Radio &radio, const Words &args, Nanos)
{
    if (args.empty() || args.size() > 2)
        return Reply::usage();
    const auto hz = parseFrequencyMHz(args[0]);
    if (!hz)
        return Reply::error("bad frequency '" + args[0] + "' (" + frequencyRange() + ")");
    std::optional<std::uint8_t> mode = radio.transmitter.vfoB.mode;
    // The assignment inside the condition replaces the kept mode with the parsed one, or with
    // nothing when parsing fails.
    if (args.size() == 2 && !(mode = parseMode(args[1])))
        return Reply::error("bad mode '" + args[1] + "' (" + std::string(kModeChoices) + ")");
    radio.transmitter.vfoB.frequencyHz = *hz;
    radio.transmitter.vfoB.mode = *mode;
    return Reply::ok(strprintf("vfob %.6f %s", *hz / 1e6, modeName(*mode).c_str()));
}

Reply clar(Radio &radio, const Words &args, Nanos)
{
    const auto hz = parseInteger(args[0], -kMaxClarifierHz, kMaxClarifierHz);
    if (!hz)
        return Reply::error(strprintf("bad offset '%s' (Hz, -%d to %d)", args[0].c_str(), kMaxClarifierHz,
                                      kMaxClarifierHz));
    const std::string which = lowercase(args[1]);
    // "off" clears both shift flags but still stores the offset.
    if (which != "rx" && which != "tx" && which != "both" && which != "off")
        return Reply::usage("rx, tx, both or off");
    Tuning &t = radio.tuning;
    // Integer division truncates toward zero, so 1234 becomes 1230 and -505 becomes -500.
    t.clarifierHz = static_cast<int>(*hz / 10 * 10);  // the radio's steps are 10 Hz
    t.rxClarifier = which == "rx" || which == "both";
    t.txClarifier = which == "tx" || which == "both";
    return Reply::ok(strprintf("clar %d %s", t.clarifierHz, which.c_str()));
}

Reply tx(Radio &radio, const Words &args, Nanos)
{
    if (!setOnOff(args[0], radio.transmitter.transmitting))
        return Reply::usage();
    return Reply::ok(std::string("tx ") + onOff(radio.transmitter.transmitting));
}

Reply status(Radio &radio, const Words &, Nanos)
{
    return Reply::ok("status " + statusText(radio));
}

Reply help(Radio &, const Words &, Nanos)
{
    return Reply::ok("commands: " + commandList());
}

Reply quit(Radio &radio, const Words &, Nanos)
{
    // Only sets radio.quit; nothing here exits.
    radio.quit = true;
    return Reply::ok("quit");
}

// clang-format off
constexpr std::array kCommands = std::to_array<Command>({
    // name      args  usage             effect
    //                 example           reply
    {"freq",     1,   "freq MHZ",        "set the frequency (0 to 167.772159); the band code follows it unless pinned",
                      "freq 14.23",      "ok freq 14.230000", freq},
    {"mode",     1,   "mode NAME|N",     "set the mode: lsb usb cw am fm rtty pkt (any case), or 0-7",
                      "mode cw",         "ok mode cw", mode},
    {"band",     1,   "band N|auto",     "pin the band code to N (0-63), or let it follow the frequency again",
                      "band auto",       "ok band auto (17)", band},
    {"silent",   0,   "silent",          "stop answering; requests are dropped, never answered later",
                      "silent",          "ok silent", silent},
    {"speak",    0,   "speak",           "answer again",
                      "speak",           "ok speak", speak},
    {"late",     1,   "late MS",         "set the answer delay in milliseconds (0-60000, fractions allowed)",
                      "late 250",        "ok late 250", late},
    {"partial",  1,   "partial K|off",   "send only the first K bytes (0-16) of each record; off (or 16): whole records",
                      "partial 8",       "ok partial 8", partial},
    {"extra",    1,   "extra N",         "append N bytes of 0xEE after the records (0-4096; 0 stops)",
                      "extra 4",         "ok extra 4", extra},
    {"raw",      kAnyArguments, "raw HEX...",
                                         "answer the next request with these bytes (1-4096) instead of the records,"
                                         " delayed and paced like them",
                      "raw 11 15 BE 68", "ok raw 4 bytes", raw},
    {"burst",    1,   "burst N",         "send N pseudo-random bytes now, unasked, paced (0-4096)",
                      "burst 10",        "ok burst 10", burst},
    {"flood",    1,   "flood N",         "put N pseudo-random bytes on the port at once, unasked and unpaced, as a USB"
                                         " adapter or virtual port hands on a backlog (0-4194304); answers wait behind it",
                      "flood 65536",     "ok flood 65536", flood},
    {"pause",    kAnyArguments, "pause PCT MS|off",
                                         "pause inside PCT % of the records (0-100), after a random 1 to 15 of its"
                                         " bytes, for a random time up to MS milliseconds (0-60000); what is sent"
                                         " later waits behind it; off: no pauses",
                      "pause 30 500",    "ok pause 30 500", pause},
    {"tour",     1,   "tour on|off",     "start or stop walking through the bands and modes, a stop every 2 s",
                      "tour on",         "ok tour on", tour},
    {"split",    1,   "split on|off",    "turn split on or off: listen on VFO A, transmit on VFO B (the status flags say it)",
                      "split on",        "ok split on", split},
    {"vfob",     kAnyArguments, "vfob MHZ [MODE]",
                                         "set VFO B, where a split radio transmits (frequency as freq, mode as mode;"
                                         " the mode stays without one)",
                      "vfob 14.16 usb",  "ok vfob 14.160000 usb", vfob},
    {"clar",     2,   "clar HZ rx|tx|both|off",
                                         "set the clarifier's offset (-9990 to 9990 Hz, in 10 Hz steps) and what it"
                                         " shifts: the receiver, the transmitter, both or neither",
                      "clar -500 tx",    "ok clar -500 tx", clar},
    {"tx",       1,   "tx on|off",       "say in the status flags that the radio transmits, or that it no longer does",
                      "tx on",           "ok tx on", tx},
    {"status",   0,   "status",          "one line with the radio's state, the line settings and the counters",
                      "status",          "ok status freq=14.250000 mode=usb band=17 ...", status},
    {"help",     kAnyArguments, "help",  "one line listing the commands",
                      "help",            "ok commands: freq MHZ | mode NAME|N | ...", help},
    {"quit",     kAnyArguments, "quit",  "exit with status 0 (exit does the same)",
                      "quit",            "ok quit", quit},
});
// clang-format on

// Other names a command answers to.
constexpr std::array<std::pair<std::string_view, std::string_view>, 1> kAliases = {{{"exit", "quit"}}};

// Takes the name by value so an alias can replace it before the table is searched; the caller
// passes it already lowercased. An unknown name gives nullptr.
const Command *findCommand(std::string name)
{
    for (const auto &[alias, target] : kAliases) {
        if (name == alias)
            name = target;
    }
    for (const auto &command : kCommands) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

// A Markdown table cell: a "|" would end it.
std::string cell(std::string_view text, bool code)
{
    // Puts a backslash before each |, so "mode NAME|N" becomes `mode NAME\|N` in a code cell.
    std::string out = code ? "`" : "";
    for (const char c : text) {
        if (c == '|')
            out += '\\';
        out += c;
    }
    return code ? out + "`" : out;
}

} // namespace

std::span<const Command> commands()
{
    // The whole table, as a read-only span.
    return kCommands;
}

std::optional<Reply> execute(Radio &radio, std::string line, Nanos now)
{
    // A trailing CR is dropped so CRLF input works. Blank lines and lines starting with # give no
    // reply at all.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    const auto words = splitWords(line);
    if (words.empty() || words[0][0] == '#')
        return std::nullopt;
    // Only the command name is lowercased; arguments keep their case for the handlers.
    const Command *command = findCommand(lowercase(words[0]));
    if (!command)
        return Reply::error("unknown command '" + words[0] + "' (try help)");

    const Words args(words.begin() + 1, words.end());
    // A fixed count must match exactly, or the reply is usage without running the handler.
    // Commands taking kAnyArguments check their own words.
    Reply reply = command->arguments == kAnyArguments || args.size() == std::size_t(command->arguments)
                      ? command->handler(radio, args, now)
                      : Reply::usage();
    // A usage reply becomes an error naming the command's usage, with any detail in parentheses,
    // e.g. "error usage: clar HZ rx|tx|both|off (rx, tx, both or off)".
    if (reply.kind == Reply::Kind::Usage) {
        const std::string detail = reply.text.empty() ? "" : " (" + reply.text + ")";
        return Reply::error("usage: " + std::string(command->usage) + detail);
    }
    // Ok replies gain the "ok " prefix here, so handlers return only the rest; other kinds pass
    // through unchanged.
    if (reply.kind == Reply::Kind::Ok)
        reply.text = "ok " + reply.text;
    return reply;
}

std::string commandList()
{
    std::string list;
    for (const auto &command : kCommands)
        list += (list.empty() ? "" : " | ") + std::string(command.usage);
    return list;
}

std::string commandUsageText()
{
    // "  freq MHZ         set the frequency...", the effect wrapped under itself.
    constexpr std::size_t kUsageWidth = 17;
    constexpr std::size_t kLineWidth = 79;
    // Effects start at column 19: a two-space margin plus the 17-wide usage column.
    const std::string indent(2 + kUsageWidth, ' ');
    std::string text;
    for (const auto &command : kCommands) {
        std::string line = "  " + std::string(command.usage);
        // Pads a short usage out to the column; a longer one gets a single space after it.
        line.resize(std::max(line.size() + 1, indent.size()), ' ');
        for (const auto &word : splitWords(command.effect)) {
            // Wraps before a word that would pass column 79. A line holding only the indent takes
            // its next word whatever its length, so one overlong word stays on its own line.
            if (line.size() > indent.size() && line.size() + 1 + word.size() > kLineWidth) {
                text += line + '\n';
                line = indent;
            } else if (line.size() > indent.size()) {
                line += ' ';
            }
            line += word;
        }
        text += line + '\n';
    }
    return text;
}

std::string commandTableMarkdown()
{
    // A header and separator, then one row per command: usage, example and reply as code cells,
    // and the effect as plain text.
    std::string table = "| command | effect | example | reply |\n"
                        "|---------|--------|---------|-------|\n";
    for (const auto &command : kCommands) {
        table += "| " + cell(command.usage, true) + " | " + cell(command.effect, false) + " | "
                 + cell(command.example, true) + " | " + cell(command.reply, true) + " |\n";
    }
    return table;
}

} // namespace sim
