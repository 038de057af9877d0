// The main window on a scripted port: its look, start-up, the tick, shutdown
// and the errors the operator can cause.
#include "answerdialog.h"
#include "bandrows.h"
#include "twips.h"
#include "dialog.h"
#include "fakelink.h"
#include "dialwidget.h"
#include "form1.h"
#include "showntick.h"
#include "serialpollsource.h"
#include "serving.h"
#include "scaledchildren.h"
#include "statusline.h"
#include "statusrecord.h"

#include <QAccessible>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <chrono>

namespace {

// A status record from its first five bytes as they go over the line.
QByteArray record(const char *hex)
{
    return statusRecord(QByteArray::fromHex(hex));
}

struct Started
{
    Form1 *form = nullptr;
    FakeLink *link = nullptr;
    QStringList errors;
    bool timerActiveAtOpen = true;
    bool timerActiveAtClose = true;
    int timerInterval = 0;  // as start() left it, in ms
    std::unique_ptr<Form1> owner;
};

std::unique_ptr<Started> startForm(const QString &typed, bool expectOpen = true)
{
    auto started = std::make_unique<Started>();
    auto link = std::make_unique<FakeLink>();
    started->link = link.get();
    started->owner = std::make_unique<Form1>(std::move(link));
    started->form = started->owner.get();
    Started *s = started.get();
    s->form->setErrorPresenter([s](const QString &message) { s->errors << message; });
    auto *timer = s->form->findChild<QTimer *>(QStringLiteral("Timer1"));
    s->link->onOpen = [s, timer](const QString &) { s->timerActiveAtOpen = timer->isActive(); };
    s->link->onClose = [s, timer] { s->timerActiveAtClose = timer->isActive(); };
    answerDialog(typed);
    const bool ok = s->form->start();
    if (ok != expectOpen)
        qWarning() << "start() gave" << ok << s->errors;
    // The tests tick the window themselves and count what each tick does:
    // the timer keeps running (a tick asks only while it does) but does not
    // come round on its own, however slow a busy machine makes a test.
    s->timerInterval = timer->interval();
    timer->setInterval(std::chrono::hours(1));
    return started;
}

} // namespace

class TestForm1 : public QObject
{
    Q_OBJECT

private slots:
    void looksAsDesigned();
    void statusLineIsNeverCut_data();
    void statusLineIsNeverCut();
    void startUpOpensThePortBeforeTheTimer_data();
    void startUpOpensThePortBeforeTheTimer();
    void badPortEndsWithAMessage_data();
    void badPortEndsWithAMessage();
    void openErrorIsShown();
    void cancelledDialogOpensNothing();
    void dialGrowsWithTheWindow_data();
    void dialGrowsWithTheWindow();

    void tickShowsTheFrequency();
    void tickWithoutAnswerChangesNothing();
    void tickIsSkippedOnceTheTimerStops();
    void windowServesWhileThePollWaits();
    void silenceIsSaidAndClearedByTheFirstAnswer();
    void portFailureIsWaitedFor_data();
    void portFailureIsWaitedFor();
    void closingWhileWaitingEndsAtOnce();

    void readoutShowsTheWholeReading_data();
    void readoutShowsTheWholeReading();

    void lightsButtonSwitchesTheBacklight();
    void statusLineSaysWhatTheReadoutCannot();
    void exitAndCloseBoxStopTheTimerFirst_data();
    void exitAndCloseBoxStopTheTimerFirst();
};

