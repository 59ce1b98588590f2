// The base editor on a real processor: settings read at opening and at a tick,
// UI scale and toolbar layout, mouse settings, the per-frame states, curtain,
// banners and the tick thread with the live-editor registry.

#include "editor/EditorTestSupport.h"

#include "controls/UiScale.h"
#include "overlays/SettingsOverlay.h"

using edtest::TestEditor;

namespace
{
// Kept at file scope because the clock hook takes a plain function pointer, which cannot capture a
// local. Tests set it before they install fakeClock.
juce::int64 fakeNow = 0;
juce::int64 fakeClock() { return fakeNow; }

using Processor = VantrellLabsBrevastoCEAudioProcessor;
} // namespace

class EditorShell : public edtest::EditorFixture
{
};

//==============================================================================
TEST_F (EditorShell, OpeningReadsTheStoredScale)
{
    // A comma is accepted as the decimal point. Too large or too small text goes to the nearest
    // end of the range, so "2" gives 1.5 and "0.5" gives 1.0, while "1.3" lies in range but
    // matches no step and falls back to 1.0. Sizes are the base 734 x 358 times the scale, halves
    // rounded up: 734 * 1.25 = 917.5 gives 918.
    const std::tuple<const char*, float, int, int> cases[] = {
        { "1,25", 1.25f, 918, 448 },
        { "2", 1.5f, 1101, 537 },
        { "0.5", 1.0f, 734, 358 },
        { "1.3", 1.0f, 734, 358 },
    };

    for (auto [text, scale, w, h] : cases)
    {
        // Written before the editor is built, since no tick follows here and opening is the one
        // chance to read it.
        writeSettings ({ { "ui_scale", "scale", text } });
        Processor p;
        TestEditor e (p);
        EXPECT_EQ (e.uiScale, scale) << text;
        EXPECT_EQ (e.getWidth(), w) << text;
        EXPECT_EQ (e.getHeight(), h) << text;
    }
}

TEST_F (EditorShell, MissingScaleIsWrittenAndSetScaleWritesTwoDecimals)
{
    // With nothing stored, opening writes the default as "1.0", one decimal, whereas setScale
    // further down writes the same scale as "1.00".
    Processor p;
    {
        VantrellLabsEditor bare (p);
        EXPECT_EQ (storedValue ("ui_scale", "scale"), "1.0");
        EXPECT_EQ (bare.toolbarHeight, 28);
    }

    TestEditor e (p);
    // setScale treats a value that is too large differently from the stored text: 2.0 becomes 1.00
    // here, although a stored "2" opens at 1.5. The toolbar height is 28 times the resulting
    // scale, so 28 * 1.25 = 35 and 28 * 1.5 = 42.
    const std::tuple<float, const char*, int> cases[] = {
        { 1.25f, "1.25", 35 },
        { 1.5f, "1.50", 42 },
        { 1.3f, "1.00", 28 },
        { 2.0f, "1.00", 28 },
    };
    for (auto [request, text, toolbar] : cases)
    {
        e.setScale (request);
        EXPECT_EQ (storedValue ("ui_scale", "scale"), text) << request;
        EXPECT_EQ (e.toolbarHeight, toolbar) << request;
        // Each look-and-feel holds its own copy of the scale, so setScale has to update all three
        // along with uiScale or parts of the toolbar would draw at the old size.
        EXPECT_EQ (e.toolbarLookAndFeel.scale, e.uiScale);
        EXPECT_EQ (e.symbolLookAndFeel.scale, e.uiScale);
        EXPECT_EQ (e.stateBLookAndFeel.scale, e.uiScale);
    }
}

TEST_F (EditorShell, ScaleStoredByAnotherInstanceArrivesAtTheNextTick)
{
    // The second processor stands for another plugin instance that shares the settings. The editor
    // under test gets no direct call and has to find the change by reading the settings in its
    // tick.
    Processor p, other;
    TestEditor e (p);
    e.tick();

    // Each entry gives a scale different from the one before it (1.0, then 1.5, 1.25, 1.0, 1.5),
    // so a tick that missed the change would fail the check.
    const std::pair<const char*, float> cases[] = {
        { "2", 1.5f }, { "1,25", 1.25f }, { "1.3", 1.0f }, { "1.5", 1.5f }
    };
    for (auto [text, scale] : cases)
    {
        other.getPresetManager().setConfigValue ("ui_scale", "scale", text);
        e.tick();
        EXPECT_EQ (e.uiScale, scale) << text;
    }
}

