#include "pollstatus.h"

#include <algorithm>

namespace {

enum class Leftovers {
    LateAnswer,  // the whole answer the last poll waited for in vain
    Dropped,     // not an answer; the line is quiet now
    Noise,       // the line did not fall quiet: dropped, and nothing may be asked yet
};

// Watches bytes that were waiting before this poll asked anything until the
// line has been quiet for a whole kQuietGap, then says what they were.
Leftovers settleLeftovers(SerialLink &link, qint64 waiting)
{
    const auto giveUp = link.now() + kSettleBound;
    auto changed = link.now();  // when the count last moved; when the leftovers came is not known
    bool overflowed = false;
    bool flooding = false;
    for (;;) {
        // Sleep rather than wait for bytes: a flood would wake every wait at
        // once, while a sleep costs the same whatever arrives meanwhile. In a
        // flood, look again sooner, so that a backlog is gone in a few ticks.
        const auto lookAt = flooding ? link.now() + kFloodLook : changed + kQuietGap;
        link.sleepUntil(std::min(lookAt, giveUp));
        const qint64 count = link.bytesWaiting();
        flooding = count >= SerialLink::kReceiveBufferSize;
        if (flooding) {
            // A full buffer is noise whatever came first: drop it all, as
            // cheaply for a megabyte as for a kilobyte, and keep watching.
            link.discardWaiting();
            overflowed = true;
            waiting = 0;
            changed = link.now();
        } else if (count != waiting) {
            waiting = count;
            changed = link.now();
        } else if (link.now() >= changed + kQuietGap) {
            break;
        }
        if (link.now() >= giveUp) {
            link.discardWaiting();
            link.lastTaken = link.now();
            // What comes after a cut into a stream (answers to requests a
            // stalled far end read all at once, back to back) starts anywhere
            // inside a record: no longer the whole answer that was owed.
            link.answerOwed = false;
            return Leftovers::Noise;
        }
    }
    if (link.answerOwed && !overflowed && waiting >= kReplyLength)
        return Leftovers::LateAnswer;
    if (waiting > 0) {
        link.discardWaiting();
        link.lastTaken = link.now();
    }
    return Leftovers::Dropped;
}

} // namespace

PollOutcome pollStatusCounted(SerialLink &link)
{
    // Bytes that come in right behind an answer taken last time (more than
    // its 16) belong to it: give them the time to show before asking again.
    // Ticks 100 ms apart never wait here; polls run back to back may.
    if (const auto seenQuiet = link.lastTaken + kQuietGap; link.now() < seenQuiet)
        link.sleepUntil(seenQuiet);
    if (const qint64 waiting = link.bytesWaiting(); waiting > 0) {
        switch (settleLeftovers(link, waiting)) {
        case Leftovers::LateAnswer:
            link.answerOwed = false;
            link.lastTaken = link.now();
            return {decodeStatus(link.takeAll()), 0};
        case Leftovers::Noise:
            return {std::nullopt, 0};
        case Leftovers::Dropped:
            break;
        }
    }

    link.write(kStatusRequest);
    link.answerOwed = true;

    const auto start = link.now();
    const auto bound = start + kQuerySlot * kQueryBound;

    int counter = 0;
    for (;;) {
        ++counter;
        if (link.bytesWaiting() >= kReplyLength || counter > kQueryBound)
            break;
        link.waitForBytes(bound);
        const auto slotsPassed = (link.now() - start) / kQuerySlot;
        counter = static_cast<int>(std::clamp<std::int64_t>(slotsPassed, counter, kQueryBound));
    }

    // Note the bound: a count that reaches 16 at query 20,000 itself is too late.
    if (counter >= kQueryBound)
        return {std::nullopt, counter};
    link.answerOwed = false;
    link.lastTaken = link.now();
    return {decodeStatus(link.takeAll()), counter};
}
