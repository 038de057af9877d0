// The radio followed through Hamlib's rigctld: the real daemon started here on
// a free loopback port (its dummy radio, and the FT-1000D driver on the
// simulated radio), and something that answers badly in its place.
#include "bandrows.h"
#include "dialwidget.h"
#include "fakedaemon.h"
#include "fakelink.h"
#include "form1.h"
#include "rigctld.h"
#include "rigctldsource.h"
#include "simradio.h"
#include "station.h"
#include "transmission.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// The main window following a rigctld. Its serial link is a fake that must
// never be opened.
using Station = StationOn<FakeLink>;

// Builds the host:port text a user would type, always on IPv4 loopback, for the real daemons
// started here and for the fakes.
QString loopback(quint16 port)
{
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

// Ticks as the window's timer makes them, one every 100 ms, for a while;
// until `until` holds, when given. Returns whether it did, and says when the
// window took the daemon for gone.
bool tickFor(Station &station, int ms, const std::function<bool()> &until = {}, bool *waited = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        const qint64 tickStart = clock.elapsed();
        tickAndShow(*station.form);
        if (waited)
            *waited = *waited || station.form->isWaitingForSource();
        // Checked after the tick and its waiting flag, so the tick that meets the condition is
        // still recorded.
        if (until && until())
            return true;
        // Pacing follows the window's 100 ms timer. Each pass sleeps only what its tick left of
        // the 100 ms: a 30 ms tick sleeps 70 ms, and a tick of 100 ms or more does not sleep.
        const qint64 rest = 100 - (clock.elapsed() - tickStart);
        if (rest > 0)
            QTest::qSleep(int(rest));
    }
    // Time ran out. That counts as success only when no condition was given, which is how a plain
    // timed run reports.
    return !until;
}

// Every line sent must be one of rigctld's read-only questions: the
// frequency, the mode, split, PTT, RIT, XIT, the transmit frequency and mode.
void verifyOnlyReads(const QByteArray &sent)
{
    // Lower-case letters are rigctld's get commands. An optional " currVFO" covers a daemon run
    // with --vfo, and any upper-case set command fails the match.
    static const QRegularExpression readOnly(QStringLiteral(R"(^(\\chk_vfo|[fmstjzix]( currVFO)?)$)"));
    const QList<QByteArray> lines = sent.split('\n');
    // The text must end in a newline, so every question went out whole; an empty text fails here
    // too. A failed QVERIFY in this void helper leaves only the helper, but the test is still
    // marked failed.
    QVERIFY2(sent.endsWith('\n'), sent.constData());
    // Splitting after the final newline leaves one empty piece, which is dropped; every other line
    // must match whole.
    for (const QByteArray &line : lines.first(lines.size() - 1))
        QVERIFY2(readOnly.match(QString::fromLatin1(line)).hasMatch(), line.constData());
}

// The source polled once a tick, as the window polls it, until a reading
// satisfies `until` or `within` has passed: that reading, else the last one.
// `seen` is shown every reading on the way.
std::optional<RadioStatus> pollUntil(RigctldSource &source, const std::function<bool(const RadioStatus &)> &until,
                                     const std::function<void(const RadioStatus &)> &seen = {},
                                     std::chrono::milliseconds within = std::chrono::seconds{20})
{
    QElapsedTimer clock;
    clock.start();
    std::optional<RadioStatus> last;
    while (clock.elapsed() < within.count()) {
        const qint64 tickStart = clock.elapsed();
        // A poll that gives nothing, because its answer is still owed, is skipped. It neither
        // replaces the last reading nor reaches seen or until.
        if (const std::optional<RadioStatus> status = source.poll()) {
            last = status;
            if (seen)
                seen(*status);
            if (until(*status))
                return last;
        }
        // Same pacing as tickFor: sleep only what is left of the 100 ms after this poll.
        const qint64 rest = 100 - (clock.elapsed() - tickStart);
        if (rest > 0)
            QTest::qSleep(int(rest));
    }
    // Time ran out. The last reading is returned rather than none, so callers can compare it field
    // by field and say which field differs. It is empty only if no poll ever gave a reading.
    return last;
}

// What a FakeDaemon answers, by question.
using Answers = QMap<QString, QString>;

// Where the radio transmits, as a row of a table expects it.
struct Expected
{
    // Table rows brace-initialise these fields in order: split, transmit frequency, mode,
    // clarifier offset, receive clarifier, transmit clarifier, transmitting.
    bool split = false;
    double frequencyMHz = 0;  // 0: not known
    QString mode;
    // One signed offset in Hz, whether it applies to reception, transmission or both.
    int clarifierHz = 0;
    bool receiveClarifier = false;
    bool transmitClarifier = false;
    bool transmitting = false;

    // The stop test for pollUntil. It gives no reason for a mismatch; compareTransmitter does that
    // afterwards.
    bool matches(const RadioStatus &status) const
    {
        // A reading that tells of no transmitter never matches, not even Expected{}. Rows that
        // expect none check has_value instead.
        if (!status.transmitter)
            return false;
        const Transmitter &t = *status.transmitter;
        // With 0, the transmit frequency must be unknown. Otherwise qFuzzyCompare, being relative,
        // lets a derived value such as 14.074 + 500 Hz = 14.0745 match despite rounding.
        const bool frequency = frequencyMHz == 0 ? !t.frequencyMHz
                                                 : t.frequencyMHz && qFuzzyCompare(*t.frequencyMHz, frequencyMHz);
        return t.split == split && frequency && t.mode == mode && t.clarifierHz == clarifierHz
            && t.receiveClarifier == receiveClarifier && t.transmitClarifier == transmitClarifier
            && t.transmitting == transmitting;
    }
};

// Says which field differs, where a reading was not as expected.
void compareTransmitter(const std::optional<RadioStatus> &status, const Expected &expected)
{
    // Each failed check leaves only this helper but still fails the test, so only the first field
    // that differs is reported.
    QVERIFY2(status, "no reading");
    QVERIFY2(status->transmitter, "no transmitter told");
    const Transmitter &t = *status->transmitter;
    QCOMPARE(t.split, expected.split);
    // An unknown transmit frequency compares as 0, the same convention Expected uses.
    QCOMPARE(t.frequencyMHz.value_or(0), expected.frequencyMHz);
    QCOMPARE(t.mode, expected.mode);
    QCOMPARE(t.clarifierHz, expected.clarifierHz);
    QCOMPARE(t.receiveClarifier, expected.receiveClarifier);
    QCOMPARE(t.transmitClarifier, expected.transmitClarifier);
    QCOMPARE(t.transmitting, expected.transmitting);
}

