/*
 * Builds the halfband table and sets up, copies and resets the filters, delays and resamplers
 * whose per-sample work is inline in the header. Design splits a prototype into branches, hands
 * their taps to FIR filters and sizes the histories the inline methods then push into. Histories
 * are written downwards into doubled buffers, so the newest values lie contiguous from the
 * cursor's position without a wrap. Design must run before samples do, and before initCentre,
 * which copies the centre gain. The allpass pair is the one sample loop here, and it carries its
 * state from call to call.
 */
#include "engine/Resamplers.h"

#include <algorithm>

namespace vnx::engine
{

namespace
{
    // Taps at odd distances 1, 3, ..., 175 from the centre of the halfband prototype.
    constexpr double halfbandOddTaps[88] = {
        0.3182505277493147,   -0.10592529078227172,  0.06336570147693733,  -0.045058901764697526,
        0.03483700845502429,  -0.028290769146769295, 0.02372445794361833,  -0.0203468538487594,
        0.017739174954304646, -0.015659053658687454, 0.013956525590389002, -0.01253385001285432,
        0.011324616112211272, -0.010282135111387742, 0.009372635428496867, -0.008571091792758244,
        0.007858570910688147, -0.00722048709077885,  0.006645423545298432, -0.006124316331676662,
        0.005649877130066177, -0.00521617711981104,  0.00481834185704475,  -0.00445232410961257,
        0.004114732394595776, -0.003802699944735976, 0.003513783440030755, -0.00324588394190779,
        0.002997184589110304, -0.002766101088758886, 0.002551242075264355, -0.002351377152001066,
        0.00216541096729856,  -0.001992362068753306, 0.001831345569911545, -0.00168155887988477,
        0.001542269909589184, -0.001412807292295672, 0.001292552251211741, -0.001180931820232825,
        0.001077413181143657, -0.000981498925349946, 0.000892723083587577, -0.000810647795165417,
        0.000734860510784729, -0.000664971641082764, 0.000600612577716498, -0.00054143402576023,
        0.000487104595998645, -0.000437309613790177, 0.000391750107893599, -0.000350141948260297,
        0.000312215106505494, -0.000277713016749945, 0.000246392017901325, -0.000218020861327027,
        0.000192380270341759, -0.000169262540061922, 0.000148471168018979, -0.000129820507520266,
        0.000113135437133798, -9.8251040883135e-05,  8.5012294793315e-05,  -7.3273756349084e-05,
        6.2899254228712e-05,  -5.3761576374279e-05,  4.5742155063962e-05,  -3.8730748173538e-05,
        3.2625116261228e-05,  -2.7330695489666e-05,  2.2760266717397e-05,  -1.8833621355653e-05,
        1.5477224799341e-05,  -1.2623878408735e-05,  1.0212381144685e-05,  -8.187192049093e-06,
        6.498094817716e-06,   -5.099865737516e-06,   3.951946259129e-06,   -3.018121449704e-06,
        2.266205525355e-06,   -1.667735598746e-06,   1.19767469854e-06,    -8.34125026225e-07,
        5.5805231475e-07,     -3.53022044674e-07,    2.04948159506e-07,    -1.01854804531e-07,
    };

