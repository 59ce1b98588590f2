// The settings dialog on its own: frame and tab column for every wrapper type at
// the three scales, page layout, the remembered page, the frame-rate slider's
// start value, slider reports, the mouse picture and marker, and pictures of
// every page.

#include "platform/PlatformTestSupport.h"
#include "overlays/SettingsOverlay.h"

using namespace edtest;

namespace
{
using Processor = VantrellLabsBrevastoCEAudioProcessor;
using WT = juce::AudioProcessor::WrapperType;

// Keeps the commands in the order of their arrival. Action messages are delivered by the message
// loop, so a test has to pump before it reads the list.
struct CommandRecorder : juce::ActionListener
{
    void actionListenerCallback (const juce::String& c) override { commands.add (c); }
    juce::StringArray commands;
};

class SettingsDialog : public EditorFixture
{
protected:
    // The last page is a static shared by all dialogs of the process. It is reset before and after
    // each test, so that no test opens on a page left by another.
    SettingsDialog() { SettingsOverlay::lastSettingsPage = 0; }
    ~SettingsDialog() override { SettingsOverlay::lastSettingsPage = 0; }

    // Builds a dialog owned by the caller and scales it at once. Without a manager there are no
    // stored settings to read. Tests that pass one declare the processor before the dialog, so
    // that the manager is still there when the dialog is destroyed.
    static std::unique_ptr<SettingsOverlay> make (WT type = juce::AudioProcessor::wrapperType_VST3,
                                                  PresetHistoryManager* manager = nullptr,
                                                  float scale = 1.0f)
    {
        auto d = std::make_unique<SettingsOverlay> ("SETTINGS", type, manager, nullptr);
        d->setScale (scale);
        return d;
    }

    static juce::Rectangle<int> r (int x, int y, int w, int h) { return { x, y, w, h }; }
};
} // namespace

//==============================================================================
TEST_F (SettingsDialog, FrameAndTabColumnForEveryWrapperAtTheThreeScales)
{
    // The expected geometry for one scale, in pixels. The marker's row is not stored as such:
    // markerDy is counted from the top of the Updates tab, which moves with the wrapper type.
    struct Scale
    {
        float scale;
        int w, h, tabX, tabW, tabH, slot0, slotStep;
        juce::Rectangle<int> page;
        int markerX, markerDy, markerSize;
    };
    // Most figures are the 1.0 row times the scale with halves going up, such as 22 x 1.25 = 27.5
    // to 28. The page width is what remains instead: 690 - 180 - 23 = 487 at 1.5, not 325 x 1.5
    // rounded up to 488.
    const Scale scales[] = { { 1.0f, 460, 360, 15, 100, 22, 15, 23, r (120, 15, 325, 340), 66, 6, 10 },
                             { 1.25f, 575, 450, 19, 125, 28, 19, 29, r (150, 19, 406, 425), 83, 8, 13 },
                             { 1.5f, 690, 540, 23, 150, 33, 23, 35, r (180, 23, 487, 510), 99, 9, 15 } };

    const WT types[] = { juce::AudioProcessor::wrapperType_VST3,       juce::AudioProcessor::wrapperType_LV2,
                         juce::AudioProcessor::wrapperType_Standalone, juce::AudioProcessor::wrapperType_AudioUnit,
                         juce::AudioProcessor::wrapperType_AAX,        juce::AudioProcessor::wrapperType_Undefined };

    for (auto type : types)
        for (const auto& s : scales)
        {
            const bool aax = type == juce::AudioProcessor::wrapperType_AAX;
            SCOPED_TRACE (juce::String ((int) type) + " at " + juce::String (s.scale));
            auto d = make (type, nullptr, s.scale);

            EXPECT_EQ (d->getWidth(), s.w);
            EXPECT_EQ (d->getHeight(), s.h);
            EXPECT_EQ (d->pageContainer.getBounds(), s.page);

            // The slot counts visible tabs and k counts pages. They part at the AAX page: outside
            // AAX it takes no slot, so the tabs after it move up and leave no gap.
            int slot = 0;
            for (int k = 0; k < SettingsOverlay::numPages; ++k)
            {
                const auto& tab = d->tabButtons[(size_t) k];
                EXPECT_EQ (tab.getButtonText(), SettingsOverlay::SettingsPageNames[(size_t) k]);

                if (k == SettingsOverlay::aaxConfigPage && ! aax)
                {
                    // The tab still exists in the array but has empty bounds; the continue leaves
                    // the slot for the next tab.
                    EXPECT_TRUE (tab.getBounds().isEmpty()) << "AAX tab outside AAX";
                    continue;
                }

                EXPECT_EQ (tab.getBounds(), r (s.tabX, s.slot0 + slot * s.slotStep, s.tabW, s.tabH)) << k;
                ++slot;
            }

            // The Updates tab sits in slot 5 with the AAX tab before it and in slot 4 without it.
            const int updatesY = s.slot0 + (aax ? 5 : 4) * s.slotStep;
            EXPECT_EQ (d->updateMarker.getBounds(), r (s.markerX, updatesY + s.markerDy, s.markerSize, s.markerSize));

            // Every page is laid out to fill the container, not just the one that is showing, so a
            // page needs no layout when it is selected.
            for (auto* page : d->pageComponents)
                EXPECT_EQ (page->getBounds(), r (0, 0, s.page.getWidth(), s.page.getHeight()));
        }

    // The edge-case figures at 1.0: seven tabs down to 153 outside AAX, eight down to 176 in it.
    EXPECT_EQ (make()->tabButtons[SettingsOverlay::aboutPage].getY(), 153);
    // The last tab is in slot 7 here, 15 + 7 x 23 = 176, against slot 6 and 153 outside AAX.
    EXPECT_EQ (make (juce::AudioProcessor::wrapperType_AAX)->tabButtons[SettingsOverlay::aboutPage].getY(), 176);
    // The Updates tab starts at 15 + 5 x 23 = 130, and the marker lies 6 below that.
    EXPECT_EQ (make (juce::AudioProcessor::wrapperType_AAX)->updateMarker.getPosition(), juce::Point<int> (66, 136));
}

