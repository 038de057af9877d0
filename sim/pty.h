#pragma once

// The simulated radio's port: a pseudo-terminal whose slave side clients open
// as the radio's serial port, the --link that gives it a fixed name, and the
// watch on clients opening and closing it.

#include "text.h"

#include <optional>
#include <string>

namespace sim {

struct PseudoTerminal
{
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    int master = -1;
    // Our own descriptor on the slave, held for the whole run. While any
    // descriptor on the slave is open the master never hangs up, so clients
    // can open and close the port as often as they like without the master
    // turning into an endless stream of EIO/POLLHUP.
    int slave = -1;
    std::string slavePath;
};

// Opens the pair with a non-blocking master and the slave raw at 4800 baud,
// 8N2; the error names the call that failed.
std::optional<std::string> openPseudoTerminal(PseudoTerminal &pty);

// --link: the symlink is created under a temporary name and renamed over the
// old one, so a client never sees the path missing or half-made. Anything at
// path that is not a symlink is left alone, with an error.
std::optional<std::string> createLink(const std::string &path, const std::string &target);
// Removes the link only if it is still ours: another instance may have taken
// the name over in the meantime.
void removeLink(const std::string &path, const std::string &target);

// The port's settings as the client left them ("speed=4800 line=8N2 ...").
// On Linux the master reports the slave's settings.
std::string lineSettings(int master);

// On a real serial port, whatever the radio sends while no program has the
// port open is lost. Our slave stays open all along, so the pseudo-terminal
// would keep such bytes and hand them to the next client, misaligning its
// first answer. On Linux we watch the slave device for opens and closes and
// discard the slave's unread input whenever a first client opens it.
class ClientWatch
{
public:
    explicit ClientWatch(const PseudoTerminal &pty);
    ~ClientWatch();
    ClientWatch(const ClientWatch &) = delete;
    ClientWatch &operator=(const ClientWatch &) = delete;

    // To poll for readable; -1 where clients cannot be watched.
    int descriptor() const { return m_inotify; }
    // "1", or "n/a" where clients cannot be watched.
    std::string clients() const;
    // Takes the opens and closes that happened.
    void readEvents(const Log &log);

private:
    const PseudoTerminal &m_pty;
    int m_inotify = -1;
    int m_clients = 0;
};

} // namespace sim
