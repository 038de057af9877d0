#include "pty.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/inotify.h>
#endif

namespace sim {

namespace {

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

} // namespace

PseudoTerminal::~PseudoTerminal()
{
    if (slave >= 0)
        close(slave);
    if (master >= 0)
        close(master);
}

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

void removeLink(const std::string &path, const std::string &target)
{
    std::array<char, 4096> buffer{};
    const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size() - 1);
    if (n >= 0 && std::string_view(buffer.data(), static_cast<std::size_t>(n)) == target)
        unlink(path.c_str());
}

std::string lineSettings(int master)
{
    termios tio{};
    if (tcgetattr(master, &tio) != 0)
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
    if (ioctl(master, TIOCMGET, &lines) == 0) {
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
                     onOff(tio.c_cflag & CRTSCTS), onOff(tio.c_iflag & IXON), onOff(tio.c_iflag & IXOFF),
                     onOff(tio.c_lflag & ICANON), onOff(tio.c_lflag & ECHO), modem.c_str());
}

ClientWatch::ClientWatch(const PseudoTerminal &pty) : m_pty(pty)
{
#ifdef __linux__
    m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify < 0)
        return;
    if (inotify_add_watch(m_inotify, m_pty.slavePath.c_str(), IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        close(m_inotify);
        m_inotify = -1;
    }
#endif
}

ClientWatch::~ClientWatch()
{
    if (m_inotify >= 0)
        close(m_inotify);
}

std::string ClientWatch::clients() const
{
    return m_inotify >= 0 ? std::to_string(m_clients) : "n/a";
}

void ClientWatch::readEvents([[maybe_unused]] const Log &log)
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

} // namespace sim
