#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vnx::engine
{

// Two-channel delay of a fixed number of steps.
struct DelayRing
{
    explicit DelayRing (int32_t steps);

    int32_t length;
    std::vector<double> left, right;
    int32_t capacity;
    int64_t index = 0;

    void clear();
    // Stores (a, b) and returns through them the pair stored length steps earlier.
    inline void step (double& a, double& b)
    {
        const double ra = left[(size_t) index], rb = right[(size_t) index];
        left[(size_t) index] = a;
        right[(size_t) index] = b;
        if (++index == length)
            index = 0;
        a = ra;
        b = rb;
    }
};

} // namespace vnx::engine
