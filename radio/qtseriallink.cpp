#include "qtseriallink.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QScopedValueRollback>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <poll.h>
#include <unistd.h>
#endif

namespace {
constexpr std::chrono::milliseconds kWriteTimeout{1000};

#ifdef Q_OS_UNIX
// Whether this user may read and write the device at all.
bool mayOpen(const QString &device)
{
    // Qt's own rule: a bare name is a device in /dev.
    const QString path = device.startsWith(QLatin1Char('/')) ? device
                                                              : QStringLiteral("/dev/") + device;
    return ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0;
}
#endif

bool isError(QSerialPort::SerialPortError error)
{
    return error != QSerialPort::NoError && error != QSerialPort::TimeoutError;
}
} // namespace

QString serialDeviceForPort(int portNumber)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(portNumber);
#else
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
#endif
}

QtSerialLink::QtSerialLink(QObject *parent) : QObject(parent)
{
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtSerialLink::onErrorOccurred);
}

QtSerialLink::~QtSerialLink()
{
    close();
}

void QtSerialLink::open(const QString &device)
{
    const QScopedValueRollback<bool> inCall(m_inCall, true);
    m_device = device;
    m_failed = false;
    m_port.setPortName(device);
    m_port.setBaudRate(kBaudRate);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::TwoStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    m_port.setReadBufferSize(kReceiveBufferSize);
    if (!m_port.open(QIODevice::ReadWrite))
        fail();
    setModemLine(&QSerialPort::setDataTerminalReady, true);
    setModemLine(&QSerialPort::setRequestToSend, false);
}

void QtSerialLink::setModemLine(bool (QSerialPort::*setter)(bool), bool on)
{
    if ((m_port.*setter)(on))
        return;
    const auto error = m_port.error();
    // A pseudo-terminal or a bare adapter has no modem-control lines: skip them.
    // Anything else (the device went away) is a real failure.
    if (error != QSerialPort::UnsupportedOperationError && error != QSerialPort::UnknownError
        && isError(error))
        fail();
    m_port.clearError();
}

void QtSerialLink::close()
{
    if (m_port.isOpen())
        m_port.close();
}

bool QtSerialLink::isOpen() const
{
    return m_port.isOpen();
}

void QtSerialLink::write(const QByteArray &bytes)
{
    const QScopedValueRollback<bool> inCall(m_inCall, true);
    if (m_port.write(bytes) != bytes.size())
        fail();
    // The window does not return to its event loop before the answer is in, so
    // push the request out now rather than when Qt would next get round to it.
    // Not through waitForBytesWritten: with the receive buffer full it returns
    // at once without writing, and the wait would spin for the whole timeout.
    const QDeadlineTimer deadline(kWriteTimeout);
    while (m_port.bytesToWrite() > 0) {
        waitUntilWritable(deadline);
        if (!m_port.flush() && isError(m_port.error()))
            fail();
    }
}

void QtSerialLink::waitUntilWritable(const QDeadlineTimer &deadline)
{
#ifdef Q_OS_UNIX
    pollfd out{int(m_port.handle()), POLLOUT, 0};
    for (;;) {
        const int ready = ::poll(&out, 1, int(std::max<qint64>(0, deadline.remainingTime())));
        if (ready > 0 && (out.revents & POLLOUT))
            return;
        if (ready > 0 && (out.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            // The device hung up: the next write says so in Qt's words.
            return;
        }
        if (ready < 0 && errno == EINTR)
            continue;
        if (deadline.hasExpired())
            break;
    }
#else
    if (m_port.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime())))
        || !deadline.hasExpired())
        return;
#endif
    // Our five bytes do not fit into the device's output: what was written
    // before has not gone on either. A serial line without flow control always
    // drains, so the device itself has stopped passing bytes on.
    throw SerialError(QCoreApplication::translate("Tunemark",
        "The serial port %1 did not send the request within %2 ms: it is not passing on "
        "what Tunemark writes to it. A USB serial adapter may have stopped working, or the "
        "program at the other end of a virtual port has stopped reading.\n\n"
        "Unplug the adapter and plug it back in (or restart that program), then start "
        "Tunemark again.").arg(m_device, QString::number(kWriteTimeout.count())));
}

