#pragma once

// WSJT-X's UDP messages, as its Network/NetworkMessage.hpp documents them:
// QDataStream's big-endian encoding, a header of the magic number
// 0xadbccbda, the schema number, the message type and the sender's id, then
// the type's fields in order. New fields are only ever added at the end, so
// a datagram may carry more than is read here, and an older WSJT-X fewer of
// the trailing ones.

#include <QByteArrayView>
#include <QString>
#include <QTime>

#include <cstdint>
#include <optional>
#include <variant>

constexpr std::uint32_t kWsjtxMagic = 0xadbccbda;
// Schema 2 (Qt 5.2's stream format) and 3 (Qt 5.4's) encode every field read
// here alike; schema 1 used Qt 5.0's, which the header calls broken.
constexpr std::uint32_t kWsjtxLowestSchema = 2;
constexpr std::uint32_t kWsjtxHighestSchema = 3;

enum class WsjtxType : std::uint32_t {
    Heartbeat = 0,
    Status = 1,
    Decode = 2,
    Clear = 3,
    Close = 6,  // that WSJT-X is shutting down
};

// "Status": where WSJT-X transmits and whether it does.
struct WsjtxStatus
{
    std::uint64_t dialHz = 0;  // the radio's dial, as WSJT-X last set or read it
    QString mode;              // "FT8", "FT4", "JT65", "JT9", "WSPR", "Q65", ...
    QString subMode;           // "A", "B", ... where the mode has submodes
    std::uint32_t txDfHz = 0;  // the transmitted audio's offset: its lowest tone
    bool txEnabled = false;
    bool transmitting = false;
    // The T/R period in seconds, where this WSJT-X sends it (2.3 and later)
    // and it applies.
    std::optional<std::uint32_t> trPeriodS;
};

// "Decode": one station heard.
struct WsjtxDecode
{
    bool isNew = true;         // false: sent again for a Replay
    QTime time;                // the period's start, UTC
    std::int32_t snrDb = 0;
    double dtS = 0.0;
    std::uint32_t dfHz = 0;    // its audio offset above the dial
    QString mode;              // WSJT-X's one-character mode mark ("~" FT8)
    QString message;           // "CQ K1ABC FN42"
    bool lowConfidence = false;
};

struct WsjtxMessage
{
    WsjtxType type = WsjtxType::Heartbeat;
    QString id;  // which WSJT-X: several may send to one port
    std::variant<std::monostate, WsjtxStatus, WsjtxDecode> body;
};

// Reads one datagram. Every field is checked against the datagram's length
// before it is believed; a datagram that is not WSJT-X's (the wrong magic, a
// schema it does not use), that ends inside a field this program reads, or
// whose string claims more bytes than follow, gives nothing, with why in
// *problem. Types other than those above give nothing and no problem:
// WSJT-X's rule is that a listener ignores what it does not know.
std::optional<WsjtxMessage> readWsjtxDatagram(QByteArrayView datagram, QString *problem = nullptr);

// The station a decode names as its sender: the call after "CQ" (and its
// modifier, "CQ DX K1ABC"), else the second word ("W1AW K1ABC FN42").
// Empty when the message names none (free text).
QString wsjtxDecodeCall(const QString &message);