TEST_F (EditorShell, FrameRateFromTheSettings)
{
    // The rate is held within 5 to 100 and the thread interval is 1000 / fps in whole
    // milliseconds: 1000 / 30 gives 33. A negative number ends at the upper bound, not the lower
    // one, and text without a number ends at 5.
    const std::tuple<const char*, int, int> cases[] = {
        { "30", 30, 33 }, { "3", 5, 200 }, { "250", 100, 10 }, { "-10", 100, 10 }, { "fast", 5, 200 },
    };

    for (auto [text, fps, interval] : cases)
    {
        writeSettings ({ { "refreshRate", "fps", text } });
        Processor p;
        TestEditor e (p);
        EXPECT_EQ (e.frameRate, fps) << text;
        EXPECT_EQ (e.timerThread.intervalMs, interval) << text;
    }

    // Empty settings remove the last stored rate. The default of 25 is then used and also written
    // back.
    writeSettings ({});
    Processor p;
    TestEditor e (p);
    EXPECT_EQ (e.frameRate, 25);
    EXPECT_EQ (storedValue ("refreshRate", "fps"), "25");
}

TEST_F (EditorShell, VersionBookkeeping)
{
    {
        // First run with no version entries: both are filled with the running version, so no newer
        // version is known.
        Processor p;
        TestEditor e (p);
        EXPECT_EQ (storedValue ("current_version", "version"), "1.6.6");
        EXPECT_EQ (storedValue ("last_update_check", "version"), "1.6.6");
        EXPECT_EQ (e.latestVersion, "1.6.6");
    }

    // The stored current version matches, so the newer version found earlier is kept and not
    // overwritten. Knowing it does not raise updateAvailable on opening.
    writeSettings ({ { "current_version", "version", "1.6.6" }, { "last_update_check", "version", "1.7.0" } });
    {
        Processor p;
        TestEditor e (p);
        EXPECT_EQ (e.latestVersion, "1.7.0");
        EXPECT_EQ (storedValue ("last_update_check", "version"), "1.7.0");
        EXPECT_FALSE (e.updateAvailable);
    }

    // With the current version stored but no earlier check result, latestVersion stays empty and
    // opening does not create the missing entry.
    writeSettings ({ { "current_version", "version", "1.6.6" } });
    Processor p;
    TestEditor e (p);
    EXPECT_EQ (e.latestVersion, "");
    EXPECT_FALSE (hasStoredValue ("last_update_check", "version"));
}

