// A console test host opens the editor of the built VST3 and LV2 bundles with
// JUCE's own hosting, under Xvfb: window size for each stored UI scale, a
// screen grab of each (kept as PNG for people), and the editor opened and
// closed while another thread processes audio.
#include "platform/XErrorHandler.h"
#include "platform/XWindows.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Two parameterised tests, each run for VST3 and LV2, load a built bundle through JUCE's hosting
// and drive its editor on the thread that also pumps the message loop. The display flag below is
// set by main before the tests run; without a display the fixture skips. A global environment
// keeps JUCE's GUI alive around all tests. Nothing here advances by itself: resizes, painting and
// deferred deletion happen while pump runs, so each wait is a bounded pump loop. The order within
// a test is store the scale, load the instance, show the editor, close it, then drop the instance.
extern bool editorHostHasDisplay;

namespace
{
// Google Test calls SetUp inside RUN_ALL_TESTS, so JUCE starts after main has redirected HOME and
// prepared the X server, and TearDown shuts it down before main deletes the data folder.
class JuceGui : public testing::Environment
{
public:
    void SetUp() override { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { gui.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

// Registered during static initialisation, before main runs. Google Test takes ownership of the
// object, so it must not be deleted here.
testing::Environment* const juceGui = testing::AddGlobalTestEnvironment (new JuceGui);

enum class Format
{
    vst3,
    lv2
};

std::string formatName (const testing::TestParamInfo<Format>& info)
{
    return info.param == Format::vst3 ? "VST3" : "LV2";
}

// Must be called on the message thread. It blocks for about the given time while dispatching
// messages, which is what lets the editor make progress.
void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

// Resolves below the temporary home that main sets, so a run leaves the user's real settings
// alone.
juce::File settingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Vantrell Labs")
        .getChildFile ("VNX Brevasto CE.conf");
}

// Replaces the whole settings file with a single scale entry. Call it before load(), so that the
// plug-in finds the value when it starts.
void storeScale (const juce::String& scale)
{
    juce::XmlElement root ("VantrellLabs");
    root.createNewChildElement ("ui_scale")->setAttribute ("scale", scale);
    settingsFile().getParentDirectory().createDirectory();
    root.writeTo (settingsFile());
}

juce::File artefactsFolder()
{
    juce::File dir (VNX_TEST_ARTEFACTS_DIR);
    dir.createDirectory();
    return dir;
}

class HostedEditor : public testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        if (! editorHostHasDisplay)
            GTEST_SKIP() << "needs an X display";

        if (GetParam() == Format::vst3)
        {
            format = std::make_unique<juce::VST3PluginFormat>();
            identifier = juce::File (VNX_TEST_VST3_BUNDLE).getFullPathName();
        }
        else
        {
            format = std::make_unique<juce::LV2PluginFormat>();
            // LV2 plug-ins are looked up by URI, so the bundle's parent folder is scanned first,
            // neither recursively nor asynchronously.
            format->searchPathsForPlugins (
                juce::FileSearchPath (juce::File (VNX_TEST_LV2_BUNDLE).getParentDirectory().getFullPathName()),
                false,
                false);
            identifier = VNX_TEST_LV2_URI;
        }
    }

    // Returns null after recording a failure, so callers have to check the result before using it.
    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::OwnedArray<juce::PluginDescription> types;
        format->findAllTypesForFile (types, identifier);
        if (types.isEmpty())
        {
            ADD_FAILURE() << "no plug-in found in " << identifier;
            return nullptr;
        }

        juce::String error;
        auto instance = format->createInstanceFromDescription (*types[0], 44100.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    /** Pumps until the editor has the size or the limit passes. */
    static bool waitForSize (juce::Component& editor, int w, int h)
    {
        // At most 100 rounds of 30 ms, about three seconds; it stops as soon as both dimensions
        // match.
        for (int i = 0; i < 100 && (editor.getWidth() != w || editor.getHeight() != h); ++i)
            pump (30);
        return editor.getWidth() == w && editor.getHeight() == h;
    }

    /** The editor's pixels on the screen, grabbed again while they are still one
        colour. The editor fades its curtain out over its first ticks: nothing is
        grabbed before a second has passed since it was shown at shownMs. */
    static juce::Image grab (juce::Component& editor, juce::uint32 shownMs)
    {
        while (juce::Time::getMillisecondCounter() - shownMs < 1000)
            pump (50);

        const auto area = editor.getScreenBounds();
        // At least one pixel each way, so an editor without a size still gives a valid image. It
        // starts cleared and stays so if no grab returns pixels.
        juce::Image image (juce::Image::RGB, juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()), true);

        for (int attempt = 0; attempt < 30; ++attempt)
        {
            // Repeated on each attempt, and only while the editor has a native window to pass on.
            if (auto* peer = editor.getPeer())
                xwindows::growEmbeddingWindows ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle());

            pump (100);
            const auto pixels = xwindows::grabScreen (area.getX(), area.getY(), area.getWidth(), area.getHeight());
            if (pixels.empty())
                continue;

            bool oneColour = true;
            for (size_t i = 0; i < pixels.size(); ++i)
            {
                // Pixels come row by row: with a width of 734, index 735 lands at x = 1, y = 1.
                image.setPixelAt ((int) (i % (size_t) area.getWidth()),
                                  (int) (i / (size_t) area.getWidth()),
                                  juce::Colour ((juce::uint32) pixels[i]));
                oneColour = oneColour && pixels[i] == pixels[0];
            }

            // More than one colour means something has been drawn. After 30 uniform attempts the
            // last grab is returned without a failure.
            if (! oneColour)
                break;
        }

