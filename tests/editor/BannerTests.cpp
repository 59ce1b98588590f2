// The information banner in the editor's banner slot: its tint, geometry and
// text at the three scales, clicks on the text and the close cross, the close
// timer, the close at the host's next prepare, and that none of its endings
// touches an open dialog window.

#include "platform/RecordingLauncher.h"
#include "controls/SharedFonts.h"
#include "editor/EditorTestSupport.h"
#include "platform/ExternalLauncher.h"
#include "platform/WebAddresses.h"
#include "controls/IconGlyph.h"
#include "overlays/PresetDialogs.h"

using edtest::TestEditor;

namespace
{
using Processor = VantrellLabsBrevastoCEAudioProcessor;

/** A base editor that records the commands it hears before handling them. */
class CommandEditor : public TestEditor
{
public:
    using TestEditor::TestEditor;

    void actionListenerCallback (const juce::String& command) override
    {
        commands.add (command);
        TestEditor::actionListenerCallback (command);
    }

    juce::StringArray commands;
};

using guitest::RecordingLauncher;

class Banner : public edtest::EditorFixture
{
protected:
    /** Press and release at a point of the target, through its window's peer. */
    static void clickAt (juce::Component& target, juce::Point<float> local)
    {
        auto* peer = target.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto pos = peer->getComponent().getLocalPoint (&target, local);
        const auto t = juce::Time::currentTimeMillis();
        using Source = juce::MouseInputSource::InputSourceType;
        peer->handleMouseEvent (Source::mouse, pos, {}, 0.0f, 0.0f, t);
        peer->handleMouseEvent (Source::mouse,
                                pos,
                                juce::ModifierKeys::leftButtonModifier,
                                juce::MouseInputSource::defaultPressure,
                                0.0f,
                                t + 1);
        peer->handleMouseEvent (Source::mouse, pos, {}, 0.0f, 0.0f, t + 2);
    }

    /** The leftmost and rightmost columns in [from, to) with a dark pixel in the rows, or -1. */
    static std::pair<int, int> darkColumns (const juce::Image& image, int from, int to, int rowFrom, int rowTo)
    {
        int first = -1, last = -1;
        for (int x = from; x < to; ++x)
            for (int y = rowFrom; y < rowTo; ++y)
                if (image.getPixelAt (x, y).getBrightness() < 0.3f)
                {
                    first = first < 0 ? x : first;
                    last = x;
                    break;
                }
        return { first, last };
    }

    RecordingLauncher launcher;
    ExternalLauncher::ScopedOverride launcherOverride { launcher };
};

const juce::String longText = "Version 1.7.0 now available! Click here to open the product page. "
                              "And a much longer tail so that the line can never fit the strip at any scale at all, "
                              "whatever the width of the editor and the height of its font.";
} // namespace

//==============================================================================
TEST_F (Banner, FillIsTwoThirdsTowardWhiteWithTheAlphaKept)
{
    const std::pair<juce::uint32, juce::uint32> rows[] = {
        { 0xff9acd32, 0xffddeeba }, // the update banner
        { 0xffcdff80, 0xffeeffd4 }, // the latency banner
        { 0xff000000, 0xffaaaaaa }, // 0 -> 170
        { 0xff808080, 0xffd4d4d4 }, // 0x80 -> 212
        { 0xffffffff, 0xffffffff }, // 255 stays
        { 0x40010203, 0x40aaaaab }, // alpha kept; 1 and 2 -> 170, 3 -> 171
        { 0x00000000, 0x00aaaaaa },
    };
    for (auto [given, fill] : rows)
        EXPECT_EQ (InfoBanner::fillColourFor (juce::Colour (given)).getARGB(), fill) << std::hex << given;

    // Painted: the whole strip outside the text and the cross.
    Processor p;
    TestEditor e (p);
    e.showBanner (juce::Colour (0xff9acd32), "x", {}, 0, false);
    const auto image = guitest::snapshot (*e.banner);
    for (auto [x, y] : { std::pair { 0, 0 }, { 2, 27 }, { 400, 1 }, { 733, 27 } })
        EXPECT_EQ (image.getPixelAt (x, y).getARGB(), 0xffddeebau) << x << "," << y;
    EXPECT_TRUE (e.banner->isOpaque());
}

