#pragma once

#include "seriallink.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QSerialPort>

// The radio's serial line through Qt SerialPort: 4800 bit/s, 8 data bits, no
// parity, 2 stop bits, no flow control, DTR asserted, RTS not, a 1024-byte
// receive buffer, raw bytes. The port is never read by the event loop on our
// behalf in a way that matters: whatever arrives between two polls simply waits
// in the receive buffer. Bytes that arrive while it is full wait in the
// system's own buffer until the poll takes or drops them; neither a full
// buffer nor a flood of bytes holds up the request.
//
// open() throws what the operator must fix; every later call throws a lost
// SerialError (isLost()), since a port that failed while in use (an adapter
// pulled out) may come back under its name.
class QtSerialLink : public QObject, public SerialLink
{
    Q_OBJECT

public:
    static constexpr qint32 kBaudRate = 4800;

    explicit QtSerialLink(QObject *parent = nullptr);
    ~QtSerialLink() override;

    void open(const QString &device) override;
    void close() override;
    bool isOpen() const override;

    void write(const QByteArray &bytes) override;
    qint64 bytesWaiting() override;
    QByteArray takeAll() override;
    void discardWaiting() override;
    void waitForBytes(Clock::time_point deadline) override;
    void runOn(QThread *thread) override;

    QString deviceName() const { return m_device; }
    // The operating system's handle of the open port, for checks of the line settings.
    qintptr handle() const { return m_port.handle(); }

private:
    void setModemLine(bool (QSerialPort::*setter)(bool), bool on);
    void waitUntilWritable(const QDeadlineTimer &deadline);
    void refuseUnusable(const QString &device) const;
    [[noreturn]] void fail();
    QString describe(QSerialPort::SerialPortError error, const QString &reason) const;
    SerialError lost() const;
    void onErrorOccurred(QSerialPort::SerialPortError error);

    QSerialPort m_port;
    QString m_device;
    bool m_inCall = false;   // errors inside our own calls are thrown, not reported
    bool m_opening = false;  // errors while opening are for the operator to fix
    bool m_failed = false;
    quint64 m_openings = 0;  // a failure seen before the last open() is old news
};
