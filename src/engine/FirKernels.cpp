#include "engine/FirKernels.h"

#include "engine/DspCommon.h"

// GCC 12's AVX-512 headers read an uninitialised register for their undefined-value helpers
// (GCC bug 105593); the warning points into the header.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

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

void framesQuadSse2(const double* taps, const double* h, uint32_t n, double* out)
{
    framesPairSse2(taps, h, n, out);
    framesPairSse2(taps, h + 4, n, out + 4);
}

// Output j (frames at h + 2 j) keeps dotProductFrames' accumulators 0 and 1 in a[j] and 2 and 3
// in b[j]: taps (t0, t0, t1, t1) and (t2, t2, t3, t3) against two frames each; each load of two
// frames serves two outputs.
__attribute__((target("avx2"))) void framesQuadAvx2(const double* taps, const double* h, uint32_t n, double* out)
{
    __m256d a0 = _mm256_setzero_pd(), a1 = _mm256_setzero_pd(), a2 = _mm256_setzero_pd(), a3 = _mm256_setzero_pd();
    __m256d b0 = _mm256_setzero_pd(), b1 = _mm256_setzero_pd(), b2 = _mm256_setzero_pd(), b3 = _mm256_setzero_pd();
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m256d t = _mm256_loadu_pd(taps + i);
        const __m256d t01 = _mm256_permute4x64_pd(t, 0x50);
        const __m256d t23 = _mm256_permute4x64_pd(t, 0xfa);
        const double* f = h + 2 * i;
        const __m256d h0 = _mm256_loadu_pd(f), h1 = _mm256_loadu_pd(f + 2), h2 = _mm256_loadu_pd(f + 4);
        const __m256d h3 = _mm256_loadu_pd(f + 6), h4 = _mm256_loadu_pd(f + 8), h5 = _mm256_loadu_pd(f + 10);
        a0 = _mm256_add_pd(a0, _mm256_mul_pd(t01, h0));
        b0 = _mm256_add_pd(b0, _mm256_mul_pd(t23, h2));
        a1 = _mm256_add_pd(a1, _mm256_mul_pd(t01, h1));
        b1 = _mm256_add_pd(b1, _mm256_mul_pd(t23, h3));
        a2 = _mm256_add_pd(a2, _mm256_mul_pd(t01, h2));
        b2 = _mm256_add_pd(b2, _mm256_mul_pd(t23, h4));
        a3 = _mm256_add_pd(a3, _mm256_mul_pd(t01, h3));
        b3 = _mm256_add_pd(b3, _mm256_mul_pd(t23, h5));
    }
    const __m256d a[4] = { a0, a1, a2, a3 }, b[4] = { b0, b1, b2, b3 };
    for (uint32_t j = 0; j < 4; ++j)
    {
        const __m256d s = _mm256_add_pd(a[j], b[j]); // (s0 + s2, s1 + s3)
        __m128d r = _mm_add_pd(_mm256_castpd256_pd128(s), _mm256_extractf128_pd(s, 1));
        for (uint32_t k = i; k < n; ++k)
            r = _mm_add_pd(r, _mm_mul_pd(_mm_set1_pd(taps[k]), _mm_loadu_pd(h + 2 * (j + k))));
        _mm_storeu_pd(out + 2 * j, r);
    }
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

// Two of dotProductFloat's sums with shared taps, interleaved so that their chains overlap.
void dotFloatPairSse2(const float* a, const float* b0, const float* b1, uint32_t n, float* out)
{
    uint32_t i = 0;
    __m128 s0 = _mm_setzero_ps(), s1 = _mm_setzero_ps(), u0 = _mm_setzero_ps(), u1 = _mm_setzero_ps();
    for (; i + 8 <= n; i += 8)
    {
        const __m128 t0 = _mm_loadu_ps(a + i), t1 = _mm_loadu_ps(a + i + 4);
        s0 = _mm_add_ps(s0, _mm_mul_ps(t0, _mm_loadu_ps(b0 + i)));
        u0 = _mm_add_ps(u0, _mm_mul_ps(t0, _mm_loadu_ps(b1 + i)));
        s1 = _mm_add_ps(s1, _mm_mul_ps(t1, _mm_loadu_ps(b0 + i + 4)));
        u1 = _mm_add_ps(u1, _mm_mul_ps(t1, _mm_loadu_ps(b1 + i + 4)));
    }
    alignas(16) float l0[4], l1[4];
    _mm_store_ps(l0, _mm_add_ps(s0, s1));
    _mm_store_ps(l1, _mm_add_ps(u0, u1));
    float sum0 = (l0[0] + l0[2]) + (l0[1] + l0[3]);
    float sum1 = (l1[0] + l1[2]) + (l1[1] + l1[3]);
    for (; i < n; ++i)
    {
        sum0 += a[i] * b0[i];
        sum1 += a[i] * b1[i];
    }
    out[0] = sum0;
    out[1] = sum1;
}

