// The bridge of a quality switch and of a restart against an ideal crossfade of the two steady
// outputs: its level with the frequency-dependent ratio on, the controls' glide through it, a
// fast attack, and the same output for any block schedule.
#include "engine/CompressorEngine.h"
#include "engine/EngineTestAccess.h"

#include "engine/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace vnx::engine;
using namespace vnx::engine::test;

namespace
{
// 220 Hz at -6 dBFS, or pink noise at -12 dBFS RMS, on both channels.
enum class Signal
{
    sine,
    pink
};

std::vector<double> signalOf (Signal s, double rate, size_t n)
{
    if (s == Signal::sine)
        return sine (220.0, rate, n, std::pow (10.0, -6.0 / 20.0));
    Noise noise;
    std::vector<double> v (n);
    double b[7] = {}, sum = 0.0;
    for (auto& x : v)
    {
        const double w = noise.next();
        b[0] = 0.99886 * b[0] + w * 0.0555179;
        b[1] = 0.99332 * b[1] + w * 0.0750759;
        b[2] = 0.96900 * b[2] + w * 0.1538520;
        b[3] = 0.86650 * b[3] + w * 0.3104856;
        b[4] = 0.55000 * b[4] + w * 0.5329522;
        b[5] = -0.7616 * b[5] - w * 0.0168980;
        x = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362;
        b[6] = w * 0.115926;
        sum += x * x;
    }
    const double scale = std::pow (10.0, -12.0 / 20.0) / std::sqrt (sum / (double) n);
    for (auto& x : v)
        x *= scale;
    return v;
}

const char* signalName (Signal s) { return s == Signal::sine ? "sine" : "pink noise"; }

// Threshold -20 dB, Ratio 4, Attack 10 ms.
CompressorEngine::Settings compressing()
{
    CompressorEngine::Settings s;
    s.thresholdDb = -20.0;
    s.ratio = 4.0;
    s.slope = 1.4 / 4.0 - 0.2;
    s.peakCrestDb = 3.0;
    s.attackMs = 10.0;
    s.releasePeakMs = 30.0;
    s.releaseRmsMs = 60.0;
    s.fdrType = 2;
    s.fdrFrequency = 1000.0;
    return s;
}

CompressorEngine::Settings withFdr (CompressorEngine::Settings s, int type, double amount)
{
    s.fdrActive = true;
    s.fdrType = type;
    s.fdrAmount = amount;
    return s;
}

using Change = std::function<void (CompressorEngine&)>;
struct Event
{
    size_t frame;
    Change change;
};

// Block sizes: a fixed size, random sizes from 1 to 300 when 0, or the per-frame ticks when -1.
struct Schedule
{
    int size;
    bool mono = false; // the one-channel path, the right channel as the companion
    std::string name() const
    {
        return (size < 0 ? std::string ("ticks") : (size == 0 ? std::string ("random") : std::to_string (size)))
               + (mono ? " mono" : "");
    }
};

// The engine at a rate and quality with settings, run over a stereo signal in blocks of the
// schedule (cut at the events' frames and into the engine's largest block); each event's change
// runs before its frame. Returns left and right interleaved.
std::vector<double> render (double rate,
                            int quality,
                            const CompressorEngine::Settings& settings,
                            const std::vector<double>& x,
                            const std::vector<Event>& events,
                            Schedule schedule = { 256 })
{
    auto e = std::make_unique<CompressorEngine>();
    e->prepare (rate);
    e->reset();
    e->setQuality (quality);
    e->applySettings (settings);
    std::vector<double> l (x), r (x);
    std::mt19937 random (7);
    size_t next = 0;
    for (size_t start = 0; start < x.size();)
    {
        while (next < events.size() && events[next].frame == start)
            events[next++].change (*e);
        size_t n = schedule.size > 0 ? (size_t) schedule.size : (size_t) (1 + random() % 300);
        if (schedule.size < 0)
            n = 1;
        n = std::min (n, x.size() - start);
        if (next < events.size())
            n = std::min (n, events[next].frame - start);
        for (size_t done = 0; done < n;)
        {
            double* a = l.data() + start + done;
            double* b = r.data() + start + done;
            const int k = schedule.size < 0 ? 1 : (int) std::min<size_t> (n - done, CompressorEngine::maxBlockFrames);
            double g;
            if (schedule.size >= 0 && schedule.mono)
                e->processBlockMono (a, b, nullptr, k, false);
            else if (schedule.size >= 0)
                e->processBlockStereo (a, b, nullptr, nullptr, k);
            else if (schedule.mono)
                e->runsAtDoubledRate() ? e->processMonoOversampled (a, b, &g, 0.0) : e->processMono (a, b, &g, 0.0);
            else
                e->runsAtDoubledRate() ? e->processStereoOversampled (a, b, &g, 0.0, 0.0)
                                       : e->processStereo (a, b, &g, 0.0, 0.0);
            done += (size_t) k;
        }
        start += n;
    }
    std::vector<double> out (2 * x.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        out[2 * i] = l[i];
        out[2 * i + 1] = r[i];
    }
    return out;
}

// A transition against the steady outputs before and after it, from its first frame on.
struct Measure
{
    double rate;
    size_t from, frames;

