// Sharing the radio with other programs over rigctld's protocol: the answers
// (checked against Hamlib's own client, rigctl -m 2), silence, tuning the
// simulated radio (and what is refused), and clients that misbehave.
#include "clientsocket.h"
#include "fakelink.h"
#include "form1.h"
#include "ft1000d.h"
#include "radio.h"
#include "serialpollsource.h"
#include "qtseriallink.h"
#include "rigctld.h"
#include "rigclient.h"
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

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace {

RadioStatus radioOn(double mhz, const QString &mode)
{
    RadioStatus status;
    status.frequencyMHz = mhz;
    status.mode = mode;
    status.modeClass = mode == u"CW" ? kModeCw : kModeNotCw;
    return status;
}

// The transmitter as ft1000d-sim's console sets it: "split on|off", "vfob
// MHZ MODE" (where a split radio sends), "clar HZ rx|tx|both|off", "tx on|off".
struct SimTransmitter
{
    bool split = false;
    double vfobMHz = 0;
    QString vfobMode;
    int clarifierHz = 0;
    QString clarifierShifts = QStringLiteral("off");
    bool transmitting = false;

    QStringList commands() const
    {
        return {QStringLiteral("split %1").arg(split ? u"on" : u"off"),
                QStringLiteral("vfob %1 %2").arg(vfobMHz, 0, 'f', 6).arg(vfobMode.toLower()),
                QStringLiteral("clar %1 %2").arg(clarifierHz).arg(clarifierShifts),
                QStringLiteral("tx %1").arg(transmitting ? u"on" : u"off")};
    }
    // What a source that reads the flags, VFO B and the clarifier hands on.
    Transmitter transmitter(const RadioStatus &listening) const
    {
        Transmitter t;
        t.split = split;
        t.transmitting = transmitting;
        t.clarifierHz = clarifierShifts == u"off" ? 0 : clarifierHz;
        t.receiveClarifier = clarifierShifts == u"rx" || clarifierShifts == u"both";
        t.transmitClarifier = clarifierShifts == u"tx" || clarifierShifts == u"both";
        t.frequencyMHz = split ? vfobMHz : listening.frequencyMHz + (t.transmitClarifier ? t.clarifierHz / 1e6 : 0.0);
        t.mode = split ? vfobMode : listening.mode;
        return t;
    }
};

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
    // Sends the lines and ends the client's side of the connection, as
    // nc -N does; returns all that comes back until the server closes.
    QByteArray sendAndEnd(const QByteArray &lines, const std::function<void()> &tick = {})
    {
        socket.write(lines);
        socket.waitForBytesWritten(5000);
#ifdef Q_OS_WIN
        ::shutdown(SOCKET(socket.socketDescriptor()), SD_SEND);
#else
        ::shutdown(int(socket.socketDescriptor()), SHUT_WR);
#endif
        QByteArray got;
        (void)QTest::qWaitFor([&] {
            if (tick)
                tick();
            got += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        }, 10000);
        return got + socket.readAll();
    }
};

// A connection without a descriptor: the test puts in what the client sends,
// and the kernel takes all of the answers, or none (a client that never reads).
class ScriptedSocket final : public ClientSocket
{
public:
    explicit ScriptedSocket(bool reads) : ClientSocket(-1, 16 * 1024, nullptr), m_reads(reads) {}
    QByteArray incoming;

protected:
    qint64 receiveSome(char *into, qint64 size) override
    {
        if (incoming.isEmpty())
            return kWouldBlock;
        const qint64 taken = qMin<qint64>(size, incoming.size());
        std::memcpy(into, incoming.constData(), size_t(taken));
        incoming.remove(0, taken);
        return taken;
    }
    qint64 sendSome(const char *, qint64 size) override { return m_reads ? size : 0; }

private:
    bool m_reads;
};

