#pragma once

#include <cstdint>

namespace vnx::engine
{

// Instruction sets of the FIR and level kernels. Every set gives bit-identical results: each output lane
// sees the same products added in the same order; only how many lanes run at once differs.
enum class KernelSet
{
    sse2,
    avx2,
    avx512,
};

// The detector's settings that its feed passes read.
struct FeedConstants
{
    double slope, releaseTime, rate, attack, kneeStart, knee;
};

struct FirKernels
{
    // Two outputs of a FIR with shared taps over interleaved (left, right) frames, newest first:
    // out[0], out[1] from the frames at h, out[2], out[3] from the frames at h + 2 (one frame
    // older). Each output equals dotProductFrames(taps, h or h + 2, n); frames h[0 .. n] are read.
    void (*framesPair) (const double* taps, const double* h, uint32_t n, double* out);

    // Four outputs the same way: out[2 j], out[2 j + 1] from the frames at h + 2 j (j frames
    // older), each equal to dotProductFrames(taps, h + 2 j, n); frames h[0 .. n + 2] are read.
    void (*framesQuad) (const double* taps, const double* h, uint32_t n, double* out);

    // The result of dotProduct.
    double (*dot) (const double* a, const double* b, uint32_t n);

    // Single precision: the result of dotProductFloat.
    float (*dotFloat) (const float* a, const float* b, uint32_t n);

    // out[0] = dotFloat(a, b0, n), out[1] = dotFloat(a, b1, n) in one call.
    void (*dotFloatPair) (const float* a, const float* b0, const float* b1, uint32_t n, float* out);

    // out[i] = peakDb(x[i]) and out[i] = rmsDb(x[i]) for i < n.
    void (*peakDbs) (const double* x, double* out, int n);
    void (*rmsDbs) (const double* x, double* out, int n);

    // The result of expInPlace.
    void (*exps) (double* x, int n);

    // Leading parts of the detector's passes on wider lanes, each element as the SSE2 pass computes
    // it; each returns how many leading elements it wrote (the SSE2 set: none).
    int (*peakFeed) (const FeedConstants& c,
                     const double* P,
                     const double* crest,
                     int n,
                     double* g,
                     double* release,
                     double* at);
    int (*kneeGains) (const FeedConstants& c, const double* R, int n, double* g);
    int (*merge) (double* gains, const double* peak, const double* peakRight, const double* rms, int n, double factor);

    // The kernels of a set; a set the processor lacks falls back to sse2.
    static const FirKernels& of (KernelSet set);
    static bool available (KernelSet set);
    static KernelSet best();
};

} // namespace vnx::engine
