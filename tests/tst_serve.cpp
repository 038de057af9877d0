// Sharing the radio with other programs over rigctld's protocol: the answers
// (checked against Hamlib's own client, rigctl -m 2), silence, tuning the
// simulated radio (and what is refused), and clients that misbehave.
#include "fakelink.h"
#include "form1.h"
#include "ft1000dtuning.h"
#include "radio.h"
#include "serialpollsource.h"
#include "qtseriallink.h"
#include "rigctld.h"
#include "rigcommands.h"
#include "rigserver.h"
#include "serving.h"
#include "simradio.h"
#include "station.h"

#include <QLabel>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

RadioStatus radioOn(double mhz, const QString &mode)
{
    RadioStatus status;
    status.frequencyMHz = mhz;
    status.mode = mode;
    status.modeClass = mode == u"CW" ? kModeCw : kModeNotCw;
    return status;
}

// rigctl -m 2 against the server, run while the event loop serves it.
QString rigctl(quint16 port, const QStringList &commands, int *exitCode = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("rigctl"), QStringList{QStringLiteral("-m"), QStringLiteral("2"),
                                                        QStringLiteral("-r"),
                                                        QStringLiteral("127.0.0.1:%1").arg(port)}
                                                + commands);
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 15000)) {
        process.kill();
        process.waitForFinished();
    }
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromLatin1(process.readAllStandardOutput());
}

// A client of our own: sends a line, returns what came back once `lines`
// lines are in, while the ticks (when given) go on.
struct Client
{
    QTcpSocket socket;
    bool open(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(5000);
    }
    QByteArray ask(const QByteArray &line, int lines = 1, const std::function<void()> &tick = {})
    {
        socket.write(line + '\n');
        QByteArray got;
        (void)QTest::qWaitFor([&] {
            if (tick)
                tick();
            got += socket.readAll();
            return got.count('\n') >= lines || socket.state() != QAbstractSocket::ConnectedState;
        }, 10000);
        return got;
    }
};

} // namespace

class TestServe : public QObject
{
    Q_OBJECT

private slots:
    void answersFromTheLastStatus_data();
    void answersFromTheLastStatus();
    void answersAsRigctldDoes();
    void hamlibsClientReadsThrough();
    void silenceIsNotHidden();
    void addressesAsTyped_data();
    void addressesAsTyped();
    void tuningCommandsAsHamlibSendsThem_data();
    void tuningCommandsAsHamlibSendsThem();
    void modeCommands_data();
    void modeCommands();
    void simulatorIgnoresWhatTheRadioCannotDo();
    void tunesTheSimulatedRadio();
    void takenPortIsSaid();
    void tunesThroughRigctld();
    void badClientsAreDropped();
    void readmeListsTheCommands();
};

