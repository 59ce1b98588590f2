#pragma once

#include "engine/FirKernels.h"

// The kernel sets, one file each, compiled for their own instruction set only. The wider sets
// hand their short tails to a narrower one, and nothing here may pull in code that a file for a
// wider set would compile with its instructions (no inline helpers, no dynamic initialisation).
namespace vnx::engine::kernels
{

extern const FirKernels sse2Kernels;
extern const FirKernels avx2Kernels;
extern const FirKernels avx512Kernels;

// SSE2 set: exp in place (expInPlace), and levels in dB one element at a time (peakDb or rmsDb).
void expSse2 (double* x, int n);
void levelsDbScalar (const double* x, double* out, int n, bool rms);

// AVX2 set: the kernels the AVX-512 set reuses or hands its tails to.
float dotFloatAvx2 (const float* a, const float* b, uint32_t n);
void expAvx2 (double* x, int n);
int peakFeedAvx2 (const FeedConstants& c,
                  const double* P,
                  const double* crest,
                  int n,
                  double* g,
                  double* release,
                  double* at);
int kneeGainsAvx2 (const FeedConstants& c, const double* R, int n, double* g);
int mergeAvx2 (double* gains, const double* peak, const double* peakRight, const double* rms, int n, double factor);

} // namespace vnx::engine::kernels
