// The AVX2 kernels, compiled for AVX2 alone; each output equals the SSE2 set's bit for bit.
#include "engine/KernelSets.h"

#include "engine/KernelConstants.h"

// GCC 12's AVX-512 headers read an uninitialised register for their undefined-value helpers
// (GCC bug 105593); the warning points into the header.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

namespace vnx::engine::kernels
{

// Lanes (left, right) of the newer output, then of the older one: one load serves both.
static void framesPairAvx2 (const double* taps, const double* h, uint32_t n, double* out)
{
    // Tap i of the unrolled part feeds accumulator i % 4, so four chains of additions run without
    // waiting for one another. Floating-point addition is not associative: which tap goes into
    // which accumulator decides the rounding, and so whether the result stays bit-identical to the
    // other sets.
    __m256d s0 = _mm256_setzero_pd(), s1 = _mm256_setzero_pd(), s2 = _mm256_setzero_pd(), s3 = _mm256_setzero_pd();
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const double* f = h + 2 * i;
        // Multiply and add stay two separately rounded steps; a fused multiply-add would round
        // once and change the last bits. The load at h + 2 i holds frames i and i + 1, so one
        // broadcast tap meets frame i for the newer output and frame i + 1 for the older.
        s0 = _mm256_add_pd (s0, _mm256_mul_pd (_mm256_broadcast_sd (taps + i), _mm256_loadu_pd (f)));
        s1 = _mm256_add_pd (s1, _mm256_mul_pd (_mm256_broadcast_sd (taps + i + 1), _mm256_loadu_pd (f + 2)));
        s2 = _mm256_add_pd (s2, _mm256_mul_pd (_mm256_broadcast_sd (taps + i + 2), _mm256_loadu_pd (f + 4)));
        s3 = _mm256_add_pd (s3, _mm256_mul_pd (_mm256_broadcast_sd (taps + i + 3), _mm256_loadu_pd (f + 6)));
    }
    // With n = 6, taps 0 to 3 sit in s0 to s3 and are summed here; taps 4 and 5 are then added to
    // that sum one at a time, in index order.
    __m256d s = _mm256_add_pd (_mm256_add_pd (s0, s2), _mm256_add_pd (s1, s3));
    for (; i < n; ++i)
        s = _mm256_add_pd (s, _mm256_mul_pd (_mm256_broadcast_sd (taps + i), _mm256_loadu_pd (h + 2 * i)));
    _mm256_storeu_pd (out, s);
}

