#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

// What the operator typed, as a message quotes it: line breaks and other
// control characters shown as \n, \t or \xNN, so that the quote stays on one
// line and shows what is really there, and cut short with an ellipsis when it
// is long, so that the advice after it still shows in the message box.
QString quotedForMessage(const QString &typed);

// A fault of the place the radio's status comes from, with a message written
// for the operator: it names the place, the system's reason and, where there
// is one, the fix. Nothing the radio says is a SourceError: a radio that does
// not answer only ends the tick.
//
// Two kinds, told apart by isLost():
// - a fault the operator must fix (a serial port that does not exist, is busy
//   or refuses us, a rigctld that is not listening, something that does not
//   talk as rigctld does): at start the program shows it and ends;
// - the place went away while the program used it (a USB adapter pulled out,
//   a daemon stopped): it may come back by itself, so the program says what it
//   is waiting for (waiting(), one line for the window) and opens the place
//   again about once a second. The message is then one line too, for the log.
class SourceError : public std::runtime_error
{
public:
    explicit SourceError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    SourceError(const QString &message, const QString &waiting)
        : std::runtime_error(message.toStdString()), m_message(message), m_waiting(waiting) {}

    const QString &message() const { return m_message; }
    bool isLost() const { return !m_waiting.isEmpty(); }
    // "/dev/ttyUSB0 went away: waiting for it to come back"; empty unless lost.
    const QString &waiting() const { return m_waiting; }

private:
    QString m_message;
    QString m_waiting;
};

// A source that can fail between two of our calls (a device that hangs up
// while the window waits for the next tick) and then tells whoever listens.
class FailureReporter
{
public:
    void setFailureHandler(std::function<void(const SourceError &)> handler)
    {
        m_failureHandler = std::move(handler);
    }

protected:
    void reportFailure(const SourceError &error)
    {
        if (m_failureHandler)
            m_failureHandler(error);
    }

private:
    std::function<void(const SourceError &)> m_failureHandler;
};
