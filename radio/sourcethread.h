#pragma once

#include "statussource.h"

#include <QObject>

#include <optional>
#include <vector>

class QThread;

// What one poll on the source's own thread gave back to the window.
struct PollResult
{
    // The code of each tuning handed in with the poll, in the same order
    // (hamlib::kOk once the radio has been told).
    std::vector<int> tuneCodes;
    // The radio's status, or nothing when no answer came within the poll's bound.
    std::optional<RadioStatus> status;
    // The source failed during this poll (lost, or for good); status is then empty.
    std::optional<SourceError> failure;
};

// Runs a StatusSource on a thread of its own, so that the window's thread
// never waits for the radio: the poll's bounded wait for a record, a
// rigctld's answers, the pauses after a tuning and the attempts to reopen a
// lost port all happen here. The window asks for one poll a tick and gets a
// finished status back through polled(), on its own thread, in the order asked.
//
// Every call into the source happens on that thread, in the order the
// window asked for them; the Qt objects the source uses (a serial port, a
// socket) live there while it runs and come back to the caller's thread
// when it stops, so that the caller can destroy them. The source must
// outlive this object.
//
// Only one poll is out at a time: poll() refuses another until polled() has
// come, so ticks never overlap, and a slow answer delays the next tick
// rather than queueing polls behind it.
class SourceThread final : public QObject
{
    Q_OBJECT

public:
    explicit SourceThread(StatusSource &source, QObject *parent = nullptr);
    ~SourceThread() override;

    // Opens the source on its thread and waits for it: the start-up's one
    // wait, before the window is shown. Throws what the source's open() throws.
    void open();
    // Asks for one poll, after the tunings given have been carried out in
    // order. Returns at once; false (and nothing asked) while a poll is out.
    bool poll(std::vector<TuneRequest> tunings = {});
    bool isPolling() const { return m_polling; }
    // Closes the source (the place went away), after a poll that is still out.
    void close();
    // One attempt to open the lost place again; reopened() says how it went.
    void reopen();
    bool isReopening() const { return m_reopening; }
    // Closes the source and ends the thread, waiting for a poll still out
    // (at most one poll's bound). Nothing is delivered after it.
    void stop();

signals:
    void polled(const PollResult &result);
    void reopened(bool open);
    // The source reported a failure between two polls (a port that hung up).
    void failed(const SourceError &error);

private:
    template <typename Work>
    void onSourceThread(Work &&work);
    template <typename Work>
    void onSourceThreadAndWait(Work &&work);

    StatusSource &m_source;
    QThread *m_thread = nullptr;
    QObject *m_worker = nullptr;  // lives on m_thread: the context of the work posted there
    bool m_polling = false;
    bool m_reopening = false;
    bool m_stopped = false;
};
