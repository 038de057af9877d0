#include "clientsocket.h"

#include <QSocketNotifier>

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {
// What one read takes from the kernel at most.
constexpr qint64 kReadChunk = 4096;

#ifdef Q_OS_WIN
using NativeSocket = SOCKET;
#else
using NativeSocket = int;
#endif

NativeSocket native(qintptr descriptor)
{
    return NativeSocket(descriptor);
}

// The address and port of a socket's end, as the system names it.
template <typename Name>
void endOf(qintptr descriptor, Name name, QHostAddress *address, quint16 *port)
{
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (name(native(descriptor), reinterpret_cast<sockaddr *>(&storage), &length) != 0)
        return;
    const auto *any = reinterpret_cast<const sockaddr *>(&storage);
    address->setAddress(any);
    if (storage.ss_family == AF_INET)
        *port = ntohs(reinterpret_cast<const sockaddr_in *>(&storage)->sin_port);
    else if (storage.ss_family == AF_INET6)
        *port = ntohs(reinterpret_cast<const sockaddr_in6 *>(&storage)->sin6_port);
}
} // namespace

ClientSocket::ClientSocket(qintptr descriptor, qint64 readLimit, QObject *parent)
    : QObject(parent), m_descriptor(descriptor), m_readLimit(readLimit)
{
    if (m_descriptor < 0)
        return;
#ifdef Q_OS_WIN
    u_long nonBlocking = 1;
    ::ioctlsocket(native(m_descriptor), FIONBIO, &nonBlocking);
    endOf(m_descriptor, [](SOCKET s, sockaddr *a, socklen_t *l) { return ::getpeername(s, a, l); }, &m_peer, &m_peerPort);
    endOf(m_descriptor, [](SOCKET s, sockaddr *a, socklen_t *l) { return ::getsockname(s, a, l); }, &m_local, &m_localPort);
#else
    ::fcntl(native(m_descriptor), F_SETFL, ::fcntl(native(m_descriptor), F_GETFL) | O_NONBLOCK);
    endOf(m_descriptor, [](int s, sockaddr *a, socklen_t *l) { return ::getpeername(s, a, l); }, &m_peer, &m_peerPort);
    endOf(m_descriptor, [](int s, sockaddr *a, socklen_t *l) { return ::getsockname(s, a, l); }, &m_local, &m_localPort);
#endif
    m_readable = new QSocketNotifier(m_descriptor, QSocketNotifier::Read, this);
    m_writable = new QSocketNotifier(m_descriptor, QSocketNotifier::Write, this);
    m_writable->setEnabled(false);
    connect(m_readable, &QSocketNotifier::activated, this, &ClientSocket::readNow);
    connect(m_writable, &QSocketNotifier::activated, this, &ClientSocket::writeNow);
}

ClientSocket::~ClientSocket()
{
    if (m_open && m_descriptor >= 0) {
        delete m_readable;
        delete m_writable;
        m_readable = m_writable = nullptr;
        // Not closeDescriptor(): no virtual call from a destructor.
#ifdef Q_OS_WIN
        ::closesocket(native(m_descriptor));
#else
        ::close(native(m_descriptor));
#endif
    }
}

void ClientSocket::readNow()
{
    bool got = false;
    while (m_open && !m_peerEnded && m_received.size() < m_readLimit) {
        const qint64 room = qMin(kReadChunk, m_readLimit - m_received.size());
        const qsizetype before = m_received.size();
        m_received.resize(before + room);
        const qint64 read = receiveSome(m_received.data() + before, room);
        m_received.resize(before + qMax<qint64>(read, 0));
        if (read > 0) {
            got = true;
        } else if (read == 0) {
            m_peerEnded = true;
            got = true;
        } else if (read == kFailed) {
            close();
            return;
        } else {
            break;
        }
    }
    m_paused = m_open && !m_peerEnded && m_received.size() >= m_readLimit;
    watch();
    if (got)
        emit readyRead();
}

void ClientSocket::taken()
{
    // Bytes may have waited in the kernel while the buffer was full: read
    // them on the next turn of the event loop, not inside the owner's reading.
    if (m_paused && m_received.size() < m_readLimit) {
        m_paused = false;
        QMetaObject::invokeMethod(this, &ClientSocket::readNow, Qt::QueuedConnection);
    }
}

void ClientSocket::write(const QByteArray &bytes)
{
    if (!m_open || bytes.isEmpty())
        return;
    m_unsent += bytes;
    writeNow();
}

void ClientSocket::writeNow()
{
    while (m_open && !m_unsent.isEmpty()) {
        const qint64 sent = sendSome(m_unsent.constData(), m_unsent.size());
        if (sent == kFailed) {
            close();
            return;
        }
        if (sent == 0)
            break;
        m_unsent.remove(0, sent);
    }
    if (m_open && m_finishing && m_unsent.isEmpty()) {
        close();
        return;
    }
    watch();
}

void ClientSocket::finish()
{
    m_finishing = true;
    writeNow();
}

void ClientSocket::abort()
{
    m_unsent.clear();
    close();
}

void ClientSocket::close()
{
    if (!m_open)
        return;
    m_open = false;
    delete m_readable;
    delete m_writable;
    m_readable = m_writable = nullptr;
    closeDescriptor();
    emit closed();
}

void ClientSocket::watch()
{
    if (m_readable)
        m_readable->setEnabled(m_open && !m_peerEnded && m_received.size() < m_readLimit);
    if (m_writable)
        m_writable->setEnabled(m_open && !m_unsent.isEmpty());
}

qint64 ClientSocket::receiveSome(char *into, qint64 size)
{
#ifdef Q_OS_WIN
    const int read = ::recv(native(m_descriptor), into, int(size), 0);
    if (read >= 0)
        return read;
    return ::WSAGetLastError() == WSAEWOULDBLOCK ? kWouldBlock : kFailed;
#else
    for (;;) {
        const ssize_t read = ::recv(native(m_descriptor), into, size_t(size), 0);
        if (read >= 0)
            return read;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? kWouldBlock : kFailed;
    }
#endif
}

qint64 ClientSocket::sendSome(const char *from, qint64 size)
{
#ifdef Q_OS_WIN
    const int sent = ::send(native(m_descriptor), from, int(qMin<qint64>(size, 1 << 30)), 0);
    if (sent >= 0)
        return sent;
    return ::WSAGetLastError() == WSAEWOULDBLOCK ? 0 : kFailed;
#else
    for (;;) {
        // MSG_NOSIGNAL: a peer that has gone must not end the program with SIGPIPE.
        const ssize_t sent = ::send(native(m_descriptor), from, size_t(size), MSG_NOSIGNAL);
        if (sent >= 0)
            return sent;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : kFailed;
    }
#endif
}

void ClientSocket::closeDescriptor()
{
    if (m_descriptor < 0)
        return;
#ifdef Q_OS_WIN
    ::closesocket(native(m_descriptor));
#else
    ::close(native(m_descriptor));
#endif
}
