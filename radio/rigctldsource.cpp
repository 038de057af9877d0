#include "rigctldsource.h"

#include "pollstatus.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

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
// An RIT or XIT past this is no radio's: 1 MHz.
constexpr int kMaxOffsetHz = 1000000;
// Hamlib's RIG_ENIMPL; with RIG_ENAVAIL (hamlib::kNotAvailable), what
// rigctld answers for a question the radio behind it lacks.
constexpr int kNotImplemented = -4;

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
    m_socket.setReadBufferSize(kReadBufferSize);
}

RigctldSource::~RigctldSource()
{
    m_socket.abort();
}

QString RigctldSource::place() const
{
    return tr("rigctld at %1").arg(m_address.text);
}

RigctldSource::Reach RigctldSource::connect(std::chrono::milliseconds connectBound,
                                            std::chrono::milliseconds answerBound)
{
    for (int attempt = 1;; ++attempt) {
        dropConnection();
        m_lastConnect = Clock::now();
        m_socket.connectToHost(m_address.host, quint16(m_address.port));
        if (!m_socket.waitForConnected(int(connectBound.count()))) {
            m_connectError = m_socket.error();
            m_connectReason = m_socket.errorString();
            m_socket.abort();
            return Reach::Unreachable;
        }
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);

        // Ask whether the daemon wants the VFO named: with --vfo a bare "f"
        // waits for one more word and answers nothing.
        m_owed = {{Answer::CheckVfo}};
        if (send(QByteArrayLiteral("\\chk_vfo\n"))) {
            const auto deadline = Clock::now() + answerBound;
            takeLines();
            Wait wait = Wait::Again;
            while (!m_owed.empty() && wait == Wait::Again) {
                wait = waitForBytes(deadline);
                takeLines();
            }
            // Answered, or still owed on an open connection: the polls wait for it.
            if (m_owed.empty() || wait == Wait::TimedOut)
                return Reach::Connected;
        }
        if (attempt == kConnectAttempts) {
            dropConnection();
            return Reach::ClosedBeforeAnswer;
        }
        std::this_thread::sleep_for(kRetryPause);
    }
}

void RigctldSource::open()
{
    if (connect(kConnectTimeout, kFirstAnswerWait) != Reach::Unreachable)
        return;
#ifdef Q_OS_WIN
    const QString device = QStringLiteral("COM3");
#else
    const QString device = QStringLiteral("/dev/ttyUSB0");
#endif
    const QString start = tr("Start rigctld for the radio first, for example "
                             "rigctld -m MODEL -r DEVICE (for the FT-1000D on %2: "
                             "rigctld -m 1003 -r %2 -s 4800); it listens on port "
                             "%1 unless told otherwise with -t. Then start Tunemark again "
                             "and type the address, for example localhost:%1.")
                              .arg(QString::number(kDefaultRigctldPort), device);
    switch (m_connectError) {
    case QAbstractSocket::ConnectionRefusedError:
        throw SourceError(tr("Nothing is listening at %1: the connection was refused.\n\n%2")
                              .arg(m_address.text, start));
    case QAbstractSocket::HostNotFoundError:
        throw SourceError(tr("The name \"%1\" in the rigctld address %2 does not resolve "
                             "to any machine (%3).\n\nCheck the spelling of the machine's "
                             "name, or type its IP address, for example 192.168.1.20:%4, "
                             "then start Tunemark again.")
                              .arg(m_address.host, m_address.text, m_connectReason,
                                   QString::number(kDefaultRigctldPort)));
    case QAbstractSocket::SocketTimeoutError:
        throw SourceError(tr("Nothing answered at %1 within %2 seconds.\n\nCheck that the "
                             "machine is on and reachable and that no firewall blocks port "
                             "%3, then start Tunemark again.")
                              .arg(m_address.text, QString::number(kConnectTimeout.count() / 1000),
                                   QString::number(m_address.port)));
    default:
        throw SourceError(tr("Tunemark could not connect to rigctld at %1: %2.\n\n%3")
                              .arg(m_address.text, m_connectReason, start));
    }
}

