// The radio followed through Hamlib's rigctld: the real daemon started here on
// a free loopback port (its dummy radio, and the FT-1000D driver on the
// simulated radio), and something that answers badly in its place.
#include "bandrows.h"
#include "fakedaemon.h"
#include "fakelink.h"
#include "form1.h"
#include "rigctld.h"
#include "rigctldsource.h"
#include "simradio.h"
#include "station.h"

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
        if (until && until())
            return true;
        const qint64 rest = 100 - (clock.elapsed() - tickStart);
        if (rest > 0)
            QTest::qSleep(int(rest));
    }
    return !until;
}

// Every line sent must be one of rigctld's read-only questions: the
// frequency, the mode, split, PTT, RIT, XIT, the transmit frequency and mode.
void verifyOnlyReads(const QByteArray &sent)
{
    static const QRegularExpression readOnly(QStringLiteral(R"(^(\\chk_vfo|[fmstjzix]( currVFO)?)$)"));
    const QList<QByteArray> lines = sent.split('\n');
    QVERIFY2(sent.endsWith('\n'), sent.constData());
    for (const QByteArray &line : lines.first(lines.size() - 1))
        QVERIFY2(readOnly.match(QString::fromLatin1(line)).hasMatch(), line.constData());
}

} // namespace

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
};

void TestRigctld::addressIsReadFromThePortText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("isAddress");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");  // 0: an address whose port is no port
    QTest::newRow("localhost:4532") << "localhost:4532" << true << "localhost" << 4532;
    QTest::newRow("127.0.0.1:4532") << "127.0.0.1:4532" << true << "127.0.0.1" << 4532;
    QTest::newRow("[::1]:4532") << "[::1]:4532" << true << "::1" << 4532;
    QTest::newRow("blanks round it") << "  shack-pc.local:4533 " << true << "shack-pc.local" << 4533;
    QTest::newRow("port 65535") << "radio:65535" << true << "radio" << 65535;
    QTest::newRow("port 65536") << "radio:65536" << true << "radio" << 0;
    QTest::newRow("port 0") << "radio:0" << true << "radio" << 0;
    QTest::newRow("no port") << "localhost:" << true << "localhost" << 0;
    QTest::newRow("a word for a port") << "localhost:rigctld" << true << "localhost" << 0;
    QTest::newRow("4:2 is port 4") << "4:2" << false << "" << 0;
    QTest::newRow("a number") << "4" << false << "" << 0;
    QTest::newRow("a device") << "/dev/ttyUSB0" << false << "" << 0;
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
    QCOMPARE(address->portIsValid(), port != 0);
}

void TestRigctld::bandCodeComesFromTheDialRows_data()
{
    QTest::addColumn<double>("frequencyMHz");
    QTest::addColumn<int>("bandCode");
    QTest::newRow("1.8") << 1.8 << 4;
    QTest::newRow("2.0") << 2.0 << 4;
    QTest::newRow("1.79999") << 1.79999 << 0;
    QTest::newRow("2.00001") << 2.00001 << 0;
    QTest::newRow("3.5") << 3.5 << 8;
    QTest::newRow("4.0") << 4.0 << 8;
    QTest::newRow("5.3515") << 5.3515 << 0;
    QTest::newRow("7.074") << 7.074 << 11;
    QTest::newRow("10.15") << 10.15 << 14;
    QTest::newRow("14.074") << 14.074 << 17;
    QTest::newRow("14.36") << 14.36 << 0;
    QTest::newRow("18.1") << 18.1 << 20;
    QTest::newRow("21.45") << 21.45 << 22;
    QTest::newRow("24.915") << 24.915 << 25;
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
    if (bandCode == 0)
        QVERIFY(!rowByBandCode(kNoRowBandCode));
}

