#include "platform/core/random.h"

namespace engine {

// Distributions are written out here rather than taken from <random>, whose distributions may differ
// between standard libraries and would break replays made on another machine.
int Random::range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    uint64_t span = uint64_t(int64_t(maxExclusive) - int64_t(minInclusive));
    uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
    uint64_t v;
    do v = gen_();
    while (v >= limit);
    return int(int64_t(minInclusive) + int64_t(v % span));
}

float Random::range(float min, float max) {
    double u = double(gen_() >> 11) * (1.0 / 9007199254740992.0);  // 53 bits in [0, 1)
    return float(min + (max - min) * u);
}

}  // namespace engine
