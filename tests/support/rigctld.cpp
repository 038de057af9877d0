#include "rigctld.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

Rigctld::Rigctld(const QString &model, const QStringList &arguments, const QString &bindAddress,
                 quint16 port)
{
    m_port = port != 0 ? port : freePort(bindAddress);
    if (m_port == 0) {
        m_problem = QStringLiteral("no free port on ") + bindAddress;
        return;
    }
    m_process.setProgram(QStringLiteral("rigctld"));
    m_process.setArguments(QStringList{QStringLiteral("-m"), model, QStringLiteral("-T"),
                                       bindAddress, QStringLiteral("-t"),
                                       QString::number(m_port)}
                           + arguments);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        m_problem = QStringLiteral("rigctld did not start (install libhamlib-utils): ")
            + m_process.errorString();
        return;
    }
    // It listens once the radio is open: wait until it takes a connection.
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        m_probe.connectToHost(bindAddress, m_port);
        if (m_probe.waitForConnected(500))
            return;
        m_probe.abort();
        if (m_process.state() == QProcess::NotRunning) {
            m_problem = QStringLiteral("rigctld ended at once, exit status %1")
                            .arg(m_process.exitCode());
            return;
        }
        QThread::msleep(50);
    }
    m_problem = QStringLiteral("rigctld does not listen on port %1").arg(m_port);
}

void Rigctld::kill()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    m_probe.abort();
}

quint16 Rigctld::freePort(const QString &bindAddress)
{
    QTcpServer server;
    if (!server.listen(QHostAddress(bindAddress), 0))
        return 0;
    return server.serverPort();
}

bool rigctl(const QString &address, const QStringList &command)
{
    QProcess process;
    process.start(QStringLiteral("rigctl"),
                  QStringList{QStringLiteral("-m"), QStringLiteral("2"), QStringLiteral("-r"), address}
                      + command);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}