// The client that holds a tuning, once its line has been read.
RigClient *tuningClient(RigServer &server)
{
    for (RigClient *client : server.findChildren<RigClient *>())
        if (client->tuning())
            return client;
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(SimTransmitter)

class TestServe : public QObject
{
    Q_OBJECT

private slots:
    void answersFromTheLastStatus_data();
    void answersFromTheLastStatus();
    void answersAsRigctldDoes();
    void answersFromTheTransmitter_data();
    void answersFromTheTransmitter();
    void answersAsRigctldDoesWithSplit_data();
    void answersAsRigctldDoesWithSplit();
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
    void unsentAnswersBoundTheClient_data();
    void unsentAnswersBoundTheClient();
    void halfClosedClientIsAnswered_data();
    void halfClosedClientIsAnswered();
    void halfClosedClientTunes();
    void leaveWithdrawnWhileATuningWaits();
    void partialLinesAreClosedQuietClientsKept();
    void tuningAnsweredOnceShown_data();
    void tuningAnsweredOnceShown();
    void readAfterSetOnASlowRadio();
    void passbandsAsRigctldGives_data();
    void passbandsAsRigctldGives();
    void refusedSettingIsSaid_data();
    void refusedSettingIsSaid();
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
    // The reads rigctld answers for this radio: the clarifier (off), the
    // transmit side with split off, the VFOs.
    QTest::newRow("j") << QByteArray("j") << QByteArray("0\n");
    QTest::newRow("z") << QByteArray("z") << QByteArray("0\n");
    QTest::newRow("+j") << QByteArray("+j") << QByteArray("get_rit:\nRIT: 0\nRPRT 0\n");
    QTest::newRow("+z") << QByteArray("+z") << QByteArray("get_xit:\nXIT: 0\nRPRT 0\n");
    QTest::newRow("i") << QByteArray("i") << QByteArray("0\n");
    QTest::newRow("\\get_split_freq") << QByteArray("\\get_split_freq") << QByteArray("0\n");
    QTest::newRow("+i") << QByteArray("+i") << QByteArray("get_split_freq:\nTX Frequency: 0\nRPRT 0\n");
    QTest::newRow("x") << QByteArray("x") << QByteArray("\n0\n");
    QTest::newRow("\\get_split_mode") << QByteArray("\\get_split_mode") << QByteArray("\n0\n");
    QTest::newRow(";x") << QByteArray(";x") << QByteArray("get_split_mode:;TX Mode: ;TX Passband: 0;RPRT 0\n");
    QTest::newRow("\\get_vfo_info VFOA") << QByteArray("\\get_vfo_info VFOA") << QByteArray("14074000\nUSB\n2400\n0\n0\n");
    QTest::newRow("+\\get_vfo_info VFOB") << QByteArray("+\\get_vfo_info VFOB")
        << QByteArray("get_vfo_info: VFOB\nFreq: 14074000\nMode: USB\nWidth: 2400\nSplit: 0\nSatMode: 0\nRPRT 0\n");
    QTest::newRow("\\get_vfo_info") << QByteArray("\\get_vfo_info") << QByteArray("RPRT -1\n");
    QTest::newRow("\\get_vfo_list") << QByteArray("\\get_vfo_list") << QByteArray("VFOA VFOB \0\n", 12);
    QTest::newRow(";\\get_vfo_list") << QByteArray(";\\get_vfo_list") << QByteArray("get_vfo_list:;VFOs: VFOA VFOB \x01\nRPRT 0\n");
    // The rig information's CRC-32, of the text above it, is rigctld's for this block.
    QTest::newRow("\\get_rig_info") << QByteArray("\\get_rig_info")
        << QByteArray("VFO=VFOA Freq=14074000 Mode=USB Width=2400 RX=1 TX=1\n"
                      "VFO=VFOB Freq=14074000 Mode=USB Width=2400 RX=0 TX=0\n"
                      "Split=0 SatMode=0\nRig=FT-1000D\nApp=Hamlib\nVersion=20210506 1.0.0\nCRC=0x84727df3\n\n");
    // Settings that change nothing: RPRT 0, and nothing for the radio.
    QTest::newRow("V VFOA") << QByteArray("V VFOA") << QByteArray("RPRT 0\n");
    QTest::newRow("V currVFO") << QByteArray("V currVFO") << QByteArray("RPRT 0\n");
    QTest::newRow("+V VFOA") << QByteArray("+V VFOA") << QByteArray("set_vfo: VFOA\nRPRT 0\n");
    QTest::newRow("S 0 VFOA") << QByteArray("S 0 VFOA") << QByteArray("RPRT 0\n");
    QTest::newRow("T 0") << QByteArray("T 0") << QByteArray("RPRT 0\n");
    QTest::newRow("\\set_ptt 0") << QByteArray("\\set_ptt 0") << QByteArray("RPRT 0\n");
    // Settings that would change something stay refused.
    QTest::newRow("V VFOB") << QByteArray("V VFOB") << QByteArray("RPRT -9\n");
    QTest::newRow("S 1 VFOB") << QByteArray("S 1 VFOB") << QByteArray("RPRT -9\n");
    QTest::newRow("S 0 VFOB") << QByteArray("S 0 VFOB") << QByteArray("RPRT -9\n");
    // Garbage gets an error, never silence.
    QTest::newRow("F 0") << QByteArray("F 0") << QByteArray("RPRT -1\n");
    QTest::newRow("F -7040000") << QByteArray("F -7040000") << QByteArray("RPRT -1\n");
    QTest::newRow("M CW abc") << QByteArray("M CW abc") << QByteArray("RPRT -1\n");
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
    // With split off Tunemark does not read VFO B and shows it as VFO A: the
    // simulated radio's VFO B is set there, as an operator's often is.
    QVERIFY(sim.command(QStringLiteral("vfob 14.074 usb")));
    Rigctld daemon(QStringLiteral("1003"), {QStringLiteral("-r"), sim.path(), QStringLiteral("-s"), QStringLiteral("4800")});
    REQUIRE_RUNNING(daemon);
    Client rigctld;
    QVERIFY(rigctld.open(daemon.port()));
    ServedRadio radio;
    radio.status = radioOn(14.074, QStringLiteral("USB"));
    for (const char *line : {"f", "m", "v", "t", "s", "\\get_freq", "\\chk_vfo", "\\get_powerstat",
                             "\\get_lock_mode", "+f", "+m", ";m", "+s", "+v", "+t", "+\\get_powerstat",
                             "j", "z", "+j", ";z", "i", "x", "+i", "+x", "|x", "\\get_split_freq",
                             "\\get_split_mode", "\\get_vfo_info VFOA", "+\\get_vfo_info VFOA",
                             ";\\get_vfo_info VFOB", "\\get_vfo_list", "+\\get_vfo_list", ";\\get_vfo_list",
                             "\\get_rig_info", "+\\get_rig_info", "V VFOA", "+V VFOA", "S 0 VFOA",
                             "+S 0 VFOA", "T 0", "+T 0",
                             // Last: after it rigctld 4.5.4 answers every line in the extended form.
                             "+\\chk_vfo"}) {
        const QByteArray ours = answerLine(line, radio).text;
        QCOMPARE(rigctld.ask(line, int(ours.count('\n'))), ours);
    }
}

void TestServe::answersFromTheTransmitter_data()
{
    QTest::addColumn<SimTransmitter>("sim");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("answer");
    // rigctld 4.5.4 -m 1003 on ft1000d-sim at 14.25 MHz USB with these
    // settings gave these answers.
    const SimTransmitter split{true, 14.16, QStringLiteral("LSB"), -500, QStringLiteral("tx"), false};
    QTest::newRow("split: s") << split << QByteArray("s") << QByteArray("1\nVFOB\n");
    QTest::newRow("split: +s") << split << QByteArray("+s") << QByteArray("get_split_vfo:\nSplit: 1\nTX VFO: VFOB\nRPRT 0\n");
    QTest::newRow("split: i") << split << QByteArray("i") << QByteArray("14160000\n");
    QTest::newRow("split: +\\get_split_freq") << split << QByteArray("+\\get_split_freq")
                                                << QByteArray("get_split_freq:\nTX Frequency: 14160000\nRPRT 0\n");
    QTest::newRow("split: x") << split << QByteArray("x") << QByteArray("LSB\n2400\n");
    QTest::newRow("split: \\get_vfo_info VFOA") << split << QByteArray("\\get_vfo_info VFOA")
                                                  << QByteArray("14250000\nUSB\n2400\n1\n0\n");
    QTest::newRow("split: \\get_vfo_info VFOB") << split << QByteArray("\\get_vfo_info VFOB")
                                                  << QByteArray("14160000\nLSB\n2400\n1\n0\n");
    QTest::newRow("split: \\get_rig_info") << split << QByteArray("\\get_rig_info")
        << QByteArray("VFO=VFOA Freq=14250000 Mode=USB Width=2400 RX=1 TX=0\nVFO=VFOB Freq=14160000 Mode=LSB "
                      "Width=2400 RX=0 TX=1\nSplit=1 SatMode=0\nRig=FT-1000D\nApp=Hamlib\nVersion=20210506 1.0.0\n"
                      "CRC=0x3f17a031\n\n");
    QTest::newRow("clarifier -500 tx: z") << split << QByteArray("z") << QByteArray("-500\n");
    QTest::newRow("clarifier -500 tx: j") << split << QByteArray("j") << QByteArray("0\n");
    SimTransmitter rx = split;
    rx.clarifierShifts = QStringLiteral("rx");
    QTest::newRow("clarifier -500 rx: j") << rx << QByteArray("j") << QByteArray("-500\n");
    QTest::newRow("clarifier -500 rx: z") << rx << QByteArray("z") << QByteArray("0\n");
    SimTransmitter both{false, 14.16, QStringLiteral("LSB"), 700, QStringLiteral("both"), false};
    QTest::newRow("split off, clarifier 700 both: j") << both << QByteArray("j") << QByteArray("700\n");
    QTest::newRow("split off, clarifier 700 both: z") << both << QByteArray("z") << QByteArray("700\n");
    QTest::newRow("split off: s") << both << QByteArray("s") << QByteArray("0\nVFOA\n");
    QTest::newRow("split off: i") << both << QByteArray("i") << QByteArray("0\n");
    QTest::newRow("split off: x") << both << QByteArray("x") << QByteArray("\n0\n");
    SimTransmitter sending = split;
    sending.transmitting = true;
    QTest::newRow("transmitting: t") << sending << QByteArray("t") << QByteArray("1\n");
    QTest::newRow("transmitting: T 0 is no change refused") << sending << QByteArray("T 0") << QByteArray("RPRT -9\n");
}

void TestServe::answersFromTheTransmitter()
{
    QFETCH(SimTransmitter, sim);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, answer);
    ServedRadio radio;
    radio.status = radioOn(14.25, QStringLiteral("USB"));
    radio.status->transmitter = sim.transmitter(*radio.status);
    QCOMPARE(answerLine(line, radio).text, answer);
}

