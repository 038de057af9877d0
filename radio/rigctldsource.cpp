#include "rigctldsource.h"

#include "pollstatus.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QScopedValueRollback>

#include <cmath>
#include <limits>

const std::chrono::milliseconds RigctldSource::kPollBound =
    std::chrono::duration_cast<std::chrono::milliseconds>(kQuerySlot * kQueryBound);

namespace {
using Clock = std::chrono::steady_clock;

QString tr(const char *text)
{
    return QCoreApplication::translate("Tunemark", text);
}

// rigctld's port unless started with -t.
constexpr int kDefaultRigctldPort = 4532;
// A frequency past this is no radio's: 100 GHz.
constexpr double kMaxFrequencyHz = 1e11;
constexpr double kHzPerMHz = 1e6;
// How much of a line that makes no sense goes into the message.
constexpr qsizetype kShownGarbage = 40;

// A line the operator can read: printable ASCII as it is, the rest as \xNN.
QString shown(const QByteArray &bytes)
{
    QString text;
    for (const char c : bytes.left(kShownGarbage)) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F)
            text += QLatin1Char(c);
        else
            text += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
    }
    if (bytes.size() > kShownGarbage)
        text += QStringLiteral("...");
    return text;
}

QByteArray firstLine(const QByteArray &bytes)
{
    const qsizetype end = bytes.indexOf('\n');
    return end < 0 ? bytes : bytes.first(end);
}

bool isRefusal(const QByteArray &line)
{
    return line.startsWith("RPRT ");
}
} // namespace

// Hamlib 4.5's rig_strrmode table: where two names mean one mode, the first is
// printed, so PKTFM comes as FM-D; the others are kept for older daemons.
QString rigctldModeName(const QByteArray &name)
{
    static const std::set<QByteArray> names{
        "AM", "AM-D", "CW", "USB", "LSB", "RTTY", "FM", "FM-D", "WFM", "CWR", "RTTYR", "AMS",
        "PKTLSB", "PKTUSB", "PKTFM", "PKTFMN", "PKTAM", "ECSSUSB", "ECSSLSB", "FAX", "SAM",
        "SAL", "SAH", "DSB", "FMN", "P25", "D-STAR", "DPMR", "NXDN-VN", "NXDN-N", "DCR", "AMN",
        "PSK", "PSKR", "C4FM", "SPEC", "CWN", "IQ", "ISBUSB", "ISBLSB", "USB-D", "LSB-D",
        "CW-R", "RTTY-R",
    };
    return names.count(name) ? QString::fromLatin1(name) : kModeUnknown;
}

std::optional<RigctldAddress> readRigctldAddress(const QString &text)
{
    // The host: [IPv6], a dotted IPv4 address, or a name that starts with a
    // letter. A name that starts with a digit would swallow "4:2", which has
    // always meant port 4.
    static const QRegularExpression form(QStringLiteral(
        R"(^(?:\[([0-9A-Fa-f:.%\w]*)\]|(\d{1,3}(?:\.\d{1,3}){3})|([A-Za-z][A-Za-z0-9._-]*)):(.*)$)"));
    const QString trimmed = text.trimmed();
    const auto match = form.match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;

    RigctldAddress address;
    address.text = trimmed;
    for (int group = 1; group <= 3; ++group) {
        if (match.hasCaptured(group) && !match.captured(group).isEmpty())
            address.host = match.captured(group);
    }
    const QString port = match.captured(4);
    static const QRegularExpression digits(QStringLiteral(R"(^\d{1,5}$)"));
    if (digits.match(port).hasMatch())
        address.port = port.toInt();
    if (!address.portIsValid())
        address.port = 0;
    return address;
}

RigctldSource::RigctldSource(RigctldAddress address, BandCodeFor bandCodeFor)
    : m_address(std::move(address)), m_bandCodeFor(bandCodeFor)
{
    // A daemon that hangs up between two polls: tell the operator at once, as
    // a serial port that goes away does.
    QObject::connect(&m_socket, &QAbstractSocket::disconnected, &m_socket, [this] {
        if (m_inCall || m_failed)
            return;
        m_failed = true;
        // Qt is still inside its own handler here: report once it has returned.
        QMetaObject::invokeMethod(
            &m_socket,
            [this] {
                m_socket.abort();
                reportFailure(goneMessage());
            },
            Qt::QueuedConnection);
    });
}

RigctldSource::~RigctldSource()
{
    m_failed = true;  // what follows is our own doing, not the daemon's
    m_socket.abort();
}