// The window on a daemon whose answers are no rigctld's: it stops following,
// and says so once (in the message box when it had started).
void endsSayingItIsNotRigctld(quint16 port)
{
    Station station(loopback(port), Station::Start::WithPort);
    // The spy is made after construction, so it counts only a fatalError raised during ticks. That
    // is why the count is checked below only when the window had started.
    QSignalSpy fatal(station.form.get(), &Form1::fatalError);
    // The message may already have come while the window started; only when it has not are ticks
    // needed to bring it.
    if (station.errors.isEmpty())
        QVERIFY(station.tickUntil([&] { return !station.errors.isEmpty(); }));
    // Exactly one message, not one per tick.
    QCOMPARE(station.errors.size(), 1);
    QVERIFY2(station.errors.front().contains(QStringLiteral("answer as rigctld does")),
             qPrintable(station.errors.front()));
    // Following has stopped: the poll timer no longer runs.
    QVERIFY(!station.timer->isActive());
    if (station.started)
        QCOMPARE(fatal.size(), 1);
}

} // namespace

// Lets QTest::addColumn and QFETCH carry Expected in their QVariant-based rows.
Q_DECLARE_METATYPE(Expected)

class TestRigctld : public QObject
{
    Q_OBJECT

private slots:
    void addressIsReadFromThePortText_data();
    void addressIsReadFromThePortText();
    void bandCodeComesFromTheDialRows_data();
    void bandCodeComesFromTheDialRows();

    void dialFollowsTheDummyRadio_data();
    void dialFollowsTheDummyRadio();
    void daemonWithVfoOptionIsAskedForTheCurrentVfo_data();
    void daemonWithVfoOptionIsAskedForTheCurrentVfo();
    void daemonStoppedAndStartedAgainIsFollowedAgain();
    void daemonsOwnWaysAreNoFault_data();
    void daemonsOwnWaysAreNoFault();
    void addressWithNothingThereEndsWithAMessage_data();
    void addressWithNothingThereEndsWithAMessage();

    void refusedOrUnansweredIsNoAnswer_data();
    void refusedOrUnansweredIsNoAnswer();
    void lateAnswersAreWaitedForNotAskedAgain_data();
    void lateAnswersAreWaitedForNotAskedAgain();
    void garbageEndsWithAMessage_data();
    void garbageEndsWithAMessage();

    void ft1000dDriverOnTheSimulatedRadio();
    void ft1000dDriverWithTheRadioSilentForFifteenSeconds();

    void transmitterFromTheDaemonsAnswers_data();
    void transmitterFromTheDaemonsAnswers();
    void refusedQuestionsKeepTheFrequency_data();
    void refusedQuestionsKeepTheFrequency();
    void splitWithoutItsFrequencyTellsNoTransmitFrequency();
    void garbageInTransmitterAnswersEndsWithAMessage_data();
    void garbageInTransmitterAnswersEndsWithAMessage();
    void dummyRadioSplitAndClarifierAreRead_data();
    void dummyRadioSplitAndClarifierAreRead();
    void ft1000dDriverTellsWhereTheRadioTransmits_data();
    void ft1000dDriverTellsWhereTheRadioTransmits();
    void ft1000dDriverSplitComesAndGoes();
    void ft1000dDriverShowsTheSecondPointer();
};

// A port that is no port still makes an address, with port 0, so the window can say the port is
// out of range. Text that looks like a device path, a COM name or a bare number makes no address.
void TestRigctld::addressIsReadFromThePortText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("isAddress");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");  // 0: an address whose port is no port
    QTest::newRow("localhost:4532") << "localhost:4532" << true << "localhost" << 4532;
    QTest::newRow("127.0.0.1:4532") << "127.0.0.1:4532" << true << "127.0.0.1" << 4532;
    // The brackets around an IPv6 host are taken off.
    QTest::newRow("[::1]:4532") << "[::1]:4532" << true << "::1" << 4532;
    // Blanks around the text are dropped before it is read.
    QTest::newRow("blanks round it") << "  shack-pc.local:4533 " << true << "shack-pc.local" << 4533;
    QTest::newRow("port 65535") << "radio:65535" << true << "radio" << 65535;
    // One past the largest port still makes an address, but port 0 marks it invalid.
    QTest::newRow("port 65536") << "radio:65536" << true << "radio" << 0;
    QTest::newRow("port 0") << "radio:0" << true << "radio" << 0;
    QTest::newRow("no port") << "localhost:" << true << "localhost" << 0;
    QTest::newRow("a word for a port") << "localhost:rigctld" << true << "localhost" << 0;
    QTest::newRow("4:2 is port 4") << "4:2" << false << "" << 0;
    QTest::newRow("a number") << "4" << false << "" << 0;
    QTest::newRow("a device") << "/dev/ttyUSB0" << false << "" << 0;
    // Colons in a by-path device name must not turn it into a host and port.
    QTest::newRow("a by-path device with colons")
        << "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0" << false << "" << 0;
    QTest::newRow("COM3") << "COM3" << false << "" << 0;
    QTest::newRow("empty") << "" << false << "" << 0;
}

void TestRigctld::addressIsReadFromThePortText()
{
    QFETCH(QString, typed);
    QFETCH(bool, isAddress);
    QFETCH(QString, host);
    QFETCH(int, port);
    const std::optional<RigctldAddress> address = readRigctldAddress(typed);
    QCOMPARE(address.has_value(), isAddress);
    if (!address)
        return;
    QCOMPARE(address->host, host);
    QCOMPARE(address->port, port);
    // In every row, portIsValid must agree with port 0 meaning invalid.
    QCOMPARE(address->portIsValid(), port != 0);
}

void TestRigctld::bandCodeComesFromTheDialRows_data()
{
    QTest::addColumn<double>("frequencyMHz");
    QTest::addColumn<int>("bandCode");
    // Each row's edges are inclusive: 1.8 and 2.0 both give code 4, while 1.79999 and 2.00001 give
    // 0.
    QTest::newRow("1.8") << 1.8 << 4;
    QTest::newRow("2.0") << 2.0 << 4;
    QTest::newRow("1.79999") << 1.79999 << 0;
    QTest::newRow("2.00001") << 2.00001 << 0;
    QTest::newRow("3.5") << 3.5 << 8;
    QTest::newRow("4.0") << 4.0 << 8;
    // A frequency between rows gives 0, as does any frequency above the last row.
    QTest::newRow("5.3515") << 5.3515 << 0;
    QTest::newRow("7.074") << 7.074 << 11;
    QTest::newRow("10.15") << 10.15 << 14;
    QTest::newRow("14.074") << 14.074 << 17;
    QTest::newRow("14.36") << 14.36 << 0;
    QTest::newRow("18.1") << 18.1 << 20;
    QTest::newRow("21.45") << 21.45 << 22;
    QTest::newRow("24.915") << 24.915 << 25;
    // Where two rows meet, the lower row's code 27 is expected rather than 28.
    QTest::newRow("29.0 is the lower 10 m row's") << 29.0 << 27;
    QTest::newRow("29.6") << 29.6 << 28;
    QTest::newRow("29.70001") << 29.70001 << 0;
    QTest::newRow("145.0") << 145.0 << 0;
}

