#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <stdexcept>

// An error reported by the serial port: a device that does not exist, is busy
// or refuses us, or one that fails while we use it (a USB adapter pulled out).
// The message is written for the operator: it names the device, the system's
// reason and, where there is one, the fix. The program shows it and ends.
class SerialError : public std::runtime_error
{
public:
    explicit SerialError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The serial port as the radio poll sees it. The real one is QtSerialLink; the
// tests drive the poll through scripted fakes that count every query.
// Every operation throws SerialError when the port reports an error.
class SerialLink
{
public:
    using Clock = std::chrono::steady_clock;

    virtual ~SerialLink() = default;

    // Opens the named device with the radio's fixed line settings.
    virtual void open(const QString &device) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    virtual void write(const QByteArray &bytes) = 0;
    // Number of received bytes waiting to be taken.
    virtual qint64 bytesWaiting() = 0;
    // Takes every waiting byte out of the receive buffer.
    virtual QByteArray takeAll() = 0;
    // Blocks until new bytes have arrived or the deadline has passed, whichever
    // comes first. Returns at once when the deadline has already passed.
    virtual void waitForBytes(Clock::time_point deadline) = 0;
    // The clock the poll paces its queries by.
    virtual Clock::time_point now() const { return Clock::now(); }

    // Called with the operator's message when the port fails outside any call
    // of ours (the device hung up between two polls).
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