void TestForm1::looksAsDesigned()
{
    auto s = startForm(QStringLiteral("1"));
    Form1 &form = *s->form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    QCOMPARE(form.windowTitle(), QStringLiteral("Transceiver Tunemark"));
    QCOMPARE(form.size(), QSize(736, 457));  // 11040 x 6855 twips
    QVERIFY(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(form.windowFlags() & Qt::WindowMinimizeButtonHint));
    QCOMPARE(form.palette().color(QPalette::Window), QColor(Qt::black));

    auto *frame = form.findChild<QWidget *>(QStringLiteral("Frame1"));
    QVERIFY(frame);
    QCOMPARE(frame->geometry(), QRect(7, 7, 721, 441));

    struct Expected { const char *name; QRect geometry; const char *text; };
    const Expected controls[] = {
        {"Text1", QRect(304, 224, 113, 33), "10.14000"},
        {"Label59", QRect(424, 224, 65, 25), "MHz"},
        {"Command1", QRect(616, 392, 81, 25), "E&xit"},  // Alt+X
        {"Command2", QRect(528, 392, 81, 25), "&Lights on/off"},  // Alt+L
    };
    for (const Expected &c : controls) {
        auto *widget = frame->findChild<QWidget *>(QLatin1String(c.name));
        QVERIFY2(widget, c.name);
        QCOMPARE(widget->geometry(), c.geometry);
        QCOMPARE(widget->property("text").toString(), QLatin1String(c.text));
    }
    auto *readout = frame->findChild<QLineEdit *>(QStringLiteral("Text1"));
    QCOMPARE(readout->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QVERIFY(readout->font().bold());
    QCOMPARE(readout->font().pixelSize(), 24);  // 18 pt at 96 dpi
    // Read-only until the operator lets other programs tune the radio (serving.h).
    QVERIFY(readout->isReadOnly());
    QCOMPARE(QApplication::focusWidget(), readout);

    // Every character of the widest readout fits inside the box.
    const QFontMetrics metrics(readout->font());
    for (const char *text : {"14.23000", "28.00000", "29.70000"}) {
        const int room = readout->contentsRect().width() - 4;  // the line edit's own margins
        QVERIFY2(metrics.horizontalAdvance(QLatin1String(text)) <= room,
                 qPrintable(QStringLiteral("%1 needs %2 px, has %3")
                                .arg(QLatin1String(text),
                                     QString::number(metrics.horizontalAdvance(QLatin1String(text))),
                                     QString::number(room))));
    }
}

void TestForm1::startUpOpensThePortBeforeTheTimer_data()
{
    QTest::addColumn<QString>("typed");  // a null string closes the dialog by its close box
    QTest::addColumn<QString>("device");
#ifdef Q_OS_WIN
    // Port N is COMN, as it always meant.
    QTest::newRow("1") << "1" << "COM1";
    QTest::newRow("4x") << "4x" << "COM4";
    QTest::newRow("close box") << QString() << "COM1";
#else
    QTest::newRow("1") << "1" << "/dev/ttyS0";
    QTest::newRow("4x") << "4x" << "/dev/ttyS3";
    QTest::newRow("close box") << QString() << "/dev/ttyS0";
#endif
    QTest::newRow("/dev/ttyUSB0") << "/dev/ttyUSB0" << "/dev/ttyUSB0";
#ifndef Q_OS_WIN
    // What a Windows user types, and what the dialog's hint calls /dev/ttyS2.
    QTest::newRow("COM3") << "COM3" << "/dev/ttyS2";
    QTest::newRow("com1") << "com1" << "/dev/ttyS0";
#endif
}

void TestForm1::startUpOpensThePortBeforeTheTimer()
{
    QFETCH(QString, typed);
    QFETCH(QString, device);
    auto s = startForm(typed);
    QCOMPARE(s->link->openedDevice, device);
    QVERIFY(!s->timerActiveAtOpen);
    QVERIFY(s->form->findChild<QTimer *>(QStringLiteral("Timer1"))->isActive());
    QCOMPARE(s->timerInterval, 100);
    QVERIFY(s->form->dial().element(u"Image1").visible);
    const MarkerMemory &memory = s->form->markerMemory();
    QCOMPARE(memory.lastMode, QStringLiteral("cw"));
    QCOMPARE(int(memory.lastBandCode), 99);
    QCOMPARE(int(memory.lastPointerX), -100);
    QVERIFY(s->errors.isEmpty());
}

void TestForm1::badPortEndsWithAMessage_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("0") << "0" << "port numbers start at 1";
    QTest::newRow("-3") << "-3" << "port -3 is not valid";
    QTest::newRow("empty") << "" << "No port was typed";
    QTest::newRow("a word") << "radio" << "\"radio\"";
    QTest::newRow("past 16 bits") << "70000" << "outside -32768 to 32767";
    // Quoted as typed: a % in the entry is not a place for a further argument.
    QTest::newRow("%2x") << "%2x" << "\"%2x\" does not name a serial port";
    QTest::newRow("abc%3") << "abc%3" << "\"abc%3\" does not name a serial port";
    QTest::newRow("%1%2%3 past 16 bits") << "99999%1%2%3" << "\"99999%1%2%3\" is not a port number";
    QTest::newRow("1e-400 is port 0") << "1e-400" << "\"1e-400\" does not name a serial port: port numbers start at 1 (port 0";
    QTest::newRow("COM0") << "COM0" << "\"COM0\" does not name a serial port";
    // Text with no number in it is never "port 0"; characters no port's name
    // has are quoted as they are and named.
    QTest::newRow("a line break in a path") << "/dev/tty\nUSB0"
        << "\"/dev/tty\\nUSB0\" does not name a serial port: it is neither a port number nor a "
           "device name. It holds a line break";
    QTest::newRow("a colon with no machine") << ":4532" << "\":4532\" does not name a serial port: it "
           "is neither a port number nor a device name. A colon belongs in a rigctld address";
    QTest::newRow("a tab") << "tty\tUSB0" << "\"tty\\tUSB0\" does not name a serial port";
    // A long entry is cut short so that the advice still shows.
    QTest::newRow("600 characters") << QString(600, QLatin1Char('x'))
                                    << QString(39, QLatin1Char('x')) + QChar(0x2026) + QLatin1String("\" does not");
    QTest::newRow("600 digits") << QString(600, QLatin1Char('9'))
                                << QString(39, QLatin1Char('9')) + QChar(0x2026) + QLatin1String("\" is not a port number");
}