// The same as two of dotFloatAvx2's chains.
__attribute__((target("avx2"))) void dotFloatPairAvx2(const float* a, const float* b0, const float* b1, uint32_t n,
                                                      float* out)
{
    uint32_t i = 0;
    __m256 s = _mm256_setzero_ps(), u = _mm256_setzero_ps();
    for (; i + 8 <= n; i += 8)
    {
        const __m256 t = _mm256_loadu_ps(a + i);
        s = _mm256_add_ps(s, _mm256_mul_ps(t, _mm256_loadu_ps(b0 + i)));
        u = _mm256_add_ps(u, _mm256_mul_ps(t, _mm256_loadu_ps(b1 + i)));
    }
    alignas(16) float l0[4], l1[4];
    _mm_store_ps(l0, _mm_add_ps(_mm256_castps256_ps128(s), _mm256_extractf128_ps(s, 1)));
    _mm_store_ps(l1, _mm_add_ps(_mm256_castps256_ps128(u), _mm256_extractf128_ps(u, 1)));
    float sum0 = (l0[0] + l0[2]) + (l0[1] + l0[3]);
    float sum1 = (l1[0] + l1[2]) + (l1[1] + l1[3]);
    for (; i < n; ++i)
    {
        sum0 += a[i] * b0[i];
        sum1 += a[i] * b1[i];
    }
    out[0] = sum0;
    out[1] = sum1;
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

// ---- levels in dB: logOf on two or four lanes, the same operations in the same order

constexpr double peakFloor = 1e-8, peakFloorDb = -160.0, rmsFloorDb = -80.0;

inline __m128d logSse2(__m128d x)
{
    using namespace logDetail;
    __m128i u = _mm_add_epi64(_mm_castpd_si128(x), _mm_set1_epi64x((long long) shift));
    // the biased exponent as a double: OR it into 2^52's mantissa and subtract 2^52
    const __m128d e = _mm_sub_pd(_mm_castsi128_pd(_mm_or_si128(_mm_srli_epi64(u, 52), _mm_set1_epi64x(0x4330000000000000LL))),
                                 _mm_set1_pd(4503599627370496.0));
    const __m128d k = _mm_sub_pd(e, _mm_set1_pd(1023.0));
    u = _mm_add_epi64(_mm_and_si128(u, _mm_set1_epi64x((long long) mantissa)), _mm_set1_epi64x((long long) base));
    const __m128d f = _mm_sub_pd(_mm_castsi128_pd(u), _mm_set1_pd(1.0));
    const __m128d hfsq = _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(0.5), f), f);
    const __m128d s = _mm_div_pd(f, _mm_add_pd(_mm_set1_pd(2.0), f));
    const __m128d z = _mm_mul_pd(s, s);
    const __m128d w = _mm_mul_pd(z, z);
    const __m128d t1 = _mm_mul_pd(
        w, _mm_add_pd(_mm_set1_pd(lg2), _mm_mul_pd(w, _mm_add_pd(_mm_set1_pd(lg4), _mm_mul_pd(w, _mm_set1_pd(lg6))))));
    const __m128d t2 = _mm_mul_pd(
        z, _mm_add_pd(_mm_set1_pd(lg1),
                      _mm_mul_pd(w, _mm_add_pd(_mm_set1_pd(lg3),
                                               _mm_mul_pd(w, _mm_add_pd(_mm_set1_pd(lg5), _mm_mul_pd(w, _mm_set1_pd(lg7))))))));
    const __m128d r = _mm_add_pd(t2, t1);
    __m128d y = _mm_add_pd(_mm_mul_pd(s, _mm_add_pd(hfsq, r)), _mm_mul_pd(k, _mm_set1_pd(ln2lo)));
    y = _mm_add_pd(_mm_add_pd(_mm_sub_pd(y, hfsq), f), _mm_mul_pd(k, _mm_set1_pd(ln2hi)));
    return y;
}

// Lanes below the floor take 1 into the logarithm and the floor's level out of it.
template <bool rms>
void levelsDbSse2(const double* x, double* out, int n)
{
    const __m128d floor = _mm_set1_pd(peakFloor), one = _mm_set1_pd(1.0);
    const __m128d floorDb = _mm_set1_pd(rms ? rmsFloorDb : peakFloorDb);
    const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    int i = 0;
    for (; i + 2 <= n; i += 2)
    {
        __m128d a = _mm_loadu_pd(x + i);
        if (!rms)
            a = _mm_and_pd(a, absMask);
        const __m128d low = _mm_cmplt_pd(a, floor);
        a = _mm_or_pd(_mm_and_pd(low, one), _mm_andnot_pd(low, a));
        __m128d y = _mm_mul_pd(logSse2(a), _mm_set1_pd(levelDbFactor));
        if (rms)
            y = _mm_mul_pd(y, _mm_set1_pd(0.5));
        _mm_storeu_pd(out + i, _mm_or_pd(_mm_and_pd(low, floorDb), _mm_andnot_pd(low, y)));
    }
    for (; i < n; ++i)
        out[i] = rms ? rmsDb(x[i]) : peakDb(x[i]);
}

