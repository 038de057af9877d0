// ft1000d-sim: a stand-in for a Yaesu FT-1000D's CAT port on a pseudo-terminal.
//
// The program opens a pseudo-terminal, prints the path of its slave side and
// then behaves like the radio at the other end of the serial cable: it frames
// what the client writes into 5-byte commands and answers every "status update"
// command (opcode 0x10) with the radio's 16-byte status record, after the
// radio's answer delay and at the pace of the real 4800 bit/s line. Commands
// read from stdin change what the radio reports and inject the faults a client
// has to survive: silence, late answers, short or long records, garbage.

#include "options.h"
#include "pty.h"
#include "simulator.h"

#include <cstdio>

#ifdef __linux__
#include <sys/prctl.h>
#endif

int main(int argc, char **argv)
{
    const sim::Options opts = sim::parseOptions(argc, argv);
    const sigset_t waitMask = sim::installSignalHandlers();

#ifdef __linux__
    // Wake-ups are where the pacing comes from: ask for them on time rather
    // than within the default 50 us of slack.
    prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
#endif

    sim::PseudoTerminal pty;
    if (const auto error = sim::openPseudoTerminal(pty)) {
        sim::complain(*error);
        return 1;
    }

    {
        sim::Simulator simulator(opts, pty);
        if (!opts.linkPath.empty()) {
            if (const auto error = sim::createLink(opts.linkPath, pty.slavePath)) {
                sim::complain(*error);
                return 1;
            }
        }
        // The first line is the contract with whoever started us: the path to open.
        sim::say("ft1000d-sim: listening on " + pty.slavePath);
        simulator.run(waitMask);
    }

    if (!opts.linkPath.empty())
        sim::removeLink(opts.linkPath, pty.slavePath);
    if (sim::stopSignal() != 0 && opts.verbose)
        std::fprintf(stderr, "ft1000d-sim: signal %d, exiting\n", sim::stopSignal());
    return 0;
}
