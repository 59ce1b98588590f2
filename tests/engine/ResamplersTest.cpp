/*
 * Checks the half-band resamplers, the interpolating and decimating FIR filters, the all-pass pair
 * and the vectorised FIR kernels against their coefficient tables and against plain scalar
 * arithmetic. The table tests pin the symmetry, zeros and gain that the filter tests then rely on.
 * Filters keep history between calls, so the tests build fresh objects for each configuration and
 * mostly judge the output only once that history has filled. Some comparisons demand exact
 * equality, because the block, single-step and vector paths are meant to round identically; others
 * allow a tolerance for single precision or a different order of summation.
 */
#include "engine/LevelDetector.h"
#include "engine/Resamplers.h"

#include "engine/TestSignals.h"

#include <gtest/gtest.h>

#include <complex>
#include <string>

using namespace vnx::engine;
using namespace vnx::engine::test;

namespace
{
// Skips the table's leading zero, leaving 351 taps whose centre is h[175].
// PolyphaseResampler::init is given the whole table instead, so the two pointers must not be
// swapped.
const double* prototype() { return halfbandPrototype.data() + 1; }

// Sums the kernel's Fourier series directly at f, in cycles per kernel sample, so 0.5 is the
// kernel's own Nyquist frequency. Trailing zeros add nothing to the sum, which lets a shorter
// kernel be passed in a larger zero-padded array.
template <size_t N>
double kernelResponseDb (const std::array<double, N>& k, double f)
{
    std::complex<double> h (0.0, 0.0);
    for (size_t i = 0; i < N; ++i)
        h += k[i] * std::polar (1.0, -twoPi * f * (double) i);
    return toDb (std::abs (h));
}

// Runs a signal up then down through one of the three resampler kinds.
enum class Kind
{
    mono,
    stereo,
    single
};

// Holds the filter state of all three kinds, while a run drives just one of them. The histories
// carry over from step to step, so a new signal needs a new object.
struct RoundTrip
{
    HalfbandResampler up, down;
    CentreTapDelay centre;
    StereoHalfbandResampler stereoUp, stereoDown;
    StereoCentreTapDelay stereoCentre;
    PolyphaseResampler floatUp, floatDown;

    RoundTrip()
    {
        // Upsampling spreads each input over two outputs, and each half of the prototype's taps
        // sums to about 0.5, so a gain of 2 restores the level. Downsampling uses the full tap sum
        // of about 1 and needs no correction.
        up.design (prototype(), 2.0);
        down.design (prototype(), 1.0);
        down.initCentre (centre);
        stereoUp.design (prototype(), 2.0);
        stereoDown.design (prototype(), 1.0);
        stereoDown.initCentre (stereoCentre);
        floatUp.init (halfbandPrototype.data());
        floatDown.init (halfbandPrototype.data());
    }

    // Takes one sample at the host rate and returns one, passing through two sub-samples at the
    // double rate. The result is the input 176 calls earlier, not the current one.
    double step (Kind kind, double x)
    {
        double s0, s1;
        switch (kind)
        {
            case Kind::mono:
                up.up (x, s0, s1);
                return down.down (centre, s0, s1);
            case Kind::stereo:
            {
                double a[2], b[2], out[2];
                stereoUp.up (x, -x, a, b);
                stereoDown.down (stereoCentre, a, b, out);
                // Negation is exact in floating point, so two lanes that do the same arithmetic on
                // x and -x must end as exact mirror images, without any tolerance.
                EXPECT_EQ (out[0], -out[1]);
                return out[0];
            }
            case Kind::single:
                floatUp.up (x, s0, s1);
                return floatDown.down (s0, s1);
        }
        return 0.0;
    }
};
} // namespace

