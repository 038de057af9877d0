#include "simradio.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

namespace {
constexpr int kStartTimeoutMs = 5000;
constexpr int kEndTimeoutMs = 5000;
} // namespace

SimRadio::SimRadio(const QStringList &arguments)
{
    QString program = qEnvironmentVariable("FT1000D_SIM");
    if (program.isEmpty())
        program = QStringLiteral(TUNEMARK_SIM_PROGRAM);
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(kStartTimeoutMs)) {
        m_problem = QStringLiteral("ft1000d-sim (%1) did not start: %2")
                        .arg(program, m_process.errorString());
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

bool SimRadio::command(const QString &line)
{
    return ask(line).startsWith(QLatin1String("ok"));
}

QString SimRadio::ask(const QString &line)
{
    m_process.write(line.toUtf8() + '\n');
    return readLine();
}

void SimRadio::kill()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(kEndTimeoutMs);
    }
}

QString SimRadio::readLine(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_process.canReadLine()) {
        if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime())))
            return {};
    }
    return QString::fromUtf8(m_process.readLine()).trimmed();
}
