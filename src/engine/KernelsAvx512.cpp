// The AVX-512 kernels, compiled for AVX-512F alone: the AVX2 kernels' lanes two sets at a time,
// each lane's operations in the same order; each output equals the SSE2 set's bit for bit.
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

namespace
{
    // Lanes 0..3: framesPairAvx2's accumulator 0 (2), lanes 4..7: its accumulator 1 (3). A load of
    // eight values gives the two overlapping frame pairs; no frame past h[n] is read.
    void framesPairAvx512 (const double* taps, const double* h, uint32_t n, double* out)
    {
        // _mm512_set_epi64 lists the highest lane first: lowPairs reads as 0, 1, 2, 3, 2, 3, 4, 5
        // from lane 0 up, which is frames 0 and 1 and then frames 1 and 2 of a load. highPairs
        // does the same one frame further into its load.
        const __m512i lowPairs = _mm512_set_epi64 (5, 4, 3, 2, 3, 2, 1, 0);
        const __m512i highPairs = _mm512_set_epi64 (7, 6, 5, 4, 5, 4, 3, 2);
        const __m512i taps01 = _mm512_set_epi64 (1, 1, 1, 1, 0, 0, 0, 0);
        const __m512i taps23 = _mm512_set_epi64 (3, 3, 3, 3, 2, 2, 2, 2);
        __m512d s01 = _mm512_setzero_pd(), s23 = _mm512_setzero_pd();
        uint32_t i = 0;
        for (; i + 4 <= n; i += 4)
        {
            const double* f = h + 2 * i;
            // The cast leaves the upper four lanes undefined; the tap permutations use indices 0
            // to 3 only, so those lanes are never picked.
            const __m512d t = _mm512_castpd256_pd512 (_mm256_loadu_pd (taps + i));
            s01 = _mm512_add_pd (s01,
                                 _mm512_mul_pd (_mm512_permutexvar_pd (taps01, t),
                                                _mm512_permutexvar_pd (lowPairs, _mm512_loadu_pd (f))));
            // Taps 2 and 3 need frames 2 to 4 of the group. Loading from f + 2 and taking the high
            // pairs ends at frame i + 4, which is at most n; a load from f + 4 would reach frame i
            // + 5.
            s23 = _mm512_add_pd (s23,
                                 _mm512_mul_pd (_mm512_permutexvar_pd (taps23, t),
                                                _mm512_permutexvar_pd (highPairs, _mm512_loadu_pd (f + 2))));
        }
        const __m512d t = _mm512_add_pd (s01, s23); // (s0 + s2, s1 + s3)
        // Adding the halves gives (s0 + s2) + (s1 + s3) for each output lane, the same order as in
        // framesPairAvx2.
        __m256d s = _mm256_add_pd (_mm512_castpd512_pd256 (t), _mm512_extractf64x4_pd (t, 1));
        // The up to three leftover taps need just four lanes each, so they run at the narrower
        // width and are added one by one.
        for (; i < n; ++i)
            s = _mm256_add_pd (s, _mm256_mul_pd (_mm256_broadcast_sd (taps + i), _mm256_loadu_pd (h + 2 * i)));
        _mm256_storeu_pd (out, s);
    }