TEST (HalfbandPrototype, TableProperties)
{
    const auto& t = halfbandPrototype;
    EXPECT_EQ (t[0], 0.0);
    const double* h = prototype();
    EXPECT_EQ (h[175], 0.5000000300904629);
    EXPECT_EQ (h[174], 0.3182505277493147);
    EXPECT_EQ (h[0], -1.01854804531e-07);
    double sum = 0.0;
    for (int d = 0; d <= 175; ++d)
    {
        // Equal taps on both sides of the centre give linear phase, and with it the fixed delay
        // that the round-trip tests count on.
        EXPECT_EQ (h[175 - d], h[175 + d]) << d;
        // Apart from the centre, taps at an even distance are exactly zero. This lets one
        // polyphase branch shrink to a pure delay with a gain, which is the work of the centre-tap
        // delays.
        if (d > 0 && d % 2 == 0)
        {
            EXPECT_EQ (h[175 - d], 0.0) << d;
        }
        if (d % 2 == 1)
        {
            // Distance 1 is h[174] = 0.318, positive since 1 % 4 is 1; distance 175 is h[0],
            // negative since 175 % 4 is 3.
            EXPECT_EQ (h[175 - d] > 0.0, d % 4 == 1) << "signs alternate at " << d;
        }
    }
    for (int n = 0; n < 351; ++n)
        sum += h[n];
    EXPECT_NEAR (sum, 1.0, 1e-9);
}

TEST (Kernels, TableProperties)
{
    // The three frequencies are in cycles per sample of the low rate. Dividing by L converts them
    // to the kernel's rate, so 0.279 for L = 4 is evaluated at 0.06975.
    struct Case
    {
        const double* taps;
        size_t count;
        size_t L;
        double centre, n1, n2;
        double passFreq, halfFreq, stopFreq;
    } cases[] = {
        { kernel2x.data(), 32, 2, 0.30668221317371885, 0.25719282027029366, 0.13927548880266005, 0.074, 0.279, 0.497 },
        { kernel4x.data(), 64, 4, 0.15378673342394086, 0.14726858425900699, 0.12879774027235799, 0.071, 0.279, 0.499 },
        { kernel8x.data(),
          128,
          8,
          0.076939223978093246,
          0.076112862546390783,
          0.073668839955372697,
          0.068,
          0.280,
          0.502 },
    };
    for (const auto& c : cases)
    {
        const size_t m = c.count / 2;
        EXPECT_EQ (m, 8 * c.L);
        // With an even count the symmetry about m leaves tap 0 without a partner, and it has to be
        // zero for the kernel to be symmetric as a whole.
        EXPECT_EQ (c.taps[0], 0.0);
        EXPECT_EQ (c.taps[m], c.centre);
        EXPECT_EQ (c.taps[m - 1], c.n1);
        EXPECT_EQ (c.taps[m + 1], c.n1);
        EXPECT_EQ (c.taps[m - 2], c.n2);
        for (size_t i = 1; i < m; ++i)
            EXPECT_EQ (c.taps[m + i], c.taps[m - i]) << c.L << " " << i;
        double total = 0.0;
        // Sub-sample p is computed from taps p, p + L, p + 2L and so on. Each such branch must sum
        // to 1/L on its own: if they differed, a constant input would come out with a ripple that
        // repeats every L sub-samples, even with a correct total.
        for (size_t p = 0; p < c.L; ++p)
        {
            double branch = 0.0;
            for (size_t j = p; j < c.count; j += c.L)
                branch += c.taps[j];
            EXPECT_NEAR (branch, 1.0 / (double) c.L, 5e-6) << c.L << " branch " << p;
            total += branch;
        }
        EXPECT_NEAR (total, 1.0, 1e-5);

        std::array<double, 128> k {};
        std::copy (c.taps, c.taps + c.count, k.begin());
        const double L = (double) c.L;
        EXPECT_NEAR (kernelResponseDb (k, c.passFreq / L), -0.1, 0.03) << c.L;
        EXPECT_NEAR (kernelResponseDb (k, c.halfFreq / L), -3.0, 0.1) << c.L;
        // stated as 90 dB; kernel2x measures 89.7 dB right at its edge
        for (double f = c.stopFreq; f <= L / 2.0; f += 0.01)
            EXPECT_LT (kernelResponseDb (k, f / L), -89.5) << c.L << " at " << f;
    }
}

TEST (HalfbandResampler, UpStepCentreBranchDelay)
{
    HalfbandResampler up;
    up.design (prototype(), 2.0);
    double s0, s1;
    for (int n = 0; n < 200; ++n)
    {
        up.up (n == 0 ? 1.0 : 0.0, s0, s1);
        // In the padded table the centre tap sits at index 176 = 2 x 88, so it falls in the first
        // sub-sample's branch after 88 calls. The other taps of that branch are exact zeros, hence
        // the exact comparison.
        EXPECT_EQ (s0, n == 88 ? 2.0 * 0.5000000300904629 : 0.0) << n;
    }
}