void TestForm1::badPortEndsWithAMessage()
{
    QFETCH(QString, typed);
    QFETCH(QString, mentions);
    auto s = startForm(typed, false);
    QVERIFY(!s->link->isOpen());
    QCOMPARE(s->errors.size(), 1);
    const QString &message = s->errors.front();
    QVERIFY2(message.contains(mentions), qPrintable(message));
    // The advice is always there, and the message stays short enough to show it.
    QVERIFY2(message.contains(QStringLiteral("Start Tunemark again and type the number")),
             qPrintable(message));
    constexpr int kLongestMessage = 400;  // characters: a few lines of a message box
    QVERIFY2(message.size() < kLongestMessage, qPrintable(message));
    if (readPortEntry(typed).noNumber)
        QVERIFY2(!message.contains(QStringLiteral("port 0")), qPrintable(message));
    QVERIFY(!s->form->findChild<QTimer *>(QStringLiteral("Timer1"))->isActive());
}

void TestForm1::openErrorIsShown()
{
    auto link = std::make_unique<FakeLink>();
    link->onOpen = [](const QString &device) {
        throw SerialError(QStringLiteral("The serial port %1 does not exist").arg(device));
    };
    Form1 form(std::move(link));
    QStringList errors;
    form.setErrorPresenter([&](const QString &message) { errors << message; });
    answerDialog(QStringLiteral("9"));
    QVERIFY(!form.start());
#ifdef Q_OS_WIN
    QCOMPARE(errors, QStringList{QStringLiteral("The serial port COM9 does not exist")});
#else
    QCOMPARE(errors, QStringList{QStringLiteral("The serial port /dev/ttyS8 does not exist")});
#endif
    QVERIFY(!form.findChild<QTimer *>(QStringLiteral("Timer1"))->isActive());
}

// The operator cancelled the port dialog (Escape or Cancel): the program
// ends as asked, with no port opened and nothing to complain of.
void TestForm1::cancelledDialogOpensNothing()
{
    auto link = std::make_unique<FakeLink>();
    FakeLink *fake = link.get();
    Form1 form(std::move(link));
    QStringList errors;
    form.setErrorPresenter([&](const QString &message) { errors << message; });
    cancelDialog();
    QVERIFY(!form.start());
    QVERIFY(form.startCancelled());
    QVERIFY(fake->openedDevice.isEmpty());
    QVERIFY(errors.isEmpty());
    QVERIFY(!form.findChild<QTimer *>(QStringLiteral("Timer1"))->isActive());
}

void TestForm1::dialGrowsWithTheWindow_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<double>("scale");  // the dial's, the smaller of width's and height's
    QTest::newRow("today's size") << QSize(736, 457) << 1.0;
    QTest::newRow("twice as large") << QSize(1472, 914) << 2.0;
    QTest::newRow("wider only: height decides") << QSize(1472, 457) << 1.0;
    QTest::newRow("1.5 times, wider still") << QSize(1400, 686) << 686.0 / 457;
}