TEST_F (SettingsDialog, PageLayout)
{
    auto d = make();
    // Joins the y positions into one string, so a failure shows the whole column at once.
    auto ys = [] (std::initializer_list<juce::Component*> list)
    {
        juce::StringArray out;
        for (auto* c : list)
            out.add (juce::String (c->getY()));
        return out.joinIntoString (" ");
    };

    // Two distances make up this column at 1.0: 34 after a title or between groups, and 24 between
    // buttons of one group. Thus 34 + 24 = 58, 58 + 34 = 92 and 92 + 24 = 116.
    EXPECT_EQ (
        ys ({ &d->helpTitleLabel, &d->manualButton, &d->videoTutorialButton, &d->bugReportButton, &d->supportButton }),
        "0 34 58 92 116");
    // The status box takes 45 in all, its 35 of height and 10 of gap, which puts the first button
    // at 79.
    EXPECT_EQ (ys ({ &d->updatesTitleLabel,
                     &d->updateStatusBox,
                     &d->checkUpdateButton,
                     &d->downloadUpdateButton,
                     &d->automaticLookupsLabel,
                     &d->dailyCheckToggle }),
               "0 34 79 103 137 161");
    EXPECT_EQ (d->updateStatusBox.getHeight(), 35);
    EXPECT_EQ (d->aboutTextEditor.getBounds(), r (0, 34, 325, 311));
    EXPECT_EQ (ys ({ &d->websiteButton, &d->facebookButton, &d->twitterButton }), "0 0 0");
    // The three link buttons are 28 apart and count back from the right edge: 297 + 28 is the page
    // width of 325.
    EXPECT_EQ (d->websiteButton.getX(), 241);
    EXPECT_EQ (d->facebookButton.getX(), 269);
    EXPECT_EQ (d->twitterButton.getX(), 297);
    EXPECT_EQ (d->productNameLabel.getBounds(), r (32, 1, 241, 22));
    EXPECT_EQ (d->logoButton.getBounds(), r (0, 0, 26, 25));

    EXPECT_EQ (ys ({ &d->sliderModeLabel,
                     &d->velocityToggle,
                     &d->sensitivityLabel,
                     &d->sensitivitySlider,
                     &d->mouseConfigLabel,
                     &d->invertToggle,
                     &d->mousePicture }),
               "0 34 68 102 136 170 204");
    // The linear toggle shares row 34 with the velocity toggle, to its right.
    EXPECT_EQ (d->linearToggle.getBounds(), r (110, 34, 64, 22));
    EXPECT_EQ (d->mousePicture.getBounds(), r (0, 204, 192, 56));
    EXPECT_EQ (d->sensitivitySlider.getBounds(), r (0, 102, 60, 18));
    EXPECT_EQ (ys ({ &d->scaleLabel,
                     &d->scale100Toggle,
                     &d->scale125Toggle,
                     &d->scale150Toggle,
                     &d->frameRateLabel,
                     &d->frameRateSlider }),
               "0 34 62 90 134 168");
    // The info box is 45 high with a gap of 10 below, so the toggle comes at 34 + 55 = 89.
    EXPECT_EQ (ys ({ &d->processingLabel, &d->processingInfo, &d->highestQualityToggle }), "0 34 89");
    EXPECT_EQ (d->processingInfo.getHeight(), 45);

    // 1.25: a 43, b 30, status box 44 high; the about border stays 2 pixels.
    d->setScale (1.25f);
    EXPECT_EQ (d->updateStatusBox.getBounds(), r (0, 43, 406, 44));
    // The sum follows the column down: the box's top, then 45 x 1.25 cut to 56 for box and gap,
    // then one button step of 30. The parts are rounded one by one and not as a total.
    EXPECT_EQ (d->downloadUpdateButton.getY(), 43 + 56 + 30);
    EXPECT_EQ (d->aboutTextEditor.getBorder(), juce::BorderSize<int> (2));
    EXPECT_EQ (d->checkboxLookAndFeel.scale, 1.25f);
    EXPECT_EQ (d->symbolLookAndFeel.scale, 1.25f);
    EXPECT_EQ (d->bigLabelLookAndFeel.scale, 1.25f);
    // The text editors' look is the exception and stays at 1.0, whereas the three looks above take
    // on the dialog's scale.
    EXPECT_EQ (d->textEditorLookAndFeel.scale, 1.0f);
    EXPECT_EQ (d->sensitivitySlider.getTextBoxWidth(), 63);

    // The same scale again writes the size but lays nothing out anew.
    d->sensitivitySlider.setBounds (1, 1, 1, 1);
    d->setScale (1.25f);
    EXPECT_EQ (d->sensitivitySlider.getBounds(), r (1, 1, 1, 1));
    EXPECT_EQ (d->getWidth(), 575);
}

