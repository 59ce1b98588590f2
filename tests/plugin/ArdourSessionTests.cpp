// Ardour 7.3 (Debian's ardour) with the built VST3 on a track, headless: its Lua session tool
// builds and saves a session and reopens it, its exporter renders it. Everything runs in a home
// of the test's own (the bundle, Ardour's plug-in cache and settings, the session).
#include "plugin/PluginTestSupport.h"
#include "processor/ParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <vector>

namespace
{
using namespace ParameterTable;

const juce::File luaTool ("/usr/bin/ardour7-lua");
const juce::File exportTool ("/usr/bin/ardour7-export");
const juce::File vst3Scanner ("/usr/lib/ardour7/ardour-vst3-scanner");

constexpr double toneLevelDb = -6.0; // the tone generator's peak level

// Ardour 7 writes session times in superclock ticks ("a" marks audio time).
constexpr juce::int64 superclockPerSecond = 282240000;

// Builds the session: a stereo track with a 1 kHz tone, then the plug-in, with the factory program
// VNX_PROGRAM from Ardour's preset list when it names one, and the controls VNX_SETTINGS
// ("Label=position,..."); bypassed with Ardour's own switch when VNX_BYPASS is 1. Saved after some
// processing.
constexpr const char* buildScript = R"lua(
AudioEngine:set_backend ("None (Dummy)", "", "")
assert (create_session (os.getenv ("VNX_SESSION_DIR"), "session", 48000), "no session")
local track = Session:new_audio_track (2, 2, nil, 1, "Track", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true):front ()
local tone = ARDOUR.LuaAPI.new_luaproc (Session, "SinGen")
assert (not tone:isnil (), "no tone generator")
track:add_processor_by_index (tone, 0, nil, true)
ARDOUR.LuaAPI.set_processor_param (tone, 1, tonumber (os.getenv ("VNX_TONE_LEVEL")))
local p = ARDOUR.LuaAPI.new_plugin (Session, "VNX Brevasto CE", ARDOUR.PluginType.VST3,
                                    os.getenv ("VNX_PROGRAM"))
assert (not p:isnil (), "no plug-in")
track:add_processor_by_index (p, 1, nil, true)
local plug = p:to_insert ():plugin (0)
local function control (label)
  local n = 0
  for i = 0, plug:parameter_count () - 1 do
    if plug:parameter_is_input (i) then
      if plug:parameter_label (i) == label then return n end
      n = n + 1
    end
  end
  error ("no parameter " .. label)
end
ARDOUR.LuaAPI.usleep (300000)
for label, value in string.gmatch (os.getenv ("VNX_SETTINGS"), "([^=,]+)=([^,]+)") do
  ARDOUR.LuaAPI.set_processor_param (p, control (label), tonumber (value))
end
if os.getenv ("VNX_BYPASS") == "1" then p:to_insert ():enable (false) end
ARDOUR.LuaAPI.usleep (300000)
print ("saved enabled=" .. tostring (p:to_insert ():enabled ()))
Session:save_state ("", false, false, false, false, false)
close_session ()
)lua";

// Reopens the session, reads the plug-in's control VNX_READ as Ardour's control widget does, and
// reports it and whether Ardour has the plug-in enabled; saves the session again when VNX_SAVE is 1.
constexpr const char* reopenScript = R"lua(
AudioEngine:set_backend ("None (Dummy)", "", "")
assert (load_session (os.getenv ("VNX_SESSION_DIR"), "session"), "no session")
ARDOUR.LuaAPI.usleep (300000)
for route in Session:get_routes ():iter () do
  for k = 0, 3 do
    local p = route:nth_plugin (k)
    if not p:isnil () and p:display_name () == "VNX Brevasto CE" then
      local plug = p:to_insert ():plugin (0)
      local n = 0
      for i = 0, plug:parameter_count () - 1 do
        if plug:parameter_is_input (i) then
          if plug:parameter_label (i) == os.getenv ("VNX_READ") then
            print ("reopened value=" .. ARDOUR.LuaAPI.get_processor_param (p, n, true)
                   .. " enabled=" .. tostring (p:to_insert ():enabled ()))
          end
          n = n + 1
        end
      end
    end
  end
end
ARDOUR.LuaAPI.usleep (300000)
if os.getenv ("VNX_SAVE") == "1" then Session:save_state ("", false, false, false, false, false) end
close_session ()
)lua";

bool cpuHasAvx512() { return juce::File ("/proc/cpuinfo").loadFileAsString().contains (" avx512f"); }