// The whole dial grows with the window, in proportion: frame, readout,
// captions, buttons and their letters; at today's size nothing moves.
void TestForm1::dialGrowsWithTheWindow()
{
    QFETCH(QSize, window);
    QFETCH(double, scale);
    auto s = startForm(QStringLiteral("1"));
    Form1 &form = *s->form;
    QVERIFY(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    QCOMPARE(form.minimumSize(), QSize(736, 457));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.resize(window);
    auto *frame = form.findChild<DialWidget *>(QStringLiteral("Frame1"));
    QTRY_COMPARE(frame->scale(), scale);
    const auto near = [scale](int today, int now) { return std::abs(today * scale - now) <= 1; };
    QVERIFY(near(DialWidget::pixelSize().width(), frame->width()));
    QVERIFY(near(7, frame->x()));
    const struct
    {
        const char *name;
        QRect today;
    } widgets[] = {{"Text1", QRect(304, 224, 113, 33)}, {"Command1", QRect(616, 392, 81, 25)},
                   {"Command2", QRect(528, 392, 81, 25)},
                   // The serving line and the status line, on the dial beside the rows.
                   {"lblServe", QRect(340, 37, 360, 17)}, {"lblStatus", QRect(128, 154, 408, 22)}};
    for (const auto &w : widgets) {
        const QWidget *widget = form.findChild<QWidget *>(QLatin1String(w.name));
        QVERIFY2(near(w.today.left(), widget->x()) && near(w.today.width(), widget->width())
                     && near(w.today.height(), widget->height()),
                 w.name);
    }
    QVERIFY(near(11, form.findChild<QWidget *>(QStringLiteral("Command1"))->font().pixelSize()));
    QVERIFY(near(11, form.findChild<QWidget *>(QStringLiteral("lblServe"))->font().pixelSize()));
}

void TestForm1::tickShowsTheFrequency()
{
    auto s = startForm(QStringLiteral("1"));
    s->link->arrivalAtQuery[1] = record("1115BE6800");  // 14.25 MHz, answering the request
    tickAndShow(*s->form);
    // The status, then, with the line free, the status flags.
    QCOMPARE(s->link->written, QByteArray::fromHex("0000000210" "00000000FA"));
    auto *readout = s->form->findChild<QLineEdit *>(QStringLiteral("Text1"));
    QCOMPARE(readout->text(), QStringLiteral("14.25000"));

    s->link->arrivalAtQuery[1] = record("0B0AD5DA00");  // 7.10106 MHz
    tickAndShow(*s->form);
    QCOMPARE(readout->text(), QStringLiteral("7.10106"));
}

void TestForm1::tickWithoutAnswerChangesNothing()
{
    auto s = startForm(QStringLiteral("1"));
    auto *readout = s->form->findChild<QLineEdit *>(QStringLiteral("Text1"));
    readout->setText(QStringLiteral("typed"));
    s->link->arrivalAtQuery[1] = record("1115BE6800").left(15);
    tickAndShow(*s->form);
    QCOMPARE(readout->text(), QStringLiteral("typed"));
    QCOMPARE(s->link->queriesSinceWrite, kQueryBound + 1);
    QVERIFY(s->errors.isEmpty());
}

void TestForm1::tickIsSkippedOnceTheTimerStops()
{
    auto s = startForm(QStringLiteral("1"));
    s->form->findChild<QTimer *>(QStringLiteral("Timer1"))->stop();
    s->link->buffer = record("1115BE6800");
    tickAndShow(*s->form);
    QVERIFY(s->link->written.isEmpty());
}

void TestForm1::windowServesWhileThePollWaits()
{
    auto s = startForm(QStringLiteral("1"));
    Form1 &form = *s->form;
    QVERIFY(form.serving().serve({QHostAddress(QHostAddress::LocalHost), 0}));
    // A radio that takes its time: the poll is held inside its write until
    // the test lets it go (or ten seconds pass).
    QSemaphore radio;
    FakeLink *link = s->link;
    s->link->onWrite = [&radio, link](FakeLink::Clock::time_point) {
        if (link->written.endsWith(kStatusRequest))
            radio.tryAcquire(1, 10000);
    };
    s->link->arrivalAtQuery[1] = record("1115BE6800");
    QSignalSpy shown(&form, &Form1::tickShown);

    QVERIFY(form.tick());
    // The tick is back at once, and the next asks nothing while a poll is out.
    QVERIFY(!form.tick());
    // Meanwhile the window answers a client and reacts as ever.
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, form.serving().server().address().port);
    QVERIFY(client.waitForConnected(5000));
    client.write("\\get_powerstat\n");
    QTRY_VERIFY_WITH_TIMEOUT(client.canReadLine(), 5000);
    QVERIFY(!client.readLine().trimmed().isEmpty());
    QCOMPARE(shown.size(), 0);
    QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("Text1"))->text(), QStringLiteral("10.14000"));

    radio.release();
    QVERIFY(shown.wait(5000));
    QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("Text1"))->text(), QStringLiteral("14.25000"));
    client.write("f\n");
    QTRY_VERIFY_WITH_TIMEOUT(client.canReadLine(), 5000);
    QCOMPARE(client.readLine(), QByteArray("14250000\n"));
    QCOMPARE(s->link->written.count(kStatusRequest), 1);
}

