// The real main window and the real serial link against ft1000d-sim on a
// pseudo-terminal.
#include "dialface.h"
#include "dialog.h"
#include "form1.h"
#include "pollstatus.h"
#include "qtseriallink.h"
#include "rigctld.h"
#include "simradio.h"
#include "statusrecord.h"
#include "station.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <QFile>
#include <QThread>
#include <QTemporaryDir>

#include <clocale>
#include <fcntl.h>
#include <poll.h>
#include <cstdlib>
#include <grp.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The real window on the real link, its dialog answered with the radio's port.
using Station = StationOn<QtSerialLink>;

// The real link, saying how many bytes the poll took last: whether the bytes
// right behind an answer are taken with it or left for the next poll depends
// on how soon after the answer's last byte the poll came round.
class CountingLink final : public QtSerialLink
{
public:
    QByteArray takeAll() override
    {
        QByteArray bytes = QtSerialLink::takeAll();
        lastTaken = bytes.size();
        return bytes;
    }
    qint64 lastTaken = 0;
};

// Asks the real link something on the thread it lives on: the radio's own
// while the window runs, between two polls; the caller's once it has stopped.
template <typename Link, typename Ask>
auto onLinkThread(Link *link, Ask ask)
{
    if (link->thread() == QThread::currentThread())
        return ask();
    decltype(ask()) answer{};
    QMetaObject::invokeMethod(link, [&] { answer = ask(); }, Qt::BlockingQueuedConnection);
    return answer;
}

// Collects the areas Frame1 repaints.
class PaintSpy final : public QObject
{
public:
    explicit PaintSpy(QWidget *widget) { widget->installEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

// One of the simulated radio's counters, as its status line says it.
int simCounter(SimRadio &sim, const char *name)
{
    const QRegularExpression field(QStringLiteral("\\b%1=(\\d+)").arg(QLatin1String(name)));
    return field.match(sim.ask(QStringLiteral("status"))).captured(1).toInt();
}

bool isColour(const QImage &image, int x, int y, QColor colour)
{
    return image.pixelColor(x, y).rgb() == colour.rgb();
}


} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void lineSettingsAsThePortReportsThem();
    void readoutFollowsTheRadio();
    void silenceIsSaidAndCleared();
    void whereTheRadioTransmitsIsJudged();
    void recordTheRadioCannotSendIsNotShown();
    void lateAnswerIsDecodedOnTheNextPoll();
    void oneTickFollowedThrough();
    void partialAnswersAreNotAnswers();
    void longerAnswersAndNoise();
    void radioKilledAndStartedAgainIsFollowedAgain();
    void missingDeviceIsNamed();
    void deviceWeMayNotOpenNamesTheFix();
    void nameTooLongForTheSystemSaysSo_data();
    void nameTooLongForTheSystemSaysSo();
    void portHeldByAProgramThatTakesNoLockIsRefused_data();
    void portHeldByAProgramThatTakesNoLockIsRefused();

    void trueAgainSoonAfterAFault_data();
    void trueAgainSoonAfterAFault();
    void floodNeverEndsTheProgram_data();
    void floodNeverEndsTheProgram();
    void stalledWriteNamesItsCause();
    void stalledPortIsOpenedAgain();
    void busyOrRefusedUnderAnotherLanguage_data();
    void busyOrRefusedUnderAnotherLanguage();
};

void TestEndToEnd::lineSettingsAsThePortReportsThem()
{
    SimRadio sim;
    REQUIRE_RUNNING(sim);
    QtSerialLink link;
    link.open(sim.path());
    termios line{};
    QCOMPARE(tcgetattr(int(link.handle()), &line), 0);
    QCOMPARE(cfgetospeed(&line), speed_t(B4800));
    QCOMPARE(cfgetispeed(&line), speed_t(B4800));
    QCOMPARE(line.c_cflag & CSIZE, tcflag_t(CS8));
    QVERIFY(line.c_cflag & CSTOPB);       // two stop bits
    QVERIFY(!(line.c_cflag & PARENB));    // no parity
    QVERIFY(!(line.c_cflag & CRTSCTS));   // no hardware flow control
    QVERIFY(!(line.c_iflag & (IXON | IXOFF)));
    // Raw bytes: no line editing, no translation, NUL and 0x1A kept.
    QVERIFY(!(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)));
    QVERIFY(!(line.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IGNBRK | PARMRK)));
    QVERIFY(!(line.c_oflag & OPOST));
}