// Output j (frames at h + 2 j) keeps dotProductFrames' accumulators 0 and 1 in a[j] and 2 and 3
// in b[j]: taps (t0, t0, t1, t1) and (t2, t2, t3, t3) against two frames each; each load of two
// frames serves two outputs.
static void framesQuadAvx2 (const double* taps, const double* h, uint32_t n, double* out)
{
    __m256d a0 = _mm256_setzero_pd(), a1 = _mm256_setzero_pd(), a2 = _mm256_setzero_pd(), a3 = _mm256_setzero_pd();
    __m256d b0 = _mm256_setzero_pd(), b1 = _mm256_setzero_pd(), b2 = _mm256_setzero_pd(), b3 = _mm256_setzero_pd();
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m256d t = _mm256_loadu_pd (taps + i);
        // The selector 0x50 picks lanes 0, 0, 1, 1 and 0xfa picks 2, 2, 3, 3, so each tap covers
        // the left and right value of one frame.
        const __m256d t01 = _mm256_permute4x64_pd (t, 0x50);
        const __m256d t23 = _mm256_permute4x64_pd (t, 0xfa);
        const double* f = h + 2 * i;
        // Load hm starts m frames after f, and output j takes hj for its first two taps and h(j +
        // 2) for the other two. At i = 0, h5 holds frames 5 and 6; with n = 4 that is frame n + 2,
        // the last one the caller must provide.
        const __m256d h0 = _mm256_loadu_pd (f), h1 = _mm256_loadu_pd (f + 2), h2 = _mm256_loadu_pd (f + 4);
        const __m256d h3 = _mm256_loadu_pd (f + 6), h4 = _mm256_loadu_pd (f + 8), h5 = _mm256_loadu_pd (f + 10);
        a0 = _mm256_add_pd (a0, _mm256_mul_pd (t01, h0));
        b0 = _mm256_add_pd (b0, _mm256_mul_pd (t23, h2));
        a1 = _mm256_add_pd (a1, _mm256_mul_pd (t01, h1));
        b1 = _mm256_add_pd (b1, _mm256_mul_pd (t23, h3));
        a2 = _mm256_add_pd (a2, _mm256_mul_pd (t01, h2));
        b2 = _mm256_add_pd (b2, _mm256_mul_pd (t23, h4));
        a3 = _mm256_add_pd (a3, _mm256_mul_pd (t01, h3));
        b3 = _mm256_add_pd (b3, _mm256_mul_pd (t23, h5));
    }
    const __m256d a[4] = { a0, a1, a2, a3 }, b[4] = { b0, b1, b2, b3 };
    for (uint32_t j = 0; j < 4; ++j)
    {
        const __m256d s = _mm256_add_pd (a[j], b[j]); // (s0 + s2, s1 + s3)
        // Adding the two halves completes (s0 + s2) + (s1 + s3), the order framesPairAvx2 uses
        // too.
        __m128d r = _mm_add_pd (_mm256_castpd256_pd128 (s), _mm256_extractf128_pd (s, 1));
        // Every output restarts at the same tap i, hence the separate counter k. Frame j + k
        // belongs to tap k because output j reads j frames further on.
        for (uint32_t k = i; k < n; ++k)
            r = _mm_add_pd (r, _mm_mul_pd (_mm_set1_pd (taps[k]), _mm_loadu_pd (h + 2 * (j + k))));
        _mm_storeu_pd (out + 2 * j, r);
    }
}

// Lanes 0..3 are dotProductFloat's first accumulator, lanes 4..7 its second.
float dotFloatAvx2 (const float* a, const float* b, uint32_t n)
{
    uint32_t i = 0;
    __m256 s = _mm256_setzero_ps();
    for (; i + 8 <= n; i += 8)
        s = _mm256_add_ps (s, _mm256_mul_ps (_mm256_loadu_ps (a + i), _mm256_loadu_ps (b + i)));
    alignas (16) float lanes[4];
    // The first accumulator is added to the second before any sum within a register; the pairing
    // (0 + 2) + (1 + 3) below is part of the result, since another order would round differently.
    _mm_store_ps (lanes, _mm_add_ps (_mm256_castps256_ps128 (s), _mm256_extractf128_ps (s, 1)));
    float sum = (lanes[0] + lanes[2]) + (lanes[1] + lanes[3]);
    // Up to seven leftover products join the finished sum in index order. With n = 19, sixteen go
    // through the lanes and three through this loop; with n = 0 the result is 0.
    for (; i < n; ++i)
        sum += a[i] * b[i];
    return sum;
}

