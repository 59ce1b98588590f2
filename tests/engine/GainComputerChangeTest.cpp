// Changes of the gain computer's settings under a fast attack, where the gain follows the static
// curve within a few frames: each reaches the output as a crossfade over the output controls'
// ramp, measured against an ideal linear crossfade between the two steady outputs.
#include "engine/CompressorEngine.h"
#include "engine/EngineTestAccess.h"

#include "engine/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <xmmintrin.h>

using namespace vnx::engine;
using namespace vnx::engine::test;

namespace
{
using Change = std::function<void (CompressorEngine&)>;

// Threshold -20 dB, Ratio 4, Attack 0.02 ms: a limiter-like fast attack.
void fastBase (CompressorEngine& e)
{
    e.setThreshold (-20.0);
    e.setRatio (4.0, 1.4 / 4.0 - 0.2);
    e.setAttack (0.02);
}

// The second setting arrives in steps, one every 32 frames from the change on (one step for most
// rows), as a program's controls reach the engine over several blocks.
struct ChangeRow
{
    const char* name;
    Change first;
    std::vector<Change> steps;
    // false for a program through applySettings (its priming sets the new smoothers, which a
    // change at once leaves as they are) and for rows that leave the detector as it is
    bool settlesAsAtOnce = true;
    void second (CompressorEngine& e) const
    {
        for (const auto& step : steps)
            step (e);
    }
};

const ChangeRow changeRows[] = {
    { "Threshold -20 to -35 dB", fastBase, { [] (CompressorEngine& e) { e.setThreshold (-35.0); } } },
    { "Ratio 4 to 7", fastBase, { [] (CompressorEngine& e) { e.setRatio (7.0, 0.0); } } },
    { "Soft Knee 0 to 12 dB at Threshold -4 dB",
      [] (CompressorEngine& e)
      {
          fastBase (e);
          e.setThreshold (-4.0);
      },
      { [] (CompressorEngine& e) { e.setSoftKnee (12.0); } } },
    { "Peak Crest 8 to 0 dB",
      [] (CompressorEngine& e)
      {
          fastBase (e);
          e.setPeakCrest (8.0);
      },
      { [] (CompressorEngine& e) { e.setPeakCrest (0.0); } } },
    { "Max GR at 3 dB on to off",
      [] (CompressorEngine& e)
      {
          fastBase (e);
          e.setMaxGainReduction (3.0);
          e.setMaxGainReductionOn (true);
      },
      { [] (CompressorEngine& e) { e.setMaxGainReductionOn (false); } } },
    { "Attack 10 to 0.02 ms",
      [] (CompressorEngine& e)
      {
          fastBase (e);
          e.setAttack (10.0);
      },
      { [] (CompressorEngine& e) { e.setAttack (0.02); } } },
    { "Attack 0.02 to 10 ms", fastBase, { [] (CompressorEngine& e) { e.setAttack (10.0); } } },
    { "Threshold, Ratio and Attack at once (-20, 4, 10 ms to -24, 7, 0.02 ms)",
      [] (CompressorEngine& e)
      {
          fastBase (e);
          e.setAttack (10.0);
      },
      { [] (CompressorEngine& e)
        {
            e.setThreshold (-24.0);
            e.setRatio (7.0, 0.0);
            e.setAttack (0.02);
        } } },
    { "Threshold -20 to -24 dB with Makeup 0 to +2 dB",
      fastBase,
      { [] (CompressorEngine& e)
        {
            e.setThreshold (-24.0);
            e.setMakeup (std::pow (10.0, 2.0 / 20.0));
        } } },
    { "Threshold, Ratio and Attack one per 32 frames",
      [] (CompressorEngine& e)
      {
          fastBase (e);
          e.setAttack (10.0);
      },
      { [] (CompressorEngine& e) { e.setThreshold (-24.0); },
        [] (CompressorEngine& e) { e.setRatio (7.0, 0.0); },
        [] (CompressorEngine& e) { e.setAttack (0.02); } } },
    { "A program over two pushes: Threshold -20 to -35 dB and Attack 0.02 to 30 ms, then Ratio 4 to 7 with "
      "Makeup 0 to +2 dB",
      fastBase,
      { [] (CompressorEngine& e)
        {
            auto s = e.settings();
            s.thresholdDb = -35.0;
            s.attackMs = 30.0;
            e.applySettings (s);
        },
        [] (CompressorEngine& e)
        {
            auto s = e.settings();
            s.ratio = 7.0;
            s.slope = 0.0;
            s.makeupGain = std::pow (10.0, 2.0 / 20.0);
            e.applySettings (s);
        } },
      false },
    { "A program moving Out Gain with Makeup and Dry Mix: Threshold -20 to -28 dB, Makeup 0 to +6 dB, Out Gain "
      "0 to +4 dB, Dry Mix off to -12 dB",
      fastBase,
      { [] (CompressorEngine& e)
        {
            auto s = e.settings();
            s.thresholdDb = -28.0;
            s.makeupGain = std::pow (10.0, 6.0 / 20.0);
            s.outGain = std::pow (10.0, 4.0 / 20.0);
            s.dryMixGain = std::pow (10.0, -12.0 / 20.0);
            e.applySettings (s);
        } },
      false },
    { "FDR band Bell A 1000 Hz to Shelf A 300 Hz at Amount 100 %",
      [] (CompressorEngine& e)
      {
          fastBase (e);
          e.setFdr (true, 2, 1000.0, 1.0);
      },
      { [] (CompressorEngine& e) { e.setFdr (true, 0, 300.0, 1.0); } },
      false },
    { "FDR Bell B 800 Hz -69 % to 1500 Hz +100 % with Ratio 4 to 7",
      [] (CompressorEngine& e)
      {
          fastBase (e);
          e.setFdr (true, 3, 800.0, -0.69);
      },
      { [] (CompressorEngine& e)
        {
            auto s = e.settings();
            s.ratio = 7.0;
            s.slope = 0.0;
            s.fdrFrequency = 1500.0;
            s.fdrAmount = 1.0;
            e.applySettings (s);
        } },
      false },
};

// The change lands on a multiple of 32 frames, so that every block schedule below meets it.
constexpr double settleSeconds = 0.3, afterSeconds = 0.15;

struct ScopedFlushToZero
{
    unsigned saved = _mm_getcsr();
    ScopedFlushToZero() { _mm_setcsr (saved | 0x8040); }
    ~ScopedFlushToZero() { _mm_setcsr (saved); }
};

// A 220 Hz sine at -6 dBFS on both channels through the block path, in blocks of the sizes given
// (cycled, each also ending at multiples of 32); the row's first setting, and its steps from frame
// `at` on (none when `at` is negative; all from the start with `secondFromStart`).
std::vector<double> render (double rate,
                            const ChangeRow& row,
                            long at,
                            const std::vector<int>& sizes,
                            bool secondFromStart = false,
                            int32_t* latency = nullptr)
{
    CompressorEngine e;
    e.prepare (rate);
    row.first (e);
    if (secondFromStart)
        row.second (e);
    e.reset();
    if (latency != nullptr)
        *latency = e.latencySamples();
    const size_t n = (size_t) ((settleSeconds + afterSeconds) * rate);
    auto left = sine (220.0, rate, n, 0.5);
    auto right = left;
    size_t start = 0;
    for (size_t k = 0; start < n; ++k)
    {
        size_t end = std::min<size_t> (start + (size_t) sizes[k % sizes.size()], n);
        end = std::min (end, (start / 32 + 1) * 32);
        const long step = at >= 0 && (long) start >= at ? ((long) start - at) / 32 : -1;
        if (step >= 0 && step < (long) row.steps.size() && (long) start == at + 32 * step)
            row.steps[(size_t) step](e);
        e.processBlockStereo (left.data() + start, right.data() + start, nullptr, nullptr, (int) (end - start));
        start = end;
    }
    return left;
}

double largestSecondDifference (const std::vector<double>& x, size_t from, size_t to)
{
    double worst = 0.0;
    for (size_t i = std::max<size_t> (from, 1); i + 1 < std::min (to, x.size()); ++i)
        worst = std::max (worst, std::abs (x[i + 1] - 2.0 * x[i] + x[i - 1]));
    return worst;
}

double peakOf (const std::vector<double>& x, size_t from, size_t to)
{
    double p = 0.0;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

} // namespace

// Every row at 44.1, 48 and 192 kHz in blocks of 1, 32 and random sizes: the output's largest
// second difference around the change within twice that of an ideal 10 ms linear crossfade
// between the outputs of engines that kept either setting, and no peak above the louder of them.
TEST (GainComputerChanges, UnderAFastAttackCrossfadeLikeTheIdealRamp)
{
    const ScopedFlushToZero ftz;
    for (double rate : { 44100.0, 48000.0, 192000.0 })
    {
        // on a multiple of 32 frames where the sine peaks: the static curve moves the most there
        const auto phase = [rate] (long frame) { return std::abs (std::sin (twoPi * 220.0 * (double) frame / rate)); };
        long at = (long) (settleSeconds * rate) / 32 * 32;
        for (long c = at; c < (long) ((settleSeconds + 0.05) * rate); c += 32)
            if (phase (c) > phase (at))
                at = c;
        const int ramp = (int) std::lround (CompressorEngine::bypassRampSeconds * rate);
        for (const auto& row : changeRows)
        {
            int32_t latency = 0;
            const auto keptFirst = render (rate, row, -1, { 32 }, false, &latency);
            const auto keptSecond = render (rate, row, -1, { 32 }, true);
            const size_t from = (size_t) at - 32,
                         to = (size_t) at + (size_t) latency + (size_t) ramp + (size_t) (0.03 * rate);
            std::vector<double> ideal (keptFirst.size());
            for (size_t i = 0; i < ideal.size(); ++i)
            {
                const double s = std::clamp (((double) i - (double) (at + latency)) / ramp, 0.0, 1.0);
                ideal[i] = keptFirst[i] + (keptSecond[i] - keptFirst[i]) * s;
            }
            const double yardstick = largestSecondDifference (ideal, from, to);
            const double louder = std::max (peakOf (keptFirst, from, to), peakOf (keptSecond, from, to));

            for (const auto& sizes : { std::vector<int> { 1 }, std::vector<int> { 32 }, randomSizes (5) })
            {
                const auto name = std::to_string ((int) rate) + " Hz " + row.name + " blocks "
                                  + (sizes.size() == 1 ? std::to_string (sizes[0]) : std::string ("random"));
                SCOPED_TRACE (name);
                const auto out = render (rate, row, at, sizes);
                const double ratio = largestSecondDifference (out, from, to) / yardstick;
                const double peakDb = toDb (peakOf (out, from, to) / louder);
                RecordProperty (name + " over the ideal crossfade", std::to_string (ratio));
                const double landed = landingDb (out, keptSecond, rate);
                RecordProperty (name + " peak over the louder dB", std::to_string (peakDb));
                std::cout << name << ": " << ratio << "x the ideal crossfade, peak " << peakDb << " dB, landed "
                          << landed << " dB\n";
                EXPECT_LE (ratio, 2.0);
                EXPECT_LE (peakDb, 0.05);
                if (! landsLate (row.name))
                {
                    EXPECT_LE (landed, landedDb);
                }
            }
        }
    }
}

// The crossfade only adds the old settings' gains for a while: from its end on (plus the gain
// decimator's span) the output is bit for bit that of an engine where the change took effect at
// once; before the change both are the same too.
TEST (GainComputerChanges, AfterTheCrossfadeTheOutputIsThatOfTheChangeAtOnce)
{
    const ScopedFlushToZero ftz;
    for (int q = 0; q < 3; ++q) // Live's recursive gain filter keeps a trace of the crossfade
        for (double rate : { 48000.0, 96000.0 })
        {
            const long at = 320 * 32;
            int32_t latency = 0;
            const auto run = [&] (bool atOnce, const ChangeRow& row)
            {
                CompressorEngine e;
                internals (e).quality = q;
                e.prepare (rate);
                row.first (e);
                e.reset();
                if (atOnce)
                    internals (e).detector.changeLength = 0;
                latency = e.latencySamples();
                const size_t n = (size_t) at + (size_t) (0.05 * rate);
                auto left = sine (220.0, rate, n, 0.5), right = sine (330.0, rate, n, 0.4);
                for (size_t start = 0; start < n; start += 32)
                {
                    for (size_t k = 0; k < row.steps.size(); ++k)
                        if ((long) start == at + 32 * (long) k)
                            row.steps[k](e);
                    e.processBlockStereo (left.data() + start,
                                          right.data() + start,
                                          nullptr,
                                          nullptr,
                                          (int) std::min<size_t> (32, n - start));
                }
                left.insert (left.end(), right.begin(), right.end());
                return left;
            };
            for (const auto& row : changeRows)
            {
                if (! row.settlesAsAtOnce)
                    continue;
                SCOPED_TRACE (std::to_string (q) + " " + std::to_string ((int) rate) + " " + row.name);
                const auto faded = run (false, row), atOnce = run (true, row);
                const size_t half = faded.size() / 2;
                const size_t settled = (size_t) at + 32 * row.steps.size() + (size_t) (latency + 64)
                                       + 2 * (size_t) std::lround (CompressorEngine::bypassRampSeconds * rate);
                bool same = true, differs = false;
                for (size_t i = 0; i < half; ++i)
                    for (size_t j : { i, i + half })
                    {
                        if (i < (size_t) at || i >= settled)
                            same = same && faded[j] == atOnce[j];
                        else
                            differs = differs || faded[j] != atOnce[j];
                    }
                EXPECT_TRUE (same);
                EXPECT_TRUE (differs);
            }
        }
}

namespace
{
// Each field of the detector's settings changed on its own (written straight into the settings, as
// parameter application does) under Attack 0.02 ms, from a first state where the change shows.
struct SettingRow
{
    const char* field;
    std::function<void (DetectorSettings&)> first, second;
    bool stepsAtOnce = false; // taken at once, the change steps beyond the bound on this signal
};

constexpr double msToStored = 1.0 / 1.151292546497023;

void fastSettings (DetectorSettings& s)
{
    s.kneeStart = -20.0;
    s.knee = 0.0;
    s.gainSlope = (1.4 / 4.0 - 0.2) - 1.0;
    s.attackTime = 0.02 * msToStored;
    s.limitKnee = 0.05;
}

const SettingRow settingRows[] = {
    { "peakCrest",
      [] (DetectorSettings& s) { s.peakCrest = 8.0; },
      [] (DetectorSettings& s) { s.peakCrest = 0.0; },
      true },
    { "attackTime",
      [] (DetectorSettings& s) { s.attackTime = 10.0 * msToStored; },
      [] (DetectorSettings& s) { s.attackTime = 0.02 * msToStored; } },
    { "releasePeakTime",
      [] (DetectorSettings& s) { s.releasePeakTime = 300.0 * msToStored; },
      [] (DetectorSettings& s) { s.releasePeakTime = 1.0 * msToStored; } },
    { "releaseRmsTime",
      [] (DetectorSettings& s)
      {
          s.peakCrest = 16.0;
          s.inertiaMode = 1;
          s.releaseRmsTime = 1000.0 * msToStored;
      },
      [] (DetectorSettings& s) { s.releaseRmsTime = 1.0 * msToStored; } },
    { "inertiaMode",
      [] (DetectorSettings& s) { s.kneeStart = -40.0; },
      [] (DetectorSettings& s) { s.inertiaMode = 2; } },
    { "kneeStart", [] (DetectorSettings&) {}, [] (DetectorSettings& s) { s.kneeStart = -35.0; }, true },
    { "gainSlope", [] (DetectorSettings&) {}, [] (DetectorSettings& s) { s.gainSlope = -1.0; } },
    { "knee", [] (DetectorSettings& s) { s.kneeStart = -10.0; }, [] (DetectorSettings& s) { s.knee = 12.0; } },
    { "limitKnee",
      [] (DetectorSettings& s)
      {
          s.maxGainReductionOn = true;
          s.maxGainReduction = 6.0;
          s.kneeStart = -40.0;
      },
      [] (DetectorSettings& s) { s.limitKnee = 6.0; } },
    { "maxGainReduction",
      [] (DetectorSettings& s)
      {
          s.maxGainReductionOn = true;
          s.maxGainReduction = 3.0;
      },
      [] (DetectorSettings& s) { s.maxGainReduction = 12.0; },
      true },
    { "maxGainReductionOn",
      [] (DetectorSettings& s) { s.maxGainReduction = 3.0; },
      [] (DetectorSettings& s) { s.maxGainReductionOn = true; } },
    { "yinActive", [] (DetectorSettings&) {}, [] (DetectorSettings& s) { s.yinActive = true; } },
    { "yangActive", [] (DetectorSettings&) {}, [] (DetectorSettings& s) { s.yangActive = true; } },
    { "stereoLinkAdvanced", [] (DetectorSettings&) {}, [] (DetectorSettings& s) { s.stereoLinkAdvanced = true; } },
    { "keyHighPassFrequency",
      [] (DetectorSettings& s)
      {
          s.keyHighPassSlopeGain = 2.0;
          s.keyHighPassFrequency = 500.0;
      },
      [] (DetectorSettings& s) { s.keyHighPassFrequency = 25.0; } },
    { "keyHighPassSlopeGain",
      [] (DetectorSettings& s)
      {
          s.keyHighPassFrequency = 90.0;
          s.keyHighPassSlopeGain = 1.0;
      },
      [] (DetectorSettings& s) { s.keyHighPassSlopeGain = 8.0; } },
    { "keyStereoDiff", [] (DetectorSettings&) {}, [] (DetectorSettings& s) { s.keyStereoDiff = 1.0; } },
    { "keyBalanceLeft",
      [] (DetectorSettings& s) { s.keyBalanceLeft = 0.0; },
      [] (DetectorSettings& s) { s.keyBalanceLeft = 1.0; } },
    { "keyBalanceRight",
      [] (DetectorSettings& s)
      {
          s.keyBalanceLeft = 0.0;
          s.keyBalanceRight = 0.25;
      },
      [] (DetectorSettings& s) { s.keyBalanceRight = 1.0; } },
};

// 220 Hz at -6 dBFS with the right channel a radian ahead and 6 dB lower, in blocks of 32; the
// row's second setting from frame `at` on (never when negative), at once when `atOnce`.
std::vector<double> renderSetting (double rate,
                                   const SettingRow& row,
                                   long at,
                                   bool atOnce,
                                   int32_t* latency = nullptr,
                                   double seconds = settleSeconds + afterSeconds)
{
    CompressorEngine e;
    e.prepare (rate);
    auto& settings = internals (e).detector.settings;
    fastSettings (settings);
    row.first (settings);
    e.reset();
    if (atOnce)
        internals (e).detector.changeLength = 0;
    if (latency != nullptr)
        *latency = e.latencySamples();
    const size_t n = (size_t) (seconds * rate);
    auto left = sine (220.0, rate, n, 0.5), right = sine (220.0, rate, n, 0.25, 1.0);
    for (size_t start = 0; start < n; start += 32)
    {
        if ((long) start == at)
            row.second (settings);
        e.processBlockStereo (
            left.data() + start, right.data() + start, nullptr, nullptr, (int) std::min<size_t> (32, n - start));
    }
    left.insert (left.end(), right.begin(), right.end());
    return left;
}
} // namespace

// Every field of the detector's settings, changed alone under a fast attack, reaches the output as
// a crossfade within 2.5 times an ideal 10 ms one between runs that kept either setting, with no
// peak above the louder; where the same change taken at once steps beyond that on this signal,
// the row shows it. The table names every field.
TEST (GainComputerChanges, EveryDetectorSettingCrossfades)
{
    const ScopedFlushToZero ftz;
#define VNX_SETTING_NAME(type, name, initial, shapes) #name,
    for (const char* field : { VNX_DETECTOR_SETTINGS (VNX_SETTING_NAME) })
        EXPECT_TRUE (std::any_of (std::begin (settingRows),
                                  std::end (settingRows),
                                  [field] (const SettingRow& r) { return std::string (r.field) == field; }))
            << field << " has no row";
#undef VNX_SETTING_NAME

    for (double rate : { 44100.0, 192000.0 })
    {
        // on a multiple of 32 frames where the sine peaks: the static curve moves the most there
        const auto phase = [rate] (long frame) { return std::abs (std::sin (twoPi * 220.0 * (double) frame / rate)); };
        long at = (long) (settleSeconds * rate) / 32 * 32;
        for (long c = at; c < (long) ((settleSeconds + 0.05) * rate); c += 32)
            if (phase (c) > phase (at))
                at = c;
        const int ramp = (int) std::lround (CompressorEngine::bypassRampSeconds * rate);
        for (const auto& row : settingRows)
        {
            int32_t latency = 0;
            const auto keptFirst = renderSetting (rate, row, -1, false, &latency);
            auto keptSecond = renderSetting (rate, row, 0, false);
            const size_t half = keptFirst.size() / 2;
            const size_t from = (size_t) at - 32, to = (size_t) at + (size_t) (latency + ramp) + (size_t) (0.03 * rate);
            double yardstick = 0.0, louder = 0.0;
            std::vector<double> ideal (keptFirst.size());
            for (size_t i = 0; i < ideal.size(); ++i)
            {
                const double s = std::clamp (((double) (i % half) - (double) (at + latency)) / ramp, 0.0, 1.0);
                ideal[i] = keptFirst[i] + (keptSecond[i] - keptFirst[i]) * s;
            }
            for (size_t offset : { (size_t) 0, half })
            {
                yardstick = std::max (yardstick, largestSecondDifference (ideal, offset + from, offset + to));
                louder = std::max ({ louder,
                                     peakOf (keptFirst, offset + from, offset + to),
                                     peakOf (keptSecond, offset + from, offset + to) });
            }
            const auto measure = [&] (const std::vector<double>& out)
            {
                double d2 = 0.0, peak = 0.0;
                for (size_t offset : { (size_t) 0, half })
                {
                    d2 = std::max (d2, largestSecondDifference (out, offset + from, offset + to));
                    peak = std::max (peak, peakOf (out, offset + from, offset + to));
                }
                return std::make_pair (d2 / yardstick, toDb (peak / louder));
            };
            const auto name = std::to_string ((int) rate) + " Hz " + row.field;
            SCOPED_TRACE (name);
            const auto out = renderSetting (rate, row, at, false);
            const auto [ratio, peakDb] = measure (out);
            const auto [atOnceRatio, atOncePeakDb] = measure (renderSetting (rate, row, at, true));
            const double landed = landingDb (out, keptSecond, rate, 2);
            std::cout << name << ": " << ratio << "x the ideal crossfade (at once " << atOnceRatio << "x), peak "
                      << peakDb << " dB (at once " << atOncePeakDb << " dB), landed " << landed << " dB\n";
            EXPECT_LE (ratio, 2.5);
            EXPECT_LE (peakDb, 0.05);
            if (! landsLate (row.field))
            {
                EXPECT_LE (landed, landedDb);
            }
            if (row.stepsAtOnce)
            {
                EXPECT_GT (atOnceRatio, 2.5);
            }
        }
    }
}

namespace
{
// An engine set as renderSetting sets it, run in blocks of 32 up to frame `until` on the same
// signal, with the row's second setting from frame `at` on (never when negative).
std::unique_ptr<CompressorEngine> runSetting (double rate, const SettingRow& row, long at, long until)
{
    auto e = std::make_unique<CompressorEngine>();
    e->prepare (rate);
    auto& settings = internals (*e).detector.settings;
    fastSettings (settings);
    row.first (settings);
    e->reset();
    auto left = sine (220.0, rate, (size_t) until, 0.5), right = sine (220.0, rate, (size_t) until, 0.25, 1.0);
    for (long start = 0; start < until; start += 32)
    {
        if (start == at)
            row.second (settings);
        e->processBlockStereo (
            left.data() + start, right.data() + start, nullptr, nullptr, (int) std::min<long> (32, until - start));
    }
    return e;
}

// The key path's output for a block of stereo noise, from the filters' states where they stand.
std::vector<double> keyPathOutput (const CompressorEngine& e)
{
    const auto& in = internals (e).detector.running;
    KeyPath key = in.key;
    Noise noise;
    double l[KeyPath::maxBlockSamples], r[KeyPath::maxBlockSamples];
    for (int i = 0; i < KeyPath::maxBlockSamples; ++i)
        l[i] = noise.next(), r[i] = 0.5 * noise.next();
    key.stereoBlock (l, r, KeyPath::maxBlockSamples, in.settings.keyMix());
    std::vector<double> out (l, l + KeyPath::maxBlockSamples);
    out.insert (out.end(), r, r + KeyPath::maxBlockSamples);
    return out;
}

// The levels the smoothers read, before Peak Crest's shift: RMS and peak level (dB).
std::pair<double, double> unshiftedLevels (const CompressorEngine& e)
{
    const auto& in = internals (e).detector.running;
    const double pc = in.settings.peakCrest;
    const double r = pc < 0.0 ? in.rmsLevel - pc : in.rmsLevel;
    return { r, r + in.crestFactor };
}

// RMS of a minus b over the RMS of b, in dB, over [from, to) of both channels.
double differenceDb (const std::vector<double>& a, const std::vector<double>& b, size_t from, size_t to)
{
    double d = 0.0, s = 0.0;
    const size_t half = a.size() / 2;
    for (size_t offset : { (size_t) 0, half })
        for (size_t i = offset + from; i < offset + to; ++i)
        {
            d += (a[i] - b[i]) * (a[i] - b[i]);
            s += b[i] * b[i];
        }
    return 10.0 * std::log10 (d / s + 1.0e-300);
}
} // namespace

namespace
{
// Where the crossfade's row does not show what the class test looks at: the fixture for it.
const SettingRow classRows[] = {
    // key channels as loud as each other, a slower attack: the larger magnitude of the two is
    // louder than either
    { "stereoLinkAdvanced",
      [] (DetectorSettings& s)
      {
          s.attackTime = 10.0 * msToStored;
          s.keyStereoDiff = 1.0;
          s.keyBalanceLeft = 0.5;
      },
      [] (DetectorSettings& s) { s.stereoLinkAdvanced = true; } },
    // the two key channels differ
    { "keyBalanceLeft",
      [] (DetectorSettings& s)
      {
          s.keyStereoDiff = 1.0;
          s.keyBalanceLeft = 0.0;
      },
      [] (DetectorSettings& s) { s.keyBalanceLeft = 1.0; } },
    // raised: lowered it lands later than any of these (the old filters' states ring out)
    { "keyHighPassFrequency",
      [] (DetectorSettings& s)
      {
          s.keyHighPassSlopeGain = 2.0;
          s.keyHighPassFrequency = 25.0;
      },
      [] (DetectorSettings& s) { s.keyHighPassFrequency = 500.0; } },
};
} // namespace

// What each setting's class says it shapes, and that its change lands. After a change of one
// field (its row above) the output ends where an engine that started with the new value stands,
// though it stands elsewhere with the old one. The class is what the change does to the same
// keys: a `key` setting changes the key path's output, the levels and the gains; a `levels`
// setting the levels and the gains but not the key path; a `gains` setting only the gains. And
// over the crossfade the departing instance (which shares the running one's levels unless the
// classes say they differ) runs exactly as an engine that kept the old value.
TEST (GainComputerChanges, EverySettingLandsAndShapesWhatItsClassSays)
{
    const ScopedFlushToZero ftz;
    using Shapes = DetectorSettings::Shapes;
    struct Class
    {
        const char* field;
        Shapes shapes;
    };
#define VNX_SETTING_CLASS(type, name, initial, shapes) Class { #name, DetectorSettings::shapes },
    const Class classes[] = { VNX_DETECTOR_SETTINGS (VNX_SETTING_CLASS) };
#undef VNX_SETTING_CLASS
    constexpr double rate = 48000.0;
    const long at = (long) (settleSeconds * rate) / 32 * 32;
    constexpr double seconds = settleSeconds + 0.6; // Inv Inertia's slow stages take 420 ms
    const long end = (long) (seconds * rate);
    const long ramp = std::lround (CompressorEngine::bypassRampSeconds * rate);
    for (const auto& c : classes)
    {
        const auto named = [&] (const SettingRow& r) { return std::string (r.field) == c.field; };
        auto row = std::find_if (std::begin (classRows), std::end (classRows), named);
        if (row == std::end (classRows))
            row = std::find_if (std::begin (settingRows), std::end (settingRows), named);
        ASSERT_NE (row, std::end (settingRows)) << c.field;
        SCOPED_TRACE (c.field);

        // landing: over the last 50 ms, within -50 dB of the fresh engine, and 20 dB nearer to it
        // than the old value's output
        int32_t latency = 0;
        const auto kept = renderSetting (rate, *row, -1, false, &latency, seconds);
        const auto fresh = renderSetting (rate, *row, 0, false, nullptr, seconds);
        const auto changed = renderSetting (rate, *row, at, false, nullptr, seconds);
        const size_t from = (size_t) (end - (long) (0.05 * rate)), to = (size_t) end;
        const double landed = differenceDb (changed, fresh, from, to), apart = differenceDb (kept, fresh, from, to);
        std::cout << c.field << ": " << landed << " dB from the fresh engine's output (the old value's " << apart
                  << " dB)\n";
        EXPECT_LT (landed, std::min (-50.0, apart - 20.0));

        // the class: what the new value changes for the same keys, 2 ms into the crossfade and
        // 20 ms after it
        for (long after : { (long) (0.002 * rate) / 32 * 32, ramp + (long) (0.02 * rate) })
        {
            SCOPED_TRACE (std::to_string (after) + " frames after the change");
            const auto old = runSetting (rate, *row, -1, at + after);
            const auto now = runSetting (rate, *row, at, at + after);
            const bool keyMoves = keyPathOutput (*old) != keyPathOutput (*now);
            const bool levelsMove = unshiftedLevels (*old) != unshiftedLevels (*now);
            EXPECT_EQ (keyMoves, c.shapes == DetectorSettings::key);
            EXPECT_EQ (levelsMove, c.shapes != DetectorSettings::gains);
            const auto& departing = internals (*now).detector.departing;
            const auto& running = internals (*old).detector.running;
            if (after < ramp)
            {
                ASSERT_GT (internals (*now).detector.changeLeft, 0);
                EXPECT_EQ (departing.peakPathGain, running.peakPathGain);
                EXPECT_EQ (departing.rmsPathGain, running.rmsPathGain);
                EXPECT_EQ (departing.peakSmoothed, running.peakSmoothed);
                EXPECT_EQ (departing.rmsSmoothed, running.rmsSmoothed);
            }
        }
    }
}