bool RigctldSource::reopen()
{
    try {
        // A daemon that takes the connection is back, even if its radio is
        // not answering yet: the polls wait for that, as for any silent radio.
        return connect(kPollBound, kPollBound) != Reach::Unreachable;
    } catch (const SourceError &) {
        // Something else took the daemon's port meanwhile: not back.
        dropConnection();
        return false;
    }
}

void RigctldSource::close()
{
    dropConnection();
}

void RigctldSource::dropConnection()
{
    m_socket.abort();
    // What was owed, gathered and known belonged to that connection: a radio
    // behind a new one may have been switched, split may have gone and come.
    m_owed.clear();
    m_hz.reset();
    m_readingRefused = false;
    m_delivered = true;
    m_mode.reset();
    m_passbandHz.reset();
    m_split.reset();
    m_splitHz.reset();
    m_splitMode.reset();
    m_ptt.reset();
    m_xitHz.reset();
    m_ritHz.reset();
    m_questions.forget();
}

bool RigctldSource::isOpen() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

std::optional<RadioStatus> RigctldSource::poll()
{
    std::optional<RadioStatus> status = takeReading();
    // What comes before the next poll comes unwatched: how long it took is not known.
    if (!m_owed.empty())
        m_questions.unwatch();
    return status;
}

std::optional<RadioStatus> RigctldSource::takeReading()
{
    if (m_socket.state() != QAbstractSocket::ConnectedState) {
        // The daemon closed the connection (its radio did not answer), or
        // took the last one and closed it before its first answer.
        if (Clock::now() < m_lastConnect + kReconnectInterval)
            return std::nullopt;
        if (connect(kPollBound, kPollBound) == Reach::Unreachable)
            throw lost();
        return std::nullopt;
    }
    const auto deadline = Clock::now() + kPollBound;
    if (!m_owed.empty()) {
        // An earlier tick's questions are still being answered: their reading,
        // if it has not been returned, is this tick's; else the rest of them
        // comes before anything new is asked.
        if (waitForOwed(deadline, !m_delivered) == Wait::Closed)
            return std::nullopt;
        if (!m_delivered)
            return readingIsIn() ? deliver() : std::nullopt;
        if (!m_owed.empty())
            return std::nullopt;
    } else if (!m_delivered) {
        return deliver();  // it came in while a tuning waited for it
    }

    // Nothing was asked that is not answered: whatever waits came unasked.
    if (m_socket.bytesAvailable() > 0)
        failUnasked(m_socket.peek(kMaxLineLength));
    if (!ask(Clock::now())) {
        dropConnection();
        return std::nullopt;
    }
    // Still owed after the bound: the next poll waits for it.
    const Wait wait = waitForOwed(deadline, true);
    if (wait == Wait::Closed || (wait == Wait::TimedOut && !readingIsIn()))
        return std::nullopt;
    return deliver();
}

std::optional<RigctldSource::Question> RigctldSource::questionOf(Answer answer)
{
    for (std::size_t question = 0; question < RigctldQuestions::kQuestions; ++question) {
        if (kAnswerLines[question].first == answer)
            return Question(question);
    }
    return std::nullopt;
}

bool RigctldSource::isSecondLine(Answer answer)
{
    return std::any_of(kAnswerLines.begin(), kAnswerLines.end(),
                       [&](const AnswerLines &lines) { return lines.second == answer; });
}

bool RigctldSource::ask(TimePoint now)
{
    m_hz.reset();
    m_readingRefused = false;
    m_delivered = false;
    const QByteArray vfo = m_vfoMode ? QByteArrayLiteral(" currVFO") : QByteArray();
    QByteArray commands;
    m_owed.clear();
    const RigctldQuestions::Known known{m_mode.has_value(), m_split, m_xitHz.has_value()};
    for (const auto &[question, need] : m_questions.plan(now, known)) {
        commands += RigctldQuestions::command(question) + vfo + '\n';
        const AnswerLines &lines = kAnswerLines[question];
        m_owed.push_back({lines.first, need});
        if (lines.second)
            m_owed.push_back({*lines.second, need});
    }
    if (!send(commands))
        return false;
    m_questions.sent(Clock::now());
    return true;
}

