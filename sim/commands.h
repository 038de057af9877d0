#pragma once

// The commands typed into the simulator, one per line on stdin, as one table:
// each row's name, argument count, usage, effect and an example with its reply.
// The table is the only place a command is written down: the dispatch, the
// argument check, the "usage:" errors, the help reply, the --help text and the
// Markdown table in the READMEs (--command-table) are all made from it.

#include "radio.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {

// What a command answers: a line "ok ..." on stdout, or an error on stderr.
struct Reply
{
    enum class Kind { Ok, Error, Usage };
    Kind kind;
    std::string text; // after "ok "; the error; or what to add to the usage

    static Reply ok(std::string text) { return {Kind::Ok, std::move(text)}; }
    static Reply error(std::string text) { return {Kind::Error, std::move(text)}; }
    // The command's usage, with detail in brackets after it if there is any.
    static Reply usage(std::string detail = {}) { return {Kind::Usage, std::move(detail)}; }
};

using Words = std::vector<std::string>;

// Takes as many words as any; the handler checks them.
constexpr int kAnyArguments = -1;

struct Command
{
    std::string_view name;
    int arguments;            // words after the name, or kAnyArguments
    std::string_view usage;   // "freq MHZ"
    std::string_view effect;  // what it does, for the help and the READMEs
    std::string_view example; // a line to type
    std::string_view reply;   // what the example answers; "..." at the end: more follows
    Reply (*handler)(Radio &radio, const Words &args, Nanos now);
};

std::span<const Command> commands();

// What a line typed at the simulator answers: "ok ..." for stdout, or the error
// for stderr (Kind::Error, without the "ft1000d-sim: error: " complain() adds).
// None for an empty line or a comment (#...).
std::optional<Reply> execute(Radio &radio, std::string line, Nanos now);

// "freq MHZ | mode NAME|N | ..." as the help reply lists them.
std::string commandList();
// The command part of --help: one row per command, the effect wrapped.
std::string commandUsageText();
// The commands as the Markdown table in README.md and sim/README.md.
std::string commandTableMarkdown();

} // namespace sim
