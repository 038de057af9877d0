#pragma once

#include "rigctldquestions.h"
#include "statussource.h"

#include <QByteArray>
#include <QTcpSocket>

#include <array>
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
// protocol: "f" (frequency in Hz) and "m" (mode and passband) to read it,
// and, to tell where the radio transmits, "s" (split and the transmit VFO),
// "t" (PTT), "z" (XIT), "j" (RIT) and, while split is on, "i" and "x" (the
// transmit frequency and mode). "F" and "M" are sent only to carry out what
// another program asked (tune()). A daemon started with --vfo wants the VFO
// named in every command; open() asks "\chk_vfo" and then says "f currVFO",
// "s currVFO", ... (rigctld 4.5.4 takes currVFO in each of them).
//
// What each question costs: with the FT-1000D (rigctld 4.5.4, -m 1003,
// measured on ft1000d-sim at 4800 bit/s), f, m, s and t are answered from
// rigctld's own cache, which it keeps for 500 ms; when it has run out, f and
// m each read the VFO data (90 ms of line), s and t the status flags (28 ms).
// i, j and z read the VFO data every time (90 ms), x the flags and the VFO
// data (118 ms). All of it in one tick would hold the line for half a second.
// So each poll asks f, and the others when they are due (m every tick, s and
// t every third, z every second, j every two; i every second and x every two
// while split is on) as far as they fit in the tick's 100 ms of line time,
// reckoned from how long rigctld has taken for each of them on this
// connection and when it last read the radio for those it caches: the radio
// is then read for f in a tick of its own, for m in another, and what a tick
// asks is answered within it. A question left out that long is asked anyway
// (RigctldQuestions).
//
// Each poll waits for the frequency, the mode, split and PTT for at most
// kPollBound, the bound of the serial poll, and returns the reading once they
// are in, while the other answers may still be on their way. At the bound a
// reading whose frequency is in comes with the mode, split and PTT as last
// read on this connection; only what is not known yet on it (the mode,
// split, XIT) holds the reading back. Answers that come later are owed: the
// next poll sends nothing new until they are in, so the daemon is never asked
// faster than it answers; a reading that came late is returned by the poll
// that takes it, like a late serial answer, and a poll that finds only the
// rest of an earlier batch owed takes it and goes on to ask its own. "RPRT -n"
// to f or m (the radio behind rigctld did not answer) is a poll without an
// answer; to any other question it is no answer to that one (what was read
// of it before stands), and the reading goes on without it. A question that the daemon's radio lacks ("RPRT -11",
// as rigctld 4.5.4 answers j and z for an FT-817 and t for its dummy radio) is
// not asked again on this connection.
//
// Where the radio transmits (RadioStatus::transmitter) is told only from what
// was read on this connection: with split on, the transmit frequency from an
// "i" asked after split was seen on, and nothing until then (never a guess,
// nor VFO B as it was before split went off); with split off, the frequency
// listened on plus the XIT. rigctld 4.5.4 answers i even with split off (VFO
// B's frequency, or 0), which says nothing of where the radio transmits.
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
    // rigctld's longest answer line to these questions is a mode name, a VFO
    // name or a frequency in Hz; a line this long is not one of them.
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
    // rigctld's own "F" and "M", between polls, once the answers still owed
    // to a poll are in (waited for at most kPollBound): the daemon's answer,
    // or kTimedOut when those did not come or the setting's own did not
    // within kPollBound.
    int tune(const TuneRequest &request) override;
    QString place() const override;

    // Whether the daemon wants a VFO in each command (started with --vfo).
    bool vfoMode() const { return m_vfoMode; }
    // The different questions sent so far, one a line, for the tests: every
    // one of them only reads, but for F and M (named without their values)
    // when tune() was called.
    QByteArray sent() const;