    // The largest excess in dB of the output's peak over the louder steady output's, over
    // windows of 10 ms.
    double
        peakExcessDb (const std::vector<double>& out, const std::vector<double>& a, const std::vector<double>& b) const
    {
        const size_t window = (size_t) (0.01 * rate);
        double worst = -100.0;
        for (size_t start = from; start + window <= frames; start += window / 2)
        {
            double po = 0.0, pa = 0.0, pb = 0.0;
            for (size_t i = 2 * start; i < 2 * (start + window); ++i)
            {
                po = std::max (po, std::abs (out[i]));
                pa = std::max (pa, std::abs (a[i]));
                pb = std::max (pb, std::abs (b[i]));
            }
            worst = std::max (worst, toDb (po / std::max ({ pa, pb, 1.0e-9 })));
        }
        return worst;
    }

    static double secondDifference (const std::vector<double>& y, size_t from, size_t to)
    {
        double worst = 0.0;
        for (size_t i = std::max<size_t> (from, 1); i + 1 < to; ++i)
            for (size_t c = 0; c < 2; ++c)
                worst = std::max (worst, std::abs (y[2 * (i + 1) + c] - 2.0 * y[2 * i + c] + y[2 * (i - 1) + c]));
        return worst;
    }

    // An ideal crossfade over the engine's ramp from a to b, starting at frame `at`.
    std::vector<double> crossfade (const std::vector<double>& a, const std::vector<double>& b, size_t at) const
    {
        const double ramp = std::round (CompressorEngine::bypassRampSeconds * rate);
        std::vector<double> y (a.size());
        for (size_t i = 0; i < a.size(); ++i)
        {
            const double t = std::clamp (((double) (i / 2) - (double) at) / ramp, 0.0, 1.0);
            y[i] = a[i] + (b[i] - a[i]) * t;
        }
        return y;
    }

    // The output's largest second difference over the largest of the ideal crossfades'.
    double secondDifferenceRatio (const std::vector<double>& out, const std::vector<std::vector<double>>& ideal) const
    {
        double yard = 0.0;
        for (const auto& y : ideal)
            yard = std::max (yard, secondDifference (y, from, frames));
        return secondDifference (out, from, frames) / yard;
    }
};

std::string rateName (double rate) { return std::to_string ((int) (rate / 1000.0)) + " kHz"; }

} // namespace

