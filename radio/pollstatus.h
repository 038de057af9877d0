#pragma once

#include "ft1000d.h"
#include "seriallink.h"

#include <chrono>
#include <optional>

// The wait for the answer is bounded by a count of queries of the bytes
// waiting. Query k belongs to the slot that ends k * kQuerySlot after the poll
// began, so the whole bound spans kQueryBound * kQuerySlot = 100 ms: more than
// the 37 ms the 16-byte answer takes on the line at 4800 bit/s plus the radio's
// own delay.
constexpr int kQueryBound = 20000;
constexpr std::chrono::microseconds kQuerySlot{5};

// The radio sends an answer's 16 bytes back to back, and the line is quiet
// between answers. A gap of this many byte times does not happen inside one
// answer, even through a USB serial adapter that hands bytes on every 16 ms.
constexpr auto kQuietGap = 8 * kByteTime;  // 18.3 ms
// The look at bytes left over from earlier ticks ends after this: time for a
// whole answer to finish arriving and for the line to be seen quiet behind it.
constexpr auto kSettleBound = kReplyLength * kByteTime + 2 * kQuietGap;  // 73 ms
// While the receive buffer keeps filling up, the look drops it this often:
// a backlog goes quickly, and a tick of it costs no more than a normal poll.
constexpr auto kFloodLook = 4 * kByteTime;  // 9.2 ms
// A record that began to come in and then stopped may only be paused (a USB
// adapter handing bytes on in chunks, a far end that lost the processor for a
// while): its rest is waited for this long after the last byte heard before
// it counts as lost. Twice the longest pause the program is built to ride out
// (half a second), and as long as the window waits before it says the radio
// is not heard.
constexpr std::chrono::milliseconds kRestOfRecordPatience{1000};
// The status request's five bytes take this long to cross the line: no byte
// of its answer can come sooner after it is written.
constexpr auto kEarliestAnswerByte = 5 * kByteTime;  // 11.5 ms
// Answers that must prove where they begin, in a row, before the count is
// trusted again; the last of them is the reading.
constexpr int kProofsInARow = 2;
// Requests counted as owed at most: a far end that answers none of them is
// forgiven anyway once it has been quiet for kRestOfRecordPatience.
constexpr int kMostAnswersOwed = 64;

// The transmitter. Where the radio transmits is told by its status flags
// (split, transmitting) and, while split is on, by its VFO data (the other
// VFO's record). The flags are asked this long after they were last read at
// the soonest; since a poll that reads one such answer asks for none, that is
// every other tick; a change is taken when two answers in a row say it, so
// split coming or going shows within about half a second...
constexpr std::chrono::milliseconds kFlagsEvery{100};
// ...and the VFO data (85 ms of the line, request and answer) this often while
// split is on, and at once when split comes on.
constexpr std::chrono::milliseconds kVfoDataEvery{1000};
// A flags or VFO data request of which not one byte came in this long, or
// whose answer stopped part-way and the line has been quiet this long, is
// given up (the radio did not take it, or a byte was lost on the line). Its
// answer takes 23 ms (the flags) to 85 ms (the VFO data) and the radio's delay.
constexpr std::chrono::milliseconds kExtraPatience{200};
// After one of which nothing came the next waits this long, doubled for each
// one in a row that went unanswered, up to kLongestExtraPause: a radio that
// never answers them costs a few readings now and then, never the frequency.
constexpr std::chrono::milliseconds kFirstExtraPause{1000};
constexpr std::chrono::milliseconds kLongestExtraPause{30000};

struct PollOutcome
{
    std::optional<RadioStatus> status;  // nothing when no whole record came in time
    int queries = 0;                    // the query counter when the wait ended
};

