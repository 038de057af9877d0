#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

// A fault of the place the radio's status comes from: a serial port that does
// not exist, is busy, refuses us or went away, a rigctld that is not listening
// or hung up. The message is written for the operator: it names the place, the
// system's reason and, where there is one, the fix. The program shows it and
// ends. Nothing the radio says is a SourceError: a radio that does not answer
// only ends the tick.
class SourceError : public std::runtime_error
{
public:
    explicit SourceError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// A source that can fail between two of our calls (a device that hangs up, a
// daemon that goes away, while the window waits for the next tick) and then
// tells whoever listens, with the operator's message.
class FailureReporter
{
public:
    void setFailureHandler(std::function<void(const QString &)> handler)
    {
        m_failureHandler = std::move(handler);
    }

protected:
    void reportFailure(const QString &message)
    {
        if (m_failureHandler)
            m_failureHandler(message);
    }

private:
    std::function<void(const QString &)> m_failureHandler;
};
