#pragma once

#include "wsjtxmessage.h"

#include <QHostAddress>
#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QUdpSocket;

// Where WSJT-X's messages are listened for: "[ADDRESS:]PORT". A unicast
// address (127.0.0.1, WSJT-X's default) or a multicast group (239.255.0.1,
// which several programs can listen to at once); without an address,
// 127.0.0.1.
struct WsjtxAddress
{
    QHostAddress address{QHostAddress::LocalHost};
    quint16 port = 2237;

    bool isMulticast() const { return address.isMulticast(); }
    QString text() const { return QStringLiteral("%1:%2").arg(address.toString()).arg(port); }
};

// Nothing, with why in *problem, for text that is no [ADDRESS:]PORT.
std::optional<WsjtxAddress> parseWsjtxAddress(const QString &text, QString *problem);

// A station one WSJT-X decoded, kept until it is two T/R periods old.
struct HeardStation
{
    QString call;
    std::int32_t snrDb = 0;
    std::uint64_t frequencyHz = 0;  // WSJT-X's dial then, plus the decode's offset
    qint64 heardMs = 0;             // the listener's clock when it came
};

// One WSJT-X, by the id it sends.
struct WsjtxInstance
{
    QString id;
    std::optional<WsjtxStatus> status;
    std::vector<HeardStation> heard;  // oldest first
    qint64 lastMessageMs = 0;
};

// Listens for WSJT-X's datagrams and keeps what they tell: each instance's
// last Status and the stations it decoded. Bounded: at most kMaxInstances
// instances (a new id pushes out the one heard from longest ago), at most
// kMaxHeard stations each (the oldest go), one datagram read at most
// kMaxDatagram bytes. The window reads the state at its tick; a flood of
// datagrams costs their reading and nothing more.
class WsjtxListener : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxInstances = 8;
    static constexpr int kMaxHeard = 200;
    static constexpr qint64 kMaxDatagram = 65536;
    // An instance heard from for this long is gone: WSJT-X sends a heartbeat
    // every 15 s.
    static constexpr qint64 kSilentMs = 60'000;
    // Within this of the radio's frequency, WSJT-X's dial is the radio's.
    static constexpr std::int64_t kDialAgreesHz = 100;

    // clockMs: a steady clock in milliseconds; the tests hand in their own.
    explicit WsjtxListener(std::function<qint64()> clockMs = {}, QObject *parent = nullptr);
    ~WsjtxListener() override;

    // Binds the port (shared, so that other programs may listen too) and
    // joins a multicast group on the loopback interface. False, with why in
    // *problem, when it cannot.
    bool listen(const WsjtxAddress &address, QString *problem);

    // One datagram, as it came; what cannot be read is counted and said in
    // lastProblem(), and changes nothing.
    void take(QByteArrayView datagram);

    // The instances, without stations two T/R periods old or instances gone silent.
    const std::vector<WsjtxInstance> &instances();
    // The Status to judge the radio's signal by: of the instances whose
    // dial agrees with the radio's within kDialAgreesHz, the transmitting
    // one, else the one heard from last. Nothing when none agrees.
    std::optional<WsjtxStatus> statusFor(double radioMHz);
    // An instance's Status whose dial disagrees with the radio's, when none agrees.
    std::optional<WsjtxStatus> disagreeingStatus(double radioMHz);

    // The clock HeardStation::heardMs is read on.
    qint64 nowMs() const { return m_clockMs(); }
    std::uint64_t refused() const { return m_refused; }
    const QString &lastProblem() const { return m_lastProblem; }
    // Whether anything shown changed since last asked.
    bool takeChanged();

private:
    void readPending();
    void expire();
    WsjtxInstance &instance(const QString &id);

    std::function<qint64()> m_clockMs;
    QUdpSocket *m_socket = nullptr;
    std::vector<WsjtxInstance> m_instances;
    std::uint64_t m_refused = 0;
    QString m_lastProblem;
    bool m_changed = false;
};

// The T/R period of a mode in seconds, from the Status when it says, else
// from the mode: FT8 15 s, FT4 7.5 s (taken as 8), JT65, JT9 and Q65 60 s,
// WSPR 120 s (WSJT-X's user guide).
std::uint32_t wsjtxPeriodS(const WsjtxStatus &status);