void TestEndToEnd::readoutFollowsTheRadio()
{
    SimRadio sim;
    REQUIRE_RUNNING(sim);
    Station station(sim.path());
    QVERIFY(station.started);
    QCOMPARE(station.readout->text(), QStringLiteral("10.14000"));

    struct Step { const char *command; const char *readout; };
    const Step steps[] = {
        {"freq 14.23", "14.23000"},
        {"freq 7.10106", "7.10106"},
        {"freq 28.0", "28.00000"},
        {"freq 14.250005", "14.250005"},
        {"freq 3.5", "3.50000"},
    };
    for (const Step &step : steps) {
        QVERIFY(sim.command(QLatin1String(step.command)));
        // The answer to the first poll after the change already carries it,
        // unless the machine is so busy that the radio answers late.
        QVERIFY(station.tickUntil(QLatin1String(step.readout)));
    }
    QVERIFY(station.errors.isEmpty());
}

// The radio's own split, VFO B, transmit flag and clarifier, read by the poll
// beside the status, as the window shows and judges them.
void TestEndToEnd::whereTheRadioTransmitsIsJudged()
{
    SimRadio sim({QStringLiteral("--freq"), QStringLiteral("14.25")});
    REQUIRE_RUNNING(sim);
    Station station(sim.path());
    QVERIFY(station.started);
    station.form->setLicenceClass(QStringLiteral("us:general"));
    const auto box = [&] { return station.readout->palette().color(QPalette::Base); };
    const auto txShown = [&] {
        auto *label = station.form->findChild<QLabel *>(QStringLiteral("lblTx"));
        return label && !label->isHidden() ? label->text() : QString();
    };
    QVERIFY(sim.command(QStringLiteral("mode usb")));
    QVERIFY(station.tickUntil(QStringLiteral("14.25000")));
    QVERIFY(station.tickUntil([&] { return box() == QColor(Qt::white); }));
    QCOMPARE(txShown(), QString());

    // Split: listening where a General may, answering where he may not.
    QVERIFY(sim.command(QStringLiteral("vfob 14.16 usb")));
    QVERIFY(sim.command(QStringLiteral("split on")));
    QVERIFY(station.tickUntil([&] { return txShown() == u"TX 14.160.00"; }));
    QVERIFY2(station.form->statusText().startsWith(
                 QStringLiteral("Outside General privileges: transmitting on 14.160 MHz USB (split)")),
             qPrintable(station.form->statusText()));
    const QColor amber = box();
    QVERIFY(amber != QColor(Qt::white));
    QCOMPARE(station.readout->text(), QStringLiteral("14.25000"));

    // Transmitting there: red, not amber.
    QVERIFY(sim.command(QStringLiteral("tx on")));
    QVERIFY(station.tickUntil([&] { return box() != amber; }));
    QVERIFY2(box().hueF() < amber.hueF(), qPrintable(box().name()));

    // Split off, the clarifier moving the transmitter: judged where it sends,
    // while the readout shows where the radio listens.
    QVERIFY(sim.command(QStringLiteral("tx off")));
    QVERIFY(sim.command(QStringLiteral("split off")));
    QVERIFY(sim.command(QStringLiteral("clar 5000 tx")));
    QVERIFY(station.tickUntil([&] { return txShown() == u"TX 14.255.00"; }));
    // (The record's byte 4 carries the clarifier's switches, and the readout
    // shows the whole reading: 1/256 of 10 Hz more.)
    QVERIFY(station.readout->text().startsWith(QStringLiteral("14.250000")));
    QVERIFY2(station.form->statusText().contains(QStringLiteral("clarifier +5.00 kHz")),
             qPrintable(station.form->statusText()));

    // Listening outside is never warned.
    QVERIFY(sim.command(QStringLiteral("clar 0 off")));
    QVERIFY(sim.command(QStringLiteral("freq 14.16")));
    QVERIFY(sim.command(QStringLiteral("vfob 14.25 usb")));
    QVERIFY(sim.command(QStringLiteral("split on")));
    QVERIFY(station.tickUntil([&] { return txShown() == u"TX 14.250.00"; }));
    QVERIFY(station.tickUntil([&] { return box() == QColor(Qt::white); }));
    QCOMPARE(station.readout->text(), QStringLiteral("14.16000"));
    QVERIFY(station.errors.isEmpty());
}

