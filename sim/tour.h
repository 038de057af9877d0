#pragma once

// The tour: the radio walks the dial through every band row and the modes,
// slowly enough to watch, for demonstrations and screenshots.

#include "record.h"
#include "text.h"

#include <array>
#include <cstdint>

namespace sim {

// A new stop every 2 s. The dial holds still at a stop for one second, then
// glides to the next one in 10 steps over the other second, so a person
// watching sees the pointer travel rather than jump.
constexpr Nanos kTourStopInterval = 2s;
constexpr Nanos kTourHold = 1s;
constexpr int kTourGlideSteps = 10;
constexpr Nanos kTourGlideStepTime = 100ms;
static_assert(kTourHold + kTourGlideSteps * kTourGlideStepTime == kTourStopInterval);

struct TourStop
{
    double mhz;
    std::uint8_t mode;
};
// Every band row, each first with a CW spot and then a phone spot (lower
// sideband below 10 MHz), plus a few band-plan spots worth looking at and one
// stop for each of the other modes.
constexpr std::array<TourStop, 32> kTourStops = {{
    {1.810, kCw},    {1.850, kLsb},                                     // 160 m
    {3.560, kCw},    {3.590, kCw},    {3.845, kLsb},  {3.885, kAm},     // 80 m
    {7.040, kCw},    {7.110, kCw},    {7.171, kLsb},  {7.285, kLsb},    // 40 m
    {10.106, kCw},   {10.140, kUsb},                                    // 30 m
    {14.060, kCw},   {14.075, kPkt},  {14.100, kCw},  {14.230, kUsb},   // 20 m
    {14.285, kUsb},                                                     //
    {18.100, kCw},   {18.130, kUsb},                                    // 17 m
    {21.060, kCw},   {21.080, kRtty}, {21.340, kUsb},                   // 15 m
    {24.920, kCw},   {24.950, kUsb},                                    // 12 m
    {28.060, kCw},   {28.200, kCw},   {28.385, kUsb}, {28.680, kUsb},   // 10 m low
    {29.100, kCw},   {29.400, kUsb},  {29.600, kFm},  {29.650, kFm},    // 10 m high
}}; // ...and from the top of 10 m it glides all the way back down to 160 m

class Tour
{
public:
    bool running() const { return m_running; }
    // When advance() has something to do next.
    Nanos next() const { return m_next; }

    // Tunes to the first stop and holds there.
    void start(Nanos now, Tuning &tuning, const Log &log);
    // Ends the tour where it is; why goes to the log.
    void stop(const char *why, const Log &log);
    // Moves the dial on for the time that has passed up to now. After a long
    // stall (a stopped process) it carries on from now instead of racing
    // through every missed step.
    void advance(Nanos now, Tuning &tuning, const Log &log);

private:
    // Holding at m_stop, or gliding towards it (m_gliding), where m_step
    // counts the glide steps already taken.
    bool m_running = false;
    std::size_t m_stop = 0;
    bool m_gliding = false;
    int m_step = 0;
    double m_fromHz = 0.0;
    Nanos m_next{0};
};

} // namespace sim