// The same as two of dotFloatAvx2's chains.
static void dotFloatPairAvx2 (const float* a, const float* b0, const float* b1, uint32_t n, float* out)
{
    uint32_t i = 0;
    __m256 s = _mm256_setzero_ps(), u = _mm256_setzero_ps();
    for (; i + 8 <= n; i += 8)
    {
        // The shared operand is loaded once for both chains. They never mix, so each sum rounds
        // exactly as a separate dotFloatAvx2 call would.
        const __m256 t = _mm256_loadu_ps (a + i);
        s = _mm256_add_ps (s, _mm256_mul_ps (t, _mm256_loadu_ps (b0 + i)));
        u = _mm256_add_ps (u, _mm256_mul_ps (t, _mm256_loadu_ps (b1 + i)));
    }
    alignas (16) float l0[4], l1[4];
    _mm_store_ps (l0, _mm_add_ps (_mm256_castps256_ps128 (s), _mm256_extractf128_ps (s, 1)));
    _mm_store_ps (l1, _mm_add_ps (_mm256_castps256_ps128 (u), _mm256_extractf128_ps (u, 1)));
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
static double dotAvx2 (const double* a, const double* b, uint32_t n)
{
    uint32_t i = 0;
    __m256d s01 = _mm256_setzero_pd(), s23 = _mm256_setzero_pd();
    for (; i + 8 <= n; i += 8)
    {
        s01 = _mm256_add_pd (s01, _mm256_mul_pd (_mm256_loadu_pd (a + i), _mm256_loadu_pd (b + i)));
        s23 = _mm256_add_pd (s23, _mm256_mul_pd (_mm256_loadu_pd (a + i + 4), _mm256_loadu_pd (b + i + 4)));
    }
    const __m256d t = _mm256_add_pd (s01, s23); // (s0 + s2, s1 + s3)
    const __m128d s = _mm_add_pd (_mm256_castpd256_pd128 (t), _mm256_extractf128_pd (t, 1));
    // The low lane s0 + s2 + s1 + s3 of the left values and the high lane of the right ones are
    // joined last; here the lanes are simply the even and odd elements of a plain product sum.
    double sum = _mm_cvtsd_f64 (_mm_add_sd (s, _mm_unpackhi_pd (s, s)));
    for (; i < n; ++i)
        sum += a[i] * b[i];
    return sum;
}

// ---- levels in dB: logOf on four lanes, the same operations in the same order

static inline __m256d logAvx2 (__m256d x)
{
    using namespace logDetail;
    // The argument must be positive and normal, as zero, subnormals and a sign bit would be
    // misread as exponent bits; levelsDbAvx2 sees to that for zero and small values. Adding shift
    // carries into the exponent once the mantissa reaches about sqrt(2): 1.5 gets k = 1 and is
    // reduced to 0.75, while 1.0 keeps k = 0 and f = 0, so its logarithm is exactly 0.
    __m256i u = _mm256_add_epi64 (_mm256_castpd_si256 (x), _mm256_set1_epi64x ((long long) shift));
    // the biased exponent as a double: OR it into 2^52's mantissa and subtract 2^52
    const __m256d e = _mm256_sub_pd (
        _mm256_castsi256_pd (_mm256_or_si256 (_mm256_srli_epi64 (u, 52), _mm256_set1_epi64x (0x4330000000000000LL))),
        _mm256_set1_pd (4503599627370496.0));
    // AVX2 has no conversion from 64-bit integers to double, hence the detour through 2^52. Taking
    // off the bias 1023 leaves k, for example 3 for an argument of 8.
    const __m256d k = _mm256_sub_pd (e, _mm256_set1_pd (1023.0));
    u = _mm256_add_epi64 (_mm256_and_si256 (u, _mm256_set1_epi64x ((long long) mantissa)),
                          _mm256_set1_epi64x ((long long) base));
    const __m256d f = _mm256_sub_pd (_mm256_castsi256_pd (u), _mm256_set1_pd (1.0));
    const __m256d hfsq = _mm256_mul_pd (_mm256_mul_pd (_mm256_set1_pd (0.5), f), f);
    const __m256d s = _mm256_div_pd (f, _mm256_add_pd (_mm256_set1_pd (2.0), f));
    const __m256d z = _mm256_mul_pd (s, s);
    const __m256d w = _mm256_mul_pd (z, z);
    // The series is split into even and odd coefficients, two shorter polynomials in w = s^4 that
    // can run side by side. Both the split and the nesting must match logOf, or lanes and scalar
    // tails would differ in the last bit.
    const __m256d t1 = _mm256_mul_pd (
        w,
        _mm256_add_pd (
            _mm256_set1_pd (lg2),
            _mm256_mul_pd (w, _mm256_add_pd (_mm256_set1_pd (lg4), _mm256_mul_pd (w, _mm256_set1_pd (lg6))))));
    const __m256d t2 = _mm256_mul_pd (
        z,
        _mm256_add_pd (
            _mm256_set1_pd (lg1),
            _mm256_mul_pd (w,
                           _mm256_add_pd (_mm256_set1_pd (lg3),
                                          _mm256_mul_pd (w,
                                                         _mm256_add_pd (_mm256_set1_pd (lg5),
                                                                        _mm256_mul_pd (w, _mm256_set1_pd (lg7))))))));
    const __m256d r = _mm256_add_pd (t2, t1);
    // Small terms are gathered first and the large k ln2hi is added last, so that little of the
    // low part is lost to rounding.
    __m256d y = _mm256_add_pd (_mm256_mul_pd (s, _mm256_add_pd (hfsq, r)), _mm256_mul_pd (k, _mm256_set1_pd (ln2lo)));
    y = _mm256_add_pd (_mm256_add_pd (_mm256_sub_pd (y, hfsq), f), _mm256_mul_pd (k, _mm256_set1_pd (ln2hi)));
    return y;
}

// One body serves both level kinds. A peak takes the magnitude and the full factor, so 0.1 gives
// about -20 dB; a mean square gets half of it, so 0.01 gives about -20 dB as well. At 1e-8 the
// formulas reach -160 and -80, which is why the floors join without a jump.
template <bool rms>
static void levelsDbAvx2 (const double* x, double* out, int n)
{
    const __m256d floor = _mm256_set1_pd (levelFloor), one = _mm256_set1_pd (1.0);
    const __m256d floorDb = _mm256_set1_pd (rms ? rmsFloorDb : peakFloorDb);
    const __m256d absMask = _mm256_castsi256_pd (_mm256_set1_epi64x (0x7fffffffffffffffLL));
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        __m256d a = _mm256_loadu_pd (x + i);
        if (! rms)
            a = _mm256_and_pd (a, absMask);
        const __m256d low = _mm256_cmp_pd (a, floor, _CMP_LT_OQ);
        // Lanes below the floor get 1 in place of their value, so that logAvx2 never sees a zero
        // or subnormal; their result is discarded for floorDb in the store.
        a = _mm256_or_pd (_mm256_and_pd (low, one), _mm256_andnot_pd (low, a));
        __m256d y = _mm256_mul_pd (logAvx2 (a), _mm256_set1_pd (levelDbFactor));
        if (rms)
            y = _mm256_mul_pd (y, _mm256_set1_pd (0.5));
        _mm256_storeu_pd (out + i, _mm256_or_pd (_mm256_and_pd (low, floorDb), _mm256_andnot_pd (low, y)));
    }
    levelsDbScalar (x + i, out + i, n - i, rms);
}