TEST_F (SettingsDialog, TabsSelectOnePageAndTheLastOneIsRememberedInTheProcess)
{
    auto d = make();
    EXPECT_EQ (d->getSelectedPage(), SettingsOverlay::slidersPage);
    EXPECT_TRUE (d->tabButtons[0].getToggleState());

    // A click toggles the tab first, then the dialog sets every tab.
    for (int k : { 6, 6, 2, 7 })
    {
        // triggerClick only posts the click, so the loop must run before the state is read. The
        // repeated 6 clicks a tab that is already on: the button switches itself off, and the
        // dialog has to switch it on again.
        d->tabButtons[(size_t) k].triggerClick();
        pump (20);
        EXPECT_EQ (d->getSelectedPage(), k);
        // Exactly one page is a child of the container at a time; the others exist but are not
        // attached.
        EXPECT_EQ (d->pageContainer.getNumChildComponents(), 1);
        for (int t = 0; t < SettingsOverlay::numPages; ++t)
            EXPECT_EQ (d->tabButtons[(size_t) t].getToggleState(), t == k) << k << " tab " << t;
    }

    d->tabButtons[SettingsOverlay::helpPage].triggerClick();
    pump (20);
    // The first dialog is destroyed before the next is built, so the page can only have come
    // through the static. The other wrapper type shows that it does not depend on the format.
    d = nullptr;

    auto next = make (juce::AudioProcessor::wrapperType_LV2);
    EXPECT_EQ (next->getSelectedPage(), SettingsOverlay::helpPage);
    EXPECT_TRUE (next->tabButtons[SettingsOverlay::helpPage].getToggleState());

    // Out of range does nothing.
    next->selectPage (8);
    next->selectPage (-1);
    EXPECT_EQ (next->getSelectedPage(), SettingsOverlay::helpPage);
}