__attribute__((target("avx2"))) inline __m256d logAvx2(__m256d x)
{
    using namespace logDetail;
    __m256i u = _mm256_add_epi64(_mm256_castpd_si256(x), _mm256_set1_epi64x((long long) shift));
    // the biased exponent as a double: OR it into 2^52's mantissa and subtract 2^52
    const __m256d e = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(_mm256_srli_epi64(u, 52), _mm256_set1_epi64x(0x4330000000000000LL))),
                                 _mm256_set1_pd(4503599627370496.0));
    const __m256d k = _mm256_sub_pd(e, _mm256_set1_pd(1023.0));
    u = _mm256_add_epi64(_mm256_and_si256(u, _mm256_set1_epi64x((long long) mantissa)), _mm256_set1_epi64x((long long) base));
    const __m256d f = _mm256_sub_pd(_mm256_castsi256_pd(u), _mm256_set1_pd(1.0));
    const __m256d hfsq = _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(0.5), f), f);
    const __m256d s = _mm256_div_pd(f, _mm256_add_pd(_mm256_set1_pd(2.0), f));
    const __m256d z = _mm256_mul_pd(s, s);
    const __m256d w = _mm256_mul_pd(z, z);
    const __m256d t1 = _mm256_mul_pd(
        w, _mm256_add_pd(_mm256_set1_pd(lg2), _mm256_mul_pd(w, _mm256_add_pd(_mm256_set1_pd(lg4), _mm256_mul_pd(w, _mm256_set1_pd(lg6))))));
    const __m256d t2 = _mm256_mul_pd(
        z, _mm256_add_pd(_mm256_set1_pd(lg1),
                      _mm256_mul_pd(w, _mm256_add_pd(_mm256_set1_pd(lg3),
                                               _mm256_mul_pd(w, _mm256_add_pd(_mm256_set1_pd(lg5), _mm256_mul_pd(w, _mm256_set1_pd(lg7))))))));
    const __m256d r = _mm256_add_pd(t2, t1);
    __m256d y = _mm256_add_pd(_mm256_mul_pd(s, _mm256_add_pd(hfsq, r)), _mm256_mul_pd(k, _mm256_set1_pd(ln2lo)));
    y = _mm256_add_pd(_mm256_add_pd(_mm256_sub_pd(y, hfsq), f), _mm256_mul_pd(k, _mm256_set1_pd(ln2hi)));
    return y;
}

template <bool rms>
__attribute__((target("avx2"))) void levelsDbAvx2(const double* x, double* out, int n)
{
    const __m256d floor = _mm256_set1_pd(peakFloor), one = _mm256_set1_pd(1.0);
    const __m256d floorDb = _mm256_set1_pd(rms ? rmsFloorDb : peakFloorDb);
    const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        __m256d a = _mm256_loadu_pd(x + i);
        if (!rms)
            a = _mm256_and_pd(a, absMask);
        const __m256d low = _mm256_cmp_pd(a, floor, _CMP_LT_OQ);
        a = _mm256_or_pd(_mm256_and_pd(low, one), _mm256_andnot_pd(low, a));
        __m256d y = _mm256_mul_pd(logAvx2(a), _mm256_set1_pd(levelDbFactor));
        if (rms)
            y = _mm256_mul_pd(y, _mm256_set1_pd(0.5));
        _mm256_storeu_pd(out + i, _mm256_or_pd(_mm256_and_pd(low, floorDb), _mm256_andnot_pd(low, y)));
    }
    for (; i < n; ++i)
        out[i] = rms ? rmsDb(x[i]) : peakDb(x[i]);
}


// expInPlace on four lanes, the same operations per lane; the last n % 4 go through expInPlace.
__attribute__((target("avx2"))) void expAvx2(double* x, int n)
{
    using namespace expDetail;
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m256d v = _mm256_min_pd(_mm256_max_pd(_mm256_loadu_pd(x + i), _mm256_set1_pd(lo)), _mm256_set1_pd(hi));
        const __m128i k = _mm256_cvtpd_epi32(_mm256_mul_pd(v, _mm256_set1_pd(log2e))); // nearest
        const __m256d kd = _mm256_cvtepi32_pd(k);
        const __m256d r = _mm256_sub_pd(_mm256_sub_pd(v, _mm256_mul_pd(kd, _mm256_set1_pd(ln2hi))),
                                        _mm256_mul_pd(kd, _mm256_set1_pd(ln2lo)));
        __m256d p = _mm256_set1_pd(c[13]);
        for (int j = 12; j >= 0; --j)
            p = _mm256_add_pd(_mm256_mul_pd(p, r), _mm256_set1_pd(c[j]));
        const __m256i biased = _mm256_cvtepi32_epi64(_mm_add_epi32(k, _mm_set1_epi32(1023)));
        const __m256d scale = _mm256_castsi256_pd(_mm256_slli_epi64(biased, 52));
        _mm256_storeu_pd(x + i, _mm256_mul_pd(p, scale));
    }
    expInPlace(x + i, n - i);
}