// Asks the radio for its status once and waits for the answer.
//
// Returns nothing when the record was not whole by query 20,000: the bytes
// already received then stay in the receive buffer for the next poll.
// Otherwise takes every waiting byte and decodes the record in them.
//
// A reading is made only of 16 bytes that begin where a record of the radio
// begins. The record carries no start mark and no check sum (Hamlib's FT-1000D
// driver, rigs/yaesu/ft1000d.h, lays it out as band, frequency, status,
// clarifier offset, mode and filter bytes, any of which can take any value),
// so its own bytes cannot prove where it starts; the count of bytes can. The
// radio answers each request with one record and sends nothing else, so what
// it sends is records back to back, and the poll (in link.poll) keeps count:
// - every request written is one answer owed; bytes that come in pay the
//   oldest owed answer first, and a record is read only when all 16 of its
//   bytes, from its first, are in the buffer together;
// - while a record is part-way in (a wait gave up in the middle of it), no
//   request is written: its rest may only be paused, and a new answer queued
//   behind it would otherwise be read from the wrong byte. The next polls wait
//   for the rest (each within the same 100 ms bound) and take the record the
//   moment it is whole, without asking again: a late answer, the radio's own;
// - a record that a take cuts (the head of a further owed answer, taken along
//   with the one before it) is never read: its tail is owed and dropped as it
//   comes, and nothing is asked until it has come;
// - an answer owed of which not one byte has come holds nothing up: the next
//   poll asks again, and whatever comes still comes in whole records, read in
//   the order they were asked for;
// - only a line quiet for kRestOfRecordPatience after the last byte heard
//   (and after the oldest request owed) says that the rest of a record was
//   lost (a byte dropped on the line), or that answers owed of which nothing
//   came will not come: then what waits is dropped, nothing is owed any more,
//   and the poll asks afresh; after a record given up part-way, proving.
//   Answers of which nothing came need no proof: should they come after all,
//   they come whole and in order, and the count reads the first of them.
// - every record read by the count passes the record's checks
//   (isRecordTheRadioCanSend); one that fails says the count is out of step:
//   it is never a reading, and the poll goes on proving.
// So a pause inside a record shorter than kRestOfRecordPatience costs ticks
// their readings, never their truth.
//
// Proving. A give-up cannot know whether what it gave up is lost or only
// held up for longer still: a stall may last any time. If it was held up,
// the rest (k bytes, 1 to 15) comes later, and since the line carries bytes
// in order, the answer to the next request comes behind it, often back to
// back; counting alone would read the rest and the answer's head as one
// record. So after a record is given up, and after one that fails its
// checks, the count is not trusted until answers prove where they begin:
// - the poll reads nothing until the line has been quiet for kQuietGap,
//   drops what came, and only then asks; bytes nobody asked for are dropped
//   the same way, and the proof starts over;
// - an answer proves itself when exactly 16 bytes come from the request on
//   (none before the request can have reached the radio, kEarliestAnswerByte),
//   the line is then quiet for kQuietGap, and the record passes its checks
//   (isRecordTheRadioCanSend: a mode the radio has, a frequency it can tune,
//   the band code of the band the frequency lies in). A late rest in front of
//   the answer makes 16 + k bytes, and the poll drops and asks again. An
//   answer paused inside is waited for as the count waits for one, and given
//   up (the proof starting over) after kRestOfRecordPatience of quiet; no
//   request is written meanwhile, since a far end that is held up answers
//   every request behind what it holds;
// - the one way a late rest still makes 16 bytes and quiet is an answer that
//   itself stops after exactly 16 - k bytes, right behind the rest. Its own
//   rest is then owed, and comes in front of the next answer (or alone),
//   which then fails in turn. So kProofsInARow answers must prove themselves
//   in a row, and only the last is read: to be fooled, every one of them
//   would have to stop at just the byte that makes 16, and every such record
//   would have to pass the checks.
// A healthy poll is not touched by any of this: the proof begins only after
// a fault, and costs kProofsInARow - 1 ticks more than the fault itself.
// A radio whose every answer is longer than 16 bytes is read again only once
// it sends 16.
//
// Bytes waiting when nothing is owed were not asked for (bytes beyond an
// answer's 16, noise). They are looked at once the line has been quiet for
// kQuietGap (or kSettleBound has passed) and dropped before the request is
// written; while the line never falls quiet (a flood of noise, or a backlog
// of answers a stalled far end sends back to back) they are dropped, no
// request is written and the poll returns nothing: an answer sent into the
// noise could not be told from it. The receive buffer never holds more than
// kReceiveBufferSize bytes, and the look sleeps between two counts.
//
// The flags and the VFO data (when link.poll.readsTransmitter). Their answers
// (5 and 32 bytes) carry little that can be checked (the flags nothing at
// all), so they are asked only where the count is known to be in step and
// nothing else is owed, and read only as a proof is read:
// - a request for one is written after a status record was read by the count
//   and the line was then quiet for kQuietGap, with nothing owed, nothing
//   waiting, not proving and no such answer read in the same poll; the flags
//   every kFlagsEvery (and after the first record of a connection), the VFO data
//   instead while the flags say split and kVfoDataEvery has passed since it
//   was last read. The flags' exchange (10 bytes, 23 ms of line) fits in the
//   time between two ticks; the VFO data's (37 bytes, 85 ms) does not, so the
//   poll that reads it runs past its tick: with split on, about one reading a
//   second fewer;
// - while it is owed, nothing else is asked: the next poll first watches for
//   it (within the bound) and reads it only when exactly its length came, none
//   of it before the request can have reached the radio, and the line has
//   then been quiet for kQuietGap; each of the VFO data's two records must
//   pass the record's checks. Then the status is asked as always;
// - more bytes than the answer, bytes too early, or a record that fails its
//   checks: nothing of it is read, and the poll proves as after any fault;
// - flags that differ from those known are taken only when the next answer
//   (asked at once) says the same: nothing in five bytes shows a stray byte
//   in front of an answer that lost one;
// - an answer that stopped part-way is given up after kExtraPatience of quiet,
//   one of which nothing came after kExtraPatience, and the poll proves:
//   should the rest or the answer come after all, it comes as bytes nobody
//   asked for. After one of which nothing came, the next request waits
//   (kFirstExtraPause, doubled for each one in a row, up to kLongestExtraPause).
// Every status record read then carries the transmitter (transmitterOf): from
// the newest flags, and with split on from the VFO data while that still fits
// (the radio listens on one of its VFOs, or where it listened when the data
// was read; otherwise where it transmits is not known until read again).
// Until the flags have been read on a connection (the first tick), a record
// carries none, and is judged where the radio listens.
//
// Between two queries the wait sleeps until new bytes arrive or the bound runs
// out, and the counter moves on to the slot the clock has reached: the slots
// slept through would all have counted the same bytes, so the outcome is that
// of a query in every slot, without burning a core while the radio is silent.
// No poll takes longer than the look (at most kQuietGap + kSettleBound) and
// one bound of 100 ms, and while proving kQuietGap more, to see the quiet
// behind an answer whose last byte came just before the bound; with the flags
// or the VFO data owed, one bound and kQuietGap more for them, and kQuietGap
// before another is asked. The thread
// that polls (the source's own, never the window's) processes no events
// during the wait.
// Throws SerialError when the port fails.
PollOutcome pollStatusCounted(SerialLink &link);

inline std::optional<RadioStatus> pollStatus(SerialLink &link)
{
    return pollStatusCounted(link).status;
}