TEST_F (SettingsDialog, FrameRateSliderStartsFromTheStoredRate)
{
    struct Row
    {
        const char* stored; // null: missing
        int shown;
    };
    // The slider runs from 1 to 100. Missing, zero, negative and unreadable rates all end at 1,
    // and 250 is held at 100.
    const Row rows[] = { { nullptr, 1 }, { "0", 1 }, { "-5", 1 }, { "abc", 1 }, { "60", 60 }, { "250", 100 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.stored != nullptr ? row.stored : "missing");
        // The settings are written before the processor is built, so that it and the dialog start
        // from this row's value.
        if (row.stored != nullptr)
            writeSettings ({ { "refreshRate", "fps", row.stored } });
        else
            writeSettings ({});

        Processor p;
        auto d = make (juce::AudioProcessor::wrapperType_VST3, &p.getPresetManager());
        EXPECT_EQ (d->frameRateSlider.getValue(), row.shown);
        EXPECT_EQ (d->frameRateSlider.getTextFromValue (d->frameRateSlider.getValue()),
                   juce::String (row.shown) + " FPS");
    }

    // The dialog built without settings shows the slider's bottom.
    EXPECT_EQ (make()->frameRateSlider.getValue(), 1.0);
    // The sensitivity slider shows its value as a percentage.
    EXPECT_EQ (make()->sensitivitySlider.getTextFromValue (100.0), "100%");
}