// A folder of the test's own, removed at the end.
struct ScopedFolder
{
    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("vnx-ardour-" + juce::Uuid().toString());
    ScopedFolder() { dir.createDirectory(); }
    ~ScopedFolder() { dir.deleteRecursively(); }
};

// Runs a command with the test's home and environment; its output (stdout and stderr), and
// whether it ended with exit code 0 within the time given.
struct Outcome
{
    bool ok = false;
    juce::String output;
};

Outcome run (const juce::File& home,
             const juce::StringPairArray& extra,
             const juce::StringArray& command,
             int timeoutSeconds = 120)
{
    juce::StringArray args { "/usr/bin/timeout", juce::String (timeoutSeconds), "/usr/bin/env" };
    args.add ("HOME=" + home.getFullPathName());
    args.add ("XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName());
    args.add ("XDG_CACHE_HOME=" + home.getChildFile (".cache").getFullPathName());
    args.add ("XDG_DATA_HOME=" + home.getChildFile (".local/share").getFullPathName());
    // Ardour 7.3's AVX-512 mixing writes past a buffer (fixed in 8.5): its AVX routines instead.
    if (cpuHasAvx512())
        args.add ("ARDOUR_FPU_FLAGS=95");
    for (auto& key : extra.getAllKeys())
        args.add (key + "=" + extra[key]);
    args.addArray (command);

    Outcome r;
    juce::ChildProcess process;
    if (! process.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return r;
    r.output = process.readAllProcessOutput();
    r.ok = process.waitForProcessToFinish (5000) && process.getExitCode() == 0;
    return r;
}

// The word after the first "key=" in text.
juce::String valueAfter (const juce::String& text, const juce::String& key)
{
    const int at = text.indexOf (key + "=");
    if (at < 0)
        return {};
    return text.substring (at + key.length() + 1).initialSectionNotContaining (" \t\r\n");
}

// The first channel of a 32-bit float WAV file; empty when the file is not one.
std::vector<float> readFloatWav (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.getSize() < 12)
        return {};
    const auto* bytes = static_cast<const char*> (data.getData());
    const auto size = data.getSize();
    int channels = 0, bits = 0, format = 0;
    for (size_t at = 12; at + 8 <= size;)
    {
        const auto id = juce::String (bytes + at, 4);
        const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + at + 4);
        if (at + 8 + length > size)
            break;
        if (id == "fmt " && length >= 16)
        {
            format = juce::ByteOrder::littleEndianShort (bytes + at + 8);
            channels = juce::ByteOrder::littleEndianShort (bytes + at + 10);
            bits = juce::ByteOrder::littleEndianShort (bytes + at + 22);
        }
        else if (id == "data" && format == 3 && bits == 32 && channels > 0)
        {
            std::vector<float> samples (length / 4 / (size_t) channels);
            for (size_t i = 0; i < samples.size(); ++i)
                std::memcpy (&samples[i], bytes + at + 8 + i * 4 * (size_t) channels, 4);
            return samples;
        }
        at += 8 + length + (length & 1);
    }
    return {};
}

double decibels (double x) { return 20.0 * std::log10 (x); }

// The second half of a signal (the tone settled): RMS and peak in dBFS.
struct Level
{
    double rmsDb = 0.0, peakDb = 0.0;
};

Level settledLevel (const float* samples, size_t count)
{
    double sum = 0.0, peak = 0.0;
    const size_t from = count / 2;
    for (size_t i = from; i < count; ++i)
    {
        sum += (double) samples[i] * samples[i];
        peak = juce::jmax (peak, std::abs ((double) samples[i]));
    }
    return { decibels (std::sqrt (sum / (double) (count - from))), decibels (peak) };
}

// The own position of a parameter's text.
float positionOf (int index, const juce::String& text)
{
    auto table = createParameterList();
    float position = -1.0f;
    EXPECT_TRUE (table->getParam (index).parseNormalised (text, position)) << text;
    return position;
}

// The plug-in in process, as a new instance with a factory program and then one control set:
// the settled level of the session's two seconds of tone at 48 kHz.
Level inProcessLevel (const juce::String& program, int index, const juce::String& text)
{
    plugintest::Processor p;
    EXPECT_TRUE (p.setBusesLayout (plugintest::makeLayout (plugintest::Set::stereo(), plugintest::Set::disabled())));
    p.prepareToPlay (48000.0, 1024);
    for (int i = 0; i < p.getNumPrograms(); ++i)
        if (p.getProgramName (i) == program)
            p.setCurrentProgram (i);
    EXPECT_EQ (p.getProgramName (p.getCurrentProgram()), program);
    plugintest::setText (p, index, text);

    juce::AudioBuffer<float> audio (2, 2 * 48000);
    const double amplitude = juce::Decibels::decibelsToGain (toneLevelDb);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            audio.setSample (
                c, i, (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0)));
    plugintest::run (p, audio, 1024);
    return settledLevel (audio.getReadPointer (0), (size_t) audio.getNumSamples());
}
} // namespace