    // framesQuadAvx2's a[j] and b[j] for outputs (0, 1) and (2, 3) in the low and high halves.
    void framesQuadAvx512 (const double* taps, const double* h, uint32_t n, double* out)
    {
        const __m512i lowPairs = _mm512_set_epi64 (5, 4, 3, 2, 3, 2, 1, 0);
        const __m512i highPairs = _mm512_set_epi64 (7, 6, 5, 4, 5, 4, 3, 2);
        // From lane 0 up this is 0, 0, 1, 1, 0, 0, 1, 1: the t01 pattern of framesQuadAvx2, once
        // for each of the two outputs in a register.
        const __m512i taps01 = _mm512_set_epi64 (1, 1, 0, 0, 1, 1, 0, 0);
        const __m512i taps23 = _mm512_set_epi64 (3, 3, 2, 2, 3, 3, 2, 2);
        __m512d a01 = _mm512_setzero_pd(), a23 = _mm512_setzero_pd();
        __m512d b01 = _mm512_setzero_pd(), b23 = _mm512_setzero_pd();
        uint32_t i = 0;
        for (; i + 4 <= n; i += 4)
        {
            const __m512d t = _mm512_castpd256_pd512 (_mm256_loadu_pd (taps + i));
            const __m512d t01 = _mm512_permutexvar_pd (taps01, t), t23 = _mm512_permutexvar_pd (taps23, t);
            const double* f = h + 2 * i;
            // h01 holds the frame pairs starting at 0 and 1, h23 those at 2 and 3, h45 those at 4
            // and 5. The last load starts at f + 6 and uses the high pairs, so it ends at frame i
            // + 6, within the n + 2 the caller provides; one from f + 8 would go a frame too far.
            const __m512d h01 = _mm512_permutexvar_pd (lowPairs, _mm512_loadu_pd (f));
            const __m512d h23 = _mm512_permutexvar_pd (lowPairs, _mm512_loadu_pd (f + 4));
            const __m512d h45 = _mm512_permutexvar_pd (highPairs, _mm512_loadu_pd (f + 6));
            a01 = _mm512_add_pd (a01, _mm512_mul_pd (t01, h01));
            b01 = _mm512_add_pd (b01, _mm512_mul_pd (t23, h23));
            // h23 is used twice: it is the second half of the group for outputs 0 and 1 and the
            // first half for outputs 2 and 3, which start two frames later.
            a23 = _mm512_add_pd (a23, _mm512_mul_pd (t01, h23));
            b23 = _mm512_add_pd (b23, _mm512_mul_pd (t23, h45));
        }
        const __m512d s01 = _mm512_add_pd (a01, b01), s23 = _mm512_add_pd (a23, b23);
        // Here the halves belong to different outputs, so they are separated and not added. From
        // this point each output is reduced and finished as in framesQuadAvx2.
        const __m256d s[4] = { _mm512_castpd512_pd256 (s01),
                               _mm512_extractf64x4_pd (s01, 1),
                               _mm512_castpd512_pd256 (s23),
                               _mm512_extractf64x4_pd (s23, 1) };
        for (uint32_t j = 0; j < 4; ++j)
        {
            __m128d r = _mm_add_pd (_mm256_castpd256_pd128 (s[j]), _mm256_extractf128_pd (s[j], 1));
            // k starts again at i for each output, since all four still lack the same taps.
            for (uint32_t k = i; k < n; ++k)
                r = _mm_add_pd (r, _mm_mul_pd (_mm_set1_pd (taps[k]), _mm_loadu_pd (h + 2 * (j + k))));
            _mm_storeu_pd (out + 2 * j, r);
        }
    }

    // dotProduct's four two-lane accumulators in one register.
    double dotAvx512 (const double* a, const double* b, uint32_t n)
    {
        uint32_t i = 0;
        __m512d s = _mm512_setzero_pd();
        for (; i + 8 <= n; i += 8)
            s = _mm512_add_pd (s, _mm512_mul_pd (_mm512_loadu_pd (a + i), _mm512_loadu_pd (b + i)));
        // Lanes 0 to 3 hold the first and second accumulator, lanes 4 to 7 the third and fourth,
        // so adding the halves pairs them as dotAvx2 does with s01 and s23.
        const __m256d t =
            _mm256_add_pd (_mm512_castpd512_pd256 (s), _mm512_extractf64x4_pd (s, 1)); // (s0 + s2, s1 + s3)
        const __m128d u = _mm_add_pd (_mm256_castpd256_pd128 (t), _mm256_extractf128_pd (t, 1));
        double sum = _mm_cvtsd_f64 (_mm_add_sd (u, _mm_unpackhi_pd (u, u)));
        // Up to seven products are added in index order; handling them as masked lanes would put
        // them into the accumulators and change the rounding.
        for (; i < n; ++i)
            sum += a[i] * b[i];
        return sum;
    }

