// A seeded random run of Quality, Mode, program and state events every few blocks through the
// processor's block road, each event measured against the steady outputs of the settings it
// leaves and reaches.
#include "plugin/BridgeSignals.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace
{
using namespace plugintest;
using namespace ParameterTable;

// Factory programs of the run: FDR on at several bands and amounts, FDR off, the Inertia
// detector, attacks from 0.02 to 30 ms, Insane and Precise.
const char* const stressPrograms[] = { "Mastering - Juicy",       "Creative - Limiter",           "Creative - Pump up",
                                       "Drum Bus - Ger:Bra 2014", "Mastering - Optical illusion", "Vocal Bus - Tight" };
const char* const stressQualities[] = { "Eco", "Precise", "Insane", "Live" };
const char* const stressModes[] = { "Mono", "Stereo", "Sum", "Diff", "Left", "Right" };

// A factory program with a Quality and a Mode over it (indices into the tables above); from a run,
// the state it held there instead (held > 0, see StressRun), at the Quality the run held with it or,
// with `ownQuality`, at `quality`.
struct StressSetting
{
    int program = 0, quality = 0, mode = 1;
    int held = 0;
    bool ownQuality = false;

    bool operator<(const StressSetting& o) const
    {
        return std::tie (program, quality, mode, held, ownQuality)
               < std::tie (o.program, o.quality, o.mode, o.held, o.ownQuality);
    }
    bool operator== (const StressSetting& o) const
    {
        return program == o.program && quality == o.quality && mode == o.mode && held == o.held
               && ownQuality == o.ownQuality;
    }
    std::string name() const
    {
        return std::string (stressPrograms[program]) + " " + stressQualities[quality] + " " + stressModes[mode];
    }
};

enum class StressKind
{
    quality,
    mode,
    program,
    state
};

const char* const stressKindNames[] = { "Quality", "Mode", "program", "state load" };

struct StressEvent
{
    int frame;
    StressKind kind;
    StressSetting to;
};

// A program or state load that changes the Mode waits for the new routing's restart, a ramp after
// it, while a Quality switch takes effect at once on the settings in force: a switch asked in that
// ramp plays the setting before the load at the new Quality until the load lands. Each such pair
// of events (the load, the switch) with that setting.
struct WaitingLoad
{
    size_t load, quality;
    StressSetting setting;
};

std::vector<WaitingLoad>
    qualitySwitchesWhileLoadsWait (const StressSetting& first, const std::vector<StressEvent>& events, double rate)
{
    const int ramp = (int) std::round (0.01 * rate);
    std::vector<WaitingLoad> found;
    for (size_t j = 0; j < events.size(); ++j)
    {
        const auto& from = j == 0 ? first : events[j - 1].to;
        if (events[j].kind != StressKind::program && events[j].kind != StressKind::state)
            continue;
        if (from.mode == events[j].to.mode)
            continue;
        for (size_t q = j + 1; q < events.size() && events[q].frame < events[j].frame + ramp; ++q)
            if (events[q].kind == StressKind::quality && events[q].to.quality != events[q - 1].to.quality)
            {
                auto s = from;
                s.quality = events[q].to.quality;
                s.ownQuality = true;
                found.push_back ({ j, q, s });
            }
    }
    return found;
}

std::unique_ptr<Processor> stressProcessor (const StressSetting& s)
{
    auto p = std::make_unique<Processor>();
    EXPECT_TRUE (p->setBusesLayout (makeLayout (Set::stereo(), Set::disabled())));
    p->setCurrentProgram (programIndex (*p, stressPrograms[s.program]));
    setText (*p, qualityParam, stressQualities[s.quality]);
    setText (*p, modeParam, stressModes[s.mode]);
    return p;
}

// The Quality a program sets (every factory program sets Stereo).
int programQuality (int program)
{
    Processor p;
    p.setCurrentProgram (programIndex (p, stressPrograms[program]));
    const auto text = p.getParam (qualityParam).getText();
    for (int q = 0; q < 4; ++q)
        if (text == stressQualities[q])
            return q;
    ADD_FAILURE() << "no Quality " << text;
    return 1;
}

// A seeded sequence of events every 1-8 blocks of 256 frames at 48 kHz (the same time span in
// blocks at other rates: 1-32 blocks at 192 kHz) from 0.3 s to 70 ms before the end; each event
// changes the setting in force.
std::vector<StressEvent> stressEvents (double rate, int frames, unsigned seed)
{
    std::mt19937 rng (seed);
    const int scale = juce::jmax (1, (int) std::lround (rate / 48000.0));
    int programQualities[std::size (stressPrograms)];
    for (size_t p = 0; p < std::size (stressPrograms); ++p)
        programQualities[p] = programQuality ((int) p);
    std::vector<StressEvent> events;
    StressSetting now { 0, programQualities[0], 1 };
    const int end = frames - (int) (0.07 * rate) - 256;
    for (int frame = (int) (0.3 * rate) / 256 * 256; frame < end; frame += 256 * (1 + (int) (rng() % (8u * scale))))
    {
        StressEvent e { frame, StressKind::quality, now };
        const unsigned pick = rng() % 20;
        e.kind = pick < 6    ? StressKind::quality
                 : pick < 12 ? StressKind::mode
                 : pick < 17 ? StressKind::program
                             : StressKind::state;
        const auto other = [&rng] (int current, int count)
        { return (current + 1 + (int) (rng() % (unsigned) (count - 1))) % count; };
        switch (e.kind)
        {
            case StressKind::quality:
                e.to.quality = other (now.quality, 4);
                break;
            case StressKind::mode:
                e.to.mode = other (now.mode, 6);
                break;
            case StressKind::program:
                e.to.program = other (now.program, (int) std::size (stressPrograms));
                e.to = { e.to.program, programQualities[e.to.program], 1 };
                break;
            case StressKind::state:
                while (e.to == now)
                    e.to = { (int) (rng() % std::size (stressPrograms)), (int) (rng() % 4), (int) (rng() % 6) };
                break;
        }
        now = e.to;
        events.push_back (e);
    }
    return events;
}

// A state a run held after an event, with its Quality (which a state does not carry) and, for the
// event's name, its Mode (a program slot brings back the Mode an earlier load left in it).
struct HeldState
{
    juce::MemoryBlock state;
    juce::String quality, mode;

    bool operator== (const HeldState& o) const { return state == o.state && quality == o.quality; }
};

// The run's output, and the steady output of every setting it passes through (a fresh processor
// with that setting from the start, up to the last frame the measure reads of it). A program
// change brings back the edits its slot kept and leaves the Quality as it is, and a state load
// leaves the Quality too, so the run records the state it holds after each event (`held`), and a
// setting that names one starts from it.
struct StressRun
{
    double rate;
    const juce::AudioBuffer<float>& input;
    std::vector<HeldState>* held = nullptr;

    std::unique_ptr<Processor> processorFor (const StressSetting& s) const
    {
        if (s.held == 0)
            return stressProcessor (s);
        auto p = std::make_unique<Processor>();
        EXPECT_TRUE (p->setBusesLayout (makeLayout (Set::stereo(), Set::disabled())));
        const auto& h = held->at ((size_t) s.held - 1);
        p->setStateInformation (h.state.getData(), (int) h.state.getSize());
        setText (*p, qualityParam, s.ownQuality ? stressQualities[s.quality] : h.quality.toRawUTF8());
        return p;
    }

    juce::AudioBuffer<float> steady (const StressSetting& s, int frames) const
    {
        auto p = processorFor (s);
        p->setRateAndBufferSizeDetails (rate, 256);
        p->prepareToPlay (rate, 256);
        juce::AudioBuffer<float> audio (2, input.getNumSamples());
        audio.clear();
        for (int ch = 0; ch < 2; ++ch)
            audio.copyFrom (ch, 0, input, ch, 0, frames);
        juce::MidiBuffer midi;
        for (int start = 0; start < frames; start += 256)
        {
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, start, juce::jmin (256, frames - start));
            p->processBlock (view, midi);
        }
        return audio;
    }

    juce::AudioBuffer<float> events (const StressSetting& first, const std::vector<StressEvent>& events) const
    {
        std::map<StressSetting, juce::MemoryBlock> states;
        for (const auto& e : events)
            if (e.kind == StressKind::state && states.count (e.to) == 0)
                stressProcessor (e.to)->getStateInformation (states[e.to]);
        auto p = stressProcessor (first);
        p->setRateAndBufferSizeDetails (rate, 256);
        p->prepareToPlay (rate, 256);
        auto audio = input;
        juce::MidiBuffer midi;
        size_t next = 0;
        for (int start = 0; start < audio.getNumSamples(); start += 256)
        {
            for (; next < events.size() && events[next].frame == start; ++next)
            {
                const auto& e = events[next];
                switch (e.kind)
                {
                    case StressKind::quality:
                        setText (*p, qualityParam, stressQualities[e.to.quality]);
                        break;
                    case StressKind::mode:
                        setText (*p, modeParam, stressModes[e.to.mode]);
                        break;
                    case StressKind::program:
                        p->setCurrentProgram (programIndex (*p, stressPrograms[e.to.program]));
                        break;
                    case StressKind::state:
                    {
                        const auto& state = states[e.to];
                        p->setStateInformation (state.getData(), (int) state.getSize());
                        break;
                    }
                }
                if (held != nullptr)
                {
                    HeldState h;
                    p->getStateInformation (h.state);
                    h.quality = p->getParam (qualityParam).getText();
                    h.mode = p->getParam (modeParam).getText();
                    held->push_back (h);
                }
            }
            juce::AudioBuffer<float> view (
                audio.getArrayOfWritePointers(), 2, start, juce::jmin (256, audio.getNumSamples() - start));
            p->processBlock (view, midi);
        }
        return audio;
    }
};

