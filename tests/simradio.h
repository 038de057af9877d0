#pragma once

// The simulated FT-1000D for the end-to-end tests: ft1000d-sim on a
// pseudo-terminal, told what to do through its standard input.

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtTest>

class SimRadio
{
public:
    explicit SimRadio(const QStringList &arguments = {})
    {
        const QString program = qEnvironmentVariable("FT1000D_SIM");
        if (program.isEmpty()) {
            m_problem = QStringLiteral("FT1000D_SIM is not set (run the tests through CTest)");
            return;
        }
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(5000)) {
            m_problem = QStringLiteral("ft1000d-sim did not start: ") + m_process.errorString();
            return;
        }
        static const QRegularExpression listening(QStringLiteral("listening on (\\S+)"));
        const QString first = readLine();
        const auto match = listening.match(first);
        if (!match.hasMatch()) {
            m_problem = QStringLiteral("unexpected first line from ft1000d-sim: ") + first;
            return;
        }
        m_path = match.captured(1);
    }

    ~SimRadio() { kill(); }

    SimRadio(const SimRadio &) = delete;
    SimRadio &operator=(const SimRadio &) = delete;

    bool ok() const { return m_problem.isEmpty(); }
    const QString &problem() const { return m_problem; }
    // The pseudo-terminal the program opens as the radio's port.
    const QString &path() const { return m_path; }

    // Sends one command and waits for its acknowledgement: the radio has taken
    // it before the next request arrives.
    bool command(const QString &line)
    {
        m_process.write(line.toUtf8() + '\n');
        const QString answer = readLine();
        return answer.startsWith(QLatin1String("ok"));
    }

    // Sends one command and returns its answer line ("ok status ...").
    QString ask(const QString &line)
    {
        m_process.write(line.toUtf8() + '\n');
        return readLine();
    }

    // Ends the radio the hard way: its pseudo-terminal hangs up, as a pulled cable does.
    void kill()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QString readLine(int timeoutMs = 5000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!m_process.canReadLine()) {
            if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime())))
                return {};
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    QProcess m_process;
    QString m_path;
    QString m_problem;
};
