/*
 * Turns WSJT-X UDP datagrams into WsjtxMessage values, and finds the sending station in a decode's
 * text. readWsjtxDatagram walks a FieldReader over the bytes: first the header (magic, schema,
 * type, id), then the chosen type's fields in wire order. A failed read is sticky, so every read
 * after it is empty as well. The parser can therefore read a whole block first and test ok() once,
 * or read trailing, version-dependent fields and use only those that came back. refuse writes the
 * reason only when the caller passed a problem pointer. wsjtxDecodeCall works on decode text alone
 * and does not touch the reader.
 */
#include "wsjtxmessage.h"

#include <QRegularExpression>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// Reads big-endian fields one by one, each only when the datagram holds it
// whole; once a field does not fit, every later read fails too.
class FieldReader
{
public:
    explicit FieldReader(QByteArrayView data) : m_data(data) {}

    bool ok() const { return m_ok; }
    bool atEnd() const { return m_at >= m_data.size(); }

    template<typename T>
    std::optional<T> number()
    {
        if (!take(sizeof(T)))
            return std::nullopt;
        // take() has already moved m_at past the field, so the field starts sizeof(T) bytes back.
        // For example, a quint32 read at offset 8 leaves m_at at 12 and converts bytes 8 to 11.
        return qFromBigEndian<T>(m_data.data() + m_at - qsizetype(sizeof(T)));
    }
    std::optional<bool> boolean()
    {
        const std::optional<std::uint8_t> byte = number<std::uint8_t>();
        return byte ? std::optional<bool>(*byte != 0) : std::nullopt;
    }
    std::optional<double> real()
    {
        const std::optional<std::uint64_t> bits = number<std::uint64_t>();
        if (!bits)
            return std::nullopt;
        double value;
        static_assert(sizeof value == sizeof *bits);
        // The 64 bits are already in host order; copying them into a double keeps the exact bit
        // pattern, where a numeric conversion would not.
        std::memcpy(&value, &*bits, sizeof value);
        return value;
    }
    // utf8: a quint32 length, 0xffffffff for a null string, then that many bytes.
    std::optional<QString> utf8()
    {
        const std::optional<std::uint32_t> length = number<std::uint32_t>();
        if (!length)
            return std::nullopt;
        // A null string takes no bytes after its length, so the cursor stays where it is.
        if (*length == 0xffffffffu)
            return QString();
        // The length is compared in 64 bits, so a claim near 4 GiB cannot wrap. The remaining
        // count is never negative, because m_at never moves past the end. The flag lets the caller
        // tell a false length apart from a datagram that simply stops.
        if (*length > std::uint64_t(m_data.size() - m_at)) {
            m_ok = false;
            m_stringPastEnd = true;
            return std::nullopt;
        }
        const QByteArrayView bytes = m_data.sliced(m_at, qsizetype(*length));
        m_at += qsizetype(*length);
        return QString::fromUtf8(bytes);
    }
    bool stringPastEnd() const { return m_stringPastEnd; }

private:
    bool take(size_t n)
    {
        // Once m_ok is false, even a read that would fit fails, which keeps the failure sticky.
        if (!m_ok || n > size_t(m_data.size() - m_at)) {
            m_ok = false;
            return false;
        }
        m_at += qsizetype(n);
        return true;
    }

    QByteArrayView m_data;
    // Offset of the next unread byte; it only ever moves forward.
    qsizetype m_at = 0;
    bool m_ok = true;
    bool m_stringPastEnd = false;
};

std::optional<WsjtxMessage> refuse(QString *problem, const QString &why)
{
    if (problem)
        *problem = why;
    return std::nullopt;
}

} // namespace

