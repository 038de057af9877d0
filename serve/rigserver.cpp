/*
 * Serves the radio over TCP to rigctld-style clients. readServeAddress turns typed text into a
 * host and port, and listen() opens a Listener that hands each connection's raw descriptor to
 * accept(). accept() wraps it in a ClientSocket and a RigClient that is a direct child of the
 * server. Those children are the counted clients, up to kMaxClients, and the quietest is dropped
 * to make room. setRadio and setTuningAllowed update the shared m_radio and tell each client about
 * a new read. The caller must pair takeTuning with tuningCarriedOut, because only one client's
 * tuning is carried out at a time.
 */
#include "rigserver.h"

#include <utility>

#include "clientsocket.h"
#include "rigclient.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTcpServer>

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("Tunemark", text);
}

// Hands each accepted connection's descriptor on, for a ClientSocket: a
// QTcpSocket would end the connection at the client's end of stream.
class Listener final : public QTcpServer
{
    Q_OBJECT

public:
    using QTcpServer::QTcpServer;

signals:
    void accepted(qintptr descriptor);

protected:
    // Overriding this stops QTcpServer from making its own QTcpSocket, so the descriptor stays
    // unopened until accept() wraps it.
    void incomingConnection(qintptr descriptor) override { emit accepted(descriptor); }
};

// What Tunemark takes in from one client ahead of its answers: with a tuning
// waiting, the client's next lines wait here and then in its own socket.
constexpr qint64 kReadBufferSize = 16 * 1024;
} // namespace

QString ServeAddress::text() const
{
    const QString shown = host.protocol() == QAbstractSocket::IPv6Protocol
                              ? QStringLiteral("[%1]").arg(host.toString())
                              : host.toString();
    return shown + u':' + QString::number(port);
}

std::optional<ServeAddress> readServeAddress(const QString &typed, QString *problem)
{
    // Group 1 is a bracketed host, group 2 a bare host and group 3 the port. For example,
    // "[::1]:4532" gives "::1" and 4532, and "4532" alone captures no host.
    static const QRegularExpression form(QStringLiteral(R"(^(?:(?:\[([^\]]*)\]|([^:\[\]]*)):)?(\d{1,5})$)"));
    const QString text = typed.trimmed();
    const auto match = form.match(text);
    const auto refuse = [&](const QString &why) {
        *problem = tr("\"%1\" is not an address Tunemark can serve the radio on: %2\n\nGive "
                      "the port alone (4532, rigctld's own, listens on this machine only), or "
                      "ADDRESS:PORT, for example 192.168.1.20:4532 or [::1]:4532.")
                       .arg(text, why);
        return std::nullopt;
    };
    if (!match.hasMatch())
        return refuse(tr("it is not of the form [ADDRESS:]PORT."));
    ServeAddress address;
    const int port = match.captured(3).toInt();
    // \d{1,5} lets through values such as 0 or 99999, so the range is checked here.
    if (port < 1 || port > 65535)
        return refuse(tr("the port must be a number from 1 to 65535."));
    address.port = quint16(port);
    const QString host = match.hasCaptured(1) ? match.captured(1) : match.captured(2);
    // Only a port with no host part at all keeps ServeAddress's default host.
    if (host.isEmpty() && !match.hasCaptured(1) && match.captured(2).isNull())
        return address;
    // "localhost" also keeps the default host instead of being parsed by setAddress.
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return address;
    if (!address.host.setAddress(host))
        return refuse(tr("\"%1\" is not an IP address.").arg(host));
    return address;
}

RigServer::RigServer(QObject *parent) : QObject(parent), m_server(new Listener(this))
{
    connect(static_cast<Listener *>(m_server), &Listener::accepted, this, &RigServer::accept);
}

RigServer::~RigServer() = default;

bool RigServer::listen(const ServeAddress &address, QString *problem)
{
    // Closing first drops any clients and stops the old listener, so calling listen again moves
    // the server rather than adding a second one.
    close();
    if (m_server->listen(address.host, address.port))
        return true;
    const QString where = address.text();
    switch (m_server->serverError()) {
    case QAbstractSocket::AddressInUseError:
        *problem = tr("Tunemark cannot serve the radio on %1: another program already listens "
                      "there (a rigctld, or a second Tunemark). Stop it, or serve on another "
                      "port, for example --serve %2, and give your other programs that port.")
                       .arg(where, QString::number(address.port + 1));
        break;
    case QAbstractSocket::SocketAccessError:
        *problem = tr("Tunemark may not serve the radio on %1: ports below 1024 are kept for "
                      "the system. Serve on port 1024 or above, for example --serve 4532.")
                       .arg(where);
        break;
    case QAbstractSocket::SocketAddressNotAvailableError:
        *problem = tr("Tunemark cannot serve the radio on %1: that address is not one of this "
                      "machine's. Give one of its own addresses, 0.0.0.0 for all of them, or "
                      "the port alone for this machine only.")
                       .arg(where);
        break;
    default:
        *problem = tr("Tunemark cannot serve the radio on %1: %2.").arg(where, m_server->errorString());
        break;
    }
    return false;
}