//==============================================================================
TEST_F (EditorShell, ToolbarLayoutAtTheThreeScales)
{
    struct Row
    {
        float scale;
        int w, h, undo, redo, boxX, boxW, prev, state, copy, help, settings, edition, bw, bh, ph, stateW;
    };
    // Positions are sums of separately rounded pieces, not the base position times the scale. Redo
    // at 1.5 is undo 5 + button 36 + gap 2 = 43, whereas 28 * 1.5 would be 42. Scaling a whole
    // coordinate instead would shift controls by a pixel.
    const Row rows[] = {
        { 1.0f, 734, 358, 3, 28, 66, 214, 281, 319, 356, 656, 681, 706, 24, 22, 11, 36 },
        { 1.25f, 918, 448, 4, 35, 83, 268, 352, 400, 446, 821, 852, 883, 30, 28, 14, 45 },
        { 1.5f, 1101, 537, 5, 43, 100, 321, 423, 480, 536, 982, 1020, 1058, 36, 33, 17, 54 },
    };

    Processor p;
    TestEditor e (p);
    // The curtain is gone after the fourth tick, so it does not cover the toolbar in the snapshots
    // below.
    e.ticks (4);

    for (const auto& r : rows)
    {
        e.setScale (r.scale);
        // The shared top edge, 3, 4 and 5 pixels at the three scales, matches the undo column
        // because both come from the same 3 pixel margin.
        const int y = UiScale::roundPx (3.0f, r.scale);
        SCOPED_TRACE (r.scale);

        EXPECT_EQ (e.getWidth(), r.w);
        EXPECT_EQ (e.getHeight(), r.h);
        EXPECT_EQ (e.undoButton.getBounds(), juce::Rectangle<int> (r.undo, y, r.bw, r.bh));
        EXPECT_EQ (e.redoButton.getX(), r.redo);
        EXPECT_EQ (e.presetBox.getBounds(), juce::Rectangle<int> (r.boxX, y, r.boxW, r.bh));
        EXPECT_EQ (e.previousPresetButton.getBounds(), juce::Rectangle<int> (r.prev, y, r.bw, r.ph));
        // The two arrows are stacked with no gap. Each half is rounded by itself, so at 1.5 the
        // pair is 17 + 17 = 34 pixels high beside a preset box of 33.
        EXPECT_EQ (e.nextPresetButton.getBounds(), juce::Rectangle<int> (r.prev, y + r.ph, r.bw, r.ph));
        EXPECT_EQ (e.stateAButton.getBounds(), juce::Rectangle<int> (r.state, y, r.stateW, r.bh));
        // The A and B buttons share one place, as do the two copy buttons below; visibility
        // decides which of each pair is seen.
        EXPECT_EQ (e.stateBButton.getBounds(), e.stateAButton.getBounds());
        EXPECT_EQ (e.copyAToBButton.getBounds(), juce::Rectangle<int> (r.copy, y, r.stateW, r.bh));
        EXPECT_EQ (e.copyBToAButton.getBounds(), e.copyAToBButton.getBounds());
        EXPECT_EQ (e.helpButton.getX(), r.help);
        EXPECT_EQ (e.settingsButton.getX(), r.settings);
        EXPECT_EQ (e.editionButton.getX(), r.edition);
        EXPECT_EQ (e.presetBox.scale, r.scale);

        // Saves one picture per scale, with the percentage in its name: editorShell100,
        // editorShell125 and editorShell150.
        guitest::saveArtefact (guitest::snapshot (e), "editorShell" + juce::String (juce::roundToInt (r.scale * 100)));
    }
}

TEST_F (EditorShell, HelpAreasOfTheToolbar)
{
    Processor p;
    TestEditor e (p);
    DynamicHelpOverlay overlay;
    // An area left from earlier. The exact count of six below shows that registering replaces the
    // list and does not append to it.
    overlay.addHelpArea ({ 0, 0, 5, 5 }, "stale", 0, -1);
    e.registerHelpAreas (&overlay);

    // Stops the test here on a wrong count, because the loop below indexes the list without a
    // check.
    ASSERT_EQ (overlay.helpAreas.size(), 6u);
    const char* ids[] = { "undoRedo", "presetManagement", "abStates", "settings", "ceEdition", "help" };
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ (overlay.helpAreas[i].helpId, ids[i]);
        EXPECT_EQ (overlay.helpAreas[i].placement, 0);
        EXPECT_EQ (overlay.helpAreas[i].extra, -1);
    }

    // One area spans both history buttons: from undo at 3 to the right edge of redo at 28 + 24 =
    // 52, which is 49 wide. The preset area likewise runs from the box at 66 past the arrows to
    // 281 + 24 = 305, which is 239 wide.
    EXPECT_EQ (overlay.helpAreas[0].area, juce::Rectangle<int> (3, 3, 49, 22));
    EXPECT_EQ (overlay.helpAreas[1].area, juce::Rectangle<int> (66, 3, 239, 22));
    EXPECT_EQ (overlay.findHelpArea (e.helpButton.getBounds().getCentre())->helpId, "help");
    EXPECT_EQ (overlay.findHelpArea ({ 2, 100 }), nullptr);
}

