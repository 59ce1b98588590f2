#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "engine/KernelConstants.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Forces a helper into its callers' loops (the detector's serial chains overlap only when inlined).
#if defined(__GNUC__)
#define VNX_ALWAYS_INLINE inline __attribute__ ((always_inline))
#else
#define VNX_ALWAYS_INLINE inline
#endif

// Keeps a rarely taken pass out of its caller, so that the caller's hot loops keep their registers.
#if defined(__GNUC__)
#define VNX_NOINLINE __attribute__ ((noinline))
#else
#define VNX_NOINLINE
#endif

namespace vnx::engine
{

// gain = exp(dB * dbToGainFactor); an inline variable, so it is initialised before any
// constant derived from it in a unit that includes this header.
inline const double dbToGainFactor = std::log (10.0) / 20.0;

constexpr double pi = 3.14159265358979323846;

inline uint32_t roundUpTo (uint32_t n, uint32_t multiple) { return (n + multiple - 1) / multiple * multiple; }

// Zero-filled block whose start is 16-byte aligned; the raw allocation is kept just before the start.
template <typename T>
class AlignedBlock
{
public:
    AlignedBlock() = default;
    explicit AlignedBlock (size_t count) { allocate (count); }
    ~AlignedBlock() { release(); }

    AlignedBlock (const AlignedBlock&) = delete;
    AlignedBlock& operator= (const AlignedBlock&) = delete;
    AlignedBlock (AlignedBlock&& other) noexcept { swap (other); }
    AlignedBlock& operator= (AlignedBlock&& other) noexcept
    {
        if (this != &other)
        {
            release();
            swap (other);
        }
        return *this;
    }

    void allocate (size_t count)
    {
        release();
        void* raw = std::calloc (count * sizeof (T) + 23, 1);
        if (raw == nullptr)
            throw std::bad_alloc();
        auto start = (reinterpret_cast<uintptr_t> (raw) + 8 + 15) & ~uintptr_t (15);
        reinterpret_cast<void**> (start)[-1] = raw;
        data_ = reinterpret_cast<T*> (start);
        size_ = count;
    }

    void release()
    {
        if (data_ != nullptr)
            std::free (reinterpret_cast<void**> (data_)[-1]);
        data_ = nullptr;
        size_ = 0;
    }

    void fill (T value)
    {
        for (size_t i = 0; i < size_; ++i)
            data_[i] = value;
    }

    T* data() { return data_; }
    const T* data() const { return data_; }
    size_t size() const { return size_; }
    T& operator[] (size_t i) { return data_[i]; }
    const T& operator[] (size_t i) const { return data_[i]; }

private:
    void swap (AlignedBlock& other) noexcept
    {
        std::swap (data_, other.data_);
        std::swap (size_, other.size_);
    }

