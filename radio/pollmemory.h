#pragma once

#include <chrono>

// What the radio's poll remembers from one tick to the next: where in the far
// end's stream of records the next byte falls. The FT-1000D answers every
// status request with one 16-byte record and sends nothing else, so the bytes
// it sends are records back to back; the poll keeps count of the answers it
// asked for and of the bytes of them that came, and reads a record only from
// a byte where one begins (pollstatus.h says why that holds).
//
// It belongs to the connection: a port opened afresh starts with a fresh one.
struct PollMemory
{
    using Clock = std::chrono::steady_clock;

    // Requests written whose records have not yet begun to come in, plus the
    // one whose first bytes wait in the receive buffer.
    int answersOwed = 0;
    // Bytes still to come of a record that was cut and will never be read:
    // they are dropped as they arrive, and nothing is asked meanwhile.
    int tailOwed = 0;
    // Bytes in the receive buffer that the poll has already counted.
    long long heldBytes = 0;
    // When new bytes were last seen: a line quiet for long after a record
    // began means the rest of it was lost.
    Clock::time_point lastHeard = Clock::time_point::min();
    // When the poll last took or dropped bytes: what comes in right behind
    // them still belongs to the same transmission.
    Clock::time_point lastTaken = Clock::time_point::min();

    // The count is not known to be in step with the radio's records (a record
    // was given up, answers owed were forgiven, or a record failed its
    // checks): a record is read again only once answers have proved where
    // they begin (pollstatus.h says how).
    bool proving = false;
    // Answers in a row that proved themselves since the proof began.
    int provenInARow = 0;
    // When the oldest request still owed was written: an answer owed is
    // waited for kRestOfRecordPatience from then at least, also from a radio
    // never heard yet.
    Clock::time_point askedAt = Clock::time_point::min();
};
