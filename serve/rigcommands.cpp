#include "rigcommands.h"

#include "rigctldsource.h"

#include <QByteArrayList>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr double kHzPerMHz = 1e6;
// A frequency past this is no radio's (100 GHz): refused before any source sees it.
constexpr double kMaxFrequencyHz = 1e11;

struct Call
{
    QByteArrayList arguments;
    const ServedRadio &radio;
    bool extended = false;
};

// What a handler decides; answer() puts it in the client's form.
struct Outcome
{
    int code = hamlib::kOk;
    std::vector<std::pair<QByteArray, QByteArray>> values;  // label, value
    std::optional<TuneRequest> tune;
    bool close = false;
    bool reportsInPlain = false;  // "RPRT 0" after the value in the plain form too
    bool lineEndAfterValue = false;  // a line end, not the separator, after the value
};

Outcome failed(int code)
{
    Outcome outcome;
    outcome.code = code;
    return outcome;
}

Outcome values(std::vector<std::pair<QByteArray, QByteArray>> values)
{
    Outcome outcome;
    outcome.values = std::move(values);
    return outcome;
}

// Hamlib's name for the radio's mode: the FT-1000D's record says PKT where
// Hamlib's driver reads PKTLSB (its packet mode on SSB).
QByteArray hamlibMode(const QString &mode)
{
    if (mode == u"PKT")
        return QByteArrayLiteral("PKTLSB");
    return mode.toLatin1();
}

// The passband rigctld gives for the FT-1000D's modes when the radio does not
// say it (its record has no filter here): what rigctld -m 1003 of Hamlib 4.5.4
// answers for the simulated radio's records, AM 6000, FM 8000, the rest 2400.
int normalPassband(const QString &mode)
{
    if (mode == u"AM")
        return 6000;
    if (mode == u"FM")
        return 8000;
    return 2400;
}

// Reading the radio: an answer only while it is heard, never an old one.
template <typename Read>
Outcome whileHeard(const Call &call, Read read)
{
    if (!call.radio.status)
        return failed(hamlib::kTimedOut);
    return read(*call.radio.status);
}

Outcome getFrequency(const Call &call)
{
    return whileHeard(call, [](const RadioStatus &status) {
        const auto hz = std::llround(status.frequencyMHz * kHzPerMHz);
        return values({{"Frequency", QByteArray::number(hz)}});
    });
}

Outcome getMode(const Call &call)
{
    return whileHeard(call, [](const RadioStatus &status) {
        if (status.mode == kModeUnknown)
            return failed(hamlib::kNotAvailable);
        const int passband = status.passbandHz.value_or(normalPassband(status.mode));
        return values({{"Mode", hamlibMode(status.mode)}, {"Passband", QByteArray::number(passband)}});
    });
}

// The radio is followed on the VFO it shows; Tunemark never changes VFO.
Outcome getVfo(const Call &call)
{
    return whileHeard(call, [](const RadioStatus &) { return values({{"VFO", "VFOA"}}); });
}

// What the radio is doing besides VFO A's frequency and mode, as far as the
// status read tells it (RadioStatus::transmitter: the FT-1000D's status flags,
// its VFO data and the record's clarifier). Tunemark never keys the
// transmitter and never sets split or the clarifier; a source that tells
// none of them (a rigctld, a poll that did not read them) leaves the radio as
// rigctld shows one with split off, the clarifier off and the transmitter idle.
bool transmitting(const RadioStatus &status)
{
    return status.transmitter && status.transmitter->transmitting;
}

bool split(const RadioStatus &status)
{
    return status.transmitter && status.transmitter->split;
}

// rigctld 4.5.4 -m 1003 answers j with the clarifier's offset while it moves
// the receiver and z while it moves the transmitter, both with both, and 0
// otherwise, split or not (checked on ft1000d-sim with clar rx, tx and both).
int ritHz(const RadioStatus &status)
{
    return status.transmitter && status.transmitter->receiveClarifier ? status.transmitter->clarifierHz : 0;
}

int xitHz(const RadioStatus &status)
{
    return status.transmitter && status.transmitter->transmitClarifier ? status.transmitter->clarifierHz : 0;
}

// VFO B, where a split radio transmits, once it has been read: its frequency
// and mode. Nothing with split off, when Tunemark does not read VFO B.
struct OtherVfo
{
    qint64 hz = 0;
    QString mode;
};
std::optional<OtherVfo> transmittingVfo(const RadioStatus &status)
{
    if (!split(status) || !status.transmitter->frequencyMHz)
        return std::nullopt;
    const QString mode = status.transmitter->mode.isEmpty() ? status.mode : status.transmitter->mode;
    return OtherVfo{std::llround(*status.transmitter->frequencyMHz * kHzPerMHz), mode};
}