// Quality switches with the frequency-dependent ratio at every type and amounts from -100 to
// +100 %: the output is never louder than the louder of the two steady outputs by more than
// 0.5 dB, on a sine and on pink noise, at 8, 48 and 192 kHz.
TEST (Bridge, AQualitySwitchIsNoLouderThanTheLouderSteadyOutputWithTheFdr)
{
    const double amounts[] = { -1.0, -0.6, -0.2, 0.0, 0.2, 0.6, 1.0 };
    double worstOverall = -100.0;
    for (double rate : { 8000.0, 48000.0, 192000.0 })
        for (Signal signal : { Signal::sine, Signal::pink })
        {
            const size_t at = (size_t) (0.3 * rate), frames = (size_t) (0.55 * rate);
            const auto x = signalOf (signal, rate, frames);
            const Measure m { rate, at, frames };
            for (int type = 0; type < 5; ++type)
                for (double amount : amounts)
                {
                    if (amount == 0.0 && type > 0)
                        continue;
                    const auto s = amount == 0.0 ? compressing() : withFdr (compressing(), type, amount);
                    const auto name = rateName (rate) + " " + signalName (signal) + " type " + std::to_string (type)
                                      + " amount " + std::to_string ((int) std::lround (amount * 100.0));
                    SCOPED_TRACE (name);
                    const auto precise = render (rate, 1, s, x, {}), insane = render (rate, 2, s, x, {});
                    const auto out = render (rate, 1, s, x, { { at, [] (CompressorEngine& e) { e.setQuality (2); } } });
                    const double excess = m.peakExcessDb (out, precise, insane);
                    const double ratio = m.secondDifferenceRatio (out, { m.crossfade (precise, insane, at) });
                    RecordProperty (name + " excess dB", std::to_string (excess));
                    RecordProperty (name + " second difference ratio", std::to_string (ratio));
                    worstOverall = std::max (worstOverall, excess);
                    EXPECT_LE (excess, 0.5);
                }
        }
    RecordProperty ("worst excess dB", std::to_string (worstOverall));
}

// Switches that change the processing rate or the resamplers (Eco to Live, Live to Precise, Eco
// to Precise) with the FDR at both ends of its amount: no more than 0.5 dB above the louder steady
// output either.
TEST (Bridge, QualitySwitchesAcrossRatesAreNoLouderWithTheFdr)
{
    struct Switch
    {
        int from, to;
    };
    for (double rate : { 8000.0, 48000.0, 192000.0 })
        for (Signal signal : { Signal::sine, Signal::pink })
        {
            const size_t at = (size_t) (0.3 * rate), frames = (size_t) (0.55 * rate);
            const auto x = signalOf (signal, rate, frames);
            const Measure m { rate, at, frames };
            for (const auto [from, to] : { Switch { 0, 3 }, Switch { 3, 1 }, Switch { 0, 1 } })
                for (int type : { 0, 4 })
                    for (double amount : { -1.0, 1.0 })
                    {
                        const auto s = withFdr (compressing(), type, amount);
                        const auto name = rateName (rate) + " " + signalName (signal) + " " + std::to_string (from)
                                          + " to " + std::to_string (to) + " type " + std::to_string (type) + " amount "
                                          + std::to_string ((int) std::lround (amount * 100.0));
                        SCOPED_TRACE (name);
                        const auto a = render (rate, from, s, x, {}), b = render (rate, to, s, x, {});
                        const int q = to;
                        const auto out =
                            render (rate, from, s, x, { { at, [q] (CompressorEngine& e) { e.setQuality (q); } } });
                        const double excess = m.peakExcessDb (out, a, b);
                        RecordProperty (name + " excess dB", std::to_string (excess));
                        EXPECT_LE (excess, 0.5);
                    }
        }
}

namespace
{
// Where the largest second difference lies, in frames from `from` (for reports).
size_t worstFrame (const std::vector<double>& y, size_t from, size_t to)
{
    double worst = 0.0;
    size_t at = from;
    for (size_t i = std::max<size_t> (from, 1); i + 1 < to; ++i)
        for (size_t c = 0; c < 2; ++c)
        {
            const double d = std::abs (y[2 * (i + 1) + c] - 2.0 * y[2 * i + c] + y[2 * (i - 1) + c]);
            if (d > worst)
            {
                worst = d;
                at = i;
            }
        }
    return at - from;
}

// Two ideal crossfades over the engine's ramp, the first (a to b, and c to d) at `first`, the
// second (from the first's result over a and b to that over c and d) at `second`.
std::vector<double> twoCrossfades (const Measure& m,
                                   const std::vector<double>& a,
                                   const std::vector<double>& b,
                                   const std::vector<double>& c,
                                   const std::vector<double>& d,
                                   size_t first,
                                   size_t second)
{
    return m.crossfade (m.crossfade (a, b, first), m.crossfade (c, d, first), second);
}
} // namespace