void TestForm1::silenceIsSaidAndClearedByTheFirstAnswer()
{
    auto s = startForm(QStringLiteral("1"));
    Form1 &form = *s->form;
    auto *readout = form.findChild<QLineEdit *>(QStringLiteral("Text1"));
    auto *line = form.findChild<QLabel *>(QStringLiteral("lblStatus"));
    const auto shown = [&] { return line->isVisibleTo(&form) ? line->toolTip() : QString(); };
    const auto grey = [&] { return readout->palette().color(QPalette::Text) != QColor(Qt::black); };

    // Before the first answer: the readout as it always starts, grey, and the line.
    QCOMPARE(readout->text(), QStringLiteral("10.14000"));
    QCOMPARE(shown(), QStringLiteral("No answer from the radio yet"));
    QCOMPARE(readout->accessibleDescription(), QStringLiteral("No answer from the radio yet"));
    QVERIFY(grey());
    tickAndShow(form);
    QCOMPARE(shown(), QStringLiteral("No answer from the radio yet"));

    s->link->arrivalAtQuery[1] = record("1115BE6800");
    tickAndShow(form);
    const QTime answeredAt = QTime::currentTime();
    QCOMPARE(readout->text(), QStringLiteral("14.25000"));
    QCOMPARE(shown(), QString());
    QCOMPARE(readout->accessibleDescription(), QString());
    QVERIFY(!grey());

    // A second of ticks without an answer; one or two lost answers are no news.
    for (int i = 1; i < Form1::kSilentTicks; ++i) {
        tickAndShow(form);
        QVERIFY2(shown().isEmpty(), qPrintable(QStringLiteral("after %1 silent ticks: %2").arg(i).arg(shown())));
    }
    tickAndShow(form);
    QVERIFY2(shown().startsWith(QStringLiteral("No answer from the radio since ")), qPrintable(shown()));
    const QTime since = QTime::fromString(shown().section(QLatin1Char(' '), -1), QStringLiteral("HH:mm:ss"));
    QVERIFY2(since.isValid() && std::abs(since.secsTo(answeredAt)) <= 1, qPrintable(shown()));
    QCOMPARE(readout->accessibleDescription(), shown());
    QVERIFY(grey());
    // The reading itself stays as it was.
    QCOMPARE(readout->text(), QStringLiteral("14.25000"));
    QCOMPARE(int(form.markerMemory().lastBandCode), 17);

    s->link->arrivalAtQuery[1] = record("0B0AD5DA00");
    tickAndShow(form);
    QCOMPARE(readout->text(), QStringLiteral("7.10106"));
    QCOMPARE(shown(), QString());
    QVERIFY(!grey());
    QVERIFY(s->errors.isEmpty());
}

void TestForm1::portFailureIsWaitedFor_data()
{
    QTest::addColumn<bool>("inATick");  // seen by the poll, or reported between ticks
    QTest::newRow("in a tick") << true;
    QTest::newRow("between ticks") << false;
}

void TestForm1::portFailureIsWaitedFor()
{
    QFETCH(bool, inATick);
    auto s = startForm(QStringLiteral("/dev/ttyUSB0"));
    Form1 &form = *s->form;
    QSignalSpy fatal(s->form, &Form1::fatalError);
    auto *timer = form.findChild<QTimer *>(QStringLiteral("Timer1"));
    auto *line = form.findChild<QLabel *>(QStringLiteral("lblStatus"));
    auto *readout = form.findChild<QLineEdit *>(QStringLiteral("Text1"));
    s->link->arrivalAtQuery[1] = record("1115BE6800");
    tickAndShow(form);
    QCOMPARE(readout->text(), QStringLiteral("14.25000"));

    if (inATick) {
        s->link->failAtQuery = s->link->queries + 3;  // in the middle of the wait
        tickAndShow(form);
    } else {
        s->link->failNow(QStringLiteral("The serial port /dev/ttyUSB0 stopped working"));
    }
    // No message box, no end: the window waits for the port and says so.
    QTRY_VERIFY(form.isWaitingForSource());
    QVERIFY(s->errors.isEmpty());
    QCOMPARE(fatal.size(), 0);
    QVERIFY(!timer->isActive());
    QCOMPARE(line->toolTip(), QStringLiteral("/dev/ttyUSB0 went away: waiting for it to come back"));
    QCOMPARE(readout->accessibleDescription(), line->toolTip());
    QVERIFY(readout->palette().color(QPalette::Text) != QColor(Qt::black));
    QCOMPARE(readout->text(), QStringLiteral("14.25000"));
    // The same failure reported once more changes nothing.
    s->link->failNow(QStringLiteral("again"));
    QTest::qWait(50);
    QVERIFY(form.isWaitingForSource());

    // Tried about once a second, under the same name, until it is back.
    auto *reconnect = form.findChildren<QTimer *>().constLast();
    QVERIFY(reconnect != timer);
    QVERIFY(reconnect->isActive());
    QCOMPARE(reconnect->interval(), 1000);
    int attempts = 0;
    bool back = false;
    s->link->onOpen = [&](const QString &device) {
        QCOMPARE(device, QStringLiteral("/dev/ttyUSB0"));
        if (++attempts < 3 || !back)
            throw SerialError(QStringLiteral("The serial port /dev/ttyUSB0 does not exist"));
    };
    // Each attempt runs on the radio's thread; what the window sees of it
    // comes back as reconnectTried, behind the closing of the lost port.
    const auto attempt = [&] { return reconnectAndWait(form); };
    QVERIFY(attempt());
    QVERIFY(!s->link->isOpen());
    QVERIFY(!s->timerActiveAtClose);
    QVERIFY(attempt());
    QVERIFY(form.isWaitingForSource());
    QVERIFY(!timer->isActive());
    back = true;
    QVERIFY(attempt());
    QCOMPARE(attempts, 3);
    QVERIFY(!form.isWaitingForSource());
    QVERIFY(s->link->isOpen());
    QVERIFY(timer->isActive());
    QVERIFY(!reconnect->isActive());
    // Back, but not heard yet: still grey, and the line says since when.
    QVERIFY2(line->toolTip().startsWith(QStringLiteral("No answer from the radio since ")),
             qPrintable(line->toolTip()));
    QCOMPARE(s->link->poll.answersOwed, 0);
    s->link->arrivalAtQuery[1] = record("0B0AD5DA00");
    tickAndShow(form);
    QCOMPARE(readout->text(), QStringLiteral("7.10106"));
    QVERIFY(line->isHidden());
    QVERIFY(s->errors.isEmpty());
    QCOMPARE(fatal.size(), 0);
}