void TestServe::answersFromTheLastStatus_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("answer");
    // Forms as rigctld 4.5.4 answers them (-m 1003 on the simulated radio).
    QTest::newRow("f") << QByteArray("f") << QByteArray("14074000\n");
    QTest::newRow("\\get_freq") << QByteArray("\\get_freq") << QByteArray("14074000\n");
    QTest::newRow("m") << QByteArray("m") << QByteArray("USB\n2400\n");
    QTest::newRow("v") << QByteArray("v") << QByteArray("VFOA\n");
    QTest::newRow("t") << QByteArray("t") << QByteArray("0\n");
    QTest::newRow("s") << QByteArray("s") << QByteArray("0\nVFOA\n");
    QTest::newRow("\\chk_vfo") << QByteArray("\\chk_vfo") << QByteArray("0\n");
    QTest::newRow("\\get_powerstat") << QByteArray("\\get_powerstat") << QByteArray("1\n");
    QTest::newRow("\\get_lock_mode") << QByteArray("\\get_lock_mode") << QByteArray("0\nRPRT 0\n");
    QTest::newRow("+f") << QByteArray("+f") << QByteArray("get_freq:\nFrequency: 14074000\nRPRT 0\n");
    QTest::newRow(";m") << QByteArray(";m") << QByteArray("get_mode:;Mode: USB;Passband: 2400;RPRT 0\n");
    QTest::newRow("+s") << QByteArray("+s") << QByteArray("get_split_vfo:\nSplit: 0\nTX VFO: VFOA\nRPRT 0\n");
    QTest::newRow("+\\chk_vfo") << QByteArray("+\\chk_vfo") << QByteArray("ChkVFO: 0\n");
    QTest::newRow("f with CR LF") << QByteArray("f\r") << QByteArray("14074000\n");
    // Settings without leave to tune, the transmitter always.
    QTest::newRow("F") << QByteArray("F 7040000") << QByteArray("RPRT -9\n");
    QTest::newRow("+F") << QByteArray("+F 7040000") << QByteArray("set_freq: 7040000\nRPRT -9\n");
    QTest::newRow("M") << QByteArray("M CW 500") << QByteArray("RPRT -9\n");
    QTest::newRow("T 1") << QByteArray("T 1") << QByteArray("RPRT -9\n");
    QTest::newRow("\\set_ptt 1") << QByteArray("\\set_ptt 1") << QByteArray("RPRT -9\n");
    QTest::newRow("G TUNE") << QByteArray("G TUNE") << QByteArray("RPRT -9\n");
    QTest::newRow("\\send_morse") << QByteArray("\\send_morse CQ") << QByteArray("RPRT -9\n");
    // Garbage gets an error, never silence.
    QTest::newRow("F abc") << QByteArray("F abc") << QByteArray("RPRT -1\n");
    QTest::newRow("F") << QByteArray("F") << QByteArray("RPRT -1\n");
    QTest::newRow("f VFOA") << QByteArray("f VFOA") << QByteArray("RPRT -1\n");
    QTest::newRow("xyz") << QByteArray("xyz") << QByteArray("RPRT -11\n");
    QTest::newRow("\\bogus") << QByteArray("\\bogus") << QByteArray("RPRT -11\n");
    QTest::newRow("bytes") << QByteArray("\x01\xff\x80") << QByteArray("RPRT -11\n");
    QTest::newRow("empty") << QByteArray("") << QByteArray("");
}

void TestServe::answersFromTheLastStatus()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, answer);
    ServedRadio radio;
    radio.status = radioOn(14.074, QStringLiteral("USB"));
    const CommandAnswer got = answerLine(line, radio);
    QCOMPARE(got.text, answer);
    QVERIFY(!got.tune);
}

void TestServe::answersAsRigctldDoes()
{
    // The same radio through rigctld -m 1003 (Hamlib's FT-1000D driver) and
    // through the server: the same answers, line for line, in both forms.
    SimRadio sim;
    REQUIRE_RUNNING(sim);
    QVERIFY(sim.command(QStringLiteral("freq 14.074")));
    Rigctld daemon(QStringLiteral("1003"), {QStringLiteral("-r"), sim.path(), QStringLiteral("-s"), QStringLiteral("4800")});
    REQUIRE_RUNNING(daemon);
    Client rigctld;
    QVERIFY(rigctld.open(daemon.port()));
    ServedRadio radio;
    radio.status = radioOn(14.074, QStringLiteral("USB"));
    for (const char *line : {"f", "m", "v", "t", "s", "\\get_freq", "\\chk_vfo", "\\get_powerstat",
                             "\\get_lock_mode", "+f", "+m", ";m", "+s", "+v", "+t", "+\\get_powerstat",
                             "+\\chk_vfo"}) {
        const QByteArray ours = answerLine(line, radio).text;
        QCOMPARE(rigctld.ask(line, int(ours.count('\n'))), ours);
    }
}