// A control that moves the frequency-dependent ratio, or the gain computer under Attack 0.02 ms,
// changed at each block of a quality switch's bridge: the output is within 2x the second difference of the ideal crossfades of the four steady
// outputs (the two qualities, each with the old and the new value), or within what the same
// change gives outside a bridge where that is more.
TEST (Bridge, AnFdrChangeDuringAQualitySwitchGlides)
{
    struct Row
    {
        const char* name;
        CompressorEngine::Settings first, second;
    };
    auto ratio7 = withFdr (compressing(), 2, -0.6);
    ratio7.ratio = 7.0;
    ratio7.slope = 1.4 / 7.0 - 0.2;
    auto off = withFdr (compressing(), 2, -1.0);
    off.fdrActive = false;
    auto fast = compressing();
    fast.attackMs = 0.02;
    auto fastDeeper = fast;
    fastDeeper.thresholdDb = -35.0;
    auto fastRatio7 = withFdr (fast, 2, -0.6);
    fastRatio7.ratio = 7.0;
    fastRatio7.slope = 1.4 / 7.0 - 0.2;
    const Row rows[] = {
        { "FDR Amount -20 to -100 %", withFdr (compressing(), 2, -0.2), withFdr (compressing(), 2, -1.0) },
        { "FDR Active off to on at -100 %", off, withFdr (compressing(), 2, -1.0) },
        { "Ratio 4 to 7 at FDR -60 %", withFdr (compressing(), 2, -0.6), ratio7 },
        { "FDR Amount +100 to -100 % Shelf A", withFdr (compressing(), 0, 1.0), withFdr (compressing(), 0, -1.0) },
        { "Threshold -20 to -35 dB at Attack 0.02 ms", fast, fastDeeper },
        { "Ratio 4 to 7 at Attack 0.02 ms and FDR -60 %", withFdr (fast, 2, -0.6), fastRatio7 },
    };
    struct Rate
    {
        double rate;
        size_t block; // about a seventh of the bridge
    };
    for (const auto [rate, block] : { Rate { 8000.0, 64 }, Rate { 48000.0, 256 }, Rate { 192000.0, 1024 } })
    {
        const size_t at = (size_t) (0.3 * rate) / block * block, frames = (size_t) (0.55 * rate);
        const size_t bridge = 3 * (size_t) std::lround (CompressorEngine::bypassRampSeconds * rate) + 184;
        const auto x = signalOf (Signal::sine, rate, frames);
        const Measure m { rate, at, frames };
        for (const auto& row : rows)
        {
            const auto a = render (rate, 1, row.first, x, {}), b = render (rate, 2, row.first, x, {});
            const auto c = render (rate, 1, row.second, x, {}), d = render (rate, 2, row.second, x, {});
            const auto second = row.second;
            const Change change = [second] (CompressorEngine& e) { e.applySettings (second); };
            double worstOutside = 0.0;
            for (size_t k = at; k <= at + bridge; k += block)
            {
                const auto alone = render (rate, 2, row.first, x, { { k, change } });
                worstOutside = std::max (worstOutside, m.secondDifferenceRatio (alone, { m.crossfade (b, d, k) }));
            }
            double worst = 0.0;
            for (size_t k = at; k <= at + bridge; k += block)
            {
                const auto name = rateName (rate) + " " + row.name + " at block " + std::to_string ((k - at) / block);
                SCOPED_TRACE (name);
                const auto out = render (
                    rate, 1, row.first, x, { { at, [] (CompressorEngine& e) { e.setQuality (2); } }, { k, change } });
                const double ratio = m.secondDifferenceRatio (out, { twoCrossfades (m, a, b, c, d, at, k) });
                worst = std::max (worst, ratio);
                EXPECT_LE (ratio, std::max (2.0, 1.05 * worstOutside));
            }
            const auto name = rateName (rate) + " " + row.name;
            RecordProperty (name + " worst second difference ratio", std::to_string (worst));
            RecordProperty (name + " outside a bridge", std::to_string (worstOutside));
        }
    }
}

