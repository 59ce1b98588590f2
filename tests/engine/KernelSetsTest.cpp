// Every kernel of each wider instruction set against the SSE2 set, bit for bit, over every length
// from 0 to 67 and with the inputs one element off their usual alignment: the lengths run every
// tail of the groups of two, four and eight lanes, which the whole-engine comparison may not reach.
#include "engine/FirKernels.h"

#include "engine/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vnx::engine::test
{
namespace
{

    constexpr int maxLength = 67;
    constexpr double untouched = -12345.0; // in every output slot a kernel must not write

    // Inputs long enough for the farthest read (framesQuad reads frames h[0 .. n + 2]).
    struct KernelInputs
    {
        std::vector<double> taps, frames, signal, levels, crest;
        std::vector<float> tapsF, signalF;

        KernelInputs()
        {
            Noise noise;
            const size_t n = 2 * (maxLength + 8);
            for (auto* v : { &taps, &frames, &signal, &levels, &crest })
                v->resize (n);
            tapsF.resize (n);
            signalF.resize (n);
            for (size_t i = 0; i < n; ++i)
            {
                taps[i] = noise.next();
                frames[i] = noise.next();
                // levels in dB across the knee, and a few exact repeats for the merge's equal case
                levels[i] = i % 11 == 3 ? -20.0 : -40.0 + 40.0 * noise.next();
                crest[i] = 6.0 + 6.0 * noise.next();
                tapsF[i] = (float) noise.next();
                signalF[i] = (float) noise.next();
                // magnitudes from below the level floor to loud, and both signs
                const double u = noise.next();
                signal[i] = i % 13 == 5 ? 0.0 : (i % 17 == 2 ? 1e-9 : u * std::pow (10.0, 3.0 * noise.next()));
            }
        }
    };

    // One kernel call: its outputs for length n with inputs starting at offset.
    using KernelCall = std::function<std::vector<double> (const FirKernels&, const KernelInputs&, int n, int offset)>;

    struct KernelCase
    {
        const char* name;
        KernelCall call;
        bool widePass; // a leading part only; the SSE2 set computes none of it
    };

    std::vector<double> outputs (int count) { return std::vector<double> ((size_t) count, untouched); }

    const FeedConstants feed { 0.75, 17.0, 96000.0, 0.9993, -30.0, 6.0 };

    const KernelCase kernelCases[] = {
        { "framesPair",
          [] (const FirKernels& k, const KernelInputs& in, int n, int o)
          {
              auto out = outputs (4 + 2);
              k.framesPair (in.taps.data() + o, in.frames.data() + o, (uint32_t) n, out.data());
              return out;
          },
          false },
        { "framesQuad",
          [] (const FirKernels& k, const KernelInputs& in, int n, int o)
          {
              auto out = outputs (8 + 2);
              k.framesQuad (in.taps.data() + o, in.frames.data() + o, (uint32_t) n, out.data());
              return out;
          },
          false },
        { "dot",
          [] (const FirKernels& k, const KernelInputs& in, int n, int o)
          { return std::vector<double> { k.dot (in.taps.data() + o, in.signal.data() + o, (uint32_t) n) }; },
          false },
        { "dotFloat",
          [] (const FirKernels& k, const KernelInputs& in, int n, int o) {
              return std::vector<double> { (double) k.dotFloat (
                  in.tapsF.data() + o, in.signalF.data() + o, (uint32_t) n) };
          },
          false },
        { "dotFloatPair",
          [] (const FirKernels& k, const KernelInputs& in, int n, int o)
          {
              float out[3] = { 0.0f, 0.0f, -1.0f };
              k.dotFloatPair (in.tapsF.data() + o, in.signalF.data() + o, in.signalF.data() + o + 1, (uint32_t) n, out);
              return std::vector<double> { (double) out[0], (double) out[1], (double) out[2] };
          },
          false },
        { "peakDbs",
          [] (const FirKernels& k, const KernelInputs& in, int n, int o)
          {
              auto out = outputs (n + 2);
              k.peakDbs (in.signal.data() + o, out.data() + o, n);
              return out;
          },
          false },
        { "rmsDbs",
          [] (const FirKernels& k, const KernelInputs& in, int n, int o)
          {
              std::vector<double> squares (in.signal.size());
              for (size_t i = 0; i < squares.size(); ++i)
                  squares[i] = in.signal[i] * in.signal[i];
              auto out = outputs (n + 2);
              k.rmsDbs (squares.data() + o, out.data() + o, n);
              return out;
          },
          false },
        { "exps",
          [] (const FirKernels& k, const KernelInputs& in, int n, int o)
          {
              auto x = outputs (n + 2);
              for (int i = 0; i < n; ++i) // both clamps and the range between
                  x[(size_t) (i + o)] = i % 9 == 4 ? 800.0 * in.taps[(size_t) i] : 30.0 * in.taps[(size_t) i];
              k.exps (x.data() + o, n);
              return x;
          },
          false },
        { "peakFeed",
          [] (const FirKernels& k, const KernelInputs& in, int n, int o)
          {
              auto g = outputs (n + 2), release = outputs (n + 2), at = outputs (n + 2);
              const int written = k.peakFeed (
                  feed, in.levels.data() + o, in.crest.data() + o, n, g.data() + o, release.data() + o, at.data() + o);
              g.insert (g.end(), release.begin(), release.end());
              g.insert (g.end(), at.begin(), at.end());
              g.push_back (written);
              return g;
          },
          true },
        { "kneeGains",
          [] (const FirKernels& k, const KernelInputs& in, int n, int o)
          {
              auto g = outputs (n + 2);
              g.push_back (k.kneeGains (feed, in.levels.data() + o, n, g.data() + o));
              return g;
          },
          true },
        { "merge",
          [] (const FirKernels& k, const KernelInputs& in, int n, int o)
          {
              auto single = outputs (n + 2), linked = outputs (n + 2);
              const double* peak = in.levels.data() + o;
              const double* rms = in.levels.data() + o + 3;
              const int a = k.merge (single.data() + o, peak, nullptr, rms, n, 0.1151292546497023);
              const int b = k.merge (linked.data() + o, peak, in.levels.data() + o + 7, rms, n, 0.1151292546497023);
              single.insert (single.end(), linked.begin(), linked.end());
              single.push_back (a);
              single.push_back (b);
              return single;
          },
          true },
    };

    bool sameBits (const std::vector<double>& a, const std::vector<double>& b)
    {
        return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (double)) == 0;
    }

    class KernelSetTable : public ::testing::TestWithParam<KernelSet>
    {
    };

    TEST_P (KernelSetTable, EveryKernelEqualsTheSse2SetForEveryLength)
    {
        const KernelSet set = GetParam();
        if (! FirKernels::available (set))
            GTEST_SKIP() << "this processor lacks the instruction set";

        const KernelInputs in;
        const FirKernels& sse2 = FirKernels::of (KernelSet::sse2);
        const FirKernels& avx2 = FirKernels::of (KernelSet::avx2);
        const FirKernels& wide = FirKernels::of (set);
        for (const KernelCase& c : kernelCases)
            for (int offset : { 0, 1 })
                for (int n = 0; n <= maxLength; ++n)
                {
                    SCOPED_TRACE (std::string (c.name) + " n " + std::to_string (n) + " offset "
                                  + std::to_string (offset));
                    const std::vector<double> got = c.call (wide, in, n, offset);
                    if (! c.widePass)
                    {
                        EXPECT_TRUE (sameBits (got, c.call (sse2, in, n, offset)));
                        continue;
                    }
                    // The SSE2 set leaves the whole pass to the detector's two-lane loop (compared through
                    // the engine in BlockEngine.EveryKernelSetGivesTheSameOutput); every wider set writes
                    // the same leading groups of four, bit for bit, and no slot past them.
                    EXPECT_EQ (c.call (sse2, in, n, offset).back(), 0.0);
                    EXPECT_TRUE (sameBits (got, c.call (avx2, in, n, offset)));
                    for (size_t i = (size_t) (offset + n - n % 4); i < (size_t) (n + 2); ++i)
                        EXPECT_EQ (got[i], untouched) << i;
                    EXPECT_EQ (got.back(), (double) (n - n % 4));
                }
    }

    INSTANTIATE_TEST_SUITE_P (WiderSets,
                              KernelSetTable,
                              ::testing::Values (KernelSet::avx2, KernelSet::avx512),
                              [] (const ::testing::TestParamInfo<KernelSet>& info) {
                                  return info.param == KernelSet::avx2 ? std::string ("Avx2") : std::string ("Avx512");
                              });

} // namespace
} // namespace vnx::engine::test