void TestEndToEnd::silenceIsSaidAndCleared()
{
    SimRadio sim({QStringLiteral("--freq"), QStringLiteral("21.2")});
    REQUIRE_RUNNING(sim);
    // Silent from the start: the readout as it starts, grey, and the line.
    QVERIFY(sim.command(QStringLiteral("silent")));
    Station station(sim.path());
    QVERIFY(station.started);
    auto *line = station.form->findChild<QLabel *>(QStringLiteral("lblStatus"));
    const auto shown = [&] { return line->isVisibleTo(station.form.get()) ? line->toolTip() : QString(); };
    const auto grey = [&] { return station.readout->palette().color(QPalette::Text) != QColor(Qt::black); };
    for (int i = 0; i < 3; ++i)
        tickAndShow(*station.form);
    QCOMPARE(station.readout->text(), QStringLiteral("10.14000"));
    QCOMPARE(shown(), QStringLiteral("No answer from the radio yet"));
    QCOMPARE(station.readout->accessibleDescription(), shown());
    QVERIFY(grey());

    QVERIFY(sim.command(QStringLiteral("speak")));
    QVERIFY(station.tickUntil(QStringLiteral("21.20000")));
    QCOMPARE(shown(), QString());
    QVERIFY(!grey());

    // Silent while running: the display stays as it was, and after a second
    // of ticks the line says since when.
    QVERIFY(sim.command(QStringLiteral("silent")));
    QVERIFY(sim.command(QStringLiteral("freq 7.1")));
    for (int i = 0; i < Form1::kSilentTicks; ++i) {
        tickAndShow(*station.form);
        QCOMPARE(station.readout->text(), QStringLiteral("21.20000"));
    }
    QVERIFY2(shown().startsWith(QStringLiteral("No answer from the radio since ")), qPrintable(shown()));
    QVERIFY(grey());
    QVERIFY(sim.command(QStringLiteral("speak")));
    QVERIFY(station.tickUntil(QStringLiteral("7.10000")));
    QCOMPARE(shown(), QString());
    QVERIFY(!grey());
    QVERIFY(station.errors.isEmpty());
}

void TestEndToEnd::recordTheRadioCannotSendIsNotShown()
{
    SimRadio sim({QStringLiteral("--freq"), QStringLiteral("14.07")});
    REQUIRE_RUNNING(sim);
    Station station(sim.path());
    QVERIFY(station.started);
    QVERIFY(station.tickUntil(QStringLiteral("14.07000")));
    const float pointer = station.form->dial().element(u"Line12").x1;
    // Records as noise could make them: far past 30 MHz, and all zero.
    for (const char *command : {"freq 131.93391", "freq 0"}) {
        QVERIFY(sim.command(QLatin1String(command)));
        for (int i = 0; i < 3; ++i) {
            tickAndShow(*station.form);
            QCOMPARE(station.readout->text(), QStringLiteral("14.07000"));
            QCOMPARE(station.form->dial().element(u"Line12").x1, pointer);
        }
    }
    QVERIFY(sim.command(QStringLiteral("freq 28.5")));
    QVERIFY(station.tickUntil(QStringLiteral("28.50000")));
    QVERIFY(station.errors.isEmpty());
}

void TestEndToEnd::lateAnswerIsDecodedOnTheNextPoll()
{
    // An answer the radio starts 110 ms late (its first byte in at about
    // 124 ms, its last at about 158 ms) misses the 100 ms bound: the poll
    // gives up and leaves what came in the buffer, and the next poll takes it.
    SimRadio sim({QStringLiteral("--freq"), QStringLiteral("18.1"), QStringLiteral("--delay"),
                  QStringLiteral("110")});
    REQUIRE_RUNNING(sim);
    QtSerialLink link;
    link.open(sim.path());
    QVERIFY(!pollStatus(link).has_value());
    // The next poll, or a later one when the machine is busy.
    std::optional<RadioStatus> next;
    for (QDeadlineTimer deadline(Station::kPatience); !next && !deadline.hasExpired();)
        next = pollStatus(link);
    QVERIFY(next.has_value());
    QCOMPARE(next->frequencyMHz, 18.1);
    QCOMPARE(int(next->bandCode), 20);
}

