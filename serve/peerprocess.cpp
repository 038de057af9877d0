#include "peerprocess.h"

#include <QFile>
#include <QtEndian>

#include <array>
#include <string_view>

#ifdef Q_OS_LINUX
#include <dirent.h>
#include <unistd.h>
#endif

namespace {
// Process names (as /proc/PID/comm has them, at most 15 characters) of rig
// clients whose own name reads differently.
struct KnownProgram
{
    std::string_view process;
    const char *name;
};
constexpr std::array<KnownProgram, 5> kKnownPrograms{{
    {"wsjtx", "WSJT-X"},
    {"js8call", "JS8Call"},
    {"klog", "KLog"},
    {"cqrlog", "CQRLOG"},
    {"jtdx", "JTDX"},
}};

#ifdef Q_OS_LINUX
QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4 * 1024 * 1024);
}

// An address as /proc/net/tcp{,6} prints it: the kernel's 32-bit words of the
// address (in network order in memory) each printed as a host-order number.
QHostAddress procAddress(QByteArrayView hex)
{
    const auto word = [&](int i, bool *ok) {
        return qFromBigEndian<quint32>(hex.sliced(i * 8, 8).toByteArray().toUInt(ok, 16));
    };
    bool ok = true;
    if (hex.size() == 8) {
        const quint32 ip = word(0, &ok);
        return ok ? QHostAddress(ip) : QHostAddress();
    }
    if (hex.size() != 32)
        return {};
    Q_IPV6ADDR ip{};
    for (int i = 0; i < 4 && ok; ++i)
        qToBigEndian<quint32>(word(i, &ok), ip.c + 4 * i);
    return ok ? QHostAddress(ip) : QHostAddress();
}

bool sameEnd(QByteArrayView field, const QHostAddress &address, quint16 port)
{
    const qsizetype colon = field.indexOf(':');
    if (colon < 0)
        return false;
    bool ok = false;
    const uint fieldPort = field.sliced(colon + 1).toByteArray().toUInt(&ok, 16);
    if (!ok || fieldPort != port)
        return false;
    const QHostAddress fieldAddress = procAddress(field.first(colon));
    return fieldAddress.isEqual(address, QHostAddress::TolerantConversion);
}

// The inode of the socket whose local end is the client's and remote end the server's.
QByteArray clientSocketInode(const QHostAddress &client, quint16 clientPort, const QHostAddress &server,
                             quint16 serverPort)
{
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        const QList<QByteArray> lines = readSmallFile(QString::fromLatin1(table)).split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
            const QList<QByteArray> fields = lines[i].simplified().split(' ');
            if (fields.size() < 10)
                continue;
            if (sameEnd(fields[1], client, clientPort) && sameEnd(fields[2], server, serverPort)
                && fields[9] != "0")
                return fields[9];
        }
    }
    return {};
}

QString processHolding(const QByteArray &inode)
{
    const QByteArray wanted = "socket:[" + inode + ']';
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return {};
    QString found;
    while (found.isEmpty()) {
        const dirent *entry = ::readdir(proc);
        if (!entry)
            break;
        bool isNumber = false;
        QByteArray(entry->d_name).toLongLong(&isNumber);
        if (!isNumber)
            continue;
        const QByteArray process = "/proc/" + QByteArray(entry->d_name);
        DIR *fds = ::opendir(process + "/fd");
        if (!fds)
            continue;  // gone meanwhile, or another user's
        while (const dirent *fd = ::readdir(fds)) {
            char target[64] = {};
            const QByteArray link = process + "/fd/" + fd->d_name;
            const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
            if (length > 0 && wanted == QByteArrayView(target, length)) {
                found = QString::fromLocal8Bit(readSmallFile(QString::fromLatin1(process + "/comm"))).trimmed();
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return found;
}
#endif
} // namespace

QString programAt([[maybe_unused]] const QHostAddress &client, [[maybe_unused]] quint16 clientPort,
                  [[maybe_unused]] const QHostAddress &server, [[maybe_unused]] quint16 serverPort)
{
#ifdef Q_OS_LINUX
    if (!client.isLoopback())
        return {};
    const QByteArray inode = clientSocketInode(client, clientPort, server, serverPort);
    if (inode.isEmpty())
        return {};
    const QString process = processHolding(inode);
    for (const KnownProgram &known : kKnownPrograms) {
        if (process == QLatin1String(known.process.data(), qsizetype(known.process.size())))
            return QString::fromLatin1(known.name);
    }
    return process;
#else
    return {};
#endif
}