        return image;
    }

    /** Takes the editor off the screen and lets the queued window messages run
        before it goes: JUCE 7.0.5's X embedding (the LV2 host's) posts messages
        that point at the embedding component without checking it still exists. */
    static void close (std::unique_ptr<juce::AudioProcessorEditor>& editor)
    {
        editor->setVisible (false);
        editor->removeFromDesktop();
        pump (300);

        // Deleted from a message of its own: every message queued before it has run.
        bool deleted = false;
        // The callback runs on this same thread, inside the pump below, so a plain bool is enough
        // for the flag.
        juce::MessageManager::callAsync (
            [&]
            {
                editor = nullptr;
                deleted = true;
            });

        for (int i = 0; i < 200 && ! deleted; ++i)
            pump (5);

        pump (10);
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::String identifier;
};
} // namespace

TEST_P (HostedEditor, WindowSizeFollowsTheStoredScaleAndIsGrabbed)
{
    // Scale, expected width and height, and the percentage for the file name. Sizes are the 734 x
    // 358 base scaled and rounded: at 1.25, 917.5 becomes 918 and 447.5 becomes 448.
    const std::tuple<const char*, int, int, int> rows[] = {
        { "1.00", 734, 358, 100 },
        { "1.25", 918, 448, 125 },
        { "1.50", 1101, 537, 150 },
    };

    for (auto [scale, w, h, percent] : rows)
    {
        storeScale (scale);
        auto instance = load();
        ASSERT_NE (instance, nullptr);
        ASSERT_TRUE (instance->hasEditor());

        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        // JUCE's generic parameter editor would mean that the plug-in's own interface was not
        // opened.
        EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()), nullptr);

        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (0);
        editor->setVisible (true);
        const auto shownMs = juce::Time::getMillisecondCounter();
        EXPECT_TRUE (waitForSize (*editor, w, h))
            << scale << ": " << editor->getWidth() << " x " << editor->getHeight();

        const auto image = grab (*editor, shownMs);
        const auto file = artefactsFolder().getChildFile ("hostedEditor" + juce::String (formatName ({ GetParam(), 0 }))
                                                          + juce::String (percent) + ".png");
        // A FileOutputStream appends to an existing file, so the image of an earlier run has to go
        // first.
        file.deleteFile();
        {
            // The inner scope closes the stream, so the PNG is complete before its path is
            // printed.
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            juce::PNGImageFormat().writeImageToStream (image, out);
        }
        std::printf ("[ grab     ] %s\n", file.getFullPathName().toRawUTF8());

        // The editor goes before the instance it belongs to.
        close (editor);
        instance = nullptr;
        pump (20);
    }

    std::printf ("[ x errors ] %d so far (not fatal)\n", guitest::xErrorCount());
}

TEST_P (HostedEditor, OpenedAndClosedTwentyTimesWhileAudioRuns)
{
    storeScale ("1.00");
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (44100.0, 512);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio (
        [&]
        {
            // processBlock works in place, so the buffer needs room for whichever side has more
            // channels.
            const int channels =
                juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
            juce::AudioBuffer<float> buffer (channels, 512);
            juce::MidiBuffer midi;
            while (! stop)
            {
                // Refilled for each block, because processing overwrites the buffer with its
                // output.
                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < 512; ++i)
                        buffer.setSample (c, i, 0.5f * std::sin ((float) i * 0.05f));
                instance->processBlock (buffer, midi);
                ++blocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }
        });

    for (int cycle = 0; cycle < 20; ++cycle)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << cycle;
        editor->addToDesktop (0);
        editor->setVisible (true);
        // Cycles 0, 5, 10 and 15 stay open for 200 ms, the others for 40 ms, so closing meets the
        // editor at different stages.
        pump (cycle % 5 == 0 ? 200 : 40);
        close (editor);
    }

    // The audio thread must have finished before the instance is released and destroyed, since it
    // calls processBlock on it.
    stop = true;
    audio.join();
    // Guards against a pass in which no audio ran beside the editor.
    EXPECT_GT (blocks.load(), 0);
    instance->releaseResources();
    instance = nullptr;
    std::printf ("[ x errors ] %d so far (not fatal)\n", guitest::xErrorCount());
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedEditor, testing::Values (Format::vst3, Format::lv2), formatName);