void TestEndToEnd::oneTickFollowedThrough()
{
    // The radio was on 7.040 MHz CW; the operator switches to 14.230 MHz USB.
    SimRadio sim({QStringLiteral("--freq"), QStringLiteral("7.04"), QStringLiteral("--mode"),
                  QStringLiteral("cw")});
    REQUIRE_RUNNING(sim);
    Station station(sim.path());
    QVERIFY(station.started);
    station.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(station.form.get()));
    auto *frame = station.form->findChild<QWidget *>(QStringLiteral("Frame1"));
    const DialFace &dial = station.form->dial();

    QVERIFY(station.tickUntil(QStringLiteral("7.04000")));
    QCOMPARE(dial.element(u"Line12").x1, 1160.0f);
    QVERIFY(!dial.element(u"Shape2").visible);

    QCoreApplication::processEvents();
    PaintSpy spy(frame);
    QVERIFY(sim.command(QStringLiteral("freq 14.23")));
    QVERIFY(sim.command(QStringLiteral("mode usb")));
    QVERIFY(station.tickUntil(QStringLiteral("14.23000")));
    QCoreApplication::processEvents();

    const DialElement &pointer = dial.element(u"Line12");
    QCOMPARE(pointer.x1, 4960.0f);
    QCOMPARE(pointer.x2, 4960.0f);
    QCOMPARE(pointer.y1, 2760.0f);  // row 4
    QCOMPARE(pointer.y2, 3240.0f);
    QVERIFY(!dial.element(u"Shape8").visible);
    QVERIFY(dial.element(u"Shape2").visible);
    QCOMPARE(dial.element(u"Shape2").left, 1100);
    QStringList shownNotes;
    for (const DialElement &e : dial.elements()) {
        if (e.live && e.kind == DialElement::Kind::Label && e.visible)
            shownNotes << e.text;
    }
    QCOMPARE(shownNotes, QStringList{QStringLiteral("14.230: SSTV Calling")});
    const MarkerMemory &memory = station.form->markerMemory();
    QCOMPARE(int(memory.lastBandCode), 17);
    QCOMPARE(memory.lastMode, QStringLiteral("not cw"));
    QCOMPARE(int(memory.lastPointerX), 4960);

    // Only what moved was repainted: the pointer's two places, the notes'
    // and the marker's, not the whole frame.
    const QRect whole = frame->rect();
    int paintedArea = 0;
    for (const QRect &r : spy.painted)
        paintedArea += r.width() * r.height();
    QVERIFY2(!spy.painted.isEmpty(), "nothing was repainted");
    QVERIFY2(paintedArea < whole.width() * whole.height() / 5,
             qPrintable(QStringLiteral("%1 of %2 px repainted")
                            .arg(paintedArea)
                            .arg(whole.width() * whole.height())));
    QVERIFY(spy.painted.contains(QPoint(330, 200)));  // the pointer's new place
    QVERIFY(spy.painted.contains(QPoint(77, 120)));   // the dropped marker

    // And on the screen: the red pointer, the yellow note, the violet CW marker.
    const QImage image = frame->grab().toImage();
    bool red = false;
    for (int x = 329; x <= 332; ++x)
        red = red || isColour(image, x, 200, QColor(0xFF, 0x00, 0x00));
    QVERIFY2(red, "no red pointer at x 4960 on row 4");
    QVERIFY(isColour(image, 420, 190, QColor(0xFF, 0xFF, 0x80)));
    QVERIFY(isColour(image, 77, 120, QColor(0x42, 0x00, 0x54)));
    // The pointer's old place on 40 m shows the dial again.
    QVERIFY(!isColour(image, 77, 100, QColor(0xFF, 0x00, 0x00)));
}

void TestEndToEnd::partialAnswersAreNotAnswers()
{
    SimRadio sim({QStringLiteral("--freq"), QStringLiteral("21.06")});
    REQUIRE_RUNNING(sim);
    Station station(sim.path());
    QVERIFY(station.started);
    QVERIFY(station.tickUntil(QStringLiteral("21.06000")));

    // Eight bytes of an answer: the poll gives up and leaves them waiting.
    QVERIFY(sim.command(QStringLiteral("partial 8")));
    QVERIFY(sim.command(QStringLiteral("freq 3.59")));
    tickAndShow(*station.form);
    QTRY_COMPARE(onLinkThread(station.link, [&] { return station.link->bytesWaiting(); }), 8);
    QCOMPARE(station.readout->text(), QStringLiteral("21.06000"));

    // They may be the head of an answer whose rest is only held up: while it
    // may still come, nothing is asked and nothing read...
    QVERIFY(sim.command(QStringLiteral("partial off")));
    const int requests = simCounter(sim, "requests");
    QElapsedTimer since;
    since.start();
    while (since.elapsed() < 400) {
        tickAndShow(*station.form);
        QCOMPARE(station.readout->text(), QStringLiteral("21.06000"));
    }
    QCOMPARE(simCounter(sim, "requests"), requests);
    // ...and once the line has been quiet for long, its rest counts as lost:
    // the poll asks again and decodes the whole answer; the answers stay in step.
    QVERIFY(station.tickUntil(QStringLiteral("3.59000")));
    QCOMPARE(int(station.form->markerMemory().lastBandCode), 8);
    QVERIFY(sim.command(QStringLiteral("freq 7.03")));
    QVERIFY(station.tickUntil(QStringLiteral("7.03000")));
    QVERIFY(station.errors.isEmpty());
}