//==============================================================================
TEST_F (EditorShell, MouseSettingsReachTheRegisteredSliders)
{
    Processor p;
    auto& globals = p.getGlobalSettings();
    TestEditor e (p);
    BetterSlider slider;
    e.registeredSliders.add (&slider);

    // The registered slider gets its mouse settings from the tick, not from being added to the
    // list.
    e.tick();
    EXPECT_TRUE (slider.getVelocityBasedMode());
    EXPECT_EQ (slider.getMouseDragSensitivity(), 550);
    EXPECT_FALSE (slider.getVelocityModeIsSwappable());
    EXPECT_EQ (slider.getVelocityThreshold(), 1);
    EXPECT_DOUBLE_EQ (slider.getVelocityOffset(), 0.02);

    // Another product changed the global file: read within a second, applied at once.
    globals.getParam (1).setValue (true, 199.0);
    globals.getParam (0).setValue (true, 1.0);
    // The new values go to the file and are then put back in memory with their change flags
    // consumed. Neither a differing value in memory nor a pending flag can then explain the new
    // slider settings; they have to come from the file.
    globals.saveToFile (GlobalParamList::globalFileName);
    globals.getParam (1).setValue (true, 100.0);
    globals.getParam (0).setValue (true, 0.0);
    globals.getParam (0).consumeChangeFlags (0xffffffff);
    globals.getParam (1).consumeChangeFlags (0xffffffff);

    // The editor was opened on the real clock, so the fake time is set five seconds ahead of it.
    // That is well past the interval for reading the global file again, without a wait in the
    // test.
    fakeNow = juce::Time::currentTimeMillis() + 5000;
    EditorClock::setCurrentTimeMillis (&fakeClock);
    e.ticks (2);
    EXPECT_EQ (slider.getMouseDragSensitivity(), 153);
    EXPECT_NEAR (slider.getVelocitySensitivity(), 2.0925, 1e-6);
    // Parameter 0 works inverted: 0 gives velocity mode and 1 turns it off.
    EXPECT_FALSE (slider.getVelocityBasedMode());

    // Step increment: no velocity even in velocity mode, and stepping by default.
    p.getPresetManager().setConfigValue ("sliderIncrement", "mode", "1");
    // This alone would bring velocity mode back, so the check below shows that the increment mode
    // overrides it.
    globals.getParam (0).setValue (true, 0.0);
    // Asks the next tick to apply the mouse settings again, as the increment mode was changed in
    // the preset manager's settings and not in a global parameter.
    e.mouseSettingsPending = true;
    e.tick();
    EXPECT_FALSE (slider.getVelocityBasedMode());
    EXPECT_TRUE (slider.snapByDefault);
}

//==============================================================================
TEST_F (EditorShell, CurtainFadesAtTickThreeAndGoesAtFour)
{
    Processor p;
    TestEditor e (p);

    for (int t = 1; t <= 6; ++t)
    {
        e.tick();
        const bool shown = e.curtain.getParentComponent() == &e;
        EXPECT_EQ (shown, t < 4) << t;
        if (t < 4)
        {
            // Opaque for two ticks, then half transparent at the third. The tolerance is needed
            // because JUCE keeps a component's alpha in 8 bits, so 0.5 reads back as a
            // neighbouring step of 1/255.
            EXPECT_NEAR (e.curtain.getAlpha(), t < 3 ? 1.0f : 0.5f, 0.005f) << t;
        }
    }

    // A new scale lays out the whole editor again and must not bring the curtain back.
    e.setScale (1.5f);
    EXPECT_EQ (e.curtain.getParentComponent(), nullptr);

    // That makes 66 ticks in total, but the counter stops at 50, so it cannot time anything later
    // than that.
    e.ticks (60);
    EXPECT_EQ (e.tickCount, 50);
}

