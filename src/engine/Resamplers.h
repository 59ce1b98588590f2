#pragma once

#include "engine/DspCommon.h"

#include <array>
#include <cstring>
#include <vector>

namespace vnx::engine
{

// 352 doubles: entry 0 is 0, entries 1..351 the 351-tap halfband low-pass (centre at entry 176).
extern const std::array<double, 352> halfbandPrototype;
constexpr uint32_t halfbandLength = 351;
constexpr uint32_t halfbandTaps = 176;

// n most recent values contiguous at cursor[position .. position + n - 1], newest first.
struct DoubledHistory
{
    AlignedBlock<double> block;
    double* cursor = nullptr;
    uint32_t length = 0;
    uint32_t position = 0;

    void allocate (uint32_t n);
    void clear();
    inline void push (double v)
    {
        if (position == 0)
        {
            std::memcpy (cursor + length, cursor, length * sizeof (double));
            position = length;
        }
        cursor[--position] = v;
    }
    const double* recent() const { return cursor + position; }
};

// The same on (left, right) frames.
struct StereoDoubledHistory
{
    AlignedBlock<double> block;
    double* cursor = nullptr; // frame 0
    uint32_t length = 0;
    uint32_t position = 0;

    void allocate (uint32_t n);
    void clear();
    inline void push (double left, double right)
    {
        if (position == 0)
        {
            std::memcpy (cursor + 2 * length, cursor, 2 * length * sizeof (double));
            position = length;
        }
        --position;
        cursor[2 * position] = left;
        cursor[2 * position + 1] = right;
    }
    const double* recent() const { return cursor + 2 * position; }
};

// One FIR with its own doubled history.
struct FirFilter
{
    AlignedBlock<double> coefficients;
    double* cursor = nullptr;
    AlignedBlock<double> history;
    uint32_t historyLength = 0;
    uint32_t position = 0;
    uint32_t tapCount = 0;
    uint32_t blockLength = 0;

    FirFilter() = default;
    FirFilter (const FirFilter& other) { *this = other; }
    FirFilter& operator= (const FirFilter& other);

    void setTaps (const double* taps, uint32_t count);
    void allocateHistory (uint32_t n);
    void fillHistory (double value);

    // Gain decimator: writes blockLength values below the write position (newest lowest) and
    // returns the sum of tap j times the history starting at the first of them. A caller that
    // knows that sum (the same window as before) hands it in as known.
    inline double processBlock (const double* values, const double* known = nullptr, DotProduct dot = dotProduct)
    {
        const uint32_t L = blockLength;
        double* base = cursor + position;
        for (uint32_t k = 0; k < L; ++k)
            base[-1 - (int) k] = values[k];
        const double out = known != nullptr ? *known : dot (coefficients.data(), base - 1, tapCount);
        if (position >= L)
        {
            position -= L;
        }
        else
        {
            std::memmove (cursor + historyLength, base - L, historyLength * sizeof (double));
            position = historyLength;
        }
        return out;
    }
};

// Shared taps, (left, right) frames in the history.
struct StereoFirFilter
{
    AlignedBlock<double> coefficients;
    double* cursor = nullptr;
    AlignedBlock<double> history;
    uint32_t historyLength = 0;
    uint32_t position = 0;
    uint32_t tapCount = 0;
    uint32_t blockLength = 0;

    StereoFirFilter() = default;
    StereoFirFilter (const StereoFirFilter& other) { *this = other; }
    StereoFirFilter& operator= (const StereoFirFilter& other);

    void setTaps (const double* taps, uint32_t count);
    void allocateHistory (uint32_t n);
};

// Completes a one-channel down-sampler: the centre branch and one sample of output delay.
struct CentreTapDelay
{
    AlignedBlock<double> ring;
    uint32_t ringLength = 0;
    uint32_t ringPosition = 0;
    double centreGain = 0.0;
    double outputRegister = 0.0;

    void reset();
};

struct StereoCentreTapDelay
{
    AlignedBlock<double> ring; // frames
    uint32_t ringLength = 0;
    uint32_t ringPosition = 0;
    double centreGain = 0.0;
    double outputRegister[2] = { 0.0, 0.0 };

    void reset();
};

// 2x halfband up/down-sampler, double precision.
struct HalfbandResampler
{
    std::vector<double> prototype;
    FirFilter taps;
    DoubledHistory history;
    double centreGain = 0.0;

    void design (const double* prototypeTaps, double gain);
    void reset() { history.clear(); }
    void initCentre (CentreTapDelay& centre) const;

