#pragma once

#include "linereader.h"
#include "spotstore.h"

#include <QAbstractSocket>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QTcpSocket;
class QTimer;

// Where a node listens: "HOST:PORT" as --cluster and the dialog take it.
struct ClusterAddress
{
    QString host;
    quint16 port = 0;
    QString text() const { return host + u':' + QString::number(port); }
};

// Reads "HOST:PORT" (a name, an IPv4 address, or an IPv6 one in brackets),
// or says why it is not one: the text names what was typed and what to write.
std::optional<ClusterAddress> parseClusterAddress(const QString &text, QString *why = nullptr);

// Reads the operator's call as a node takes it at login: letters, digits and
// /, 3 to 16 of them, with an optional -SSID ("K1ABC", "DL1ABC/P",
// "K1ABC-2"), upper-cased; or says why it is not one. Empty text is no call.
std::optional<QString> readCall(const QString &text, QString *why = nullptr);

// The wait before connecting again after the n-th failure in a row (1, 2,
// ...): 2, 4, 8, 16, 32 s, then 60 s, so that a node that is down is not
// knocked on every second, and one that comes back is heard within a minute.
std::chrono::seconds reconnectDelay(int failures);

// A connection to one DX-cluster node or skimmer feed, and the spots it sends.
//
// The node's protocol is the telnet lines every family speaks: it prompts for
// the call with a prompt that has no line end ("login: ", "Please enter your
// call: ", "call:"), and the client answers with the call and CR LF. Then it
// sends spots and other lines; spots go into store(), the rest is read and
// let go. Nothing is ever sent but the call.
//
// The client never blocks: it reads on readyRead and keeps its own bounds
// (a line over 1 KiB dropped and counted, kMaxSpots stations). When the line
// drops or the node will not take us, it says why in lineText() and connects
// again after reconnectDelay(), except where trying again cannot help (the
// node refuses the call, or asks a password): then it waits for the operator.
class ClusterClient final : public QObject
{
    Q_OBJECT

public:
    enum class State {
        Off,         // no node set
        Connecting,  // TCP connection under way
        LoggingIn,   // connected, waiting for the login prompt
        LoggedIn,    // the call sent and taken: spots come
        Waiting,     // the line dropped; connecting again after a delay
        Refused,     // the node will not let this call in: the operator must act
    };

    // A node that has not prompted by then is taken for something else.
    static constexpr std::chrono::seconds kPromptTimeout{30};

    explicit ClusterClient(QObject *parent = nullptr);
    ~ClusterClient() override;

    // Connects to the node as call (upper-cased), dropping any node before;
    // the spots of another node are forgotten. With no call nothing is
    // connected: the state is Refused and lineText() asks for one.
    void start(const ClusterAddress &address, const QString &call);
    void stop();

    State state() const { return m_state; }
    ClusterAddress address() const { return m_address; }
    QString call() const { return m_call; }
    // The node's own name, as its prompt or greeting gives it ("TEST-1"); empty until then.
    QString nodeName() const { return m_nodeName; }
    // "Spots: TEST-1 at host:7300, 212 spots", "Spots: connection refused by
    // host:7300, again in 8 s", ...; empty while Off.
    QString lineText() const;
    int droppedLines() const { return m_lines.droppedLines(); }
    // Spot lines whose frequency, call or time could not be read.
    int unreadableSpots() const { return m_unreadable; }

    SpotStore &store() { return m_store; }
    const SpotStore &store() const { return m_store; }

    // For tests: the clock spots are stamped with (ms since the epoch), and
    // shorter waits than a person's.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    void setPromptTimeout(std::chrono::milliseconds timeout) { m_promptTimeout = timeout; }
    void setDelayScale(double scale) { m_delayScale = scale; }

signals:
    void spotsChanged();
    void lineChanged();

private:
    void connectNow();
    void connected();
    void readSome();
    void socketFailed(QAbstractSocket::SocketError error);
    void promptTimedOut();
    void readLine(const QString &line);
    void lookAtTail();
    void sendCall();
    // Ends the connection, if any, and forgets its socket.
    void dropSocket();
    void dropAndRetry(const QString &why);
    void refuse(const QString &why);
    void setState(State state, const QString &why = {});

    QTcpSocket *m_socket = nullptr;
    QTimer *m_promptTimer = nullptr;
    QTimer *m_retryTimer = nullptr;
    LineReader m_lines;
    SpotStore m_store;
    ClusterAddress m_address;
    QString m_call;
    QString m_nodeName;
    QString m_why;  // what went wrong last, for the line
    State m_state = State::Off;
    bool m_callJustSent = false;  // the call sent, and no spot or node prompt since
    int m_failures = 0;
    int m_unreadable = 0;
    std::chrono::seconds m_retryIn{0};
    std::chrono::milliseconds m_promptTimeout = kPromptTimeout;
    double m_delayScale = 1.0;
    std::function<qint64()> m_clock;
};