std::optional<WsjtxMessage> readWsjtxDatagram(QByteArrayView datagram, QString *problem)
{
    // Clearing first means a success, or a type that is ignored, leaves an empty problem.
    if (problem)
        problem->clear();
    FieldReader in(datagram);
    const std::optional<std::uint32_t> magic = in.number<std::uint32_t>();
    if (!magic || *magic != kWsjtxMagic)
        return refuse(problem, QStringLiteral("not a WSJT-X message (no magic number 0xadbccbda)"));
    const std::optional<std::uint32_t> schema = in.number<std::uint32_t>();
    if (!schema)
        return refuse(problem, QStringLiteral("cut short in its header"));
    if (*schema < kWsjtxLowestSchema || *schema > kWsjtxHighestSchema)
        return refuse(problem, QStringLiteral("schema %1, which this program does not read").arg(*schema));
    const std::optional<std::uint32_t> type = in.number<std::uint32_t>();
    const std::optional<QString> id = in.utf8();
    // One test covers both reads: if the type did not fit, the id read also failed.
    if (!type || !id)
        return refuse(problem, in.stringPastEnd() ? QStringLiteral("its id claims more bytes than the message has")
                                                  : QStringLiteral("cut short in its header"));
    WsjtxMessage message;
    message.id = *id;
    // Chooses the message by whether a string's length overran the datagram or the datagram simply
    // ended.
    const auto cutShort = [&](const char *what) {
        return refuse(problem, in.stringPastEnd()
                                   ? QStringLiteral("a string in its %1 claims more bytes than the message has").arg(QLatin1StringView(what))
                                   : QStringLiteral("its %1 is cut short").arg(QLatin1StringView(what)));
    };
    switch (*type) {
    case std::uint32_t(WsjtxType::Heartbeat):
        message.type = WsjtxType::Heartbeat;
        return message;  // what follows (schema, version) is not needed
    case std::uint32_t(WsjtxType::Clear):
        message.type = WsjtxType::Clear;
        return message;
    case std::uint32_t(WsjtxType::Close):
        message.type = WsjtxType::Close;
        return message;
    case std::uint32_t(WsjtxType::Status): {
        message.type = WsjtxType::Status;
        WsjtxStatus s;
        const auto dial = in.number<std::uint64_t>();
        const auto mode = in.utf8();
        const auto dxCall = in.utf8();
        const auto report = in.utf8();
        const auto txMode = in.utf8();
        const auto txEnabled = in.boolean();
        const auto transmitting = in.boolean();
        const auto decoding = in.boolean();
        const auto rxDf = in.number<std::uint32_t>();
        const auto txDf = in.number<std::uint32_t>();
        // One test covers all ten reads, since any failure empties every later one. The
        // dereferences below therefore only run when every value is present.
        if (!in.ok())
            return cutShort("status");
        s.dialHz = *dial;
        s.mode = *mode;
        s.txEnabled = *txEnabled;
        s.transmitting = *transmitting;
        s.txDfHz = *txDf;
        Q_UNUSED(dxCall);
        Q_UNUSED(report);
        Q_UNUSED(txMode);
        Q_UNUSED(decoding);
        Q_UNUSED(rxDf);
        // The later fields came with later versions: each is read only if
        // the datagram has it whole.
        const auto deCall = in.utf8();
        const auto deGrid = in.utf8();
        const auto dxGrid = in.utf8();
        const auto watchdog = in.boolean();
        const auto subMode = in.utf8();
        const auto fast = in.boolean();
        const auto special = in.number<std::uint8_t>();
        const auto tolerance = in.number<std::uint32_t>();
        const auto period = in.number<std::uint32_t>();
        Q_UNUSED(deCall);
        Q_UNUSED(deGrid);
        Q_UNUSED(dxGrid);
        Q_UNUSED(watchdog);
        Q_UNUSED(fast);
        Q_UNUSED(special);
        Q_UNUSED(tolerance);
        // Trailing fields that are missing, as from an older WSJT-X, are accepted. Only an
        // overlong string is refused. A datagram ending right after rxDf gives a status with no
        // subMode and no period.
        if (in.stringPastEnd())
            return cutShort("status");
        // A missing subMode stays empty. A period of 0 is treated the same as the largest quint32.
        if (subMode)
            s.subMode = *subMode;
        // The largest quint32 means the period does not apply.
        if (period && *period != 0 && *period != 0xffffffffu)
            s.trPeriodS = *period;
        message.body = s;
        return message;
    }
    case std::uint32_t(WsjtxType::Decode): {
        message.type = WsjtxType::Decode;
        WsjtxDecode d;
        const auto isNew = in.boolean();
        const auto ms = in.number<std::uint32_t>();  // QTime: milliseconds since midnight
        const auto snr = in.number<std::int32_t>();
        const auto dt = in.real();
        const auto df = in.number<std::uint32_t>();
        const auto mode = in.utf8();
        const auto text = in.utf8();
        if (!in.ok())
            return cutShort("decode");
        // Read after the check, so an older datagram without this flag is still accepted; the flag
        // then defaults to false.
        const auto low = in.boolean();
        d.isNew = *isNew;
        // Values of 86400000 (24 hours) or more become an invalid QTime instead of wrapping.
        // 3723000 gives 01:02:03.
        d.time = *ms < 86400000u ? QTime::fromMSecsSinceStartOfDay(int(*ms)) : QTime();
        d.snrDb = *snr;
        d.dtS = *dt;
        d.dfHz = *df;
        d.mode = *mode;
        d.message = *text;
        d.lowConfidence = low.value_or(false);
        message.body = d;
        return message;
    }
    default:
        // No problem text is set here, so *problem stays cleared.
        return std::nullopt;  // a type this program does not read
    }
}

QString wsjtxDecodeCall(const QString &message)
{
    // Skipping empty parts keeps doubled spaces from shifting word positions.
    QStringList words = message.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    // In "CQ DX K1ABC FN42", "DX" follows CQ with at least two words left, has at most four
    // characters and no digit, so it is dropped and K1ABC is returned. In "CQ K1ABC FN42", K1ABC
    // has a digit and stays. After CQ or QRZ, the word returned is not run through the call checks
    // below.
    if (words.front() == u"CQ" || words.front() == u"QRZ") {
        words.removeFirst();
        // "CQ DX K1ABC FN42", "CQ POTA K1ABC": a modifier before the call.
        if (words.size() >= 2 && words.front().size() <= 4
            && std::none_of(words.front().begin(), words.front().end(), [](QChar c) { return c.isDigit(); }))
            words.removeFirst();
        return words.isEmpty() ? QString() : words.front();
    }
    // Otherwise the second word is the sender: "W1AW K1ABC FN42" gives K1ABC.
    if (words.size() < 2)
        return {};
    const QString &call = words[1];
    // A call has a digit and a letter; "73", "RR73" and grids ("FN42") do
    // not name a sender here.
    static const QRegularExpression notACall(QStringLiteral("^(RR73|RRR|73|[A-R]{2}[0-9]{2})$"));
    if (notACall.match(call).hasMatch())
        return {};
    // Words such as "TNX" have no digit and are rejected here.
    const bool digit = std::any_of(call.begin(), call.end(), [](QChar c) { return c.isDigit(); });
    const bool letter = std::any_of(call.begin(), call.end(), [](QChar c) { return c.isLetter(); });
    return digit && letter ? call : QString();
}