void TestRigctld::bandCodeComesFromTheDialRows()
{
    QFETCH(double, frequencyMHz);
    QFETCH(int, bandCode);
    QCOMPARE(int(bandCodeForFrequency(frequencyMHz)), bandCode);
    // Code 0 means no row at all, and the no-row code must find no row in the table.
    if (bandCode == 0)
        QVERIFY(!rowByBandCode(kNoRowBandCode));
}

void TestRigctld::dialFollowsTheDummyRadio_data()
{
    // bind is where the daemon listens and host is what gets typed. They differ so that localhost
    // must resolve and ::1 must take brackets.
    QTest::addColumn<QString>("bind");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("throughDialog");
    QTest::newRow("127.0.0.1 typed in the dialog") << "127.0.0.1" << "127.0.0.1" << true;
    QTest::newRow("localhost from --port") << "127.0.0.1" << "localhost" << false;
    QTest::newRow("[::1] from --port") << "::1" << "[::1]" << false;
}

void TestRigctld::dialFollowsTheDummyRadio()
{
    QFETCH(QString, bind);
    QFETCH(QString, host);
    QFETCH(bool, throughDialog);
    // Model 1 is Hamlib's dummy radio, listening only on bind.
    Rigctld daemon(QStringLiteral("1"), {}, bind);
    REQUIRE_RUNNING(daemon);
    // The dummy radio starts on 145 MHz in FM; a second client tunes it.
    Station station(QStringLiteral("%1:%2").arg(host, QString::number(daemon.port())),
                    throughDialog ? Station::Start::ThroughDialog : Station::Start::WithPort);
    QVERIFY2(station.started, qPrintable(station.errors.join(u'\n')));
    // While following rigctld, the window must not open its own serial link.
    QVERIFY(!station.link->opened);
    // Four decimals, not five: the readout pads 145 to eight characters, as it pads 100 to
    // 100.0000.
    QVERIFY(station.tickUntil(QStringLiteral("145.0000")));
    // 145 MHz is on no dial row, so the band memory holds 0.
    QCOMPARE(int(station.form->markerMemory().lastBandCode), 0);

    // hz, mode and passband are rigctl's F and M arguments. The rest is what the window must show:
    // readout text, band code, mode class and the Line12 pointer's position.
    struct Step { const char *hz; const char *mode; const char *passband; const char *readout;
                  int bandCode; const char *modeClass; float pointerX; float pointerTop; };
    const Step steps[] = {
        {"14074000", "CW", "500", "14.07400", 17, "cw", 1840.0f, 2760.0f},
        {"3573000", "USB", "2400", "3.57300", 8, "not cw", 1820.0f, 960.0f},
        {"7030000", "CWR", "500", "7.03000", 11, "cw", 960.0f, 1560.0f},
        {"1840000", "LSB", "2400", "1.84000", 4, "not cw", 1160.0f, 360.0f},
    };
    for (const Step &step : steps) {
        // Built from bind, not host, so rigctl reaches the very socket the daemon listens on; IPv6
        // needs the brackets here too.
        const QString daemonAddress = QStringLiteral("%1:%2").arg(
            bind == QLatin1String("::1") ? QStringLiteral("[::1]") : bind, QString::number(daemon.port()));
        QVERIFY(rigctl(daemonAddress, {QStringLiteral("F"), QLatin1String(step.hz), QStringLiteral("M"),
                                       QLatin1String(step.mode), QLatin1String(step.passband)}));
        // Once the readout shows the new text, the band, mode and pointer must already agree with
        // it.
        QVERIFY(station.tickUntil(QLatin1String(step.readout)));
        QCOMPARE(int(station.form->markerMemory().lastBandCode), step.bandCode);
        // CWR counts as cw, and LSB and USB as not cw.
        QCOMPARE(station.form->markerMemory().lastMode, QLatin1String(step.modeClass));
        const DialElement &pointer = station.form->dial().element(u"Line12");
        QCOMPARE(pointer.x1, step.pointerX);
        QCOMPARE(pointer.y1, step.pointerTop);
    }
    QVERIFY(station.errors.isEmpty());
}

void TestRigctld::daemonWithVfoOptionIsAskedForTheCurrentVfo_data()
{
    QTest::addColumn<bool>("vfoOption");
    QTest::newRow("rigctld --vfo") << true;
    QTest::newRow("rigctld") << false;
}

void TestRigctld::daemonWithVfoOptionIsAskedForTheCurrentVfo()
{
    QFETCH(bool, vfoOption);
    // With --vfo, rigctld expects a VFO argument on every command, so the tuning rigctl passes
    // currVFO as well.
    Rigctld daemon(QStringLiteral("1"), vfoOption ? QStringList{QStringLiteral("--vfo")} : QStringList{});
    REQUIRE_RUNNING(daemon);
    QVERIFY(rigctl(loopback(daemon.port()), vfoOption ? QStringList{QStringLiteral("F"), QStringLiteral("currVFO"),
                                                           QStringLiteral("21074000")}
                                             : QStringList{QStringLiteral("F"), QStringLiteral("21074000")}));
    // bandCodeForFrequency is handed in as the source's band lookup.
    RigctldSource source(*readRigctldAddress(loopback(daemon.port())), &bandCodeForFrequency);
    source.open();
    // open tells the two kinds of daemon apart before any poll.
    QCOMPARE(source.vfoMode(), vfoOption);
    std::optional<RadioStatus> status;
    // Up to 20 polls back to back, since a first poll may give nothing while its answers are still
    // owed.
    for (int i = 0; i < 20 && !status; ++i)
        status = source.poll();
    QVERIFY(status);
    QCOMPARE(status->frequencyMHz, 21.074);
    QCOMPARE(int(status->bandCode), 22);
    QCOMPARE(status->modeClass, QStringLiteral("not cw"));
    verifyOnlyReads(source.sent());
    // currVFO goes out only to a daemon run with --vfo.
    QCOMPARE(source.sent().contains("currVFO"), vfoOption);
}