void TestForm1::closingWhileWaitingEndsAtOnce()
{
    auto s = startForm(QStringLiteral("1"));
    s->form->show();
    QVERIFY(QTest::qWaitForWindowExposed(s->form));
    s->link->failNow(QStringLiteral("gone"));
    QTRY_VERIFY(s->form->isWaitingForSource());
    auto *reconnect = s->form->findChildren<QTimer *>().constLast();
    QVERIFY(reconnect->isActive());
    s->form->close();
    QVERIFY(!s->form->isVisible());
    QVERIFY(!reconnect->isActive());
    QVERIFY(s->errors.isEmpty());
}

void TestForm1::readoutShowsTheWholeReading_data()
{
    QTest::addColumn<qreal>("ratio");     // device pixel ratio of the screen
    QTest::addColumn<quint32>("f");       // the reply's frequency field
    QTest::addColumn<QString>("text");

    // Readings the FT-1000D cannot send (0, past 30 MHz) can still come
    // through rigctld from another radio: they are shown directly.
    struct Row { const char *name; quint32 f; const char *text; };
    const Row rows[] = {
        {"14.25", 0x15BE6800, "14.25000"},
        {"7.10106", 0x0AD5DA00, "7.10106"},
        {"18", 0x1B774000, "18.00000"},
        {"0", 0, "0.00000"},
        {"14.250005", 0x15BE6880, "14.250005"},
        {"14.2500000390625", 0x15BE6801, "14.2500000390625"},
        {"0.557775", 0x00D9E180, "0.557775"},
        {"largest field", 0xFFFFFFFF, "167.772159960938"},
    };
    for (const qreal ratio : {1.0, 2.0}) {
        for (const Row &row : rows)
            QTest::addRow("%s, ratio %g", row.name, ratio) << ratio << row.f << QString::fromLatin1(row.text);
    }
}