void RigServer::close()
{
    m_server->close();
    // Direct RigClient children are exactly the counted clients. Disconnecting before deleteLater
    // keeps a dying client's finished signal from reaching forget() and decrementing the count a
    // second time.
    for (RigClient *client : findChildren<RigClient *>(Qt::FindDirectChildrenOnly)) {
        client->disconnect(this);
        client->deleteLater();
    }
    if (m_clientCount != 0) {
        m_clientCount = 0;
        emit clientCountChanged(0);
    }
}

bool RigServer::isListening() const
{
    return m_server->isListening();
}

ServeAddress RigServer::address() const
{
    ServeAddress address;
    address.host = m_server->serverAddress();
    address.port = m_server->serverPort();
    return address;
}

void RigServer::accept(qintptr descriptor)
{
    // The socket is made before the capacity check so that a refused descriptor is still owned,
    // aborted and closed rather than leaked.
    auto *socket = new ClientSocket(descriptor, kReadBufferSize, nullptr);
    if (m_clientCount >= kMaxClients && !makeRoom()) {
        // Closed at once: a program that keeps connecting must not make the
        // server hold more than its bound.
        socket->abort();
        socket->deleteLater();
        return;
    }
    auto *client = new RigClient(socket, m_radio, m_partialLineLimit, this);
    connect(client, &RigClient::finished, this, &RigServer::forget);
    connect(client, &RigClient::refused, this, &RigServer::sayRefused);
    ++m_clientCount;
    emit clientCountChanged(m_clientCount);
}

bool RigServer::makeRoom()
{
    // The longest quiet; never one that waits for its tuning, which it is owed.
    RigClient *quietest = nullptr;
    for (RigClient *client : findChildren<RigClient *>(Qt::FindDirectChildrenOnly)) {
        // Picks the client with the largest idleNs among those not waiting on a tuning. If every
        // client is tuning, nothing is dropped and the new connection is refused.
        if (!client->tuning() && (!quietest || client->idleNs() > quietest->idleNs()))
            quietest = client;
    }
    if (!quietest)
        return false;
    quietest->drop();
    return true;
}

void RigServer::sayRefused(RigClient *client, Refusal why)
{
    QString text;
    switch (why) {
    case Refusal::Tuning:
        text = tr("%1 asked to tune: tuning is not allowed").arg(client->who());
        break;
    case Refusal::Transmitting:
        text = tr("%1 asked to transmit: Tunemark never transmits").arg(client->who());
        break;
    case Refusal::OtherSetting:
        text = tr("%1 asked to change a setting: Tunemark changes only the frequency and the mode")
                   .arg(client->who());
        break;
    case Refusal::None:
        return;
    }
    emit settingRefused(text);
}

void RigServer::forget(RigClient *client)
{
    client->disconnect(this);
    // Unparenting takes the client out of the findChildren scans in makeRoom, setRadio, hasTunings
    // and takeTuning at once, before deleteLater actually runs.
    client->setParent(nullptr);  // no longer one of the clients counted
    client->deleteLater();
    --m_clientCount;
    emit clientCountChanged(m_clientCount);
}

void RigServer::setRadio(const std::optional<RadioStatus> &status)
{
    m_radio.status = status;
    for (RigClient *client : findChildren<RigClient *>(Qt::FindDirectChildrenOnly))
        client->radioRead();
}

void RigServer::setTuningAllowed(bool allowed)
{
    m_radio.tuningAllowed = allowed;
}

bool RigServer::hasTunings() const
{
    for (const RigClient *client : findChildren<RigClient *>(Qt::FindDirectChildrenOnly)) {
        // The client held in m_tuning is already being carried out, so it does not count as
        // waiting.
        if (client->tuning() && !client->isTuned() && client != m_tuning)
            return true;
    }
    return false;
}

std::optional<TuneRequest> RigServer::takeTuning()
{
    if (m_tuning)
        return std::nullopt;  // one at a time
    for (RigClient *client : findChildren<RigClient *>(Qt::FindDirectChildrenOnly)) {
        if (!client->tuning() || client->isTuned())
            continue;
        // With tuning disallowed, this call answers only the first waiting client with RPRT -9 and
        // returns nothing. Any others stay waiting for later calls and are still reported by
        // hasTunings.
        if (!m_radio.tuningAllowed) {
            client->tuned(hamlib::kRejected);
            return std::nullopt;
        }
        m_tuning = client;
        return client->tuning();
    }
    return std::nullopt;
}

void RigServer::tuningCarriedOut(int code)
{
    // m_tuning is cleared before the client is answered, so the next takeTuning can hand out
    // another client's tuning.
    if (RigClient *client = std::exchange(m_tuning, nullptr))
        client->tuned(code);
}

#include "rigserver.moc"