// expInPlace on four lanes, the same operations per lane; the last n % 4 go through the SSE2 set (expInPlace).
void expAvx2 (double* x, int n)
{
    using namespace expDetail;
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        // The clamp keeps k between -1021 and 1023, so the biased exponent below stays within 2 to
        // 2046, a normal double. The operand order matters: max returns its second operand if
        // either is NaN, so a NaN becomes lo.
        const __m256d v =
            _mm256_min_pd (_mm256_max_pd (_mm256_loadu_pd (x + i), _mm256_set1_pd (lo)), _mm256_set1_pd (hi));
        const __m128i k = _mm256_cvtpd_epi32 (_mm256_mul_pd (v, _mm256_set1_pd (log2e))); // nearest
        const __m256d kd = _mm256_cvtepi32_pd (k);
        // Subtracting k ln 2 in two parts keeps the reduction accurate, as ln2hi has enough
        // trailing zero bits for its product with k to be exact. For x = 1, k = 1 and r is about
        // 0.307; the polynomial gives about 1.359, and the scale 2 makes it 2.718.
        const __m256d r = _mm256_sub_pd (_mm256_sub_pd (v, _mm256_mul_pd (kd, _mm256_set1_pd (ln2hi))),
                                         _mm256_mul_pd (kd, _mm256_set1_pd (ln2lo)));
        __m256d p = _mm256_set1_pd (c[13]);
        for (int j = 12; j >= 0; --j)
            p = _mm256_add_pd (_mm256_mul_pd (p, r), _mm256_set1_pd (c[j]));
        // The exponent is widened to 64 bits first, since it has to land in bits 52 and up of each
        // double to form 2^k.
        const __m256i biased = _mm256_cvtepi32_epi64 (_mm_add_epi32 (k, _mm_set1_epi32 (1023)));
        const __m256d scale = _mm256_castsi256_pd (_mm256_slli_epi64 (biased, 52));
        _mm256_storeu_pd (x + i, _mm256_mul_pd (p, scale));
    }
    expSse2 (x + i, n - i);
}