TEST_F (EditorShell, ToolbarStatesFollowTheManager)
{
    Processor p;
    auto& manager = p.getPresetManager();
    auto& pm = manager.getParamManager();
    TestEditor e (p);
    e.tick();

    // Fresh instance: states linked, first factory preset, empty history.
    EXPECT_TRUE (e.copyAToBButton.isEnabled());
    EXPECT_TRUE (e.copyBToAButton.isEnabled());
    // While the states are linked there is no second state to switch to, so both state buttons are
    // disabled and the copy buttons stay enabled. A copy separates them and reverses this.
    EXPECT_FALSE (e.stateAButton.isEnabled());
    EXPECT_FALSE (e.stateBButton.isEnabled());
    EXPECT_TRUE (e.stateAButton.isVisible());
    EXPECT_TRUE (e.copyAToBButton.isVisible());
    EXPECT_FALSE (e.stateBButton.isVisible());
    EXPECT_FALSE (e.previousPresetButton.isEnabled());
    EXPECT_TRUE (e.nextPresetButton.isEnabled());
    EXPECT_FALSE (e.undoButton.isEnabled());
    EXPECT_FALSE (e.redoButton.isEnabled());
    // The slots count as existing even though no user preset is stored.
    EXPECT_TRUE (e.presetBox.userPresetSlotsExist);
    EXPECT_FALSE (e.presetBox.userPresetSelected);

    // After a copy the states are separate and equal.
    manager.copyAToB();
    e.tick();
    EXPECT_FALSE (e.copyAToBButton.isEnabled());
    EXPECT_TRUE (e.stateAButton.isEnabled());
    EXPECT_TRUE (e.stateBButton.isEnabled());
    // The copy is itself a step in the history, so undo becomes available and gets a tooltip,
    // while redo stays empty.
    EXPECT_TRUE (e.undoButton.isEnabled());
    EXPECT_TRUE (e.undoButton.getTooltip().isNotEmpty());
    EXPECT_TRUE (e.redoButton.getTooltip().isEmpty());

    manager.selectStateB();
    e.tick();
    EXPECT_TRUE (e.stateBButton.isVisible());
    EXPECT_TRUE (e.copyBToAButton.isVisible());
    EXPECT_FALSE (e.stateAButton.isVisible());

    // Last factory preset with no user preset stored: nothing after it.
    manager.selectPreset (pm.numFactory - 1);
    e.tick();
    EXPECT_TRUE (e.previousPresetButton.isEnabled());
    EXPECT_FALSE (e.nextPresetButton.isEnabled());
    // Preset indices start at 0 but combo box ids start at 1, since JUCE uses id 0 for no
    // selection. The last factory preset, index numFactory - 1, therefore has the id numFactory.
    EXPECT_EQ (e.presetBox.getSelectedId(), pm.numFactory);
}

TEST_F (EditorShell, ParameterChangesReachTheEngineWhileAudioIsIdle)
{
    Processor p;
    TestEditor e (p);
    auto& param = p.getParam (0);
    // Raises the change flags for all 16 low bits. No audio block is processed in this test, so
    // the tick has to consume the engine's flag, bit 1.
    param.setNormalised (true, 0xffff, 0.25f);
    ASSERT_TRUE (param.hasChangeFlags (1));

    e.tick();
    EXPECT_FALSE (param.hasChangeFlags (1));
}

//==============================================================================
TEST_F (EditorShell, LatencyNoticeByWrapper)
{
    // The restart column drives several expectations at once: the longer text, closing on a
    // prepare, and whether the host value is still the old one after the tick.
    struct Row
    {
        juce::AudioProcessor::WrapperType type;
        int duration;
        bool restart;
    };
    const Row rows[] = { { juce::AudioProcessor::wrapperType_VST3, 2000, false },
                         { juce::AudioProcessor::wrapperType_AudioUnit, 6000, true },
                         { juce::AudioProcessor::wrapperType_LV2, 6000, true },
                         { juce::AudioProcessor::wrapperType_Standalone, 6000, true } };

    for (auto r : rows)
    {
        // The processor takes its wrapper type in its constructor, so the type is set just before
        // and put back right after. Otherwise processors built later would inherit it.
        juce::AudioProcessor::setTypeOfNextNewPlugin (r.type);
        Processor p;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        TestEditor e (p);
        SCOPED_TRACE ((int) r.type);

        // Set by hand in place of the engine. The value has to differ from the reported latency,
        // or the tick would close the banner and show none.
        p.dspLatency = 512;
        p.latencyNoticePending = true;
        e.tick();

        ASSERT_NE (e.banner, nullptr);
        EXPECT_EQ (e.banner->colour.getARGB(), 0xffcdff80u);
        const juce::String first ("The plugin latency has been changed to 512 samples.");
        EXPECT_EQ (e.banner->message,
                   r.restart ? first + " Please restart playback to refresh DAW latency compensation." : first);
        EXPECT_EQ (e.banner->getTimerInterval(), r.duration);
        EXPECT_EQ (e.bannerClosesOnPrepare, r.restart);
        // The banner covers exactly the toolbar strip, the full width of 734 by the height of 28.
        EXPECT_EQ (e.banner->getBounds(), juce::Rectangle<int> (0, 0, 734, 28));
        // Under VST3 the tick reports the new latency to the host at once. For the other wrappers
        // it stays at 0 here, which is why their message asks for a restart.
        EXPECT_EQ (p.getLatencySamples(), r.restart ? 0 : 512);
        EXPECT_FALSE (p.latencyNoticePending.load());

        // A prepare closes the banner that asks for a restart.
        p.editorOpen = true;
        e.tick();
        EXPECT_EQ (e.banner == nullptr, r.restart);
    }
}