private:
    using TimePoint = std::chrono::steady_clock::time_point;

    enum class Answer {
        CheckVfo,
        Frequency, Mode, Passband,                    // f, m
        Split, TransmitVfo,                           // s
        Ptt,                                          // t
        Xit, Rit,                                     // z, j
        SplitFrequency, SplitMode, SplitPassband,     // i, x
        Setting,                                      // F, M
    };
    using Need = RigctldQuestions::Need;
    using Question = RigctldQuestions::Question;
    struct Owed
    {
        Answer answer;
        Need need = Need::None;
    };
    // The lines each question is answered with: its first, and for m, s and x a second.
    struct AnswerLines
    {
        Answer first;
        std::optional<Answer> second;
    };
    static constexpr std::array<AnswerLines, RigctldQuestions::kQuestions> kAnswerLines{{
        {Answer::Frequency, std::nullopt},
        {Answer::Mode, Answer::Passband},
        {Answer::Split, Answer::TransmitVfo},
        {Answer::Ptt, std::nullopt},
        {Answer::Xit, std::nullopt},
        {Answer::SplitFrequency, std::nullopt},
        {Answer::SplitMode, Answer::SplitPassband},
        {Answer::Rit, std::nullopt},
    }};
    // The question whose first line this is; nothing for a second line, \chk_vfo and a setting.
    static std::optional<Question> questionOf(Answer answer);
    // Whether it is the second line of its question's answer (m's passband, s's VFO, x's passband).
    static bool isSecondLine(Answer answer);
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
    // Sends this tick's questions; false when the connection is closed.
    bool ask(TimePoint now);
    // Takes the complete lines waiting, each as the answer owed first, until
    // nothing is owed or no whole line is waiting. Throws on what rigctld never sends.
    void takeLines();
    void takeLine(const QByteArray &line, TimePoint takenAt);
    void takeRefusal(Answer owed, const QByteArray &line);
    std::optional<RadioStatus> takeReading();
    // Whether every answer the reading needs is in (with all it wants, or not).
    bool readingIsIn(bool withWanted = false) const;
    // The reading of the questions sent last, once: nothing when f or m was refused.
    std::optional<RadioStatus> deliver();
    std::optional<Transmitter> transmitter(double listeningHz, const QString &listeningMode) const;
    // Waits for more bytes until the deadline.
    Wait waitForBytes(TimePoint deadline);
    // Takes answers until nothing is owed (or, untilReading, until the reading
    // is in with all it wants): Again; the deadline passes first: TimedOut; or
    // the connection closes first: Closed (it is dropped).
    Wait waitForOwed(TimePoint deadline, bool untilReading = false);
    // Lets the kernel acknowledge what came at once (see the definition).
    void acknowledgeAtOnce();
    void dropConnection();
    SourceError lost() const;
    [[noreturn]] void failGarbage(Answer owed, const QByteArray &line);
    [[noreturn]] void failUnasked(const QByteArray &bytes);

    RigctldAddress m_address;
    BandCodeFor m_bandCodeFor;
    QTcpSocket m_socket;
    // Each question once, however many ticks asked it: an evening of ticks
    // must not grow the program.
    std::set<QByteArray> m_asked;
    bool m_vfoMode = false;
    TimePoint m_lastConnect;
    QAbstractSocket::SocketError m_connectError = QAbstractSocket::UnknownSocketError;
    QString m_connectReason;

    std::deque<Owed> m_owed;
    int m_setResult = 0;     // the RPRT of the last F or M

    // The reading of the questions sent last: its frequency, whether f or m
    // was refused, whether a poll has returned it.
    std::optional<double> m_hz;
    bool m_readingRefused = false;
    bool m_delivered = true;

    // What was last read on this connection; nothing until it is.
    std::optional<QByteArray> m_mode;
    std::optional<int> m_passbandHz;
    std::optional<bool> m_split;
    // Read since split was last seen on: VFO B's frequency and mode.
    std::optional<double> m_splitHz;
    std::optional<QByteArray> m_splitMode;
    std::optional<bool> m_ptt;
    std::optional<int> m_xitHz;
    std::optional<int> m_ritHz;
    // Which questions each poll asks, from what their answers have shown.
    RigctldQuestions m_questions;
};
