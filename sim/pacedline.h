#pragma once

// The radio's side of the cable: the bytes it sends, each with the time at
// which it would have finished crossing the real 4800 bit/s line. The pseudo-
// terminal delivers at once; the simulator hands a byte on only when it is due.

#include "record.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace sim {

class PacedLine
{
public:
    // Without pacing every message arrives in one piece at its start.
    explicit PacedLine(bool pacing) : m_pacing(pacing) {}

    bool pacing() const { return m_pacing; }

    // Puts a message on the line. Paced, its byte i is due at start + (i+1)
    // byte times: it has to cross the wire first. A message that starts while
    // the line is still busy waits for it. Unpaced (a flood) it is all due at
    // once, behind what is already on the line.
    void queue(const std::vector<std::uint8_t> &bytes, Nanos start, bool paced = true);

    // When the last byte on the line is due: the line is busy until then.
    Nanos freeAt() const { return m_freeAt; }
    // When the first byte waiting is due; none when nothing waits.
    std::optional<Nanos> nextDue() const;
    std::size_t pending() const { return m_bytes.size(); }

    // The bytes due by now, from the front, at most max of them.
    std::vector<std::uint8_t> due(Nanos now, std::size_t max) const;
    // Takes count bytes off the front, sent or lost; returns when each message
    // that ended among them was due.
    std::vector<Nanos> take(std::size_t count);

private:
    struct PendingByte
    {
        std::uint8_t byte;
        Nanos due; // when the byte has fully crossed the simulated line
        bool endsMessage;
    };

    bool m_pacing;
    std::deque<PendingByte> m_bytes;
    Nanos m_freeAt{0};
};

} // namespace sim