void TestRigctld::dialFollowsTheDummyRadio_data()
{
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
    Rigctld daemon(QStringLiteral("1"), {}, bind);
    REQUIRE_RUNNING(daemon);
    // The dummy radio starts on 145 MHz in FM; a second client tunes it.
    Station station(QStringLiteral("%1:%2").arg(host, QString::number(daemon.port())),
                    throughDialog ? Station::Start::ThroughDialog : Station::Start::WithPort);
    QVERIFY2(station.started, qPrintable(station.errors.join(u'\n')));
    QVERIFY(!station.link->opened);
    QVERIFY(station.tickUntil(QStringLiteral("145.0000")));
    QCOMPARE(int(station.form->markerMemory().lastBandCode), 0);

    struct Step { const char *hz; const char *mode; const char *passband; const char *readout;
                  int bandCode; const char *modeClass; float pointerX; float pointerTop; };
    const Step steps[] = {
        {"14074000", "CW", "500", "14.07400", 17, "cw", 1840.0f, 2760.0f},
        {"3573000", "USB", "2400", "3.57300", 8, "not cw", 1820.0f, 960.0f},
        {"7030000", "CWR", "500", "7.03000", 11, "cw", 960.0f, 1560.0f},
        {"1840000", "LSB", "2400", "1.84000", 4, "not cw", 1160.0f, 360.0f},
    };
    for (const Step &step : steps) {
        const QString daemonAddress = QStringLiteral("%1:%2").arg(
            bind == QLatin1String("::1") ? QStringLiteral("[::1]") : bind, QString::number(daemon.port()));
        QVERIFY(rigctl(daemonAddress, {QStringLiteral("F"), QLatin1String(step.hz), QStringLiteral("M"),
                                       QLatin1String(step.mode), QLatin1String(step.passband)}));
        QVERIFY(station.tickUntil(QLatin1String(step.readout)));
        QCOMPARE(int(station.form->markerMemory().lastBandCode), step.bandCode);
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
    Rigctld daemon(QStringLiteral("1"), vfoOption ? QStringList{QStringLiteral("--vfo")} : QStringList{});
    REQUIRE_RUNNING(daemon);
    QVERIFY(rigctl(loopback(daemon.port()), vfoOption ? QStringList{QStringLiteral("F"), QStringLiteral("currVFO"),
                                                           QStringLiteral("21074000")}
                                             : QStringList{QStringLiteral("F"), QStringLiteral("21074000")}));
    RigctldSource source(*readRigctldAddress(loopback(daemon.port())), &bandCodeForFrequency);
    source.open();
    QCOMPARE(source.vfoMode(), vfoOption);
    std::optional<RadioStatus> status;
    for (int i = 0; i < 20 && !status; ++i)
        status = source.poll();
    QVERIFY(status);
    QCOMPARE(status->frequencyMHz, 21.074);
    QCOMPARE(int(status->bandCode), 22);
    QCOMPARE(status->modeClass, QStringLiteral("not cw"));
    verifyOnlyReads(source.sent());
    QCOMPARE(source.sent().contains("currVFO"), vfoOption);
}

void TestRigctld::daemonStoppedAndStartedAgainIsFollowedAgain()
{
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
    QCOMPARE(line->toolTip(), QStringLiteral("rigctld at %1 went away: waiting for it to come back")
                                  .arg(loopback(port)));
    QVERIFY(!station.timer->isActive());
    QVERIFY(reconnectAndWait(*station.form));
    QVERIFY(station.form->isWaitingForSource());

    // Started again on the same port: the window's reconnect timer finds it.
    daemon = std::make_unique<Rigctld>(QStringLiteral("1"), QStringList{}, QStringLiteral("127.0.0.1"), port);
    REQUIRE_RUNNING(*daemon);
    QVERIFY(rigctl(loopback(port), {QStringLiteral("F"), QStringLiteral("7074000")}));
    QTRY_VERIFY_WITH_TIMEOUT(!station.form->isWaitingForSource(), 5000);
    QVERIFY(station.tickUntil(QStringLiteral("7.07400")));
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
    QVERIFY2(!waited, "the daemon was taken for gone");
    QVERIFY(station.errors.isEmpty());
    QCOMPARE(fatal.size(), 0);
    QCOMPARE(daemon.connections(), 2);
}

void TestRigctld::addressWithNothingThereEndsWithAMessage_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("nothing listening")
        << loopback(Rigctld::freePort()) << "rigctld -m MODEL -r DEVICE";
    QTest::newRow("a name that does not resolve") << "radio.invalid:4532" << "does not resolve";
    QTest::newRow("a port past 65535") << "localhost:70000" << "from 1 to 65535";
    QTest::newRow("no port") << "localhost:" << "from 1 to 65535";
}