Outcome getPtt(const Call &call)
{
    return whileHeard(call, [](const RadioStatus &status) {
        return values({{"PTT", QByteArray::number(int(transmitting(status)))}});
    });
}

Outcome getSplit(const Call &call)
{
    return whileHeard(call, [](const RadioStatus &status) {
        return values({{"Split", QByteArray::number(int(split(status)))}, {"TX VFO", split(status) ? "VFOB" : "VFOA"}});
    });
}

// RIT and XIT, which "\dump_state" says the radio has (max 9999 Hz): the
// FT-1000D has one clarifier, which moves the receiver or the transmitter.
Outcome getRit(const Call &call)
{
    return whileHeard(call, [](const RadioStatus &status) {
        return values({{"RIT", QByteArray::number(ritHz(status))}});
    });
}

Outcome getXit(const Call &call)
{
    return whileHeard(call, [](const RadioStatus &status) {
        return values({{"XIT", QByteArray::number(xitHz(status))}});
    });
}

// The transmit side: with split on, VFO B's frequency, and its mode with the
// mode's usual passband (the FT-1000D's VFO data carry no width); with split
// off rigctld 4.5.4 for model 1003 answers frequency 0, and an empty mode
// with passband 0. Split on and VFO B not read yet: not available.
Outcome getSplitFrequency(const Call &call)
{
    return whileHeard(call, [](const RadioStatus &status) {
        if (split(status) && !transmittingVfo(status))
            return failed(hamlib::kNotAvailable);
        const std::optional<OtherVfo> b = transmittingVfo(status);
        return values({{"TX Frequency", b ? QByteArray::number(b->hz) : QByteArray("0")}});
    });
}

Outcome getSplitMode(const Call &call)
{
    return whileHeard(call, [](const RadioStatus &status) {
        if (split(status) && !transmittingVfo(status))
            return failed(hamlib::kNotAvailable);
        if (const std::optional<OtherVfo> b = transmittingVfo(status))
            return values({{"TX Mode", hamlibMode(b->mode)}, {"TX Passband", QByteArray::number(normalPassband(b->mode))}});
        return values({{"TX Mode", ""}, {"TX Passband", "0"}});
    });
}

// rigctld answers for whichever VFO is named (even a name it does not know)
// with what it reads of the radio; Tunemark reads VFO A, the one shown, and
// VFO B while split is on.
Outcome getVfoInfo(const Call &call)
{
    const bool b = call.arguments[0] == "VFOB";
    return whileHeard(call, [b](const RadioStatus &status) {
        if (status.mode == kModeUnknown)
            return failed(hamlib::kNotAvailable);
        if (const std::optional<OtherVfo> other = b ? transmittingVfo(status) : std::nullopt)
            return values({{"Freq", QByteArray::number(other->hz)},
                           {"Mode", hamlibMode(other->mode)},
                           {"Width", QByteArray::number(normalPassband(other->mode))},
                           {"Split", "1"},
                           {"SatMode", "0"}});
        return values({{"Freq", QByteArray::number(std::llround(status.frequencyMHz * kHzPerMHz))},
                       {"Mode", hamlibMode(status.mode)},
                       {"Width", QByteArray::number(status.passbandHz.value_or(normalPassband(status.mode)))},
                       {"Split", QByteArray::number(int(split(status)))},
                       {"SatMode", "0"}});
    });
}

// The CRC-32 that Hamlib puts under its rig information (the one of zlib and
// Ethernet: polynomial 0xEDB88320 reflected, all ones in and out), over the
// text before the "CRC=" line; checked against rigctld 4.5.4's own answers.
quint32 crc32(QByteArrayView bytes)
{
    quint32 crc = 0xffffffffU;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320U & (0U - (crc & 1U)));
    }
    return ~crc;
}

