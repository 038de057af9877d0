#pragma once

#include "pollmemory.h"
#include "sourcefaults.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <thread>

class QThread;

// The name of the serial device for a port number as the operator types it:
// COMn on Windows, /dev/ttyS{n-1} elsewhere (COM1 is /dev/ttyS0).
QString serialDeviceForPort(int portNumber);

// An error reported by the serial port: a device that does not exist, is busy
// or refuses us, or one that fails while we use it (a USB adapter pulled out).
class SerialError : public SourceError
{
public:
    using SourceError::SourceError;
};

// The serial port as the radio poll sees it. The real one is QtSerialLink, on
// Windows Win32SerialLink (SystemSerialLink names the one built); the tests
// drive the poll through scripted fakes that count every query.
// Every operation throws SerialError when the port reports an error: open()
// one for the operator to fix, every other a lost one (isLost()), since a
// port that fails while in use may come back under its name. A failure seen
// between two calls is reported through the FailureReporter, lost as well.
class SerialLink : public FailureReporter
{
public:
    using Clock = std::chrono::steady_clock;

    virtual ~SerialLink() = default;

    // Opens the named device with the radio's fixed line settings.
    virtual void open(const QString &device) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    virtual void write(const QByteArray &bytes) = 0;
    // The receive buffer holds this many bytes at most; what arrives while it
    // is full waits outside it (in the system, or on the line) until there is room.
    static constexpr qint64 kReceiveBufferSize = 1024;

    // Number of received bytes waiting to be taken, at most kReceiveBufferSize.
    // Counts what has arrived up to now, also while nobody waited for it.
    virtual qint64 bytesWaiting() = 0;
    // Takes every waiting byte out of the receive buffer.
    virtual QByteArray takeAll() = 0;
    // Drops every byte received so far: the receive buffer's and those still
    // waiting outside it. Costs the same for a handful of bytes as for a flood.
    virtual void discardWaiting() { takeAll(); }
    // Blocks until new bytes have arrived or the deadline has passed, whichever
    // comes first. Returns at once when the deadline has already passed.
    virtual void waitForBytes(Clock::time_point deadline) = 0;
    // Sleeps until the deadline without taking in any byte, however many arrive.
    virtual void sleepUntil(Clock::time_point deadline) { std::this_thread::sleep_until(deadline); }
    // Moves the Qt objects the link works with to the thread that will use it
    // from now on (see StatusSource::runOn).
    virtual void runOn(QThread *) {}
    // The clock the poll paces its queries by.
    virtual Clock::time_point now() const { return Clock::now(); }

    // The poll's memory from one tick to the next. Only the poll changes it;
    // a source that opens the port afresh starts it afresh.
    PollMemory poll;
};