void TestEndToEnd::longerAnswersAndNoise()
{
    SimRadio sim({QStringLiteral("--freq"), QStringLiteral("24.95")});
    REQUIRE_RUNNING(sim);
    StationOn<CountingLink> station(sim.path());
    QVERIFY(station.started);

    // A record with four bytes after it: the first record is decoded, and the
    // four extra bytes are all there, taken with it or waiting for the next poll.
    QVERIFY(sim.command(QStringLiteral("extra 4")));
    QVERIFY(station.tickUntil(QStringLiteral("24.95000")));
    QTRY_COMPARE(onLinkThread(station.link, [&] { return station.link->lastTaken - kReplyLength + station.link->bytesWaiting(); }), 4);

    // Noise on the line: whatever comes is decoded; the program goes on.
    QVERIFY(sim.command(QStringLiteral("extra 0")));
    QVERIFY(sim.command(QStringLiteral("burst 200")));
    for (int i = 0; i < 10; ++i)
        tickAndShow(*station.form);
    QVERIFY(onLinkThread(station.link, [&] { return station.link->isOpen(); }));
    QVERIFY(station.errors.isEmpty());
    QVERIFY(station.timer->isActive());
}

void TestEndToEnd::radioKilledAndStartedAgainIsFollowedAgain()
{
    // A fixed name, as /dev/serial/by-id/ gives an adapter that is plugged in again.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString name = folder.filePath(QStringLiteral("radio"));
    auto sim = std::make_unique<SimRadio>(QStringList{QStringLiteral("--link"), name});
    REQUIRE_RUNNING(*sim);
    Station station(name);
    QVERIFY(station.started);
    QSignalSpy fatal(station.form.get(), &Form1::fatalError);
    QVERIFY(station.tickUntil(QStringLiteral("14.25000")));
    auto *line = station.form->findChild<QLabel *>(QStringLiteral("lblStatus"));

    sim->kill();
    // The hang-up is seen either between two ticks or by the next poll.
    tickAndShow(*station.form);
    QTRY_VERIFY_WITH_TIMEOUT(station.form->isWaitingForSource(), 5000);
    QCOMPARE(line->toolTip(), name + QStringLiteral(" went away: waiting for it to come back"));
    // The name still points at the dead pseudo-terminal: not back yet.
    QVERIFY(reconnectAndWait(*station.form));
    QVERIFY(station.form->isWaitingForSource());
    QVERIFY(!onLinkThread(station.link, [&] { return station.link->isOpen(); }));

    // The radio again under the same name, on another frequency: the
    // window's own reconnect timer finds it.
    sim = std::make_unique<SimRadio>(QStringList{QStringLiteral("--link"), name, QStringLiteral("--freq"),
                                                 QStringLiteral("7.1")});
    REQUIRE_RUNNING(*sim);
    QTRY_VERIFY_WITH_TIMEOUT(!station.form->isWaitingForSource(), 5000);
    QVERIFY(onLinkThread(station.link, [&] { return station.link->isOpen(); }));
    QVERIFY(station.tickUntil(QStringLiteral("7.10000")));
    QVERIFY(line->isHidden());
    QVERIFY(station.errors.isEmpty());
    QCOMPARE(fatal.size(), 0);
}

namespace {
// What an ordinary user is told on opening the device: a child process gives
// up root (and, given LOCALES, takes its German locale from there, so that
// the system's reasons come in German) and opens it through the real link.
// "opened" when it could.
QString openAsNobody(const QString &device, const QString &locales = {})
{
    const passwd *nobody = getpwnam("nobody");
    int pipeFds[2];
    if (!nobody || pipe(pipeFds) != 0)
        return QStringLiteral("no user nobody, or no pipe");
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        QByteArray message = "opened";
        if (!locales.isEmpty())
            setenv("LOCPATH", QFile::encodeName(locales).constData(), 1);
        if (!locales.isEmpty() && !setlocale(LC_ALL, "de_DE.UTF-8")) {
            message = "no German locale";
        } else if (setgroups(0, nullptr) == 0 && setgid(nobody->pw_gid) == 0
                   && setuid(nobody->pw_uid) == 0) {
            try {
                QtSerialLink link;
                link.open(device);
            } catch (const SerialError &error) {
                message = error.message().toUtf8();
            }
        } else {
            message = "could not become nobody";
        }
        const ssize_t written = write(pipeFds[1], message.constData(), size_t(message.size()));
        _exit(written == message.size() ? 0 : 1);
    }
    close(pipeFds[1]);
    QByteArray message;
    char buffer[1024];
    for (ssize_t n; child > 0 && (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, n);
    close(pipeFds[0]);
    if (child < 0)
        return QStringLiteral("could not fork");
    int status = 0;
    waitpid(child, &status, 0);
    return QString::fromUtf8(message);
}
} // namespace