// rigctld 4.5.4's block for model 1003: both VFOs (B as Tunemark reads it,
// VFO A's frequency and mode, since the status read carries only the VFO in
// use), split, the model's name, and the FT-1000D driver's version line.
QByteArray rigInfo(const RadioStatus &status)
{
    const QByteArray hz = QByteArray::number(std::llround(status.frequencyMHz * kHzPerMHz));
    const QByteArray mode = hamlibMode(status.mode);
    const QByteArray width = QByteArray::number(status.passbandHz.value_or(normalPassband(status.mode)));
    const QByteArray transmitsOnB = split(status) ? "1" : "0";
    const QByteArray transmitsOnA = split(status) ? "0" : "1";
    const std::optional<OtherVfo> b = transmittingVfo(status);
    const QByteArray hzB = b ? QByteArray::number(b->hz) : hz;
    const QByteArray modeB = b ? hamlibMode(b->mode) : mode;
    const QByteArray widthB = b ? QByteArray::number(normalPassband(b->mode)) : width;
    QByteArray text = "VFO=VFOA Freq=" + hz + " Mode=" + mode + " Width=" + width + " RX=1 TX=" + transmitsOnA
                      + "\nVFO=VFOB Freq=" + hzB + " Mode=" + modeB + " Width=" + widthB + " RX=0 TX=" + transmitsOnB
                      + "\nSplit=" + QByteArray::number(int(split(status))) + " SatMode=0\n"
                      + "Rig=FT-1000D\nApp=Hamlib\nVersion=20210506 1.0.0\n";
    text += "CRC=0x" + QByteArray::number(crc32(text), 16).rightJustified(8, '0') + '\n';
    // rigctld puts an empty line after the block.
    return text + '\n';
}

Outcome getRigInfo(const Call &call)
{
    return whileHeard(call, [](const RadioStatus &status) {
        if (status.mode == kModeUnknown)
            return failed(hamlib::kNotAvailable);
        return values({{{}, rigInfo(status)}});
    });
}

// The radio's VFOs, as rigctld 4.5.4 prints them: the list with a space after
// each name, then one byte more, 0x00 in the plain form and 0x01 in the
// extended one (it prints its "extended" flag as a character), then a line
// end, whatever the separator. Clients made against rigctld read exactly this.
Outcome getVfoList(const Call &call)
{
    Outcome outcome = values({{"VFOs", QByteArray("VFOA VFOB ") + char(call.extended ? 1 : 0)}});
    outcome.lineEndAfterValue = true;
    return outcome;
}

Outcome getPower(const Call &call)
{
    return whileHeard(call, [](const RadioStatus &) { return values({{"Power Status", "1"}}); });
}

Outcome checkVfo(const Call &)
{
    // Commands name no VFO: rigctld without --vfo.
    return values({{"ChkVFO", "0"}});
}

// Hamlib 4.5.4's client asks this before every mode setting and sends no
// mode when it fails. Tunemark locks nothing. rigctld answers "0" and then
// "RPRT 0" even in the plain form.
Outcome lockMode(const Call &)
{
    Outcome outcome = values({{"Locked", "0"}});
    outcome.reportsInPlain = true;
    return outcome;
}

Outcome dump(const Call &)
{
    return values({{{}, dumpState()}});
}

Outcome quit(const Call &)
{
    Outcome outcome;
    outcome.close = true;
    return outcome;
}

// A setting that would leave the radio as it is gets RPRT 0 and sends
// nothing, as rigctld answers it; any other is refused. Whether it changes
// nothing may depend on what the radio does, known only while it is heard.
Outcome unchangedOrRefused(const Call &call, bool (*unchanged)(const RadioStatus &))
{
    return whileHeard(call, [&](const RadioStatus &status) {
        return unchanged(status) ? Outcome{} : failed(hamlib::kRejected);
    });
}

// The VFO in use is VFO A; "currVFO" names it too.
Outcome setVfo(const Call &call)
{
    if (call.arguments[0] != "VFOA" && call.arguments[0] != "currVFO")
        return failed(hamlib::kRejected);
    return unchangedOrRefused(call, [](const RadioStatus &) { return true; });
}

// Split off, transmitting on VFO A: what the radio does with split off.
// (rigctld answers RPRT -12 for split off naming another VFO.)
Outcome setSplit(const Call &call)
{
    if (call.arguments[0] != "0" || call.arguments[1] != "VFOA")
        return failed(hamlib::kRejected);
    return unchangedOrRefused(call, [](const RadioStatus &status) { return !split(status); });
}

// Receive while receiving. Keying is never done: T 1 is always refused.
Outcome setPtt(const Call &call)
{
    if (call.arguments[0] != "0")
        return failed(hamlib::kRejected);
    return unchangedOrRefused(call, [](const RadioStatus &status) { return !transmitting(status); });
}

// A tuning: checked here, carried out by the source between two polls.
Outcome tuning(const Call &call, TuneRequest request)
{
    if (!call.radio.tuningAllowed)
        return failed(hamlib::kRejected);
    if (!call.radio.status)
        return failed(hamlib::kTimedOut);
    Outcome outcome;
    outcome.tune = std::move(request);
    return outcome;
}

