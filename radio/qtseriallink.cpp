#include "qtseriallink.h"

#include "portholders.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QScopedValueRollback>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
constexpr std::chrono::milliseconds kWriteTimeout{1000};

QString tr(const char *text)
{
    return QCoreApplication::translate("Tunemark", text);
}

#ifdef Q_OS_UNIX
// Qt's own rule: a bare name is a device in /dev.
QString pathOf(const QString &device)
{
    return device.startsWith(QLatin1Char('/')) ? device : QStringLiteral("/dev/") + device;
}

// Whether this user may read and write the device at all.
bool mayOpen(const QString &device)
{
    return ::access(QFile::encodeName(pathOf(device)).constData(), R_OK | W_OK) == 0;
}

bool isTooLong(const QString &device)
{
    struct stat st{};
    return ::stat(QFile::encodeName(pathOf(device)).constData(), &st) != 0 && errno == ENAMETOOLONG;
}
#endif

// "rigctld (process 4711)", for each holder, joined.
QString describeHolders(const QList<PortHolder> &holders)
{
    QStringList named;
    for (const PortHolder &holder : holders)
        named << tr("%1 (process %2)").arg(holder.program, QString::number(holder.pid));
    return named.join(QStringLiteral(", "));
}

bool isError(QSerialPort::SerialPortError error)
{
    return error != QSerialPort::NoError && error != QSerialPort::TimeoutError;
}
} // namespace

QtSerialLink::QtSerialLink(QObject *parent) : QObject(parent)
{
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtSerialLink::onErrorOccurred);
}

void QtSerialLink::runOn(QThread *thread)
{
    // The port is a member, not a child: it moves on its own.
    moveToThread(thread);
    m_port.moveToThread(thread);
}

QtSerialLink::~QtSerialLink()
{
    close();
}

void QtSerialLink::open(const QString &device)
{
    const QScopedValueRollback<bool> inCall(m_inCall, true);
    const QScopedValueRollback<bool> opening(m_opening, true);
    m_device = device;
    m_failed = false;
    ++m_openings;
    refuseUnusable(device);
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
    // Opened again after a fault: what waited on the line then (requests a
    // stalled device never passed on, bytes nobody was reading) is not ours.
    m_port.clear(QSerialPort::AllDirections);
    m_port.clearError();
}

void QtSerialLink::refuseUnusable([[maybe_unused]] const QString &device) const
{
#ifdef Q_OS_UNIX
    // Qt reports a name longer than the system takes as a device we may not open.
    if (isTooLong(device))
        throw SerialError(tr("The name of the serial port \"%1\" is too long for the system: "
                             "%2 characters.\n\nCheck what was typed, then start Tunemark again "
                             "and type the number of the serial port the radio is connected to, "
                             "or its device name, such as /dev/ttyUSB0.")
                              .arg(quotedForMessage(device), QString::number(device.size())));
    // Programs that take no lock (rigctld, other Hamlib programs, terminal
    // programs) leave the device free to open: two programs would then talk
    // on one line, and each would read the other's answers.
    const QList<PortHolder> holders = otherHoldersOf(pathOf(device));
    if (holders.isEmpty())
        return;
    QString fix = tr("Close the other program that talks to the radio, then start Tunemark again.");
    for (const PortHolder &holder : holders) {
        if (holder.program == QLatin1String("rigctld")) {
            fix = tr("rigctld owns the port: follow the radio through it instead. Start Tunemark "
                     "again and type rigctld's address, localhost:%1, in place of the port.")
                      .arg(QString::number(rigctldPortOf(holder.arguments)));
            break;
        }
    }
    throw SerialError(tr("The serial port %1 is in use by another program: %2.\n\n%3")
                          .arg(device, describeHolders(holders), fix));
#endif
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
    if (!m_port.isOpen())
        return;
    const QScopedValueRollback<bool> inCall(m_inCall, true);
    // Drop what the device has not sent: a serial driver's close otherwise
    // waits for it to drain, up to half a minute on a stalled adapter.
    m_port.clear(QSerialPort::Output);
    m_port.clearError();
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
    // The poll's thread does not return to its event loop before the answer is
    // in, so push the request out now rather than when Qt would next get round to it.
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
    // drains, so the device itself has stopped passing bytes on. Opened again,
    // with what it holds dropped, it may pass them on once more.
    throw SerialError(tr("The serial port %1 did not send the request within %2 ms: it is not "
                         "passing on what Tunemark writes to it (a USB serial adapter may have "
                         "stopped working, or the program at the other end of a virtual port "
                         "has stopped reading); opening it again.")
                          .arg(m_device, QString::number(kWriteTimeout.count())),
                      tr("%1 stopped taking requests: waiting for it to come back").arg(m_device));
}

qint64 QtSerialLink::bytesWaiting()
{
    if (m_failed || !m_port.isOpen())
        throw lost();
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
    if (m_opening)
        throw SerialError(describe(error, reason));
    throw lost();
}

SerialError QtSerialLink::lost() const
{
    // The system's reason is seldom worth reading here: after a hang-up a
    // read just ends, and what errno still says belongs to something else.
    return SerialError(tr("The serial port %1 went away while Tunemark was using it: the cable "
                          "or USB serial adapter may have been unplugged, or the radio interface "
                          "switched off; waiting for it to come back.")
                           .arg(m_device),
                       tr("%1 went away: waiting for it to come back").arg(m_device));
}

void QtSerialLink::onErrorOccurred(QSerialPort::SerialPortError error)
{
    if (m_inCall || m_failed || !isError(error))
        return;
    if (error == QSerialPort::ReadError) {
        // Qt's read handler found nothing to read where the system had said
        // there was (a notification left over from bytes a poll has already
        // taken, or a read that returns no byte on a raw line); the next
        // poll's own read tells whether the port really failed.
        m_port.clearError();
        return;
    }
    m_failed = true;
    // Qt is still inside its own read handler here: close and report once it
    // has returned, unless the port has been opened afresh by then.
    QMetaObject::invokeMethod(
        this,
        [this, opening = m_openings] {
            if (opening != m_openings)
                return;
            m_port.clearError();
            close();
            reportFailure(lost());
        },
        Qt::QueuedConnection);
}

QString QtSerialLink::describe(QSerialPort::SerialPortError error, const QString &reason) const
{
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
        return tr("The serial port %1 stopped working as Tunemark opened it (%2).\n\n"
                  "Check the cable or USB serial adapter, then start Tunemark again.")
            .arg(device, reason);
    default:
        return tr("The serial port %1 reported an error: %2.\n\n"
                  "Check the radio's cable, then start Tunemark again.")
            .arg(device, reason);
    }
}