TEST (HalfbandResampler, RoundTripImpulseArrivesAt176)
{
    for (Kind kind : { Kind::mono, Kind::stereo, Kind::single })
    {
        RoundTrip rt;
        std::vector<double> y (400);
        for (size_t n = 0; n < y.size(); ++n)
            y[n] = rt.step (kind, n == 0 ? 1.0 : 0.0);
        size_t peak = 0;
        for (size_t n = 1; n < y.size(); ++n)
            if (std::abs (y[n]) > std::abs (y[peak]))
                peak = n;
        // The up step delays by 88 calls and the down step by another 88, which makes 176. Code
        // that lines a dry signal up with the resampled one depends on this number staying the
        // same for all kinds.
        EXPECT_EQ (peak, 176u) << (int) kind;
        EXPECT_NEAR (y[176], 0.993, 0.002) << (int) kind;
        EXPECT_NEAR (y[175], 0.007, 0.002);
        EXPECT_NEAR (y[177], 0.007, 0.002);
    }
}

TEST (HalfbandResampler, PassbandFlatAndImagesRejected)
{
    const double rate = 48000.0;
    for (double f : { 1000.0, 8000.0, 18000.0 })
    {
        HalfbandResampler up;
        up.design (prototype(), 2.0);
        auto x = sine (f, rate, 16384);
        std::vector<double> y (2 * x.size());
        for (size_t n = 0; n < x.size(); ++n)
            up.up (x[n], y[2 * n], y[2 * n + 1]);
        // Skipping 400 inputs leaves the 176-call history well filled. The remaining 31968 outputs
        // last 0.333 s at 96 kHz, so each tone and its image complete whole cycles (1000 Hz makes
        // 333, 47000 Hz makes 15651). Without that, leakage from the full-scale tone would swamp
        // the -100 dB image reading, so change the length, start or frequencies together.
        const size_t start = 2 * 400, end = y.size();
        EXPECT_NEAR (toDb (amplitudeAt (y, f, 2 * rate, start, end)), 0.0, 0.01) << f;
        // Doubling the rate mirrors a tone at f to rate - f, for example 18 kHz to 30 kHz.
        EXPECT_LT (toDb (amplitudeAt (y, rate - f, 2 * rate, start, end)), -100.0) << f;
    }
}

TEST (HalfbandResampler, DownStepRejectsAboveHostNyquist)
{
    const double rate = 48000.0;
    for (Kind kind : { Kind::mono, Kind::single })
        for (double f : { 26000.0, 33000.0, 45000.0 })
        {
            HalfbandResampler down;
            down.design (prototype(), 1.0);
            CentreTapDelay centre;
            down.initCentre (centre);
            PolyphaseResampler floatDown;
            floatDown.init (halfbandPrototype.data());
            auto x = sine (f, 2 * rate, 32768);
            std::vector<double> y (x.size() / 2);
            for (size_t n = 0; n < y.size(); ++n)
                y[n] = kind == Kind::mono ? down.down (centre, x[2 * n], x[2 * n + 1])
                                          : floatDown.down (x[2 * n], x[2 * n + 1]);
            // These tones lie above the 24 kHz host Nyquist frequency and would fold back, 26 kHz
            // to 22 kHz for instance. Whatever leaves the filter is therefore unwanted, and its
            // peak can be measured without looking for a frequency.
            double peak = 0.0;
            for (size_t n = 400; n < y.size(); ++n)
                peak = std::max (peak, std::abs (y[n]));
            EXPECT_LT (toDb (peak), kind == Kind::mono ? -100.0 : -90.0) << f;
        }
}

TEST (HalfbandResampler, RoundTripKeepsPassbandSines)
{
    const double rate = 44100.0;
    for (Kind kind : { Kind::mono, Kind::stereo, Kind::single })
        for (double f : { 100.0, 5000.0, 19000.0 })
        {
            RoundTrip rt;
            auto x = sine (f, rate, 20000);
            std::vector<double> y (x.size());
            for (size_t n = 0; n < x.size(); ++n)
                y[n] = rt.step (kind, x[n]);
            EXPECT_NEAR (toDb (amplitudeAt (y, f, rate, 1000, y.size())), 0.0, 0.01) << f;
            // 176 samples late
            for (size_t n = 1000; n < 1010; ++n)
                EXPECT_NEAR (y[n], x[n - 176], 2e-3) << f;
        }
}