void TestEndToEnd::missingDeviceIsNamed()
{
    Station station(QStringLiteral("/dev/ttyUSB97"));
    QVERIFY(!station.started);
    QCOMPARE(station.errors.size(), 1);
    QVERIFY2(station.errors.front().contains(QStringLiteral("/dev/ttyUSB97")),
             qPrintable(station.errors.front()));
    QVERIFY(station.errors.front().contains(QStringLiteral("does not exist")));
}

void TestEndToEnd::deviceWeMayNotOpenNamesTheFix()
{
    // The radio's port, closed to everybody but its owner, opened by an
    // ordinary user: a child process gives up root and tries.
    const passwd *nobody = getpwnam("nobody");
    if (geteuid() != 0 || !nobody)
        QSKIP("needs root and the user nobody");
    SimRadio sim;
    REQUIRE_RUNNING(sim);
    QCOMPARE(chmod(qPrintable(sim.path()), 0600), 0);

    const QString text = openAsNobody(sim.path());
    QVERIFY2(text.contains(QStringLiteral("You may not open the serial port ") + sim.path()),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("dialout")), qPrintable(text));
}

void TestEndToEnd::nameTooLongForTheSystemSaysSo_data()
{
    QTest::addColumn<QString>("device");
    QTest::newRow("a 5000-character path") << QStringLiteral("/dev/") + QString(4995, QLatin1Char('x'));
    QTest::newRow("a 300-character name in /dev") << QStringLiteral("/dev/tty") + QString(292, QLatin1Char('U'));
}

void TestEndToEnd::nameTooLongForTheSystemSaysSo()
{
    QFETCH(QString, device);
    Station station(device, Station::Start::WithPort);
    QVERIFY(!station.started);
    QCOMPARE(station.errors.size(), 1);
    const QString &message = station.errors.front();
    QVERIFY2(message.contains(QStringLiteral("is too long for the system: %1 characters").arg(device.size())),
             qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("dialout")), qPrintable(message));
    // Quoted short, so that the advice still shows.
    QVERIFY2(message.size() < 400, qPrintable(message));
}

void TestEndToEnd::portHeldByAProgramThatTakesNoLockIsRefused_data()
{
    QTest::addColumn<bool>("rigctld");  // rigctld holds it, or another program that takes no lock
    QTest::newRow("rigctld -m 1003") << true;
    QTest::newRow("a program reading the port") << false;
}

void TestEndToEnd::portHeldByAProgramThatTakesNoLockIsRefused()
{
    QFETCH(bool, rigctld);
    // The simulated radio holds both sides of its pseudo-terminal: it is the
    // far end of the line, never "another program".
    SimRadio sim;
    REQUIRE_RUNNING(sim);
    std::unique_ptr<Rigctld> daemon;
    QProcess reader;
    qint64 holder = 0;
    QString program;
    if (rigctld) {
        daemon = std::make_unique<Rigctld>(QStringLiteral("1003"),
            QStringList{QStringLiteral("-r"), sim.path(), QStringLiteral("-s"), QStringLiteral("4800")});
        REQUIRE_RUNNING(*daemon);
        holder = daemon->pid();
        program = QStringLiteral("rigctld");
    } else {
        reader.setStandardInputFile(sim.path());
        reader.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(reader.waitForStarted());
        holder = reader.processId();
        program = QStringLiteral("sleep");
    }
    Station station(sim.path());
    reader.kill();
    reader.waitForFinished();
    QVERIFY(!station.started);
    QCOMPARE(station.errors.size(), 1);
    const QString &message = station.errors.front();
    QVERIFY2(message.contains(QStringLiteral("The serial port %1 is in use by another program: %2 (process %3)")
                                  .arg(sim.path(), program, QString::number(holder))),
             qPrintable(message));
    if (rigctld)
        QVERIFY2(message.contains(QStringLiteral("localhost:%1").arg(daemon->port())), qPrintable(message));
    else
        QVERIFY2(message.contains(QStringLiteral("Close the other program")), qPrintable(message));
    QVERIFY(!onLinkThread(station.link, [&] { return station.link->isOpen(); }));
}

void TestEndToEnd::trueAgainSoonAfterAFault_data()
{
    QTest::addColumn<QString>("fault");  // simulator command for the faulty tick
    QTest::addColumn<QString>("undo");   // and the one that makes it answer normally again

    QTest::newRow("partial 10") << "partial 10" << "partial off";
    QTest::newRow("partial 15 (a byte lost)") << "partial 15" << "partial off";
    QTest::newRow("extra 1") << "extra 1" << "extra 0";
    QTest::newRow("extra 20") << "extra 20" << "extra 0";
    QTest::newRow("burst 10") << "burst 10" << "burst 0";
    QTest::newRow("burst 40") << "burst 40" << "burst 0";
    QTest::newRow("late 60 (across the bound)") << "late 60" << "late 5";
    QTest::newRow("late 150 (after the bound)") << "late 150" << "late 5";
    QTest::newRow("raw 11 15 BE (a short answer)") << "raw 11 15 BE" << "burst 0";
}