void TestForm1::readoutShowsTheWholeReading()
{
    QFETCH(qreal, ratio);
    QFETCH(quint32, f);
    QFETCH(QString, text);

    auto s = startForm(QStringLiteral("1"));
    const RadioStatus status = decodeStatus(statusRecord(0, f));
    if (isTunableByTheRadio(status.frequencyMHz)) {
        // With the band code the radio gives the band the frequency lies in.
        s->link->arrivalAtQuery[1] = statusRecord(bandCodeForFrequency(status.frequencyMHz), f);
        tickAndShow(*s->form);
    } else {
        s->form->showFrequency(status.frequencyMHz);
        s->form->setNoAnswer({});  // heard, as through rigctld
    }
    auto *readout = s->form->findChild<QLineEdit *>(QStringLiteral("Text1"));
    // The text is the reading, whole: for selection, copying and screen readers.
    QCOMPARE(readout->text(), text);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(readout);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Value), text);
    QCOMPARE(readout->geometry(), QRect(304, 224, 113, 33));  // the box stays where it is

    // On the screen: every dark pixel of the text lies inside the box's
    // writing area with a white column on either side, so nothing is cut
    // off at either end (a text scrolled to its end would run into the left edge).
    QPixmap pixmap(readout->size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::white);
    readout->render(&pixmap);
    const QImage image = pixmap.toImage();
    // Inside the frame, as the style lays the line edit out.
    QStyleOptionFrame panel;
    panel.initFrom(readout);
    panel.lineWidth = readout->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, readout);
    const QRect area = readout->style()->subElementRect(QStyle::SE_LineEditContents, &panel, readout);
    int left = image.width();
    int right = -1;
    // The rows of the digits only, clear of the frame's rounded corners.
    const int middle = int(area.center().y() * ratio);
    const int halfBand = int(area.height() * ratio / 4);
    for (int y = middle - halfBand; y <= middle + halfBand; ++y) {
        for (int x = int(area.left() * ratio); x < int((area.right() + 1) * ratio); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    QVERIFY2(right >= 0, "no text in the readout");
    const QString where = QStringLiteral("text from %1 to %2 device px, writing area %3 to %4")
                              .arg(QString::number(left), QString::number(right),
                                   QString::number(area.left() * ratio, 'g', QLocale::FloatingPointShortest),
                                   QString::number((area.right() + 1) * ratio - 1, 'g',
                                                   QLocale::FloatingPointShortest));
    // The line edit clips its text 2 px inside that area: ink must stop short of the clip.
    constexpr int kClipMarginPx = 2;
    QVERIFY2(left > int((area.left() + kClipMarginPx) * ratio), qPrintable(where));
    QVERIFY2(right < int((area.right() + 1 - kClipMarginPx) * ratio) - 1, qPrintable(where));
    // The normal five-decimal text keeps the full 18 pt.
    if (text.size() <= 8)
        QCOMPARE(readout->font().pixelSize(), 24);
}

void TestForm1::statusLineSaysWhatTheReadoutCannot()
{
    auto s = startForm(QStringLiteral("1"));
    Form1 &form = *s->form;
    auto *readout = form.findChild<QLineEdit *>(QStringLiteral("Text1"));
    auto *line = form.findChild<QLabel *>(QStringLiteral("lblStatus"));
    QVERIFY(line);
    const auto digits = [&] { return readout->palette().color(QPalette::Text); };
    const auto box = [&] { return readout->palette().color(QPalette::Base); };
    const auto shown = [&] { return line->isVisibleTo(&form) ? line->toolTip() : QString(); };
    s->link->arrivalAtQuery[1] = record("1115BE6800");
    tickAndShow(form);
    QCOMPARE(shown(), QString());

    const QString outside = QStringLiteral("Outside General privileges: phone on 75 m is 3.800-4.000 MHz");
    form.setPrivilegeNote(outside, true);
    QCOMPARE(shown(), outside);
    QCOMPARE(readout->accessibleDescription(), outside);
    QCOMPARE(digits(), QColor(Qt::black));
    QVERIFY(box() != QColor(Qt::white));

    // Nothing heard: the silence is what the line says, the digits go grey
    // and the warning colour goes, since it was about an old reading.
    const QString silent = QStringLiteral("No answer from the radio since 21:04:17");
    form.setNoAnswer(silent);
    QCOMPARE(shown(), silent);
    QCOMPARE(readout->accessibleDescription(), silent);
    QVERIFY(digits() != QColor(Qt::black));
    QCOMPARE(box(), QColor(Qt::white));

    form.setNoAnswer({});
    QCOMPARE(shown(), outside);
    form.setPrivilegeNote({}, false);
    QVERIFY(line->isHidden());
    QCOMPARE(readout->accessibleDescription(), QString());
    QCOMPARE(digits(), QColor(Qt::black));
    QCOMPARE(box(), QColor(Qt::white));

    // The line lies inside the frame and clear of the readout and the buttons.
    auto *frame = form.findChild<QWidget *>(QStringLiteral("Frame1"));
    QVERIFY(frame->rect().contains(line->geometry()));
    for (const char *name : {"Text1", "Label59", "Command1", "Command2"})
        QVERIFY2(!line->geometry().intersects(frame->findChild<QWidget *>(QLatin1String(name))->geometry()), name);
}

void TestForm1::lightsButtonSwitchesTheBacklight()
{
    auto s = startForm(QStringLiteral("1"));
    s->form->show();
    QVERIFY(QTest::qWaitForWindowExposed(s->form));
    auto *frame = s->form->findChild<QWidget *>(QStringLiteral("Frame1"));
    auto *lights = frame->findChild<QPushButton *>(QStringLiteral("Command2"));
    // A spot of open field, away from lines and captions: backlit, then the frame's grey.
    const QPoint field(400, 290);
    // The dial above the readout: the readout's cursor blinks and the button
    // shows its focus, so those are left out of the comparison.
    const QRect dialArea(0, 0, frame->width(), 220);
    const QImage lit = frame->grab(dialArea).toImage();
    QVERIFY(lit.pixelColor(field) != QColor(0x80, 0x80, 0x80));

    QTest::mouseClick(lights, Qt::LeftButton);
    QVERIFY(!s->form->dial().element(u"Image1").visible);
    QCOMPARE(frame->grab().toImage().pixelColor(field), QColor(0x80, 0x80, 0x80));
    QVERIFY(frame->grab(dialArea).toImage() != lit);

    QTest::mouseClick(lights, Qt::LeftButton);
    QVERIFY(s->form->dial().element(u"Image1").visible);
    QCOMPARE(frame->grab(dialArea).toImage(), lit);
}

void TestForm1::exitAndCloseBoxStopTheTimerFirst_data()
{
    QTest::addColumn<bool>("viaExit");
    QTest::newRow("Exit") << true;
    QTest::newRow("close box") << false;
}

void TestForm1::exitAndCloseBoxStopTheTimerFirst()
{
    QFETCH(bool, viaExit);
    auto s = startForm(QStringLiteral("1"));
    s->form->show();
    QVERIFY(QTest::qWaitForWindowExposed(s->form));
    if (viaExit)
        QTest::mouseClick(s->form->findChild<QPushButton *>(QStringLiteral("Command1")),
                          Qt::LeftButton);
    else
        s->form->close();
    QVERIFY(!s->form->isVisible());
    QVERIFY(!s->link->isOpen());
    QVERIFY(!s->timerActiveAtClose);
    QVERIFY(s->errors.isEmpty());
}

// Every word of the status line is drawn, at the window's size and larger:
// the end of a long warning is what the operator may do.
void TestForm1::statusLineIsNeverCut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("scale");
    const QString longest = QStringLiteral(
        "Outside General privileges: transmitting FT8 at 14.150 MHz (WSJT-X, Tx 1000 Hz); "
        "FT8 on 14.150 MHz reaches 14.15005 MHz; data on 20 m ends at 14.150 MHz");
    const QString reaches = QStringLiteral(
        "Outside General privileges: USB on 14.347 MHz reaches 14.353 MHz; phone on 20 m ends at 14.350 MHz");
    const QString german = QStringLiteral("Outside Class E privileges: 40 m is not open to Class E");
    for (const double scale : {1.0, 1.5, 2.0}) {
        const QByteArray at = " at x" + QByteArray::number(scale);
        QTest::newRow("WSJT-X's tone past the data segment" + at) << longest << scale;
        QTest::newRow("a sideband past the band's end" + at) << reaches << scale;
        QTest::newRow("a band not open to Class E" + at) << german << scale;
    }
}

