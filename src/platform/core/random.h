#pragma once
// Seeded uniform random numbers; the engine owns one generator so that a headless run is repeatable.
#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    explicit Random(uint64_t seed = 12345) : gen_(seed) {}
    void seed(uint64_t s) { gen_.seed(s); }
    // Integer in [minInclusive, maxExclusive); returns min when the range is empty.
    int range(int minInclusive, int maxExclusive);
    // Float in [min, max].
    float range(float min, float max);
    float value() { return range(0.0f, 1.0f); }

private:
    std::mt19937_64 gen_;
};

}  // namespace engine