qint64 QtSerialLink::bytesWaiting()
{
    if (m_failed || !m_port.isOpen())
        throw SerialError(describe(QSerialPort::ResourceError, m_port.errorString()));
    // Take in what the system holds for us, while there is room: the event
    // loop does not run during a poll, and a full buffer stops Qt reading.
    if (m_port.bytesAvailable() < kReceiveBufferSize) {
        const QScopedValueRollback<bool> inCall(m_inCall, true);
        if (!m_port.waitForReadyRead(0)) {
            if (isError(m_port.error()))
                fail();
            m_port.clearError();
        }
    }
    return m_port.bytesAvailable();
}

QByteArray QtSerialLink::takeAll()
{
    const QScopedValueRollback<bool> inCall(m_inCall, true);
    QByteArray bytes = m_port.readAll();
    if (isError(m_port.error()))
        fail();
    return bytes;
}

void QtSerialLink::discardWaiting()
{
    const QScopedValueRollback<bool> inCall(m_inCall, true);
    // Reading the buffer empty also lets Qt read from the device again.
    m_port.readAll();
    if (!m_port.clear(QSerialPort::Input))
        fail();
    m_port.readAll();
}

void QtSerialLink::waitForBytes(Clock::time_point deadline)
{
    const QScopedValueRollback<bool> inCall(m_inCall, true);
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero())
        return;
    // A full buffer makes Qt's wait return at once without reading: sleep instead.
    if (m_port.bytesAvailable() >= kReceiveBufferSize) {
        sleepUntil(deadline);
        return;
    }
    // Qt waits in whole milliseconds; round up so the bound is never cut short.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left);
    if (!m_port.waitForReadyRead(int(ms.count()))) {
        if (isError(m_port.error()))
            fail();
        m_port.clearError();
    }
}

void QtSerialLink::fail()
{
    const auto error = m_port.error();
    const QString reason = m_port.errorString();
    m_failed = true;
    m_port.clearError();
    // A device that hung up keeps reporting it: close it so nothing spins.
    close();
    throw SerialError(describe(error, reason));
}

void QtSerialLink::onErrorOccurred(QSerialPort::SerialPortError error)
{
    if (m_inCall || m_failed || !isError(error))
        return;
    m_failed = true;
    const QString message = describe(error, m_port.errorString());
    // Qt is still inside its own read handler here: close and report once it has returned.
    QMetaObject::invokeMethod(
        this,
        [this, message] {
            m_port.clearError();
            close();
            reportFailure(message);
        },
        Qt::QueuedConnection);
}

QString QtSerialLink::describe(QSerialPort::SerialPortError error, const QString &reason) const
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("Tunemark", text); };
    const QString device = m_device;
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return tr("The serial port %1 does not exist (%2).\n\n"
                  "Check that the radio's CAT cable or USB serial adapter is plugged in, "
                  "then start Tunemark again and type the right port number or device name "
                  "(for example 1 for COM1 or /dev/ttyS0, or /dev/ttyUSB0).")
            .arg(device, reason);
    case QSerialPort::PermissionError:
#ifdef Q_OS_WIN
        return tr("Windows refused to open the serial port %1 (%2).\n\n"
                  "Close any other program that uses the port, then start Tunemark again.")
            .arg(device, reason);
#else
        // Qt reports both a port that another program holds (its lock file is
        // taken, or the device refuses a second opener) and a device we may
        // not open as a permission error, with a reason in the system's
        // language. Whether we may read and write the device tells them apart.
        if (mayOpen(device))
            return tr("The serial port %1 is in use by another program (%2).\n\n"
                      "Close the other program that talks to the radio, then start Tunemark again.")
                .arg(device, reason);
        return tr("You may not open the serial port %1 (%2).\n\n"
                  "Add your user to the group that owns the port, usually dialout: "
                  "sudo usermod -aG dialout $USER, then log out and back in and start Tunemark again.")
            .arg(device, reason);
#endif
    case QSerialPort::OpenError:
        return tr("The serial port %1 is already open (%2).\n\n"
                  "Close the other program that talks to the radio, then start Tunemark again.")
            .arg(device, reason);
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::NotOpenError:
        // The system's reason is seldom worth reading here: after a hang-up a
        // read just ends, and what errno still says belongs to something else.
        return tr("The serial port %1 went away while Tunemark was using it.\n\n"
                  "The cable or USB serial adapter may have been unplugged, or the radio "
                  "interface switched off. Plug it back in and start Tunemark again.")
            .arg(device);
    default:
        return tr("The serial port %1 reported an error: %2.\n\n"
                  "Check the radio's cable, then start Tunemark again.")
            .arg(device, reason);
    }
}