    // dotFloatPairAvx2's two chains in the low and high halves: the taps broadcast to both.
    void dotFloatPairAvx512 (const float* a, const float* b0, const float* b1, uint32_t n, float* out)
    {
        uint32_t i = 0;
        __m512 s = _mm512_setzero_ps();
        // The step is eight and not sixteen, although sixteen floats fit: each half of the
        // register is one chain of eight lanes, as in dotFloatAvx2.
        for (; i + 8 <= n; i += 8)
        {
            const __m512 t = _mm512_castps256_ps512 (_mm256_loadu_ps (a + i));
            // The casts to double only relabel the bits. The insert of eight floats belongs to
            // AVX-512DQ, while the one of four doubles is in AVX-512F, the level this set is
            // chosen on; the extract below goes through doubles for the same reason.
            const __m512d x = _mm512_insertf64x4 (_mm512_castpd256_pd512 (_mm256_castps_pd (_mm256_loadu_ps (b0 + i))),
                                                  _mm256_castps_pd (_mm256_loadu_ps (b1 + i)),
                                                  1);
            // The selector 0x44 repeats the two low 128-bit blocks of t, so both halves see the
            // same eight values and the undefined upper half left by the cast is not used.
            s = _mm512_add_ps (s, _mm512_mul_ps (_mm512_shuffle_f32x4 (t, t, 0x44), _mm512_castpd_ps (x)));
        }
        const __m256 s0 = _mm512_castps512_ps256 (s);
        const __m256 s1 = _mm256_castpd_ps (_mm512_extractf64x4_pd (_mm512_castps_pd (s), 1));
        alignas (16) float l0[4], l1[4];
        // Each half is reduced by itself in dotFloatAvx2's order, which keeps both outputs equal
        // to two single calls.
        _mm_store_ps (l0, _mm_add_ps (_mm256_castps256_ps128 (s0), _mm256_extractf128_ps (s0, 1)));
        _mm_store_ps (l1, _mm_add_ps (_mm256_castps256_ps128 (s1), _mm256_extractf128_ps (s1, 1)));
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

    // The steps of logAvx2 on eight lanes, with the same precondition: positive normal arguments,
    // which levelsDbAvx512 ensures for low and unused lanes by putting 1 there.
    inline __m512d logAvx512 (__m512d x)
    {
        using namespace logDetail;
        // An argument of 3 shows the split: its mantissa 1.5 lies above sqrt(2), so the addition
        // carries into the exponent, k becomes 2 and the reduced value is 0.75.
        __m512i u = _mm512_add_epi64 (_mm512_castpd_si512 (x), _mm512_set1_epi64 ((long long) shift));
        // the biased exponent as a double: OR it into 2^52's mantissa and subtract 2^52
        const __m512d e = _mm512_sub_pd (
            _mm512_castsi512_pd (_mm512_or_si512 (_mm512_srli_epi64 (u, 52), _mm512_set1_epi64 (0x4330000000000000LL))),
            _mm512_set1_pd (4503599627370496.0));
        // Converting 64-bit integers to double directly takes AVX-512DQ, so the detour through
        // 2^52 is needed here too.
        const __m512d k = _mm512_sub_pd (e, _mm512_set1_pd (1023.0));
        u = _mm512_add_epi64 (_mm512_and_si512 (u, _mm512_set1_epi64 ((long long) mantissa)),
                              _mm512_set1_epi64 ((long long) base));
        const __m512d f = _mm512_sub_pd (_mm512_castsi512_pd (u), _mm512_set1_pd (1.0));
        const __m512d hfsq = _mm512_mul_pd (_mm512_mul_pd (_mm512_set1_pd (0.5), f), f);
        const __m512d s = _mm512_div_pd (f, _mm512_add_pd (_mm512_set1_pd (2.0), f));
        const __m512d z = _mm512_mul_pd (s, s);
        const __m512d w = _mm512_mul_pd (z, z);
        const __m512d t1 = _mm512_mul_pd (
            w,
            _mm512_add_pd (
                _mm512_set1_pd (lg2),
                _mm512_mul_pd (w, _mm512_add_pd (_mm512_set1_pd (lg4), _mm512_mul_pd (w, _mm512_set1_pd (lg6))))));
        const __m512d t2 = _mm512_mul_pd (
            z,
            _mm512_add_pd (
                _mm512_set1_pd (lg1),
                _mm512_mul_pd (
                    w,
                    _mm512_add_pd (
                        _mm512_set1_pd (lg3),
                        _mm512_mul_pd (
                            w, _mm512_add_pd (_mm512_set1_pd (lg5), _mm512_mul_pd (w, _mm512_set1_pd (lg7))))))));
        const __m512d r = _mm512_add_pd (t2, t1);
        // This order of additions, low part of k ln 2 first and high part last, has to stay that
        // of logAvx2 for the lanes to agree in the last bit.
        __m512d y =
            _mm512_add_pd (_mm512_mul_pd (s, _mm512_add_pd (hfsq, r)), _mm512_mul_pd (k, _mm512_set1_pd (ln2lo)));
        y = _mm512_add_pd (_mm512_add_pd (_mm512_sub_pd (y, hfsq), f), _mm512_mul_pd (k, _mm512_set1_pd (ln2hi)));
        return y;
    }

    // The last n % 8 elements as masked lanes (zeros in the unused ones, which fall below the floor).
    template <bool rms>
    void levelsDbAvx512 (const double* x, double* out, int n)
    {
        const __m512d floor = _mm512_set1_pd (levelFloor), one = _mm512_set1_pd (1.0);
        const __m512d floorDb = _mm512_set1_pd (rms ? rmsFloorDb : peakFloorDb);
        for (int i = 0; i < n; i += 8)
        {
            // For three elements left, (1 << 3) - 1 = 7 enables lanes 0 to 2. Disabled lanes are
            // neither read from x nor written to out, so nothing past element n - 1 is touched. A
            // full group is handled apart and needs no shift.
            const __mmask8 lanes = n - i >= 8 ? (__mmask8) 0xff : (__mmask8) ((1u << (n - i)) - 1u);
            __m512d a = _mm512_maskz_loadu_pd (lanes, x + i);
            if (! rms)
                a = _mm512_abs_pd (a);
            const __mmask8 low = _mm512_cmp_pd_mask (a, floor, _CMP_LT_OQ);
            // The blend takes its last operand where the mask bit is set, so low lanes pass 1 to
            // the logarithm here and receive floorDb in the store.
            a = _mm512_mask_blend_pd (low, a, one);
            __m512d y = _mm512_mul_pd (logAvx512 (a), _mm512_set1_pd (levelDbFactor));
            if (rms)
                y = _mm512_mul_pd (y, _mm512_set1_pd (0.5));
            _mm512_mask_storeu_pd (out + i, lanes, _mm512_mask_blend_pd (low, y, floorDb));
        }
    }

    // expAvx2 on eight lanes; the rest through expAvx2, so that an odd last element takes std::exp
    // as in every set.
    void expAvx512 (double* x, int n)
    {
        using namespace expDetail;
        int i = 0;
        for (; i + 8 <= n; i += 8)
        {
            // Same limits and operand order as in expAvx2, so out-of-range and NaN inputs end up
            // at the same bounds in both.
            const __m512d v =
                _mm512_min_pd (_mm512_max_pd (_mm512_loadu_pd (x + i), _mm512_set1_pd (lo)), _mm512_set1_pd (hi));
            // Eight 32-bit results fill just a 256-bit register; they are widened again below,
            // before the shift into the exponent field.
            const __m256i k = _mm512_cvtpd_epi32 (_mm512_mul_pd (v, _mm512_set1_pd (log2e))); // nearest
            const __m512d kd = _mm512_cvtepi32_pd (k);
            const __m512d r = _mm512_sub_pd (_mm512_sub_pd (v, _mm512_mul_pd (kd, _mm512_set1_pd (ln2hi))),
                                             _mm512_mul_pd (kd, _mm512_set1_pd (ln2lo)));
            __m512d p = _mm512_set1_pd (c[13]);
            for (int j = 12; j >= 0; --j)
                p = _mm512_add_pd (_mm512_mul_pd (p, r), _mm512_set1_pd (c[j]));
            const __m512i biased = _mm512_cvtepi32_epi64 (_mm256_add_epi32 (k, _mm256_set1_epi32 (1023)));
            const __m512d scale = _mm512_castsi512_pd (_mm512_slli_epi64 (biased, 52));
            _mm512_storeu_pd (x + i, _mm512_mul_pd (p, scale));
        }
        // With n = 15, eight elements are done here, four in expAvx2 and three go on to expSse2.
        // Both wider steps take even counts, so an odd last element is the same one in every set.
        expAvx2 (x + i, n - i);
    }

    // blendWeight4's polynomial and clamp on eight lanes; the operations must stay in its order,
    // because groups of eight and of four meet within one array.
    inline __m512d blendWeight8 (__m512d t)
    {
        t = _mm512_min_pd (_mm512_set1_pd (1.0), _mm512_max_pd (_mm512_setzero_pd(), t));
        const __m512d cube = _mm512_mul_pd (_mm512_mul_pd (t, t), t);
        const __m512d inner = _mm512_add_pd (
            _mm512_mul_pd (t, _mm512_sub_pd (_mm512_mul_pd (_mm512_set1_pd (6.0), t), _mm512_set1_pd (15.0))),
            _mm512_set1_pd (10.0));
        return _mm512_mul_pd (cube, inner);
    }

    // kneeCurve4's selections as masks: the same lanes take q, v or +0.
    inline __m512d kneeCurve8 (__m512d level, double kneeStart, double K)
    {
        const __m512d k = _mm512_set1_pd (K);
        const __m512d v = _mm512_sub_pd (_mm512_sub_pd (level, _mm512_set1_pd (kneeStart)), k);
        const __m512d q = _mm512_add_pd (
            _mm512_add_pd (_mm512_mul_pd (k, _mm512_set1_pd (0.25)), _mm512_mul_pd (v, _mm512_set1_pd (0.5))),
            _mm512_div_pd (_mm512_mul_pd (v, v), _mm512_set1_pd (4.0 * K)));
        const __mmask8 below = _mm512_cmp_pd_mask (v, _mm512_set1_pd (-K), _CMP_LT_OQ);
        const __mmask8 inside = _mm512_cmp_pd_mask (v, k, _CMP_LT_OQ);
        const __m512d r = _mm512_mask_blend_pd (inside, v, q);
        // This blend has to follow the other one: a lane below the knee also has its inside bit
        // set and would otherwise keep q.
        return _mm512_mask_blend_pd (below, r, _mm512_setzero_pd());
    }

    // Whole groups of eight run here, then peakFeedAvx2 takes one more group of four if it fits.
    int peakFeedAvx512 (const FeedConstants& c,
                        const double* P,
                        const double* crest,
                        int n,
                        double* g,
                        double* release,
                        double* at)
    {
        const __m512d slope = _mm512_set1_pd (c.slope);
        const __m512d a = _mm512_set1_pd (c.releaseTime);
        const __m512d ba = _mm512_set1_pd (10.0 - c.releaseTime);
        const __m512d rate = _mm512_set1_pd (c.rate);
        const __m512d one = _mm512_set1_pd (1.0), half = _mm512_set1_pd (0.5);
        int i = 0;
        for (; i + 8 <= n; i += 8)
        {
            _mm512_storeu_pd (g + i, _mm512_mul_pd (kneeCurve8 (_mm512_loadu_pd (P + i), c.kneeStart, c.knee), slope));
            const __m512d t = _mm512_mul_pd (_mm512_sub_pd (_mm512_loadu_pd (crest + i), _mm512_set1_pd (4.0)), half);
            const __m512d rt = _mm512_add_pd (a, _mm512_mul_pd (ba, blendWeight8 (t)));
            const __m512d u = _mm512_div_pd (_mm512_set1_pd (1000.0), _mm512_mul_pd (rt, rate));
            _mm512_storeu_pd (release + i,
                              _mm512_sub_pd (one, _mm512_mul_pd (u, _mm512_sub_pd (one, _mm512_mul_pd (u, half)))));
            _mm512_storeu_pd (at + i, _mm512_set1_pd (c.attack));
        }
        // The sum is again a count of leading elements: n = 15 gives 8 + 4 = 12 and leaves three
        // to the caller. Every array pointer must advance by i, while c applies to all elements
        // alike.
        return i + peakFeedAvx2 (c, P + i, crest + i, n - i, g + i, release + i, at + i);
    }

    // Uses the curve and slope of the g output above. For n = 7 the loop does not run and
    // kneeGainsAvx2 writes four, so the result is 4.
    int kneeGainsAvx512 (const FeedConstants& c, const double* R, int n, double* g)
    {
        const __m512d slope = _mm512_set1_pd (c.slope);
        int i = 0;
        for (; i + 8 <= n; i += 8)
            _mm512_storeu_pd (g + i, _mm512_mul_pd (kneeCurve8 (_mm512_loadu_pd (R + i), c.kneeStart, c.knee), slope));
        return i + kneeGainsAvx2 (c, R + i, n - i, g + i);
    }

    // merge4's smooth minimum on eight lanes. Equal inputs come back unchanged, because d = 0
    // removes the weighted part.
    inline __m512d merge8 (__m512d p, __m512d r)
    {
        const __m512d d = _mm512_abs_pd (_mm512_sub_pd (p, r));
        const __m512d w = blendWeight8 (_mm512_sub_pd (_mm512_set1_pd (0.5), _mm512_mul_pd (_mm512_set1_pd (4.0), d)));
        return _mm512_add_pd (_mm512_min_pd (r, p), _mm512_mul_pd (d, w));
    }

    int mergeAvx512 (double* gains,
                     const double* peak,
                     const double* peakRight,
                     const double* rms,
                     int n,
                     double factor)
    {
        const __m512d f = _mm512_set1_pd (factor);
        int i = 0;
        for (; i + 8 <= n; i += 8)
        {
            const __m512d r = _mm512_loadu_pd (rms + i);
            // gl is the left or only channel's merged gain. The rms gains in r are loaded once and
            // serve both channels.
            const __m512d gl = merge8 (_mm512_loadu_pd (peak + i), r);
            if (peakRight != nullptr)
                _mm512_storeu_pd (gains + i,
                                  _mm512_mul_pd (_mm512_min_pd (merge8 (_mm512_loadu_pd (peakRight + i), r), gl), f));
            else
                _mm512_storeu_pd (gains + i, _mm512_mul_pd (gl, f));
        }
        // A null peakRight has to be passed on as null: with an offset added it would no longer
        // compare equal to nullptr, and mergeAvx2 would read it as a second channel. The result
        // counts both parts, so up to three elements remain for the caller.
        return i
               + mergeAvx2 (
                   gains + i, peak + i, peakRight != nullptr ? peakRight + i : nullptr, rms + i, n - i, factor);
    }
} // namespace

// dotProductFloat has eight independent chains, which the AVX2 single dot already fills.
const FirKernels avx512Kernels { framesPairAvx512,     framesQuadAvx512,   dotAvx512,
                                 dotFloatAvx2,         dotFloatPairAvx512, levelsDbAvx512<false>,
                                 levelsDbAvx512<true>, expAvx512,          peakFeedAvx512,
                                 kneeGainsAvx512,      mergeAvx512 };

} // namespace vnx::engine::kernels