Outcome setFrequency(const Call &call)
{
    bool ok = false;
    const double hz = call.arguments[0].toDouble(&ok);
    if (!ok || !std::isfinite(hz) || hz <= 0 || hz > kMaxFrequencyHz)
        return failed(hamlib::kInvalid);
    TuneRequest request;
    request.frequencyHz = std::llround(hz);
    return tuning(call, request);
}

Outcome setMode(const Call &call)
{
    const QString mode = rigctldModeName(call.arguments[0]);
    bool ok = false;
    const int passband = call.arguments[1].toInt(&ok);
    if (mode == kModeUnknown || !ok)
        return failed(hamlib::kInvalid);
    TuneRequest request;
    request.mode = mode;
    request.passbandHz = passband;
    return tuning(call, request);
}

struct Row
{
    RigCommand command;
    Outcome (*handler)(const Call &call);
};

// Letters and names as Hamlib 4.5.4's rigctl_parse.c has them. Every command
// that reads answers from the last status; F and M tune only when the operator
// allows it; V, S and T are answered only where they would change nothing, and
// every other setting (below) is refused. The answers of the reads added for
// grig, WSJT-X and the loggers (j z i x, \get_vfo_info, \get_rig_info,
// \get_vfo_list) are those of rigctld 4.5.4 -m 1003 against the simulated
// FT-1000D, plain and extended.
const std::array<Row, 23> kCommands{{
    {{'f', "get_freq", 0, "f", "the frequency in Hz"}, getFrequency},
    {{'m', "get_mode", 0, "m", "the mode and its passband in Hz"}, getMode},
    {{'v', "get_vfo", 0, "v", "the VFO: VFOA"}, getVfo},
    {{'t', "get_ptt", 0, "t", "PTT: 1 while the radio says it transmits, else 0; Tunemark itself never keys it"}, getPtt},
    {{'s', "get_split_vfo", 0, "s", "split and the transmit VFO: 1 and VFOB with split on, else 0 and VFOA"}, getSplit},
    {{'\0', "get_powerstat", 0, "\\get_powerstat", "1 while the radio answers"}, getPower},
    {{'\0', "chk_vfo", 0, "\\chk_vfo", "0: commands name no VFO"}, checkVfo},
    {{'\0', "get_lock_mode", 0, "\\get_lock_mode", "0: nothing locked (Hamlib asks before setting a mode)"}, lockMode},
    {{'j', "get_rit", 0, "j", "RIT in Hz: the clarifier's offset while it moves the receiver, else 0"}, getRit},
    {{'z', "get_xit", 0, "z", "XIT in Hz: the clarifier's offset while it moves the transmitter, else 0"}, getXit},
    {{'i', "get_split_freq", 0, "i", "the transmit frequency with split: VFO B's; 0 with split off"}, getSplitFrequency},
    {{'x', "get_split_mode", 0, "x", "the transmit mode with split: VFO B's, with its usual passband; none and 0 with split off"}, getSplitMode},
    {{'\0', "get_vfo_info", 1, "\\get_vfo_info VFO", "frequency, mode, width, split and satellite mode (0) of VFO A, the one shown, or of VFO B with split on"}, getVfoInfo},
    {{'\0', "get_rig_info", 0, "\\get_rig_info", "rigctld's block of both VFOs, split and the radio's name"}, getRigInfo},
    {{'\0', "get_vfo_list", 0, "\\get_vfo_list", "the radio's VFOs: VFOA VFOB"}, getVfoList},
    {{'\0', "dump_state", 0, "\\dump_state", "what the radio can do, as Hamlib's NET rigctl reads it at open"}, dump},
    {{'F', "set_freq", 1, "F HZ", "tunes VFO A (0.1-30 MHz), when tuning is allowed"}, setFrequency},
    {{'M', "set_mode", 2, "M MODE PASSBAND", "sets the mode (LSB USB CW AM FM RTTY RTTYR PKTLSB PKTFM), when tuning is allowed"}, setMode},
    {{'V', "set_vfo", 1, "V VFO", "RPRT 0 for VFOA or currVFO, the VFO in use, and nothing sent; any other refused"}, setVfo},
    {{'S', "set_split_vfo", 2, "S SPLIT TXVFO", "RPRT 0 for `S 0 VFOA` while split is off, and nothing sent; any other refused"}, setSplit},
    {{'T', "set_ptt", 1, "T PTT", "RPRT 0 for `T 0` while the radio receives, and nothing sent; `T 1` always refused: Tunemark never transmits"}, setPtt},
    {{'q', "quit", 0, "q", "ends the connection"}, quit},
    {{'Q', "quit", 0, "Q", "ends the connection"}, quit},
}};