void TestRigctld::addressWithNothingThereEndsWithAMessage()
{
    QFETCH(QString, address);
    QFETCH(QString, mentions);
    Station station(address, Station::Start::WithPort);
    QVERIFY(!station.started);
    QCOMPARE(station.errors.size(), 1);
    QVERIFY2(station.errors.front().contains(mentions), qPrintable(station.errors.front()));
    QVERIFY2(station.errors.front().contains(address), qPrintable(station.errors.front()));
    QVERIFY(!station.timer->isActive());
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
    const QString before = station.readout->text();
    const DialElement pointer = station.form->dial().element(u"Line12");
    for (int i = 0; i < 5; ++i)
        tickAndShow(*station.form);
    QCOMPARE(station.readout->text(), before);
    QCOMPARE(station.form->dial().element(u"Line12").x1, pointer.x1);
    QCOMPARE(int(station.form->markerMemory().lastBandCode), 99);
    QCOMPARE(line->toolTip(), QStringLiteral("No answer from the radio yet"));
    QVERIFY(station.errors.isEmpty());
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
    source.open();
    // The first poll gives up within its bound: had it waited for the answer, it would have it.
    QVERIFY(!source.poll());
    std::optional<RadioStatus> status;
    int polls = 1;
    for (; polls < 100 && !status; ++polls)
        status = source.poll();
    QVERIFY(status);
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
    Station station(loopback(daemon.port()), Station::Start::WithPort);
    QSignalSpy fatal(station.form.get(), &Form1::fatalError);
    if (station.errors.isEmpty())
        QVERIFY(station.tickUntil([&] { return !station.errors.isEmpty(); }));
    QCOMPARE(station.errors.size(), 1);
    QVERIFY2(station.errors.front().contains(QStringLiteral("answer as rigctld does")),
             qPrintable(station.errors.front()));
    QVERIFY(!station.timer->isActive());
    if (station.started)
        QCOMPARE(fatal.size(), 1);
}

void TestRigctld::ft1000dDriverOnTheSimulatedRadio()
{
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

    QVERIFY(radio.command(QStringLiteral("freq 7.040")));
    QVERIFY(radio.command(QStringLiteral("mode cw")));
    QVERIFY(station.tickUntil(QStringLiteral("7.04000")));
    // The mode is read after the frequency: a tick or two more may bring it.
    QVERIFY(station.tickUntil([&] { return station.form->markerMemory().lastMode == QLatin1String("cw"); }));
    QCOMPARE(station.form->markerMemory().lastMode, QStringLiteral("cw"));
    QCOMPARE(int(station.form->markerMemory().lastBandCode), 11);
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
    tickFor(station, 15000, {}, &waited);
    QVERIFY2(!waited, "rigctld was taken for gone");
    QVERIFY2(line->toolTip().startsWith(QStringLiteral("No answer from the radio since ")),
             qPrintable(line->toolTip()));
    QCOMPARE(station.readout->text(), QStringLiteral("14.25000"));

    QVERIFY(radio.command(QStringLiteral("freq 7.04")));
    QVERIFY(radio.command(QStringLiteral("speak")));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(tickFor(station, 40000, [&] { return station.readout->text() == QLatin1String("7.04000"); },
                    &waited));
    qInfo("followed again %.1f s after the radio answered again", double(clock.elapsed()) / 1000.0);
    QVERIFY(!waited);
    QVERIFY(line->isHidden());
    QVERIFY(station.errors.isEmpty());
    QCOMPARE(fatal.size(), 0);
}

QTEST_MAIN(TestRigctld)
#include "tst_rigctld.moc"