void TestServe::hamlibsClientReadsThrough()
{
    RigServer server;
    QString problem;
    QVERIFY2(server.listen({QHostAddress(QHostAddress::LocalHost), 0}, &problem), qPrintable(problem));
    server.setRadio(radioOn(7.0255, QStringLiteral("CW")));
    int exitCode = -1;
    // Hamlib's client opens (\chk_vfo, \dump_state, v, f, s, m, \get_powerstat) and reads.
    const QString out = rigctl(server.address().port, {"f", "m", "v", "t", "s"}, &exitCode);
    QCOMPARE(exitCode, 0);
    QCOMPARE(out, QStringLiteral("7025500\nCW\n2400\nVFOA\n0\n0\nVFOA\n"));
    // Its extended form and refused PTT: the error is Hamlib's own words.
    const QString refused = rigctl(server.address().port, {"T", "1"}, &exitCode);
    QVERIFY2(refused.contains(QStringLiteral("Command rejected by the rig")), qPrintable(refused));
    QTRY_COMPARE(server.clientCount(), 0);
}

void TestServe::silenceIsNotHidden()
{
    ServedRadio radio;  // not heard
    for (const char *line : {"f", "m", "v", "t", "s", "\\get_powerstat"})
        QCOMPARE(answerLine(line, radio).text, QByteArray("RPRT -5\n"));
    QCOMPARE(answerLine("+f", radio).text, QByteArray("get_freq:\nRPRT -5\n"));
    radio.tuningAllowed = true;
    QCOMPARE(answerLine("F 7040000", radio).text, QByteArray("RPRT -5\n"));
    // What a client needs to open is answered all the same.
    QCOMPARE(answerLine("\\chk_vfo", radio).text, QByteArray("0\n"));
    QVERIFY(answerLine("\\dump_state", radio).text.endsWith("done\n"));

    RigServer server;
    QString problem;
    QVERIFY2(server.listen({QHostAddress(QHostAddress::LocalHost), 0}, &problem), qPrintable(problem));
    int exitCode = 0;
    const QString out = rigctl(server.address().port, {"f"}, &exitCode);
    QVERIFY2(!out.contains(QStringLiteral("14")), qPrintable(out));
}

void TestServe::addressesAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("served");  // empty: refused
    QTest::newRow("4532") << "4532" << "127.0.0.1:4532";
    QTest::newRow("0.0.0.0:4533") << "0.0.0.0:4533" << "0.0.0.0:4533";
    QTest::newRow("[::1]:4532") << "[::1]:4532" << "[::1]:4532";
    QTest::newRow("localhost:4532") << "localhost:4532" << "127.0.0.1:4532";
    QTest::newRow("0") << "0" << "";
    QTest::newRow("65536") << "65536" << "";
    QTest::newRow("shack:4532") << "shack:4532" << "";
    QTest::newRow(":4532") << ":4532" << "";
    QTest::newRow("4532x") << "4532x" << "";
}

void TestServe::addressesAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, served);
    QString problem;
    const std::optional<ServeAddress> address = readServeAddress(typed, &problem);
    QCOMPARE(address ? address->text() : QString(), served);
    if (!address)
        QVERIFY2(problem.contains(typed.trimmed()), qPrintable(problem));
}

void TestServe::tuningCommandsAsHamlibSendsThem_data()
{
    QTest::addColumn<qlonglong>("hz");
    QTest::addColumn<QByteArray>("command");  // hex; empty: the radio cannot tune there
    QTest::addColumn<double>("tunedHz");      // what the simulated radio is then tuned to
    // VFO A's frequency in 10 Hz units, eight packed BCD digits, the least
    // significant pair first, opcode 0x0A last (Hamlib's ft1000d.c).
    QTest::newRow("14.074 MHz") << 14074000LL << QByteArray("00 74 40 01 0a") << 14074000.0;
    QTest::newRow("7.0255 MHz") << 7025500LL << QByteArray("502570000a") << 7025500.0;
    QTest::newRow("100 kHz, the lowest") << 100000LL << QByteArray("000001000a") << 100000.0;
    QTest::newRow("30 MHz, the highest") << 30000000LL << QByteArray("000000030a") << 30000000.0;
    QTest::newRow("10 Hz steps: 21.074 995 MHz") << 21074995LL << QByteArray("00 75 10 02 0a") << 21075000.0;
    QTest::newRow("99.99 kHz") << 99990LL << QByteArray() << 0.0;
    QTest::newRow("30.00001 MHz") << 30000010LL << QByteArray() << 0.0;
}

