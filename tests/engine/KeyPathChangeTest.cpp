// Changes of the side-chain key path's settings (high-pass frequency and slope, stereo difference,
// balance) under a fast attack, where the gain follows the key's level within a few frames: each
// reaches the output over the output controls' ramp, measured against an ideal linear crossfade
// between the two steady outputs.
#include "engine/CompressorEngine.h"
#include "engine/EngineTestAccess.h"

#include "engine/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <xmmintrin.h>

using namespace vnx::engine;
using namespace vnx::engine::test;

namespace
{
using Change = std::function<void (CompressorEngine&)>;

double slopeGain (double dbPerOctave) { return std::pow (10.0, dbPerOctave / 20.0); }

// Threshold -20 dB, Ratio 4, Attack 0.02 ms, the key path at the controls' defaults (90 Hz,
// 6 dB per octave, Stereo Diff 60 %, balance centred).
void fastBase (CompressorEngine& e)
{
    e.setThreshold (-20.0);
    e.setRatio (4.0, 1.4 / 4.0 - 0.2);
    e.setAttack (0.02);
    e.setKeyHighPass (90.0, slopeGain (6.0));
    e.setKeyStereoDiff (0.6);
    e.setKeyBalance (0.5);
}

// The second setting arrives in steps, one every 32 frames from the change on.
struct Row
{
    const char* name;
    bool mono;
    Change first;
    std::vector<Change> steps;
    void second (CompressorEngine& e) const
    {
        for (const auto& step : steps)
            step (e);
    }
};

Change then (Change a, Change b)
{
    return [a, b] (CompressorEngine& e)
    {
        a (e);
        b (e);
    };
}

const Change hp25 = [] (CompressorEngine& e) { e.setKeyHighPass (25.0, slopeGain (6.0)); };
const Change hp500 = [] (CompressorEngine& e) { e.setKeyHighPass (500.0, slopeGain (6.0)); };

const Row rows[] = {
    { "SC HP Freq 25 to 500 Hz", false, then (fastBase, hp25), { hp500 } },
    { "SC HP Freq 500 to 25 Hz", false, then (fastBase, hp500), { hp25 } },
    { "SC HP Slope Flat to 18 dB",
      false,
      then (fastBase, [] (CompressorEngine& e) { e.setKeyHighPass (90.0, 1.0); }),
      { [] (CompressorEngine& e) { e.setKeyHighPass (90.0, slopeGain (18.0)); } } },
    { "SC HP Slope 18 dB to Flat",
      false,
      then (fastBase, [] (CompressorEngine& e) { e.setKeyHighPass (90.0, slopeGain (18.0)); }),
      { [] (CompressorEngine& e) { e.setKeyHighPass (90.0, 1.0); } } },
    { "SC Stereo Diff 60 to 0 %", false, fastBase, { [] (CompressorEngine& e) { e.setKeyStereoDiff (0.0); } } },
    { "SC Stereo Diff 0 to 100 %",
      false,
      then (fastBase, [] (CompressorEngine& e) { e.setKeyStereoDiff (0.0); }),
      { [] (CompressorEngine& e) { e.setKeyStereoDiff (1.0); } } },
    { "SC Stereo Bal Center to Left 60", false, fastBase, { [] (CompressorEngine& e) { e.setKeyBalance (0.2); } } },
    { "SC Stereo Bal Right 100 to Left 100",
      false,
      then (fastBase, [] (CompressorEngine& e) { e.setKeyBalance (1.0); }),
      { [] (CompressorEngine& e) { e.setKeyBalance (0.0); } } },
    { "SC HP Freq, Slope, Diff and Bal one per 32 frames",
      false,
      then (fastBase,
            [] (CompressorEngine& e)
            {
                e.setKeyHighPass (500.0, slopeGain (18.0));
                e.setKeyStereoDiff (0.0);
            }),
      { [] (CompressorEngine& e) { e.setKeyHighPass (25.0, slopeGain (18.0)); },
        [] (CompressorEngine& e) { e.setKeyHighPass (25.0, 1.0); },
        [] (CompressorEngine& e) { e.setKeyStereoDiff (1.0); },
        [] (CompressorEngine& e) { e.setKeyBalance (0.0); } } },
    { "SC HP Freq 500 to 25 Hz, one channel", true, then (fastBase, hp500), { hp25 } },
};

constexpr double settleSeconds = 0.3, afterSeconds = 0.15;

struct ScopedFlushToZero
{
    unsigned saved = _mm_getcsr();
    ScopedFlushToZero() { _mm_setcsr (saved | 0x8040); }
    ~ScopedFlushToZero() { _mm_setcsr (saved); }
};

// A 220 Hz sine at -6 dBFS on the left, the same 2 radians later on the right (a side signal for
// the stereo difference and the balance to work on), through the block path in blocks of the
// sizes given (cycled, each also ending at multiples of 32); the row's first setting, and its steps
// from frame `at` on (none when `at` is negative; all from the start with `secondFromStart`). The
// one-channel rows run the left channel with the right one as the companion. Both channels one
// after the other.
std::vector<double> render (double rate,
                            const Row& row,
                            long at,
                            const std::vector<int>& sizes,
                            bool secondFromStart = false,
                            int32_t* latency = nullptr,
                            double after = afterSeconds)
{
    CompressorEngine e;
    e.prepare (rate);
    row.first (e);
    if (secondFromStart)
        row.second (e);
    e.reset();
    if (latency != nullptr)
        *latency = e.latencySamples();
    const size_t n = (size_t) ((settleSeconds + after) * rate);
    auto left = sine (220.0, rate, n, 0.5);
    auto right = sine (220.0, rate, n, 0.5, 2.0);
    size_t start = 0;
    for (size_t k = 0; start < n; ++k)
    {
        size_t end = std::min<size_t> (start + (size_t) sizes[k % sizes.size()], n);
        end = std::min (end, (start / 32 + 1) * 32);
        const long step = at >= 0 && (long) start >= at ? ((long) start - at) / 32 : -1;
        if (step >= 0 && step < (long) row.steps.size() && (long) start == at + 32 * step)
            row.steps[(size_t) step](e);
        if (row.mono)
            e.processBlockMono (left.data() + start, right.data() + start, nullptr, (int) (end - start), false);
        else
            e.processBlockStereo (left.data() + start, right.data() + start, nullptr, nullptr, (int) (end - start));
        start = end;
    }
    left.insert (left.end(), right.begin(), right.end());
    return left;
}

// The largest second difference over [from, to) of both channels.
double largestSecondDifference (const std::vector<double>& x, size_t from, size_t to)
{
    const size_t half = x.size() / 2;
    double worst = 0.0;
    for (size_t offset : { (size_t) 0, half })
        for (size_t i = std::max<size_t> (from, 1); i + 1 < std::min (to, half); ++i)
        {
            const size_t j = offset + i;
            worst = std::max (worst, std::abs (x[j + 1] - 2.0 * x[j] + x[j - 1]));
        }
    return worst;
}

} // namespace

