// Peer comparison: the built VST3 against LSP Compressor Stereo (LV2), both
// through JUCE's hosting, on the same pink noise at -12 dBFS RMS, 48 kHz
// stereo, 512-frame blocks. The instances run interleaved over several
// repetitions and are timed in thread CPU time; the table gives each quality
// mode's real-time factor and its ratio to LSP, idle and compressing.
//
// Usage: peer_bench [--plugin PATH.vst3] [repetitions] [seconds per run]
// (--plugin times another build of the plug-in, e.g. an earlier one, against the same peer)
#include "processor/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
// The source length and every start position are multiples of this, so a block read from the
// source never crosses its end.
constexpr int blockSize = 512;
const char* const lspUri = "http://lsp-plug.in/plugins/lv2/compressor_stereo";
// Indexed by Subject::quality and also sent as the quality parameter's text.
const char* const qualityNames[] = { "Eco", "Precise", "Insane", "Live" };

// CPU time of the calling thread only: time spent preempted is left out, and so is any work a
// plug-in does on threads of its own.
double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

// Pink noise (Kellet's filter on white noise), each channel scaled to -12 dBFS RMS.
juce::AudioBuffer<float> pinkNoise (int frames)
{
    juce::AudioBuffer<float> out (2, frames);
    // The fixed seed repeats the same noise on every start of the program. Both channels draw from
    // this one generator in turn, so they carry different noise.
    std::mt19937_64 rng (20261214);
    std::normal_distribution<double> white (0.0, 1.0);
    for (int ch = 0; ch < 2; ++ch)
    {
        double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0, sum = 0;
        std::vector<double> x ((size_t) frames);
        for (auto& v : x)
        {
            const double w = white (rng);
            b0 = 0.99886 * b0 + w * 0.0555179;
            b1 = 0.99332 * b1 + w * 0.0750759;
            b2 = 0.96900 * b2 + w * 0.1538520;
            b3 = 0.86650 * b3 + w * 0.3104856;
            b4 = 0.55000 * b4 + w * 0.5329522;
            b5 = -0.7616 * b5 - w * 0.0168980;
            // Uses b6 from the previous sample; the update must stay below this line to keep that
            // one-sample delay.
            v = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
            b6 = w * 0.115926;
            sum += v * v;
        }
        // Scales by the measured RMS rather than a theoretical one, so each channel lands on the
        // level whatever the filter's gain. A measured RMS of 2.0 would give 0.2512 / 2.0 =
        // 0.1256.
        const double scale = std::pow (10.0, -12.0 / 20.0) / std::sqrt (sum / frames);
        for (int i = 0; i < frames; ++i)
            out.setSample (ch, i, (float) (x[(size_t) i] * scale));
    }
    return out;
}

// Takes a bundle path for VST3 or a plug-in URI for LV2 and creates the first type found. Returns
// null both when nothing is found, which the caller reports, and when creation fails, which is
// printed here.
std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& format, const juce::String& id)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, id);
    if (types.isEmpty())
        return nullptr;
    juce::String error;
    auto p = format.createInstanceFromDescription (*types[0], rate, blockSize, error);
    if (p == nullptr)
        std::fprintf (stderr, "%s: %s\n", id.toRawUTF8(), error.toRawUTF8());
    return p;
}

// Returns the first parameter whose name matches exactly, including case. The plug-in keeps
// ownership; a missing name is printed and gives null, so callers test the result.
juce::AudioProcessorParameter* findParam (juce::AudioPluginInstance& p, const juce::String& name)
{
    for (auto* h : p.getParameters())
        if (h->getName (100) == name)
            return h;
    std::fprintf (stderr, "no parameter %s\n", name.toRawUTF8());
    return nullptr;
}

// One hosted instance under one load, with its measurements. The unique_ptr makes it movable but
// not copyable, hence the moves into the subject list.
struct Subject
{
    juce::String label;
    int quality = -1; // -1: LSP
    bool compressing = false;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    // One CPU time for each timed repetition; the warm-up is not recorded.
    std::vector<double> seconds;
    // Overwritten by each repetition, so the table shows the level of the last one.
    double outputDb = 0.0;
};