// ---- detector passes on four lanes: the SSE2 passes' operations per lane, in the same order

__attribute__((target("avx2"))) inline __m256d blendWeight4(__m256d t)
{
    t = _mm256_min_pd(_mm256_set1_pd(1.0), _mm256_max_pd(_mm256_setzero_pd(), t));
    const __m256d cube = _mm256_mul_pd(_mm256_mul_pd(t, t), t);
    const __m256d inner = _mm256_add_pd(
        _mm256_mul_pd(t, _mm256_sub_pd(_mm256_mul_pd(_mm256_set1_pd(6.0), t), _mm256_set1_pd(15.0))),
        _mm256_set1_pd(10.0));
    return _mm256_mul_pd(cube, inner);
}

__attribute__((target("avx2"))) inline __m256d kneeCurve4(__m256d level, double kneeStart, double K)
{
    const __m256d k = _mm256_set1_pd(K);
    const __m256d v = _mm256_sub_pd(_mm256_sub_pd(level, _mm256_set1_pd(kneeStart)), k);
    const __m256d q = _mm256_add_pd(
        _mm256_add_pd(_mm256_mul_pd(k, _mm256_set1_pd(0.25)), _mm256_mul_pd(v, _mm256_set1_pd(0.5))),
        _mm256_div_pd(_mm256_mul_pd(v, v), _mm256_set1_pd(4.0 * K)));
    const __m256d below = _mm256_cmp_pd(v, _mm256_set1_pd(-K), _CMP_LT_OQ);
    const __m256d inside = _mm256_cmp_pd(v, k, _CMP_LT_OQ);
    const __m256d r = _mm256_or_pd(_mm256_and_pd(inside, q), _mm256_andnot_pd(inside, v));
    return _mm256_andnot_pd(below, r);
}

__attribute__((target("avx2"))) int peakFeedAvx2(const FeedConstants& c, const double* P, const double* crest, int n,
                                                 double* g, double* release, double* at)
{
    const __m256d slope = _mm256_set1_pd(c.slope);
    const __m256d a = _mm256_set1_pd(c.releaseTime);
    const __m256d ba = _mm256_set1_pd(10.0 - c.releaseTime);
    const __m256d rate = _mm256_set1_pd(c.rate);
    const __m256d one = _mm256_set1_pd(1.0), half = _mm256_set1_pd(0.5);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        _mm256_storeu_pd(g + i, _mm256_mul_pd(kneeCurve4(_mm256_loadu_pd(P + i), c.kneeStart, c.knee), slope));
        const __m256d t = _mm256_mul_pd(_mm256_sub_pd(_mm256_loadu_pd(crest + i), _mm256_set1_pd(4.0)), half);
        const __m256d rt = _mm256_add_pd(a, _mm256_mul_pd(ba, blendWeight4(t)));
        const __m256d u = _mm256_div_pd(_mm256_set1_pd(1000.0), _mm256_mul_pd(rt, rate));
        _mm256_storeu_pd(release + i,
                         _mm256_sub_pd(one, _mm256_mul_pd(u, _mm256_sub_pd(one, _mm256_mul_pd(u, half)))));
        _mm256_storeu_pd(at + i, _mm256_set1_pd(c.attack));
    }
    return i;
}

__attribute__((target("avx2"))) int kneeGainsAvx2(const FeedConstants& c, const double* R, int n, double* g)
{
    const __m256d slope = _mm256_set1_pd(c.slope);
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm256_storeu_pd(g + i, _mm256_mul_pd(kneeCurve4(_mm256_loadu_pd(R + i), c.kneeStart, c.knee), slope));
    return i;
}

__attribute__((target("avx2"))) inline __m256d merge4(__m256d p, __m256d r)
{
    const __m256d d = _mm256_andnot_pd(_mm256_set1_pd(-0.0), _mm256_sub_pd(p, r));
    const __m256d w = blendWeight4(_mm256_sub_pd(_mm256_set1_pd(0.5), _mm256_mul_pd(_mm256_set1_pd(4.0), d)));
    return _mm256_add_pd(_mm256_min_pd(r, p), _mm256_mul_pd(d, w));
}

__attribute__((target("avx2"))) int mergeAvx2(double* gains, const double* peak, const double* peakRight,
                                              const double* rms, int n, double factor)
{
    const __m256d f = _mm256_set1_pd(factor);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m256d r = _mm256_loadu_pd(rms + i);
        const __m256d gl = merge4(_mm256_loadu_pd(peak + i), r);
        if (peakRight != nullptr)
            _mm256_storeu_pd(gains + i, _mm256_mul_pd(_mm256_min_pd(merge4(_mm256_loadu_pd(peakRight + i), r), gl), f));
        else
            _mm256_storeu_pd(gains + i, _mm256_mul_pd(gl, f));
    }
    return i;
}

// ---- AVX-512: the AVX2 kernels' lanes two sets at a time, each lane's operations in the same order

