#pragma once

#include "rigcommands.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <chrono>

class ClientSocket;
class QTimer;

// One program connected to the server: reads its lines, answers each from the
// radio the server holds, and closes itself when it passes a bound (a line
// longer than the server's kMaxLineLength, answers it does not read past
// kMaxUnsentBytes, a line left unfinished for the partial-line limit). Qt's
// fortune-server shape: one small object per connection.
//
// A program that ends its side of the connection after its lines (nc -N) is
// answered all the same, its tunings included, and then closed.
//
// A tuning holds the client's later lines until it is answered, so that a
// program that tunes and then reads sees the radio as tuned: a carried-out
// tuning is answered RPRT 0 only once a status read shows it (the frequency to
// the radio's 10 Hz step, the mode as the radio shows it), and RPRT -5 when
// none has within kTuningShownWithin.
class RigClient final : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kTuningShownWithin{1000};

    // Takes the socket. partialLineLimit: how long a line may stay unfinished.
    RigClient(ClientSocket *socket, const ServedRadio &radio, std::chrono::milliseconds partialLineLimit,
              QObject *parent);

    // The tuning this client waits to have carried out, if any.
    const std::optional<TuneRequest> &tuning() const { return m_pending.tune; }
    // The source's code for it: a failure is answered at the next radioRead(),
    // a success once a radioRead() shows it.
    void tuned(int code);
    bool isTuned() const { return m_tuneCode.has_value(); }
    // The radio has been read after a tick: a carried-out tuning that the
    // status shows is answered, and the lines behind it are read.
    void radioRead();

    // When the client last sent a line (or connected), for the server's
    // choice of whom to close when every place is taken.
    qint64 idleNs() const { return m_lastLine.nsecsElapsed(); }
    // Who the client is, for the serving line: "WSJT-X at 127.0.0.1:51432",
    // or "A program at ..." when the system does not tell its name.
    QString who();
    // Closes the connection now (the server makes room, or a bound is passed).
    void drop();

signals:
    void finished(RigClient *client);
    // The client asked for a setting that Tunemark refuses (RPRT -9).
    void refused(RigClient *client, Refusal why);

private:
    void readLines();
    void answerLine(const QByteArray &line);
    void watchPartialLine();
    void send(const QByteArray &answer);
    void answerTuning(int code);
    void socketClosed();

    ClientSocket *m_socket;
    const ServedRadio &m_radio;
    CommandAnswer m_pending;        // a tuning not yet answered
    std::optional<int> m_tuneCode;  // its outcome, once carried out
    QTimer *m_tuningShown = nullptr;
    QTimer *m_partialLine = nullptr;
    QElapsedTimer m_lastLine;
    QString m_who;
    bool m_readQueued = false;
    bool m_quit = false;  // said "q": the rest is not read
    bool m_dropped = false;
};
