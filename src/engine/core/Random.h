// The engine's one seedable random source: integer ranges exclude the top, float ranges include it.
#pragma once
#include <cstdint>
#include <random>

namespace mp {

class Random {
public:
    explicit Random(uint32_t seed = 1) : m_engine(seed) {}
    void Seed(uint32_t seed) { m_engine.seed(seed); }
    // [minInclusive, maxExclusive); an empty range gives minInclusive.
    int Range(int minInclusive, int maxExclusive) {
        if (maxExclusive <= minInclusive) return minInclusive;
        return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(m_engine);
    }
    // [minInclusive, maxInclusive].
    float Range(float minInclusive, float maxInclusive) {
        if (maxInclusive <= minInclusive) return minInclusive;
        const float u = static_cast<float>(m_engine() - std::mt19937::min()) /
                        static_cast<float>(std::mt19937::max() - std::mt19937::min());
        return minInclusive + (maxInclusive - minInclusive) * u;
    }
    float Value() { return Range(0.0f, 1.0f); }

private:
    std::mt19937 m_engine;
};

} // namespace mp