// Every row at 44.1, 48 and 192 kHz in blocks of 1, 32 and random sizes: the output's largest
// second difference around the change within 2.5 times that of an ideal 10 ms linear crossfade
// between the outputs of engines that kept either setting.
TEST (KeyPathChanges, UnderAFastAttackCrossfadeLikeTheIdealRamp)
{
    const ScopedFlushToZero ftz;
    for (double rate : { 44100.0, 48000.0, 192000.0 })
    {
        // on a multiple of 32 frames where the sine peaks
        const auto phase = [rate] (long frame) { return std::abs (std::sin (twoPi * 220.0 * (double) frame / rate)); };
        long at = (long) (settleSeconds * rate) / 32 * 32;
        for (long c = at; c < (long) ((settleSeconds + 0.05) * rate); c += 32)
            if (phase (c) > phase (at))
                at = c;
        const int ramp = (int) std::lround (CompressorEngine::bypassRampSeconds * rate);
        for (const auto& row : rows)
        {
            int32_t latency = 0;
            const auto keptFirst = render (rate, row, -1, { 32 }, false, &latency);
            const auto keptSecond = render (rate, row, -1, { 32 }, true);
            const size_t from = (size_t) at - 32, to = (size_t) at + (size_t) latency + (size_t) ramp
                                                       + 32 * row.steps.size() + (size_t) (0.03 * rate);
            const size_t half = keptFirst.size() / 2;
            std::vector<double> ideal (keptFirst.size());
            for (size_t i = 0; i < ideal.size(); ++i)
            {
                const double s = std::clamp (((double) (i % half) - (double) (at + latency)) / ramp, 0.0, 1.0);
                ideal[i] = keptFirst[i] + (keptSecond[i] - keptFirst[i]) * s;
            }
            const double yardstick = largestSecondDifference (ideal, from, to);

            for (const auto& sizes : { std::vector<int> { 1 }, std::vector<int> { 32 }, randomSizes (5) })
            {
                const auto name = std::to_string ((int) rate) + " Hz " + row.name + " blocks "
                                  + (sizes.size() == 1 ? std::to_string (sizes[0]) : std::string ("random"));
                SCOPED_TRACE (name);
                const auto out = render (rate, row, at, sizes);
                const double ratio = largestSecondDifference (out, from, to) / yardstick;
                const double landed = landingDb (out, keptSecond, rate, 2);
                RecordProperty (name + " over the ideal crossfade", std::to_string (ratio));
                std::cout << name << ": " << ratio << "x the ideal crossfade, landed " << landed << " dB\n";
                EXPECT_LE (ratio, 2.5);
                if (! landsLate (row.name))
                {
                    EXPECT_LE (landed, landedDb);
                }
            }
        }
    }
}