#define VNX_AVX512 __attribute__((target("avx512f")))

// Lanes 0..3: framesPairAvx2's accumulator 0 (2), lanes 4..7: its accumulator 1 (3). A load of
// eight values gives the two overlapping frame pairs; no frame past h[n] is read.
VNX_AVX512 void framesPairAvx512(const double* taps, const double* h, uint32_t n, double* out)
{
    const __m512i lowPairs = _mm512_set_epi64(5, 4, 3, 2, 3, 2, 1, 0);
    const __m512i highPairs = _mm512_set_epi64(7, 6, 5, 4, 5, 4, 3, 2);
    const __m512i taps01 = _mm512_set_epi64(1, 1, 1, 1, 0, 0, 0, 0);
    const __m512i taps23 = _mm512_set_epi64(3, 3, 3, 3, 2, 2, 2, 2);
    __m512d s01 = _mm512_setzero_pd(), s23 = _mm512_setzero_pd();
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const double* f = h + 2 * i;
        const __m512d t = _mm512_castpd256_pd512(_mm256_loadu_pd(taps + i));
        s01 = _mm512_add_pd(s01, _mm512_mul_pd(_mm512_permutexvar_pd(taps01, t),
                                               _mm512_permutexvar_pd(lowPairs, _mm512_loadu_pd(f))));
        s23 = _mm512_add_pd(s23, _mm512_mul_pd(_mm512_permutexvar_pd(taps23, t),
                                               _mm512_permutexvar_pd(highPairs, _mm512_loadu_pd(f + 2))));
    }
    const __m512d t = _mm512_add_pd(s01, s23); // (s0 + s2, s1 + s3)
    __m256d s = _mm256_add_pd(_mm512_castpd512_pd256(t), _mm512_extractf64x4_pd(t, 1));
    for (; i < n; ++i)
        s = _mm256_add_pd(s, _mm256_mul_pd(_mm256_broadcast_sd(taps + i), _mm256_loadu_pd(h + 2 * i)));
    _mm256_storeu_pd(out, s);
}

// framesQuadAvx2's a[j] and b[j] for outputs (0, 1) and (2, 3) in the low and high halves.
VNX_AVX512 void framesQuadAvx512(const double* taps, const double* h, uint32_t n, double* out)
{
    const __m512i lowPairs = _mm512_set_epi64(5, 4, 3, 2, 3, 2, 1, 0);
    const __m512i highPairs = _mm512_set_epi64(7, 6, 5, 4, 5, 4, 3, 2);
    const __m512i taps01 = _mm512_set_epi64(1, 1, 0, 0, 1, 1, 0, 0);
    const __m512i taps23 = _mm512_set_epi64(3, 3, 2, 2, 3, 3, 2, 2);
    __m512d a01 = _mm512_setzero_pd(), a23 = _mm512_setzero_pd();
    __m512d b01 = _mm512_setzero_pd(), b23 = _mm512_setzero_pd();
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m512d t = _mm512_castpd256_pd512(_mm256_loadu_pd(taps + i));
        const __m512d t01 = _mm512_permutexvar_pd(taps01, t), t23 = _mm512_permutexvar_pd(taps23, t);
        const double* f = h + 2 * i;
        const __m512d h01 = _mm512_permutexvar_pd(lowPairs, _mm512_loadu_pd(f));
        const __m512d h23 = _mm512_permutexvar_pd(lowPairs, _mm512_loadu_pd(f + 4));
        const __m512d h45 = _mm512_permutexvar_pd(highPairs, _mm512_loadu_pd(f + 6));
        a01 = _mm512_add_pd(a01, _mm512_mul_pd(t01, h01));
        b01 = _mm512_add_pd(b01, _mm512_mul_pd(t23, h23));
        a23 = _mm512_add_pd(a23, _mm512_mul_pd(t01, h23));
        b23 = _mm512_add_pd(b23, _mm512_mul_pd(t23, h45));
    }
    const __m512d s01 = _mm512_add_pd(a01, b01), s23 = _mm512_add_pd(a23, b23);
    const __m256d s[4] = { _mm512_castpd512_pd256(s01), _mm512_extractf64x4_pd(s01, 1), _mm512_castpd512_pd256(s23),
                           _mm512_extractf64x4_pd(s23, 1) };
    for (uint32_t j = 0; j < 4; ++j)
    {
        __m128d r = _mm_add_pd(_mm256_castpd256_pd128(s[j]), _mm256_extractf128_pd(s[j], 1));
        for (uint32_t k = i; k < n; ++k)
            r = _mm_add_pd(r, _mm_mul_pd(_mm_set1_pd(taps[k]), _mm_loadu_pd(h + 2 * (j + k))));
        _mm_storeu_pd(out + 2 * j, r);
    }
}

