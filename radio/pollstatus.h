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

struct PollOutcome
{
    std::optional<RadioStatus> status;  // nothing when the answer did not come in time
    int queries = 0;                    // the query counter when the wait ended
};

// Asks the radio for its status once and waits for the answer.
//
// Returns nothing when fewer than 16 bytes were waiting by query 20,000: the
// bytes already received then stay in the receive buffer and are taken by the
// next poll. Otherwise takes every waiting byte (more than 16 when an earlier
// answer came late) and decodes the first record.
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