// A change runs the old detection (key path, interpolators, levels, smoothers) beside the new one
// for the ramp only: from the ramp's end (and the gain
// filter's and down-sampler's windows) on, the output is bit for bit that of an engine that took
// the change at once. Setting the values in force again starts nothing. Live's recursive gain
// filter keeps a trace of the crossfade, so the FIR qualities show it.
TEST (KeyPathChanges, TheDepartingDetectionPlaysForTheRampOnly)
{
    constexpr double rate = 48000.0;
    constexpr int at = 6000, n = at + 4000;
    const int ramp = (int) std::lround (CompressorEngine::bypassRampSeconds * rate);
    Noise noise;
    std::vector<double> left (n), right (n);
    for (int i = 0; i < n; ++i)
        left[(size_t) i] = 0.5 * noise.next(), right[(size_t) i] = 0.25 * noise.next();
    const auto change = [] (CompressorEngine& e)
    {
        e.setKeyHighPass (40.0, 1.0);
        e.setKeyStereoDiff (1.0);
        e.setKeyBalance (0.25);
    };

    for (int32_t quality : { 0, 1, 2 })
    {
        SCOPED_TRACE ("quality " + std::to_string (quality));
        struct Run
        {
            CompressorEngine e;
            std::vector<double> l, r;
        };
        const auto make = [&] (Run& run)
        {
            run.e.setQuality (quality);
            run.e.prepare (rate);
            fastBase (run.e);
            run.e.setKeyHighPass (500.0, slopeGain (12.0));
            run.e.reset();
            run.l = left;
            run.r = right;
        };
        Run faded, atOnce, kept;
        for (Run* run : { &faded, &atOnce, &kept })
            make (*run);
        internals (atOnce.e).detector.changeLength = 0;
        const auto play = [] (Run& run, int from, int to)
        {
            for (int i = from; i < to; i += 32)
                run.e.processBlockStereo (run.l.data() + i, run.r.data() + i, nullptr, nullptr, std::min (32, to - i));
        };
        for (Run* run : { &faded, &atOnce, &kept })
            play (*run, 0, at / 2);
        faded.e.setKeyHighPass (500.0, slopeGain (12.0));
        for (Run* run : { &faded, &atOnce, &kept })
            play (*run, at / 2, at);
        EXPECT_TRUE (std::equal (faded.l.begin(), faded.l.begin() + at, kept.l.begin()));
        change (faded.e);
        change (atOnce.e);
        play (faded, at, n);
        play (atOnce, at, n);
        const int settled = at + ramp + faded.e.latencySamples() + 64;
        EXPECT_FALSE (std::equal (faded.l.begin() + at, faded.l.begin() + settled, atOnce.l.begin() + at));
        EXPECT_TRUE (std::equal (faded.l.begin() + settled, faded.l.end(), atOnce.l.begin() + settled));
        EXPECT_TRUE (std::equal (faded.r.begin() + settled, faded.r.end(), atOnce.r.begin() + settled));
    }
}