// The local parameter table turns the text into a normalised position, and the hosted parameter is
// then found by the name the table gives. This works only while the tested build uses the same
// names and value ranges as the table.
void setOwn (juce::AudioPluginInstance& p, ParamManager& table, int index, const juce::String& text)
{
    auto& own = table.getParam (index);
    float position = 0.0f;
    if (! own.parseNormalised (text, position))
        std::fprintf (stderr, "cannot parse %s\n", text.toRawUTF8());
    if (auto* h = findParam (p, own.getName()))
        h->setValue (position);
}

void prepare (juce::AudioPluginInstance& p)
{
    p.setPlayConfigDetails (2, 2, rate, blockSize);
    p.prepareToPlay (rate, blockSize);
}

// Runs the source through in 512-frame blocks from a running position; returns output RMS (dB).
double run (juce::AudioPluginInstance& p, const juce::AudioBuffer<float>& source, int blocks, int& position)
{
    // The buffer needs a channel for every input and output the plug-in reports, which can be more
    // than the two that carry the source. This allocation, the copies and the level sum below fall
    // inside the timed span, alike for every subject.
    juce::AudioBuffer<float> audio (
        std::max (2, std::max (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels())), blockSize);
    juce::MidiBuffer midi;
    double sum = 0.0;
    for (int b = 0; b < blocks; ++b)
    {
        // The plug-in writes its output into this buffer, so without clearing, any channels beyond
        // the first two would feed old output back in.
        audio.clear();
        audio.copyFrom (0, 0, source, 0, position, blockSize);
        audio.copyFrom (1, 0, source, 1, position, blockSize);
        // Written through the reference, so the caller's position moves on with the blocks and
        // wraps to 0 at the end of the source.
        position = (position + blockSize) % source.getNumSamples();
        p.processBlock (audio, midi);
        for (int ch = 0; ch < 2; ++ch)
        {
            const float* y = audio.getReadPointer (ch);
            for (int i = 0; i < blockSize; ++i)
                sum += (double) y[i] * y[i];
        }
    }
    // The mean square covers the first two channels. The small offset keeps the logarithm finite:
    // pure silence gives -300 dB.
    return 10.0 * std::log10 (sum / (2.0 * blocks * blockSize) + 1.0e-30);
}
} // namespace

