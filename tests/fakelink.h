#pragma once

#include "pollstatus.h"
#include "seriallink.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <utility>

// A scripted port on a scripted clock. Each wait advances the clock by one
// query slot, unless arrivals are given by time, in which case it sleeps to
// the next arrival or the deadline, as the real port does. Like the real port
// its receive buffer holds kReceiveBufferSize bytes; the rest wait outside it.
class FakeLink final : public SerialLink
{
public:
    void open(const QString &device) override
    {
        if (onOpen)
            onOpen(device);
        opened = true;
        openedDevice = device;
    }
    void close() override
    {
        if (onClose)
            onClose();
        opened = false;
    }
    bool isOpen() const override { return opened; }

    void write(const QByteArray &bytes) override
    {
        written += bytes;
        ++writes;
        queriesSinceWrite = 0;
        if (bytes == kStatusRequest)
            queriesSinceStatusRequest = 0;
        if (bytes == kFlagsRequest && flagsAnswer) {
            // As the radio answers it: behind the request's five bytes, five more.
            const auto at = clock + 2 * kCommandLength * kByteTime;
            const auto it = std::upper_bound(timedArrivals.begin(), timedArrivals.end(), at,
                                             [](Clock::time_point t, const auto &a) { return t < a.first; });
            timedArrivals.insert(it, {at, *flagsAnswer});
        }
        if (onWrite)
            onWrite(clock);
    }

    qint64 bytesWaiting() override
    {
        ++queries;
        ++queriesSinceWrite;
        ++queriesSinceStatusRequest;
        if (queries == failAtQuery)
            throw lost(QStringLiteral("The serial port %1 stopped working: the cable "
                                      "may have been unplugged.").arg(openedDevice));
        deliverDue();
        if (const auto it = arrivalAtQuery.find(queriesSinceStatusRequest); it != arrivalAtQuery.end()
            && writes > 0) {
            outside += it->second;
            arrivalAtQuery.erase(it);
        }
        fill();
        return buffer.size();
    }

    QByteArray takeAll() override
    {
        ++takes;
        return std::exchange(buffer, {});
    }

    void discardWaiting() override
    {
        ++discards;
        deliverDue();
        dropped += buffer.size() + outside.size();
        buffer.clear();
        outside.clear();
    }

    void waitForBytes(Clock::time_point deadline) override
    {
        ++waits;
        if (timedArrivals.empty()) {
            clock = std::min(clock + kQuerySlot, std::max(clock, deadline));
            return;
        }
        clock = std::max(clock, std::min(deadline, timedArrivals.front().first));
    }

    void sleepUntil(Clock::time_point deadline) override
    {
        ++sleeps;
        clock = std::max(clock, deadline);
    }

    Clock::time_point now() const override { return clock; }

    // Bytes that arrive at a given query after the next status request was
    // written (the answer to it; the flags are answered by flagsAnswer).
    std::map<int, QByteArray> arrivalAtQuery;
    // Bytes that arrive at a time, in order.
    std::deque<std::pair<Clock::time_point, QByteArray>> timedArrivals;
    // What the radio answers to a request for its status flags (split off,
    // not transmitting); nothing for a radio that does not answer them.
    std::optional<QByteArray> flagsAnswer = QByteArray(kFlagsLength, '\0');
    // Called with the clock whenever a request is written: a scripted radio.
    std::function<void(Clock::time_point)> onWrite;

    QByteArray buffer;   // the receive buffer
    QByteArray outside;  // arrived, but the receive buffer had no room
    QByteArray written;
    Clock::time_point clock{};
    int queries = 0;
    int queriesSinceWrite = 0;
    int queriesSinceStatusRequest = 0;
    int failAtQuery = -1;
    int waits = 0;
    int sleeps = 0;
    int takes = 0;
    int writes = 0;
    int discards = 0;
    qint64 dropped = 0;
    bool opened = false;
    QString openedDevice;
    std::function<void(const QString &)> onOpen;  // may throw SerialError
    std::function<void()> onClose;

    // Lets a test report a failure the way the real port does between polls.
    void failNow(const QString &message) { reportFailure(lost(message)); }

    // A port that failed while in use, as the real link reports it.
    SerialError lost(const QString &message) const
    {
        return SerialError(message, openedDevice + QStringLiteral(" went away: waiting for it to come back"));
    }

private:
    void deliverDue()
    {
        while (!timedArrivals.empty() && timedArrivals.front().first <= clock) {
            outside += timedArrivals.front().second;
            timedArrivals.pop_front();
        }
        fill();
    }

    void fill()
    {
        const qint64 room = kReceiveBufferSize - buffer.size();
        if (room <= 0)
            return;
        buffer += outside.left(room);
        outside.remove(0, std::min<qint64>(room, outside.size()));
    }
};