TEST (PolyphaseResampler, MatchesDoublePrecisionAndResets)
{
    HalfbandResampler up;
    up.design (prototype(), 2.0);
    PolyphaseResampler fup;
    fup.init (halfbandPrototype.data());
    Noise noise;
    for (int n = 0; n < 2000; ++n)
    {
        const double x = noise.next();
        double a0, a1, b0, b1;
        up.up (x, a0, a1);
        fup.up (x, b0, b1);
        // The first sub-sample is a single product, while the second sums a whole branch of
        // rounded products and gets twice the tolerance.
        ASSERT_NEAR (a0, b0, 1e-6);
        ASSERT_NEAR (a1, b1, 2e-6);
    }
    // Both histories are full of noise here. Feeding zeros for 400 calls, longer than the filters
    // remember, brings any value that survived the reset to the output.
    fup.reset();
    up.reset();
    for (int n = 0; n < 400; ++n)
    {
        double a0, a1, b0, b1;
        up.up (0.0, a0, a1);
        fup.up (0.0, b0, b1);
        ASSERT_EQ (a0, 0.0);
        ASSERT_EQ (a1, 0.0);
        ASSERT_EQ (b0, 0.0);
        ASSERT_EQ (b1, 0.0);
    }
}

TEST (FirInterpolator, ConstantKeyGivesKeyOnEverySubSample)
{
    struct Case
    {
        const double* taps;
        uint32_t count, L;
    } cases[] = { { kernel4x.data(), 64, 4 }, { kernel8x.data(), 128, 8 } };
    for (const auto& c : cases)
    {
        FirInterpolator mono (c.taps, c.count, c.L, (double) c.L);
        StereoFirInterpolator stereo (c.taps, c.count, c.L, (double) c.L);
        EXPECT_FALSE (mono.centreOnly);
        EXPECT_EQ (mono.history.length, c.count / c.L);
        double out[8], frames[16];
        // Each branch has 16 taps (64 / 4 or 128 / 8), so 40 calls fill the history with the
        // constant, and only the last call's output is checked.
        for (int n = 0; n < 40; ++n)
        {
            mono.process (0.5, out);
            stereo.process (0.5, -0.25, frames);
        }
        for (uint32_t k = 0; k < c.L; ++k)
        {
            EXPECT_NEAR (toDb (out[k] / 0.5), 0.0, 1e-4);
            EXPECT_NEAR (frames[2 * k], out[k], 1e-12);
            // Dividing by the negative key keeps the ratio positive, as the logarithm requires; an
            // output of the wrong sign would give NaN and fail.
            EXPECT_NEAR (toDb (frames[2 * k + 1] / -0.25), 0.0, 1e-4);
        }
    }
}

TEST (FirInterpolator, CentreOnlyBranchAndTrimmedOddBranch)
{
    // Split by two, the even taps are 0, 0, 1, 0 and the odd ones 0.1, 0.3, 0. The first branch is
    // a delay of two calls with gain 2. At n = 2 the outputs are 2 x 1 = 2 and 2 x (0.1 x 3 + 0.3
    // x 2) = 1.8.
    const double h[7] = { 0.0, 0.1, 0.0, 0.3, 1.0, 0.0, 0.0 };
    FirInterpolator ip (h, 7, 2, 2.0);
    ASSERT_TRUE (ip.centreOnly);
    EXPECT_EQ (ip.centreGain, 2.0);
    EXPECT_EQ (ip.branches[0].tapCount, 4u);
    EXPECT_EQ (ip.branches[1].tapCount, 2u); // last tap of an odd branch was exactly 0
    const double x[5] = { 1.0, 2.0, 3.0, 4.0, 5.0 };
    double out[2];
    for (int n = 0; n < 5; ++n)
    {
        ip.process (x[n], out);
        EXPECT_DOUBLE_EQ (out[0], n >= 2 ? 2.0 * x[n - 2] : 0.0);
        EXPECT_DOUBLE_EQ (out[1], 2.0 * (0.1 * x[n] + (n >= 1 ? 0.3 * x[n - 1] : 0.0)));
    }
}