TEST_F (Banner, GeometryTextAndCrossAtTheThreeScales)
{
    struct Row
    {
        float scale;
        int width, height; // the editor's width, the toolbar's height
        int crossFromRight, crossY, crossW, crossH;
        int textRoom; // width - text width
        float font;
    };
    const Row rows[] = {
        { 1.0f, 734, 28, 23, 3, 20, 22, 40, 15.5f },
        { 1.25f, 918, 35, 29, 4, 25, 27, 50, 19.375f },
        { 1.5f, 1101, 42, 35, 5, 30, 33, 60, 23.25f },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.scale);
        Processor p;
        TestEditor e (p);
        e.ticks (5); // the curtain, always on top, is gone

        // Shown at 1.0 and rescaled by the editor, then shown anew at the scale.
        e.showBanner (juce::Colours::yellowgreen, longText, {}, 0, false);
        for (int round = 0; round < 2; ++round)
        {
            if (round == 0)
                e.setScale (r.scale);
            else
                e.showBanner (juce::Colours::yellowgreen, longText, {}, 0, false);

            auto& b = *e.banner;
            EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (0, 0, r.width, r.height));
            EXPECT_EQ (b.closeButton.getBounds(),
                       juce::Rectangle<int> (r.width - r.crossFromRight, r.crossY, r.crossW, r.crossH));
            EXPECT_EQ (b.closeButtonLookAndFeel.scale, r.scale);
            EXPECT_EQ (b.closeButton.getButtonText(), juce::String::charToString (0xf00d));
            EXPECT_EQ (e.getIndexOfChildComponent (&b), e.getNumChildComponents() - 1);
        }

        auto& b = *e.banner;
        const auto rec = guitest::record (
            b.getWidth(), b.getHeight(), [&] (juce::Graphics& g) { b.paintEntireComponent (g, true); });
        int textGlyphs = 0, crossGlyphs = 0;
        for (auto& t : rec.texts)
        {
            if (t.font.getTypefacePtr() == iconGlyphTypeface())
            {
                ++crossGlyphs;
                EXPECT_FLOAT_EQ (t.font.getHeight(), 11.0f * r.scale);
            }
            else
            {
                ++textGlyphs;
                EXPECT_EQ (t.font.getTypefacePtr(), SharedFonts::getInstance()->regular);
                EXPECT_FLOAT_EQ (t.font.getHeight(), r.font);
            }
        }
        EXPECT_GT (textGlyphs, 20);
        EXPECT_EQ (crossGlyphs, 1); // the cross is a toggle: one glyph, no copy

        // The line starts at x 6 and its ellipsis ends before width - textRoom + 6.
        const auto image = guitest::snapshot (b);
        const auto [first, last] = darkColumns (image, 0, b.closeButton.getX(), 0, r.height);
        EXPECT_GE (first, 6);
        EXPECT_LE (first, 8);
        EXPECT_LT (last, r.width - r.textRoom + 6);
        EXPECT_GT (last, r.width - r.textRoom - 40);

        guitest::saveArtefact (image, "banner_" + juce::String (juce::roundToInt (r.scale * 100)));
    }
}

TEST_F (Banner, ClickLeftOfTheRightmost34PixelsClosesOrSendsTheAction)
{
    Processor p;
    CommandEditor e (p);

    // press x (from the right edge), action -> closed, command sent
    struct Row
    {
        float fromRight;
        const char* action;
        bool closes, sends;
    };
    const Row rows[] = {
        { 35.0f, "", true, false },
        { 34.6f, "", true, false }, // rounds to 35
        { 34.4f, "", false, false },
        { 34.0f, "", false, false },
        { 1.0f, "", false, false },
        { 734.0f, "", true, false }, // x 0
        { 35.0f, "updateNotificationBanner_download", false, true },
        { 34.0f, "updateNotificationBanner_download", false, false },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (juce::String (r.fromRight) + " " + r.action);
        e.commands.clear();
        launcher.opened.clear();
        e.showBanner (juce::Colours::yellowgreen, "text", r.action, 0, false);
        auto* shown = e.banner.get();

        // The release may lie anywhere: the press decides.
        const juce::Point<float> press ((float) shown->getWidth() - r.fromRight, 14.0f);
        shown->mouseUp (guitest::mouseEvent (*shown, { 700.0f, 14.0f }, {}, press));
        pump (30);

        EXPECT_EQ (e.banner == nullptr, r.closes);
        EXPECT_EQ (e.commands.size(), r.sends ? 1 : 0);
        EXPECT_EQ (launcher.opened.size(), r.sends ? 1 : 0);
        if (r.sends)
        {
            EXPECT_EQ (e.commands[0], r.action);
            EXPECT_EQ (launcher.opened[0], WebAddresses::productPage);
            EXPECT_EQ (e.banner.get(), shown); // the banner stays after its command
        }
    }
}

