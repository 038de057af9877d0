#include "pollstatus.h"

#include <algorithm>

namespace {

// Counts the bytes waiting, and notes when new ones came.
qint64 countWaiting(SerialLink &link)
{
    const qint64 count = link.bytesWaiting();
    if (count != link.poll.heldBytes)
        link.poll.lastHeard = link.now();
    link.poll.heldBytes = count;
    return count;
}

void dropWaiting(SerialLink &link)
{
    link.discardWaiting();
    link.poll.heldBytes = 0;
    link.poll.lastTaken = link.now();
}

// From now on a record is read only once answers have proved where they
// begin; nothing is owed any more, and what waits is the next poll's to drop.
void startProving(PollMemory &poll)
{
    poll.proving = true;
    poll.provenInARow = 0;
    poll.answersOwed = 0;
    poll.tailOwed = 0;
}

// The count at which the oldest owed record is whole in the buffer (behind
// the tail of a cut one), or at which that tail has all come when no answer
// is owed.
qint64 wholeAt(const PollMemory &poll)
{
    return poll.tailOwed + (poll.answersOwed > 0 ? kReplyLength : 0);
}

// Takes every waiting byte and reads it by the count: first the tail of a cut
// record (dropped), then whole records of owed answers, the newest of which
// is the reading; then the head of the next owed record, cut by this take
// (its tail is owed from now on); then bytes nobody asked for (dropped).
std::optional<RadioStatus> takeRecords(SerialLink &link)
{
    PollMemory &poll = link.poll;
    const QByteArray bytes = link.takeAll();
    poll.heldBytes = 0;
    poll.lastTaken = link.now();
    qsizetype at = std::min<qsizetype>(poll.tailOwed, bytes.size());
    poll.tailOwed -= int(at);
    std::optional<RadioStatus> newest;
    while (poll.answersOwed > 0 && bytes.size() - at >= kReplyLength) {
        newest = decodeStatus(QByteArrayView(bytes).sliced(at, kReplyLength));
        if (!isRecordTheRadioCanSend(*newest)) {
            // Not read from where a record begins: the count is out of step.
            startProving(poll);
            return std::nullopt;
        }
        at += kReplyLength;
        --poll.answersOwed;
    }
    if (const qsizetype head = bytes.size() - at; head > 0 && poll.answersOwed > 0) {
        poll.tailOwed = int(kReplyLength - head);
        --poll.answersOwed;
    }
    return newest;
}

enum class Leftovers {
    Dropped,  // not an answer; the line is quiet now
    Noise,    // the line did not fall quiet: dropped, and nothing may be asked yet
};

// Watches bytes nobody asked for until the line has been quiet for a whole
// kQuietGap, then drops them.
Leftovers dropLeftovers(SerialLink &link, qint64 waiting)
{
    const auto giveUp = link.now() + kSettleBound;
    auto changed = link.now();  // when the count last moved; when the leftovers came is not known
    bool flooding = false;
    for (;;) {
        // Sleep rather than wait for bytes: a flood would wake every wait at
        // once, while a sleep costs the same whatever arrives meanwhile. In a
        // flood, look again sooner, so that a backlog is gone in a few ticks.
        const auto lookAt = flooding ? link.now() + kFloodLook : changed + kQuietGap;
        link.sleepUntil(std::min(lookAt, giveUp));
        const qint64 count = countWaiting(link);
        flooding = count >= SerialLink::kReceiveBufferSize;
        if (flooding) {
            // A full buffer is noise whatever came first: drop it all, as
            // cheaply for a megabyte as for a kilobyte, and keep watching.
            dropWaiting(link);
            waiting = 0;
            changed = link.now();
        } else if (count != waiting) {
            waiting = count;
            changed = link.now();
        } else if (link.now() >= changed + kQuietGap) {
            break;
        }
        if (link.now() >= giveUp) {
            dropWaiting(link);
            return Leftovers::Noise;
        }
    }
    if (waiting > 0)
        dropWaiting(link);
    return Leftovers::Dropped;
}

// Waits within one bound for the oldest owed record to be whole, and reads it.
PollOutcome waitForRecord(SerialLink &link)
{
    const auto start = link.now();
    const auto bound = start + kQuerySlot * kQueryBound;
    const qint64 whole = wholeAt(link.poll);

    int counter = 0;
    for (;;) {
        ++counter;
        if (countWaiting(link) >= whole || counter > kQueryBound)
            break;
        link.waitForBytes(bound);
        const auto slotsPassed = (link.now() - start) / kQuerySlot;
        counter = static_cast<int>(std::clamp<std::int64_t>(slotsPassed, counter, kQueryBound));
    }

    // Note the bound: a count that reaches 16 at query 20,000 itself is too late.
    if (counter >= kQueryBound)
        return {std::nullopt, counter};
    return {takeRecords(link), counter};
}

// A proof failed: the answer did not come as one record alone.
PollOutcome framingFault(SerialLink &link, int counter)
{
    startProving(link.poll);
    return {std::nullopt, counter};
}

// Takes the answer that came as one burst of exactly one record. It is read
// only when it passes the record's checks and is the kProofsInARow-th such
// answer in a row.
PollOutcome takeProof(SerialLink &link, int counter)
{
    PollMemory &poll = link.poll;
    const QByteArray bytes = link.takeAll();
    poll.heldBytes = 0;
    poll.lastTaken = link.now();
    poll.answersOwed = 0;
    if (bytes.size() != kReplyLength)
        return framingFault(link, counter);  // more came between the count and the take
    const RadioStatus status = decodeStatus(bytes);
    if (!isRecordTheRadioCanSend(status))
        return framingFault(link, counter);
    if (++poll.provenInARow < kProofsInARow)
        return {std::nullopt, counter};
    poll.proving = false;
    poll.provenInARow = 0;
    return {status, counter};
}

// Watches, within one bound, for the answer to the request written at
// poll.askedAt: exactly kReplyLength bytes from the request on, the first not
// before the radio can have had the request, then the line quiet for
// kQuietGap. The quiet behind a record whose last byte is in by the bound is
// watched past the bound.
PollOutcome watchForProof(SerialLink &link)
{
    PollMemory &poll = link.poll;
    const auto start = link.now();
    const auto bound = start + kQuerySlot * kQueryBound;
    int counter = 0;
    for (;;) {
        ++counter;
        const qint64 count = countWaiting(link);
        const auto now = link.now();
        if (count > kReplyLength)
            return framingFault(link, counter);  // a late rest, or an answer more, came with it
        if (count > 0 && now < poll.askedAt + kEarliestAnswerByte)
            return framingFault(link, counter);  // came before the radio could have the request
        if (count == kReplyLength && now >= poll.lastHeard + kQuietGap)
            return takeProof(link, counter);
        if (count < kReplyLength && (counter > kQueryBound || now >= bound))
            return {std::nullopt, counter};  // the answer stays owed: the next poll watches on
        const auto until = count == kReplyLength ? poll.lastHeard + kQuietGap : bound;
        link.waitForBytes(until);
        const auto slotsPassed = (link.now() - start) / kQuerySlot;
        counter = static_cast<int>(std::clamp<std::int64_t>(slotsPassed, counter, kQueryBound));
    }
}

// A poll while the count is not known to be in step (see pollstatus.h).
PollOutcome provingPoll(SerialLink &link, qint64 waiting)
{
    PollMemory &poll = link.poll;
    if (poll.answersOwed > 0) {
        // Asked, and the answer is not whole yet: its rest may only be held
        // up, and a far end that is held up answers behind what it holds, so
        // a second request would only queue a second answer. Watch on; give
        // it up only after the patience.
        if (link.now() < std::max(poll.askedAt, poll.lastHeard) + kRestOfRecordPatience)
            return watchForProof(link);
        poll.provenInARow = 0;
        poll.answersOwed = 0;
        if (waiting > 0)
            dropWaiting(link);
    } else if (waiting > 0) {
        // Nobody asked for them: where they began is not known.
        poll.provenInARow = 0;
        if (dropLeftovers(link, waiting) == Leftovers::Noise)
            return {std::nullopt, 0};
    }
    link.write(kStatusRequest);
    poll.answersOwed = 1;
    poll.askedAt = link.now();
    return watchForProof(link);
}

} // namespace