// ---- detector passes on four lanes: the SSE2 passes' operations per lane, in the same order

static inline __m256d blendWeight4 (__m256d t)
{
    // After the clamp to [0, 1] this is 6 t^5 - 15 t^4 + 10 t^3, which runs from 0 to 1 with flat
    // ends; t = 0.5 gives 0.125 * 4 = 0.5.
    t = _mm256_min_pd (_mm256_set1_pd (1.0), _mm256_max_pd (_mm256_setzero_pd(), t));
    const __m256d cube = _mm256_mul_pd (_mm256_mul_pd (t, t), t);
    const __m256d inner = _mm256_add_pd (
        _mm256_mul_pd (t, _mm256_sub_pd (_mm256_mul_pd (_mm256_set1_pd (6.0), t), _mm256_set1_pd (15.0))),
        _mm256_set1_pd (10.0));
    return _mm256_mul_pd (cube, inner);
}

// Zero below the knee, v above it, and (v + K)^2 / (4 K) between, which meets both ends in value
// and slope. With kneeStart = -30 and K = 6, level -30 gives 0, -24 gives 1.5 and -18 gives 6. At
// K = 0 the quotient may be infinite or NaN, but the masks drop it and a hard corner remains.
static inline __m256d kneeCurve4 (__m256d level, double kneeStart, double K)
{
    const __m256d k = _mm256_set1_pd (K);
    const __m256d v = _mm256_sub_pd (_mm256_sub_pd (level, _mm256_set1_pd (kneeStart)), k);
    const __m256d q = _mm256_add_pd (
        _mm256_add_pd (_mm256_mul_pd (k, _mm256_set1_pd (0.25)), _mm256_mul_pd (v, _mm256_set1_pd (0.5))),
        _mm256_div_pd (_mm256_mul_pd (v, v), _mm256_set1_pd (4.0 * K)));
    const __m256d below = _mm256_cmp_pd (v, _mm256_set1_pd (-K), _CMP_LT_OQ);
    const __m256d inside = _mm256_cmp_pd (v, k, _CMP_LT_OQ);
    const __m256d r = _mm256_or_pd (_mm256_and_pd (inside, q), _mm256_andnot_pd (inside, v));
    // Lanes below the knee also satisfy inside, so clearing them has to come last.
    return _mm256_andnot_pd (below, r);
}

