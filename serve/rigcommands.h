#pragma once

// Hamlib's rigctld text protocol, as Tunemark serves it: one command a line,
// answered from the radio's last status read. Hamlib's network backend (rig
// model 2, "NET rigctl") speaks it, and with it WSJT-X, fldigi, loggers and
// rigctl itself. The forms are those of rigctld 4.5.4 (tests/rigctl_parse.c
// and what the daemon answers):
//   plain:     "f" -> "14074000\n"; a setting -> "RPRT 0\n"; a failure -> "RPRT -5\n"
//   extended:  "+f" -> "get_freq:\nFrequency: 14074000\nRPRT 0\n", and with
//              ';', '|' or ',' in place of '+' that character between the parts.
//
// The commands are one table (commands()): the dispatch, the argument check,
// the help answer and the README's table are all made from it.

#include "radiostatus.h"
#include "tunerequest.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <span>
#include <string_view>

// What the server knows of the radio when a command comes in.
struct ServedRadio
{
    // The last status read while the radio is heard; nothing while it is not
    // (the window's "No answer"), or its port or daemon is gone.
    std::optional<RadioStatus> status;
    bool tuningAllowed = false;
};

// A setting refused as Tunemark's rule (RPRT -9), for the serving line.
enum class Refusal { None, Tuning, Transmitting, OtherSetting };

// What one line answers.
struct CommandAnswer
{
    // The whole answer; for a tuning, what goes before its "RPRT n".
    QByteArray text;
    // A tuning the source must carry out before the answer is finished.
    std::optional<TuneRequest> tune;
    bool close = false;  // the client said goodbye ("q")
    Refusal refused = Refusal::None;
};

// The answer to one line, without its line end. An empty line answers nothing.
CommandAnswer answerLine(QByteArrayView line, const ServedRadio &radio);

// The end of a tuning's answer, once the source has said how it went.
QByteArray finishTuning(const CommandAnswer &answer, int code);

struct RigCommand
{
    char letter;                 // '\0' when it has only a long name
    std::string_view name;       // "get_freq", without the backslash
    int arguments;
    std::string_view usage;      // "F FREQ"
    std::string_view effect;     // for the help and the README
};

std::span<const RigCommand> rigCommands();
// The served commands as the Markdown table in the README.
QByteArray rigCommandTableMarkdown();

// What "\dump_state" answers: the capabilities of an FT-1000D as rigctld 4.5.4
// gives them for Hamlib's model 1003, less what Tunemark does not serve.
QByteArray dumpState();
