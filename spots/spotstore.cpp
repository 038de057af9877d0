/*
 * Holds one entry per station, a station being a call within kSameStationKHz of an earlier spot of
 * that call. m_byAge maps an increasing key to each Spot, so its first entry is the least recently
 * updated. m_byCall maps each call to the keys of its entries. Each add takes an updated station
 * out and puts it back under a new key, and every change bumps m_generation.
 */
#include "spotstore.h"

#include <cmath>

const Spot &SpotStore::add(const SpotLine &line, qint64 nowMs)
{
    ++m_generation;
    Spot spot;
    bool known = false;
    for (auto it = m_byCall.find(line.call); it != m_byCall.end() && it.key() == line.call; ++it) {
        auto found = m_byAge.find(it.value());
        // The first entry of this call within kSameStationKHz is taken as the same station, and
        // its spotters, mode and locator carry over.
        if (std::abs(found->second.kHz - line.kHz) <= kSameStationKHz) {
            spot = std::move(found->second);
            m_byAge.erase(found);
            m_byCall.erase(it);
            known = true;
            break;
        }
    }
    if (!known) {
        spot.call = line.call;
        // Starts true so the && below keeps it true only while every spotter of the station was a
        // skimmer.
        spot.skimmer = true;
    }
    spot.kHz = line.kHz;
    // An empty comment keeps the station's previous one.
    if (!line.comment.isEmpty() || !known)
        spot.comment = line.comment;
    const SpotMode mode = modeFromComment(line.comment);
    if (mode != SpotMode::Unknown)
        spot.mode = mode;
    // A split is told in the newest comment or it is over.
    spot.splitKHz = splitFromComment(line.comment, line.kHz, spot.mode);
    spot.spotters.removeAll(line.spotter);
    spot.spotters.append(line.spotter);
    spot.newestMs = nowMs;
    spot.minuteOfDay = line.minuteOfDay;
    if (!line.locator.isEmpty())
        spot.locator = line.locator;
    spot.skimmer = spot.skimmer && line.skimmer;

    // Eviction runs only for a new station, since an update has already removed its own entry; the
    // oldest entries go first.
    while (!known && int(m_byAge.size()) >= kMaxSpots) {
        auto oldest = m_byAge.begin();
        m_byCall.remove(oldest->second.call, oldest->first);
        m_byAge.erase(oldest);
    }
    const quint64 key = m_next++;
    m_byCall.insert(line.call, key);
    return m_byAge.emplace(key, std::move(spot)).first->second;
}

int SpotStore::dropOlderThan(qint64 cutoffMs)
{
    int dropped = 0;
    // The scan stops at the first entry, in update order, that is not older than the cutoff.
    while (!m_byAge.empty() && m_byAge.begin()->second.newestMs < cutoffMs) {
        auto oldest = m_byAge.begin();
        m_byCall.remove(oldest->second.call, oldest->first);
        m_byAge.erase(oldest);
        ++dropped;
    }
    if (dropped > 0)
        ++m_generation;
    return dropped;
}

void SpotStore::clear()
{
    m_byAge.clear();
    m_byCall.clear();
    ++m_generation;
}

std::vector<const Spot *> SpotStore::spots() const
{
    std::vector<const Spot *> list;
    list.reserve(m_byAge.size());
    for (const auto &[key, spot] : m_byAge)
        list.push_back(&spot);
    return list;
}

std::vector<const Spot *> SpotStore::spotsBetween(double fromKHz, double toKHz) const
{
    std::vector<const Spot *> list;
    for (const auto &[key, spot] : m_byAge)
        if (spot.kHz >= fromKHz && spot.kHz <= toKHz)
            list.push_back(&spot);
    return list;
}
