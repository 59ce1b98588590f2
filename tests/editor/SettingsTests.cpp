// The settings dialog from the editor's side: initial states from the settings,
// the about, latency and update texts, and (under Xvfb) every control clicked
// through the dialog window's peer with the editor's reaction, slider drags,
// the links and the page remembered across editors. Last, the quality flag
// toggled while another thread prepares the processor.

#include "platform/RecordingLauncher.h"
#include "editor/EditorTestSupport.h"
#include "platform/ExternalLauncher.h"
#include "platform/SettingsTexts.h"
#include "platform/UpdateCheck.h"
#include "platform/WebAddresses.h"
#include "platform/PromptRecorder.h"
#include "overlays/SettingsOverlay.h"

#include <limits>
#include <thread>

using namespace edtest;

namespace
{
using Processor = VantrellLabsBrevastoCEAudioProcessor;
using WT = juce::AudioProcessor::WrapperType;

constexpr juce::int64 nowMs = 1800000000000;
juce::int64 fixedNow() { return nowMs; }

using guitest::RecordingLauncher;

/** A test editor that counts its tick-thread restarts and records its commands. */
class CountingEditor : public TestEditor
{
public:
    using TestEditor::TestEditor;

    void restartTimerThread() override
    {
        ++restarts;
        TestEditor::restartTimerThread();
    }

    void actionListenerCallback (const juce::String& command) override
    {
        commands.add (command);
        TestEditor::actionListenerCallback (command);
    }

    int restarts = 0;
    juce::StringArray commands;
};

class SettingsFixture : public EditorFixture
{
protected:
    SettingsFixture()
    {
        SettingsOverlay::lastSettingsPage = 0;
        EditorClock::setCurrentTimeMillis (&fixedNow);
    }

    ~SettingsFixture() override
    {
        SettingsOverlay::lastSettingsPage = 0;
        UpdateCheck::setServiceBaseUrl ({});
    }

    RecordingLauncher launcher;
    ExternalLauncher::ScopedOverride launcherOverride { launcher };
    guitest::PromptRecorder prompts;
    UserPrompts::ScopedOverride promptsOverride { prompts };
};

using SettingsOpening = SettingsFixture;
using SettingsThreads = SettingsFixture;

/** The editor on the desktop with the settings dialog opened by a click on its button. */
class SettingsWindow : public SettingsFixture
{
protected:
    void SetUp() override
    {
        if (! editorTestsHaveDisplay)
            GTEST_SKIP() << "no X display";
    }

    void TearDown() override
    {
        editor = nullptr;
        pump (50);
    }

    /** Shows the editor, waits for its curtain to go and clicks its settings button. */
    SettingsOverlay& open (Processor& p)
    {
        editor = std::make_unique<CountingEditor> (p);
        editor->addToDesktop (0);
        editor->setVisible (true);
        EXPECT_TRUE (pumpUntil ([this] { return editor->curtain.getParentComponent() == nullptr; }));
        click (editor->settingsButton);
        pump (30);
        auto* d = dynamic_cast<SettingsOverlay*> (editor->dialogContent);
        EXPECT_NE (d, nullptr);
        return *d;
    }

    static void mouse (juce::ComponentPeer& peer, juce::Point<float> pos, bool down, juce::int64 t)
    {
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                               pos,
                               down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                               down ? juce::MouseInputSource::defaultPressure : 0.0f,
                               0.0f,
                               t);
    }

    static juce::Point<float> peerPoint (juce::Component& target, juce::Point<float> local)
    {
        return target.getPeer()->getComponent().getLocalPoint (&target, local);
    }

    /** A click in the middle of target through its window's peer. */
    static void click (juce::Component& target)
    {
        auto* peer = target.getPeer();
        ASSERT_NE (peer, nullptr) << target.getName();
        const auto pos = peerPoint (target, target.getLocalBounds().getCentre().toFloat());
        static juce::int64 t = juce::Time::currentTimeMillis();
        t += 1000; // never a double click
        mouse (*peer, pos, false, t);
        mouse (*peer, pos, true, t + 1);
        mouse (*peer, pos, false, t + 2);
        pump (20);
    }

    /** Presses on target, moves the pointer up by one pixel per step and lets go. */
    static void dragUp (juce::Component& target, int steps)
    {
        auto* peer = target.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto start = peerPoint (target, target.getLocalBounds().getCentre().toFloat());
        auto t = juce::Time::currentTimeMillis() + 100000;
        mouse (*peer, start, false, t++);
        mouse (*peer, start, true, t++);
        for (int i = 1; i <= steps; ++i)
        {
            mouse (*peer, start.translated (0.0f, (float) -i), true, t++);
            pump (1);
        }
        mouse (*peer, start.translated (0.0f, (float) -steps), false, t++);
        pump (30);
    }