// One event's figures.
struct StressMeasure
{
    double overIdeal = 0.0; // the output's largest second difference over the ideal's
    double overLouderDb = -100.0; // the 5 ms level over the louder steady output
    double underQuieterDb = -100.0; // the 5 ms level under the quieter steady output or the ideal
    bool banded = false; // the window held a 5 ms level
    double stepAtMs = 0.0; // where the largest second difference is, after the event
};

// Every event's figures. The yardstick of event k (at frame t, latency L, 10 ms ramps): its
// window runs from t to the next event (at most 60 ms on) plus L, so that it holds what the
// output plays of this event before the next one shows.
//
// Events that overlap: the ideal output is a chain of 10 ms crossfades, each event's from what
// the chain plays at that frame (the previous crossfade's ideal, where it is still in flight) to
// the new setting's steady output, from t + L. The step is judged against the steepest of that
// chain and of a plain crossfade from the setting before to the one after, so that an engine
// that joins the changes either way is not blamed for the other's shape. Two parts of the window
// belong to other events as well, and there a frame may also be as steep as their own ideals
// (each one's steepest over its window and its plain crossfade's whole ramp): while an earlier
// event is in flight, since a switch's own moves outlast the ideal ramp (from Live the dry delay
// moves from the restart on, 10 ms after the change, and a new routing's bridges crossfade from
// there too), so its last kink lands in the next event's window; and from the next event's frame
// on, since a switch starts its fade to the bridge at once rather than a latency later. The
// ideal chain holds neither: it starts every crossfade at t + L. The level band is that
// of every steady output an event still in flight passes through (an event counts as in flight
// for 40 ms plus L: a restart's bridge and catch-up outlast the 10 ms ramp; with them the setting a
// Quality switch plays while a load waits, qualitySwitchesWhileLoadsWait, and where that switch
// goes to or from Live the deepest mix of that setting at the two Qualities; and from the next
// event's frame on, the next event's setting and, where its own moves come late, its deepest mix):
// at most 0.5 dB over the loudest of them, at most 1 dB under the quietest of them, the chain's
// and the plain crossfade's own level.
std::vector<StressMeasure> measureStress (const juce::AudioBuffer<float>& out,
                                          const StressSetting& first,
                                          const std::vector<StressEvent>& events,
                                          const std::map<StressSetting, juce::AudioBuffer<float>>& steady,
                                          double rate)
{
    const int n = out.getNumSamples();
    const int latency = rate < 70000.0 ? 184 : 8;
    const int ramp = (int) std::round (0.01 * rate), inFlight = (int) (0.04 * rate) + latency;
    const int window = (int) std::lround (0.005 * rate), hop = (int) std::lround (0.001 * rate);
    const auto before = [&] (size_t k) -> const StressSetting& { return k == 0 ? first : events[k - 1].to; };
    const auto waiting = qualitySwitchesWhileLoadsWait (first, events, rate);
    std::vector<ChainStep> steps;
    for (size_t k = 0; k < events.size(); ++k)
        steps.push_back ({ events[k].frame + latency,
                           &steady.at (events[k].to),
                           k + 1 < events.size() ? events[k + 1].frame + latency + ramp : n });
    juce::AudioBuffer<float> chain (2, n);
    {
        const auto& initial = steady.at (first);
        for (int ch = 0; ch < 2; ++ch)
            chain.copyFrom (ch, 0, initial, ch, 0, n);
    }
    chain = idealChain (chain, steps, ramp);
    const auto d2 = [] (const juce::AudioBuffer<float>& x, int ch, int i)
    { return std::abs ((double) x.getSample (ch, i + 1) - 2.0 * x.getSample (ch, i) + x.getSample (ch, i - 1)); };
    const auto level = [window] (const auto& sample, int start)
    {
        double sum = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = start; i < start + window; ++i)
                sum += sample (ch, i) * sample (ch, i);
        return 10.0 * std::log10 (sum / (2.0 * window) + 1.0e-20);
    };
    // A switch to or from Live moves the dry delay 10-20 ms after the event, and a Mode change fades
    // its routing from the restart 10 ms after the event: both later than the ideal ramp. A mix of a
    // delayed and an undelayed output, or of two routings partly in opposite phase, dips on its own
    // (up to ~3 dB on noise), so such an event may reach the deepest mix (deepestMixDb) of its two steady outputs
    // in the window, and so may a later event while such a move is still in flight.
    // event k's plain crossfade from the setting before it to the one after
    const auto plainOf = [&] (size_t k)
    {
        const int t = events[k].frame;
        const auto* a = &steady.at (before (k));
        const auto* b = &steady.at (events[k].to);
        return [=] (int ch, int i)
        {
            const double s = juce::jlimit (0.0, 1.0, (i - t - latency) / (double) ramp);
            return a->getSample (ch, i) + (b->getSample (ch, i) - a->getSample (ch, i)) * s;
        };
    };
    const auto windowEnd = [&] (size_t k)
    {
        const int t = events[k].frame;
        const int next = k + 1 < events.size() ? events[k + 1].frame : n;
        return juce::jmin (n - 1, juce::jmin (next, t + (int) (0.06 * rate)) + latency);
    };
    // each event's ideal: the steepest of the chain and of its plain crossfade in its window, and
    // its own, which also spans the plain crossfade's whole ramp
    std::vector<double> ideal (events.size()), own (events.size());
    for (size_t k = 0; k < events.size(); ++k)
    {
        const auto plain = plainOf (k);
        const auto d2Plain = [&plain] (int ch, int i)
        { return std::abs (plain (ch, i + 1) - 2.0 * plain (ch, i) + plain (ch, i - 1)); };
        const int t = events[k].frame, to = windowEnd (k);
        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = t; i < to; ++i)
                ideal[k] = juce::jmax (ideal[k], d2 (chain, ch, i), d2Plain (ch, i));
            own[k] = ideal[k];
            for (int i = t + latency - 1; i <= juce::jmin (n - 2, t + latency + ramp + 1); ++i)
                own[k] = juce::jmax (own[k], d2Plain (ch, i));
        }
    }
    std::vector<StressMeasure> result (events.size());
    for (size_t k = 0; k < events.size(); ++k)
    {
        auto& m = result[k];
        const int t = events[k].frame, to = windowEnd (k);
        const auto plain = plainOf (k);
        // an earlier event still in flight plays its own tail (a fade or delay move longer than
        // the ideal ramp, ending in this window), and the next event's fade may start at its
        // frame, before the latency: there the output is judged by their own ideals too
        for (int i = t; i < to; ++i)
        {
            double allowed = ideal[k];
            for (size_t j = k; j > 0 && events[j - 1].frame + inFlight > i; --j)
                allowed = juce::jmax (allowed, own[j - 1]);
            if (k + 1 < events.size() && i + 1 >= events[k + 1].frame)
                allowed = juce::jmax (allowed, own[k + 1]);
            for (int ch = 0; ch < 2; ++ch)
                if (d2 (out, ch, i) / allowed > m.overIdeal)
                {
                    m.overIdeal = d2 (out, ch, i) / allowed;
                    m.stepAtMs = 1000.0 * (i - t) / rate;
                }
        }
        // the settings in flight: from the one before the earliest event still in flight
        size_t earliest = k;
        while (earliest > 0 && events[earliest - 1].frame + inFlight > t)
            --earliest;
        std::vector<const juce::AudioBuffer<float>*> involved { &steady.at (before (earliest)) };
        for (size_t j = earliest; j <= k; ++j)
            involved.push_back (&steady.at (events[j].to));
        for (const auto& w : waiting)
            if (w.load >= earliest && w.quality <= k)
                involved.push_back (&steady.at (w.setting));
        // the events in flight whose own moves come late (see above)
        std::vector<size_t> lateMixes;
        for (size_t j = earliest; j <= k; ++j)
            if ((before (j).quality == 3) != (events[j].to.quality == 3) || before (j).mode != events[j].to.mode)
                lateMixes.push_back (j);
        // a switch to or from Live asked while a load waits plays on the setting before the load:
        // its dry delay moves late there too, between that setting at the two Qualities
        BufferPairs waitingMixes;
        for (size_t i = 0; i < waiting.size(); ++i)
        {
            const auto& w = waiting[i];
            if (w.load < earliest || w.quality > k)
                continue;
            const StressSetting* from = &before (w.load);
            for (size_t j = 0; j < i; ++j)
                if (waiting[j].load == w.load)
                    from = &waiting[j].setting;
            if ((from->quality == 3) != (w.setting.quality == 3))
                waitingMixes.push_back ({ &steady.at (*from), &steady.at (w.setting) });
        }
        // from the next event's frame on its fade may sound: a level that reaches it is judged by
        // the next event's band too
        const bool hasNext = k + 1 < events.size();
        const bool nextIsLate = hasNext
                                && ((events[k].to.quality == 3) != (events[k + 1].to.quality == 3)
                                    || events[k].to.mode != events[k + 1].to.mode);
        for (int start = t; start + window <= to; start += hop)
        {
            m.banded = true;
            const bool reachesNext = hasNext && start + window > events[k + 1].frame;
            double louder = -200.0, quieter = 200.0;
            if (reachesNext)
            {
                const auto& x = steady.at (events[k + 1].to);
                const double l = level ([&x] (int ch, int i) { return (double) x.getSample (ch, i); }, start);
                louder = l, quieter = l;
                if (nextIsLate)
                    quieter = juce::jmin (quieter, deepestMixDb (steady.at (events[k].to), x, start, window));
            }
            for (const auto* x : involved)
            {
                const double l = level ([x] (int ch, int i) { return (double) x->getSample (ch, i); }, start);
                louder = juce::jmax (louder, l), quieter = juce::jmin (quieter, l);
            }
            quieter = juce::jmin (quieter,
                                  level ([&] (int ch, int i) { return (double) chain.getSample (ch, i); }, start),
                                  level (plain, start));
            for (const auto j : lateMixes)
                quieter = juce::jmin (quieter,
                                      deepestMixDb (steady.at (before (j)), steady.at (events[j].to), start, window));
            for (const auto& [a, b] : waitingMixes)
                quieter = juce::jmin (quieter, deepestMixDb (*a, *b, start, window));
            const double y = level ([&] (int ch, int i) { return (double) out.getSample (ch, i); }, start);
            m.overLouderDb = juce::jmax (m.overLouderDb, y - louder);
            m.underQuieterDb = juce::jmax (m.underQuieterDb, quieter - y);
        }
    }
    return result;
}