void RigctldSource::open()
{
    const QScopedValueRollback<bool> inCall(m_inCall, true);
    m_failed = false;
    m_socket.setReadBufferSize(kReadBufferSize);
    m_socket.connectToHost(m_address.host, quint16(m_address.port));
    if (!m_socket.waitForConnected(int(kConnectTimeout.count()))) {
        const auto error = m_socket.error();
        const QString reason = m_socket.errorString();
        m_socket.abort();
        const QString start = tr("Start rigctld for the radio first, for example "
                                 "rigctld -m MODEL -r DEVICE (for the FT-1000D on /dev/ttyUSB0: "
                                 "rigctld -m 1003 -r /dev/ttyUSB0 -s 4800); it listens on port "
                                 "%1 unless told otherwise with -t. Then start Tunemark again "
                                 "and type the address, for example localhost:%1.")
                                  .arg(QString::number(kDefaultRigctldPort));
        switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            throw SourceError(tr("Nothing is listening at %1: the connection was refused.\n\n%2")
                                  .arg(m_address.text, start));
        case QAbstractSocket::HostNotFoundError:
            throw SourceError(tr("The name \"%1\" in the rigctld address %2 does not resolve "
                                 "to any machine (%3).\n\nCheck the spelling of the machine's "
                                 "name, or type its IP address, for example 192.168.1.20:%4, "
                                 "then start Tunemark again.")
                                  .arg(m_address.host, m_address.text, reason,
                                       QString::number(kDefaultRigctldPort)));
        case QAbstractSocket::SocketTimeoutError:
            throw SourceError(tr("Nothing answered at %1 within %2 seconds.\n\nCheck that the "
                                 "machine is on and reachable and that no firewall blocks port "
                                 "%3, then start Tunemark again.")
                                  .arg(m_address.text, QString::number(kConnectTimeout.count() / 1000),
                                       QString::number(m_address.port)));
        default:
            throw SourceError(tr("Tunemark could not connect to rigctld at %1: %2.\n\n%3")
                                  .arg(m_address.text, reason, start));
        }
    }
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);

    // Ask whether the daemon wants the VFO named: with --vfo a bare "f"
    // waits for one more word and answers nothing.
    send(QByteArrayLiteral("\\chk_vfo\n"));
    m_owed = {Answer::CheckVfo};
    const auto deadline = Clock::now() + kConnectTimeout;
    takeLines();
    while (!m_owed.empty()) {
        if (!waitForBytes(deadline)) {
            m_socket.abort();
            throw SourceError(tr("The program listening at %1 did not answer as rigctld does "
                                 "within %2 seconds.\n\nCheck that the port is the one rigctld "
                                 "listens on (%3 unless started with -t), then start Tunemark "
                                 "again.")
                                  .arg(m_address.text, QString::number(kConnectTimeout.count() / 1000),
                                       QString::number(kDefaultRigctldPort)));
        }
        takeLines();
    }
}

void RigctldSource::close()
{
    m_failed = true;  // hanging up ourselves is no fault to report
    m_socket.abort();
    m_owed.clear();
}

bool RigctldSource::isOpen() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

std::optional<RadioStatus> RigctldSource::poll()
{
    const QScopedValueRollback<bool> inCall(m_inCall, true);
    checkConnected();
    if (m_owed.empty()) {
        // Nothing was asked that is not answered: whatever waits came unasked.
        if (m_socket.bytesAvailable() > 0)
            failUnasked(m_socket.peek(kMaxLineLength));
        m_hz.reset();
        m_mode.clear();
        m_passbandHz.reset();
        m_refused = false;
        send(m_vfoMode ? QByteArrayLiteral("f currVFO\nm currVFO\n")
                       : QByteArrayLiteral("f\nm\n"));
        m_owed = {Answer::Frequency, Answer::Mode, Answer::Passband};
    }

    const auto deadline = Clock::now() + kPollBound;
    takeLines();
    while (!m_owed.empty()) {
        if (!waitForBytes(deadline))
            return std::nullopt;  // still owed: the next poll waits for them
        takeLines();
    }
    if (m_refused || !m_hz)
        return std::nullopt;

    RadioStatus status;
    // One division of a whole number of Hz: the double nearest the decimal
    // value in MHz, which the band-plan notes compare against.
    status.frequencyMHz = *m_hz / kHzPerMHz;
    status.bandCode = m_bandCodeFor(status.frequencyMHz);
    status.modeClass = (m_mode == "CW" || m_mode == "CWR") ? kModeCw : kModeNotCw;
    status.mode = rigctldModeName(m_mode);
    status.passbandHz = m_passbandHz;
    return status;
}

void RigctldSource::send(const QByteArray &commands)
{
    for (const QByteArray &question : commands.split('\n')) {
        if (!question.isEmpty())
            m_asked.insert(question);
    }
    if (m_socket.write(commands) != commands.size())
        failGone();
    // The window does not return to its event loop before the answer is in.
    m_socket.flush();
}