bool RigctldSource::readingIsIn(bool withWanted) const
{
    return std::none_of(m_owed.begin(), m_owed.end(), [&](const Owed &owed) {
        return owed.need == Need::Needed || (withWanted && owed.need == Need::Wanted);
    });
}

std::optional<RadioStatus> RigctldSource::deliver()
{
    m_delivered = true;
    if (m_readingRefused || !m_hz || !m_mode)
        return std::nullopt;
    RadioStatus status;
    // One division of a whole number of Hz: the double nearest the decimal
    // value in MHz, which the band-plan notes compare against.
    status.frequencyMHz = *m_hz / kHzPerMHz;
    status.bandCode = m_bandCodeFor(status.frequencyMHz);
    status.modeClass = (*m_mode == "CW" || *m_mode == "CWR") ? kModeCw : kModeNotCw;
    status.mode = rigctldModeName(*m_mode);
    status.passbandHz = m_passbandHz;
    status.transmitter = transmitter(*m_hz, status.mode);
    return status;
}

std::optional<Transmitter> RigctldSource::transmitter(double listeningHz, const QString &listeningMode) const
{
    // A daemon whose radio tells none of it (or none yet): the signal goes
    // out where the radio listens, as far as Tunemark can tell.
    if (!m_split && !m_xitHz && !m_ritHz && !m_ptt)
        return std::nullopt;
    Transmitter t;
    t.split = m_split.value_or(false);
    // rigctld's t is the FT-1000D's status flags (as s is), from the same
    // cache: cheap, and what the radio itself says.
    t.transmitting = m_ptt.value_or(false);
    // The FT-1000D has one clarifier; rigctld 4.5.4 answers j with its offset
    // while it moves the receiver and z while it moves the transmitter (both
    // with "both"), else 0: checked on ft1000d-sim with clar rx, tx and both.
    const int xit = m_xitHz.value_or(0);
    const int rit = m_ritHz.value_or(0);
    t.clarifierHz = xit != 0 ? xit : rit;
    t.receiveClarifier = rit != 0;
    t.transmitClarifier = xit != 0;
    if (t.split) {
        // Only an i asked since split was seen on; nothing until then.
        if (m_splitHz)
            t.frequencyMHz = *m_splitHz / kHzPerMHz;
        if (m_splitMode && !m_splitMode->isEmpty())
            t.mode = rigctldModeName(*m_splitMode);
    } else {
        t.frequencyMHz = (listeningHz + xit) / kHzPerMHz;
        t.mode = listeningMode;
    }
    return t;
}

int RigctldSource::tune(const TuneRequest &request)
{
    if (m_socket.state() != QAbstractSocket::ConnectedState)
        return hamlib::kTimedOut;
    // An answer still owed to a poll would be taken for the setting's.
    switch (waitForOwed(Clock::now() + kPollBound)) {
    case Wait::TimedOut:
        return hamlib::kTimedOut;
    case Wait::Closed:
        return hamlib::kIoError;
    case Wait::Again:
        break;
    }
    const QByteArray vfo = m_vfoMode ? QByteArrayLiteral(" currVFO") : QByteArray();
    QByteArray commands;
    if (request.frequencyHz) {
        commands += "F" + vfo + ' ' + QByteArray::number(*request.frequencyHz) + '\n';
        m_owed.push_back({Answer::Setting});
    }
    if (!request.mode.isEmpty()) {
        commands += "M" + vfo + ' ' + request.mode.toLatin1() + ' '
                    + QByteArray::number(request.passbandHz) + '\n';
        m_owed.push_back({Answer::Setting});
    }
    m_setResult = hamlib::kOk;
    m_questions.unwatch();  // the time a setting takes is no question's
    if (!send(commands)) {
        dropConnection();
        return hamlib::kIoError;
    }
    switch (waitForOwed(Clock::now() + kPollBound)) {
    case Wait::TimedOut:
        return hamlib::kTimedOut;  // still owed: the next poll waits for it
    case Wait::Closed:
        return hamlib::kIoError;
    case Wait::Again:
        break;
    }
    return m_setResult;
}