int main (int argc, char** argv)
{
    juce::String ownBundle = juce::File (VNX_BENCH_VST3_BUNDLE).getFullPathName();
    std::vector<const char*> numbers;
    for (int i = 1; i < argc; ++i)
    {
        if (juce::String (argv[i]) == "--plugin" && i + 1 < argc)
            ownBundle = juce::File (argv[++i]).getFullPathName();
        else
            numbers.push_back (argv[i]);
    }
    // At least one repetition, because the table reads the median and the fastest entry of each
    // list of times.
    const int repetitions = numbers.size() > 0 ? std::max (1, std::atoi (numbers[0])) : 7;
    const double runSeconds = numbers.size() > 1 ? std::max (0.1, std::atof (numbers[1])) : 2.0;
    // Rounded up to whole blocks: 2 s is 96000 / 512 = 187.5, so 188 blocks run.
    const int blocksPerRun = (int) std::ceil (runSeconds * rate / blockSize);

    // Declared ahead of the formats and the subjects, so it is destroyed after them and JUCE stays
    // up while the plug-ins are torn down.
    const juce::ScopedJuceInitialiser_GUI juceInit;
    auto table = ParameterTable::createParameterList();

    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;
    // The returned list is not needed, but the search has to come before load() looks the peer up
    // by its URI.
    lv2.searchPathsForPlugins (juce::FileSearchPath (VNX_BENCH_LSP_LV2_DIR), false, false);

    std::vector<Subject> subjects;
    // For each load the peer goes into the list ahead of the four qualities. The table at the end
    // depends on this order, as it needs the peer's figures before it can print a ratio.
    for (const bool compressing : { false, true })
    {
        Subject lsp;
        lsp.label = "LSP";
        lsp.compressing = compressing;
        lsp.plugin = load (lv2, lspUri);
        if (lsp.plugin == nullptr)
        {
            std::fprintf (stderr, "LSP Compressor Stereo not found (install lsp-plugins-lv2)\n");
            return 1;
        }
        prepare (*lsp.plugin);
        // The peer's threshold is a linear gain: 10^(-30/20), sent as the text 0.031623. In the
        // idle load neither parameter is touched.
        if (compressing)
        {
            // Linear threshold on the LV2 port: -30 dB; ratio 4:1.
            if (auto* h = findParam (*lsp.plugin, "Attack threshold"))
                h->setValue (h->getValueForText (juce::String (std::pow (10.0, -30.0 / 20.0), 6)));
            if (auto* h = findParam (*lsp.plugin, "Ratio"))
                h->setValue (h->getValueForText ("4"));
        }
        subjects.push_back (std::move (lsp));

        for (int q = 0; q < 4; ++q)
        {
            Subject own;
            own.label = qualityNames[q];
            own.quality = q;
            own.compressing = compressing;
            own.plugin = load (vst3, ownBundle);
            if (own.plugin == nullptr)
            {
                std::fprintf (stderr, "plug-in not found at %s\n", ownBundle.toRawUTF8());
                return 1;
            }
            setOwn (*own.plugin, *table, ParameterTable::qualityParam, qualityNames[q]);
            if (compressing)
            {
                setOwn (*own.plugin, *table, ParameterTable::thresholdParam, "-30");
                setOwn (*own.plugin, *table, ParameterTable::ratioParam, "4");
            }
            prepare (*own.plugin);
            subjects.push_back (std::move (own));
        }
    }
    // Lets messages queued while the plug-ins were loaded and set up be handled before any audio
    // runs.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    // Four seconds cut to whole blocks: 192000 / 512 is exactly 375, so nothing is lost at this
    // rate and block size.
    const auto source = pinkNoise ((int) rate * 4 / blockSize * blockSize);

    // Warm-up: parameters reach the DSP and the detectors settle.
    for (auto& s : subjects)
    {
        int position = 0;
        run (*s.plugin, source, blocksPerRun, position);
    }

    // Subjects alternate within each repetition, so a slow drift in clock speed or temperature
    // touches all of them instead of favouring whichever ran first.
    for (int r = 0; r < repetitions; ++r)
        for (auto& s : subjects)
        {
            // Each repetition starts elsewhere in the noise, at the same place for every subject.
            // Repetition 1 starts at 97 * 512 = 49664; repetition 4 reaches 198656 and wraps to
            // 6656.
            int position = (r * 97 * blockSize) % source.getNumSamples();
            const double t0 = threadSeconds();
            s.outputDb = run (*s.plugin, source, blocksPerRun, position);
            s.seconds.push_back (threadSeconds() - t0);
        }

    // The length really processed, not the one asked for: 188 blocks are about 2.005 s.
    const double audioSeconds = (double) blocksPerRun * blockSize / rate;
    std::printf ("%s\n", ownBundle.toRawUTF8());
    std::printf ("48 kHz stereo, %d-frame blocks, pink noise -12 dBFS RMS, %d x %.2f s, thread CPU time "
                 "(median; best run in the last two columns)\n",
                 blockSize,
                 repetitions,
                 audioSeconds);
    std::printf ("%-12s %-8s %12s %10s %12s %12s %10s\n",
                 "load",
                 "subject",
                 "rt factor",
                 "vs LSP",
                 "out dB RMS",
                 "best rt",
                 "best vs");
    for (const bool compressing : { false, true })
    {
        double lspFactor = 0.0, lspBest = 0.0;
        for (auto& s : subjects)
        {
            if (s.compressing != compressing)
                continue;
            // Sorts a copy, so the subject keeps its times in the order they were run.
            auto t = s.seconds;
            std::sort (t.begin(), t.end());
            // The middle entry, index 3 of 7; with an even count it is the upper of the two middle
            // times.
            const double factor = audioSeconds / t[t.size() / 2];
            const double best = audioSeconds / t.front();
            // The peer's row sets the reference for the rows after it and so prints 1.000x for
            // itself. A ratio above 1 means less CPU time than the peer.
            if (s.quality < 0)
                lspFactor = factor, lspBest = best;
            std::printf ("%-12s %-8s %11.1fx %9.3fx %12.2f %11.1fx %9.3fx\n",
                         compressing ? "compressing" : "idle",
                         s.label.toRawUTF8(),
                         factor,
                         factor / lspFactor,
                         s.outputDb,
                         best,
                         best / lspBest);
        }
    }
    return 0;
}
