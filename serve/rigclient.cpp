#include "rigclient.h"

#include "clientsocket.h"
#include "peerprocess.h"
#include "rigserver.h"

#include <QCoreApplication>
#include <QTimer>

#include <cmath>

namespace {
// Lines answered in one turn of the event loop: a client that sends many at
// once shares the loop with the tick and the others.
constexpr int kLinesPerTurn = 64;
constexpr double kHzPerMHz = 1e6;
// The FT-1000D tunes in 10 Hz steps and rounds a frequency to the nearest.
constexpr double kTuningStepHz = 10.0;

// The mode as the FT-1000D's status record tells it: one RTTY and one packet
// mode, whichever sideband or FM was asked for (Hamlib's names for them).
QString recordMode(const QString &mode)
{
    if (mode == u"RTTYR")
        return QStringLiteral("RTTY");
    if (mode == u"PKTLSB" || mode == u"PKTFM")
        return QStringLiteral("PKT");
    return mode;
}

// Whether a status read shows the radio as tuned: the frequency asked, at the
// radio's 10 Hz step (a rigctld radio may set the very hertz; both round the
// same), and the mode asked, as far as the radio's record tells modes apart.
bool shows(const RadioStatus &status, const TuneRequest &request)
{
    if (request.frequencyHz
        && std::llround(status.frequencyMHz * kHzPerMHz / kTuningStepHz)
               != std::llround(double(*request.frequencyHz) / kTuningStepHz))
        return false;
    if (!request.mode.isEmpty() && recordMode(status.mode) != recordMode(request.mode))
        return false;
    return true;
}
} // namespace

RigClient::RigClient(ClientSocket *socket, const ServedRadio &radio, std::chrono::milliseconds partialLineLimit,
                     QObject *parent)
    : QObject(parent), m_socket(socket), m_radio(radio)
{
    m_socket->setParent(this);
    m_tuningShown = new QTimer(this);
    m_tuningShown->setSingleShot(true);
    m_tuningShown->setInterval(kTuningShownWithin);
    // Not shown within the time: the radio did not take it, or does not answer.
    connect(m_tuningShown, &QTimer::timeout, this, [this] { answerTuning(hamlib::kTimedOut); });
    m_partialLine = new QTimer(this);
    m_partialLine->setSingleShot(true);
    m_partialLine->setInterval(partialLineLimit);
    // A line trickled in and never ended holds a place that a program could use.
    connect(m_partialLine, &QTimer::timeout, this, &RigClient::drop);
    m_lastLine.start();
    connect(m_socket, &ClientSocket::readyRead, this, &RigClient::readLines);
    connect(m_socket, &ClientSocket::closed, this, &RigClient::socketClosed);
    // What came with the connection itself.
    QMetaObject::invokeMethod(m_socket, &ClientSocket::readNow, Qt::QueuedConnection);
}

void RigClient::readLines()
{
    m_readQueued = false;
    for (int turn = 0; turn < kLinesPerTurn && !m_dropped && !m_quit && !m_pending.tune; ++turn) {
        QByteArray &received = m_socket->received();
        qsizetype end = received.indexOf('\n');
        if (end < 0) {
            // No line end within the bound: no command is this long (one more for a CR).
            if (received.size() > RigServer::kMaxLineLength + 1) {
                drop();
                return;
            }
            if (!m_socket->peerEnded())
                break;
            // The peer's end of stream ends its last line, as rigctld reads it.
            if (received.isEmpty()) {
                m_socket->finish();
                return;
            }
            end = received.size();
        }
        QByteArray line = received.left(end);
        received.remove(0, qMin(end + 1, received.size()));
        m_socket->taken();
        m_partialLine->stop();
        m_lastLine.start();
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() > RigServer::kMaxLineLength) {
            drop();
            return;
        }
        answerLine(line);
    }
    watchPartialLine();
    if (!m_dropped && !m_quit && !m_pending.tune && !m_readQueued
        && (m_socket->received().contains('\n') || m_socket->peerEnded())) {
        m_readQueued = true;
        QMetaObject::invokeMethod(this, &RigClient::readLines, Qt::QueuedConnection);
    }
}

void RigClient::answerLine(const QByteArray &line)
{
    CommandAnswer answer = ::answerLine(line, m_radio);
    if (answer.refused != Refusal::None)
        emit refused(this, answer.refused);
    if (answer.tune) {
        m_pending = std::move(answer);
        m_tuneCode.reset();
        return;
    }
    send(answer.text);
    if (answer.close && !m_dropped) {
        m_quit = true;
        m_socket->received().clear();
        m_socket->finish();
    }
}

void RigClient::watchPartialLine()
{
    const QByteArray &received = m_socket->received();
    const bool partial = !m_dropped && !m_quit && !m_socket->peerEnded() && !received.isEmpty() && !received.contains('\n');
    if (!partial)
        m_partialLine->stop();
    else if (!m_partialLine->isActive())
        m_partialLine->start();
}

void RigClient::send(const QByteArray &answer)
{
    if (m_dropped || answer.isEmpty())
        return;
    m_socket->write(answer);
    // A program that stops reading its answers is dropped, not waited for.
    if (m_socket->unsent() > RigServer::kMaxUnsentBytes)
        drop();
}

void RigClient::tuned(int code)
{
    m_tuneCode = code;
    if (code == hamlib::kOk)
        m_tuningShown->start();
}

void RigClient::radioRead()
{
    if (m_dropped || !m_pending.tune || !m_tuneCode)
        return;
    if (*m_tuneCode == hamlib::kOk && !(m_radio.status && shows(*m_radio.status, *m_pending.tune)))
        return;  // not yet: the radio has not been read as tuned
    answerTuning(*m_tuneCode);
}

void RigClient::answerTuning(int code)
{
    if (m_dropped || !m_pending.tune)
        return;
    m_tuningShown->stop();
    send(finishTuning(m_pending, code));
    m_pending = {};
    m_tuneCode.reset();
    readLines();
}

QString RigClient::who()
{
    if (m_who.isEmpty()) {
        const QString where = m_socket->peerAddress().protocol() == QAbstractSocket::IPv6Protocol
                                  ? QStringLiteral("[%1]:%2")
                                  : QStringLiteral("%1:%2");
        const QString address = where.arg(m_socket->peerAddress().toString(), QString::number(m_socket->peerPort()));
        const QString program = programAt(m_socket->peerAddress(), m_socket->peerPort(), m_socket->localAddress(),
                                          m_socket->localPort());
        m_who = program.isEmpty()
                    ? QCoreApplication::translate("Tunemark", "A program at %1").arg(address)
                    : QCoreApplication::translate("Tunemark", "%1 at %2").arg(program, address);
    }
    return m_who;
}

void RigClient::drop()
{
    if (m_dropped)
        return;
    m_dropped = true;
    m_pending = {};  // a tuning for a program that is gone is not carried out
    m_tuningShown->stop();
    m_partialLine->stop();
    m_socket->abort();
    emit finished(this);
}

void RigClient::socketClosed()
{
    // Gone on its own (reset, or finished after its last answer).
    drop();
}
