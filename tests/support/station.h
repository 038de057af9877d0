#pragma once

#include "answerdialog.h"
#include "form1.h"

#include <QDebug>
#include <QLineEdit>
#include <QStringList>
#include <QTimer>
#include <QtTest>

#include <memory>

// The main window as the operator starts it, on a link of type Link (the real
// serial link, or a fake that the tests can look into), with its messages
// collected instead of shown. The tests call the tick themselves, so that they
// count ticks, not milliseconds.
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

    // Ticks until the readout shows text, at most `ticks` times: an answer
    // through a slow radio may take a few ticks.
    bool tickUntil(const QString &text, int ticks = 60)
    {
        for (int i = 0; i < ticks && errors.isEmpty(); ++i) {
            form->tick();
            if (readout->text() == text)
                return true;
        }
        qWarning() << "readout" << readout->text() << "errors" << errors;
        return false;
    }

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
