// The SSE2 kernels: the baseline of x86-64, and the reference every other set matches bit for bit.
#include "engine/KernelSets.h"

#include "engine/DspCommon.h"

#include <emmintrin.h>

namespace vnx::engine::kernels
{

namespace
{
    // Two windows of one FIR over interleaved left/right frames: out[0..1] sums taps[i] times
    // frame i, out[2..3] the same taps against the frames one further on. The second window reads
    // frame n, so h must hold n + 1 frames: with n = 4 that is 10 doubles.
    void framesPairSse2 (const double* taps, const double* h, uint32_t n, double* out)
    {
        __m128d a0 = _mm_setzero_pd(), a1 = _mm_setzero_pd(), a2 = _mm_setzero_pd(), a3 = _mm_setzero_pd();
        __m128d b0 = _mm_setzero_pd(), b1 = _mm_setzero_pd(), b2 = _mm_setzero_pd(), b3 = _mm_setzero_pd();
        uint32_t i = 0;
        for (; i + 4 <= n; i += 4)
        {
            const double* f = h + 2 * i;
            const __m128d t0 = _mm_set1_pd (taps[i]), t1 = _mm_set1_pd (taps[i + 1]);
            const __m128d t2 = _mm_set1_pd (taps[i + 2]), t3 = _mm_set1_pd (taps[i + 3]);
            a0 = _mm_add_pd (a0, _mm_mul_pd (t0, _mm_loadu_pd (f)));
            b0 = _mm_add_pd (b0, _mm_mul_pd (t0, _mm_loadu_pd (f + 2)));
            a1 = _mm_add_pd (a1, _mm_mul_pd (t1, _mm_loadu_pd (f + 2)));
            b1 = _mm_add_pd (b1, _mm_mul_pd (t1, _mm_loadu_pd (f + 4)));
            a2 = _mm_add_pd (a2, _mm_mul_pd (t2, _mm_loadu_pd (f + 4)));
            b2 = _mm_add_pd (b2, _mm_mul_pd (t2, _mm_loadu_pd (f + 6)));
            a3 = _mm_add_pd (a3, _mm_mul_pd (t3, _mm_loadu_pd (f + 6)));
            b3 = _mm_add_pd (b3, _mm_mul_pd (t3, _mm_loadu_pd (f + 8)));
        }
        // The order in which the four partial sums are added is part of the result: rounding
        // depends on grouping, so another grouping would change the last bits and break the match
        // with the other sets. The tail's products follow one by one.
        __m128d a = _mm_add_pd (_mm_add_pd (a0, a2), _mm_add_pd (a1, a3));
        __m128d b = _mm_add_pd (_mm_add_pd (b0, b2), _mm_add_pd (b1, b3));
        for (; i < n; ++i)
        {
            const __m128d t = _mm_set1_pd (taps[i]);
            a = _mm_add_pd (a, _mm_mul_pd (t, _mm_loadu_pd (h + 2 * i)));
            b = _mm_add_pd (b, _mm_mul_pd (t, _mm_loadu_pd (h + 2 * i + 2)));
        }
        _mm_storeu_pd (out, a);
        _mm_storeu_pd (out + 2, b);
    }

    // Windows 0 and 1 come from the first call, 2 and 3 from the second, which starts two frames
    // (four doubles) on. h must hold n + 3 frames, and out takes eight doubles.
    void framesQuadSse2 (const double* taps, const double* h, uint32_t n, double* out)
    {
        framesPairSse2 (taps, h, n, out);
        framesPairSse2 (taps, h + 4, n, out + 4);
    }

