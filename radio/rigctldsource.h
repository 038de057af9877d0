#pragma once

#include "statussource.h"

#include <QByteArray>
#include <QTcpSocket>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>

// Where a rigctld listens, as the operator types it: HOST:PORT, with the host
// a name that starts with a letter (localhost, shack-pc.local), a dotted IPv4
// address (127.0.0.1) or an IPv6 address in brackets ([::1]).
struct RigctldAddress
{
    QString host;  // without the brackets of an IPv6 address
    int port = 0;  // 1-65535 when valid; 0 when the text after the colon is no such number
    QString text;  // what was typed, for messages

    bool portIsValid() const { return port >= 1 && port <= 65535; }
};

// The text as a rigctld address, or nothing when it is not of the HOST:PORT
// form (then it names a serial port). A number such as "4" or "4x", a device
// name and a path (/dev/serial/by-path/... holds colons) are never addresses.
std::optional<RigctldAddress> readRigctldAddress(const QString &text);

// A mode as rigctld's "m" names it, when it is one of the names Hamlib
// prints (USB, CWR, PKTUSB, FM-D, ...), or kModeUnknown, never a guess.
QString rigctldModeName(const QByteArray &name);

// The radio's status through Hamlib's rigctld, over TCP, with its text
// protocol: "f" (frequency in Hz) and "m" (mode and passband) to read it, and
// "F" and "M" only to carry out what another program asked (tune()).
// A daemon started with --vfo wants the VFO named in every command; open()
// asks "\chk_vfo" and then says "f currVFO", "m currVFO".
//
// Each poll writes both questions and waits for both answers for at most
// kPollBound, the bound of the serial poll. Answers that come later are owed:
// the next poll sends nothing new and waits for them instead, so the daemon is
// never asked faster than it answers, and when they arrive they are used like
// a late serial answer. "RPRT -n" (the radio behind rigctld did not answer) is
// a poll without an answer.
//
// rigctld's own ways with a radio that does not answer (Hamlib 4.5.4): it
// answers "RPRT -5" once, then closes the connection some 12 s later, and on
// a new connection answers nothing, not even \chk_vfo, until it could open the
// radio again (it tries for some 14 s, then closes that one too). So a
// connection that the daemon closes is a radio that does not answer: the
// source connects again, quietly, at most once every kReconnectInterval, and
// polls give nothing meanwhile. Only when nothing takes the connection any
// more is the daemon lost (a lost SourceError). And since 4.5.4 may close a
// fresh connection under us when another client leaves at that moment (it
// closes a finished client's descriptor more than once), a connection closed
// before its first answer is tried again, kConnectAttempts times in all.
//
// rigctld sends no FT-1000D band code; bandCodeFor makes one from the frequency.
class RigctldSource final : public StatusSource
{
public:
    using BandCodeFor = std::uint8_t (*)(double frequencyMHz);

    // The serial poll's bound: kQueryBound slots of kQuerySlot.
    static const std::chrono::milliseconds kPollBound;
    // Connecting, including looking the name up, before the window opens.
    static constexpr std::chrono::milliseconds kConnectTimeout{5000};
    // How long the start waits for the first answer: a rigctld whose radio
    // does not answer says nothing for many seconds, and the window had better
    // say so itself than keep the operator waiting for it to open.
    static constexpr std::chrono::milliseconds kFirstAnswerWait{1000};
    // Connections closed before their first answer, tried in all, and the pause between.
    static constexpr int kConnectAttempts = 3;
    static constexpr std::chrono::milliseconds kRetryPause{100};
    // A connection the daemon closed is made again at most this often.
    static constexpr std::chrono::milliseconds kReconnectInterval{1000};
    // rigctld's longest answer line to these questions is a mode name or a
    // frequency in Hz; a line this long is not one of them.
    static constexpr qsizetype kMaxLineLength = 256;
    // What Qt may hold from the daemon between two polls: a daemon that floods
    // us fills this and then waits in its own socket.
    static constexpr qint64 kReadBufferSize = 64 * 1024;

    RigctldSource(RigctldAddress address, BandCodeFor bandCodeFor);
    ~RigctldSource() override;

    void open() override;
    bool reopen() override;
    void close() override;
    bool isOpen() const override;
    std::optional<RadioStatus> poll() override;
    void runOn(QThread *thread) override { m_socket.moveToThread(thread); }
    // rigctld's own "F" and "M", between polls: the daemon's answer, or
    // kTimedOut when answers are still owed or none came within kPollBound.
    int tune(const TuneRequest &request) override;
    QString place() const override;

    // Whether the daemon wants a VFO in each command (started with --vfo).
    bool vfoMode() const { return m_vfoMode; }
    // The different questions sent so far, one a line, for the tests: every
    // one of them only reads, but for F and M (named without their values)
    // when tune() was called.
    QByteArray sent() const;

private:
    enum class Answer { CheckVfo, Frequency, Mode, Passband, Setting };

    enum class Reach {
        Connected,            // the \chk_vfo answer is in, or still owed on an open connection
        ClosedBeforeAnswer,   // taken, but closed before the first answer, every attempt
        Unreachable,          // nothing took the connection: m_connectError says why
    };
    enum class Wait { Again, TimedOut, Closed };

    // Connects and asks \chk_vfo, waiting for its answer until answerBound.
    Reach connect(std::chrono::milliseconds connectBound, std::chrono::milliseconds answerBound);
    // False when the connection is closed.
    bool send(const QByteArray &commands);
    // Takes the complete lines waiting, each as the answer owed first, until
    // nothing is owed or no whole line is waiting. Throws on what rigctld never sends.
    void takeLines();
    void takeLine(const QByteArray &line);
    // Waits for more bytes until the deadline.
    Wait waitForBytes(std::chrono::steady_clock::time_point deadline);
    // Takes answers until nothing is owed (Again), the deadline passes with
    // some still owed (TimedOut), or the connection closes first (Closed: it
    // is dropped).
    Wait waitForOwed(std::chrono::steady_clock::time_point deadline);
    void dropConnection();
    SourceError lost() const;
    [[noreturn]] void failGarbage(const QByteArray &line);
    [[noreturn]] void failUnasked(const QByteArray &bytes);

    RigctldAddress m_address;
    BandCodeFor m_bandCodeFor;
    QTcpSocket m_socket;
    // Each question once, however many ticks asked it: an evening of ticks
    // must not grow the program.
    std::set<QByteArray> m_asked;
    bool m_vfoMode = false;
    std::chrono::steady_clock::time_point m_lastConnect;
    QAbstractSocket::SocketError m_connectError = QAbstractSocket::UnknownSocketError;
    QString m_connectReason;

    std::deque<Answer> m_owed;
    // The answers gathered for the questions sent last.
    std::optional<double> m_hz;
    QByteArray m_mode;
    std::optional<int> m_passbandHz;
    bool m_refused = false;  // an RPRT came instead of an answer
    int m_setResult = 0;     // the RPRT of the last F or M
};
