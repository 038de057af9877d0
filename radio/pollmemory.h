#pragma once

#include "ft1000d.h"

#include <QByteArray>

#include <chrono>
#include <optional>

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

    // The transmitter: besides the status record, the poll asks for the
    // radio's status flags and, while split is on, its VFO data (pollstatus.h
    // says when and how they are framed).
    enum class Extra { None, Flags, VfoData };
    // Whether to ask for them on this connection: the serial source does; a
    // radio that never answers them is no longer asked.
    bool readsTransmitter = false;
    // The request for them written and its answer not yet taken, and when.
    Extra extraOwed = Extra::None;
    Clock::time_point extraAskedAt = Clock::time_point::min();
    // Requests for them in a row of which nothing came, and when the next
    // may be written after such a one.
    int extrasUnanswered = 0;
    Clock::time_point extrasFrom = Clock::time_point::min();
    // What they last said, and when it was read. The VFO data is dropped when
    // split goes off, so that split on again starts from not knowing.
    std::optional<Ft1000dFlags> flags;
    Clock::time_point flagsReadAt = Clock::time_point::min();
    // Flags that differ from those known, read once: taken only when the
    // next answer says the same.
    std::optional<Ft1000dFlags> flagsToConfirm;
    std::optional<QByteArray> vfoData;
    Clock::time_point vfoDataReadAt = Clock::time_point::min();
    // Where the radio listened (10 Hz steps) when the VFO data was read, and
    // in the newest record read.
    long long listeningAtVfoData = -1;
    long long listening = -1;
};
