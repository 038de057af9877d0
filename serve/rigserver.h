#pragma once

#include "rigcommands.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QTcpServer;
class RigClient;

// Where the server listens, as the operator types it: [ADDRESS:]PORT. The
// address is loopback (127.0.0.1) unless one is given: an IPv4 address, an
// IPv6 one in brackets ([::1]), "localhost", or 0.0.0.0 for every network.
struct ServeAddress
{
    QHostAddress host{QHostAddress::LocalHost};
    quint16 port = 0;
    QString text() const;  // "127.0.0.1:4532", "[::1]:4532"
};

// rigctld's own port, which Hamlib's NET rigctl uses unless told another.
constexpr quint16 kDefaultServePort = 4532;

// The text as an address to serve on, or nothing (then *problem says why).
std::optional<ServeAddress> readServeAddress(const QString &text, QString *problem);

// The server that shares the radio with the shack's other programs over
// rigctld's protocol (rigcommands.h). It knows only the radio's last status,
// which the window hands it after every tick, and the tunings its clients ask
// for, which the window has the source carry out between two polls.
//
// Every client is bounded so that none can delay a tick (see RigClient): a
// line longer than kMaxLineLength, unsent answers past kMaxUnsentBytes, or a
// line left unfinished for kPartialLineLimit drop that client. A client that
// is only quiet is kept (a logger may ask once a minute); but with all
// kMaxClients places taken, the one that has sent nothing for longest makes
// room for a newcomer. All of it runs on the window's thread and never waits.
class RigServer final : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype kMaxLineLength = 1024;
    static constexpr qint64 kMaxUnsentBytes = 64 * 1024;
    static constexpr int kMaxClients = 32;
    static constexpr std::chrono::milliseconds kPartialLineLimit{10000};

    explicit RigServer(QObject *parent = nullptr);
    ~RigServer() override;

    // Starts listening; false with *problem (naming the address and the fix)
    // when the address cannot be had. Listening again moves the server.
    bool listen(const ServeAddress &address, QString *problem);
    void close();
    bool isListening() const;
    // Where it listens (with the port it got, when asked for port 0).
    ServeAddress address() const;
    int clientCount() const { return m_clientCount; }

    // The radio as it stands after a tick: its status while heard, nothing
    // while it is not. Clients waiting for a tuning get their answer now.
    void setRadio(const std::optional<RadioStatus> &status);
    void setTuningAllowed(bool allowed);
    // How long a client may hold an unfinished line (kPartialLineLimit; a
    // test gives a shorter one). Counts for clients that connect afterwards.
    void setPartialLineLimit(std::chrono::milliseconds limit) { m_partialLineLimit = limit; }
    bool tuningAllowed() const { return m_radio.tuningAllowed; }
    const ServedRadio &radio() const { return m_radio; }

    // The oldest tuning a client waits for, handed to the source to carry
    // out before its next poll: one at a time, since each costs the radio a
    // command or two and their pauses. While tuning is not allowed the client
    // is answered RPRT -9 instead, and nothing is handed out. The tuning's
    // code comes back through tuningCarriedOut(), for its client's answer.
    std::optional<TuneRequest> takeTuning();
    void tuningCarriedOut(int code);
    bool hasTunings() const;

signals:
    void clientCountChanged(int count);
    // A client asked for a setting that Tunemark refuses, in words for the
    // serving line: "WSJT-X at 127.0.0.1:51432 asked to tune: tuning is not allowed".
    void settingRefused(const QString &text);

private:
    void accept(qintptr descriptor);
    void forget(RigClient *client);
    void sayRefused(RigClient *client, Refusal why);
    bool makeRoom();

    QTcpServer *m_server = nullptr;
    // The client whose tuning the source is carrying out (gone if it left meanwhile).
    QPointer<RigClient> m_tuning;
    ServedRadio m_radio;
    int m_clientCount = 0;
    std::chrono::milliseconds m_partialLineLimit = kPartialLineLimit;
};