void TestRigctld::daemonStoppedAndStartedAgainIsFollowedAgain()
{
    // Held by pointer so the daemon can be killed and a new one started on the same port.
    auto daemon = std::make_unique<Rigctld>(QStringLiteral("1"));
    REQUIRE_RUNNING(*daemon);
    const quint16 port = daemon->port();
    Station station(loopback(port), Station::Start::WithPort);
    QVERIFY(station.started);
    QSignalSpy fatal(station.form.get(), &Form1::fatalError);
    QVERIFY(station.tickUntil(QStringLiteral("145.0000")));
    auto *line = station.form->findChild<QLabel *>(QStringLiteral("lblStatus"));

    daemon->kill();
    // A poll finds the connection closed, and within about a second that
    // nothing takes a new one.
    QVERIFY(tickFor(station, 5000, [&] { return station.form->isWaitingForSource(); }));
    // The status line's tooltip names the address the window is waiting for.
    QCOMPARE(line->toolTip(), QStringLiteral("rigctld at %1 went away: waiting for it to come back")
                                  .arg(loopback(port)));
    // While waiting, the poll timer is stopped.
    QVERIFY(!station.timer->isActive());
    // A reconnect attempt with nothing listening must leave the window still waiting, not failed.
    QVERIFY(reconnectAndWait(*station.form));
    QVERIFY(station.form->isWaitingForSource());

    // Started again on the same port: the window's reconnect timer finds it.
    daemon = std::make_unique<Rigctld>(QStringLiteral("1"), QStringList{}, QStringLiteral("127.0.0.1"), port);
    REQUIRE_RUNNING(*daemon);
    // Tuned away from 145 MHz, so a changed readout proves the readings come from the new daemon.
    QVERIFY(rigctl(loopback(port), {QStringLiteral("F"), QStringLiteral("7074000")}));
    // QTRY runs the event loop while it checks, which the window's timers need in order to fire.
    QTRY_VERIFY_WITH_TIMEOUT(!station.form->isWaitingForSource(), 5000);
    QVERIFY(station.tickUntil(QStringLiteral("7.07400")));
    // Once followed again, the status line is hidden.
    QVERIFY(line->isHidden());
    QVERIFY(station.errors.isEmpty());
    QCOMPARE(fatal.size(), 0);
}

void TestRigctld::daemonsOwnWaysAreNoFault_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("a fresh connection closed at once") << int(FakeDaemon::Kind::ClosesAtOnce);
    QTest::newRow("closed after RPRT -5, its radio silent") << int(FakeDaemon::Kind::DropsWhenSilent);
}

void TestRigctld::daemonsOwnWaysAreNoFault()
{
    QFETCH(int, kind);
    FakeDaemon daemon{FakeDaemon::Kind(kind)};
    Station station(loopback(daemon.port()), Station::Start::WithPort);
    QVERIFY2(station.started, qPrintable(station.errors.join(u'\n')));
    QSignalSpy fatal(station.form.get(), &Form1::fatalError);
    bool waited = false;
    // The closed connection is made again within about a second.
    QVERIFY(tickFor(station, 10000, [&] { return station.readout->text() == QLatin1String("14.07400"); },
                    &waited));
    // waited stays false only if no tick ever saw the window waiting for the daemon to come back.
    QVERIFY2(!waited, "the daemon was taken for gone");
    QVERIFY(station.errors.isEmpty());
    QCOMPARE(fatal.size(), 0);
    // Two connections: the first one, which was closed, and the one made again to read 14.074.
    QCOMPARE(daemon.connections(), 2);
}

void TestRigctld::addressWithNothingThereEndsWithAMessage_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("mentions");
    // A free port is one where nothing listens.
    QTest::newRow("nothing listening")
        << loopback(Rigctld::freePort()) << "rigctld -m MODEL -r DEVICE";
    // .invalid is a reserved top-level name, so it never resolves.
    QTest::newRow("a name that does not resolve") << "radio.invalid:4532" << "does not resolve";
    QTest::newRow("a port past 65535") << "localhost:70000" << "from 1 to 65535";
    QTest::newRow("no port") << "localhost:" << "from 1 to 65535";
}

void TestRigctld::addressWithNothingThereEndsWithAMessage()
{
    QFETCH(QString, address);
    QFETCH(QString, mentions);
    // Each bad address must stop the window at start, with one message that names both the address
    // and a hint.
    Station station(address, Station::Start::WithPort);
    QVERIFY(!station.started);
    QCOMPARE(station.errors.size(), 1);
    QVERIFY2(station.errors.front().contains(mentions), qPrintable(station.errors.front()));
    QVERIFY2(station.errors.front().contains(address), qPrintable(station.errors.front()));
    QVERIFY(!station.timer->isActive());
    // A failed rigctld address must not fall back to the serial link either.
    QVERIFY(!station.link->opened);
}

void TestRigctld::refusedOrUnansweredIsNoAnswer_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("questions");  // frequency questions in five ticks
    // Each refusal is an answer: the next tick asks again.
    QTest::newRow("RPRT -5 to every question") << int(FakeDaemon::Kind::Refusing) << 5;
    // Not even \chk_vfo answered, as rigctld 4.5.4 while its radio is off.
    QTest::newRow("no word at all") << int(FakeDaemon::Kind::Mute) << 0;
}

void TestRigctld::refusedOrUnansweredIsNoAnswer()
{
    QFETCH(int, kind);
    QFETCH(int, questions);
    FakeDaemon daemon{FakeDaemon::Kind(kind)};
    Station station(loopback(daemon.port()), Station::Start::WithPort);
    QVERIFY(station.started);
    auto *line = station.form->findChild<QLabel *>(QStringLiteral("lblStatus"));
    // The readout and pointer are captured before the ticks, to show that neither refusals nor
    // silence move them.
    const QString before = station.readout->text();
    const DialElement pointer = station.form->dial().element(u"Line12");
    for (int i = 0; i < 5; ++i)
        tickAndShow(*station.form);
    QCOMPARE(station.readout->text(), before);
    QCOMPARE(station.form->dial().element(u"Line12").x1, pointer.x1);
    // No reading may reach the band memory either.
    QCOMPARE(int(station.form->markerMemory().lastBandCode), 99);
    // The tooltip says "yet", not "since …": no reading has ever come on this connection.
    QCOMPARE(line->toolTip(), QStringLiteral("No answer from the radio yet"));
    QVERIFY(station.errors.isEmpty());
    // A daemon that answers nothing useful is still there, so the window is not waiting for it to
    // come back.
    QVERIFY(!station.form->isWaitingForSource());
    QCOMPARE(daemon.frequencyQuestions(), questions);
}

void TestRigctld::lateAnswersAreWaitedForNotAskedAgain_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("400 ms late") << int(FakeDaemon::Kind::Late);
    QTest::newRow("a byte every 30 ms") << int(FakeDaemon::Kind::Trickling);
}

