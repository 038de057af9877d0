#include "tour.h"

namespace sim {

void Tour::start(Nanos now, Tuning &tuning, const Log &log)
{
    m_running = true;
    m_stop = 0;
    m_gliding = false;
    tuning.frequencyHz = kTourStops[0].mhz * 1e6;
    tuning.mode = kTourStops[0].mode;
    m_next = now + kTourHold;
    log("tour: %.6f MHz %s", tuning.frequencyHz / 1e6, modeName(tuning.mode).c_str());
}

void Tour::stop(const char *why, const Log &log)
{
    if (!m_running)
        return;
    m_running = false;
    log("tour off (%s)", why);
}

void Tour::advance(Nanos now, Tuning &tuning, const Log &log)
{
    if (!m_running)
        return;
    if (now - m_next > kTourStopInterval)
        m_next = now;
    while (now >= m_next) {
        if (!m_gliding) {
            m_gliding = true;
            m_step = 0;
            m_fromHz = tuning.frequencyHz;
            m_stop = (m_stop + 1) % kTourStops.size();
            m_next += kTourGlideStepTime;
            continue;
        }
        const TourStop &stop = kTourStops[m_stop];
        const double toHz = stop.mhz * 1e6;
        if (++m_step < kTourGlideSteps) {
            tuning.frequencyHz = m_fromHz + (toHz - m_fromHz) * m_step / kTourGlideSteps;
            m_next += kTourGlideStepTime;
        } else {
            // The mode changes on arrival, as an operator would switch it.
            tuning.frequencyHz = toHz;
            tuning.mode = stop.mode;
            m_gliding = false;
            m_next += kTourHold;
            log("tour: %.6f MHz %s", tuning.frequencyHz / 1e6, modeName(tuning.mode).c_str());
        }
    }
}

} // namespace sim