void TestServe::answersAsRigctldDoesWithSplit_data()
{
    QTest::addColumn<SimTransmitter>("sim");
    QTest::newRow("split to 14.16 LSB, clarifier -500 on transmit")
        << SimTransmitter{true, 14.16, QStringLiteral("LSB"), -500, QStringLiteral("tx"), false};
    QTest::newRow("split to 14.3 CW, clarifier 1200 on receive, transmitting")
        << SimTransmitter{true, 14.3, QStringLiteral("CW"), 1200, QStringLiteral("rx"), true};
    QTest::newRow("split off, clarifier 700 on both")
        << SimTransmitter{false, 14.16, QStringLiteral("LSB"), 700, QStringLiteral("both"), false};
}

void TestServe::answersAsRigctldDoesWithSplit()
{
    // The simulated radio set from its console, through rigctld -m 1003 and
    // through the server with the transmitter a source reads from it.
    QFETCH(SimTransmitter, sim);
    SimRadio radioSim;
    REQUIRE_RUNNING(radioSim);
    QVERIFY(radioSim.command(QStringLiteral("freq 14.25")));
    for (const QString &command : sim.commands())
        QVERIFY2(radioSim.command(command), qPrintable(command));
    Rigctld daemon(QStringLiteral("1003"), {QStringLiteral("-r"), radioSim.path(), QStringLiteral("-s"), QStringLiteral("4800")});
    REQUIRE_RUNNING(daemon);
    Client rigctld;
    QVERIFY(rigctld.open(daemon.port()));
    ServedRadio radio;
    radio.status = radioOn(14.25, QStringLiteral("USB"));
    radio.status->transmitter = sim.transmitter(*radio.status);
    QList<const char *> lines{"s", "+s", "t", "j", "z", "+j", "i", "x", "+i", "+x", "\\get_split_freq", "\\get_split_mode",
                              "\\get_vfo_info VFOA"};
    // VFO B is read only while split is on.
    if (sim.split)
        lines << "+\\get_vfo_info VFOB" << "\\get_rig_info";
    for (const char *line : lines) {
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

void TestServe::leaveWithdrawnWhileATuningWaits()
{
    RigServer server;
    QString problem;
    QVERIFY2(server.listen({QHostAddress(QHostAddress::LocalHost), 0}, &problem), qPrintable(problem));
    server.setRadio(radioOn(14.074, QStringLiteral("USB")));
    server.setTuningAllowed(true);
    Client client;
    QVERIFY(client.open(server.address().port));
    client.socket.write("F 7040000\n");
    QTRY_VERIFY(server.hasTunings());

    // The operator takes the leave back before the next poll carries it out:
    // nothing goes to the radio, and the client hears that it was refused.
    server.setTuningAllowed(false);
    QVERIFY(!server.takeTuning());
    QVERIFY(!server.hasTunings());
    // The answer goes out with the radio as the tick reads it.
    server.setRadio(radioOn(14.074, QStringLiteral("USB")));
    QTRY_VERIFY(client.socket.canReadLine());
    QCOMPARE(client.socket.readLine(), QByteArray("RPRT -9\n"));

    // Given again, the next tuning is handed to the radio as ever.
    server.setTuningAllowed(true);
    client.socket.write("F 7050000\n");
    QTRY_VERIFY(server.hasTunings());
    const std::optional<TuneRequest> handed = server.takeTuning();
    QVERIFY(handed && handed->frequencyHz);
    QCOMPARE(*handed->frequencyHz, 7050000LL);
    // One at a time: nothing more is handed out while it is being carried out.
    QVERIFY(!server.takeTuning());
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

    // At most 32 at once: with every place taken, the one quiet for longest
    // makes room for a newcomer; the others go on.
    std::vector<std::unique_ptr<Client>> many;
    for (int i = 1; i < RigServer::kMaxClients; ++i) {
        many.push_back(std::make_unique<Client>());
        QVERIFY(many.back()->open(port));
        QCOMPARE(many.back()->ask("f"), QByteArray("14074000\n"));  // in this order
    }
    QTRY_COMPARE(server.clientCount(), RigServer::kMaxClients);
    QCOMPARE(exact.ask("f"), QByteArray("14074000\n"));  // no longer the quietest
    Client extra;
    QVERIFY(extra.open(port));
    QTRY_COMPARE_WITH_TIMEOUT(many.front()->socket.state(), QAbstractSocket::UnconnectedState, 5000);
    QCOMPARE(extra.ask("f"), QByteArray("14074000\n"));
    QCOMPARE(server.clientCount(), RigServer::kMaxClients);
    for (std::size_t i = 1; i < many.size(); ++i)
        QCOMPARE(many[i]->socket.state(), QAbstractSocket::ConnectedState);
    QCOMPARE(many.back()->ask("f"), QByteArray("14074000\n"));
    many.clear();
    extra.socket.abort();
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

void TestServe::unsentAnswersBoundTheClient_data()
{
    QTest::addColumn<bool>("reads");  // the client reads its answers
    QTest::newRow("a client that reads") << true;
    QTest::newRow("a client that never reads") << false;
}

void TestServe::unsentAnswersBoundTheClient()
{
    // The same flood of long answers: a client that reads them is served
    // throughout; one that does not is dropped the moment more than 64 KiB
    // wait for it, and not a line sooner.
    QFETCH(bool, reads);
    ServedRadio radio;
    radio.status = radioOn(14.074, QStringLiteral("USB"));
    auto *socket = new ScriptedSocket(reads);
    RigClient client(socket, radio, RigServer::kPartialLineLimit, nullptr);
    QSignalSpy finished(&client, &RigClient::finished);
    const qint64 answerBytes = dumpState().size();
    qint64 owed = 0;
    for (int line = 0; line < 3 * RigServer::kMaxUnsentBytes / answerBytes && finished.isEmpty(); ++line) {
        socket->incoming = "\\dump_state\n";
        socket->readNow();
        owed += reads ? 0 : answerBytes;
        QCOMPARE(finished.size(), owed > RigServer::kMaxUnsentBytes ? 1 : 0);
    }
    QCOMPARE(finished.size(), reads ? 0 : 1);
}

void TestServe::halfClosedClientIsAnswered_data()
{
    QTest::addColumn<QByteArray>("sent");    // then the client ends its side
    QTest::addColumn<QByteArray>("answers");
    // As rigctld 4.5.4 answers `printf ... | nc -N`.
    QTest::newRow("two lines") << QByteArray("f\nm\n") << QByteArray("14074000\nUSB\n2400\n");
    QTest::newRow("the last line without its end") << QByteArray("f\nm") << QByteArray("14074000\nUSB\n2400\n");
    QTest::newRow("extended") << QByteArray("+f\n") << QByteArray("get_freq:\nFrequency: 14074000\nRPRT 0\n");
    QTest::newRow("quit ends it") << QByteArray("f\nq\nm\n") << QByteArray("14074000\nRPRT 0\n");
    QTest::newRow("nothing") << QByteArray() << QByteArray();
}

void TestServe::halfClosedClientIsAnswered()
{
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, answers);
    RigServer server;
    QString problem;
    QVERIFY2(server.listen({QHostAddress(QHostAddress::LocalHost), 0}, &problem), qPrintable(problem));
    server.setRadio(radioOn(14.074, QStringLiteral("USB")));
    Client client;
    QVERIFY(client.open(server.address().port));
    QCOMPARE(client.sendAndEnd(sent), answers);
    QCOMPARE(client.socket.state(), QAbstractSocket::UnconnectedState);  // closed once answered
    QTRY_COMPARE(server.clientCount(), 0);
}

void TestServe::halfClosedClientTunes()
{
    // A tuning sent that way is carried out and answered, and the read after
    // it sees the radio tuned; then the connection closes.
    SimRadio sim;
    REQUIRE_RUNNING(sim);
    QVERIFY(sim.command(QStringLiteral("freq 14.25")));
    StationOn<QtSerialLink> station(sim.path(), StationOn<QtSerialLink>::Start::WithPort);
    QVERIFY(station.started);
    Serving &serving = station.form->serving();
    QVERIFY(serving.serve({QHostAddress(QHostAddress::LocalHost), 0}));
    serving.allowTuning(true);
    QVERIFY(station.tickUntil(QStringLiteral("14.25000")));
    Client client;
    QVERIFY(client.open(serving.server().address().port));
    const QByteArray got = client.sendAndEnd("F 7040000\nf\n", [&] { tickAndShow(*station.form); });
    QCOMPARE(got, QByteArray("RPRT 0\n7040000\n"));
    const QString status = sim.ask(QStringLiteral("status"));
    QVERIFY2(status.contains(QStringLiteral("freq=7.040000")), qPrintable(status));
}

void TestServe::partialLinesAreClosedQuietClientsKept()
{
    using namespace std::chrono_literals;
    RigServer server;
    server.setPartialLineLimit(300ms);  // 10 s in the program
    QString problem;
    QVERIFY2(server.listen({QHostAddress(QHostAddress::LocalHost), 0}, &problem), qPrintable(problem));
    server.setRadio(radioOn(14.074, QStringLiteral("USB")));
    const quint16 port = server.address().port;

    Client quiet;  // a logger that asks once a minute
    QVERIFY(quiet.open(port));
    Client holding;  // half a line, never ended
    QVERIFY(holding.open(port));
    holding.socket.write("f");
    Client trickling;  // a line answered, then half of the next
    QVERIFY(trickling.open(port));
    QCOMPARE(trickling.ask("f"), QByteArray("14074000\n"));
    trickling.socket.write("m");
    QTRY_COMPARE_WITH_TIMEOUT(holding.socket.state(), QAbstractSocket::UnconnectedState, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(trickling.socket.state(), QAbstractSocket::UnconnectedState, 5000);
    QCOMPARE(quiet.socket.state(), QAbstractSocket::ConnectedState);
    QCOMPARE(quiet.ask("f"), QByteArray("14074000\n"));
    QCOMPARE(server.clientCount(), 1);
}

void TestServe::tuningAnsweredOnceShown_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("code");           // the source's, for the tuning
    QTest::addColumn<double>("shownMHz");    // what the next status read shows
    QTest::addColumn<QString>("shownMode");
    QTest::addColumn<QByteArray>("answer");  // to the tuning, then to the f behind it
    // The radio was on 14.074 MHz USB. RPRT 0 only once a read shows the
    // tuning, at the radio's 10 Hz step and in the modes its record tells
    // apart; a radio that does not show it within a second: RPRT -5.
    QTest::newRow("F, shown") << QByteArray("F 7040000") << 0 << 7.04 << "USB" << QByteArray("RPRT 0\n7040000\n");
    QTest::newRow("F, shown at the 10 Hz step") << QByteArray("F 7040005") << 0 << 7.04001 << "USB"
                                                << QByteArray("RPRT 0\n7040010\n");
    QTest::newRow("F, never shown") << QByteArray("F 7040000") << 0 << 14.074 << "USB" << QByteArray("RPRT -5\n14074000\n");
    QTest::newRow("M CW, shown") << QByteArray("M CW 0") << 0 << 14.074 << "CW" << QByteArray("RPRT 0\n14074000\n");
    QTest::newRow("M RTTYR, shown as RTTY") << QByteArray("M RTTYR 0") << 0 << 14.074 << "RTTY"
                                            << QByteArray("RPRT 0\n14074000\n");
    QTest::newRow("M PKTFM, shown as PKT") << QByteArray("M PKTFM 0") << 0 << 14.074 << "PKT"
                                           << QByteArray("RPRT 0\n14074000\n");
    QTest::newRow("M LSB, never shown") << QByteArray("M LSB 0") << 0 << 14.074 << "USB" << QByteArray("RPRT -5\n14074000\n");
    QTest::newRow("F, the radio cannot") << QByteArray("F 40000000") << -1 << 14.074 << "USB"
                                         << QByteArray("RPRT -1\n14074000\n");
}

void TestServe::tuningAnsweredOnceShown()
{
    QFETCH(QByteArray, line);
    QFETCH(int, code);
    QFETCH(double, shownMHz);
    QFETCH(QString, shownMode);
    QFETCH(QByteArray, answer);
    RigServer server;
    QString problem;
    QVERIFY2(server.listen({QHostAddress(QHostAddress::LocalHost), 0}, &problem), qPrintable(problem));
    server.setTuningAllowed(true);
    server.setRadio(radioOn(14.074, QStringLiteral("USB")));
    Client client;
    QVERIFY(client.open(server.address().port));
    client.socket.write(line + "\nf\n");
    QTRY_VERIFY(tuningClient(server));
    RigClient *tuning = tuningClient(server);
    tuning->tuned(code);
    if (code == hamlib::kOk) {
        // A read from before the radio took it: no answer yet, and the f waits.
        server.setRadio(radioOn(14.074, QStringLiteral("USB")));
        QTest::qWait(100);
        QCOMPARE(client.socket.bytesAvailable(), 0);
    }
    server.setRadio(radioOn(shownMHz, shownMode));
    QByteArray got;
    QTRY_VERIFY_WITH_TIMEOUT((got += client.socket.readAll()).count('\n') >= answer.count('\n'), 5000);
    QCOMPARE(got, answer);
}

void TestServe::readAfterSetOnASlowRadio()
{
    // A radio that answers 80 ms late: after RPRT 0 to F, the next f says
    // the new frequency, every time.
    SimRadio sim;
    REQUIRE_RUNNING(sim);
    QVERIFY(sim.command(QStringLiteral("freq 14.25")));
    QVERIFY(sim.command(QStringLiteral("late 80")));
    StationOn<QtSerialLink> station(sim.path(), StationOn<QtSerialLink>::Start::WithPort);
    QVERIFY(station.started);
    Serving &serving = station.form->serving();
    QVERIFY(serving.serve({QHostAddress(QHostAddress::LocalHost), 0}));
    serving.allowTuning(true);
    QVERIFY(station.tickUntil(QStringLiteral("14.25000")));
    // Ticks back to back: the port's own notifications between two polls
    // then often find the bytes already taken, which is no failure.
    const auto tick = [&] { tickAndShow(*station.form); };
    Client client;
    QVERIFY(client.open(serving.server().address().port));
    QStringList stale;
    for (int round = 0; round < 20; ++round) {
        const QByteArray hz = QByteArray::number(7040000 + 1000 * round);
        QCOMPARE(client.ask("F " + hz, 1, tick), QByteArray("RPRT 0\n"));
        const QByteArray read = client.ask("f", 1, tick);
        if (read != hz + '\n')
            stale << QString::fromLatin1("F %1, then f %2").arg(QString::fromLatin1(hz), QString::fromLatin1(read.trimmed()));
    }
    QVERIFY2(stale.isEmpty(), qPrintable(stale.join(u"; ")));
}

void TestServe::passbandsAsRigctldGives_data()
{
    QTest::addColumn<QString>("simMode");
    QTest::addColumn<QString>("mode");       // as Tunemark reads it from the record
    QTest::addColumn<QByteArray>("answer");  // to m, as rigctld 4.5.4 -m 1003 gives it
    QTest::newRow("AM") << "am" << "AM" << QByteArray("AM\n6000\n");
    QTest::newRow("FM") << "fm" << "FM" << QByteArray("FM\n8000\n");
    QTest::newRow("LSB") << "lsb" << "LSB" << QByteArray("LSB\n2400\n");
    QTest::newRow("CW") << "cw" << "CW" << QByteArray("CW\n2400\n");
    QTest::newRow("RTTY") << "rtty" << "RTTY" << QByteArray("RTTY\n2400\n");
    QTest::newRow("PKT") << "pkt" << "PKT" << QByteArray("PKTLSB\n2400\n");
}

void TestServe::passbandsAsRigctldGives()
{
    QFETCH(QString, simMode);
    QFETCH(QString, mode);
    QFETCH(QByteArray, answer);
    ServedRadio radio;
    radio.status = radioOn(14.074, mode);
    QCOMPARE(answerLine("m", radio).text, answer);

    // And the daemon itself, on the simulated radio in that mode.
    SimRadio sim;
    REQUIRE_RUNNING(sim);
    QVERIFY(sim.command(QStringLiteral("freq 14.074")));
    QVERIFY(sim.command(QStringLiteral("mode ") + simMode));
    Rigctld daemon(QStringLiteral("1003"), {QStringLiteral("-r"), sim.path(), QStringLiteral("-s"), QStringLiteral("4800")});
    REQUIRE_RUNNING(daemon);
    Client rigctld;
    QVERIFY(rigctld.open(daemon.port()));
    QCOMPARE(rigctld.ask("m", 2), answer);
    const QByteArray info = answerLine("\\get_vfo_info VFOA", radio).text;
    QCOMPARE(rigctld.ask("\\get_vfo_info VFOA", 5), info);
}

void TestServe::refusedSettingIsSaid_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("why");  // after "<program> at <address> "
    QTest::addColumn<bool>("rigctlSends");  // Hamlib's client sends it as typed
    QTest::newRow("F") << QByteArray("F 7040000") << "asked to tune: tuning is not allowed" << true;
    QTest::newRow("+M") << QByteArray("+M CW 0") << "asked to tune: tuning is not allowed" << false;
    QTest::newRow("T 1") << QByteArray("T 1") << "asked to transmit: Tunemark never transmits" << true;
    QTest::newRow("V VFOB") << QByteArray("V VFOB")
                            << "asked to change a setting: Tunemark changes only the frequency and the mode" << false;
}

void TestServe::refusedSettingIsSaid()
{
    // Who asked, found from the system (this test's own process here), and why.
    QFETCH(QByteArray, line);
    QFETCH(QString, why);
    QFETCH(bool, rigctlSends);
    SimRadio sim;
    REQUIRE_RUNNING(sim);
    StationOn<QtSerialLink> station(sim.path(), StationOn<QtSerialLink>::Start::WithPort);
    QVERIFY(station.started);
    Serving &serving = station.form->serving();
    QVERIFY(serving.serve({QHostAddress(QHostAddress::LocalHost), 0}));
    QVERIFY(station.tickUntil(QStringLiteral("14.25000")));
    Client client;
    QVERIFY(client.open(serving.server().address().port));
    QCOMPARE(client.ask(line, line.startsWith('+') ? 2 : 1).right(8), QByteArray("RPRT -9\n"));
    const QString expected = QStringLiteral("%1 at 127.0.0.1:%2 %3")
                                 .arg(QCoreApplication::applicationName(), QString::number(client.socket.localPort()), why);
    QTRY_COMPARE(serving.lineText(), expected);
    auto *serveLine = station.form->findChild<QLabel *>(QStringLiteral("lblServe"));
    QVERIFY(serveLine);
    QCOMPARE(serveLine->accessibleName(), expected);

    // Hamlib's own client, another program: named as the system names it.
    if (!rigctlSends)
        return;
    int exitCode = 0;
    rigctl(serving.server().address().port, {QString::fromLatin1(line).split(u' ')}, &exitCode);
    QTRY_VERIFY2(serving.lineText().startsWith(QStringLiteral("rigctl at 127.0.0.1:"))
                     && serving.lineText().endsWith(why),
                 qPrintable(serving.lineText()));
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