    // Two of dotProductFloat's sums with shared taps, interleaved so that their chains overlap.
    void dotFloatPairSse2 (const float* a, const float* b0, const float* b1, uint32_t n, float* out)
    {
        uint32_t i = 0;
        __m128 s0 = _mm_setzero_ps(), s1 = _mm_setzero_ps(), u0 = _mm_setzero_ps(), u1 = _mm_setzero_ps();
        for (; i + 8 <= n; i += 8)
        {
            const __m128 t0 = _mm_loadu_ps (a + i), t1 = _mm_loadu_ps (a + i + 4);
            s0 = _mm_add_ps (s0, _mm_mul_ps (t0, _mm_loadu_ps (b0 + i)));
            u0 = _mm_add_ps (u0, _mm_mul_ps (t0, _mm_loadu_ps (b1 + i)));
            s1 = _mm_add_ps (s1, _mm_mul_ps (t1, _mm_loadu_ps (b0 + i + 4)));
            u1 = _mm_add_ps (u1, _mm_mul_ps (t1, _mm_loadu_ps (b1 + i + 4)));
        }
        alignas (16) float l0[4], l1[4];
        _mm_store_ps (l0, _mm_add_ps (s0, s1));
        _mm_store_ps (l1, _mm_add_ps (u0, u1));
        // Lanes 0 and 2, then 1 and 3, then the two halves: this grouping decides the rounding
        // too. The n % 8 products left over join the scalar sums afterwards, in order.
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

    // ---- levels in dB: logOf on two lanes, the same operations in the same order

    inline __m128d logSse2 (__m128d x)
    {
        using namespace logDetail;
        // x must be positive: the logical shift below keeps the sign bit beside the exponent, so a
        // negative lane would give a wrong k. levelsDbSse2() sees to that with its mask and its
        // floor.
        __m128i u = _mm_add_epi64 (_mm_castpd_si128 (x), _mm_set1_epi64x ((long long) shift));
        // the biased exponent as a double: OR it into 2^52's mantissa and subtract 2^52
        const __m128d e = _mm_sub_pd (
            _mm_castsi128_pd (_mm_or_si128 (_mm_srli_epi64 (u, 52), _mm_set1_epi64x (0x4330000000000000LL))),
            _mm_set1_pd (4503599627370496.0));
        // A biased exponent of 1025 ORed into the pattern of 2^52 reads as 2^52 + 1025, the
        // subtraction leaves 1025, and k is 2. SSE2 has no conversion from 64-bit integers to
        // double, hence the detour.
        const __m128d k = _mm_sub_pd (e, _mm_set1_pd (1023.0));
        u = _mm_add_epi64 (_mm_and_si128 (u, _mm_set1_epi64x ((long long) mantissa)),
                           _mm_set1_epi64x ((long long) base));
        const __m128d f = _mm_sub_pd (_mm_castsi128_pd (u), _mm_set1_pd (1.0));
        const __m128d hfsq = _mm_mul_pd (_mm_mul_pd (_mm_set1_pd (0.5), f), f);
        // log(1 + f) as a series in s = f / (2 + f): z is its square and w its fourth power, so t1
        // gathers the even-numbered coefficients and t2 the odd ones, each by Horner's rule in w.
        const __m128d s = _mm_div_pd (f, _mm_add_pd (_mm_set1_pd (2.0), f));
        const __m128d z = _mm_mul_pd (s, s);
        const __m128d w = _mm_mul_pd (z, z);
        const __m128d t1 =
            _mm_mul_pd (w,
                        _mm_add_pd (_mm_set1_pd (lg2),
                                    _mm_mul_pd (w, _mm_add_pd (_mm_set1_pd (lg4), _mm_mul_pd (w, _mm_set1_pd (lg6))))));
        const __m128d t2 = _mm_mul_pd (
            z,
            _mm_add_pd (
                _mm_set1_pd (lg1),
                _mm_mul_pd (
                    w,
                    _mm_add_pd (_mm_set1_pd (lg3),
                                _mm_mul_pd (w, _mm_add_pd (_mm_set1_pd (lg5), _mm_mul_pd (w, _mm_set1_pd (lg7))))))));
        const __m128d r = _mm_add_pd (t2, t1);
        // k * ln2 comes in two parts: the small one joins the small terms first and the large one
        // is added last, which keeps the rounding error low.
        __m128d y = _mm_add_pd (_mm_mul_pd (s, _mm_add_pd (hfsq, r)), _mm_mul_pd (k, _mm_set1_pd (ln2lo)));
        y = _mm_add_pd (_mm_add_pd (_mm_sub_pd (y, hfsq), f), _mm_mul_pd (k, _mm_set1_pd (ln2hi)));
        return y;
    }

    // Lanes below the floor take 1 into the logarithm and the floor's level out of it.
    template <bool rms>
    void levelsDbSse2 (const double* x, double* out, int n)
    {
        const __m128d floor = _mm_set1_pd (levelFloor), one = _mm_set1_pd (1.0);
        const __m128d floorDb = _mm_set1_pd (rms ? rmsFloorDb : peakFloorDb);
        const __m128d absMask = _mm_castsi128_pd (_mm_set1_epi64x (0x7fffffffffffffffLL));
        int i = 0;
        for (; i + 2 <= n; i += 2)
        {
            __m128d a = _mm_loadu_pd (x + i);
            if (! rms)
                a = _mm_and_pd (a, absMask);
            const __m128d low = _mm_cmplt_pd (a, floor);
            a = _mm_or_pd (_mm_and_pd (low, one), _mm_andnot_pd (low, a));
            __m128d y = _mm_mul_pd (logSse2 (a), _mm_set1_pd (levelDbFactor));
            if (rms)
                y = _mm_mul_pd (y, _mm_set1_pd (0.5));
            _mm_storeu_pd (out + i, _mm_or_pd (_mm_and_pd (low, floorDb), _mm_andnot_pd (low, y)));
        }
        // The odd last value takes the scalar form. x and out may be one array, since each pair is
        // loaded before it is stored.
        levelsDbScalar (x + i, out + i, n - i, rms);
    }

    // The return value is the count of elements done. These do none, so callers such as
    // peakFeedBlock() go on from index 0 with their own two-lane and scalar loops.
    int noWidePass (const FeedConstants&, const double*, const double*, int, double*, double*, double*) { return 0; }
    int noWideKnee (const FeedConstants&, const double*, int, double*) { return 0; }
    int noWideMerge (double*, const double*, const double*, const double*, int, double) { return 0; }
} // namespace

void expSse2 (double* x, int n) { expInPlace (x, n); }

void levelsDbScalar (const double* x, double* out, int n, bool rms)
{
    for (int i = 0; i < n; ++i)
        out[i] = rms ? rmsDb (x[i]) : peakDb (x[i]);
}

// Filled by position, in the order of FirKernels' members. Several entries share a signature (the
// pair and the quad, the peak and the RMS levels), so two swapped ones would still compile.
const FirKernels sse2Kernels { framesPairSse2,   framesQuadSse2,      dotProduct,         dotProductFloat,
                               dotFloatPairSse2, levelsDbSse2<false>, levelsDbSse2<true>, expSse2,
                               noWidePass,       noWideKnee,          noWideMerge };

} // namespace vnx::engine::kernels