TEST_F (EditorShell, LatencyBackAtTheReportedValueOnlyClosesTheBanner)
{
    Processor p;
    TestEditor e (p);
    // A duration of 0 starts no timer, so only the tick can be what closes this banner.
    e.showBanner (juce::Colours::red, "x", {}, 0, false);
    p.dspLatency = p.getLatencySamples();
    p.latencyNoticePending = true;
    e.tick();
    EXPECT_EQ (e.banner, nullptr);
}

TEST_F (EditorShell, BannerCloseTimerAndAction)
{
    Processor p;
    TestEditor e (p);
    e.showBanner (juce::Colours::red, "first", {}, 0, false);
    auto* first = e.banner.get();
    // A second banner takes the place of the open one; the two are not queued. Its 30 ms timer
    // then closes it.
    e.showBanner (juce::Colours::blue, "second", "someAction", 30, false);
    EXPECT_NE (e.banner.get(), first);
    EXPECT_EQ (e.getIndexOfChildComponent (e.banner.get()) >= 0, true);

    // JUCE timers fire on the message thread, so the message loop has to run for the banner to
    // close.
    EXPECT_TRUE (pumpUntil ([&] { return e.banner == nullptr; }));
}

TEST_F (EditorShell, UpdateBannerAtMostOncePerDay)
{
    const juce::int64 now = 1800000000000;
    fakeNow = now;
    EditorClock::setCurrentTimeMillis (&fakeClock);

    // The last notice was two days ago in the first case, so a new one is due. In the second it
    // was one hour ago, which is within the day of 86400000 ms.
    const std::pair<juce::int64, bool> cases[] = { { now - 2 * 86400000LL, true }, { now - 3600000LL, false } };

    for (auto [lastPopup, shown] : cases)
    {
        // The temporary string lives until the end of this statement, so the raw pointer stays
        // valid while writeSettings uses it.
        writeSettings ({ { "last_update_check", "last_popup_time", juce::String (lastPopup).toRawUTF8() } });
        Processor p;
        p.getGlobalSettings().getParam (4).setValue (true, 1.0);
        TestEditor e (p);
        e.updateAvailable = true;
        e.latestVersion = "1.7.0";

        // The notice is considered at the 100th tick, so 99 must pass without a banner and one
        // more decides.
        e.ticks (99);
        EXPECT_EQ (e.banner, nullptr);
        e.tick();
        SCOPED_TRACE (shown);

        EXPECT_EQ (e.banner != nullptr, shown);
        if (shown)
        {
            EXPECT_EQ (e.banner->colour.getARGB(), 0xff9acd32u);
            EXPECT_EQ (e.banner->message, "Version 1.7.0 now available! Click here to open the product page.");
            EXPECT_EQ (e.banner->action, "updateNotificationBanner_download");
            // Without a timer the notice stays open, unlike the latency banner. Showing it stores
            // the current time for the daily limit and clears updateAvailable.
            EXPECT_FALSE (e.banner->isTimerRunning());
            EXPECT_EQ (storedValue ("last_update_check", "last_popup_time"), juce::String (now));
            EXPECT_FALSE (e.updateAvailable);
        }
        else
        {
            // A notice held back by the daily limit is not dropped: after 300 ticks in all,
            // updateAvailable is still set.
            e.ticks (200);
            EXPECT_EQ (e.banner, nullptr);
            EXPECT_TRUE (e.updateAvailable);
        }
    }
}