void TestRigctld::lateAnswersAreWaitedForNotAskedAgain()
{
    QFETCH(int, kind);
    FakeDaemon daemon{FakeDaemon::Kind(kind)};
    RigctldSource source(*readRigctldAddress(loopback(daemon.port())), &bandCodeForFrequency);
    // Used without the window: each poll is called directly by the test.
    source.open();
    // The first poll gives up within its bound: had it waited for the answer, it would have it.
    QVERIFY(!source.poll());
    std::optional<RadioStatus> status;
    int polls = 1;
    // Polls back to back, at most 99 more, until one gives a reading.
    for (; polls < 100 && !status; ++polls)
        status = source.poll();
    QVERIFY(status);
    // polls is incremented after the successful poll too, so a value above 2 means at least two
    // polls came back empty before the reading.
    QVERIFY(polls > 2);
    QCOMPARE(status->frequencyMHz, 14.074);
    QCOMPARE(status->modeClass, QStringLiteral("cw"));
    QCOMPARE(int(status->bandCode), 17);
    // While the answers were owed nothing more was asked.
    QCOMPARE(daemon.frequencyQuestions(), 1);
}

void TestRigctld::garbageEndsWithAMessage_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("a line that is no frequency") << int(FakeDaemon::Kind::Garbage);
    QTest::newRow("a line without end") << int(FakeDaemon::Kind::EndlessLine);
    QTest::newRow("lines without end") << int(FakeDaemon::Kind::EndlessLines);
}

void TestRigctld::garbageEndsWithAMessage()
{
    QFETCH(int, kind);
    FakeDaemon daemon{FakeDaemon::Kind(kind)};
    endsSayingItIsNotRigctld(daemon.port());
}

void TestRigctld::ft1000dDriverOnTheSimulatedRadio()
{
    // The simulator starts its radio on 14.250 MHz USB.
    SimRadio radio;
    REQUIRE_RUNNING(radio);
    // Hamlib's FT-1000D driver, rig model 1003, on the simulator's pseudo-terminal.
    Rigctld daemon(QStringLiteral("1003"),
                   {QStringLiteral("-r"), radio.path(), QStringLiteral("-s"), QStringLiteral("4800")});
    REQUIRE_RUNNING(daemon);
    Station station(loopback(daemon.port()), Station::Start::WithPort);
    QVERIFY2(station.started, qPrintable(station.errors.join(u'\n')));
    QVERIFY(station.tickUntil(QStringLiteral("14.25000")));
    QCOMPARE(int(station.form->markerMemory().lastBandCode), 17);
    QCOMPARE(station.form->markerMemory().lastMode, QStringLiteral("not cw"));

    // Frequency and mode are changed on the radio itself, so rigctld must read them back over the
    // pseudo-terminal.
    QVERIFY(radio.command(QStringLiteral("freq 7.040")));
    QVERIFY(radio.command(QStringLiteral("mode cw")));
    QVERIFY(station.tickUntil(QStringLiteral("7.04000")));
    // The mode is read after the frequency: a tick or two more may bring it.
    QVERIFY(station.tickUntil([&] { return station.form->markerMemory().lastMode == QLatin1String("cw"); }));
    QCOMPARE(station.form->markerMemory().lastMode, QStringLiteral("cw"));
    QCOMPARE(int(station.form->markerMemory().lastBandCode), 11);
    // The pointer now sits at the position for 7.040 MHz.
    QCOMPARE(station.form->dial().element(u"Line12").x1, 1160.0f);
    QVERIFY(station.errors.isEmpty());
}

void TestRigctld::ft1000dDriverWithTheRadioSilentForFifteenSeconds()
{
    SimRadio radio;
    REQUIRE_RUNNING(radio);
    Rigctld daemon(QStringLiteral("1003"),
                   {QStringLiteral("-r"), radio.path(), QStringLiteral("-s"), QStringLiteral("4800")});
    REQUIRE_RUNNING(daemon);
    Station station(loopback(daemon.port()), Station::Start::WithPort);
    QVERIFY2(station.started, qPrintable(station.errors.join(u'\n')));
    QSignalSpy fatal(station.form.get(), &Form1::fatalError);
    QVERIFY(station.tickUntil(QStringLiteral("14.25000")));
    auto *line = station.form->findChild<QLabel *>(QStringLiteral("lblStatus"));

    // Switched off for 15 s: rigctld 4.5.4 answers RPRT -5 once, closes the
    // connection after some 12 s and answers a new one only once its radio
    // does. None of that is the daemon going away.
    QVERIFY(radio.command(QStringLiteral("silent")));
    bool waited = false;
    // No condition is given, so this runs the full 15 s and only records whether the window ever
    // waited.
    tickFor(station, 15000, {}, &waited);
    QVERIFY2(!waited, "rigctld was taken for gone");
    // The tooltip moves from "yet" to "since …" because readings had come before the silence.
    QVERIFY2(line->toolTip().startsWith(QStringLiteral("No answer from the radio since ")),
             qPrintable(line->toolTip()));
    // The last frequency read stays shown while the radio is silent.
    QCOMPARE(station.readout->text(), QStringLiteral("14.25000"));

    // Retuned while still silent, so the first answer after speak already carries 7.04.
    QVERIFY(radio.command(QStringLiteral("freq 7.04")));
    QVERIFY(radio.command(QStringLiteral("speak")));
    QElapsedTimer clock;
    clock.start();
    // Up to 40 s for the daemon to take a connection again. The time this takes is printed, not
    // checked.
    QVERIFY(tickFor(station, 40000, [&] { return station.readout->text() == QLatin1String("7.04000"); },
                    &waited));
    qInfo("followed again %.1f s after the radio answered again", double(clock.elapsed()) / 1000.0);
    QVERIFY(!waited);
    QVERIFY(line->isHidden());
    QVERIFY(station.errors.isEmpty());
    QCOMPARE(fatal.size(), 0);
}