namespace
{
// From the change on, the output's level (the RMS of both channels over 5 ms, every millisecond)
// against the two steady outputs and an ideal 10 ms crossfade between them from the change plus
// the latency: the largest excess over the louder and shortfall under the quieter (or under the
// ideal where it dips below both), in dB.
struct Band
{
    double over = -100.0, under = -100.0;
    Band (const std::vector<double>& out,
          const std::vector<double>& a,
          const std::vector<double>& b,
          double rate,
          size_t at,
          size_t latency)
    {
        const size_t half = out.size() / 2;
        const size_t window = (size_t) std::lround (0.005 * rate), hop = (size_t) std::lround (0.001 * rate);
        const double ramp = std::round (CompressorEngine::bypassRampSeconds * rate);
        for (size_t start = at; start + window <= half; start += hop)
        {
            double so = 0.0, sa = 0.0, sb = 0.0, si = 0.0;
            for (size_t offset : { (size_t) 0, half })
                for (size_t i = start; i < start + window; ++i)
                {
                    const double s = std::clamp (((double) i - (double) (at + latency)) / ramp, 0.0, 1.0);
                    const double x = a[offset + i], y = b[offset + i], o = out[offset + i], ideal = x + (y - x) * s;
                    so += o * o, sa += x * x, sb += y * y, si += ideal * ideal;
                }
            const auto db = [] (double p, double q) { return 10.0 * std::log10 ((p + 1.0e-20) / (q + 1.0e-20)); };
            over = std::max (over, db (so, std::max (sa, sb)));
            under = std::max (under, db (std::min ({ sa, sb, si }), so));
        }
    }
};

const Change defaultSlope250 = [] (CompressorEngine& e) { e.setKeyHighPass (250.0, 3.0); };
const Change defaultSlope30 = [] (CompressorEngine& e) { e.setKeyHighPass (30.0, 3.0); };
const Change peak = [] (CompressorEngine& e) { e.setPeakCrest (-6.0); };
const Change rms = [] (CompressorEngine& e) { e.setPeakCrest (16.0); };
const Change attack10 = [] (CompressorEngine& e) { e.setAttack (10.0); };

// Jumps of the key path's and the levels' settings across their ranges.
const Row jumps[] = {
    { "SC HP Freq 500 to 25 Hz", false, then (fastBase, hp500), { hp25 } },
    { "SC HP Freq 25 to 500 Hz", false, then (fastBase, hp25), { hp500 } },
    { "SC HP Freq 150 to 25 Hz",
      false,
      then (fastBase, [] (CompressorEngine& e) { e.setKeyHighPass (150.0, slopeGain (6.0)); }),
      { hp25 } },
    { "SC HP Freq 250 to 30 Hz at the default slope", false, then (fastBase, defaultSlope250), { defaultSlope30 } },
    { "SC HP Freq 500 to 25 Hz, one channel", true, then (fastBase, hp500), { hp25 } },
    { "SC HP Slope Flat to 24 dB",
      false,
      then (fastBase, [] (CompressorEngine& e) { e.setKeyHighPass (90.0, 1.0); }),
      { [] (CompressorEngine& e) { e.setKeyHighPass (90.0, slopeGain (24.0)); } } },
    { "SC HP Slope 24 dB to Flat",
      false,
      then (fastBase, [] (CompressorEngine& e) { e.setKeyHighPass (90.0, slopeGain (24.0)); }),
      { [] (CompressorEngine& e) { e.setKeyHighPass (90.0, 1.0); } } },
    { "SC HP Slope 18 dB to Flat",
      false,
      then (fastBase, [] (CompressorEngine& e) { e.setKeyHighPass (90.0, slopeGain (18.0)); }),
      { [] (CompressorEngine& e) { e.setKeyHighPass (90.0, 1.0); } } },
    { "SC HP Freq, Slope and Diff at once",
      false,
      then (fastBase,
            [] (CompressorEngine& e)
            {
                e.setKeyHighPass (500.0, slopeGain (18.0));
                e.setKeyStereoDiff (0.0);
            }),
      { [] (CompressorEngine& e)
        {
            e.setKeyHighPass (25.0, 1.0);
            e.setKeyStereoDiff (1.0);
        } } },
    { "Peak Crest Peak to RMS at Attack 10 ms", false, then (then (fastBase, attack10), peak), { rms } },
    { "Peak Crest RMS to Peak at Attack 10 ms", false, then (then (fastBase, attack10), rms), { peak } },
    { "Peak Crest Peak to RMS", false, then (fastBase, peak), { rms } },
    { "Peak Crest RMS to Peak", false, then (fastBase, rms), { peak } },
};
} // namespace