TEST_F (EditorShell, DialogTakesTheScale)
{
    Processor p;
    TestEditor e (p);

    // Opening the dialog needs a display, so this part is skipped without one. The title bar
    // checks at the end use a static function and run in both cases.
    if (editorTestsHaveDisplay)
    {
        // Handed over as a raw pointer and not deleted here. After the close button the editor's
        // dialogContent is null, so the overlay must not be used past that point.
        auto* overlay = new SettingsOverlay ("SETTINGS", juce::AudioProcessor::wrapperType_Standalone, nullptr, &e);
        e.openDialog (overlay);
        ASSERT_NE (e.dialog, nullptr);
        e.setScale (1.5f);
        // An open dialog follows a scale change at once: the title bar goes from 30 to 30 * 1.5 =
        // 45, and the content is resized along with it.
        EXPECT_EQ (e.dialog->getTitleBarHeight(), 45);
        EXPECT_EQ (e.dialog->overlayLookAndFeel.scale, 1.5f);
        EXPECT_EQ (overlay->getWidth(), 690);
        EXPECT_EQ (overlay->getHeight(), 540);

        e.dialog->closeButtonPressed();
        EXPECT_EQ (e.dialog, nullptr);
        EXPECT_EQ (e.dialogContent, nullptr);
    }

    // The title bar height is rounded as well: 30 * 1.25 = 37.5 gives 38.
    EXPECT_EQ (VNXDialog::titleBarHeightFor (1.25f), 38);
    EXPECT_EQ (VNXDialog::titleBarHeightFor (1.0f), 30);
}

//==============================================================================
TEST_F (EditorShell, RepliesAskedForInThisTickSurviveIt)
{
    Processor p;
    TestEditor e (p);
    juce::var v;

    p.requestDisplayValue (1);
    p.serviceDisplayRequests();
    e.tick(); // 1 was asked for before this tick's clear: kept once
    EXPECT_TRUE (p.readReply (1, v));

    // Request 0 is new while 1 is not asked for again, so the next tick keeps the reply to 0 and
    // drops the one to 1. A reply lasts through one tick after its request; clearing all of them
    // at every tick would lose answers before the display could read them.
    p.requestDisplayValue (0);
    p.serviceDisplayRequests();
    ASSERT_TRUE (p.readReply (0, v));
    e.tick();
    EXPECT_TRUE (p.readReply (0, v));
    EXPECT_FALSE (p.readReply (1, v));

    // Nothing was asked for since the last tick, so the remaining reply goes too.
    e.tick();
    EXPECT_FALSE (p.readReply (0, v));
}

TEST_F (EditorShell, HelpAreasEveryTickAndNoUpdateNoticeOverHelp)
{
    Processor p;
    p.getGlobalSettings().getParam (4).setValue (true, 1.0);
    TestEditor e (p);
    e.helpOverlay = std::make_unique<DynamicHelpOverlay>();
    e.updateAvailable = true;

    // Reaches the tick at which the update notice is considered. The open help overlay holds it
    // back and updateAvailable stays set for later.
    e.ticks (100);
    // The areas are registered at every tick, yet there are still six after 100 ticks because each
    // registration clears the list first.
    EXPECT_EQ (e.helpOverlay->helpAreas.size(), 6u);
    EXPECT_EQ (e.banner, nullptr);
    EXPECT_TRUE (e.updateAvailable);
}

TEST_F (EditorShell, NewDefaultRebindsTheSlider)
{
    Processor p;
    TestEditor e (p);
    BetterSlider slider;
    auto& param = p.getParam (0);
    slider.attachParameter (&param, 0);
    e.registeredSliders.add (&slider);

    param.setDefault (param.getMinimum());
    // Makes sure the flag was raised; without this the check after the tick would pass even if the
    // tick did nothing.
    ASSERT_TRUE (param.hasChangeFlags (0x40000));
    e.tick();
    EXPECT_FALSE (param.hasChangeFlags (0x40000));
    // The tick handles the new default by attaching the slider again, and it must keep both the
    // same parameter and the same index.
    EXPECT_EQ (slider.parameter, &param);
    EXPECT_EQ (slider.parameterIndex, 0);
}