void TestEndToEnd::trueAgainSoonAfterAFault()
{
    QFETCH(QString, fault);
    QFETCH(QString, undo);

    SimRadio sim({QStringLiteral("--freq"), QStringLiteral("21.2")});
    REQUIRE_RUNNING(sim);
    Station station(sim.path());
    QVERIFY(station.started);
    QVERIFY(station.tickUntil(QStringLiteral("21.20000")));

    QVERIFY(sim.command(fault));
    tickAndShow(*station.form);
    // The radio answers normally again, on another band and mode.
    QVERIFY(sim.command(undo));
    QVERIFY(sim.command(QStringLiteral("freq 7.03")));
    QVERIFY(sim.command(QStringLiteral("mode cw")));
    // How many ticks that takes is bench_faults' to say; a busy machine makes more.
    QVERIFY(station.tickUntil(QStringLiteral("7.03000")));
    // And it stays true: readout, pointer on 40 m, the marker memory.
    for (int i = 0; i < 3; ++i) {
        tickAndShow(*station.form);
        QCOMPARE(station.readout->text(), QStringLiteral("7.03000"));
        QCOMPARE(station.form->dial().element(u"Line12").x1, 360.0f + 20000.0f * 0.03f);
        QCOMPARE(int(station.form->markerMemory().lastBandCode), 11);
        QCOMPARE(station.form->markerMemory().lastMode, QStringLiteral("cw"));
    }
    QVERIFY(station.errors.isEmpty());
}

void TestEndToEnd::floodNeverEndsTheProgram_data()
{
    QTest::addColumn<int>("bytes");
    QTest::newRow("3 KB") << 3 * 1024;
    QTest::newRow("64 KB") << 64 * 1024;
    QTest::newRow("1 MB") << 1024 * 1024;
}

void TestEndToEnd::floodNeverEndsTheProgram()
{
    QFETCH(int, bytes);
    constexpr int kTicksToDrain = 50;  // far more than any flood here takes

    SimRadio sim({QStringLiteral("--freq"), QStringLiteral("14.07")});
    REQUIRE_RUNNING(sim);
    Station station(sim.path());
    QVERIFY(station.started);
    QVERIFY(station.tickUntil(QStringLiteral("14.07000")));

    // A backlog handed on at once, between two ticks; the radio moves meanwhile.
    QVERIFY(sim.command(QStringLiteral("flood %1").arg(bytes)));
    QVERIFY(sim.command(QStringLiteral("freq 18.1")));
    static const QRegularExpression pending(QStringLiteral("tx_pending=(\\d+)"));
    int ticks = 0;
    for (; ticks < kTicksToDrain; ++ticks) {
        const auto match = pending.match(sim.ask(QStringLiteral("status")));
        QVERIFY(match.hasMatch());
        if (match.captured(1).toInt() == 0)
            break;
        tickAndShow(*station.form);
        QVERIFY(onLinkThread(station.link, [&] { return station.link->bytesWaiting(); }) <= SerialLink::kReceiveBufferSize);
        QVERIFY2(station.errors.isEmpty(), qPrintable(station.errors.join(QLatin1Char('\n'))));
    }
    QVERIFY2(ticks < kTicksToDrain, "the flood never drained");

    // The noise has stopped: true readings again (within three ticks on an
    // idle machine, as bench_faults shows), and the program goes on.
    QVERIFY(station.tickUntil(QStringLiteral("18.10000")));
    tickAndShow(*station.form);
    QCOMPARE(station.readout->text(), QStringLiteral("18.10000"));
    QVERIFY(station.errors.isEmpty());
    QVERIFY(onLinkThread(station.link, [&] { return station.link->isOpen(); }));
    QVERIFY(station.timer->isActive());
}

void TestEndToEnd::stalledWriteNamesItsCause()
{
    // A virtual port whose other end never reads: its output fills up and
    // the request can no longer be sent.
    int master = -1;
    int slave = -1;
    char name[256] = {};
    QCOMPARE(openpty(&master, &slave, name, nullptr, nullptr), 0);
    close(slave);
    QtSerialLink link;
    link.open(QString::fromLocal8Bit(name));
    QString message;
    bool lost = false;
    try {
        for (int i = 0; i < 1000; ++i)
            link.write(QByteArray(64 * 1024, 'x'));
    } catch (const SerialError &error) {
        message = error.message();
        lost = error.isLost();
    }
    close(master);
    QVERIFY2(!message.isEmpty(), "the writes never stalled");
    QVERIFY2(message.contains(QString::fromLocal8Bit(name)), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("not passing on what Tunemark writes")), qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("went away")), qPrintable(message));
    // While running, a stall is waited out: the port is opened again.
    QVERIFY(lost);
}