void TestRigctld::transmitterFromTheDaemonsAnswers_data()
{
    // The daemon's radio listens on 14.074 MHz CW; each row sets its answers
    // to s, i, x, z, j and t ("" leaves rigctld 4.5.4 -m 1003's answer for
    // split off, clarifier off, receiving).
    QTest::addColumn<Answers>("answers");  // by question
    QTest::addColumn<bool>("told");  // whether the reading tells of the transmitter at all
    QTest::addColumn<Expected>("expected");
    // rigctld's answer to s is two lines: split on or off, then the transmit VFO.
    const QString split = QStringLiteral("1\nVFOB\n");
    // With no answers set, the transmitter is the receive frequency and mode.
    QTest::newRow("split off, clarifier off") << Answers{} << true << Expected{false, 14.074, "CW", 0, false, false, false};
    QTest::newRow("split on, VFO B 14.080 MHz CW")
        << Answers{{"s", split}, {"i", "14080000\n"}, {"x", "CW\n500\n"}} << true
        << Expected{true, 14.08, "CW", 0, false, false, false};
    QTest::newRow("split on, VFO B 14.230 MHz USB")
        << Answers{{"s", split}, {"i", "14230000\n"}, {"x", "USB\n2400\n"}} << true
        << Expected{true, 14.23, "USB", 0, false, false, false};
    // With split on, XIT does not shift VFO B: the frequency is 14.08, not 14.0805, though the
    // transmit clarifier flag is set.
    QTest::newRow("split on with XIT: VFO B's frequency as it is")
        << Answers{{"s", split}, {"i", "14080000\n"}, {"x", "CW\n500\n"}, {"z", "500\n"}} << true
        << Expected{true, 14.08, "CW", 500, false, true, false};
    // Without split, XIT shifts where the radio transmits: 14.074 + 500 Hz = 14.0745.
    QTest::newRow("XIT +500 Hz") << Answers{{"z", "500\n"}} << true << Expected{false, 14.0745, "CW", 500, false, true, false};
    // Both clarifiers on: 14.074 − 1200 Hz = 14.0728, with both flags set.
    QTest::newRow("clarifier -1200 Hz on both") << Answers{{"z", "-1200\n"}, {"j", "-1200\n"}} << true
                                                << Expected{false, 14.0728, "CW", -1200, true, true, false};
    // RIT alone moves only reception, so the transmit frequency stays 14.074.
    QTest::newRow("RIT +300 Hz") << Answers{{"j", "300\n"}} << true << Expected{false, 14.074, "CW", 300, true, false, false};
    QTest::newRow("transmitting") << Answers{{"t", "1\n"}} << true << Expected{false, 14.074, "CW", 0, false, false, true};
    // RPRT -11 to all four questions means nothing is told of the transmitter, so Expected{} goes
    // unused in that row.
    const QString lacks = QStringLiteral("RPRT -11\n");
    QTest::newRow("a radio with none of them")
        << Answers{{"s", lacks}, {"z", lacks}, {"j", lacks}, {"t", lacks}} << false << Expected{};
}

void TestRigctld::transmitterFromTheDaemonsAnswers()
{
    QFETCH(Answers, answers);
    QFETCH(bool, told);
    QFETCH(Expected, expected);
    FakeDaemon daemon{FakeDaemon::Kind::Answering};
    for (auto a = answers.cbegin(); a != answers.cend(); ++a)
        daemon.setAnswer(a.key().toStdString(), a.value().toStdString());
    RigctldSource source(*readRigctldAddress(loopback(daemon.port())), &bandCodeForFrequency);
    source.open();
    // j and x are asked every two seconds: a few seconds of ticks tell it all.
    const std::optional<RadioStatus> status = pollUntil(source, [&](const RadioStatus &reading) {
        // For the row without a transmitter, the wait runs its full 20 s unless one is told. Any
        // reading that tells of one ends the wait and fails below.
        return told ? expected.matches(reading) : reading.transmitter.has_value();
    });
    QVERIFY2(status, "no reading");
    // The receive frequency stays 14.074 whatever the transmitter answers say.
    QCOMPARE(status->frequencyMHz, 14.074);
    if (told)
        compareTransmitter(status, expected);
    else
        QVERIFY(!status->transmitter);
    // In every row, only read questions may go to the daemon.
    verifyOnlyReads(source.sent());
}

void TestRigctld::refusedQuestionsKeepTheFrequency_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<bool>("askedAgain");
    // As rigctld 4.5.4 answers j and z for an FT-817 (-m 1020) and t for its dummy radio.
    QTest::newRow("s: RPRT -11, the radio has no split") << "s" << "RPRT -11" << false;
    QTest::newRow("j: RPRT -11, no RIT") << "j" << "RPRT -11" << false;
    QTest::newRow("z: RPRT -11, no XIT") << "z" << "RPRT -11" << false;
    QTest::newRow("t: RPRT -11, no PTT to read") << "t" << "RPRT -11" << false;
    QTest::newRow("i: RPRT -11 while split is on") << "i" << "RPRT -11" << false;
    QTest::newRow("s: RPRT -4, not implemented") << "s" << "RPRT -4" << false;
    // The radio did not answer that one question this time: asked again.
    QTest::newRow("s: RPRT -5") << "s" << "RPRT -5" << true;
    QTest::newRow("z: RPRT -5") << "z" << "RPRT -5" << true;
    QTest::newRow("i: RPRT -5 while split is on") << "i" << "RPRT -5" << true;
}

void TestRigctld::refusedQuestionsKeepTheFrequency()
{
    QFETCH(QString, command);
    QFETCH(QString, refusal);
    QFETCH(bool, askedAgain);
    FakeDaemon daemon{FakeDaemon::Kind::Answering};
    // i is only asked while split is on, so these rows turn split on first.
    if (command == QLatin1String("i"))
        daemon.setAnswer("s", "1\nVFOB\n");
    daemon.setAnswer(command.toStdString(), refusal.toStdString() + '\n');
    RigctldSource source(*readRigctldAddress(loopback(daemon.port())), &bandCodeForFrequency);
    source.open();
    int readings = 0;
    // Some three seconds of readings: every question is due more than once in them.
    pollUntil(source, [&](const RadioStatus &status) {
        if (status.frequencyMHz == 14.074)
            ++readings;
        return readings == 30;
    });
    QCOMPARE(readings, 30);
    // Each frequency asked gave its reading, whatever came instead of the
    // other answers: a reading that comes late still comes, and a poll asks
    // anew only once the one before has given its reading.
    QCOMPARE(daemon.frequencyQuestions(), readings);
    // RPRT -5 rows must see the question asked again; the others exactly once.
    if (askedAgain)
        QVERIFY2(daemon.questions(command.toStdString()) > 1, qPrintable(command));
    else
        QCOMPARE(daemon.questions(command.toStdString()), 1);
    // And on a new connection, the radio behind it may be another: asked again.
    source.close();
    // reopen must succeed on the same fake, which keeps the answers set above.
    QVERIFY(source.reopen());
    QVERIFY(pollUntil(source, [&](const RadioStatus &) { return daemon.questions(command.toStdString()) > 1; }));
}