// dotProduct's four two-lane accumulators in one register.
VNX_AVX512 double dotAvx512(const double* a, const double* b, uint32_t n)
{
    uint32_t i = 0;
    __m512d s = _mm512_setzero_pd();
    for (; i + 8 <= n; i += 8)
        s = _mm512_add_pd(s, _mm512_mul_pd(_mm512_loadu_pd(a + i), _mm512_loadu_pd(b + i)));
    const __m256d t = _mm256_add_pd(_mm512_castpd512_pd256(s), _mm512_extractf64x4_pd(s, 1)); // (s0 + s2, s1 + s3)
    const __m128d u = _mm_add_pd(_mm256_castpd256_pd128(t), _mm256_extractf128_pd(t, 1));
    double sum = _mm_cvtsd_f64(_mm_add_sd(u, _mm_unpackhi_pd(u, u)));
    for (; i < n; ++i)
        sum += a[i] * b[i];
    return sum;
}

// dotFloatPairAvx2's two chains in the low and high halves: the taps broadcast to both.
VNX_AVX512 void dotFloatPairAvx512(const float* a, const float* b0, const float* b1, uint32_t n, float* out)
{
    uint32_t i = 0;
    __m512 s = _mm512_setzero_ps();
    for (; i + 8 <= n; i += 8)
    {
        const __m512 t = _mm512_castps256_ps512(_mm256_loadu_ps(a + i));
        const __m512d x = _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_castps_pd(_mm256_loadu_ps(b0 + i))),
                                             _mm256_castps_pd(_mm256_loadu_ps(b1 + i)), 1);
        s = _mm512_add_ps(s, _mm512_mul_ps(_mm512_shuffle_f32x4(t, t, 0x44), _mm512_castpd_ps(x)));
    }
    const __m256 s0 = _mm512_castps512_ps256(s);
    const __m256 s1 = _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(s), 1));
    alignas(16) float l0[4], l1[4];
    _mm_store_ps(l0, _mm_add_ps(_mm256_castps256_ps128(s0), _mm256_extractf128_ps(s0, 1)));
    _mm_store_ps(l1, _mm_add_ps(_mm256_castps256_ps128(s1), _mm256_extractf128_ps(s1, 1)));
    float sum0 = (l0[0] + l0[2]) + (l0[1] + l0[3]);
    float sum1 = (l1[0] + l1[2]) + (l1[1] + l1[3]);
    for (; i < n; ++i)
    {
        sum0 += a[i] * b0[i];
        sum1 += a[i] * b1[i];
    }
    out[0] = sum0;
    out[1] = sum1;
}

VNX_AVX512 inline __m512d logAvx512(__m512d x)
{
    using namespace logDetail;
    __m512i u = _mm512_add_epi64(_mm512_castpd_si512(x), _mm512_set1_epi64((long long) shift));
    // the biased exponent as a double: OR it into 2^52's mantissa and subtract 2^52
    const __m512d e =
        _mm512_sub_pd(_mm512_castsi512_pd(_mm512_or_si512(_mm512_srli_epi64(u, 52), _mm512_set1_epi64(0x4330000000000000LL))),
                      _mm512_set1_pd(4503599627370496.0));
    const __m512d k = _mm512_sub_pd(e, _mm512_set1_pd(1023.0));
    u = _mm512_add_epi64(_mm512_and_si512(u, _mm512_set1_epi64((long long) mantissa)), _mm512_set1_epi64((long long) base));
    const __m512d f = _mm512_sub_pd(_mm512_castsi512_pd(u), _mm512_set1_pd(1.0));
    const __m512d hfsq = _mm512_mul_pd(_mm512_mul_pd(_mm512_set1_pd(0.5), f), f);
    const __m512d s = _mm512_div_pd(f, _mm512_add_pd(_mm512_set1_pd(2.0), f));
    const __m512d z = _mm512_mul_pd(s, s);
    const __m512d w = _mm512_mul_pd(z, z);
    const __m512d t1 = _mm512_mul_pd(
        w, _mm512_add_pd(_mm512_set1_pd(lg2),
                         _mm512_mul_pd(w, _mm512_add_pd(_mm512_set1_pd(lg4), _mm512_mul_pd(w, _mm512_set1_pd(lg6))))));
    const __m512d t2 = _mm512_mul_pd(
        z, _mm512_add_pd(_mm512_set1_pd(lg1),
                         _mm512_mul_pd(w, _mm512_add_pd(_mm512_set1_pd(lg3),
                                                        _mm512_mul_pd(w, _mm512_add_pd(_mm512_set1_pd(lg5),
                                                                                       _mm512_mul_pd(w, _mm512_set1_pd(lg7))))))));
    const __m512d r = _mm512_add_pd(t2, t1);
    __m512d y = _mm512_add_pd(_mm512_mul_pd(s, _mm512_add_pd(hfsq, r)), _mm512_mul_pd(k, _mm512_set1_pd(ln2lo)));
    y = _mm512_add_pd(_mm512_add_pd(_mm512_sub_pd(y, hfsq), f), _mm512_mul_pd(k, _mm512_set1_pd(ln2hi)));
    return y;
}

