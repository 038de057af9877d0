#include "pollstatus.h"

#include <algorithm>

namespace {

using Clock = PollMemory::Clock;
using Extra = PollMemory::Extra;

// Counts the bytes waiting, and notes when new ones came.
qint64 countWaiting(SerialLink &link)
{
    const qint64 count = link.bytesWaiting();
    if (count != link.poll.heldBytes)
        link.poll.lastHeard = link.now();
    link.poll.heldBytes = count;
    return count;
}

// Takes every waiting byte, to be read.
QByteArray takeWaiting(SerialLink &link)
{
    link.poll.heldBytes = 0;
    link.poll.lastTaken = link.now();
    return link.takeAll();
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

int answerLength(Extra extra)
{
    return extra == Extra::Flags ? kFlagsLength : kVfoDataLength;
}

// The VFO data while it still tells which VFO is the other one: the radio
// listens on one of them, or where it listened when the data was read (a
// memory channel). A VFO retuned since, or another one chosen, makes it
// stale until it is read again.
std::optional<QByteArrayView> vfoDataThatFits(const PollMemory &poll, long long listening)
{
    if (!poll.vfoData)
        return std::nullopt;
    const QByteArrayView data(*poll.vfoData);
    const long long a = tenHzSteps(decodeStatus(data.first(kReplyLength)).frequencyMHz);
    const long long b = tenHzSteps(decodeStatus(data.sliced(kReplyLength)).frequencyMHz);
    if (listening == a || listening == b || listening == poll.listeningAtVfoData)
        return data;
    return std::nullopt;
}

// A status record read (decoded from record, and passing its checks): notes
// where the radio listens, and adds what the flags and the VFO data tell of
// the transmitter.
RadioStatus readRecord(PollMemory &poll, RadioStatus status, QByteArrayView record)
{
    poll.listening = tenHzSteps(status.frequencyMHz);
    if (poll.readsTransmitter && poll.flags)
        status.transmitter = transmitterOf(status, record, poll.flags, vfoDataThatFits(poll, poll.listening));
    return status;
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
    const QByteArray bytes = takeWaiting(link);
    qsizetype at = std::min<qsizetype>(poll.tailOwed, bytes.size());
    poll.tailOwed -= int(at);
    std::optional<RadioStatus> newest;
    while (poll.answersOwed > 0 && bytes.size() - at >= kReplyLength) {
        const QByteArrayView record = QByteArrayView(bytes).sliced(at, kReplyLength);
        const RadioStatus status = decodeStatus(record);
        if (!isRecordTheRadioCanSend(status)) {
            // Not read from where a record begins: the count is out of step.
            startProving(poll);
            return std::nullopt;
        }
        newest = readRecord(poll, status, record);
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
    const QByteArray bytes = takeWaiting(link);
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
    return {readRecord(poll, status, bytes), counter};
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

// ---------------------------------------------------------------------------
// The flags and the VFO data
// ---------------------------------------------------------------------------

// Which of them is due now, if any may be asked (pollstatus.h says when).
Extra extraDue(const PollMemory &poll, Clock::time_point now)
{
    if (!poll.readsTransmitter || poll.proving || poll.answersOwed > 0 || poll.tailOwed > 0
        || poll.extraOwed != Extra::None || now < poll.extrasFrom)
        return Extra::None;
    if (poll.flags && poll.flags->split && (!poll.vfoData || now >= poll.vfoDataReadAt + kVfoDataEvery))
        return Extra::VfoData;
    if (!poll.flags || poll.flagsToConfirm || now >= poll.flagsReadAt + kFlagsEvery)
        return Extra::Flags;
    return Extra::None;
}

enum class ExtraWatch {
    Taken,    // read
    Fault,    // not framed: nothing of it read, and the poll proves
    Waiting,  // not yet all in, or the quiet behind it not yet seen
};

ExtraWatch extraFault(PollMemory &poll)
{
    poll.extraOwed = Extra::None;
    startProving(poll);
    return ExtraWatch::Fault;
}

// Takes the answer that came as exactly its length, with quiet behind it.
ExtraWatch takeExtra(SerialLink &link)
{
    PollMemory &poll = link.poll;
    const QByteArray bytes = takeWaiting(link);
    const Extra extra = poll.extraOwed;
    if (bytes.size() != answerLength(extra))
        return extraFault(poll);  // more came between the count and the take
    if (extra == Extra::VfoData) {
        const QByteArrayView data(bytes);
        for (const QByteArrayView record : {data.first(kReplyLength), data.sliced(kReplyLength)}) {
            if (!isRecordTheRadioCanSend(decodeStatus(record)))
                return extraFault(poll);
        }
        poll.vfoData = bytes;
        poll.vfoDataReadAt = link.now();
        poll.listeningAtVfoData = poll.listening;
    } else {
        // Five bytes that nothing checks: a stray byte in front of an answer
        // that lost one would read as flags. A change is taken only once two
        // answers in a row say it.
        const Ft1000dFlags flags = decodeFlags(bytes);
        if (poll.flags == flags || poll.flagsToConfirm == flags) {
            poll.flags = flags;
            poll.flagsReadAt = link.now();
            poll.flagsToConfirm.reset();
            if (!flags.split)
                poll.vfoData.reset();
        } else {
            poll.flagsToConfirm = flags;
        }
    }
    poll.extraOwed = Extra::None;
    poll.extrasUnanswered = 0;
    return ExtraWatch::Taken;
}

// Watches for the owed answer until deadline: exactly its length from the
// request on, none of it before the request can have reached the radio, then
// the line quiet for kQuietGap.
ExtraWatch watchExtra(SerialLink &link, Clock::time_point deadline)
{
    PollMemory &poll = link.poll;
    const qint64 length = answerLength(poll.extraOwed);
    for (;;) {
        const qint64 count = countWaiting(link);
        const auto now = link.now();
        if (count > length || (count > 0 && now < poll.extraAskedAt + kEarliestAnswerByte))
            return extraFault(poll);
        if (count == length && now >= poll.lastHeard + kQuietGap)
            return takeExtra(link);
        if (now >= deadline)
            return ExtraWatch::Waiting;
        link.waitForBytes(count == length ? std::min(poll.lastHeard + kQuietGap, deadline) : deadline);
    }
}

void askExtra(SerialLink &link, Extra extra)
{
    PollMemory &poll = link.poll;
    link.write(extra == Extra::Flags ? kFlagsRequest : kVfoDataRequest);
    poll.extraOwed = extra;
    poll.extraAskedAt = link.now();
}

// A request for the flags or the VFO data is owed: reads its answer, or gives
// it up. True when the poll goes on to the status (read, or given up and to be
// proved); false when this tick ends without a reading.
bool settleExtra(SerialLink &link, qint64 waiting)
{
    PollMemory &poll = link.poll;
    const auto now = link.now();
    if (waiting == 0 && now >= poll.extraAskedAt + kExtraPatience) {
        // Nothing of it came: should it come after all, it must not be taken
        // for a record. Ask it again only after a pause that grows while
        // such requests go unanswered.
        const int unanswered = std::min(++poll.extrasUnanswered, 8);
        poll.extrasFrom = now + std::min<Clock::duration>(kFirstExtraPause * (1 << (unanswered - 1)), kLongestExtraPause);
        extraFault(poll);
        return true;
    }
    if (waiting > 0 && now >= std::max(poll.lastHeard, poll.extraAskedAt) + kExtraPatience) {
        // It stopped part-way and the line has been quiet since. Its rest may
        // only be held up; the proof that follows reads nothing until what
        // comes is an answer alone, so it is given up sooner than a record.
        dropWaiting(link);
        extraFault(poll);
        return true;
    }
    return watchExtra(link, now + kQuerySlot * kQueryBound) == ExtraWatch::Taken;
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
    const bool extraWasOwed = poll.extraOwed != Extra::None;
    if (extraWasOwed) {
        if (!settleExtra(link, waiting))
            return {std::nullopt, 0};
        waiting = countWaiting(link);
    }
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
    PollOutcome outcome = waitForRecord(link);
    // The line is free until the next tick: its time carries the answer to
    // the flags or the VFO data (one of them a poll, so that no poll spends
    // two quiet gaps). Bytes right behind the record belong to it: asked only
    // once the line shows its quiet behind it.
    if (const Extra extra = extraDue(poll, link.now()); outcome.status && !extraWasOwed && extra != Extra::None) {
        link.sleepUntil(poll.lastTaken + kQuietGap);
        if (countWaiting(link) == 0)
            askExtra(link, extra);
    }
    return outcome;
}