    inline void up (double x, double& sub0, double& sub1, DotProduct dot = dotProduct)
    {
        history.push (x);
        const double* h = history.recent();
        sub0 = centreGain * h[halfbandTaps / 2];
        sub1 = dot (taps.coefficients.data(), h, halfbandTaps);
    }

    // zeroHistory: the caller knows that the history holds zeros only (the sum is then +0).
    inline double
        down (CentreTapDelay& centre, double w0, double w1, bool zeroHistory = false, DotProduct dot = dotProduct)
    {
        const double delayed = centre.ring[centre.ringPosition];
        centre.ring[centre.ringPosition] = w0;
        if (++centre.ringPosition == centre.ringLength)
            centre.ringPosition = 0;
        history.push (w1);
        const double f = zeroHistory ? 0.0 : dot (taps.coefficients.data(), history.recent(), halfbandTaps);
        const double y = centre.centreGain * delayed + f;
        const double out = centre.outputRegister;
        centre.outputRegister = y;
        return out;
    }
};

struct StereoHalfbandResampler
{
    std::vector<double> prototype;
    FirFilter taps;
    StereoDoubledHistory history;
    double centreGain = 0.0;

    void design (const double* prototypeTaps, double gain);
    void reset() { history.clear(); }
    void initCentre (StereoCentreTapDelay& centre) const;

    // sub0 and sub1 are (left, right) frames
    inline void up (double left, double right, double* sub0, double* sub1)
    {
        history.push (left, right);
        const double* h = history.recent();
        sub0[0] = centreGain * h[2 * (halfbandTaps / 2)];
        sub0[1] = centreGain * h[2 * (halfbandTaps / 2) + 1];
        dotProductFrames (taps.coefficients.data(), h, halfbandTaps, sub1[0], sub1[1]);
    }

    // zeroHistory: the caller knows that the history holds zeros only (the sums are then +0).
    inline void
        down (StereoCentreTapDelay& centre, const double* w0, const double* w1, double* out, bool zeroHistory = false)
    {
        double* slot = centre.ring.data() + 2 * centre.ringPosition;
        const double dl = slot[0], dr = slot[1];
        slot[0] = w0[0];
        slot[1] = w0[1];
        if (++centre.ringPosition == centre.ringLength)
            centre.ringPosition = 0;
        history.push (w1[0], w1[1]);
        double fl = 0.0, fr = 0.0;
        if (! zeroHistory)
            dotProductFrames (taps.coefficients.data(), history.recent(), halfbandTaps, fl, fr);
        out[0] = centre.outputRegister[0];
        out[1] = centre.outputRegister[1];
        centre.outputRegister[0] = centre.centreGain * dl + fl;
        centre.outputRegister[1] = centre.centreGain * dr + fr;
    }
};

// Single-precision 2x resampler (Eco main path).
struct PolyphaseResampler
{
    float fillValue = 0.0f;
    uint32_t tapCount = 176;
    uint32_t ringLength = 352;
    uint32_t historyLength = 352;
    uint32_t centreOffset = 176;
    float centreTap = 0.0f;
    AlignedBlock<float> taps;
    AlignedBlock<float> history;
    AlignedBlock<float> ring;
    int32_t historyPosition = 0;
    int32_t ringPosition = 0;

    // table: the 352-entry table with its leading zero
    void init (const double* table);
    void reset();

    // up in two halves around its dot product, so that two resamplers can share one kernel call:
    // upBegin returns the history the dot product reads, upEnd takes its result.
    inline const float* upBegin (double x, double& sub0)
    {
        const float v = (float) (x + x);
        float* h = history.data();
        float* r = ring.data();
        h[historyPosition] = v;
        h[historyPosition + (int32_t) tapCount] = v;
        r[ringPosition] = v;
        r[ringPosition + (int32_t) ringLength] = v;
        sub0 = (double) (centreTap * r[ringPosition + (int32_t) centreOffset]);
        ringPosition = ringPosition == 0 ? (int32_t) ringLength - 1 : ringPosition - 1;
        r[ringPosition] = 0.0f;
        r[ringPosition + (int32_t) ringLength] = 0.0f;
        return h + historyPosition;
    }

    inline void upEnd (float f, double& sub1)
    {
        sub1 = (double) (f + centreTap * ring[(size_t) (ringPosition + (int32_t) centreOffset)]);
        historyPosition = historyPosition == 0 ? (int32_t) tapCount - 1 : historyPosition - 1;
        ringPosition -= 1;
    }

    inline void up (double x, double& sub0, double& sub1, DotProductFloat dot = dotProductFloat)
    {
        const float* window = upBegin (x, sub0);
        upEnd (dot (taps.data(), window, tapCount), sub1);
    }