// Each jump at 44.1, 48 and 192 kHz in blocks of 32 and of random sizes (the same output): from the
// change on the output's level stays within the band of the two steady outputs (at most 0.5 dB
// over the louder, at most 1 dB under the quieter), and its second difference within 2.5 times
// that of the ideal 10 ms crossfade between them: the new detection starts where a steady run of
// it stands.
TEST (KeyPathChanges, JumpsLandBetweenTheTwoSteadyOutputs)
{
    const ScopedFlushToZero ftz;
    constexpr double after = 0.4;
    for (double rate : { 44100.0, 48000.0, 192000.0 })
    {
        const long at = (long) (settleSeconds * rate) / 32 * 32;
        const int ramp = (int) std::lround (CompressorEngine::bypassRampSeconds * rate);
        for (const auto& row : jumps)
        {
            int32_t latency = 0;
            const auto a = render (rate, row, -1, { 32 }, false, &latency, after);
            const auto b = render (rate, row, -1, { 32 }, true, nullptr, after);
            const size_t half = a.size() / 2;
            std::vector<double> ideal (a.size());
            for (size_t i = 0; i < ideal.size(); ++i)
            {
                const double s = std::clamp (((double) (i % half) - (double) (at + latency)) / ramp, 0.0, 1.0);
                ideal[i] = a[i] + (b[i] - a[i]) * s;
            }
            const size_t from = (size_t) at - 32,
                         to = (size_t) at + (size_t) latency + (size_t) ramp + (size_t) (0.03 * rate);
            const double yardstick = largestSecondDifference (ideal, from, to);
            for (const auto& sizes : { std::vector<int> { 32 }, randomSizes (3) })
            {
                const auto name = std::to_string ((int) rate) + " Hz " + row.name + " blocks "
                                  + (sizes.size() == 1 ? "32" : "random");
                SCOPED_TRACE (name);
                const auto out = render (rate, row, at, sizes, false, nullptr, after);
                const Band band (out, a, b, rate, (size_t) at, (size_t) latency);
                const double ratio = largestSecondDifference (out, from, to) / yardstick;
                std::cout << name << ": over " << band.over << " dB, under " << band.under << " dB, " << ratio
                          << "x the ideal crossfade\n";
                RecordProperty (name + " over the louder dB", std::to_string (band.over));
                RecordProperty (name + " under the quieter dB", std::to_string (band.under));
                RecordProperty (name + " over the ideal crossfade", std::to_string (ratio));
                EXPECT_LE (band.over, 0.5);
                EXPECT_LE (band.under, 1.0);
                EXPECT_LE (ratio, 2.5);
            }
        }
    }
}
