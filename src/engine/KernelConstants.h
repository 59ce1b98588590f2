#pragma once

#include <cstdint>

// Constants of the exp, log and level kernels; constant expressions only, so that a kernel file
// compiled for a wider instruction set emits no code of its own for them.
namespace vnx::engine
{

// exp of every element in place, two at a time: Cody-Waite reduction by ln 2 and a degree-13
// polynomial; within about one unit in the last place of std::exp. Arguments are clamped to
// [-708, 709], the range of normal results.
namespace expDetail
{
    constexpr double log2e = 1.4426950408889634;
    constexpr double ln2hi = 0.693147180369123816490, ln2lo = 1.90821492927058770002e-10;
    constexpr double lo = -708.0, hi = 709.0;
    constexpr double c[14] = { 1.0,
                               1.0,
                               1.0 / 2.0,
                               1.0 / 6.0,
                               1.0 / 24.0,
                               1.0 / 120.0,
                               1.0 / 720.0,
                               1.0 / 5040.0,
                               1.0 / 40320.0,
                               1.0 / 362880.0,
                               1.0 / 3628800.0,
                               1.0 / 39916800.0,
                               1.0 / 479001600.0,
                               1.0 / 6227020800.0 };
} // namespace expDetail

// Natural logarithm of a positive normal double: the exponent bits move the argument into
// [sqrt(1/2), sqrt(2)) exactly, k ln 2 is added in two parts, and log(1 + f) comes from the
// odd series in s = f / (2 + f); within one unit in the last place. logOf and logLanes run the
// same operations in the same order, so every lane equals logOf of its element.
namespace logDetail
{
    constexpr double lg1 = 6.666666666666735130e-01, lg2 = 3.999999999940941908e-01;
    constexpr double lg3 = 2.857142874366239149e-01, lg4 = 2.222219843214978396e-01;
    constexpr double lg5 = 1.818357216161805012e-01, lg6 = 1.531383769920937332e-01;
    constexpr double lg7 = 1.479819860511658591e-01;
    constexpr double ln2hi = 6.93147180369123816490e-01, ln2lo = 1.90821492927058770002e-10;
    constexpr uint64_t shift = uint64_t (0x3ff00000 - 0x3fe6a09e) << 32;
    constexpr uint64_t mantissa = 0x000fffffffffffffULL;
    constexpr uint64_t base = uint64_t (0x3fe6a09e) << 32;
} // namespace logDetail

// Levels in dB of a peak magnitude and of a mean square, with their floors below 1e-8.
constexpr double levelDbFactor = 8.685889638065037; // 20 / ln 10
constexpr double levelFloor = 1e-8, peakFloorDb = -160.0, rmsFloorDb = -80.0;

} // namespace vnx::engine