void TestServe::tuningCommandsAsHamlibSendsThem()
{
    QFETCH(qlonglong, hz);
    QFETCH(QByteArray, command);
    QFETCH(double, tunedHz);
    const QByteArray expected = QByteArray::fromHex(command.replace(' ', ""));
    QCOMPARE(frequencyCommand(hz).value_or(QByteArray()), expected);

    // The serial source writes it and nothing else, and only what the radio can tune.
    FakeLink link;
    SerialPollSource source(link, QStringLiteral("fake"));
    source.open();
    TuneRequest request;
    request.frequencyHz = hz;
    QCOMPARE(source.tune(request), expected.isEmpty() ? hamlib::kInvalid : hamlib::kOk);
    QCOMPARE(link.written, expected);

    // The simulated radio takes it as the FT-1000D does.
    if (expected.isEmpty())
        return;
    sim::Radio radio(sim::Tuning{}, sim::Nanos{0}, false, sim::Log{});
    radio.receive(reinterpret_cast<const std::uint8_t *>(expected.constData()), std::size_t(expected.size()),
                  sim::Nanos{0});
    QCOMPARE(radio.tuning.frequencyHz, tunedHz);
    QCOMPARE(radio.counters.tunings, 1ULL);
}

void TestServe::modeCommands_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("command");  // hex; empty: the radio has no such mode
    QTest::addColumn<QString>("simMode");     // the simulated radio's record then
    // "OP Mode Set", 0x0C, the selection in P4 (FT1000D_NATIVE_MODE_SET_*).
    QTest::newRow("LSB") << "LSB" << QByteArray("000000000c") << "lsb";
    QTest::newRow("USB") << "USB" << QByteArray("000000010c") << "usb";
    QTest::newRow("CW") << "CW" << QByteArray("000000020c") << "cw";
    QTest::newRow("AM") << "AM" << QByteArray("000000040c") << "am";
    QTest::newRow("FM") << "FM" << QByteArray("000000060c") << "fm";
    QTest::newRow("RTTY") << "RTTY" << QByteArray("000000080c") << "rtty";
    QTest::newRow("RTTYR") << "RTTYR" << QByteArray("000000090c") << "rtty";
    QTest::newRow("PKTLSB") << "PKTLSB" << QByteArray("0000000a0c") << "pkt";
    QTest::newRow("PKTFM") << "PKTFM" << QByteArray("0000000b0c") << "pkt";
    QTest::newRow("PKTUSB") << "PKTUSB" << QByteArray() << "";
    QTest::newRow("CWR") << "CWR" << QByteArray() << "";
    QTest::newRow("WFM") << "WFM" << QByteArray() << "";
}

void TestServe::modeCommands()
{
    QFETCH(QString, mode);
    QFETCH(QByteArray, command);
    QFETCH(QString, simMode);
    const QByteArray expected = QByteArray::fromHex(command);
    QCOMPARE(modeCommand(mode).value_or(QByteArray()), expected);
    if (expected.isEmpty())
        return;
    sim::Radio radio(sim::Tuning{}, sim::Nanos{0}, false, sim::Log{});
    radio.receive(reinterpret_cast<const std::uint8_t *>(expected.constData()), std::size_t(expected.size()),
                  sim::Nanos{0});
    QCOMPARE(QString::fromStdString(sim::modeName(radio.tuning.mode)), simMode);
}

