// Frame pacing on SDL's high-resolution counter.
#include "platform/sdl/FramePacer.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace mp {

FramePacer::FramePacer() : m_last(Now()), m_deadline(m_last) {}

double FramePacer::Now() const {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

double FramePacer::Tick() {
    const double now = Now();
    const double dt = now - m_last;
    m_last = now;
    return dt;
}

void FramePacer::Wait(int rate) {
    if (rate <= 0) return;
    const double period = 1.0 / rate;
    const double now = Now();
    m_deadline += period;
    // After a long stall, start afresh instead of rushing to catch up.
    if (m_deadline < now - period) m_deadline = now;
    while (true) {
        const double left = m_deadline - Now();
        if (left <= 0) break;
        if (left > 0.002) SDL_Delay(static_cast<Uint32>((left - 0.0015) * 1000));
    }
}

} // namespace mp
