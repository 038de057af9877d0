#pragma once

// The simulator's one thread: the radio on the pseudo-terminal, the commands
// on stdin and the tour, around a single ppoll(). Every byte to send has the
// time at which it would have finished crossing the real line, and the wait
// ends exactly when the next one is due. With nothing due the simulator sleeps
// in ppoll and costs no CPU.

#include "options.h"
#include "pty.h"
#include "radio.h"

#include <csignal>
#include <optional>
#include <string>

#include <signal.h>

namespace sim {

// INT, TERM and HUP end the simulator cleanly. They stay blocked except inside
// ppoll(), so a signal can never slip in between the check and the wait; the
// mask returned is the one to wait with.
sigset_t installSignalHandlers();
// The stop signal that arrived, or 0.
int stopSignal();

class Simulator
{
public:
    // Sets up the watch on clients at once: before the port is announced, so
    // that it is in place before any client can open it.
    Simulator(const Options &opts, PseudoTerminal &pty);

    // Runs until "quit", a stop signal, or EOF with --quit-on-eof.
    void run(const sigset_t &waitMask);

private:
    void readFromClient();
    void sendDueBytes(Nanos now);
    void readCommands();
    void execute(const std::string &line);
    std::optional<Nanos> nextWakeUp(Nanos now) const;

    const Options &m_opts;
    PseudoTerminal &m_pty;
    const Nanos m_started;
    ClientWatch m_clients;
    Radio m_radio;

    // The master: waiting for room to write, or resting after EIO.
    bool m_waitWritable = false;
    Nanos m_masterPausedUntil{0};

    // Stdin: the line being read, and a rest after EIO.
    std::string m_commandLine;
    bool m_stdinOpen = true;
    Nanos m_stdinPausedUntil{0};
};

} // namespace sim