void TestServe::simulatorIgnoresWhatTheRadioCannotDo()
{
    sim::Radio radio(sim::Tuning{}, sim::Nanos{0}, false, sim::Log{});
    const sim::Tuning before = radio.tuning;
    // Digits that are no BCD, 40 MHz, mode selection 07, and the sub VFO's USB (0x81).
    const QByteArray commands = QByteArray::fromHex("0a0000000a" "000000040a" "000000070c" "000000810c");
    radio.receive(reinterpret_cast<const std::uint8_t *>(commands.constData()), std::size_t(commands.size()),
                  sim::Nanos{0});
    QCOMPARE(radio.tuning.frequencyHz, before.frequencyHz);
    QCOMPARE(radio.tuning.mode, before.mode);
    QCOMPARE(radio.counters.tunings, 0ULL);
    QCOMPARE(radio.counters.ignoredCommands, 4ULL);
    QCOMPARE(radio.line.pending(), std::size_t(0));  // and answers none of them
}

void TestServe::tunesTheSimulatedRadio()
{
    SimRadio sim;
    REQUIRE_RUNNING(sim);
    QVERIFY(sim.command(QStringLiteral("freq 14.25")));
    StationOn<QtSerialLink> station(sim.path(), StationOn<QtSerialLink>::Start::WithPort);
    QVERIFY(station.started);
    Serving &serving = station.form->serving();
    QVERIFY(serving.serve({QHostAddress(QHostAddress::LocalHost), 0}));
    const auto tick = [&] { tickAndShow(*station.form); };
    QVERIFY(station.tickUntil(QStringLiteral("14.25000")));

    Client client;
    QVERIFY(client.open(serving.server().address().port));
    // The window says where it serves and that one program reads.
    const QString where = serving.server().address().text();
    auto *serveLine = station.form->findChild<QLabel *>(QStringLiteral("lblServe"));
    QVERIFY(serveLine);
    QTRY_COMPARE(serveLine->text(), QStringLiteral("Serving on %1: 1 program reading").arg(where));
    QVERIFY(serveLine->isVisibleTo(station.form.get()));
    // Not allowed: refused, and nothing reaches the radio.
    QCOMPARE(client.ask("F 7040000", 1, tick), QByteArray("RPRT -9\n"));
    QCOMPARE(client.ask("M CW 0", 1, tick), QByteArray("RPRT -9\n"));
    QVERIFY(station.readout->isReadOnly());

    serving.allowTuning(true);
    QVERIFY(!station.readout->isReadOnly());
    QCOMPARE(client.ask("F 7040000", 1, tick), QByteArray("RPRT 0\n"));
    // Answered once the radio was read as tuned: the next read says so.
    QCOMPARE(client.ask("f", 1, tick), QByteArray("7040000\n"));
    QCOMPARE(client.ask("+M CW 0", 2, tick), QByteArray("set_mode: CW 0\nRPRT 0\n"));
    QCOMPARE(client.ask("m", 2, tick), QByteArray("CW\n2400\n"));
    // What the radio cannot do, and the transmitter, are refused.
    QCOMPARE(client.ask("F 40000000", 1, tick), QByteArray("RPRT -1\n"));
    QCOMPARE(client.ask("F 99000", 1, tick), QByteArray("RPRT -1\n"));
    QCOMPARE(client.ask("M PKTUSB 0", 1, tick), QByteArray("RPRT -1\n"));
    QCOMPARE(client.ask("T 1", 1, tick), QByteArray("RPRT -9\n"));
    QCOMPARE(client.ask("\\set_ptt 1", 1, tick), QByteArray("RPRT -9\n"));

    const QString status = sim.ask(QStringLiteral("status"));
    QVERIFY2(status.contains(QStringLiteral("freq=7.040000 mode=cw")), qPrintable(status));
    // Two tunings reached the radio, and no command it does not know (no PTT).
    QVERIFY2(status.contains(QStringLiteral("tunings=2")), qPrintable(status));
    QVERIFY2(status.contains(QStringLiteral("ignored=0")), qPrintable(status));

    // The operator's own typing, through the readout.
    station.readout->setFocus();
    station.readout->selectAll();
    QTest::keyClicks(station.readout, QStringLiteral("14.074"));
    QTest::keyClick(station.readout, Qt::Key_Return);
    QVERIFY(station.tickUntil(QStringLiteral("14.07400")));
    station.readout->selectAll();
    QTest::keyClicks(station.readout, QStringLiteral("40"));
    QTest::keyClick(station.readout, Qt::Key_Return);
    tick();
    auto *line = station.form->findChild<QLabel *>(QStringLiteral("lblServe"));
    QVERIFY(line);
    QTRY_VERIFY2(serving.lineText().contains(QStringLiteral("cannot tune")), qPrintable(serving.lineText()));
    // Escape gives up an entry: the readout shows the radio again.
    QTest::keyClicks(station.readout, QStringLiteral("3.5"));
    QVERIFY(station.readout->isModified());
    QTest::keyClick(station.readout, Qt::Key_Escape);
    QCOMPARE(station.readout->text(), QStringLiteral("14.07400"));

    // Without leave the readout is read-only: typed keys change nothing.
    serving.allowTuning(false);
    QVERIFY(station.readout->isReadOnly());
    const QString before = station.readout->text();
    QTest::keyClicks(station.readout, QStringLiteral("3.5"));
    QCOMPARE(station.readout->text(), before);
}