TEST_F (SettingsDialog, SlidersReportAFinishedDragOnceAndOtherChangesAtOnce)
{
    Processor p;
    auto d = make (juce::AudioProcessor::wrapperType_VST3, &p.getPresetManager());
    CommandRecorder recorder;
    d->addActionListener (&recorder);

    // Plays a whole drag. The changes are sent synchronously, so the dialog gets each one while
    // the drag is still on.
    auto drag = [&] (juce::Slider& s, std::initializer_list<double> values)
    {
        d->sliderDragStarted (&s);
        for (auto v : values)
            s.setValue (v, juce::sendNotificationSync);
        d->sliderDragEnded (&s);
        pump (20);
    };

    struct Row
    {
        // The rows run in order on one dialog and build on each other: a row starts from the
        // values and the stored rate that the row before it left.
        const char* name;
        juce::Slider* slider;
        std::function<void (juce::Slider&)> act;
        juce::StringArray commands;
        const char* stored; // refreshRate/fps afterwards
    };

    std::vector<double> steps;
    // The values 11 to 60, so a drag through them ends at 60.
    for (int i = 1; i <= 50; ++i)
        steps.push_back (10.0 + i);

    const Row rows[] = {
        { "frame rate: 50 steps",
          &d->frameRateSlider,
          [&] (juce::Slider& s)
          {
              // Fifty changes arrive during the drag, but the command and the stored value come
              // once, at its end, with the last value.
              d->sliderDragStarted (&s);
              for (auto v : steps)
                  s.setValue (v, juce::sendNotificationSync);
              d->sliderDragEnded (&s);
          },
          { "changeSettings_framerate" },
          "60" },
        { "frame rate: a drag back to its start",
          &d->frameRateSlider,
          [&] (juce::Slider& s) {
              // The previous row left 60. The drag passes 70 and 45 and ends where it began, so
              // nothing is reported although the value changed on the way.
              drag (s, { 70.0, 45.0, 60.0 });
          },
          {},
          "60" },
        { "frame rate: typed",
          &d->frameRateSlider,
          [&] (juce::Slider& s) { s.setValue (3.0, juce::sendNotificationSync); },
          { "changeSettings_framerate" },
          "3" },
        { "sensitivity: 50 steps",
          &d->sensitivitySlider,
          [&] (juce::Slider& s)
          {
              d->sliderDragStarted (&s);
              for (auto v : steps)
                  s.setValue (v + 100.0, juce::sendNotificationSync);
              d->sliderDragEnded (&s);
          },
          { "changeSettings_mouseSensitivity" },
          "3" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        recorder.commands.clear();
        row.act (*row.slider);
        pump (20);
        // The whole list is compared, so a doubled command or one from the wrong slider fails as
        // well.
        EXPECT_EQ (recorder.commands, row.commands);
        EXPECT_EQ (storedValue ("refreshRate", "fps"), row.stored);
    }

    d->removeActionListener (&recorder);
}

TEST_F (SettingsDialog, MousePictureAndInvertStayOppositeAndSendOneCommand)
{
    auto d = make();
    CommandRecorder recorder;
    d->addActionListener (&recorder);
    // Puts the picture in its "on" state without notifying anyone, so the recorder starts out
    // empty.
    d->mousePicture.setToggleState (true, juce::dontSendNotification);

    const auto on = guitest::snapshot (d->mousePicture, juce::Colour (0xffeeeeee));
    // A click on either control must flip the other as well. The mirrored change must not report
    // again, or there would be more than one command per click.
    d->mousePicture.triggerClick();
    pump (30);
    EXPECT_FALSE (d->mousePicture.getToggleState());
    EXPECT_TRUE (d->invertToggle.getToggleState());
    const auto off = guitest::snapshot (d->mousePicture, juce::Colour (0xffeeeeee));

    d->invertToggle.triggerClick();
    pump (30);
    EXPECT_TRUE (d->mousePicture.getToggleState());
    EXPECT_FALSE (d->invertToggle.getToggleState());
    EXPECT_EQ (recorder.commands,
               juce::StringArray ({ "changeSettings_sliderIncrementMode", "changeSettings_sliderIncrementMode" }));

    // The labels swap sides: the left label area differs, the mouse stays.
    int leftDiff = 0, mouseDiff = 0;
    // Columns 75 to 114 hold the mouse and are counted apart. Every other differing pixel goes
    // into leftDiff, including those to the right of the mouse.
    for (int y = 0; y < on.getHeight(); ++y)
        for (int x = 0; x < on.getWidth(); ++x)
            if (on.getPixelAt (x, y) != off.getPixelAt (x, y))
                ++(x < 57 ? leftDiff : (x >= 75 && x < 115 ? mouseDiff : leftDiff));
    EXPECT_GT (leftDiff, 20);
    EXPECT_EQ (mouseDiff, 0);
    guitest::saveArtefact (on, "settings_mousePicture_on");
    d->removeActionListener (&recorder);
}

TEST_F (SettingsDialog, MouseOutlineMarkerAndLogo)
{
    // The path is checked in its own units, about 254 wide and 475 high, before any scaling to the
    // button.
    const auto mouse = MouseToggleButton::makeMousePath();
    const auto b = mouse.getBounds();
    EXPECT_NEAR (b.getX(), 0.36f, 0.01f);
    EXPECT_NEAR (b.getRight(), 254.36f, 0.01f);
    EXPECT_NEAR (b.getY(), 0.0f, 0.01f);
    EXPECT_NEAR (b.getBottom(), 474.73f, 0.05f); // the arc is drawn in segments
    // With non-zero winding a hole appears only where an inner outline runs against the outer one,
    // so the points below also guard the direction of the sub-paths.
    EXPECT_TRUE (mouse.isUsingNonZeroWinding());

    // Filled: the 20-unit outline and the cable; holes: wheel, buttons, lower body.
    for (auto [x, y, filled] : { std::tuple { 10.0f, 300.0f, true },
                                 std::tuple { 127.0f, 224.0f, true },
                                 std::tuple { 127.0f, 100.0f, true },
                                 std::tuple { 127.0f, 60.0f, true },
                                 std::tuple { 188.0f, 10.0f, true },
                                 std::tuple { 127.0f, 150.0f, false },
                                 std::tuple { 60.0f, 150.0f, false },
                                 std::tuple { 200.0f, 150.0f, false },
                                 std::tuple { 127.0f, 350.0f, false },
                                 std::tuple { 60.0f, 40.0f, false } })
        EXPECT_EQ (mouse.contains (x, y), filled) << x << ", " << y;

    // The marker: a blue disc with a white mark in its middle.
    MenuMarker marker;
    // 15 is the marker's size in the dialog at scale 1.5.
    marker.setSize (15, 15);
    const auto m = guitest::snapshot (marker, juce::Colour (0xffeeeeee));
    // Column 3 lies on the disc beside the mark and (7, 5) on the mark itself. The corner lies
    // outside the disc and must still show the background.
    EXPECT_TRUE (guitest::near (m.getPixelAt (3, 7), juce::Colour (0xff0084f2), 2));
    EXPECT_GT (m.getPixelAt (7, 5).getBrightness(), 0.9f);
    EXPECT_TRUE (guitest::near (m.getPixelAt (0, 0), juce::Colour (0xffeeeeee), 1));

    const auto logo = SettingsOverlay::makeLogoPath();
    EXPECT_FALSE (logo.isEmpty());
    // A point in the middle of the logo is not filled, while one near its top edge is.
    EXPECT_FALSE (logo.contains (50.0f, 85.0f)); // inside the ring
    EXPECT_TRUE (logo.contains (50.0f, 4.0f)); // the ring
}

TEST_F (SettingsDialog, PicturesOfEveryPageAtTheThreeScales)
{
    Processor p;
    for (float scale : { 1.0f, 1.25f, 1.5f })
    {
        // The AAX type is used because only there does the AAX page have a tab as well. Each scale
        // gets a new dialog on the same processor.
        auto d = make (juce::AudioProcessor::wrapperType_AAX, &p.getPresetManager(), scale);
        d->updateMarker.setVisible (true);
        // These fixed texts stand in for values that vary with the day and the host, so the
        // pictures can be compared from run to run.
        d->aboutTextEditor.setText ("Version: 1.6.6\nBuild date: today\nFormat:  AAX 64bit (x86-64)", false);
        d->processingInfo.setText ("Plugin Latency: 64 samples (1.451 ms)\n\nI/O Sample-Rate: 44100 Hz", false);
        d->updateStatusBox.setText ("Product is up to date.\nSearched for updates 3 day(s) ago.", false);
        d->linearToggle.setToggleState (true, juce::dontSendNotification);
        d->mousePicture.setToggleState (true, juce::dontSendNotification);
        d->scale100Toggle.setToggleState (true, juce::dontSendNotification);
        d->dailyCheckToggle.setToggleState (true, juce::dontSendNotification);

        for (int k = 0; k < SettingsOverlay::numPages; ++k)
        {
            d->selectPage (k);
            const auto image = guitest::snapshot (*d);
            // The name is built from the page's name without spaces and the scale in percent, so
            // it ends in _100, _125 or _150.
            guitest::saveArtefact (
                image,
                juce::String ("settings_")
                    + juce::String (SettingsOverlay::SettingsPageNames[(size_t) k]).removeCharacters (" ") + "_"
                    + juce::String (juce::roundToInt (scale * 100.0f)));

            // The window's background, and something drawn at the top of every page.
            EXPECT_TRUE (
                guitest::near (image.getPixelAt (d->getWidth() - 3, d->getHeight() - 3), juce::Colour (0xffeeeeee), 1));
            const auto page = d->pageContainer.getBounds();
            int marks = 0;
            // Scans the top 60 x scale rows of the page in every second column and counts pixels
            // that differ from the background by more than 8. A page left blank would give 0.
            for (int y = page.getY(); y < page.getY() + (int) (60 * scale); ++y)
                for (int x = page.getX(); x < page.getRight(); x += 2)
                    marks += guitest::near (image.getPixelAt (x, y), juce::Colour (0xffeeeeee), 8) ? 0 : 1;
            EXPECT_GT (marks, 0) << k << " at " << scale;
        }
    }
}