// Ardour 7.3 in a home of the test's own, with the built VST3 installed and scanned; runs its Lua
// session tool and exporter on one session.
class ArdourSession : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const auto& tool : { luaTool, exportTool, vst3Scanner })
            ASSERT_TRUE (tool.existsAsFile()) << tool.getFullPathName() << " missing: scripts/setup installs ardour";

        const auto bundle = home.getChildFile (".vst3").getChildFile ("VNX Brevasto CE.vst3");
        ASSERT_TRUE (bundle.createDirectory());
        ASSERT_TRUE (juce::File (VNX_TEST_VST3_BUNDLE).copyDirectoryTo (bundle));

        // Ardour takes its plug-in cache for stale when the module's time has a fraction of a second.
        juce::Array<juce::File> files { bundle };
        files.addArray (bundle.findChildFiles (juce::File::findFilesAndDirectories, true));
        for (auto& f : files)
            f.setLastModificationTime (juce::Time (2020, 0, 1, 0, 0));

        juce::StringPairArray scannerLibraries;
        scannerLibraries.set ("LD_LIBRARY_PATH", "/usr/lib/ardour7");
        const auto scan =
            run (home, scannerLibraries, { vst3Scanner.getFullPathName(), "-f", bundle.getFullPathName() });
        ASSERT_TRUE (scan.ok && scan.output.contains ("Found Plugin")) << scan.output;

        environment.set ("VNX_SESSION_DIR", sessionDir.getFullPathName());
        environment.set ("VNX_TONE_LEVEL", juce::String (toneLevelDb));
        environment.set ("VNX_PROGRAM", "");
        environment.set ("VNX_SETTINGS", "");
        environment.set ("VNX_BYPASS", "0");
        environment.set ("VNX_SAVE", "0");
    }

    // Runs one of the Lua scripts with the environment.
    Outcome lua (const char* script)
    {
        const auto file = scratch.dir.getChildFile ("script.lua");
        if (! file.replaceWithText (script))
            return {};
        return run (home, environment, { luaTool.getFullPathName(), file.getFullPathName() });
    }

    // Reopens the session and reads the control label: its value as Ardour has it, and the output.
    std::pair<juce::String, Outcome> reopenAndRead (const juce::String& label, bool saveAgain)
    {
        environment.set ("VNX_READ", label);
        environment.set ("VNX_SAVE", saveAgain ? "1" : "0");
        auto outcome = lua (reopenScript);
        return { outcome.ok ? valueAfter (outcome.output, "reopened value") : juce::String(), outcome };
    }

    // Exports the session's first two seconds: the first channel, settled; fails when no export.
    Level exportSession()
    {
        const auto sessionFile = sessionDir.getChildFile ("session.ardour");
        auto text = sessionFile.loadFileAsString();
        if (text.contains ("<Locations/>"))
            sessionFile.replaceWithText (text.replace (
                "<Locations/>",
                "<Locations><Location id=\"999999\" name=\"session\" start=\"a0\" end=\"a"
                    + juce::String (2 * superclockPerSecond)
                    + "\" flags=\"IsSessionRange\" locked=\"0\" timestamp=\"0\" cue=\"0\"/></Locations>"));

        // Ardour 7.3's export now and then never starts (its butler waits for itself as the export
        // starts): it gets three tries of 45 s; one takes a few seconds.
        const auto wav = scratch.dir.getChildFile ("export.wav");
        Outcome exported;
        for (int attempt = 0; attempt < 3 && ! exported.ok; ++attempt)
        {
            wav.deleteFile();
            exported = run (home,
                            {},
                            { exportTool.getFullPathName(),
                              "-b",
                              "float",
                              "-o",
                              wav.getFullPathName(),
                              sessionDir.getFullPathName(),
                              "session" },
                            45);
        }
        EXPECT_TRUE (exported.ok) << exported.output;
        const auto samples = readFloatWav (wav);
        EXPECT_GE (samples.size(), (size_t) 48000) << exported.output;
        return samples.empty() ? Level { -999.0, -999.0 } : settledLevel (samples.data(), samples.size());
    }

    ScopedFolder scratch;
    const juce::File home = scratch.dir.getChildFile ("home");
    const juce::File sessionDir = scratch.dir.getChildFile ("session");
    juce::StringPairArray environment;
};