void TestServe::takenPortIsSaid()
{
    QTcpServer other;  // a rigctld, or a second Tunemark, already there
    QVERIFY(other.listen(QHostAddress::LocalHost, 0));
    const ServeAddress taken{QHostAddress(QHostAddress::LocalHost), other.serverPort()};
    RigServer server;
    QString problem;
    QVERIFY(!server.listen(taken, &problem));
    QVERIFY2(problem.contains(taken.text()) && problem.contains(QStringLiteral("another program already listens"))
                 && problem.contains(QStringLiteral("--serve %1").arg(taken.port + 1)),
             qPrintable(problem));

    // The window goes on without serving and says so on its line.
    StationOn<FakeLink> station(QStringLiteral("1"), StationOn<FakeLink>::Start::WithPort);
    QVERIFY(station.started);
    Serving &serving = station.form->serving();
    QVERIFY(!serving.serve(taken));
    QVERIFY(!serving.isServing());
    auto *line = station.form->findChild<QLabel *>(QStringLiteral("lblServe"));
    QCOMPARE(line->text(), QStringLiteral("Not serving: %1 is taken or not this machine's").arg(taken.text()));
    QVERIFY(line->toolTip().contains(QStringLiteral("another program already listens")));
}

void TestServe::tunesThroughRigctld()
{
    // The window following Hamlib's dummy radio through rigctld: a client's
    // F and M go on as rigctld's own F and M, and the next read shows them.
    Rigctld daemon(QStringLiteral("1"));
    REQUIRE_RUNNING(daemon);
    StationOn<QtSerialLink> station(QStringLiteral("127.0.0.1:%1").arg(daemon.port()),
                                    StationOn<QtSerialLink>::Start::WithPort);
    QVERIFY(station.started);
    Serving &serving = station.form->serving();
    QVERIFY(serving.serve({QHostAddress(QHostAddress::LocalHost), 0}));
    serving.allowTuning(true);
    const auto tick = [&] { tickAndShow(*station.form); };
    QVERIFY(station.tickUntil(QStringLiteral("145.0000")));  // the dummy starts on 145 MHz

    Client client;
    QVERIFY(client.open(serving.server().address().port));
    QCOMPARE(client.ask("F 14074000", 1, tick), QByteArray("RPRT 0\n"));
    QCOMPARE(client.ask("M PKTUSB 0", 1, tick), QByteArray("RPRT 0\n"));
    QCOMPARE(client.ask("m", 2, tick).split('\n').first(), QByteArray("PKTUSB"));
    QCOMPARE(client.ask("f", 1, tick), QByteArray("14074000\n"));
    QVERIFY(station.tickUntil(QStringLiteral("14.07400")));
    QCOMPARE(client.ask("T 1", 1, tick), QByteArray("RPRT -9\n"));
    QCOMPARE(client.ask("t", 1, tick), QByteArray("0\n"));
}