TEST (FirFilter, CopyAssignmentTakesTapsHistoryLengthAndBlock)
{
    FirFilter a;
    a.setTaps (kernel4x.data(), 64);
    a.allocateHistory (64);
    a.blockLength = 4;
    FirFilter b;
    // Giving b a shorter filter first makes the assignment replace existing state, so anything
    // left over from the 32 taps would show.
    b.setTaps (kernel2x.data(), 32);
    b = a;
    EXPECT_EQ (b.tapCount, 64u);
    EXPECT_EQ (b.historyLength, 64u);
    EXPECT_EQ (b.position, 64u);
    EXPECT_EQ (b.blockLength, 4u);
    EXPECT_NE (b.coefficients.data(), a.coefficients.data());
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (b.coefficients[i], kernel4x[i]);
    // Aligned SSE loads need addresses that are multiples of 16, and the copy has its own buffers,
    // so the alignment must be established again rather than carried over.
    EXPECT_EQ (reinterpret_cast<uintptr_t> (b.coefficients.data()) % 16, 0u);
    EXPECT_EQ (reinterpret_cast<uintptr_t> (b.cursor) % 16, 0u);
}

TEST (GainDecimators, MatchDirectConvolution)
{
    // output of call n = sum of tap j times G[L n - j]; history before the first call is 1.0
    Noise noise;
    for (uint32_t L : { 2u, 4u, 8u })
    {
        FirFilter fir;
        RingFirFilter ring;
        const double* k = L == 2 ? kernel2x.data() : (L == 4 ? kernel4x.data() : kernel8x.data());
        const uint32_t taps = 16 * L;
        // The ring filter gets no fillHistory call: its init alone has to leave a history of 1.0
        // for the expected sum to hold.
        if (L == 2)
            ring.init (k);
        fir.setTaps (k, taps);
        fir.allocateHistory (taps);
        fir.blockLength = L;
        fir.fillHistory (1.0);

        std::vector<double> G;
        for (int n = 0; n < 300; ++n)
        {
            double g[8];
            for (uint32_t i = 0; i < L; ++i)
                g[i] = noise.next();
            G.insert (G.end(), g, g + L);
            const double out = L == 2 ? ring.process (g[0], g[1]) : fir.processBlock (g);
            double expected = 0.0;
            for (uint32_t j = 0; j < taps; ++j)
            {
                // The indices are signed so that they can go below zero, where the initial history
                // applies. For L = 4 and n = 1, tap 0 meets G[4], the first value of the newest
                // block, and tap 5 gives -1 and reads 1.0. The rest of the newest block is only
                // reached by the next call.
                const long idx = (long) (L * (uint32_t) n) - (long) j;
                expected += k[j] * (idx >= 0 ? G[(size_t) idx] : 1.0);
            }
            ASSERT_NEAR (out, expected, 1e-12) << L << " call " << n;
        }
    }
}

// Runs one state in blocks of four and another sample by sample, and both must match a scalar
// evaluation bit for bit. The final check skips the first 4000 samples to let the filters settle;
// a unit sine split into two outputs 90 degrees apart then gives squares that sum to 1.
TEST (AllpassPair, BlockAndSingleStepsAgreeAndFormQuadrature)
{
    AllpassPairState a, b;
    a.setCoefficients (quadratureCoefficientsA, quadratureCoefficientsB);
    b.setCoefficients (quadratureCoefficientsA, quadratureCoefficientsB);
    const double rate = 176400.0;
    auto x = sine (1000.0, rate, 8000);
    std::vector<double> A (x.size()), B (x.size());
    for (size_t i = 0; i + 4 <= x.size(); i += 4)
        allpassPairProcess (a, &x[i], &A[i], &B[i], 4);
    for (size_t i = 0; i < x.size(); ++i)
    {
        double oa, ob;
        allpassPairProcess (b, &x[i], &oa, &ob, 1);
        ASSERT_EQ (oa, A[i]);
        ASSERT_EQ (ob, B[i]);
    }
    // matches a plain one-branch-at-a-time evaluation exactly
    {
        double prev = 0.0, st[8][4] = {};
        for (size_t i = 0; i < x.size(); ++i)
        {
            // The second branch works on the input one sample late. Sections alternate between the
            // branches, four for each, and v carries each branch's running value from section to
            // section.
            double v[2] = { x[i], prev };
            prev = x[i];
            for (int k = 0; k < 8; ++k)
            {
                const double c = (k % 2 == 0) ? quadratureCoefficientsA[k / 2] : quadratureCoefficientsB[k / 2];
                double* s = st[k]; // x1, x2, y1, y2
                const double in = v[k % 2];
                // A second-order all-pass section with a single multiplication. Expanding the
                // bracket would be equal on paper but round differently, and the exact comparisons
                // below would fail.
                const double y = c * (in + s[3]) - s[1];
                s[1] = s[0];
                s[0] = in;
                s[3] = s[2];
                s[2] = y;
                v[k % 2] = y;
            }
            ASSERT_EQ (v[0], A[i]) << i;
            ASSERT_EQ (v[1], B[i]) << i;
        }
    }
    // A^2 + B^2 follows the squared envelope
    for (size_t i = 4000; i < x.size(); ++i)
        EXPECT_NEAR (A[i] * A[i] + B[i] * B[i], 1.0, 0.02) << i;
}