    std::unique_ptr<CountingEditor> editor;
};
} // namespace

//==============================================================================
TEST_F (SettingsOpening, ControlsStartFromTheSettings)
{
    struct Row
    {
        const char* name;
        int sliderMode;
        const char* increment; // null: missing
        const char* onLoad; // both on_load keys
        float scale;
        int sensitivity;
        bool checkForUpdate, highestQuality;
        // expected
        bool linear, velocity, picture, invert, onLoadToggles;
    };

    const Row rows[] = {
        { "velocity, mode 0", 0, "0", "1", 1.0f, 100, false, false, false, true, true, false, true },
        { "linear, mode 2", 1, "2", "true", 1.25f, 37, true, true, true, false, false, true, false },
        { "mode missing", 0, nullptr, "0", 1.5f, 200, true, false, false, true, true, false, false },
        // A hand-edited slider mode 2 reads through its law, limited to linear.
        { "slider mode 2", 2, "1", "1", 1.0f, 1, false, false, true, false, false, true, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        if (row.increment != nullptr)
            writeSettings ({ { "sliderIncrement", "mode", row.increment },
                             { "on_load", "AAX_stepped_force_old_behavior", row.onLoad },
                             { "on_load", "AAX_useLegacyPluginID", row.onLoad },
                             { "rendering", "always_highest_quality", row.highestQuality ? "yes" : "no" } });
        else
            writeSettings ({ { "on_load", "AAX_stepped_force_old_behavior", row.onLoad },
                             { "on_load", "AAX_useLegacyPluginID", row.onLoad },
                             { "rendering", "always_highest_quality", row.highestQuality ? "yes" : "no" } });

        Processor p;
        auto& globals = p.getGlobalSettings();
        globals.getParam (0).setValue (true, row.sliderMode);
        globals.getParam (1).setValue (true, row.sensitivity);
        globals.getParam (3).setValue (true, row.checkForUpdate ? 1.0 : 0.0);
        TestEditor e (p);
        e.setScale (row.scale);

        auto d = e.buildSettingsDialog();
        EXPECT_EQ (d->linearToggle.getToggleState(), row.linear);
        EXPECT_EQ (d->velocityToggle.getToggleState(), row.velocity);
        EXPECT_EQ (d->scale100Toggle.getToggleState(), row.scale == 1.0f);
        EXPECT_EQ (d->scale125Toggle.getToggleState(), row.scale == 1.25f);
        EXPECT_EQ (d->scale150Toggle.getToggleState(), row.scale == 1.5f);
        EXPECT_EQ (d->mousePicture.getToggleState(), row.picture);
        EXPECT_EQ (d->invertToggle.getToggleState(), row.invert);
        EXPECT_EQ (d->sensitivitySlider.getValue(), row.sensitivity);
        EXPECT_EQ (d->dailyCheckToggle.getToggleState(), row.checkForUpdate);
        EXPECT_EQ (d->highestQualityToggle.getToggleState(), row.highestQuality);
        EXPECT_EQ (d->forceOldStepModeToggle.getToggleState(), row.onLoadToggles);
        EXPECT_EQ (d->legacyPluginIdToggle.getToggleState(), row.onLoadToggles);
        EXPECT_EQ (d->getWidth(), 460); // the window gives it the editor's scale when it opens
        EXPECT_EQ (d->frameRateSlider.getValue(), 25.0); // the editor stored its default rate
    }
}

TEST_F (SettingsOpening, AboutTextNamesTheFormatByWrapper)
{
    const std::pair<WT, const char*> rows[] = { { juce::AudioProcessor::wrapperType_VST3, " VST3" },
                                                { juce::AudioProcessor::wrapperType_LV2, " LV2" },
                                                { juce::AudioProcessor::wrapperType_Standalone, " Standalone" },
                                                { juce::AudioProcessor::wrapperType_AudioUnit, " AU" },
                                                { juce::AudioProcessor::wrapperType_AAX, " AAX" },
                                                { juce::AudioProcessor::wrapperType_VST, "" },
                                                { juce::AudioProcessor::wrapperType_Undefined, "" } };

    for (auto [type, format] : rows)
    {
        SCOPED_TRACE (format);
        auto p = makeAs (type);
        TestEditor e (*p);
        auto d = e.buildSettingsDialog();
        const auto text = d->aboutTextEditor.getText();
        const auto lines = juce::StringArray::fromLines (text);

        EXPECT_EQ (lines[0], "Version: 1.6.6");
        EXPECT_TRUE (lines[1].startsWith ("Build date: ")) << lines[1];
        EXPECT_EQ (lines[2], juce::String ("Format: ") + format + " 64bit (x86-64)");
        EXPECT_EQ (lines[3], "");
        EXPECT_TRUE (text.endsWith ("Vantrell Labs. All rights reserved.\n"));
        EXPECT_EQ (text, SettingsTexts::aboutText (type));

        // The AAX tab has a place only under the AAX wrapper (JUCE 7's value 6 is Standalone).
        EXPECT_EQ (d->tabButtons[SettingsOverlay::aaxConfigPage].getBounds().isEmpty(),
                   type != juce::AudioProcessor::wrapperType_AAX);
    }
}

TEST_F (SettingsOpening, LatencyText)
{
    struct Row
    {
        int samples;
        double rate;
        const char* text;
    };
    const Row rows[] = {
        { 64, 44100.0, "Plugin Latency: 64 samples (1.451 ms)\n\nI/O Sample-Rate: 44100 Hz" },
        { 64, 88200.0, "Plugin Latency: 64 samples (0.726 ms)\n\nI/O Sample-Rate: 88200 Hz" },
        { 0, 44100.0, "Plugin Latency: 0 samples (0.000 ms)\n\nI/O Sample-Rate: 44100 Hz" },
        { -3, 44100.0, "Plugin Latency: -3 samples (0.000 ms)\n\nI/O Sample-Rate: 44100 Hz" },
        { 64, 0.0, "Plugin Latency: 64 samples (0.000 ms)\n\nI/O Sample-Rate: 0 Hz" },
        { 64, -48000.0, "Plugin Latency: 64 samples (0.000 ms)\n\nI/O Sample-Rate: -48000 Hz" },
        { 64,
          std::numeric_limits<double>::infinity(),
          "Plugin Latency: 64 samples (0.000 ms)\n\nI/O Sample-Rate: inf Hz" },
        { 64,
          std::numeric_limits<double>::quiet_NaN(),
          "Plugin Latency: 64 samples (0.000 ms)\n\nI/O Sample-Rate: nan Hz" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (SettingsTexts::latencyText (row.samples, row.rate), row.text) << row.samples << " " << row.rate;

    // Through the opening: the prepared processor's latency and rate.
    Processor p;
    p.setRateAndBufferSizeDetails (44100.0, 512); // as a host does before preparing
    p.prepareToPlay (44100.0, 512);
    TestEditor e (p);
    auto d = e.buildSettingsDialog();
    EXPECT_EQ (d->latencySamples, p.getLatencySamples());
    EXPECT_EQ (d->sampleRate, 44100.0);
    EXPECT_EQ (d->processingInfo.getText(), SettingsTexts::latencyText (p.getLatencySamples(), 44100.0));
    p.releaseResources();
}

TEST_F (SettingsOpening, UpdateStatusWithAFakeClock)
{
    constexpr juce::int64 second = 1000, hour = 3600 * second, day = 24 * hour;

    struct Row
    {
        const char* version;
        juce::int64 age; // ms before now; INT64_MIN: no time stored
        const char* text;
        bool download, marker;
    };
    const Row rows[] = {
        { "1.6.6", 90 * second, "Product is up to date.\nSearched for updates 1 minute(s) ago.", false, false },
        { "1.6.6", 59600, "Product is up to date.\nSearched for updates 60 second(s) ago.", false, false },
        { "1.6.6", 400, "Product is up to date.\nSearched for updates just a moment ago.", false, false },
        { "1.6.6", 3 * day + 5 * hour, "Product is up to date.\nSearched for updates 3 day(s) ago.", false, false },
        { "1.6.6", -hour, "Product is up to date.\nSearched for updates just a moment ago.", false, false },
        { "1.6.6", std::numeric_limits<juce::int64>::min(), "Haven't searched for updates yet", false, false },
        { "1.7.0", hour, "A product update is available!\nPlease download version 1.7.0", true, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        if (row.age == std::numeric_limits<juce::int64>::min())
            writeSettings (
                { { "current_version", "version", "1.6.6" }, { "last_update_check", "version", row.version } });
        else
            writeSettings ({ { "current_version", "version", "1.6.6" },
                             { "last_update_check", "version", row.version },
                             { "last_update_check", "time", juce::String (nowMs - row.age).toRawUTF8() } });

        Processor p;
        TestEditor e (p);
        auto d = e.buildSettingsDialog();
        EXPECT_EQ (d->updateStatusBox.getText(), row.text);
        EXPECT_TRUE (d->checkUpdateButton.isEnabled());
        EXPECT_EQ (d->downloadUpdateButton.isEnabled(), row.download);
        EXPECT_EQ (d->updateMarker.isVisible(), row.marker);
    }
}

//==============================================================================
TEST_F (SettingsWindow, EachControlGivesItsSettingAndTheEditorsReaction)
{
    Processor p;
    p.getGlobalSettings().getParam (0).setValue (true, 0.0);
    auto& d = open (p);
    auto& e = *editor;
    auto& globals = p.getGlobalSettings();

    EXPECT_EQ (d.getSelectedPage(), SettingsOverlay::slidersPage);
    ASSERT_NE (e.dialog, nullptr);

    // Sliders page.
    click (d.linearToggle);
    EXPECT_EQ (globals.getParam (0).getIntValue(), 1);
    EXPECT_TRUE (d.linearToggle.getToggleState() && ! d.velocityToggle.getToggleState());
    click (d.velocityToggle);
    EXPECT_EQ (globals.getParam (0).getIntValue(), 0);

    // The increment mode reaches the editor's sliders at a following tick.
    BetterSlider knob;
    e.registeredSliders.add (&knob);
    click (d.invertToggle);
    EXPECT_TRUE (d.invertToggle.getToggleState());
    EXPECT_FALSE (d.mousePicture.getToggleState());
    EXPECT_EQ (storedValue ("sliderIncrement", "mode"), "1");
    EXPECT_TRUE (pumpUntil ([&] { return knob.snapByDefault; }, 3000));
    click (d.mousePicture);
    EXPECT_TRUE (d.mousePicture.getToggleState());
    EXPECT_EQ (storedValue ("sliderIncrement", "mode"), "0");
    EXPECT_TRUE (pumpUntil ([&] { return ! knob.snapByDefault; }, 3000));
    e.registeredSliders.removeFirstMatchingValue (&knob);

    // Graphics page: the scale reaches the editor and the dialog.
    click (d.tabButtons[SettingsOverlay::graphicsPage]);
    EXPECT_EQ (d.getSelectedPage(), SettingsOverlay::graphicsPage);
    click (d.scale125Toggle);
    EXPECT_EQ (e.uiScale, 1.25f);
    EXPECT_EQ (d.getWidth(), 575);
    EXPECT_EQ (storedValue ("ui_scale", "scale"), "1.25");
    click (d.scale100Toggle);
    EXPECT_EQ (e.uiScale, 1.0f);
    EXPECT_EQ (d.getWidth(), 460);

    // Processing page.
    click (d.tabButtons[SettingsOverlay::processingPage]);
    click (d.highestQualityToggle);
    EXPECT_TRUE (p.alwaysHighestQuality.load());
    EXPECT_EQ (storedValue ("rendering", "always_highest_quality"), "yes");
    click (d.highestQualityToggle);
    EXPECT_FALSE (p.alwaysHighestQuality.load());
    EXPECT_EQ (storedValue ("rendering", "always_highest_quality"), "no");

    // Updates page: the daily check switches both update settings.
    click (d.tabButtons[SettingsOverlay::updatesPage]);
    click (d.dailyCheckToggle);
    EXPECT_EQ (globals.getParam (3).getIntValue(), 1);
    EXPECT_EQ (globals.getParam (4).getIntValue(), 1);
    click (d.dailyCheckToggle);
    EXPECT_EQ (globals.getParam (3).getIntValue(), 0);
    EXPECT_EQ (globals.getParam (4).getIntValue(), 0);

    // What was saved is what a new instance reads.
    click (d.tabButtons[SettingsOverlay::slidersPage]);
    click (d.linearToggle);
    {
        Processor other;
        EXPECT_EQ (other.getGlobalSettings().getParam (0).getIntValue(), 1);
        EXPECT_EQ (other.getGlobalSettings().getParam (3).getIntValue(), 0);
    }

    EXPECT_EQ (e.commands.joinIntoString (" "),
               juce::StringArray ({ "changeSettings_sliderMode",
                                    "changeSettings_sliderMode",
                                    "changeSettings_sliderIncrementMode",
                                    "changeSettings_sliderIncrementMode",
                                    "changeSettings_scale",
                                    "changeSettings_scale",
                                    "changeSettings_useHighestQualityRendering",
                                    "changeSettings_useHighestQualityRendering",
                                    "changeSettings_checkForUpdate",
                                    "changeSettings_checkForUpdate",
                                    "changeSettings_sliderMode" })
                   .joinIntoString (" "));

    // The same commands with no settings dialog open change nothing.
    e.closeDialog();
    const auto scaleBefore = e.uiScale;
    for (auto* c : { "changeSettings_scale",
                     "changeSettings_sliderMode",
                     "changeSettings_framerate",
                     "changeSettings_checkForUpdate",
                     "changeSettings_useHighestQualityRendering" })
        e.actionListenerCallback (c);
    EXPECT_EQ (e.uiScale, scaleBefore);
    EXPECT_EQ (globals.getParam (0).getIntValue(), 1);
    EXPECT_EQ (e.restarts, 0);
}

TEST_F (SettingsWindow, SliderDragsWriteOnceAndRestartTheTickOnce)
{
    Processor p;
    auto& d = open (p);
    auto& e = *editor;

    struct Counter : juce::Slider::Listener
    {
        void sliderValueChanged (juce::Slider*) override { ++changes; }
        int changes = 0;
    } counter;

    click (d.tabButtons[SettingsOverlay::graphicsPage]);
    d.frameRateSlider.addListener (&counter);
    e.commands.clear();
    dragUp (d.frameRateSlider, 50);

    EXPECT_GT (counter.changes, 3); // the drag went through several values
    EXPECT_EQ (e.commands, juce::StringArray ("changeSettings_framerate"));
    EXPECT_EQ (e.restarts, 1);
    const int shown = (int) d.frameRateSlider.getValue();
    EXPECT_EQ (storedValue ("refreshRate", "fps"), juce::String (shown));
    EXPECT_EQ (e.frameRate, juce::jlimit (5, 100, shown));
    EXPECT_EQ (e.timerThread.intervalMs, 1000 / e.frameRate);
    EXPECT_TRUE (e.timerThread.isThreadRunning());
    d.frameRateSlider.removeListener (&counter);

    // The sensitivity: one command, one write of global.conf.
    click (d.tabButtons[SettingsOverlay::slidersPage]);
    e.commands.clear();
    dragUp (d.sensitivitySlider, 50);
    EXPECT_EQ (e.commands, juce::StringArray ("changeSettings_mouseSensitivity"));
    EXPECT_EQ (p.getGlobalSettings().getParam (1).getIntValue(), (int) d.sensitivitySlider.getValue());
    EXPECT_NE ((int) d.sensitivitySlider.getValue(), 100);

    // A rate the editor already runs at (3 and 4 both give 5) restarts nothing.
    click (d.tabButtons[SettingsOverlay::graphicsPage]);
    e.restarts = 0;
    d.frameRateSlider.setValue (3.0, juce::sendNotificationSync);
    pump (20);
    d.frameRateSlider.setValue (4.0, juce::sendNotificationSync);
    pump (20);
    EXPECT_EQ (e.frameRate, 5);
    EXPECT_EQ (e.restarts, 1);
    EXPECT_EQ (storedValue ("refreshRate", "fps"), "4");
}

TEST_F (SettingsWindow, LinksOpenThroughTheLauncher)
{
    Processor p;
    auto& d = open (p);

    click (d.tabButtons[SettingsOverlay::helpPage]);
    for (auto* b : { &d.manualButton, &d.videoTutorialButton, &d.bugReportButton, &d.supportButton })
        click (*b);
    click (d.tabButtons[SettingsOverlay::aboutPage]);
    for (auto* b : { &d.websiteButton, &d.facebookButton, &d.twitterButton })
        click (*b);
    click (d.logoButton); // no listener: nothing
    click (d.tabButtons[SettingsOverlay::updatesPage]);
    d.downloadUpdateButton.setEnabled (true);
    click (d.downloadUpdateButton);

    const juce::String support (
        "mailto:support@vantrell-labs.invalid?subject=Technical%20support%20for%20VNX%20Brevasto%20CE");
    juce::StringArray expected;
    for (const auto& target : { juce::String (WebAddresses::userManual),
                                juce::String (WebAddresses::videoTutorial),
                                juce::String (WebAddresses::bugReport),
                                support,
                                juce::String (WebAddresses::productPage),
                                juce::String (WebAddresses::facebookPage),
                                juce::String (WebAddresses::twitterPage),
                                juce::String (WebAddresses::productPage) })
        expected.add (target);
    EXPECT_EQ (launcher.opened, expected);

    for (const auto& target : launcher.opened)
        EXPECT_TRUE (ExternalLauncher::isAllowed (target)) << target;
    EXPECT_FALSE (ExternalLauncher::isAllowed (support + "&body=x"));
    EXPECT_FALSE (ExternalLauncher::isAllowed ("mailto:someone@else.invalid"));

    // The plug-in's company website and e-mail are built from the same values.
    EXPECT_EQ (juce::String (WebAddresses::companyWebsite), "https://vantrell-labs.invalid");
    EXPECT_TRUE (juce::String (WebAddresses::productPage).startsWith (WebAddresses::companyWebsite));
    EXPECT_TRUE (support.startsWith (juce::String ("mailto:") + WebAddresses::supportEmail));
}

TEST_F (SettingsWindow, CheckForUpdatesNeverStaysSearching)
{
    struct Row
    {
        std::string response;
        const char* text;
    };
    const Row rows[] = {
        { LoopbackServer::http (200, "Unknown product"), "Can't check update, no version in the answer\n" },
        { LoopbackServer::http (200, ""), "Can't check update, http error status: 200\n" },
        { LoopbackServer::http (200, "1.7.0"), "A product update is available!\nPlease download version 1.7.0" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        LoopbackServer server (row.response);
        UpdateCheck::setServiceBaseUrl (server.baseUrl());
        Processor p;
        auto& d = open (p);

        click (d.tabButtons[SettingsOverlay::updatesPage]);
        click (d.checkUpdateButton);
        ASSERT_TRUE (pumpUntil ([&] { return d.updateStatusBox.getText() != "Searching..."; }));
        EXPECT_EQ (d.updateStatusBox.getText(), row.text);
        EXPECT_TRUE (d.checkUpdateButton.isEnabled());
        EXPECT_TRUE (pumpUntil ([] { return AsyncUrl::getNumRunningWorkers() == 0; }));
        EXPECT_EQ (server.connections.load(), 1);

        editor = nullptr;
        pump (20);
    }
}

TEST_F (SettingsWindow, LastPageIsSharedByTheEditorsOfTheProcess)
{
    Processor first, second;
    {
        auto& d = open (first);
        EXPECT_EQ (d.getSelectedPage(), SettingsOverlay::slidersPage);
        click (d.tabButtons[SettingsOverlay::helpPage]);
        click (d.tabButtons[SettingsOverlay::helpPage]); // the selected tab stays selected
        EXPECT_EQ (d.getSelectedPage(), SettingsOverlay::helpPage);
        EXPECT_TRUE (d.tabButtons[SettingsOverlay::helpPage].getToggleState());
        ASSERT_NE (editor->dialog, nullptr);
        editor->dialog->closeButtonPressed();
        EXPECT_EQ (editor->dialog, nullptr);
    }

    auto& d = open (second);
    EXPECT_EQ (d.getSelectedPage(), SettingsOverlay::helpPage);
    EXPECT_TRUE (d.tabButtons[SettingsOverlay::helpPage].getToggleState());
    guitest::saveArtefact (guitest::snapshot (d), "settings_window_help");
}

//==============================================================================
TEST_F (SettingsThreads, QualityToggleWhileAnotherThreadPrepares)
{
    Processor p;
    p.setNonRealtime (true);
    TestEditor e (p);
    auto d = e.buildSettingsDialog();
    e.dialogContent = d.get();

    std::atomic<bool> stop { false };
    std::thread host (
        [&]
        {
            while (! stop.load())
            {
                p.prepareToPlay (44100.0, 256);
                p.releaseResources();
            }
        });

    bool on = false;
    for (int i = 0; i < 200; ++i)
    {
        on = ! on;
        d->highestQualityToggle.setToggleState (on, juce::dontSendNotification);
        e.actionListenerCallback ("changeSettings_useHighestQualityRendering");
    }

    stop = true;
    host.join();
    e.dialogContent = nullptr;

    // The last choice holds, in the flag, in the file and for the next offline preparation.
    EXPECT_EQ (p.alwaysHighestQuality.load(), on);
    EXPECT_EQ (storedValue ("rendering", "always_highest_quality"), on ? "yes" : "no");
    p.prepareToPlay (44100.0, 256);
    EXPECT_EQ (p.alwaysHighestQuality.load(), on);
    p.releaseResources();
}
