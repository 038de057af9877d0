#include "wsjtxlistener.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

#include <algorithm>
#include <cstdlib>

std::optional<WsjtxAddress> parseWsjtxAddress(const QString &text, QString *problem)
{
    const QString trimmed = text.trimmed();
    const qsizetype colon = trimmed.lastIndexOf(u':');
    WsjtxAddress address;
    const QString portText = colon < 0 ? trimmed : trimmed.mid(colon + 1);
    bool ok = false;
    const uint port = portText.toUInt(&ok);
    if (!ok || port == 0 || port > 65535) {
        *problem = QStringLiteral("\"%1\" names no UDP port: give [ADDRESS:]PORT, such as 2237, 127.0.0.1:2237 "
                                  "or 239.255.0.1:2237").arg(text);
        return std::nullopt;
    }
    address.port = quint16(port);
    if (colon >= 0) {
        const QHostAddress host(trimmed.left(colon));
        if (host.isNull() || host.protocol() != QAbstractSocket::IPv4Protocol) {
            *problem = QStringLiteral("\"%1\" is no IPv4 address: give WSJT-X's UDP Server address, such as "
                                      "127.0.0.1 or 239.255.0.1").arg(trimmed.left(colon));
            return std::nullopt;
        }
        address.address = host;
    }
    return address;
}

std::uint32_t wsjtxPeriodS(const WsjtxStatus &status)
{
    if (status.trPeriodS)
        return *status.trPeriodS;
    if (status.mode == u"FT8")
        return 15;
    if (status.mode == u"FT4")
        return 8;
    if (status.mode == u"WSPR")
        return 120;
    return 60;
}

WsjtxListener::WsjtxListener(std::function<qint64()> clockMs, QObject *parent)
    : QObject(parent), m_clockMs(std::move(clockMs))
{
    if (!m_clockMs) {
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        m_clockMs = [timer] { return timer->elapsed(); };
    }
}

WsjtxListener::~WsjtxListener() = default;

bool WsjtxListener::listen(const WsjtxAddress &address, QString *problem)
{
    delete m_socket;
    m_socket = new QUdpSocket(this);
    const auto mode = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;
    const QHostAddress bindTo = address.isMulticast() ? QHostAddress(QHostAddress::AnyIPv4) : address.address;
    if (!m_socket->bind(bindTo, address.port, mode)) {
        *problem = QStringLiteral("WSJT-X's messages cannot be received on UDP %1: %2. Give the address and port "
                                  "of WSJT-X's UDP Server (Settings, Reporting), or a multicast group such as "
                                  "239.255.0.1:2237 that other programs can share.")
                       .arg(address.text(), m_socket->errorString());
        delete m_socket;
        m_socket = nullptr;
        return false;
    }
    if (address.isMulticast()) {
        // WSJT-X sends a multicast group's datagrams on the interfaces its
        // settings tick, the loopback first among them; joining there hears
        // a WSJT-X on this machine without going onto the network.
        QNetworkInterface loopback;
        for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
            if (i.flags() & QNetworkInterface::IsLoopBack) {
                loopback = i;
                break;
            }
        }
        const bool joined = loopback.isValid() ? m_socket->joinMulticastGroup(address.address, loopback)
                                               : m_socket->joinMulticastGroup(address.address);
        if (!joined) {
            *problem = QStringLiteral("The multicast group %1 cannot be joined on the loopback interface: %2.")
                           .arg(address.address.toString(), m_socket->errorString());
            delete m_socket;
            m_socket = nullptr;
            return false;
        }
    }
    connect(m_socket, &QUdpSocket::readyRead, this, &WsjtxListener::readPending);
    return true;
}

void WsjtxListener::readPending()
{
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram(kMaxDatagram);
        take(datagram.data());
    }
}

WsjtxInstance &WsjtxListener::instance(const QString &id)
{
    const auto found = std::find_if(m_instances.begin(), m_instances.end(),
                                    [&](const WsjtxInstance &i) { return i.id == id; });
    if (found != m_instances.end())
        return *found;
    if (int(m_instances.size()) >= kMaxInstances) {
        const auto quietest = std::min_element(m_instances.begin(), m_instances.end(), [](const auto &a, const auto &b) {
            return a.lastMessageMs < b.lastMessageMs;
        });
        m_instances.erase(quietest);
    }
    m_instances.push_back({id, std::nullopt, {}, 0});
    return m_instances.back();
}