// The last n % 8 elements as masked lanes (zeros in the unused ones, which fall below the floor).
template <bool rms>
VNX_AVX512 void levelsDbAvx512(const double* x, double* out, int n)
{
    const __m512d floor = _mm512_set1_pd(peakFloor), one = _mm512_set1_pd(1.0);
    const __m512d floorDb = _mm512_set1_pd(rms ? rmsFloorDb : peakFloorDb);
    for (int i = 0; i < n; i += 8)
    {
        const __mmask8 lanes = n - i >= 8 ? (__mmask8) 0xff : (__mmask8) ((1u << (n - i)) - 1u);
        __m512d a = _mm512_maskz_loadu_pd(lanes, x + i);
        if (!rms)
            a = _mm512_abs_pd(a);
        const __mmask8 low = _mm512_cmp_pd_mask(a, floor, _CMP_LT_OQ);
        a = _mm512_mask_blend_pd(low, a, one);
        __m512d y = _mm512_mul_pd(logAvx512(a), _mm512_set1_pd(levelDbFactor));
        if (rms)
            y = _mm512_mul_pd(y, _mm512_set1_pd(0.5));
        _mm512_mask_storeu_pd(out + i, lanes, _mm512_mask_blend_pd(low, y, floorDb));
    }
}

// expAvx2 on eight lanes; the rest through expAvx2, so that an odd last element takes std::exp
// as in every set.
VNX_AVX512 void expAvx512(double* x, int n)
{
    using namespace expDetail;
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m512d v = _mm512_min_pd(_mm512_max_pd(_mm512_loadu_pd(x + i), _mm512_set1_pd(lo)), _mm512_set1_pd(hi));
        const __m256i k = _mm512_cvtpd_epi32(_mm512_mul_pd(v, _mm512_set1_pd(log2e))); // nearest
        const __m512d kd = _mm512_cvtepi32_pd(k);
        const __m512d r = _mm512_sub_pd(_mm512_sub_pd(v, _mm512_mul_pd(kd, _mm512_set1_pd(ln2hi))),
                                        _mm512_mul_pd(kd, _mm512_set1_pd(ln2lo)));
        __m512d p = _mm512_set1_pd(c[13]);
        for (int j = 12; j >= 0; --j)
            p = _mm512_add_pd(_mm512_mul_pd(p, r), _mm512_set1_pd(c[j]));
        const __m512i biased = _mm512_cvtepi32_epi64(_mm256_add_epi32(k, _mm256_set1_epi32(1023)));
        const __m512d scale = _mm512_castsi512_pd(_mm512_slli_epi64(biased, 52));
        _mm512_storeu_pd(x + i, _mm512_mul_pd(p, scale));
    }
    expAvx2(x + i, n - i);
}

VNX_AVX512 inline __m512d blendWeight8(__m512d t)
{
    t = _mm512_min_pd(_mm512_set1_pd(1.0), _mm512_max_pd(_mm512_setzero_pd(), t));
    const __m512d cube = _mm512_mul_pd(_mm512_mul_pd(t, t), t);
    const __m512d inner = _mm512_add_pd(
        _mm512_mul_pd(t, _mm512_sub_pd(_mm512_mul_pd(_mm512_set1_pd(6.0), t), _mm512_set1_pd(15.0))),
        _mm512_set1_pd(10.0));
    return _mm512_mul_pd(cube, inner);
}

// kneeCurve4's selections as masks: the same lanes take q, v or +0.
VNX_AVX512 inline __m512d kneeCurve8(__m512d level, double kneeStart, double K)
{
    const __m512d k = _mm512_set1_pd(K);
    const __m512d v = _mm512_sub_pd(_mm512_sub_pd(level, _mm512_set1_pd(kneeStart)), k);
    const __m512d q = _mm512_add_pd(
        _mm512_add_pd(_mm512_mul_pd(k, _mm512_set1_pd(0.25)), _mm512_mul_pd(v, _mm512_set1_pd(0.5))),
        _mm512_div_pd(_mm512_mul_pd(v, v), _mm512_set1_pd(4.0 * K)));
    const __mmask8 below = _mm512_cmp_pd_mask(v, _mm512_set1_pd(-K), _CMP_LT_OQ);
    const __mmask8 inside = _mm512_cmp_pd_mask(v, k, _CMP_LT_OQ);
    const __m512d r = _mm512_mask_blend_pd(inside, v, q);
    return _mm512_mask_blend_pd(below, r, _mm512_setzero_pd());
}