void TestServe::badClientsAreDropped()
{
    RigServer server;
    QString problem;
    QVERIFY2(server.listen({QHostAddress(QHostAddress::LocalHost), 0}, &problem), qPrintable(problem));
    server.setRadio(radioOn(14.074, QStringLiteral("USB")));
    const quint16 port = server.address().port;

    // A line longer than 1 KiB drops its client; one of exactly 1 KiB is answered.
    Client exact;
    QVERIFY(exact.open(port));
    QCOMPARE(exact.ask("f" + QByteArray(RigServer::kMaxLineLength - 1, ' ')), QByteArray("14074000\n"));
    Client longLine;
    QVERIFY(longLine.open(port));
    longLine.socket.write(QByteArray(RigServer::kMaxLineLength + 100, 'f'));
    QTRY_COMPARE_WITH_TIMEOUT(longLine.socket.state(), QAbstractSocket::UnconnectedState, 5000);
    Client endless;
    QVERIFY(endless.open(port));
    endless.socket.write(QByteArray(4 * 1024, 'x') + '\n');
    QTRY_COMPARE_WITH_TIMEOUT(endless.socket.state(), QAbstractSocket::UnconnectedState, 5000);
    QTRY_COMPARE(server.clientCount(), 1);

    // At most 32 at once: the 33rd is closed at once, the others go on.
    std::vector<std::unique_ptr<Client>> many;
    for (int i = 1; i < RigServer::kMaxClients; ++i) {
        many.push_back(std::make_unique<Client>());
        QVERIFY(many.back()->open(port));
    }
    QTRY_COMPARE(server.clientCount(), RigServer::kMaxClients);
    Client extra;
    QVERIFY(extra.open(port));  // the kernel takes it; the server closes it
    QTRY_COMPARE_WITH_TIMEOUT(extra.socket.state(), QAbstractSocket::UnconnectedState, 5000);
    QCOMPARE(server.clientCount(), RigServer::kMaxClients);
    QCOMPARE(many.back()->ask("f"), QByteArray("14074000\n"));
    many.clear();
    QTRY_COMPARE(server.clientCount(), 1);

    // A client that asks and never reads its answers is dropped once they
    // pass 64 KiB unsent, whatever the kernel's buffers took first.
    Client deaf;
    QVERIFY(deaf.open(port));
    deaf.socket.setReadBufferSize(1);
    QByteArray flood;
    for (int i = 0; i < 2000; ++i)
        flood += "\\dump_state\n";
    for (int round = 0; round < 50 && deaf.socket.state() == QAbstractSocket::ConnectedState; ++round) {
        deaf.socket.write(flood);
        QTest::qWait(20);
    }
    QTRY_COMPARE_WITH_TIMEOUT(server.clientCount(), 1, 10000);
    // The well-behaved one was served throughout.
    QCOMPARE(exact.ask("m", 2), QByteArray("USB\n2400\n"));
}

void TestServe::readmeListsTheCommands()
{
    // The README's table is the one the server's own table makes.
    QFile readme(QStringLiteral(TUNEMARK_SOURCE_DIR "/README.md"));
    QVERIFY2(readme.open(QIODevice::ReadOnly), qPrintable(readme.fileName()));
    const QByteArray table = rigCommandTableMarkdown();
    QVERIFY2(readme.readAll().contains(table), table.constData());
}

QTEST_MAIN(TestServe)
#include "tst_serve.moc"
