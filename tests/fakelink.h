#pragma once

#include "pollstatus.h"
#include "seriallink.h"

#include <QByteArray>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <utility>

// A scripted port on a scripted clock. Each wait advances the clock by one
// query slot, unless arrivals are given by time, in which case it sleeps to
// the next arrival or the deadline, as the real port does.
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

    void write(const QByteArray &bytes) override { written += bytes; }

    qint64 bytesWaiting() override
    {
        ++queries;
        if (queries == failAtQuery)
            throw SerialError(QStringLiteral("The serial port %1 stopped working: the cable "
                                             "may have been unplugged.").arg(openedDevice));
        deliverDue();
        if (const auto it = arrivalAtQuery.find(queries); it != arrivalAtQuery.end())
            buffer += it->second;
        return buffer.size();
    }

    QByteArray takeAll() override
    {
        ++takes;
        return std::exchange(buffer, {});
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

    Clock::time_point now() const override { return clock; }

    // Bytes that become waiting at a given query of the next poll.
    std::map<int, QByteArray> arrivalAtQuery;
    // Bytes that arrive at a time after the poll begins.
    std::deque<std::pair<Clock::time_point, QByteArray>> timedArrivals;

    QByteArray buffer;
    QByteArray written;
    Clock::time_point clock{};
    int queries = 0;
    int failAtQuery = -1;
    int waits = 0;
    int takes = 0;
    bool opened = false;
    QString openedDevice;
    std::function<void(const QString &)> onOpen;  // may throw SerialError
    std::function<void()> onClose;

    // Lets a test report a failure the way the real port does between polls.
    void failNow(const QString &message) { reportFailure(message); }

private:
    void deliverDue()
    {
        while (!timedArrivals.empty() && timedArrivals.front().first <= clock) {
            buffer += timedArrivals.front().second;
            timedArrivals.pop_front();
        }
    }
};