const Row *find(QByteArrayView word, bool longName)
{
    for (const Row &row : kCommands) {
        if (longName ? word == QByteArrayView(row.command.name.data(), qsizetype(row.command.name.size()))
                     : (word.size() == 1 && word[0] == row.command.letter && row.command.letter != '\0'))
            return &row;
    }
    return nullptr;
}

// A command Tunemark does not serve that would change the radio: rigctl's
// upper-case letters and the long names of settings, sends and operations.
bool wouldChangeTheRadio(QByteArrayView word, bool longName)
{
    if (!longName)
        return word.size() == 1 && word[0] >= 'A' && word[0] <= 'Z';
    for (const char *prefix : {"set_", "send_", "vfo_op", "scan", "reset", "stop_", "halt", "power2mW"}) {
        if (word.startsWith(prefix))
            return true;
    }
    return false;
}

} // namespace

CommandAnswer answerLine(QByteArrayView line, const ServedRadio &radio)
{
    QByteArray text = line.toByteArray().trimmed();
    CommandAnswer answer;
    if (text.isEmpty())
        return answer;

    // "+f", ";f": the extended form, with the character between its parts.
    bool extended = false;
    char separator = '\n';
    if (QByteArrayView("+;|,").contains(text[0])) {
        extended = true;
        separator = text[0] == '+' ? '\n' : text[0];
        text = text.mid(1).trimmed();
    }
    const bool longName = text.startsWith('\\');
    QByteArrayList words = text.mid(longName ? 1 : 0).simplified().split(' ');
    const QByteArray word = words.takeFirst();
    const Row *row = find(word, longName);
    const auto refusal = [&](int code) {
        answer.text = "RPRT " + QByteArray::number(code) + '\n';
        return answer;
    };
    if (!row) {
        if (!wouldChangeTheRadio(word, longName))
            return refusal(hamlib::kNotAvailable);
        answer.refused = Refusal::OtherSetting;
        return refusal(hamlib::kRejected);
    }
    if (words.size() != row->command.arguments)
        return refusal(hamlib::kInvalid);

    const Call call{words, radio, extended};
    Outcome outcome = row->handler(call);
    const QByteArray name(row->command.name.data(), qsizetype(row->command.name.size()));
    answer.close = outcome.close;
    if (outcome.close)
        return refusal(hamlib::kOk);

    QByteArray header;
    if (extended && name != "chk_vfo") {
        header = name + ':';
        if (!words.isEmpty())
            header += ' ' + words.join(' ');
        header += separator;
    }
    if (outcome.code != hamlib::kOk) {
        if (outcome.code == hamlib::kRejected)
            answer.refused = name == "set_freq" || name == "set_mode" ? Refusal::Tuning
                             : name == "set_ptt"                      ? Refusal::Transmitting
                                                                      : Refusal::OtherSetting;
        answer.text = header + "RPRT " + QByteArray::number(outcome.code) + '\n';
        return answer;
    }
    if (outcome.tune) {
        answer.text = header;
        answer.tune = std::move(outcome.tune);
        return answer;
    }
    answer.text = header;
    for (const auto &[label, value] : outcome.values) {
        if (extended && !label.isEmpty())
            answer.text += label + ": " + value + (outcome.lineEndAfterValue ? '\n' : separator);
        else
            answer.text += value + (value.endsWith('\n') ? QByteArray() : QByteArray("\n"));
    }
    if (extended && name == "chk_vfo")
        answer.text.replace(separator, '\n');
    else if (extended || outcome.values.empty() || outcome.reportsInPlain)
        answer.text += "RPRT 0\n";
    return answer;
}

QByteArray finishTuning(const CommandAnswer &answer, int code)
{
    return answer.text + "RPRT " + QByteArray::number(code) + '\n';
}

std::span<const RigCommand> rigCommands()
{
    static const std::vector<RigCommand> commands = [] {
        std::vector<RigCommand> list;
        for (const Row &row : kCommands)
            list.push_back(row.command);
        return list;
    }();
    return commands;
}

QByteArray rigCommandTableMarkdown()
{
    QByteArray table = "| Command | Long name | Answers |\n|---|---|---|\n";
    for (const Row &row : kCommands) {
        if (row.command.letter == 'Q')
            continue;  // q's twin
        const auto bytes = [](std::string_view s) { return QByteArray(s.data(), qsizetype(s.size())); };
        table += "| `" + bytes(row.command.usage) + "` | `\\" + bytes(row.command.name) + "` | "
                 + bytes(row.command.effect) + " |\n";
    }
    table += "| any other setting (`V VFOB`, `S 1 VFOB`, `G`, `\\send_morse`, ...) | | refused: `RPRT -9` |\n"
             "| anything else | | `RPRT -11` (not served) |\n";
    return table;
}
