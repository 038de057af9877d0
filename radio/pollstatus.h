#pragma once

#include "radiostatus.h"
#include "seriallink.h"

#include <chrono>
#include <optional>

// The FT-1000D's "status update" request: three parameter bytes, the count of
// records wanted and the opcode 0x10.
inline const QByteArray kStatusRequest = QByteArray::fromHex("0000000210");

// The wait for the answer is bounded by a count of queries of the bytes
// waiting. Query k belongs to the slot that ends k * kQuerySlot after the poll
// began, so the whole bound spans kQueryBound * kQuerySlot = 100 ms: more than
// the 37 ms the 16-byte answer takes on the line at 4800 bit/s plus the radio's
// own delay.
constexpr int kQueryBound = 20000;
constexpr std::chrono::microseconds kQuerySlot{5};

// One byte on the line: 11 bit times (start bit, 8 data bits, 2 stop bits) at 4800 bit/s.
constexpr std::chrono::microseconds kByteTime{2292};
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

struct PollOutcome
{
    std::optional<RadioStatus> status;  // nothing when the answer did not come in time
    int queries = 0;                    // the query counter when the wait ended
};

// Asks the radio for its status once and waits for the answer.
//
// Returns nothing when fewer than 16 bytes were waiting by query 20,000: the
// bytes already received then stay in the receive buffer for the next poll.
// Otherwise takes every waiting byte and decodes the first record.
//
// Bytes waiting when a poll begins were not asked for by it. They are looked
// at once the line has been quiet for kQuietGap (or kSettleBound has passed):
// - when the last poll gave up and 16 or more are waiting, they are its late
//   answer: taken and decoded at once, and no new request is written, so that
//   no second answer comes in behind it;
// - otherwise they cannot be a whole answer (a cut answer, bytes beyond an
//   answer's 16, noise) and are dropped before the request is written, so one
//   lost, extra or garbled byte costs at most the tick it happens in;
// - while the line never falls quiet (a flood of noise, or a backlog of
//   answers a stalled far end sends back to back) they are dropped, no
//   request is written and the poll returns nothing: an answer sent into the
//   noise could not be told from it. No answer is owed after that: what
//   arrives behind a cut may begin inside a record. The receive buffer never holds more than
//   kReceiveBufferSize bytes, and the look sleeps between two counts.
// Nothing is judged by content: only by count and by the quiet between answers.
//
// Between two queries the wait sleeps until new bytes arrive or the bound runs
// out, and the counter moves on to the slot the clock has reached: the slots
// slept through would all have counted the same bytes, so the outcome is that
// of a query in every slot, without burning a core while the radio is silent.
// The window does not process events during the wait.
// Throws SerialError when the port fails.
PollOutcome pollStatusCounted(SerialLink &link);

inline std::optional<RadioStatus> pollStatus(SerialLink &link)
{
    return pollStatusCounted(link).status;
}