void TestForm1::statusLineIsNeverCut()
{
    QFETCH(QString, text);
    QFETCH(double, scale);
    QWidget frame;
    frame.resize(int(760 * scale), int(480 * scale));
    QLineEdit readout(&frame);
    QLabel mode(&frame);
    StatusLine line(&frame, &readout, &mode, [] { return true; });
    ScaledChildren scaled;
    scaled.add(line.label());
    scaled.scaleTo(scale);
    frame.show();
    line.setPrivilegeNote(text, true);

    QLabel *label = line.label();
    QCOMPARE(label->text(), text);  // no ellipsis
    const QRect box = label->contentsRect();
    const QRect drawn = QFontMetrics(label->font()).boundingRect(box, Qt::AlignLeft | Qt::TextWordWrap, text);
    QVERIFY2(drawn.width() <= box.width() && drawn.height() <= box.height(),
             qPrintable(QStringLiteral("needs %1x%2 px, has %3x%4 px")
                            .arg(drawn.width()).arg(drawn.height()).arg(box.width()).arg(box.height())));
    // In its own stretch: above where the 20 m row's notes begin.
    QVERIFY(label->geometry().bottom() < int(std::lround(twipsToPixels(notesTop(4)) * scale)));
    // Letters no smaller than eight of the line's eleven pixels, scaled.
    QVERIFY2(label->font().pixelSize() >= int(std::lround(8 * scale)), qPrintable(QString::number(label->font().pixelSize())));

    // A short line again gets the line's own letters back.
    line.setPrivilegeNote(QStringLiteral("Outside"), true);
    QCOMPARE(label->font().pixelSize(), int(std::lround(11 * scale)));
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
