#pragma once

#include "spotline.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <map>
#include <optional>
#include <vector>

// A station heard, as the spots about it add up.
struct Spot
{
    QString call;
    double kHz = 0;        // the newest spot's frequency
    QString comment;       // the newest spot's, or the last one that had one
    SpotMode mode = SpotMode::Unknown;  // named in a comment; Unknown: judge by the plan
    std::optional<double> splitKHz;     // where one would transmit, when a comment tells a split
    QStringList spotters;  // each spotter once, newest last
    qint64 newestMs = 0;   // when the newest spot came, ms since the epoch
    int minuteOfDay = -1;  // the newest spot's own HHMMZ
    QString locator;
    bool skimmer = false;  // every spotter so far is a skimmer

    // Where answering the station means transmitting: its split, or its frequency.
    double transmitKHz() const { return splitKHz.value_or(kHz); }
};

// The spots of one node, bounded in count and age.
//
// Spots of the same call within kSameStationKHz of each other are one station
// (a skimmer's frequency can be a few hundred Hz off a person's): one Spot with
// its spotters counted and the newest time. At most kMaxSpots are kept; a new
// station past that drops the one not heard of longest.
class SpotStore
{
public:
    static constexpr double kSameStationKHz = 0.5;
    static constexpr int kMaxSpots = 5000;

    // Adds a spot that came at nowMs; returns the station it now belongs to.
    const Spot &add(const SpotLine &line, qint64 nowMs);
    // Drops every station not spotted since cutoffMs; returns how many.
    int dropOlderThan(qint64 cutoffMs);
    void clear();

    int size() const { return int(m_byAge.size()); }
    // Every station, the one not heard of longest first.
    std::vector<const Spot *> spots() const;
    // The stations whose frequency lies in [fromKHz, toKHz].
    std::vector<const Spot *> spotsBetween(double fromKHz, double toKHz) const;
    // Bumped by every change, so that a view redraws only when it must.
    quint64 generation() const { return m_generation; }

private:
    // By a running number that a new spot of the station moves to the end:
    // the front is the station not heard of longest.
    std::map<quint64, Spot> m_byAge;
    QMultiHash<QString, quint64> m_byCall;
    quint64 m_next = 0;
    quint64 m_generation = 0;
};