void TestRigctld::splitWithoutItsFrequencyTellsNoTransmitFrequency()
{
    FakeDaemon daemon{FakeDaemon::Kind::Answering};
    daemon.setAnswer("s", "1\nVFOB\n");
    // The transmit frequency comes late: until it is in, split is on and
    // where the radio transmits is not known.
    daemon.setAnswer("i", "14160000\n", std::chrono::milliseconds{1500});
    RigctldSource source(*readRigctldAddress(loopback(daemon.port())), &bandCodeForFrequency);
    source.open();
    int unknown = 0;
    // Stops at the first split reading that has a frequency; every earlier reading is checked by
    // the second lambda.
    const auto read = pollUntil(source, [](const RadioStatus &status) {
        return status.transmitter && status.transmitter->frequencyMHz;
    }, [&](const RadioStatus &status) {
        // Split must show on every reading, even before its frequency is in.
        QVERIFY(status.transmitter && status.transmitter->split);
        if (!status.transmitter->frequencyMHz) {
            ++unknown;
            // The dial judges nothing of it: no verdict, "not read yet".
            QCOMPARE(transmissionOf(status).source, Transmission::Source::Unknown);
        }
    });
    // At least one reading came while the 1500 ms delay was still running.
    QVERIFY(unknown > 0);
    QVERIFY(read && read->transmitter->frequencyMHz);
    QCOMPARE(*read->transmitter->frequencyMHz, 14.16);
    // Once known, the transmit frequency is judged as coming from split.
    QCOMPARE(transmissionOf(*read).source, Transmission::Source::Split);

    // Split goes off, VFO B is tuned, split comes back: VFO B as it was
    // before is never taken for where the radio transmits.
    daemon.setAnswer("s", "0\nVFOA\n");
    // Waits until split off has been read before VFO B is retuned, so 14.16 is the value on
    // record.
    QVERIFY(pollUntil(source, [](const RadioStatus &status) { return !status.transmitter->split; }));
    // i keeps its delay, so split coming back on is read before i's new answer arrives.
    daemon.setAnswer("i", "14180000\n", std::chrono::milliseconds{1500});
    daemon.setAnswer("s", "1\nVFOB\n");
    unknown = 0;
    const auto again = pollUntil(source, [](const RadioStatus &status) {
        return status.transmitter->split && status.transmitter->frequencyMHz;
    }, [&](const RadioStatus &status) {
        if (status.transmitter->split && !status.transmitter->frequencyMHz)
            ++unknown;
    });
    // Readings with split on and no frequency appear again: 14.16 was not carried over.
    QVERIFY(unknown > 0);
    QVERIFY(again && again->transmitter->frequencyMHz);
    // Had 14.16 been reused, the first split reading with a frequency would carry it, and this
    // comparison would fail.
    QCOMPARE(*again->transmitter->frequencyMHz, 14.18);
}

void TestRigctld::garbageInTransmitterAnswersEndsWithAMessage_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answer");
    QTest::newRow("s: a word for split") << "s" << "yes\nVFOA\n";
    QTest::newRow("s: no VFO's name") << "s" << "0\nVFO A?\n";
    QTest::newRow("i: no frequency") << "i" << "14.16 MHz\n";
    QTest::newRow("x: no mode") << "x" << "U S B\n2400\n";
    QTest::newRow("z: no offset") << "z" << "+500 Hz\n";
    // 4096 bytes with no newline: a line that never ends.
    QTest::newRow("j: a line without end") << "j" << std::string(4096, 'A').c_str();
    QTest::newRow("t: no PTT state") << "t" << "on\n";
}

void TestRigctld::garbageInTransmitterAnswersEndsWithAMessage()
{
    QFETCH(QString, command);
    QFETCH(QString, answer);
    FakeDaemon daemon{FakeDaemon::Kind::Answering};
    // i and x are only asked while split is on.
    if (command == QLatin1String("i") || command == QLatin1String("x"))
        daemon.setAnswer("s", "1\nVFOB\n");
    daemon.setAnswer(command.toStdString(), answer.toStdString());
    endsSayingItIsNotRigctld(daemon.port());
}

void TestRigctld::dummyRadioSplitAndClarifierAreRead_data()
{
    // rigctld's dummy radio (-m 1) keeps what a second client sets; it
    // answers t with RPRT -11, and i with the last transmit frequency set
    // even with split off.
    QTest::addColumn<bool>("vfoOption");
    QTest::addColumn<QStringList>("settings");  // for rigctl, after F 14074000 and M CW 500
    QTest::addColumn<Expected>("expected");
    const QStringList split{"S", "1", "VFOB", "I", "14160000", "X", "USB", "2400"};
    QTest::newRow("split on, TX 14.160 MHz USB") << false << split << Expected{true, 14.16, "USB", 0, false, false, false};
    // Under --vfo, every set command takes currVFO before its arguments.
    QTest::newRow("split on, rigctld --vfo")
        << true << QStringList{"S", "currVFO", "1", "VFOB", "I", "currVFO", "14160000", "X", "currVFO", "USB", "2400"}
        << Expected{true, 14.16, "USB", 0, false, false, false};
    // Split is back off. The dummy still answers i with 14.16, yet the transmit frequency must be
    // the receive frequency, 14.074, in CW.
    QTest::newRow("split on and off again") << false << split + QStringList{"S", "0", "VFOA"}
                                            << Expected{false, 14.074, "CW", 0, false, false, false};
    // XIT shifts transmission to 14.0745, while RIT −300 below leaves it at 14.074.
    QTest::newRow("XIT +500 Hz") << false << QStringList{"Z", "500"} << Expected{false, 14.0745, "CW", 500, false, true, false};
    QTest::newRow("RIT -300 Hz") << false << QStringList{"J", "-300"} << Expected{false, 14.074, "CW", -300, true, false, false};
}

void TestRigctld::dummyRadioSplitAndClarifierAreRead()
{
    QFETCH(bool, vfoOption);
    QFETCH(QStringList, settings);
    QFETCH(Expected, expected);
    Rigctld daemon(QStringLiteral("1"), vfoOption ? QStringList{QStringLiteral("--vfo")} : QStringList{});
    REQUIRE_RUNNING(daemon);
    const QString address = loopback(daemon.port());
    const QStringList listen = vfoOption ? QStringList{"F", "currVFO", "14074000", "M", "currVFO", "CW", "500"}
                                         : QStringList{"F", "14074000", "M", "CW", "500"};
    // One rigctl run tunes the radio and then applies the row's settings, all before the source
    // connects.
    QVERIFY(rigctl(address, listen + settings));
    RigctldSource source(*readRigctldAddress(address), &bandCodeForFrequency);
    source.open();
    QCOMPARE(source.vfoMode(), vfoOption);
    const std::optional<RadioStatus> status = pollUntil(source, [&](const RadioStatus &reading) {
        return expected.matches(reading);
    });
    compareTransmitter(status, expected);
    QCOMPARE(status->frequencyMHz, 14.074);
    verifyOnlyReads(source.sent());
}