// A quality switch and a restart under Attack 0.02 ms are as clean as under 6 ms.
TEST (Bridge, QualitySwitchesAndRestartsUnderAFastAttack)
{
    for (double rate : { 44100.0, 48000.0, 192000.0 })
    {
        const size_t at = (size_t) (0.3 * rate), frames = (size_t) (0.55 * rate);
        const auto x = signalOf (Signal::sine, rate, frames);
        const Measure m { rate, at, frames };
        for (bool restart : { false, true })
            for (double attack : { 6.0, 0.02 })
            {
                auto s = compressing();
                s.attackMs = attack;
                const auto name = rateName (rate) + (restart ? " restart" : " Precise to Insane") + " at Attack "
                                  + std::to_string (attack);
                SCOPED_TRACE (name);
                const auto a = render (rate, 1, s, x, {}), b = render (rate, restart ? 1 : 2, s, x, {});
                const Change change = restart
                                          ? Change ([] (CompressorEngine& e) { EngineTestAccess::requestRestart (e); })
                                          : Change ([] (CompressorEngine& e) { e.setQuality (2); });
                const auto out = render (rate, 1, s, x, { { at, change } });
                const double ratio = m.secondDifferenceRatio (out, { m.crossfade (a, b, at) });
                const double excess = m.peakExcessDb (out, a, b);
                RecordProperty (name + " second difference ratio", std::to_string (ratio));
                RecordProperty (name + " worst frame", std::to_string (worstFrame (out, at, frames)));
                RecordProperty (name + " excess dB", std::to_string (excess));
                EXPECT_LE (ratio, 5.0);
                EXPECT_LE (excess, 0.5);
            }
    }
}

// The FDR's amount changed, then a quality switch with the amount, the FDR's switch and the ratio
// changed during its bridge, a restart with the lanes turned round, and the same under a fast
// attack: the blocks of 1, 7, 256 and random sizes give the ticks' output bit for bit, on the
// stereo and the one-channel path.
TEST (Bridge, ChangesDuringABridgeGiveTheSameOutputForAnyBlockSchedule)
{
    for (double rate : { 48000.0, 96000.0 })
        for (double attack : { 10.0, 0.02 })
            for (bool mono : { false, true })
            {
                const auto at = [rate] (double seconds) { return (size_t) (seconds * rate); };
                const size_t frames = at (0.35);
                auto x = signalOf (Signal::pink, rate, frames);
                const auto tone = signalOf (Signal::sine, rate, frames);
                for (size_t i = 0; i < frames; ++i)
                    x[i] += tone[i];
                auto s = withFdr (compressing(), 0, -0.2);
                s.attackMs = attack;
                auto amount = s, off = s, ratio = s;
                amount.fdrAmount = -1.0;
                off.fdrActive = false;
                ratio.ratio = 7.0;
                ratio.slope = 1.4 / 7.0 - 0.2;
                const std::vector<Event> events {
                    { at (0.05), [amount] (CompressorEngine& e) { e.applySettings (amount); } },
                    { at (0.1), [] (CompressorEngine& e) { e.setQuality (2); } },
                    { at (0.1) + 101, [s] (CompressorEngine& e) { e.applySettings (s); } },
                    { at (0.112), [ratio] (CompressorEngine& e) { e.applySettings (ratio); } },
                    { at (0.125), [off] (CompressorEngine& e) { e.applySettings (off); } },
                    { at (0.2), [] (CompressorEngine& e) { EngineTestAccess::requestRestart (e); } },
                    { at (0.2) + 7, [s] (CompressorEngine& e) { e.applySettings (s); } },
                    { at (0.225),
                      [] (CompressorEngine& e) { EngineTestAccess::remapDryHistory (e, 0.0, 1.0, 1.0, 0.0); } },
                };
                const auto ticks = render (rate, 1, s, x, events, { -1, mono });
                for (const Schedule schedule :
                     { Schedule { 1, mono }, Schedule { 7, mono }, Schedule { 256, mono }, Schedule { 0, mono } })
                {
                    SCOPED_TRACE (rateName (rate) + " Attack " + std::to_string (attack) + " blocks of "
                                  + schedule.name());
                    const auto out = render (rate, 1, s, x, events, schedule);
                    size_t first = 0;
                    while (first < out.size() && std::memcmp (&out[first], &ticks[first], sizeof (double)) == 0)
                        ++first;
                    EXPECT_EQ (first / 2, frames) << "first difference at frame " << first / 2;
                }
            }
}
