// The real main window and the real serial link against ft1000d-sim on a
// pseudo-terminal.
#include "dialog.h"
#include "form1.h"
#include "pollstatus.h"
#include "qtseriallink.h"
#include "simradio.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <termios.h>

namespace {

void answerDialog(const QString &text)
{
    QTimer::singleShot(0, [text] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(text);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("OKButton")),
                          Qt::LeftButton);
    });
}

// The real window on the real link, its dialog answered with the radio's port.
struct Station
{
    explicit Station(const QString &port)
    {
        auto owned = std::make_unique<QtSerialLink>();
        link = owned.get();
        form = std::make_unique<Form1>(std::move(owned));
        form->setErrorPresenter([this](const QString &message) { errors << message; });
        answerDialog(port);
        started = form->start();
        readout = form->findChild<QLineEdit *>(QStringLiteral("Text1"));
        timer = form->findChild<QTimer *>(QStringLiteral("Timer1"));
        // The tests call the tick themselves, so that they count ticks, not milliseconds.
        timer->stop();
        timer->start(24 * 3600 * 1000);
    }

    QtSerialLink *link = nullptr;
    std::unique_ptr<Form1> form;
    QLineEdit *readout = nullptr;
    QTimer *timer = nullptr;
    QStringList errors;
    bool started = false;
};

#define REQUIRE_SIM(sim)                                                                           \
    do {                                                                                           \
        if (!(sim).ok())                                                                           \
            QFAIL(qPrintable((sim).problem()));                                                    \
    } while (false)

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void lineSettingsAsThePortReportsThem();
    void readoutFollowsTheRadio();
    void silentRadioLeavesTheReadout();
    void lateAnswerIsDecodedOnTheNextPoll();
    void hangUpEndsCleanly();
    void missingDeviceIsNamed();
};

void TestEndToEnd::lineSettingsAsThePortReportsThem()
{
    SimRadio sim;
    REQUIRE_SIM(sim);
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
    REQUIRE_SIM(sim);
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
        // The answer to the first poll after the change already carries it.
        station.form->tick();
        QCOMPARE(station.readout->text(), QLatin1String(step.readout));
    }
    QVERIFY(station.errors.isEmpty());
}

void TestEndToEnd::silentRadioLeavesTheReadout()
{
    SimRadio sim({QStringLiteral("--freq"), QStringLiteral("21.2")});
    REQUIRE_SIM(sim);
    Station station(sim.path());
    QVERIFY(station.started);
    station.form->tick();
    QCOMPARE(station.readout->text(), QStringLiteral("21.20000"));

    QVERIFY(sim.command(QStringLiteral("silent")));
    QVERIFY(sim.command(QStringLiteral("freq 7.1")));
    for (int i = 0; i < 3; ++i) {
        station.form->tick();
        QCOMPARE(station.readout->text(), QStringLiteral("21.20000"));
    }
    QVERIFY(sim.command(QStringLiteral("speak")));
    station.form->tick();
    QCOMPARE(station.readout->text(), QStringLiteral("7.10000"));
    QVERIFY(station.errors.isEmpty());
}

void TestEndToEnd::lateAnswerIsDecodedOnTheNextPoll()
{
    // An answer that begins 130 ms after the request ends after the 100 ms
    // bound: the poll gives up and leaves what came in the buffer, and the
    // next poll takes it.
    SimRadio sim({QStringLiteral("--freq"), QStringLiteral("18.1"), QStringLiteral("--delay"),
                  QStringLiteral("130")});
    REQUIRE_SIM(sim);
    QtSerialLink link;
    link.open(sim.path());
    QVERIFY(!pollStatus(link).has_value());
    const PollOutcome next = pollStatusCounted(link);
    QVERIFY(next.status.has_value());
    QCOMPARE(next.status->frequencyMHz, 18.1);
    QCOMPARE(int(next.status->bandCode), 20);
}

void TestEndToEnd::hangUpEndsCleanly()
{
    SimRadio sim;
    REQUIRE_SIM(sim);
    Station station(sim.path());
    QVERIFY(station.started);
    QSignalSpy fatal(station.form.get(), &Form1::fatalError);
    station.form->tick();
    QCOMPARE(station.readout->text(), QStringLiteral("14.25000"));

    sim.kill();
    // The hang-up is seen either between two ticks or by the next poll.
    station.form->tick();
    QTRY_COMPARE_WITH_TIMEOUT(fatal.size(), 1, 5000);
    QCOMPARE(fatal.front().front().toInt(), 1);
    QCOMPARE(station.errors.size(), 1);
    QVERIFY2(station.errors.front().contains(sim.path()), qPrintable(station.errors.front()));
    QVERIFY(!station.link->isOpen());
    QVERIFY(!station.timer->isActive());
}

void TestEndToEnd::missingDeviceIsNamed()
{
    Station station(QStringLiteral("/dev/ttyUSB97"));
    QVERIFY(!station.started);
    QCOMPARE(station.errors.size(), 1);
    QVERIFY2(station.errors.front().contains(QStringLiteral("/dev/ttyUSB97")),
             qPrintable(station.errors.front()));
    QVERIFY(station.errors.front().contains(QStringLiteral("does not exist")));
}

QTEST_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