// Handles whole groups of four and returns their count, so n = 10 gives 8 and n = 3 gives 0; the
// caller has to compute the rest.
int peakFeedAvx2 (const FeedConstants& c,
                  const double* P,
                  const double* crest,
                  int n,
                  double* g,
                  double* release,
                  double* at)
{
    const __m256d slope = _mm256_set1_pd (c.slope);
    const __m256d a = _mm256_set1_pd (c.releaseTime);
    const __m256d ba = _mm256_set1_pd (10.0 - c.releaseTime);
    const __m256d rate = _mm256_set1_pd (c.rate);
    const __m256d one = _mm256_set1_pd (1.0), half = _mm256_set1_pd (0.5);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        _mm256_storeu_pd (g + i, _mm256_mul_pd (kneeCurve4 (_mm256_loadu_pd (P + i), c.kneeStart, c.knee), slope));
        const __m256d t = _mm256_mul_pd (_mm256_sub_pd (_mm256_loadu_pd (crest + i), _mm256_set1_pd (4.0)), half);
        // A crest up to 4 keeps releaseTime, one of 6 or more gives 10, and the blend runs
        // between. With releaseTime = 100, a crest of 5 gives t = 0.5 and rt = 55.
        const __m256d rt = _mm256_add_pd (a, _mm256_mul_pd (ba, blendWeight4 (t)));
        const __m256d u = _mm256_div_pd (_mm256_set1_pd (1000.0), _mm256_mul_pd (rt, rate));
        // 1 - u + u^2 / 2 is the start of the series of exp(-u), close enough for small u: rt = 10
        // and rate = 48000 give u of about 0.00208 and a coefficient of about 0.99792.
        _mm256_storeu_pd (release + i,
                          _mm256_sub_pd (one, _mm256_mul_pd (u, _mm256_sub_pd (one, _mm256_mul_pd (u, half)))));
        _mm256_storeu_pd (at + i, _mm256_set1_pd (c.attack));
    }
    return i;
}

// Same curve and slope as the g output of peakFeedAvx2, and the same contract: the return value is
// n rounded down to a multiple of four.
int kneeGainsAvx2 (const FeedConstants& c, const double* R, int n, double* g)
{
    const __m256d slope = _mm256_set1_pd (c.slope);
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm256_storeu_pd (g + i, _mm256_mul_pd (kneeCurve4 (_mm256_loadu_pd (R + i), c.kneeStart, c.knee), slope));
    return i;
}

static inline __m256d merge4 (__m256d p, __m256d r)
{
    // The only bit set in -0.0 is the sign, so andnot yields the absolute value.
    const __m256d d = _mm256_andnot_pd (_mm256_set1_pd (-0.0), _mm256_sub_pd (p, r));
    const __m256d w = blendWeight4 (_mm256_sub_pd (_mm256_set1_pd (0.5), _mm256_mul_pd (_mm256_set1_pd (4.0), d)));
    return _mm256_add_pd (_mm256_min_pd (r, p), _mm256_mul_pd (d, w));
}

// Each peak gain is merged with the one shared rms gain; with a second channel the lower of the
// two merged gains wins. A null peakRight means there is no second channel. Returns the count
// written, a multiple of four.
int mergeAvx2 (double* gains, const double* peak, const double* peakRight, const double* rms, int n, double factor)
{
    const __m256d f = _mm256_set1_pd (factor);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m256d r = _mm256_loadu_pd (rms + i);
        const __m256d gl = merge4 (_mm256_loadu_pd (peak + i), r);
        if (peakRight != nullptr)
            _mm256_storeu_pd (gains + i,
                              _mm256_mul_pd (_mm256_min_pd (merge4 (_mm256_loadu_pd (peakRight + i), r), gl), f));
        else
            _mm256_storeu_pd (gains + i, _mm256_mul_pd (gl, f));
    }
    return i;
}

// The entries are matched to FirKernels by position alone. peakDbs and rmsDbs have the same
// signature, so swapping them would still compile.
const FirKernels avx2Kernels { framesPairAvx2,     framesQuadAvx2,   dotAvx2,
                               dotFloatAvx2,       dotFloatPairAvx2, levelsDbAvx2<false>,
                               levelsDbAvx2<true>, expAvx2,          peakFeedAvx2,
                               kneeGainsAvx2,      mergeAvx2 };

} // namespace vnx::engine::kernels