    // The prototype is symmetric, so each stored tap lands on both sides of the centre: i = 0
    // fills entries 175 and 177, i = 87 fills entries 1 and 351. Entry 0 and the even distances
    // keep the 0 from the initialiser.
    constexpr std::array<double, 352> buildHalfbandTable()
    {
        std::array<double, 352> t {};
        constexpr int centre = 175;
        t[1 + centre] = 0.5000000300904629;
        for (int i = 0; i < 88; ++i)
        {
            const int d = 2 * i + 1;
            t[1 + centre - d] = halfbandOddTaps[i];
            t[1 + centre + d] = halfbandOddTaps[i];
        }
        return t;
    }
} // namespace

// The initialiser is a constant expression, so the table is filled before dynamic initialisers of
// other globals run.
const std::array<double, 352> halfbandPrototype = buildHalfbandTable();

// ---- histories

void DoubledHistory::allocate (uint32_t n)
{
    // Room for two windows of n above the cursor and 32 spare entries below it. Writing starts at
    // n and moves down; at 0, push copies the lower window to the upper half and carries on from
    // there.
    block.allocate (roundUpTo (2 * n + 32, 8));
    cursor = block.data() + 32;
    length = n;
    position = n;
}

void DoubledHistory::clear()
{
    block.fill (0.0);
    position = length;
}

void StereoDoubledHistory::allocate (uint32_t n)
{
    block.allocate (2 * (size_t) roundUpTo (2 * n + 32, 4));
    cursor = block.data() + 2 * 32;
    length = n;
    position = n;
}

void StereoDoubledHistory::clear()
{
    block.fill (0.0);
    position = length;
}

// ---- FIR filters

// Both FIR filters keep taps and history the same way; only the history layout differs.
namespace
{
    template <typename Filter>
    void setFilterTaps (Filter& f, const double* t, uint32_t count)
    {
        // The block is kept when the count is unchanged. Rounding up leaves padding, which the
        // fill sets to zero, and the minimum of 8 gives even an empty filter a block.
        if (count != f.tapCount || f.coefficients.data() == nullptr)
            f.coefficients.allocate (std::max<uint32_t> (roundUpTo (count, 8), 8));
        f.coefficients.fill (0.0);
        std::copy (t, t + count, f.coefficients.data());
        f.tapCount = count;
    }