PollOutcome pollStatusCounted(SerialLink &link)
{
    PollMemory &poll = link.poll;
    // Bytes that come in right behind an answer taken last time (more than
    // its 16) belong to it: give them the time to show before asking again.
    // Ticks 100 ms apart never wait here; polls run back to back may.
    if (const auto seenQuiet = poll.lastTaken + kQuietGap; link.now() < seenQuiet)
        link.sleepUntil(seenQuiet);
    qint64 waiting = countWaiting(link);
    if (poll.proving)
        return provingPoll(link, waiting);

    const bool owing = poll.answersOwed > 0 || poll.tailOwed > 0;
    if (owing && link.now() >= std::max(poll.lastHeard, poll.askedAt) + kRestOfRecordPatience) {
        // Quiet for so long that a record that stopped part-way counts as
        // having lost its rest, and answers not begun as never sent.
        const bool partWay = poll.tailOwed > 0 || waiting > 0;
        if (waiting > 0)
            dropWaiting(link);
        if (partWay) {
            // The rest may still come, late (a far end held up for longer),
            // and where a record begins would then not be known: the count
            // starts again only from answers that prove it.
            startProving(poll);
            return provingPoll(link, 0);
        }
        // Answers not begun that come after all come whole, in order: the
        // count stays in step with them.
        poll.answersOwed = 0;
    }

    if (poll.tailOwed > 0 || (poll.answersOwed > 0 && waiting > 0)) {
        // A record is part-way in, or the tail of a cut one is still coming:
        // asking now would queue an answer behind it. Wait for the rest.
        return waitForRecord(link);
    }
    if (poll.answersOwed == 0 && waiting > 0 && dropLeftovers(link, waiting) == Leftovers::Noise)
        return {std::nullopt, 0};

    link.write(kStatusRequest);
    if (poll.answersOwed == 0)
        poll.askedAt = link.now();
    poll.answersOwed = std::min(poll.answersOwed + 1, kMostAnswersOwed);
    return waitForRecord(link);
}
