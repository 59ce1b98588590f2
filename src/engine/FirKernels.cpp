#include "engine/FirKernels.h"

#include "engine/DspCommon.h"

#include <immintrin.h>

namespace vnx::engine
{

namespace
{
void framesPairSse2(const double* taps, const double* h, uint32_t n, double* out)
{
    __m128d a0 = _mm_setzero_pd(), a1 = _mm_setzero_pd(), a2 = _mm_setzero_pd(), a3 = _mm_setzero_pd();
    __m128d b0 = _mm_setzero_pd(), b1 = _mm_setzero_pd(), b2 = _mm_setzero_pd(), b3 = _mm_setzero_pd();
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const double* f = h + 2 * i;
        const __m128d t0 = _mm_set1_pd(taps[i]), t1 = _mm_set1_pd(taps[i + 1]);
        const __m128d t2 = _mm_set1_pd(taps[i + 2]), t3 = _mm_set1_pd(taps[i + 3]);
        a0 = _mm_add_pd(a0, _mm_mul_pd(t0, _mm_loadu_pd(f)));
        b0 = _mm_add_pd(b0, _mm_mul_pd(t0, _mm_loadu_pd(f + 2)));
        a1 = _mm_add_pd(a1, _mm_mul_pd(t1, _mm_loadu_pd(f + 2)));
        b1 = _mm_add_pd(b1, _mm_mul_pd(t1, _mm_loadu_pd(f + 4)));
        a2 = _mm_add_pd(a2, _mm_mul_pd(t2, _mm_loadu_pd(f + 4)));
        b2 = _mm_add_pd(b2, _mm_mul_pd(t2, _mm_loadu_pd(f + 6)));
        a3 = _mm_add_pd(a3, _mm_mul_pd(t3, _mm_loadu_pd(f + 6)));
        b3 = _mm_add_pd(b3, _mm_mul_pd(t3, _mm_loadu_pd(f + 8)));
    }
    __m128d a = _mm_add_pd(_mm_add_pd(a0, a2), _mm_add_pd(a1, a3));
    __m128d b = _mm_add_pd(_mm_add_pd(b0, b2), _mm_add_pd(b1, b3));
    for (; i < n; ++i)
    {
        const __m128d t = _mm_set1_pd(taps[i]);
        a = _mm_add_pd(a, _mm_mul_pd(t, _mm_loadu_pd(h + 2 * i)));
        b = _mm_add_pd(b, _mm_mul_pd(t, _mm_loadu_pd(h + 2 * i + 2)));
    }
    _mm_storeu_pd(out, a);
    _mm_storeu_pd(out + 2, b);
}

// Lanes (left, right) of the newer output, then of the older one: one load serves both.
__attribute__((target("avx2"))) void framesPairAvx2(const double* taps, const double* h, uint32_t n, double* out)
{
    __m256d s0 = _mm256_setzero_pd(), s1 = _mm256_setzero_pd(), s2 = _mm256_setzero_pd(), s3 = _mm256_setzero_pd();
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const double* f = h + 2 * i;
        s0 = _mm256_add_pd(s0, _mm256_mul_pd(_mm256_broadcast_sd(taps + i), _mm256_loadu_pd(f)));
        s1 = _mm256_add_pd(s1, _mm256_mul_pd(_mm256_broadcast_sd(taps + i + 1), _mm256_loadu_pd(f + 2)));
        s2 = _mm256_add_pd(s2, _mm256_mul_pd(_mm256_broadcast_sd(taps + i + 2), _mm256_loadu_pd(f + 4)));
        s3 = _mm256_add_pd(s3, _mm256_mul_pd(_mm256_broadcast_sd(taps + i + 3), _mm256_loadu_pd(f + 6)));
    }
    __m256d s = _mm256_add_pd(_mm256_add_pd(s0, s2), _mm256_add_pd(s1, s3));
    for (; i < n; ++i)
        s = _mm256_add_pd(s, _mm256_mul_pd(_mm256_broadcast_sd(taps + i), _mm256_loadu_pd(h + 2 * i)));
    _mm256_storeu_pd(out, s);
}

// Lanes 0..3 are dotProductFloat's first accumulator, lanes 4..7 its second.
__attribute__((target("avx2"))) float dotFloatAvx2(const float* a, const float* b, uint32_t n)
{
    uint32_t i = 0;
    __m256 s = _mm256_setzero_ps();
    for (; i + 8 <= n; i += 8)
        s = _mm256_add_ps(s, _mm256_mul_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i)));
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, _mm_add_ps(_mm256_castps256_ps128(s), _mm256_extractf128_ps(s, 1)));
    float sum = (lanes[0] + lanes[2]) + (lanes[1] + lanes[3]);
    for (; i < n; ++i)
        sum += a[i] * b[i];
    return sum;
}

// dotProduct's four two-lane accumulators as two four-lane ones: lanes 0..3 hold its first and
// second, lanes 4..7 its third and fourth; they are summed in its order.
__attribute__((target("avx2"))) double dotAvx2(const double* a, const double* b, uint32_t n)
{
    uint32_t i = 0;
    __m256d s01 = _mm256_setzero_pd(), s23 = _mm256_setzero_pd();
    for (; i + 8 <= n; i += 8)
    {
        s01 = _mm256_add_pd(s01, _mm256_mul_pd(_mm256_loadu_pd(a + i), _mm256_loadu_pd(b + i)));
        s23 = _mm256_add_pd(s23, _mm256_mul_pd(_mm256_loadu_pd(a + i + 4), _mm256_loadu_pd(b + i + 4)));
    }
    const __m256d t = _mm256_add_pd(s01, s23); // (s0 + s2, s1 + s3)
    const __m128d s = _mm_add_pd(_mm256_castpd256_pd128(t), _mm256_extractf128_pd(t, 1));
    double sum = _mm_cvtsd_f64(_mm_add_sd(s, _mm_unpackhi_pd(s, s)));
    for (; i < n; ++i)
        sum += a[i] * b[i];
    return sum;
}

const FirKernels sse2Kernels { framesPairSse2, dotProduct, dotProductFloat };
const FirKernels avx2Kernels { framesPairAvx2, dotAvx2, dotFloatAvx2 };
} // namespace

bool FirKernels::available(KernelSet set)
{
    switch (set)
    {
        case KernelSet::avx2: return __builtin_cpu_supports("avx2");
        case KernelSet::sse2: return true;
    }
    return false;
}

const FirKernels& FirKernels::of(KernelSet set)
{
    if (set == KernelSet::avx2 && available(KernelSet::avx2))
        return avx2Kernels;
    return sse2Kernels;
}

KernelSet FirKernels::best() { return available(KernelSet::avx2) ? KernelSet::avx2 : KernelSet::sse2; }

} // namespace vnx::engine