// Stands in for the remote side: it records each posted message and reports through poll that
// nothing has come back.
TEST_F (EditorShell, PendingRequestsGoToARemotePeer)
{
    struct Peer : RemoteDspPeer
    {
        bool post (juce::int32 kind, const juce::var& payload) override
        {
            kinds.add (kind);
            payloads.add (payload);
            return true;
        }
        bool poll (juce::int32&, juce::var&) override { return false; }
        juce::Array<juce::int32> kinds;
        juce::Array<juce::var> payloads;
    };

    Processor p;
    TestEditor e (p);
    Peer peer;
    e.tick();
    EXPECT_TRUE (peer.kinds.isEmpty());

    p.setRemote (&peer);
    // A connected peer with no pending requests gets no message, not an empty list.
    e.tick();
    EXPECT_TRUE (peer.kinds.isEmpty());

    // Asked for in the order 7, 2, but sent as one message in ascending order.
    p.requestDisplayValue (7);
    p.requestDisplayValue (2);
    e.tick();
    ASSERT_EQ (peer.kinds.size(), 1);
    EXPECT_EQ (peer.kinds[0], DataInterface::requestMessage);
    EXPECT_EQ (juce::JSON::toString (peer.payloads[0], true), "[2, 7]");
    // The peer is declared last and so is destroyed first. It has to be detached here, or the
    // processor would keep a pointer to a dead object.
    p.setRemote (nullptr);
}

TEST_F (EditorShell, PopupClicksOnTheEditorAskForTheContextMenu)
{
    // Counts the menu requests in place of showing a menu, and checks that the menu arrives empty
    // for the override to fill.
    struct MenuEditor : public TestEditor
    {
        using TestEditor::TestEditor;
        void showContextMenu (const juce::MouseEvent&, juce::PopupMenu& menu) override
        {
            ++menus;
            EXPECT_EQ (menu.getNumItems(), 0);
        }
        int menus = 0;
    };

    Processor p;
    MenuEditor e (p);
    const juce::Point<float> at (300.0f, 200.0f);
    // Ctrl with the left button has to count as a popup click, just like the right button, while a
    // plain left click must not.
    const std::pair<juce::ModifierKeys, int> clicks[] = {
        { juce::ModifierKeys::leftButtonModifier, 0 },
        { juce::ModifierKeys::rightButtonModifier, 1 },
        { juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier), 1 },
    };

    for (auto [mods, expected] : clicks)
    {
        e.menus = 0;
        e.mouseDown (guitest::mouseEvent (e, at, mods, at));
        EXPECT_EQ (e.menus, expected) << mods.getRawFlags();
    }

    juce::Component parent;
    parent.addAndMakeVisible (e);
    // The editor itself stays enabled, but JUCE treats a component as disabled when its parent is,
    // so the right click must not ask for a menu.
    parent.setEnabled (false);
    e.menus = 0;
    e.mouseDown (guitest::mouseEvent (e, at, juce::ModifierKeys::rightButtonModifier, at));
    EXPECT_EQ (e.menus, 0);
    // The parent is declared after the editor and is destroyed before it, so the editor is taken
    // out first.
    parent.removeChildComponent (&e);
}

TEST_F (EditorShell, ControlParameterIndex)
{
    Processor p;
    TestEditor e (p);
    BetterSlider slider;
    slider.attachParameter (&p.getParam (5), 5);
    juce::Label label;
    // An attached slider gives the index it was attached with. Components without a parameter,
    // such as the label and the preset box, give -1, so callers have to check for that before
    // using the index.
    EXPECT_EQ (e.getControlParameterIndex (slider), 5);
    EXPECT_EQ (e.getControlParameterIndex (label), -1);
    EXPECT_EQ (e.getControlParameterIndex (e.presetBox), -1);
}