// A run and what it is held to: steps over 2.5 times the ideal's, the worst step, events out of
// the band (see the test's comment).
struct StressCase
{
    double rate;
    bool pink;
    double seconds;
    int stepsOver;
    double worstStep;
    int bandMisses;
};

void PrintTo (const StressCase& c, std::ostream* os)
{
    *os << c.rate << " Hz " << (c.pink ? "pink noise" : "sine") << ", " << c.seconds << " s";
}

class EventStress : public testing::TestWithParam<StressCase>
{
};
} // namespace

// Random Quality, Mode, program and state events every 1-8 blocks of 256 frames (at 48 kHz; the
// same span of time at 44.1 and 192 kHz) on a sine and on pink noise, each event against the
// steady outputs of the states the run held before and after it (see measureStress): no step passes
// 2.5 times the ideal's, and every event stays in the band; the count of events out of the band is
// held with a margin of one per run, as some land within 0.01 dB of its edge.
TEST_P (EventStress, EveryEventLandsBetweenTheSteadyOutputs)
{
    const double rate = GetParam().rate;
    const bool pink = GetParam().pink;
    const double seconds = GetParam().seconds;
    const int frames = (int) (seconds * rate) / 256 * 256;
    const auto input = bridgeInput (pink, rate, frames);
    std::vector<HeldState> held;
    const StressRun run { rate, input, &held };
    const StressSetting first { 0, programQuality (0), 1 };
    // VNX_STRESS_SEED replays another seed's events (its figures are printed, not held)
    const auto* seedText = std::getenv ("VNX_STRESS_SEED");
    const int seed = seedText != nullptr ? std::atoi (seedText) : 17;
    auto events = stressEvents (rate, frames, (unsigned) seed);
    const auto out = run.events (first, events);
    // each event's setting is the state the run held after it, its Quality and Mode as the run has them
    std::vector<HeldState> distinct;
    for (size_t k = 0; k < events.size(); ++k)
    {
        const auto found = std::find (distinct.begin(), distinct.end(), held[k]);
        events[k].to.held = (int) (found - distinct.begin()) + 1;
        if (found == distinct.end())
            distinct.push_back (held[k]);
        for (int q = 0; q < 4; ++q)
            if (held[k].quality == stressQualities[q])
                events[k].to.quality = q;
        for (int m = 0; m < 6; ++m)
            if (held[k].mode == stressModes[m])
                events[k].to.mode = m;
    }
    held = distinct;
    // each setting's steady output up to the last frame a measure reads of it
    std::map<StressSetting, int> needed { { first, 0 } };
    for (size_t k = 0; k < events.size(); ++k)
    {
        const int until =
            juce::jmin (frames, (k + 1 < events.size() ? events[k + 1].frame : frames) + (int) (0.11 * rate));
        needed[events[k].to] = juce::jmax (needed[events[k].to], until);
        const auto& before = k == 0 ? first : events[k - 1].to;
        needed[before] = juce::jmax (needed[before], until);
    }
    for (const auto& w : qualitySwitchesWhileLoadsWait (first, events, rate))
        needed[w.setting] =
            juce::jmax (needed[w.setting], juce::jmin (frames, events[w.load].frame + (int) (0.11 * rate) + 2 * 184));
    std::map<StressSetting, juce::AudioBuffer<float>> steady;
    for (const auto& [setting, until] : needed)
        steady[setting] = run.steady (setting, until);
    const auto figures = measureStress (out, first, events, steady, rate);

    int over25 = 0, over4 = 0, bandMisses = 0;
    double worst = 0.0, worstOver = -100.0, worstUnder = -100.0;
    for (size_t k = 0; k < events.size(); ++k)
    {
        const auto& m = figures[k];
        const auto& e = events[k];
        const auto& before = k == 0 ? first : events[k - 1].to;
        const bool missed = m.banded && (m.overLouderDb > 0.5 || m.underQuieterDb > 1.0);
        if (m.overIdeal > 2.5 || missed)
            std::cout << "event " << k << " at " << 1000.0 * e.frame / rate << " ms ("
                      << (k > 0 ? 1000.0 * (e.frame - events[k - 1].frame) / rate : 0.0) << " ms after the last), "
                      << stressKindNames[(int) e.kind] << ": " << before.name() << " -> " << e.to.name() << ": "
                      << m.overIdeal << "x at " << m.stepAtMs << " ms, " << m.overLouderDb << " dB over, "
                      << m.underQuieterDb << " dB under\n";
        over25 += m.overIdeal > 2.5 ? 1 : 0;
        over4 += m.overIdeal > 4.0 ? 1 : 0;
        worst = juce::jmax (worst, m.overIdeal);
        bandMisses += missed ? 1 : 0;
        if (m.banded)
            worstOver = juce::jmax (worstOver, m.overLouderDb), worstUnder = juce::jmax (worstUnder, m.underQuieterDb);
    }
    std::cout << rate << " Hz " << (pink ? "pink noise" : "sine") << ": " << events.size() << " events over "
              << steady.size() << " settings, " << over25 << " steps over 2.5x, " << over4 << " over 4x, worst "
              << worst << "x; " << bandMisses << " out of the band, worst " << worstOver << " dB over, " << worstUnder
              << " dB under\n";
    RecordProperty ("steps over 2.5x", over25);
    RecordProperty ("steps over 4x", over4);
    RecordProperty ("worst step", std::to_string (worst));
    RecordProperty ("out of the band", bandMisses);
    const auto& c = GetParam();
    if (seed != 17)
        return;
    EXPECT_LE (over25, c.stepsOver);
    EXPECT_LE (worst, c.worstStep);
    EXPECT_LE (bandMisses, c.bandMisses);
}

INSTANTIATE_TEST_SUITE_P (Rates,
                          EventStress,
                          testing::Values (StressCase { 48000.0, false, 10.0, 0, 2.5, 1 },
                                           StressCase { 48000.0, true, 5.0, 0, 2.5, 1 },
                                           StressCase { 44100.0, false, 3.0, 0, 2.5, 1 },
                                           StressCase { 44100.0, true, 3.0, 0, 2.5, 1 },
                                           StressCase { 192000.0, false, 3.0, 0, 2.5, 1 },
                                           StressCase { 192000.0, true, 3.0, 0, 2.5, 1 }),
                          [] (const testing::TestParamInfo<StressCase>& info) {
                              return std::to_string ((int) info.param.rate) + (info.param.pink ? "PinkNoise" : "Sine");
                          });