TEST_F (Banner, ClicksThroughTheWindow)
{
    if (! editorTestsHaveDisplay)
        GTEST_SKIP() << "needs a display";

    Processor p;
    auto e = std::make_unique<CommandEditor> (p);
    e->setScale (1.25f);
    e->ticks (5); // the curtain is gone
    e->addToDesktop (0);
    e->setVisible (true);

    // Text of the update banner: its command opens the product page, the banner stays.
    e->showBanner (
        juce::Colours::yellowgreen, "Version 9 now available!", "updateNotificationBanner_download", 0, false);
    clickAt (*e->banner, { 100.0f, 10.0f });
    ASSERT_TRUE (pumpUntil ([&] { return ! launcher.opened.isEmpty(); }, 3000));
    EXPECT_EQ (launcher.opened, juce::StringArray ({ WebAddresses::productPage }));
    EXPECT_NE (e->banner, nullptr);

    // Between the text and the cross nothing happens.
    const int w = e->banner->getWidth();
    ASSERT_LT (w - 33, e->banner->closeButton.getX());
    clickAt (*e->banner, { (float) w - 33.0f, 10.0f });
    pump (50);
    EXPECT_EQ (e->commands.size(), 1);
    EXPECT_NE (e->banner, nullptr);

    // The cross closes it, unless the desktop animator is moving something.
    auto& cross = e->banner->closeButton;
    juce::Component moving;
    moving.setBounds (0, 0, 10, 10);
    auto& animator = juce::Desktop::getInstance().getAnimator();
    animator.animateComponent (&moving, { 100, 0, 10, 10 }, 1.0f, 5000, false, 1.0, 1.0);
    clickAt (cross, cross.getLocalBounds().getCentre().toFloat());
    pump (50);
    EXPECT_NE (e->banner, nullptr);
    animator.cancelAllAnimations (false);

    clickAt (cross, cross.getLocalBounds().getCentre().toFloat());
    ASSERT_TRUE (pumpUntil ([&] { return e->banner == nullptr; }, 3000));

    // A click on the text of a banner without action closes it.
    e->showBanner (juce::Colours::red, "third", {}, 0, false);
    clickAt (*e->banner, { 6.0f, 10.0f });
    ASSERT_TRUE (pumpUntil ([&] { return e->banner == nullptr; }, 3000));
    EXPECT_TRUE (e->commands.size() == 1);

    e->removeFromDesktop();
}

TEST_F (Banner, NoEndingOfABannerClosesAnOpenDialog)
{
    if (! editorTestsHaveDisplay)
        GTEST_SKIP() << "needs a display";

    Processor p;
    TestEditor e (p);
    e.openDialog (new RevertDefaultPresetOverlay ("REVERT DEFAULT PRESET"));
    auto* dialog = e.dialog.get();
    ASSERT_NE (dialog, nullptr);
    auto dialogStays = [&] { return e.dialog.get() == dialog && e.dialogContent != nullptr; };

    // Replaced by a second banner: no change message at all.
    e.showBanner (juce::Colours::red, "first", {}, 0, false);
    juce::Component::SafePointer<juce::Component> first (e.banner.get());
    e.showBanner (juce::Colours::red, "second", {}, 0, false);
    EXPECT_EQ (first, nullptr);
    pump (50);
    EXPECT_TRUE (dialogStays());

    // The cross (the modal dialog lets only a programmatic click through).
    e.banner->closeButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return e.banner == nullptr; }, 3000));
    pump (20);
    EXPECT_TRUE (dialogStays());

    // The close timer.
    e.showBanner (juce::Colours::red, "third", {}, 40, false);
    EXPECT_EQ (e.banner->getTimerInterval(), 40);
    ASSERT_TRUE (pumpUntil ([&] { return e.banner == nullptr; }, 3000));
    pump (20);
    EXPECT_TRUE (dialogStays());

    // The dialog's own request still closes it.
    e.dialogContent->sendChangeMessage();
    EXPECT_TRUE (pumpUntil ([&] { return e.dialog == nullptr; }, 3000));
}

TEST_F (Banner, ClosesAtTheHostsNextPrepareOnlyWhenAskedTo)
{
    Processor p;
    std::unique_ptr<juce::AudioProcessorEditor> opened (p.createEditorIfNeeded());
    auto* e = dynamic_cast<VantrellLabsEditor*> (opened.get());
    ASSERT_NE (e, nullptr);
    ASSERT_EQ (p.getActiveEditor(), opened.get());

    for (bool closesOnPrepare : { true, false })
    {
        SCOPED_TRACE (closesOnPrepare);
        e->showBanner (juce::Colours::red, "note", {}, 0, closesOnPrepare);
        e->tick();
        ASSERT_NE (e->banner, nullptr);

        p.prepareToPlay (48000.0, 256);
        EXPECT_TRUE (p.editorOpen.load());
        e->tick();
        EXPECT_FALSE (p.editorOpen.load());
        EXPECT_EQ (e->banner == nullptr, closesOnPrepare);
        p.releaseResources();
    }

    // A prepare with no banner shown is used up by the next tick: a banner
    // shown after it waits for the prepare after that.
    e->closeBanner();
    p.prepareToPlay (44100.0, 256);
    e->tick();
    e->showBanner (juce::Colours::red, "later", {}, 0, true);
    e->tick();
    EXPECT_NE (e->banner, nullptr);
    p.prepareToPlay (44100.0, 256);
    e->tick();
    EXPECT_EQ (e->banner, nullptr);
    p.releaseResources();

    // Without an editor the prepare leaves nothing to close.
    opened.reset();
    p.prepareToPlay (44100.0, 256);
    EXPECT_FALSE (p.editorOpen.load());
}
