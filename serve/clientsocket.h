#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

class QSocketNotifier;

// One accepted TCP connection, read and written on the system's descriptor.
//
// Not a QTcpSocket: QTcpSocket closes the whole connection the moment the peer
// ends its side, so a client that sends its lines and then shuts its write
// side (nc -N, many scripts) would lose the answers to them, and a tuning it
// asked for would go unanswered, where rigctld answers both. Here the peer's end of stream
// only ends reading; answers still go out, and the connection closes when its
// owner calls finish() (once all is sent) or abort().
//
// Never blocks. Bytes read wait in received(), at most readLimit of them:
// reading pauses while it is full, so a client that sends faster than it is
// answered waits in its own kernel buffers. Bytes the kernel does not take
// wait here; unsent() counts them for the owner's bound.
class ClientSocket : public QObject
{
    Q_OBJECT

public:
    // Takes the descriptor (non-blocking from here on) and closes it when
    // done. -1: no descriptor, for a test's subclass that overrides the
    // system's calls below.
    ClientSocket(qintptr descriptor, qint64 readLimit, QObject *parent);
    ~ClientSocket() override;

    // Bytes read and not yet taken by the owner, who removes what it has used
    // from the front and then calls taken().
    QByteArray &received() { return m_received; }
    void taken();
    // The peer has ended its side: nothing more will come after received().
    bool peerEnded() const { return m_peerEnded; }

    void write(const QByteArray &bytes);
    qint64 unsent() const { return m_unsent.size(); }
    // Closes once everything written has gone out; a peer that stops reading
    // keeps it open only until its owner aborts.
    void finish();
    void abort();
    bool isOpen() const { return m_open; }

    QHostAddress peerAddress() const { return m_peer; }
    quint16 peerPort() const { return m_peerPort; }
    QHostAddress localAddress() const { return m_local; }
    quint16 localPort() const { return m_localPort; }

    // What the descriptor's notifiers call; a test calls them itself.
    void readNow();
    void writeNow();

signals:
    // New bytes in received(), or the peer's end of stream.
    void readyRead();
    // The connection is gone: reset by the peer, failed, or finished.
    void closed();

protected:
    static constexpr qint64 kWouldBlock = -1;
    static constexpr qint64 kFailed = -2;
    // Reads some bytes: how many (> 0), 0 at the end of the peer's stream,
    // kWouldBlock when none wait, kFailed when the connection is broken.
    virtual qint64 receiveSome(char *into, qint64 size);
    // Sends some bytes: how many the kernel took (0 when its buffer is full),
    // or kFailed when the connection is broken.
    virtual qint64 sendSome(const char *from, qint64 size);
    virtual void closeDescriptor();

private:
    void close();
    void watch();

    qintptr m_descriptor = -1;
    qint64 m_readLimit = 0;
    QSocketNotifier *m_readable = nullptr;
    QSocketNotifier *m_writable = nullptr;
    QByteArray m_received;
    QByteArray m_unsent;
    QHostAddress m_peer;
    QHostAddress m_local;
    quint16 m_peerPort = 0;
    quint16 m_localPort = 0;
    bool m_peerEnded = false;
    bool m_paused = false;  // reading stopped with received() full
    bool m_finishing = false;
    bool m_open = true;
};