void WsjtxListener::take(QByteArrayView datagram)
{
    QString problem;
    const std::optional<WsjtxMessage> message = readWsjtxDatagram(datagram, &problem);
    if (!message) {
        if (!problem.isEmpty()) {
            ++m_refused;
            m_lastProblem = problem;
        }
        return;
    }
    const qint64 now = m_clockMs();
    if (message->type == WsjtxType::Close) {
        const auto gone = std::remove_if(m_instances.begin(), m_instances.end(),
                                         [&](const WsjtxInstance &i) { return i.id == message->id; });
        m_changed = m_changed || gone != m_instances.end();
        m_instances.erase(gone, m_instances.end());
        return;
    }
    WsjtxInstance &from = instance(message->id);
    from.lastMessageMs = now;
    switch (message->type) {
    case WsjtxType::Status: {
        const WsjtxStatus &status = std::get<WsjtxStatus>(message->body);
        if (!from.status || from.status->dialHz != status.dialHz || from.status->mode != status.mode
            || from.status->txDfHz != status.txDfHz || from.status->transmitting != status.transmitting
            || from.status->subMode != status.subMode)
            m_changed = true;
        from.status = status;
        break;
    }
    case WsjtxType::Decode: {
        const WsjtxDecode &decode = std::get<WsjtxDecode>(message->body);
        const QString call = wsjtxDecodeCall(decode.message);
        // A decode is placed on WSJT-X's dial; before its first Status there is none.
        if (call.isEmpty() || !from.status || decode.dfHz > 10'000)
            break;
        HeardStation station{call, decode.snrDb, from.status->dialHz + decode.dfHz, now};
        // One entry a station: heard again, it moves to where it is now.
        std::erase_if(from.heard, [&](const HeardStation &h) { return h.call == call; });
        if (int(from.heard.size()) >= kMaxHeard)
            from.heard.erase(from.heard.begin());
        from.heard.push_back(station);
        m_changed = true;
        break;
    }
    case WsjtxType::Clear:
        m_changed = m_changed || !from.heard.empty();
        from.heard.clear();
        break;
    default:
        break;
    }
}

void WsjtxListener::expire()
{
    const qint64 now = m_clockMs();
    const auto before = m_instances.size();
    std::erase_if(m_instances, [&](const WsjtxInstance &i) { return now - i.lastMessageMs > kSilentMs; });
    m_changed = m_changed || before != m_instances.size();
    for (WsjtxInstance &i : m_instances) {
        const qint64 keepMs = 2 * qint64(i.status ? wsjtxPeriodS(*i.status) : 60) * 1000;
        const auto count = i.heard.size();
        std::erase_if(i.heard, [&](const HeardStation &h) { return now - h.heardMs > keepMs; });
        m_changed = m_changed || count != i.heard.size();
    }
}

const std::vector<WsjtxInstance> &WsjtxListener::instances()
{
    expire();
    return m_instances;
}

namespace {
bool agrees(const WsjtxStatus &status, double radioMHz)
{
    const std::int64_t radioHz = std::llround(radioMHz * 1e6);
    return std::llabs(std::int64_t(status.dialHz) - radioHz) <= WsjtxListener::kDialAgreesHz;
}
} // namespace

std::optional<WsjtxStatus> WsjtxListener::statusFor(double radioMHz)
{
    const WsjtxInstance *best = nullptr;
    for (const WsjtxInstance &i : instances()) {
        if (!i.status || !agrees(*i.status, radioMHz))
            continue;
        if (!best || (i.status->transmitting && !best->status->transmitting)
            || (i.status->transmitting == best->status->transmitting && i.lastMessageMs > best->lastMessageMs))
            best = &i;
    }
    return best ? best->status : std::nullopt;
}

std::optional<WsjtxStatus> WsjtxListener::disagreeingStatus(double radioMHz)
{
    if (statusFor(radioMHz))
        return std::nullopt;
    const WsjtxInstance *last = nullptr;
    for (const WsjtxInstance &i : m_instances) {
        if (i.status && (!last || i.lastMessageMs > last->lastMessageMs))
            last = &i;
    }
    return last ? last->status : std::nullopt;
}

bool WsjtxListener::takeChanged()
{
    expire();
    return std::exchange(m_changed, false);
}