VNX_AVX512 int peakFeedAvx512(const FeedConstants& c, const double* P, const double* crest, int n, double* g,
                              double* release, double* at)
{
    const __m512d slope = _mm512_set1_pd(c.slope);
    const __m512d a = _mm512_set1_pd(c.releaseTime);
    const __m512d ba = _mm512_set1_pd(10.0 - c.releaseTime);
    const __m512d rate = _mm512_set1_pd(c.rate);
    const __m512d one = _mm512_set1_pd(1.0), half = _mm512_set1_pd(0.5);
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        _mm512_storeu_pd(g + i, _mm512_mul_pd(kneeCurve8(_mm512_loadu_pd(P + i), c.kneeStart, c.knee), slope));
        const __m512d t = _mm512_mul_pd(_mm512_sub_pd(_mm512_loadu_pd(crest + i), _mm512_set1_pd(4.0)), half);
        const __m512d rt = _mm512_add_pd(a, _mm512_mul_pd(ba, blendWeight8(t)));
        const __m512d u = _mm512_div_pd(_mm512_set1_pd(1000.0), _mm512_mul_pd(rt, rate));
        _mm512_storeu_pd(release + i,
                         _mm512_sub_pd(one, _mm512_mul_pd(u, _mm512_sub_pd(one, _mm512_mul_pd(u, half)))));
        _mm512_storeu_pd(at + i, _mm512_set1_pd(c.attack));
    }
    return i + peakFeedAvx2(c, P + i, crest + i, n - i, g + i, release + i, at + i);
}

VNX_AVX512 int kneeGainsAvx512(const FeedConstants& c, const double* R, int n, double* g)
{
    const __m512d slope = _mm512_set1_pd(c.slope);
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm512_storeu_pd(g + i, _mm512_mul_pd(kneeCurve8(_mm512_loadu_pd(R + i), c.kneeStart, c.knee), slope));
    return i + kneeGainsAvx2(c, R + i, n - i, g + i);
}

VNX_AVX512 inline __m512d merge8(__m512d p, __m512d r)
{
    const __m512d d = _mm512_abs_pd(_mm512_sub_pd(p, r));
    const __m512d w = blendWeight8(_mm512_sub_pd(_mm512_set1_pd(0.5), _mm512_mul_pd(_mm512_set1_pd(4.0), d)));
    return _mm512_add_pd(_mm512_min_pd(r, p), _mm512_mul_pd(d, w));
}

VNX_AVX512 int mergeAvx512(double* gains, const double* peak, const double* peakRight, const double* rms, int n,
                           double factor)
{
    const __m512d f = _mm512_set1_pd(factor);
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m512d r = _mm512_loadu_pd(rms + i);
        const __m512d gl = merge8(_mm512_loadu_pd(peak + i), r);
        if (peakRight != nullptr)
            _mm512_storeu_pd(gains + i, _mm512_mul_pd(_mm512_min_pd(merge8(_mm512_loadu_pd(peakRight + i), r), gl), f));
        else
            _mm512_storeu_pd(gains + i, _mm512_mul_pd(gl, f));
    }
    return i + mergeAvx2(gains + i, peak + i, peakRight != nullptr ? peakRight + i : nullptr, rms + i, n - i, factor);
}

#undef VNX_AVX512

int noWidePass(const FeedConstants&, const double*, const double*, int, double*, double*, double*) { return 0; }
int noWideKnee(const FeedConstants&, const double*, int, double*) { return 0; }
int noWideMerge(double*, const double*, const double*, const double*, int, double) { return 0; }

const FirKernels sse2Kernels { framesPairSse2, framesQuadSse2, dotProduct, dotProductFloat, dotFloatPairSse2, levelsDbSse2<false>, levelsDbSse2<true>, expInPlace, noWidePass, noWideKnee, noWideMerge };
const FirKernels avx2Kernels { framesPairAvx2, framesQuadAvx2, dotAvx2, dotFloatAvx2, dotFloatPairAvx2, levelsDbAvx2<false>, levelsDbAvx2<true>, expAvx2, peakFeedAvx2, kneeGainsAvx2, mergeAvx2 };
// dotProductFloat has eight independent chains, which the AVX2 single dot already fills.
const FirKernels avx512Kernels { framesPairAvx512, framesQuadAvx512, dotAvx512, dotFloatAvx2, dotFloatPairAvx512, levelsDbAvx512<false>, levelsDbAvx512<true>, expAvx512, peakFeedAvx512, kneeGainsAvx512, mergeAvx512 };
} // namespace

bool FirKernels::available(KernelSet set)
{
    switch (set)
    {
        case KernelSet::avx512: return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx2");
        case KernelSet::avx2: return __builtin_cpu_supports("avx2");
        case KernelSet::sse2: return true;
    }
    return false;
}

const FirKernels& FirKernels::of(KernelSet set)
{
    if (set == KernelSet::avx512 && available(KernelSet::avx512))
        return avx512Kernels;
    if (set == KernelSet::avx2 && available(KernelSet::avx2))
        return avx2Kernels;
    return sse2Kernels;
}

// AVX-512 where the processor has it: in engine_bench on an AMD EPYC (Zen) it ran the compressing
// loads 4-20 % faster than AVX2 and the idle ones as fast.
KernelSet FirKernels::best()
{
    if (available(KernelSet::avx512))
        return KernelSet::avx512;
    return available(KernelSet::avx2) ? KernelSet::avx2 : KernelSet::sse2;
}

} // namespace vnx::engine