void TestRigctld::ft1000dDriverTellsWhereTheRadioTransmits_data()
{
    // The simulated radio listens on 14.250 MHz USB (VFO A).
    QTest::addColumn<QStringList>("commands");  // for ft1000d-sim
    QTest::addColumn<Expected>("expected");
    QTest::newRow("split on, VFO B 14.160 MHz USB") << QStringList{"vfob 14.160 usb", "split on"}
                                                    << Expected{true, 14.16, "USB", 0, false, false, false};
    QTest::newRow("split on, VFO B 14.020 MHz CW") << QStringList{"vfob 14.020 cw", "split on"}
                                                   << Expected{true, 14.02, "CW", 0, false, false, false};
    QTest::newRow("clarifier +500 Hz on transmit") << QStringList{"clar 500 tx"}
                                                   << Expected{false, 14.2505, "USB", 500, false, true, false};
    QTest::newRow("clarifier -1200 Hz on both") << QStringList{"clar -1200 both"}
                                                << Expected{false, 14.2488, "USB", -1200, true, true, false};
    QTest::newRow("clarifier +300 Hz on receive") << QStringList{"clar 300 rx"}
                                                  << Expected{false, 14.25, "USB", 300, true, false, false};
    QTest::newRow("transmitting") << QStringList{"tx on"} << Expected{false, 14.25, "USB", 0, false, false, true};
}

void TestRigctld::ft1000dDriverTellsWhereTheRadioTransmits()
{
    QFETCH(QStringList, commands);
    QFETCH(Expected, expected);
    SimRadio radio;
    REQUIRE_RUNNING(radio);
    Rigctld daemon(QStringLiteral("1003"),
                   {QStringLiteral("-r"), radio.path(), QStringLiteral("-s"), QStringLiteral("4800")});
    REQUIRE_RUNNING(daemon);
    // The radio is set up before the source connects, so its first readings may already show the
    // change.
    for (const QString &command : commands)
        QVERIFY(radio.command(command));
    RigctldSource source(*readRigctldAddress(loopback(daemon.port())), &bandCodeForFrequency);
    source.open();
    // Polls until a reading matches or 20 s pass; compareTransmitter then names any field that
    // still differs.
    const std::optional<RadioStatus> status = pollUntil(source, [&](const RadioStatus &reading) {
        return expected.matches(reading);
    });
    compareTransmitter(status, expected);
    // VFO A's 14.25 MHz stays the receive frequency in every row.
    QCOMPARE(status->frequencyMHz, 14.25);
    verifyOnlyReads(source.sent());
}

void TestRigctld::ft1000dDriverSplitComesAndGoes()
{
    SimRadio radio;
    REQUIRE_RUNNING(radio);
    Rigctld daemon(QStringLiteral("1003"),
                   {QStringLiteral("-r"), radio.path(), QStringLiteral("-s"), QStringLiteral("4800")});
    REQUIRE_RUNNING(daemon);
    // VFO B is tuned before split ever comes on.
    QVERIFY(radio.command(QStringLiteral("vfob 14.160 usb")));
    RigctldSource source(*readRigctldAddress(loopback(daemon.port())), &bandCodeForFrequency);
    source.open();
    const auto split = [](const RadioStatus &status) { return status.transmitter && status.transmitter->split; };
    // First a reading with split off, so the loop starts from a known state.
    QVERIFY(pollUntil(source, [&](const RadioStatus &status) { return status.transmitter && !split(status); }));

    // Each time split comes, the transmit frequency is read anew; until then
    // a reading tells none, never VFO B as it was.
    for (const char *vfob : {"14.160", "14.180"}) {
        // In the second pass, 14.180 shows that 14.160 is not carried over from the first.
        QVERIFY(radio.command(QStringLiteral("vfob %1 usb").arg(QLatin1String(vfob))));
        QVERIFY(radio.command(QStringLiteral("split on")));
        // The same text as the radio command, read as a number for comparison.
        const double expected = QByteArray(vfob).toDouble();
        std::optional<RadioStatus> status = pollUntil(source, [&](const RadioStatus &reading) {
            return split(reading) && reading.transmitter->frequencyMHz;
        }, [&](const RadioStatus &reading) {
            // Any split reading that tells a frequency must tell the new one, never VFO B's
            // earlier value.
            if (split(reading) && reading.transmitter->frequencyMHz)
                QCOMPARE(*reading.transmitter->frequencyMHz, expected);
        });
        QVERIFY(status && split(*status) && status->transmitter->frequencyMHz);
        QCOMPARE(*status->transmitter->frequencyMHz, expected);
        QCOMPARE(status->frequencyMHz, 14.25);

        QVERIFY(radio.command(QStringLiteral("split off")));
        status = pollUntil(source, [&](const RadioStatus &reading) { return !split(reading); });
        QVERIFY(status && !split(*status));
        // With split off, the radio transmits on the receive frequency; an unknown one becomes 0
        // and fails.
        QCOMPARE(status->transmitter->frequencyMHz.value_or(0), 14.25);
    }
}

void TestRigctld::ft1000dDriverShowsTheSecondPointer()
{
    SimRadio radio;
    REQUIRE_RUNNING(radio);
    Rigctld daemon(QStringLiteral("1003"),
                   {QStringLiteral("-r"), radio.path(), QStringLiteral("-s"), QStringLiteral("4800")});
    REQUIRE_RUNNING(daemon);
    Station station(loopback(daemon.port()), Station::Start::WithPort);
    QVERIFY2(station.started, qPrintable(station.errors.join(u'\n')));
    QVERIFY(station.tickUntil(QStringLiteral("14.25000")));
    // Frame1 is the dial widget whose accessible description is checked below.
    auto *dial = station.form->findChild<DialWidget *>(QStringLiteral("Frame1"));
    QVERIFY2(dial, "no dial");
    // Looked up anew each time, since the label may not exist until split first comes on.
    const auto txLabel = [&] { return station.form->findChild<QLabel *>(QStringLiteral("lblTx")); };
    // No second pointer without split.
    QVERIFY(!station.form->dial().element(u"TxPointer").visible);

    QVERIFY(radio.command(QStringLiteral("vfob 14.160 usb")));
    QVERIFY(radio.command(QStringLiteral("split on")));
    QVERIFY(station.tickUntil([&] { return txLabel() && !txLabel()->isHidden(); }));
    QCOMPARE(txLabel()->text(), QStringLiteral("TX 14.160.00"));
    QVERIFY(station.form->dial().element(u"TxPointer").visible);
    QVERIFY2(dial->accessibleDescription().contains(
                 QStringLiteral("Listening on 14.250 MHz, transmitting on 14.160 MHz USB (split).")),
             qPrintable(dial->accessibleDescription()));
    // The readout keeps the receive frequency while transmission is elsewhere.
    QCOMPARE(station.readout->text(), QStringLiteral("14.25000"));

    QVERIFY(radio.command(QStringLiteral("split off")));
    // Split off hides the label and the second pointer again.
    QVERIFY(station.tickUntil([&] { return txLabel()->isHidden(); }));
    QVERIFY(!station.form->dial().element(u"TxPointer").visible);
    QVERIFY(station.errors.isEmpty());
}

// QTEST_MAIN rather than the GUI-less form, since the window's widgets need a full application
// object.
QTEST_MAIN(TestRigctld)
#include "tst_rigctld.moc"