RigctldSource::Wait RigctldSource::waitForOwed(TimePoint deadline, bool untilReading)
{
    const auto done = [&] { return m_owed.empty() || (untilReading && readingIsIn(true)); };
    takeLines();
    while (!done()) {
        const Wait wait = waitForBytes(deadline);
        takeLines();
        if (done())
            break;
        if (wait == Wait::TimedOut)
            return Wait::TimedOut;
        if (wait == Wait::Closed) {
            dropConnection();
            return Wait::Closed;
        }
    }
    return Wait::Again;
}

bool RigctldSource::send(const QByteArray &commands)
{
    for (const QByteArray &question : commands.split('\n')) {
        // A setting once by its name: its values would grow the set.
        if (question.startsWith('F') || question.startsWith('M'))
            m_asked.insert(question.left(1));
        else if (!question.isEmpty())
            m_asked.insert(question);
    }
    if (m_socket.write(commands) != commands.size())
        return false;
    // The window does not return to its event loop before the answer is in.
    m_socket.flush();
    return m_socket.state() == QAbstractSocket::ConnectedState;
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
    const TimePoint takenAt = Clock::now();
    while (!m_owed.empty()) {
        if (!m_socket.canReadLine()) {
            // No end of line within the bound: no answer of rigctld's is this long.
            if (m_socket.bytesAvailable() > kMaxLineLength)
                failGarbage(m_owed.front().answer, m_socket.peek(kMaxLineLength));
            return;
        }
        QByteArray line = m_socket.readLine(kMaxLineLength + 2);
        if (!line.endsWith('\n'))
            failGarbage(m_owed.front().answer, line);
        line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        takeLine(line, takenAt);
    }
}

