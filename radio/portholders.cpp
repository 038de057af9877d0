#include "portholders.h"

#include <QFile>

#include <set>

#ifdef Q_OS_LINUX
#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace {
constexpr int kDefaultRigctldPort = 4532;

#ifdef Q_OS_LINUX
// Unix98 pseudo-terminal slaves, /dev/pts/N: majors 136-143, 256 minors each.
constexpr unsigned kFirstPtsMajor = 136;
constexpr unsigned kLastPtsMajor = 143;
constexpr unsigned kPtsMinors = 256;

QByteArray readSmallFile(const QByteArray &path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(64 * 1024);
}

// The index of the pseudo-terminal whose master an open descriptor is, from
// its fdinfo ("tty-index:\t7"); -1 when it is none.
long ptyIndexOfMaster(const QByteArray &process, const char *fd)
{
    const QByteArray info = readSmallFile(process + "/fdinfo/" + fd);
    const qsizetype at = info.indexOf("tty-index:");
    if (at < 0)
        return -1;
    bool ok = false;
    const long index = info.mid(at + 10, info.indexOf('\n', at) - at - 10).trimmed().toLong(&ok);
    return ok ? index : -1;
}

bool isPtmx(const char *target)
{
    return qstrcmp(target, "/dev/ptmx") == 0 || qstrcmp(target, "/dev/pts/ptmx") == 0;
}
#endif
} // namespace

QList<PortHolder> otherHoldersOf([[maybe_unused]] const QString &device)
{
    QList<PortHolder> holders;
#ifdef Q_OS_LINUX
    struct stat port{};
    if (::stat(QFile::encodeName(device).constData(), &port) != 0 || !S_ISCHR(port.st_mode))
        return holders;
    const unsigned major = ::major(port.st_rdev);
    const long ptyIndex = major >= kFirstPtsMajor && major <= kLastPtsMajor
        ? long((major - kFirstPtsMajor) * kPtsMinors + ::minor(port.st_rdev))
        : -1;

    DIR *proc = ::opendir("/proc");
    if (!proc)
        return holders;
    const pid_t self = ::getpid();
    std::set<qint64> farEnds;
    while (const dirent *entry = ::readdir(proc)) {
        bool isNumber = false;
        const qint64 pid = QByteArray(entry->d_name).toLongLong(&isNumber);
        if (!isNumber || pid == self)
            continue;
        const QByteArray process = "/proc/" + QByteArray(entry->d_name);
        DIR *fds = ::opendir(process + "/fd");
        if (!fds)
            continue;  // gone meanwhile, or another user's
        bool holds = false;
        while (const dirent *fd = ::readdir(fds)) {
            if (fd->d_name[0] == '.')
                continue;
            const QByteArray link = process + "/fd/" + fd->d_name;
            struct stat opened{};
            if (::stat(link.constData(), &opened) != 0 || !S_ISCHR(opened.st_mode))
                continue;
            if (opened.st_rdev == port.st_rdev) {
                holds = true;
            } else if (ptyIndex >= 0) {
                char target[64] = {};
                if (::readlink(link.constData(), target, sizeof target - 1) > 0 && isPtmx(target)
                    && ptyIndexOfMaster(process, fd->d_name) == ptyIndex)
                    farEnds.insert(pid);
            }
        }
        ::closedir(fds);
        if (!holds)
            continue;
        PortHolder holder;
        holder.pid = pid;
        holder.program = QString::fromLocal8Bit(readSmallFile(process + "/comm")).trimmed();
        for (const QByteArray &argument : readSmallFile(process + "/cmdline").split('\0')) {
            if (!argument.isEmpty())
                holder.arguments << QString::fromLocal8Bit(argument);
        }
        holders << holder;
    }
    ::closedir(proc);
    holders.removeIf([&](const PortHolder &h) { return farEnds.count(h.pid) > 0; });
#endif
    return holders;
}

int rigctldPortOf(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        QString value;
        if ((argument == QLatin1String("-t") || argument == QLatin1String("--port"))
            && i + 1 < arguments.size())
            value = arguments[i + 1];
        else if (argument.startsWith(QLatin1String("--port=")))
            value = argument.mid(7);
        else if (argument.startsWith(QLatin1String("-t")) && argument.size() > 2)
            value = argument.mid(2);
        bool ok = false;
        const int port = value.toInt(&ok);
        if (ok && port >= 1 && port <= 65535)
            return port;
    }
    return kDefaultRigctldPort;
}