    // down in two halves the same way; the dot product reads the history before downEnd's step.
    inline const float* downBegin (double w0)
    {
        float* r = ring.data();
        const float v0 = (float) w0;
        r[ringPosition] = v0;
        r[ringPosition + (int32_t) ringLength] = v0;
        return history.data() + historyPosition;
    }

    inline double downEnd (float f, double w1)
    {
        float* h = history.data();
        float* r = ring.data();
        const float c = centreTap * r[ringPosition + (int32_t) centreOffset];
        historyPosition = historyPosition == 0 ? (int32_t) tapCount - 1 : historyPosition - 1;
        const float v1 = (float) w1;
        h[historyPosition] = v1;
        h[historyPosition + (int32_t) tapCount] = v1;
        ringPosition = ringPosition == 0 ? (int32_t) ringLength - 1 : ringPosition - 1;
        r[ringPosition] = v1;
        r[ringPosition + (int32_t) ringLength] = v1;
        ringPosition -= 1;
        return (double) (f + c);
    }

    // zeroHistory: the caller knows that the history holds zeros only (the sum is then +0).
    inline double down (double w0, double w1, bool zeroHistory = false, DotProductFloat dot = dotProductFloat)
    {
        const float* window = downBegin (w0);
        const float f = zeroHistory ? 0.0f : dot (taps.data(), window, tapCount);
        return downEnd (f, w1);
    }
};

// Polyphase interpolator by L; branch p holds taps p, p + L, ... times the gain.
struct FirInterpolator
{
    std::vector<FirFilter> branches;
    DoubledHistory history;
    bool centreOnly = true;
    double centreGain = 0.0;

    FirInterpolator (const double* taps, uint32_t count, uint32_t factor, double gain);
    void reset() { history.clear(); }

    inline void process (double x, double* out)
    {
        if (history.length > 0)
            history.push (x);
        const double* h = history.recent();
        const size_t L = branches.size();
        size_t first = 0;
        if (centreOnly)
        {
            out[0] = centreGain * h[branches[0].tapCount / 2];
            first = 1;
        }
        for (size_t p = first; p < L; ++p)
            out[p] = dotProduct (branches[p].coefficients.data(), h, branches[p].tapCount);
    }
};

struct StereoFirInterpolator
{
    std::vector<StereoFirFilter> branches;
    StereoDoubledHistory history;
    bool centreOnly = true;
    double centreGain = 0.0;

    StereoFirInterpolator (const double* taps, uint32_t count, uint32_t factor, double gain);
    void reset() { history.clear(); }

    // out: factor (left, right) frames
    inline void process (double left, double right, double* out)
    {
        if (history.length > 0)
            history.push (left, right);
        const double* h = history.recent();
        const size_t L = branches.size();
        size_t first = 0;
        if (centreOnly)
        {
            const uint32_t m = branches[0].tapCount / 2;
            out[0] = centreGain * h[2 * m];
            out[1] = centreGain * h[2 * m + 1];
            first = 1;
        }
        for (size_t p = first; p < L; ++p)
            dotProductFrames (branches[p].coefficients.data(), h, branches[p].tapCount, out[2 * p], out[2 * p + 1]);
    }
};

// Two allpass branches in quadrature. Stage pair k holds branch A's stage k in lane 0 and
// branch B's stage k in lane 1 (A1, B1, A2, B2, ...), so both branches run side by side.
struct AllpassStagePair
{
    alignas (16) double x1[2] = { 0.0, 0.0 };
    alignas (16) double x2[2] = { 0.0, 0.0 };
    alignas (16) double y1[2] = { 0.0, 0.0 };
    alignas (16) double y2[2] = { 0.0, 0.0 };
    alignas (16) double c[2] = { 0.0, 0.0 };
};

struct AllpassPairState
{
    double previousInput = 0.0;
    AllpassStagePair stages[4];

    void setCoefficients (const double* branchA, const double* branchB)
    {
        for (int k = 0; k < 4; ++k)
        {
            stages[k].c[0] = branchA[k];
            stages[k].c[1] = branchB[k];
        }
    }
    void clearState()
    {
        previousInput = 0.0;
        for (auto& s : stages)
            s.x1[0] = s.x1[1] = s.x2[0] = s.x2[1] = s.y1[0] = s.y1[1] = s.y2[0] = s.y2[1] = 0.0;
    }
};

void allpassPairProcess (AllpassPairState& state, const double* in, double* outA, double* outB, int n);

} // namespace vnx::engine
