/*
 * Keeps one telnet-style connection to a DX-cluster node, logs in with the operator's call and
 * feeds the spot lines it receives into a SpotStore. Bytes from readyRead go through the
 * LineReader. Whole lines go to readLine and the unfinished tail goes to lookAtTail. Between them
 * they answer the login prompt, give up on a password prompt or a refused call, and learn the
 * node's name. A single-shot prompt timer bounds the wait for both the connection and the prompt.
 * A single-shot retry timer calls connectNow after reconnectDelay. dropAndRetry schedules the next
 * attempt, while refuse waits for a new start, and every state change goes through setState.
 */
#include "clusterclient.h"

#include <QDateTime>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace {

// Back-off bounds for reconnectDelay: the first failure waits kFirstDelay and no wait is longer
// than kLongestDelay.
constexpr std::chrono::seconds kFirstDelay{2};
constexpr std::chrono::seconds kLongestDelay{60};

// The prompts of the families, read in the tail that has no line end yet:
// DX Spider's "login: ", AR-Cluster's "Please enter your call: ", CC
// Cluster's and the skimmer feeds' "Please enter your call: " or "call:".
const QRegularExpression &loginPrompt()
{
    // Anchored at the end because it is matched against a tail still waiting for its line end, or
    // a line that ends there: "Please enter your call: " matches through "call:", but "call:" in
    // the middle of a sentence does not.
    static const QRegularExpression pattern(QStringLiteral(R"((?:login|call|callsign)\s*:\s*$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &passwordPrompt()
{
    // The colon is optional, so "Password" alone at the end of a line or tail counts as the prompt
    // too.
    static const QRegularExpression pattern(QStringLiteral(R"(password\s*:?\s*$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// "K1ABC is an invalid callsign", "Sorry, invalid call", "not a valid callsign".
const QRegularExpression &callRefused()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(invalid\s+call|not\s+a\s+valid\s+call)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The node names itself in its prompt ("K1ABC de TEST-1 14-Feb-2026 1200Z
// dxspider >") or its greeting ("Hello K1ABC, this is TEST-1 in ...").
const QRegularExpression &nodeNamed()
{
    // Group 1 takes the name from a prompt line ending in ">", group 2 from a greeting. The second
    // alternative needs an SSID such as "-1" or a digit in the word, so "this is the" yields no
    // name.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\S+ de ([A-Z0-9/-]+)\b.*>\s*$|\bthis is ([A-Z0-9/-]+-\d+|[A-Z0-9]+\d[A-Z0-9]*)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

} // namespace

// Splits at the last colon, so the port is what follows it and a bracketed IPv6 host keeps its own
// colons: "[::1]:7300" gives host "::1" and port 7300. An unbracketed "fe80::1" splits into
// "fe80:" and "1", and "fe80:" is no address, so the text is refused. A leading colon leaves the
// host empty and is refused as well.
std::optional<ClusterAddress> parseClusterAddress(const QString &text, QString *why)
{
    const QString typed = text.trimmed();
    const qsizetype colon = typed.lastIndexOf(u':');
    QString host = colon > 0 ? typed.left(colon) : QString();
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    bool number = false;
    // toInt leaves number false for an empty or non-numeric port, so "host:" and "host:x" fail
    // below; without any colon the port stays 0.
    const int port = colon > 0 ? typed.mid(colon + 1).toInt(&number) : 0;
    // A host containing a colon is accepted only when it parses as an IP address, which after the
    // bracket strip is the IPv6 case.
    const bool hostFits = !host.isEmpty() && !host.contains(u' ')
                          && (!host.contains(u':') || !QHostAddress(host).isNull());
    if (!hostFits || !number || port < 1 || port > 65535) {
        if (why)
            *why = QStringLiteral("\"%1\" is not a node's address: write HOST:PORT, "
                                  "for example dxc.example.org:7300, or \"off\".").arg(typed);
        return std::nullopt;
    }
    return ClusterAddress{host, quint16(port)};
}

std::optional<QString> readCall(const QString &text, QString *why)
{
    static const QRegularExpression callForm(QStringLiteral("^[A-Z0-9/]{3,16}(-[0-9]{1,2})?$"));
    // Trimmed and upper-cased before the check, so " k1abc-2 " gives "K1ABC-2"; the SSID is one or
    // two digits after a single hyphen.
    const QString call = text.trimmed().toUpper();
    if (callForm.match(call).hasMatch())
        return call;
    if (why)
        *why = QStringLiteral("'%1' is not a call: give your callsign, letters, digits and /, "
                              "such as K1ABC or DL1ABC/P.").arg(text.trimmed());
    return std::nullopt;
}

// Doubles from kFirstDelay: failures 2, 3, 4 and 5 give 4, 8, 16 and 32 s, and 6 would give 64 s,
// which the min caps to 60. The early return past 6 keeps the shift small however long the run of
// failures grows.
std::chrono::seconds reconnectDelay(int failures)
{
    if (failures <= 1)
        return kFirstDelay;
    if (failures > 6)
        return kLongestDelay;
    return std::min(kLongestDelay, kFirstDelay * (1 << (failures - 1)));
}

// Both timers are children of this object and single-shot, so each wait is armed afresh by the
// code that needs it. The default clock is wall-clock milliseconds since the epoch, which setClock
// can replace.
ClusterClient::ClusterClient(QObject *parent)
    : QObject(parent),
      m_promptTimer(new QTimer(this)),
      m_retryTimer(new QTimer(this)),
      m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    m_promptTimer->setSingleShot(true);
    m_retryTimer->setSingleShot(true);
    connect(m_promptTimer, &QTimer::timeout, this, &ClusterClient::promptTimedOut);
    // The retry timer's only job is to start the next attempt.
    connect(m_retryTimer, &QTimer::timeout, this, &ClusterClient::connectNow);
}

ClusterClient::~ClusterClient()
{
    // abort closes the connection at once, without waiting for unsent bytes; the socket, a child
    // of this object, is deleted along with it.
    if (m_socket)
        m_socket->abort();
}

void ClusterClient::start(const ClusterAddress &address, const QString &call)
{
    // stop clears the store and the node name first, so the spots of a previous node never mix
    // with the new node's.
    stop();
    m_address = address;
    m_call = call.trimmed().toUpper();
    // A new start begins the back-off again from the first delay.
    m_failures = 0;
    // A made-up call would be refused by most nodes, and taken by others as
    // someone else's: without the operator's own, nothing is sent.
    if (m_call.isEmpty())
        return setState(State::Refused,
                        QStringLiteral("no call to log in to %1 with: give yours with --call CALLSIGN, "
                                       "or in \"Spots from a DX cluster...\" on the dial's menu")
                            .arg(m_address.text()));
    connectNow();
}

void ClusterClient::stop()
{
    m_promptTimer->stop();
    m_retryTimer->stop();
    dropSocket();
    m_lines.reset();
    m_nodeName.clear();
    // spotsChanged is emitted only when there was something to forget.
    if (m_store.size() > 0) {
        m_store.clear();
        emit spotsChanged();
    }
    setState(State::Off);
}

void ClusterClient::dropSocket()
{
    if (!m_socket)
        return;
    // Later, not now: this may be inside one of the socket's own signals.
    m_socket->disconnect(this);
    // The socket was disconnected from this object just above, so nothing it emits while aborting
    // reaches socketFailed or readSome.
    m_socket->abort();
    m_socket->deleteLater();
    // A null pointer marks that there is no connection, and readSome checks for it before reading.
    m_socket = nullptr;
}

void ClusterClient::connectNow()
{
    dropSocket();
    // A tail left from the previous connection must not be joined to the first bytes of the new
    // one, and a call sent on the old connection no longer counts.
    m_lines.reset();
    m_callJustSent = false;
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, &ClusterClient::connected);
    connect(m_socket, &QTcpSocket::readyRead, this, &ClusterClient::readSome);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &ClusterClient::socketFailed);
    setState(State::Connecting);
    // The same bound covers the connection and the prompt: a host that
    // swallows the connection attempt is as silent as a node that never asks.
    m_promptTimer->start(m_promptTimeout);
    m_socket->connectToHost(m_address.host, m_address.port);
}

void ClusterClient::connected()
{
    setState(State::LoggingIn);
    // Restarted so the full timeout counts from the moment of connection, not from the start of
    // the attempt.
    m_promptTimer->start(m_promptTimeout);
}

void ClusterClient::readSome()
{
    if (!m_socket)
        return;
    // These values are taken before the read and decide which signals are emitted at the end.
    const int droppedBefore = m_lines.droppedLines();
    const int spotsBefore = m_store.size();
    const quint64 generation = m_store.generation();
    for (const QString &line : m_lines.feed(m_socket->readAll())) {
        readLine(line);
        // Stops at once when a line has ended the connection: the remaining lines and the tail
        // belong to a socket that is gone, and lookAtTail must not answer a prompt on it.
        if (m_state == State::Refused || m_state == State::Waiting || !m_socket)
            return;
    }
    lookAtTail();
    // The generation moves on every add, including updates to a station already held, so
    // spotsChanged fires even when the count stays the same. lineChanged is needed only when the
    // count or the dropped-line figure it shows has changed.
    if (m_store.generation() != generation)
        emit spotsChanged();
    if (m_store.size() != spotsBefore || m_lines.droppedLines() != droppedBefore)
        emit lineChanged();
}

void ClusterClient::readLine(const QString &line)
{
    // Password and login prompts are looked for only before the call is taken: while logging in,
    // or just after the call went out, when a password prompt may still follow.
    if (m_state == State::LoggingIn || m_callJustSent) {
        if (passwordPrompt().match(line).hasMatch())
            return refuse(QStringLiteral("%1 asks a password for %2; Tunemark logs in without one: "
                                         "choose a node that lets %2 in without a password")
                              .arg(m_address.text(), m_call));
        // Some nodes end their prompt with a line end after all.
        if (m_state == State::LoggingIn && loginPrompt().match(line).hasMatch())
            return sendCall();
    }
    // Checked in every state, so a node that refuses the call after it was sent stops the attempts
    // instead of being retried.
    if (callRefused().match(line).hasMatch())
        return refuse(QStringLiteral("%1 refused the call %2 (\"%3\"): give your own call with --call")
                          .arg(m_address.text(), m_call, line.left(80)));
    if (std::optional<SpotLine> spot = parseSpotLine(line)) {
        // A spot shows the call was taken, so a later line that mentions a password no longer ends
        // the connection.
        m_callJustSent = false;
        m_store.add(*spot, m_clock());
        if (m_state == State::LoggingIn) {
            // A feed that sends spots without asking has let us in.
            m_promptTimer->stop();
            m_failures = 0;
            setState(State::LoggedIn);
        }
        return;
    }
    // A line that starts like a spot but failed parseSpotLine is counted for unreadableSpots and
    // is not searched for a node name.
    if (line.startsWith(QLatin1String("DX de"), Qt::CaseInsensitive)) {
        ++m_unreadable;
        return;
    }
    // The first name found is kept; later prompts and greetings are not examined.
    if (m_nodeName.isEmpty()) {
        const QRegularExpressionMatch m = nodeNamed().match(line);
        if (m.hasMatch()) {
            m_nodeName = (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toUpper();
            // A greeting that names the operator's own call is no node name, so it is cleared and
            // a later line can still supply one; lineChanged is emitted only for a real name.
            if (m_nodeName == m_call)
                m_nodeName.clear();
            else
                emit lineChanged();
        }
    }
}

// Checked after each read because prompts usually arrive without a line end and would otherwise
// sit unseen in the LineReader.
void ClusterClient::lookAtTail()
{
    const QString tail = m_lines.tail();
    if (tail.isEmpty())
        return;
    if (m_state == State::LoggingIn || m_callJustSent) {
        if (passwordPrompt().match(tail).hasMatch()) {
            refuse(QStringLiteral("%1 asks a password for %2; Tunemark logs in without one: "
                                  "choose a node that lets %2 in without a password")
                       .arg(m_address.text(), m_call));
        } else if (m_state == State::LoggingIn && loginPrompt().match(tail).hasMatch()) {
            // Clearing the tail stops the answered prompt from being glued to the front of the
            // node's next line.
            m_lines.clearTail();
            sendCall();
        }
    }
    // A tail ending in ">" is taken as the node's command prompt only after login. readLine then
    // tries it for the node name, because a prompt with no line end never reaches readLine
    // otherwise.
    if (m_state == State::LoggedIn && tail.trimmed().endsWith(u'>')) {
        // The node's command prompt: the call was taken.
        m_callJustSent = false;
        if (m_nodeName.isEmpty())
            readLine(tail.trimmed());
    }
}

void ClusterClient::sendCall()
{
    m_socket->write(m_call.toLatin1() + "\r\n");
    // Until the node shows it took the call, it may still ask a password.
    m_callJustSent = true;
    m_promptTimer->stop();
    m_failures = 0;
    // Setting LoggedIn here keeps the login prompt from being answered twice. Zeroing m_failures
    // means a drop after a login starts the back-off at its first delay.
    setState(State::LoggedIn);
}

void ClusterClient::socketFailed(QAbstractSocket::SocketError error)
{
    // Errors arriving after stop or after a refusal are not turned into retries.
    if (m_state == State::Refused || m_state == State::Off)
        return;
    const QString where = m_address.text();
    QString why;
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        why = QStringLiteral("connection refused by %1").arg(where);
        break;
    case QAbstractSocket::RemoteHostClosedError:
        // The wording depends on whether the call had been sent; before that, the node dropped the
        // connection during the login.
        why = m_state == State::LoggedIn ? QStringLiteral("%1 closed the connection").arg(where)
                                         : QStringLiteral("%1 closed the connection before the login").arg(where);
        break;
    case QAbstractSocket::HostNotFoundError:
        why = QStringLiteral("no host named %1 was found").arg(m_address.host);
        break;
    default:
        why = QStringLiteral("%1: %2").arg(where, m_socket ? m_socket->errorString() : QString());
        break;
    }
    // A node that took the call and later dropped us begins the back-off anew.
    dropAndRetry(why);
}

void ClusterClient::promptTimedOut()
{
    // Only Connecting and LoggingIn are bounded by this timer, and a timeout in any other state is
    // ignored. The limit is shown in whole seconds, so 30000 ms reads as 30 s.
    if (m_state == State::Connecting)
        dropAndRetry(QStringLiteral("%1 did not answer in %2 s").arg(m_address.text()).arg(m_promptTimeout.count() / 1000));
    else if (m_state == State::LoggingIn)
        dropAndRetry(QStringLiteral("%1 sent no login prompt in %2 s: is it a DX-cluster node?")
                         .arg(m_address.text()).arg(m_promptTimeout.count() / 1000));
}

void ClusterClient::dropAndRetry(const QString &why)
{
    m_promptTimer->stop();
    dropSocket();
    // The count grows with each failure in a row. Because a login zeroes it, a node that took the
    // call and later closed gives failures 1 and a wait of 2 s.
    ++m_failures;
    m_retryIn = reconnectDelay(m_failures);
    // Only the timer is scaled; m_retryIn keeps the unscaled wait that lineText reports. With a
    // scale of 0.01 on a third failure, the wait is 8 s, the timer runs 80 ms and the line says
    // "again in 8 s".
    m_retryTimer->start(std::chrono::milliseconds(qint64(double(std::chrono::milliseconds(m_retryIn).count()) * m_delayScale)));
    setState(State::Waiting, why);
}

void ClusterClient::refuse(const QString &why)
{
    // No retry is scheduled: a refused call or a password prompt waits until start is called
    // again.
    m_promptTimer->stop();
    dropSocket();
    setState(State::Refused, why);
}

void ClusterClient::setState(State state, const QString &why)
{
    m_state = state;
    // The reason defaults to empty, so an old reason does not carry over into a later state.
    m_why = why;
    // Emitted on every call, even when the state is unchanged.
    emit lineChanged();
}

QString ClusterClient::lineText() const
{
    const QString where = m_address.text();
    const QString count = m_store.size() == 1 ? QStringLiteral("1 spot")
                                              : QStringLiteral("%1 spots").arg(m_store.size());
    switch (m_state) {
    case State::Off:
        return {};
    case State::Connecting:
        return QStringLiteral("Spots: connecting to %1").arg(where);
    case State::LoggingIn:
        return QStringLiteral("Spots: logging in to %1 as %2").arg(where, m_call);
    case State::LoggedIn: {
        QString text = m_nodeName.isEmpty() ? QStringLiteral("Spots: %1, %2").arg(where, count)
                                            : QStringLiteral("Spots: %1 at %2, %3").arg(m_nodeName, where, count);
        // Dropped lines are reported only while logged in.
        if (m_lines.droppedLines() > 0)
            text += QStringLiteral(", %1 overlong lines dropped").arg(m_lines.droppedLines());
        return text;
    }
    case State::Waiting:
        return QStringLiteral("Spots: %1, again in %2 s").arg(m_why, QString::number(m_retryIn.count()));
    case State::Refused:
        return QStringLiteral("Spots: %1").arg(m_why);
    }
    // Reached only for a value outside the enum's listed states.
    return {};
}