void RigctldSource::takeLine(const QByteArray &line, TimePoint takenAt)
{
    const Answer owed = m_owed.front().answer;
    m_owed.pop_front();
    // A second line comes with its first; \chk_vfo and settings are no poll's.
    if (const std::optional<Question> question = questionOf(owed))
        m_questions.answered(*question, takenAt);
    if (owed == Answer::Setting) {
        bool ok = false;
        const int code = isRefusal(line) ? line.mid(5).toInt(&ok) : 0;
        if (!ok)
            failGarbage(owed, line);
        m_setResult = std::min(m_setResult, code);  // the first failure of F and M
        return;
    }
    // The second line of an answer is never a refusal: rigctld refuses a
    // question in its first line, and then sends nothing more for it.
    if (isRefusal(line) && !isSecondLine(owed)) {
        takeRefusal(owed, line);
        return;
    }
    static const QRegularExpression modeName(QStringLiteral(R"(^[A-Za-z0-9-]*$)"));
    const auto frequency = [&]() {
        bool ok = false;
        const double hz = line.toDouble(&ok);
        if (!ok || !std::isfinite(hz) || hz < 0 || hz > kMaxFrequencyHz)
            failGarbage(owed, line);
        return hz;
    };
    const auto passband = [&]() -> std::optional<int> {
        bool ok = false;
        const qlonglong hz = line.toLongLong(&ok);
        if (!ok)
            failGarbage(owed, line);
        // 0 is Hamlib's "the mode's normal width"; a negative one is no width.
        if (hz > 0 && hz <= std::numeric_limits<int>::max())
            return int(hz);
        return std::nullopt;
    };
    const auto offset = [&]() {
        bool ok = false;
        const int hz = line.toInt(&ok);
        if (!ok || std::abs(hz) > kMaxOffsetHz)
            failGarbage(owed, line);
        return hz;
    };
    switch (owed) {
    case Answer::CheckVfo: {
        // "0" or "1"; older daemons say "CHKVFO 0" or "CHKVFO 1".
        static const QRegularExpression answer(QStringLiteral(R"(^(CHKVFO )?([01])$)"));
        const auto match = answer.match(QString::fromLatin1(line));
        if (!match.hasMatch())
            failGarbage(owed, line);
        m_vfoMode = match.captured(2) == QLatin1String("1");
        return;
    }
    case Answer::Frequency:
        m_hz = frequency();
        return;
    case Answer::Mode:
        if (!modeName.match(QString::fromLatin1(line)).hasMatch())
            failGarbage(owed, line);
        m_mode = line;
        return;
    case Answer::Passband:
        m_passbandHz = passband();
        return;
    case Answer::Split:
        // Hamlib's split_t, 0 or 1.
        if (line != "0" && line != "1")
            failGarbage(owed, line);
        m_split = line == "1";
        if (!*m_split) {
            // VFO B as it was is no word on where the radio will transmit
            // when split comes back: it may be tuned meanwhile.
            m_splitHz.reset();
            m_splitMode.reset();
        }
        return;
    case Answer::TransmitVfo: {
        // A VFO's name (VFOA, VFOB, Main, Sub, ...): Tunemark takes the
        // transmit frequency from i, whichever VFO it is.
        static const QRegularExpression vfoName(QStringLiteral(R"(^[A-Za-z0-9]*$)"));
        if (!vfoName.match(QString::fromLatin1(line)).hasMatch())
            failGarbage(owed, line);
        return;
    }
    case Answer::Ptt: {
        // Hamlib's ptt_t: 0 off, 1 on, 2 on from the microphone, 3 on for data.
        bool ok = false;
        const int ptt = line.toInt(&ok);
        if (!ok || ptt < 0 || ptt > 3)
            failGarbage(owed, line);
        m_ptt = ptt != 0;
        return;
    }
    case Answer::Xit:
        m_xitHz = offset();
        return;
    case Answer::Rit:
        m_ritHz = offset();
        return;
    case Answer::SplitFrequency: {
        const double hz = frequency();
        // Asked only while split was on; if s said otherwise since, or the
        // daemon says 0 (no transmit frequency), it tells nothing.
        if (m_split == true && hz > 0)
            m_splitHz = hz;
        return;
    }
    case Answer::SplitMode:
        if (!modeName.match(QString::fromLatin1(line)).hasMatch())
            failGarbage(owed, line);
        if (m_split == true)
            m_splitMode = line;
        return;
    case Answer::SplitPassband:
        passband();  // checked; the dial judges a split signal by its mode alone
        return;
    case Answer::Setting:
        return;
    }
}

void RigctldSource::takeRefusal(Answer owed, const QByteArray &line)
{
    bool ok = false;
    const int code = line.mid(5).toInt(&ok);
    // The radio behind the daemon lacks it, rather than did not answer this once.
    const bool lacking = ok && (code == hamlib::kNotAvailable || code == kNotImplemented);
    if (const std::optional<Question> question = questionOf(owed)) {
        // No second line follows a refused first one.
        const std::optional<Answer> &second = kAnswerLines[*question].second;
        if (second && !m_owed.empty() && m_owed.front().answer == *second)
            m_owed.pop_front();
        // A question the radio lacks is not asked again on this connection,
        // quietly; the frequency and the mode are the reading itself, asked
        // every time. Any other refusal leaves what was read of it before.
        if (lacking && *question != Question::AskFrequency && *question != Question::AskMode)
            m_questions.lacks(*question);
    }
    switch (owed) {
    case Answer::CheckVfo:
        m_vfoMode = false;
        return;
    case Answer::Frequency:
        m_readingRefused = true;
        return;
    case Answer::Mode:
        m_readingRefused = true;
        m_mode.reset();
        m_passbandHz.reset();
        return;
    case Answer::Split:
        if (lacking) {
            m_split.reset();  // and so never i nor x
            m_splitHz.reset();
            m_splitMode.reset();
        }
        return;
    case Answer::Ptt:
        if (lacking)
            m_ptt.reset();
        return;
    case Answer::Xit:
        if (lacking)
            m_xitHz.reset();
        return;
    case Answer::Rit:
        if (lacking)
            m_ritHz.reset();
        return;
    case Answer::SplitFrequency:
    case Answer::SplitMode:
    case Answer::Passband:
    case Answer::TransmitVfo:
    case Answer::SplitPassband:
    case Answer::Setting:
        return;
    }
}

