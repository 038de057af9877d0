#pragma once

#include "answerdialog.h"
#include "form1.h"
#include "showntick.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QStringList>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <functional>
#include <memory>

// The main window as the operator starts it, on a link of type Link (the real
// serial link, or a fake that the tests can look into), with its messages
// collected instead of shown. The tests call the tick themselves, one every
// 100 ms as the window's timer would, and wait for the state they expect with
// a generous bound of time: never for a count of ticks, which a busy machine
// (a radio process that gets the processor late) would make too few.
template <typename Link>
struct StationOn
{
    enum class Start { ThroughDialog, WithPort };

    explicit StationOn(const QString &port, Start how = Start::ThroughDialog)
    {
        auto owned = std::make_unique<Link>();
        link = owned.get();
        form = std::make_unique<Form1>(std::move(owned));
        form->setErrorPresenter([this](const QString &message) { errors << message; });
        if (how == Start::ThroughDialog) {
            answerDialog(port);
            started = form->start();
        } else {
            started = form->start(port);
        }
        readout = form->findChild<QLineEdit *>(QStringLiteral("Text1"));
        timer = form->findChild<QTimer *>(QStringLiteral("Timer1"));
        if (started) {
            timer->stop();
            timer->start(24 * 3600 * 1000);
        }
    }

    // Ticks until `reached` holds, for at most `within`; says what the
    // readout showed when it did not.
    bool tickUntil(const std::function<bool()> &reached, std::chrono::milliseconds within = kPatience)
    {
        const QDeadlineTimer deadline(within);
        while (errors.isEmpty()) {
            const QDeadlineTimer nextTick(kTick);
            tickAndShow(*form);
            if (reached())
                return true;
            if (deadline.hasExpired())
                break;
            QTest::qSleep(int(nextTick.remainingTime()));
        }
        qWarning() << "readout" << readout->text() << "errors" << errors;
        return false;
    }

    // Ticks until the readout shows text: an answer through a slow radio, or
    // a record whose rest is held up, may take several ticks.
    bool tickUntil(const QString &text, std::chrono::milliseconds within = kPatience)
    {
        return tickUntil([&] { return readout->text() == text; }, within);
    }

    static constexpr std::chrono::milliseconds kTick{100};
    // Far longer than any wait the program is built to ride out (a record's
    // rest is given up after a second of quiet line).
    static constexpr std::chrono::milliseconds kPatience{20000};

    Link *link = nullptr;
    std::unique_ptr<Form1> form;
    QLineEdit *readout = nullptr;
    QTimer *timer = nullptr;
    QStringList errors;
    bool started = false;
};

// A helper process (the simulated radio, rigctld) that did not come up fails
// the test with its reason.
#define REQUIRE_RUNNING(process)                                                                   \
    do {                                                                                           \
        if (!(process).ok())                                                                       \
            QFAIL(qPrintable((process).problem()));                                                \
    } while (false)
