#include "pacedline.h"

#include <algorithm>

namespace sim {

void PacedLine::queue(const std::vector<std::uint8_t> &bytes, Nanos start, bool paced)
{
    if (bytes.empty())
        return;
    const Nanos begin = std::max(start, m_freeAt);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const Nanos due = m_pacing && paced ? begin + static_cast<Nanos::rep>(i + 1) * kByteTime : begin;
        m_bytes.push_back({bytes[i], due, i + 1 == bytes.size()});
    }
    m_freeAt = m_bytes.back().due;
}

std::optional<Nanos> PacedLine::nextDue() const
{
    if (m_bytes.empty())
        return std::nullopt;
    return m_bytes.front().due;
}

std::vector<std::uint8_t> PacedLine::due(Nanos now, std::size_t max) const
{
    std::vector<std::uint8_t> chunk;
    for (const auto &pending : m_bytes) {
        if (pending.due > now || chunk.size() == max)
            break;
        chunk.push_back(pending.byte);
    }
    return chunk;
}

std::vector<Nanos> PacedLine::take(std::size_t count)
{
    std::vector<Nanos> ends;
    for (std::size_t i = 0; i < count && !m_bytes.empty(); ++i) {
        if (m_bytes.front().endsMessage)
            ends.push_back(m_bytes.front().due);
        m_bytes.pop_front();
    }
    return ends;
}

} // namespace sim