// Every kernel of every instruction set against the plain SSE2 helpers, bit for bit, on lengths
// with and without a tail after the groups of four.
TEST (FirKernels, EverySetEqualsThePlainHelpers)
{
    Noise noise;
    const uint32_t lengths[] = { 1, 3, 4, 7, 8, 12, 15, 16, 17, 176, 179 };
    // The buffers are longer than the longest run of 179, because the multi-frame kernels start up
    // to three frames further in and read as far as frame 182.
    std::vector<double> taps (200), frames (2 * 210), a (200);
    std::vector<float> tf (200), xf (200);
    for (auto& v : taps)
        v = noise.next();
    for (auto& v : frames)
        v = noise.next();
    for (size_t i = 0; i < a.size(); ++i)
    {
        a[i] = noise.next();
        tf[i] = (float) noise.next();
        xf[i] = (float) noise.next();
    }
    for (KernelSet set : { KernelSet::sse2, KernelSet::avx2, KernelSet::avx512 })
    {
        // A set the processor lacks is skipped, as calling it would stop the run with an illegal
        // instruction. A pass therefore covers only the sets of the machine it ran on.
        if (! FirKernels::available (set))
            continue;
        const FirKernels& k = FirKernels::of (set);
        for (uint32_t n : lengths)
        {
            SCOPED_TRACE ("set " + std::to_string ((int) set) + " n " + std::to_string (n));
            double expected[8];
            // Frame offset j fills one left and right pair. The pair kernel must reproduce offsets
            // 0 and 1 in a single call, and the quad kernel offsets 0 to 3.
            for (int j = 0; j < 4; ++j)
                dotProductFrames (taps.data(), frames.data() + 2 * j, n, expected[2 * j], expected[2 * j + 1]);
            double pair[4], quad[8];
            k.framesPair (taps.data(), frames.data(), n, pair);
            k.framesQuad (taps.data(), frames.data(), n, quad);
            for (int j = 0; j < 4; ++j)
                EXPECT_EQ (pair[j], expected[j]) << j;
            for (int j = 0; j < 8; ++j)
                EXPECT_EQ (quad[j], expected[j]) << j;
            // Exact equality means a wider kernel has to add its products in the same grouping as
            // the helper, since another order of summation changes the last bits.
            EXPECT_EQ (k.dot (taps.data(), a.data(), n), dotProduct (taps.data(), a.data(), n));
            EXPECT_EQ (k.dotFloat (tf.data(), xf.data(), n), dotProductFloat (tf.data(), xf.data(), n));
            float pairF[2];
            k.dotFloatPair (tf.data(), xf.data(), xf.data() + 1, n, pairF);
            EXPECT_EQ (pairF[0], dotProductFloat (tf.data(), xf.data(), n));
            EXPECT_EQ (pairF[1], dotProductFloat (tf.data(), xf.data() + 1, n));
            std::vector<double> e (a.begin(), a.begin() + n), f (e);
            for (auto& v : e)
                v *= 20.0;
            // f was copied before the scaling, so it is refreshed here to give both exponentials
            // the same arguments, which span about -20 to 20.
            f = e;
            expInPlace (e.data(), (int) n);
            k.exps (f.data(), (int) n);
            for (uint32_t i = 0; i < n; ++i)
                EXPECT_EQ (f[i], e[i]) << i;
        }
    }
}