    T* data_ = nullptr;
    size_t size_ = 0;
};

using DotProduct = double (*) (const double*, const double*, uint32_t);

// Dot products over zero-padded, 16-byte aligned blocks. The partial sums are split over
// independent SSE2 accumulators; results differ from a plain loop only in rounding.
inline double dotProduct (const double* a, const double* b, uint32_t n)
{
    uint32_t i = 0;
#if defined(__SSE2__)
    __m128d s0 = _mm_setzero_pd(), s1 = _mm_setzero_pd(), s2 = _mm_setzero_pd(), s3 = _mm_setzero_pd();
    for (; i + 8 <= n; i += 8)
    {
        s0 = _mm_add_pd (s0, _mm_mul_pd (_mm_loadu_pd (a + i), _mm_loadu_pd (b + i)));
        s1 = _mm_add_pd (s1, _mm_mul_pd (_mm_loadu_pd (a + i + 2), _mm_loadu_pd (b + i + 2)));
        s2 = _mm_add_pd (s2, _mm_mul_pd (_mm_loadu_pd (a + i + 4), _mm_loadu_pd (b + i + 4)));
        s3 = _mm_add_pd (s3, _mm_mul_pd (_mm_loadu_pd (a + i + 6), _mm_loadu_pd (b + i + 6)));
    }
    const __m128d s = _mm_add_pd (_mm_add_pd (s0, s2), _mm_add_pd (s1, s3));
    double sum = _mm_cvtsd_f64 (_mm_add_sd (s, _mm_unpackhi_pd (s, s)));
#else
    double sum = 0.0;
#endif
    for (; i < n; ++i)
        sum += a[i] * b[i];
    return sum;
}

// Shared taps against interleaved (left, right) frames.
inline void dotProductFrames (const double* taps, const double* frames, uint32_t n, double& left, double& right)
{
    uint32_t i = 0;
#if defined(__SSE2__)
    __m128d s0 = _mm_setzero_pd(), s1 = _mm_setzero_pd(), s2 = _mm_setzero_pd(), s3 = _mm_setzero_pd();
    for (; i + 4 <= n; i += 4)
    {
        s0 = _mm_add_pd (s0, _mm_mul_pd (_mm_set1_pd (taps[i]), _mm_loadu_pd (frames + 2 * i)));
        s1 = _mm_add_pd (s1, _mm_mul_pd (_mm_set1_pd (taps[i + 1]), _mm_loadu_pd (frames + 2 * i + 2)));
        s2 = _mm_add_pd (s2, _mm_mul_pd (_mm_set1_pd (taps[i + 2]), _mm_loadu_pd (frames + 2 * i + 4)));
        s3 = _mm_add_pd (s3, _mm_mul_pd (_mm_set1_pd (taps[i + 3]), _mm_loadu_pd (frames + 2 * i + 6)));
    }
    __m128d s = _mm_add_pd (_mm_add_pd (s0, s2), _mm_add_pd (s1, s3));
    for (; i < n; ++i)
        s = _mm_add_pd (s, _mm_mul_pd (_mm_set1_pd (taps[i]), _mm_loadu_pd (frames + 2 * i)));
    left = _mm_cvtsd_f64 (s);
    right = _mm_cvtsd_f64 (_mm_unpackhi_pd (s, s));
#else
    double l = 0.0, r = 0.0;
    for (; i < n; ++i)
    {
        l += taps[i] * frames[2 * i];
        r += taps[i] * frames[2 * i + 1];
    }
    left = l;
    right = r;
#endif
}

// exp of every element in place, two at a time (constants in KernelConstants.h).

inline void expInPlace (double* x, int n)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128d log2e = _mm_set1_pd (expDetail::log2e);
    const __m128d ln2hi = _mm_set1_pd (expDetail::ln2hi);
    const __m128d ln2lo = _mm_set1_pd (expDetail::ln2lo);
    const __m128d lo = _mm_set1_pd (expDetail::lo), hi = _mm_set1_pd (expDetail::hi);
    const double* c = expDetail::c;
    for (; i + 2 <= n; i += 2)
    {
        __m128d v = _mm_min_pd (_mm_max_pd (_mm_loadu_pd (x + i), lo), hi);
        const __m128i k = _mm_cvtpd_epi32 (_mm_mul_pd (v, log2e)); // nearest, two int32 in the low half
        const __m128d kd = _mm_cvtepi32_pd (k);
        const __m128d r = _mm_sub_pd (_mm_sub_pd (v, _mm_mul_pd (kd, ln2hi)), _mm_mul_pd (kd, ln2lo));
        __m128d p = _mm_set1_pd (c[13]);
        for (int j = 12; j >= 0; --j)
            p = _mm_add_pd (_mm_mul_pd (p, r), _mm_set1_pd (c[j]));
        // 2^k from the exponent bits
        const __m128i biased = _mm_unpacklo_epi32 (_mm_add_epi32 (k, _mm_set1_epi32 (1023)), _mm_setzero_si128());
        const __m128d scale = _mm_castsi128_pd (_mm_slli_epi64 (biased, 52));
        _mm_storeu_pd (x + i, _mm_mul_pd (p, scale));
    }
#endif
    for (; i < n; ++i)
        x[i] = std::exp (x[i]);
}

// Natural logarithm of a positive normal double, within one unit in the last place (constants
// in KernelConstants.h); logOf and the kernels' logarithms run the same operations in the same
// order, so every lane equals logOf of its element.

inline double logOf (double x)
{
    using namespace logDetail;
    uint64_t u;
    std::memcpy (&u, &x, sizeof u);
    u += shift;
    const double k = (double) ((int) (u >> 52) - 0x3ff);
    u = (u & mantissa) + base;
    double m;
    std::memcpy (&m, &u, sizeof m);
    const double f = m - 1.0;
    const double hfsq = 0.5 * f * f;
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double w = z * z;
    const double t1 = w * (lg2 + w * (lg4 + w * lg6));
    const double t2 = z * (lg1 + w * (lg3 + w * (lg5 + w * lg7)));
    const double r = t2 + t1;
    return s * (hfsq + r) + k * ln2lo - hfsq + f + k * ln2hi;
}

// Levels in dB of a peak magnitude and of a mean square, with their floors below 1e-8.

inline double peakDb (double x)
{
    const double a = std::abs (x);
    return a < 1e-8 ? -160.0 : logOf (a) * levelDbFactor;
}

inline double rmsDb (double m) { return m < 1e-8 ? -80.0 : logOf (m) * levelDbFactor * 0.5; }

using DotProductFloat = float (*) (const float*, const float*, uint32_t);

inline float dotProductFloat (const float* a, const float* b, uint32_t n)
{
    uint32_t i = 0;
#if defined(__SSE2__)
    __m128 s0 = _mm_setzero_ps(), s1 = _mm_setzero_ps();
    for (; i + 8 <= n; i += 8)
    {
        s0 = _mm_add_ps (s0, _mm_mul_ps (_mm_loadu_ps (a + i), _mm_loadu_ps (b + i)));
        s1 = _mm_add_ps (s1, _mm_mul_ps (_mm_loadu_ps (a + i + 4), _mm_loadu_ps (b + i + 4)));
    }
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, _mm_add_ps (s0, s1));
    float sum = (lanes[0] + lanes[2]) + (lanes[1] + lanes[3]);
#else
    float sum = 0.0f;
#endif
    for (; i < n; ++i)
        sum += a[i] * b[i];
    return sum;
}

} // namespace vnx::engine