void TestEndToEnd::stalledPortIsOpenedAgain()
{
    // A virtual port whose far end (this test) stops reading: the line fills
    // up and the window's request cannot be sent.
    int master = -1;
    int slave = -1;
    char name[256] = {};
    QCOMPARE(openpty(&master, &slave, name, nullptr, nullptr), 0);
    termios raw{};
    QCOMPARE(tcgetattr(slave, &raw), 0);
    cfmakeraw(&raw);
    QCOMPARE(tcsetattr(slave, TCSANOW, &raw), 0);
    const auto cleanup = qScopeGuard([&] { close(slave); close(master); });
    const QString device = QString::fromLocal8Bit(name);
    Station station(device);
    QVERIFY2(station.started, qPrintable(station.errors.join(u'\n')));
    auto *line = station.form->findChild<QLabel *>(QStringLiteral("lblStatus"));
    QCOMPARE(fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK), 0);
    // Until it takes no more, even after the pseudo-terminal has moved what
    // it holds on to the far end's side.
    const QByteArray filler(4096, 'x');
    for (pollfd out{slave, POLLOUT, 0}; poll(&out, 1, 100) > 0; out.revents = 0) {
        while (write(slave, filler.constData(), size_t(filler.size())) > 0) {
        }
    }

    tickAndShow(*station.form);
    QVERIFY(station.form->isWaitingForSource());
    QCOMPARE(line->toolTip(), device + QStringLiteral(" stopped taking requests: waiting for it to come back"));
    QVERIFY(station.errors.isEmpty());

    // Opened again: the far end reads again, whatever was on the line, then
    // the window's request, which it answers.
    QVERIFY(reconnectAndWait(*station.form));
    QVERIFY(!station.form->isWaitingForSource());
    QCOMPARE(fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK), 0);
    QByteArray drained(64 * 1024, '\0');
    while (read(master, drained.data(), size_t(drained.size())) > 0) {
    }
    tickAndShow(*station.form);
    QByteArray request(64, '\0');
    const ssize_t n = read(master, request.data(), size_t(request.size()));
    QCOMPARE(request.left(int(n)), QByteArray::fromHex("0000000210"));
    const QByteArray answer = statusRecord(QByteArray::fromHex("1115BE6800"), 0x01);
    QCOMPARE(write(master, answer.constData(), size_t(answer.size())), ssize_t(answer.size()));
    QVERIFY(station.tickUntil(QStringLiteral("14.25000")));
    QVERIFY(line->isHidden());
    QVERIFY(station.errors.isEmpty());
}

void TestEndToEnd::busyOrRefusedUnderAnotherLanguage_data()
{
    QTest::addColumn<bool>("heldByAnother");  // another program holds the port
    QTest::addColumn<QString>("expected");
    QTest::newRow("in use") << true << "is in use by another program";
    QTest::newRow("not allowed") << false << "You may not open the serial port";
}

void TestEndToEnd::busyOrRefusedUnderAnotherLanguage()
{
    QFETCH(bool, heldByAnother);
    QFETCH(QString, expected);

    const passwd *nobody = getpwnam("nobody");
    if (geteuid() != 0 || !nobody)
        QSKIP("needs root and the user nobody");
    // A German locale of our own, so that the system's reasons come in German.
    QTemporaryDir locales;
    QVERIFY(locales.isValid());
    QProcess localedef;
    localedef.start(QStringLiteral("localedef"),
                    {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                     QStringLiteral("UTF-8"), locales.filePath(QStringLiteral("de_DE.UTF-8"))});
    QVERIFY(localedef.waitForFinished(60000));
    QVERIFY2(localedef.exitCode() == 0, localedef.readAllStandardError().constData());

    // The port: a virtual one that anybody may open, held by another program
    // that asked for it alone (as a terminal program does, without Qt's lock
    // file), or one that only its owner may open.
    int master = -1;
    int slave = -1;
    char name[256] = {};
    QCOMPARE(openpty(&master, &slave, name, nullptr, nullptr), 0);
    QCOMPARE(chmod(name, heldByAnother ? 0666 : 0600), 0);
    if (heldByAnother)
        QCOMPARE(ioctl(slave, TIOCEXCL), 0);

    const QString text = openAsNobody(QString::fromLocal8Bit(name), locales.path());
    close(slave);
    close(master);
    QVERIFY2(text.contains(expected), qPrintable(text));
    QVERIFY2(text.contains(QString::fromLocal8Bit(name)), qPrintable(text));
}

QTEST_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