RigctldSource::Wait RigctldSource::waitForBytes(Clock::time_point deadline)
{
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero())
        return Wait::TimedOut;
    // Qt waits in whole milliseconds; round up so the bound is never cut short.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left);
    if (m_socket.waitForReadyRead(int(ms.count()))) {
        acknowledgeAtOnce();
        return Wait::Again;
    }
    if (m_socket.error() != QAbstractSocket::SocketTimeoutError
        || m_socket.state() != QAbstractSocket::ConnectedState)
        return Wait::Closed;
    return Clock::now() < deadline ? Wait::Again : Wait::TimedOut;
}

// rigctld writes each answer as it has it, and the kernel holds a small one
// back while the one before is not acknowledged (Nagle's rule); Linux
// acknowledges after up to 40 ms unless told otherwise. So when rigctld reads
// the radio for one question and answers the next from its cache, that answer
// came 40 ms late (measured: "i", "f", "m" to rigctld 4.5.4 -m 1003 took 131
// ms where the line took 91). Asking for the acknowledgement at once after
// every read removes that.
void RigctldSource::acknowledgeAtOnce()
{
#ifdef Q_OS_LINUX
    const int on = 1;
    ::setsockopt(int(m_socket.socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#endif
}

SourceError RigctldSource::lost() const
{
    return SourceError(tr("rigctld at %1 went away while Tunemark was following the radio "
                          "through it: the connection was closed and nothing takes a new one "
                          "(the daemon may have been stopped or have crashed, or its machine "
                          "gone off the network); waiting for it to come back.")
                           .arg(m_address.text),
                       tr("rigctld at %1 went away: waiting for it to come back").arg(m_address.text));
}

void RigctldSource::failUnasked(const QByteArray &bytes)
{
    dropConnection();
    throw SourceError(tr("The program listening at %1 does not answer as rigctld does: it sent "
                         "\"%2\" without being asked.\n\nCheck that the port is the one rigctld "
                         "listens on (%3 unless started with -t), then start Tunemark again.")
                          .arg(m_address.text, shown(firstLine(bytes)),
                               QString::number(kDefaultRigctldPort)));
}

void RigctldSource::failGarbage(Answer owed, const QByteArray &line)
{
    QString expected;
    switch (owed) {
    case Answer::CheckVfo:
        expected = tr("0 or 1 (whether it wants a VFO named)");
        break;
    case Answer::Frequency:
    case Answer::SplitFrequency:
        expected = tr("a frequency");
        break;
    case Answer::Mode:
    case Answer::SplitMode:
        expected = tr("a mode");
        break;
    case Answer::Passband:
    case Answer::SplitPassband:
        expected = tr("a passband");
        break;
    case Answer::Split:
        expected = tr("whether split is on");
        break;
    case Answer::TransmitVfo:
        expected = tr("a VFO's name");
        break;
    case Answer::Ptt:
        expected = tr("whether the radio transmits");
        break;
    case Answer::Xit:
    case Answer::Rit:
        expected = tr("the clarifier's offset");
        break;
    case Answer::Setting:
        expected = tr("the result of a setting");
        break;
    }
    dropConnection();
    throw SourceError(tr("The program listening at %1 does not answer as rigctld does: where "
                         "rigctld sends %2 it sent \"%3\".\n\nCheck that the port is the one "
                         "rigctld listens on (%4 unless started with -t), then start Tunemark again.")
                          .arg(m_address.text, expected, shown(firstLine(line)),
                               QString::number(kDefaultRigctldPort)));
}