    // A member-wise copy would leave the cursor pointing into the other filter's block. Taps and
    // sizes are copied, but not the samples: a history of equal length keeps its own contents and
    // position.
    template <typename Filter>
    void assignFilter (Filter& f, const Filter& other)
    {
        // setFilterTaps zeroes the target before it copies, so a self-assignment would wipe the
        // taps.
        if (&f == &other)
            return;
        setFilterTaps (f, other.coefficients.data(), other.tapCount);
        if (other.historyLength != f.historyLength || (f.history.data() == nullptr && other.history.data() != nullptr))
        {
            if (other.history.data() != nullptr)
                f.allocateHistory (other.historyLength);
            else
            {
                f.history.release();
                f.cursor = nullptr;
                f.historyLength = 0;
                f.position = 0;
            }
        }
        f.blockLength = other.blockLength;
    }
} // namespace

void FirFilter::setTaps (const double* t, uint32_t count) { setFilterTaps (*this, t, count); }

void FirFilter::allocateHistory (uint32_t n)
{
    history.allocate (roundUpTo (2 * n + 32, 8));
    // processBlock writes its block below position before it wraps, so the 32 spare entries let
    // blockLength reach 32 even at position 0.
    cursor = history.data() + 32;
    historyLength = n;
    position = n;
}

void FirFilter::fillHistory (double value)
{
    history.fill (value);
    position = historyLength;
}

FirFilter& FirFilter::operator= (const FirFilter& other)
{
    assignFilter (*this, other);
    return *this;
}

void StereoFirFilter::setTaps (const double* t, uint32_t count) { setFilterTaps (*this, t, count); }

void StereoFirFilter::allocateHistory (uint32_t n)
{
    history.allocate (2 * (size_t) roundUpTo (2 * n + 32, 4));
    cursor = history.data() + 2 * 32;
    historyLength = n;
    position = n;
}

StereoFirFilter& StereoFirFilter::operator= (const StereoFirFilter& other)
{
    assignFilter (*this, other);
    return *this;
}

// ---- centre-tap delays

void CentreTapDelay::reset()
{
    ring.fill (0.0);
    ringPosition = 0;
    outputRegister = 0.0;
}

void StereoCentreTapDelay::reset()
{
    ring.fill (0.0);
    ringPosition = 0;
    outputRegister[0] = outputRegister[1] = 0.0;
}

// ---- halfband resamplers

template <typename Resampler>
static void designHalfband (Resampler& r, const double* p, double gain)
{
    r.prototype.assign (p, p + halfbandLength);
    double t[halfbandTaps];
    for (uint32_t n = 0; n < halfbandLength; ++n)
    {
        // The centre, n = 175, is odd and becomes a plain gain. The 176 even n from 0 to 350
        // become the FIR taps, and the other odd n are dropped because a halfband has zeros there.
        // So p must point at the first of the 351 taps, not at the table's leading zero.
        if (n == halfbandLength / 2)
            r.centreGain = gain * p[n];
        else if (n % 2 == 0)
            t[n / 2] = gain * p[n];
    }
    r.taps.setTaps (t, halfbandTaps);
    r.history.allocate (halfbandTaps + 2); // four frames per FIR call read halfbandTaps + 3 frames
}

void HalfbandResampler::design (const double* p, double gain) { designHalfband (*this, p, gain); }
void StereoHalfbandResampler::design (const double* p, double gain) { designHalfband (*this, p, gain); }

void HalfbandResampler::initCentre (CentreTapDelay& centre) const
{
    // This gives 87. The centre tap reaches 175 samples back from w1, and w0 is one sample older
    // than w1, which leaves 174 samples or 87 pairs. down reads a slot before overwriting it, so
    // the ring's length is the delay.
    centre.ringLength = (halfbandTaps + 1) / 2 - 1;
    centre.ring.allocate (roundUpTo (centre.ringLength, 8));
    centre.ringPosition = 0;
    centre.centreGain = centreGain;
    centre.outputRegister = 0.0;
}

void StereoHalfbandResampler::initCentre (StereoCentreTapDelay& centre) const
{
    centre.ringLength = (halfbandTaps + 1) / 2 - 1;
    centre.ring.allocate (2 * (size_t) roundUpTo (centre.ringLength, 4));
    centre.ringPosition = 0;
    centre.centreGain = centreGain;
    centre.outputRegister[0] = centre.outputRegister[1] = 0.0;
}

// ---- single-precision resampler

void PolyphaseResampler::init (const double* table)
{
    fillValue = 0.0f;
    tapCount = halfbandTaps;
    ringLength = 2 * halfbandTaps;
    historyLength = 2 * halfbandTaps;
    centreOffset = halfbandTaps;
    centreTap = (float) table[176];
    taps.allocate (roundUpTo (tapCount, 8));
    // The table's leading zero shifts the indices by one: the taps come from the odd entries 1 to
    // 351, the centre from entry 176.
    for (uint32_t j = 0; j < tapCount; ++j)
        taps[j] = (float) table[2 * j + 1];
    history.allocate (historyLength);
    ring.allocate (2 * ringLength);
    reset();
}

void PolyphaseResampler::reset()
{
    historyPosition = 0;
    // Each up or down moves this back by two, wrapping only in the first step: 0 goes to 351, then
    // 350. Starting even with an even ringLength keeps the second, unchecked step from going below
    // 0.
    ringPosition = 0;
    history.fill (fillValue);
    ring.fill (fillValue);
}

// ---- interpolators

template <typename Branch>
static void buildBranches (std::vector<Branch>& branches,
                           bool& centreOnly,
                           double& centreGain,
                           const double* h,
                           uint32_t N,
                           uint32_t L,
                           double g)
{
    branches.resize (L);
    std::vector<double> t;
    for (uint32_t p = 0; p < L; ++p)
    {
        // The first N % L branches get one tap more: 10 taps by 4 give 3, 3, 2 and 2.
        uint32_t count = N / L + (p < N % L ? 1u : 0u);
        t.assign (count, 0.0);
        for (uint32_t j = 0; j < count; ++j)
            t[j] = h[p + j * L] * g;
        // With 9 taps by 4, branch 0 holds h[0], h[4] and h[8]; if h[8] is 0 it shrinks to two
        // taps, and the middle index is still 1. An empty branch has an even count, so t[count -
        // 1] is not read.
        if (count % 2 == 1 && t[count - 1] == 0.0)
            --count;
        branches[p].setTaps (t.data(), count);
    }

    // If only branch 0's middle tap exceeds the tolerance, after the gain, process replaces its
    // dot product with one multiplication. Otherwise the early return leaves its taps untouched.
    centreOnly = true;
    auto& b0 = branches[0];
    const uint32_t m = b0.tapCount / 2;
    for (uint32_t j = 0; j < b0.tapCount; ++j)
    {
        if (j != m && std::abs (b0.coefficients[j]) > 1e-10)
        {
            centreOnly = false;
            return;
        }
    }
    centreGain = b0.tapCount > 0 ? b0.coefficients[m] : 0.0;
    for (uint32_t j = 0; j < b0.tapCount; ++j)
        if (std::abs (b0.coefficients[j]) < 1e-10)
            b0.coefficients[j] = 0.0;
}

FirInterpolator::FirInterpolator (const double* taps, uint32_t count, uint32_t factor, double gain)
{
    // Rounded up to the longest branch, so 10 taps by 4 need 3 values. The factor must be at least
    // 1. No taps give length 0, which process checks before pushing.
    history.allocate ((count + factor - 1) / factor);
    buildBranches (branches, centreOnly, centreGain, taps, count, factor, gain);
}

StereoFirInterpolator::StereoFirInterpolator (const double* taps, uint32_t count, uint32_t factor, double gain)
{
    const uint32_t n = (count + factor - 1) / factor;
    history.allocate (n > 0 ? n + 2 : 0); // four keys per FIR call read n + 3 frames
    buildBranches (branches, centreOnly, centreGain, taps, count, factor, gain);
}

// ---- quadrature pair

void allpassPairProcess (AllpassPairState& state, const double* in, double* outA, double* outB, int n)
{
    // Each stage computes y[i] = c (x[i] + y[i-2]) - x[i-2]; lane 0 is branch A, lane 1 branch B
    // (the input delayed by one sample).
    constexpr int chunk = 16;
    // Each chunk is read in full before its outputs are written, so one output may be the same
    // array as the input.
    for (int start = 0; start < n; start += chunk)
    {
        const int m = std::min (chunk, n - start);
        alignas (16) double buf[2 * chunk];
        for (int i = 0; i < m; ++i)
        {
            buf[2 * i] = in[start + i];
            // Inputs 3, 5 after a previous 0 are stored as 3, 0, 5, 3. previousInput carries the
            // delay across chunks and calls.
            buf[2 * i + 1] = state.previousInput;
            state.previousInput = in[start + i];
        }
        for (auto& s : state.stages)
        {
#if defined(__SSE2__)
            // These loads and stores need 16-byte alignment, which alignas gives both the buffer
            // and the stage arrays.
            const __m128d c = _mm_load_pd (s.c);
            __m128d x1 = _mm_load_pd (s.x1), x2 = _mm_load_pd (s.x2);
            __m128d y1 = _mm_load_pd (s.y1), y2 = _mm_load_pd (s.y2);
            for (int i = 0; i < m; ++i)
            {
                const __m128d x = _mm_load_pd (buf + 2 * i);
                const __m128d y = _mm_sub_pd (_mm_mul_pd (c, _mm_add_pd (x, y2)), x2);
                x2 = x1;
                x1 = x;
                y2 = y1;
                y1 = y;
                // Written in place, so the next stage takes this output as its input.
                _mm_store_pd (buf + 2 * i, y);
            }
            _mm_store_pd (s.x1, x1);
            _mm_store_pd (s.x2, x2);
            _mm_store_pd (s.y1, y1);
            _mm_store_pd (s.y2, y2);
#else
            for (int lane = 0; lane < 2; ++lane)
            {
                double x1 = s.x1[lane], x2 = s.x2[lane], y1 = s.y1[lane], y2 = s.y2[lane];
                for (int i = 0; i < m; ++i)
                {
                    const double x = buf[2 * i + lane];
                    // From a zero state with c = 0.5, the input 1, 0, 0 gives 0.5, 0, -0.75. The
                    // older values must shift before the newer ones are replaced.
                    const double y = s.c[lane] * (x + y2) - x2;
                    x2 = x1;
                    x1 = x;
                    y2 = y1;
                    y1 = y;
                    buf[2 * i + lane] = y;
                }
                s.x1[lane] = x1;
                s.x2[lane] = x2;
                s.y1[lane] = y1;
                s.y2[lane] = y2;
            }
#endif
        }
        for (int i = 0; i < m; ++i)
        {
            outA[start + i] = buf[2 * i];
            outB[start + i] = buf[2 * i + 1];
        }
    }
}

} // namespace vnx::engine
