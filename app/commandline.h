#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the command line asks for. Qt's own options (-platform, -style, ...)
// are taken out by QApplication before this reads the rest.
struct CommandLine
{
    enum class Action {
        Run,      // start the program
        Help,     // print the usage on standard output, exit 0
        Version,  // print the version on standard output, exit 0
        Misused,  // print the problem and the usage on standard error, exit 2
    };
    static constexpr int kMisusedExitCode = 2;

    Action action = Action::Run;
    std::optional<QString> port;  // --port NAME: no port dialog
    // --licence CLASS (or --license): the operator's class as a plan's
    // country and class id ("us:general", "de:e"; a bare class is the US
    // one), or "none"; remembered from then on. A class of a --plan file's
    // plan can only be checked once the file is read.
    std::optional<QString> licence;
    // --plan FILE: one more licence plan, or "none" to forget the one remembered.
    std::optional<QString> plan;
    // --serve [ADDRESS:]PORT: share the radio with other programs over
    // rigctld's protocol (checked), or "off"; remembered from then on.
    std::optional<QString> serve;
    // --allow-tuning: other programs and the readout may tune the radio; remembered.
    bool allowTuning = false;
    // --cluster HOST:PORT: spots from a DX-cluster node (checked), or "off".
    std::optional<QString> cluster;
    // --call CALLSIGN: the call the node is logged in with (upper case).
    std::optional<QString> call;
    // --spot-minutes N: how long a spot stays on the dial, 1 to 1440.
    std::optional<int> spotMinutes;
    // --wsjtx [ADDRESS:]PORT: WSJT-X's UDP messages listened for (checked), or "off".
    std::optional<QString> wsjtx;
    QString problem;              // for Misused
    QString usage;                // the text --help prints
};

// Reads the arguments, the program's name first, as QCoreApplication::arguments() gives them.
CommandLine readCommandLine(const QStringList &arguments);
