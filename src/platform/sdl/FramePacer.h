// Holds the frame loop to a target rate: sleeps most of the wait, then spins the last moment so frames
// land on time without burning a core.
#pragma once
#include <cstdint>

namespace mp {

class FramePacer {
public:
    FramePacer();
    // Seconds since the previous call (the first call: since construction).
    double Tick();
    // Waits until 1/rate seconds have passed since the last frame's deadline; rate <= 0 does not wait.
    void Wait(int rate);

private:
    double Now() const;
    double m_last = 0;
    double m_deadline = 0;
};

} // namespace mp