// A track whose plug-in Ardour bypasses with its own switch, at Quality Live, saved and reopened:
// it comes back bypassed, and the export is the tone as it went in.
TEST_F (ArdourSession, Vst3BypassedByArdourReopensBypassedAndExportsTheDrySignal)
{
    environment.set ("VNX_SETTINGS",
                     "Threshold=" + juce::String (positionOf (thresholdParam, "-30.0")) + ",Quality=1.0");
    environment.set ("VNX_BYPASS", "1");
    const auto built = lua (buildScript);
    ASSERT_TRUE (built.ok && valueAfter (built.output, "saved enabled") == "false") << built.output;

    const auto [quality, reopened] = reopenAndRead ("Quality", false);
    ASSERT_TRUE (quality.isNotEmpty()) << reopened.output;
    auto table = createParameterList();
    const auto qualityText = table->getParam (qualityParam).getTextForNormalised (quality.getFloatValue());
    std::cout << "Ardour reopened the session with Quality " << qualityText << " (saved: Live)" << std::endl;
    RecordProperty ("reopened quality", qualityText.toStdString());
    EXPECT_EQ (valueAfter (reopened.output, "enabled"), "false") << "the plug-in came back enabled";

    const auto level = exportSession();
    std::cout << "export: " << juce::String (level.rmsDb, 2) << " dBFS RMS, peak " << juce::String (level.peakDb, 2)
              << " dBFS (the dry tone: " << juce::String (toneLevelDb - decibels (std::sqrt (2.0)), 2) << " and "
              << toneLevelDb << ")" << std::endl;
    EXPECT_NEAR (level.rmsDb, toneLevelDb - decibels (std::sqrt (2.0)), 0.05);
    EXPECT_NEAR (level.peakDb, toneLevelDb, 0.05);
}

// A factory program from Ardour's preset list, then one control changed, saved: on reopening Ardour
// selects the program before it hands over the saved state. Ardour's control, read after
// reopening and again after saving once more, and the exported sound keep the change.
TEST_F (ArdourSession, Vst3KeepsAChangeMadeAfterAFactoryProgram)
{
    const juce::String program ("Creative - Limiter");
    const float changed = positionOf (ratioParam, "2.0");
    const float programs = positionOf (ratioParam, "7.0");
    environment.set ("VNX_PROGRAM", program);
    environment.set ("VNX_SETTINGS", "Ratio=" + juce::String (changed));
    const auto built = lua (buildScript);
    ASSERT_TRUE (built.ok) << built.output;
    ASSERT_TRUE (sessionDir.getChildFile ("session.ardour").loadFileAsString().contains ("last-preset-uri=\"VST3-P:"))
        << "Ardour did not keep the program";

    const auto [afterReopening, first] = reopenAndRead ("Ratio", true);
    ASSERT_TRUE (afterReopening.isNotEmpty()) << first.output;
    const auto [afterSavingAgain, second] = reopenAndRead ("Ratio", false);
    ASSERT_TRUE (afterSavingAgain.isNotEmpty()) << second.output;
    const auto level = exportSession();

    const auto keptLevel = inProcessLevel (program, ratioParam, "2.0");
    const auto programLevel = inProcessLevel (program, ratioParam, "7.0");
    auto table = createParameterList();
    const auto ratioText = [&] (const juce::String& v)
    { return table->getParam (ratioParam).getTextForNormalised (v.getFloatValue()); };
    std::cout << program << ", Ratio 2.0 saved: Ardour reads " << ratioText (afterReopening) << " on reopening, "
              << ratioText (afterSavingAgain) << " after saving again; export peak " << juce::String (level.peakDb, 2)
              << " dBFS (in process: " << juce::String (keptLevel.peakDb, 2) << " with Ratio 2.0, "
              << juce::String (programLevel.peakDb, 2) << " with the program's 7.0)" << std::endl;
    RecordProperty ("ratio read on reopening", ratioText (afterReopening).toStdString());
    RecordProperty ("export peak", juce::String (level.peakDb, 2).toStdString());

    EXPECT_NEAR (afterReopening.getFloatValue(), changed, 1.0e-4f) << "the program's is " << programs;
    EXPECT_NEAR (afterSavingAgain.getFloatValue(), changed, 1.0e-4f) << "the program's is " << programs;
    EXPECT_NEAR (level.peakDb, keptLevel.peakDb, 0.05);
    EXPECT_GT (std::abs (keptLevel.peakDb - programLevel.peakDb), 0.3) << "the change must be heard";
}
