// A plain microseconds-per-iteration counter ("us_per_frame=12.3"), read by tools that compare runs.
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>

namespace benchgame {

// Started just before the benchmark loop; Report after it. Google Benchmark's own rate counters print
// with unit prefixes, which a script would misread.
class PerFrameClock {
public:
    void Report(benchmark::State& state) const {
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - m_start).count();
        if (state.iterations() > 0) state.counters["us_per_frame"] = us / static_cast<double>(state.iterations());
    }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

} // namespace benchgame