QByteArray RigctldSource::sent() const
{
    QByteArray lines;
    for (const QByteArray &question : m_asked)
        lines += question + '\n';
    return lines;
}

void RigctldSource::takeLines()
{
    while (!m_owed.empty()) {
        if (!m_socket.canReadLine()) {
            // No end of line within the bound: no answer of rigctld's is this long.
            if (m_socket.bytesAvailable() > kMaxLineLength)
                failGarbage(m_socket.peek(kMaxLineLength));
            return;
        }
        QByteArray line = m_socket.readLine(kMaxLineLength + 2);
        if (!line.endsWith('\n'))
            failGarbage(line);
        line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        takeLine(line);
    }
}

void RigctldSource::takeLine(const QByteArray &line)
{
    const Answer owed = m_owed.front();
    m_owed.pop_front();
    if (isRefusal(line) && owed != Answer::Passband) {
        m_refused = true;
        if (owed == Answer::Mode && !m_owed.empty() && m_owed.front() == Answer::Passband)
            m_owed.pop_front();  // no passband follows a refused mode
        if (owed == Answer::CheckVfo)
            m_vfoMode = false;
        return;
    }
    switch (owed) {
    case Answer::CheckVfo: {
        // "0" or "1"; older daemons say "CHKVFO 0" or "CHKVFO 1".
        static const QRegularExpression answer(QStringLiteral(R"(^(CHKVFO )?([01])$)"));
        const auto match = answer.match(QString::fromLatin1(line));
        if (!match.hasMatch())
            failGarbage(line);
        m_vfoMode = match.captured(2) == QLatin1String("1");
        return;
    }
    case Answer::Frequency: {
        bool ok = false;
        const double hz = line.toDouble(&ok);
        if (!ok || !std::isfinite(hz) || hz < 0 || hz > kMaxFrequencyHz)
            failGarbage(line);
        m_hz = hz;
        return;
    }
    case Answer::Mode: {
        static const QRegularExpression name(QStringLiteral(R"(^[A-Za-z0-9-]*$)"));
        if (!name.match(QString::fromLatin1(line)).hasMatch())
            failGarbage(line);
        m_mode = line;
        return;
    }
    case Answer::Passband: {
        bool ok = false;
        const qlonglong hz = line.toLongLong(&ok);
        if (!ok)
            failGarbage(line);
        // 0 is Hamlib's "the mode's normal width"; a negative one is no width.
        if (hz > 0 && hz <= std::numeric_limits<int>::max())
            m_passbandHz = int(hz);
        return;
    }
    }
}

bool RigctldSource::waitForBytes(Clock::time_point deadline)
{
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero())
        return false;
    // Qt waits in whole milliseconds; round up so the bound is never cut short.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left);
    if (m_socket.waitForReadyRead(int(ms.count())))
        return true;
    if (m_socket.error() != QAbstractSocket::SocketTimeoutError
        || m_socket.state() != QAbstractSocket::ConnectedState)
        failGone();
    return Clock::now() < deadline;
}

void RigctldSource::checkConnected()
{
    if (m_failed || m_socket.state() != QAbstractSocket::ConnectedState)
        failGone();
}

QString RigctldSource::goneMessage() const
{
    return tr("rigctld at %1 went away while Tunemark was following the radio through it: "
              "the connection was closed.\n\nThe daemon may have been stopped or have crashed, "
              "or the machine it runs on may have gone off the network. Start rigctld again, "
              "then start Tunemark again.")
        .arg(m_address.text);
}

void RigctldSource::failGone()
{
    m_failed = true;
    m_socket.abort();
    throw SourceError(goneMessage());
}

void RigctldSource::failUnasked(const QByteArray &bytes)
{
    m_failed = true;
    m_socket.abort();
    throw SourceError(tr("The program listening at %1 does not answer as rigctld does: it sent "
                         "\"%2\" without being asked.\n\nCheck that the port is the one rigctld "
                         "listens on (%3 unless started with -t), then start Tunemark again.")
                          .arg(m_address.text, shown(firstLine(bytes)),
                               QString::number(kDefaultRigctldPort)));
}

void RigctldSource::failGarbage(const QByteArray &line)
{
    m_failed = true;
    m_socket.abort();
    throw SourceError(tr("The program listening at %1 does not answer as rigctld does: where "
                         "rigctld sends a frequency or a mode it sent \"%2\".\n\nCheck that the "
                         "port is the one rigctld listens on (%3 unless started with -t), then "
                         "start Tunemark again.")
                          .arg(m_address.text, shown(firstLine(line)),
                               QString::number(kDefaultRigctldPort)));
}
