// The editor in a window made like the Standalone's (a framework document window
// with the editor as its content): after a rescale or a menu result the whole
// window is painted within two ticks with no pointer movement, and the
// framework's own windows (main window, audio settings, file choosers) draw in
// the framework's look. Screenshots go to the test-artefacts folder.
#include "editor/EditorTestSupport.h"
#include "editor/ScreenSync.h"
#include "platform/FrameworkWindowLook.h"
#include "lookandfeel/LookAndFeelOverlay.h"
#include "platform/UserPrompts.h"
#include "platform/XWindows.h"

namespace
{
using StandaloneProcessor = VantrellLabsBrevastoCEAudioProcessor;

/** The screen's pixels over the component (on the desktop), as X holds them now. */
juce::Image grabScreenOver (juce::Component& c)
{
    const auto area = c.getScreenBounds();
    juce::Image image (juce::Image::RGB, juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()), true);
    const auto pixels = xwindows::grabScreen (area.getX(), area.getY(), area.getWidth(), area.getHeight());

    for (size_t i = 0; i < pixels.size(); ++i)
        image.setPixelAt ((int) (i % (size_t) area.getWidth()),
                          (int) (i / (size_t) area.getWidth()),
                          juce::Colour ((juce::uint32) pixels[i]));
    return image;
}

int countDifferentPixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return a.getWidth() * a.getHeight();

    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += guitest::near (a.getPixelAt (x, y), b.getPixelAt (x, y), 8) ? 0 : 1;
    return count;
}

class EditorWindowStandalone : public edtest::EditorFixture
{
protected:
    void SetUp() override
    {
        if (! editorTestsHaveDisplay)
            GTEST_SKIP() << "no X display";

        // As the Standalone's wrapper makes its processor.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        processor = std::make_unique<StandaloneProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        ASSERT_EQ (processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);

        window = std::make_unique<juce::DocumentWindow> ("VNX Brevasto CE",
                                                         juce::Colours::black,
                                                         juce::DocumentWindow::minimiseButton
                                                             | juce::DocumentWindow::closeButton);
        window->setContentOwned (processor->createEditor(), true);
        window->setTopLeftPosition (800, 480); // clear of windows other tests open near the origin
        window->setVisible (true);
        ASSERT_TRUE (pumpUntil ([this] { return editor().curtain.getParentComponent() == nullptr; }));
        pump (300);
    }

    void TearDown() override
    {
        window = nullptr;
        processor = nullptr;
        pump (50);
    }

    VantrellLabsEditor& editor() { return dynamic_cast<VantrellLabsEditor&> (*window->getContentComponent()); }

    int tickMs() { return 1000 / editor().frameRate; }

    struct Grabs
    {
        juce::Image afterTwoTicks, later, fullRepaint;
    };

    /** The screen over the window once it has drawn what it asked for: pending
        paints done and every request of the framework's X connection carried out. */
    juce::Image grabWhenDrawn()
    {
        guitest::flushPaintsToScreen (*window);
        return grabScreenOver (*window);
    }

    /** The window as the screen shows it once two ticks have been delivered since
        the action, a while later (displays that update on their own have done
        so), then after a full repaint. */
    Grabs grabAfterTwoTicksLaterAndAfterFullRepaint()
    {
        Grabs g;
        // The action asked for a whole-window repaint on each of the next two ticks.
        EXPECT_TRUE (pumpUntil ([this] { return editor().windowRepaintsPending == 0; }, 5000))
            << "two ticks were not delivered";
        g.afterTwoTicks = grabWhenDrawn();
        pump (300);
        g.later = grabWhenDrawn();
        window->repaint();
        g.fullRepaint = grabWhenDrawn();
        return g;
    }

    static int countBlackPixels (const juce::Image& image)
    {
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += (image.getPixelAt (x, y).getARGB() & 0xffffff) == 0 ? 1 : 0;
        return count;
    }

    /** The popup menu window on screen, if any. */
    static juce::Component* menuWindow()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i);
                c != nullptr && c->isVisible() && juce::String (typeid (*c).name()).contains ("MenuWindow"))
                return c;
        return nullptr;
    }

    /** A right click on the editor's background, through the window's peer. */
    void rightClickBackground()
    {
        auto& e = editor();
        juce::Point<int> at;
        for (int y = e.getHeight() - 3; y > 0 && at.isOrigin(); y -= 7)
            for (int x = 3; x < e.getWidth() && at.isOrigin(); x += 7)
                if (e.getComponentAt (x, y) == &e)
                    at = { x, y };
        ASSERT_FALSE (at.isOrigin());

        auto* peer = window->getPeer();
        ASSERT_NE (peer, nullptr);
        const auto pos = window->getLocalPoint (&e, at).toFloat();
        const auto t = juce::Time::currentTimeMillis();
        const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos, {}, 0.0f, 0.0f, t);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos, right, 0.0f, 0.0f, t + 1);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos, {}, 0.0f, 0.0f, t + 2);
    }

    /** Picks the menu item that many down-keys from the top. */
    bool chooseFromContextMenu (int downKeys)
    {
        rightClickBackground();
        if (! pumpUntil ([] { return menuWindow() != nullptr; }, 3000))
            return false;

        pump (300); // the menu ignores input in its first moments
        for (int key = 0; key <= downKeys; ++key)
            if (auto* m = menuWindow())
                if (auto* peer = m->getPeer())
                    peer->handleKeyPress (
                        juce::KeyPress (key < downKeys ? juce::KeyPress::downKey : juce::KeyPress::returnKey));
        return pumpUntil ([] { return menuWindow() == nullptr; }, 3000);
    }

    std::unique_ptr<StandaloneProcessor> processor;
    std::unique_ptr<juce::DocumentWindow> window;
};
} // namespace

TEST_F (EditorWindowStandalone, RescaleAndMenuResultsPaintTheWholeWindowWithinTwoTicks)
{
    struct Step
    {
        const char* name;
        std::function<void()> act;
        float scaleAfter;
    };

    // The context menu starts with the three scales (100 %, 125 %, 150 %).
    const Step steps[] = {
        { "rescale to 150 %", [this] { editor().setScale (1.5f); }, 1.5f },
        { "menu result 150 % (no size change)", [this] { EXPECT_TRUE (chooseFromContextMenu (3)); }, 1.5f },
        { "menu result 125 %", [this] { EXPECT_TRUE (chooseFromContextMenu (2)); }, 1.25f },
        { "rescale to 150 % again", [this] { editor().setScale (1.5f); }, 1.5f },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.act();
        EXPECT_EQ (editor().uiScale, step.scaleAfter);

        const auto g = grabAfterTwoTicksLaterAndAfterFullRepaint();
        const int allowed = g.fullRepaint.getWidth() * g.fullRepaint.getHeight() / 1000;

        // Painted all over within two ticks: no black area a full repaint does not have.
        const int black = countBlackPixels (g.afterTwoTicks) - countBlackPixels (g.fullRepaint);
        EXPECT_LE (black, allowed) << black << " more black pixels than a full repaint";

        // Nothing stale left (old sizes, menu pixels) with no pointer movement.
        const int different = countDifferentPixels (g.later, g.fullRepaint);
        EXPECT_LE (different, allowed) << different << " pixels differ from a full repaint";

        if (black > allowed || different > allowed)
            guitest::saveArtefact (g.afterTwoTicks, "standalone_stale_" + juce::String (&step - steps));
    }

    guitest::saveArtefact (grabScreenOver (*window), "standalone_150");
}

TEST_F (EditorWindowStandalone, FrameworkWindowsTakeTheFrameworkLook)
{
    const auto isFrameworkLook = [] (juce::Component& c)
    { return dynamic_cast<FrameworkWindowLook*> (&c.getLookAndFeel()) != nullptr; };

    // The main window (title bar, its buttons) in the framework's look; the editor keeps the desktop default.
    ASSERT_TRUE (pumpUntil ([&] { return isFrameworkLook (*window); }, 2000));
    EXPECT_EQ (&editor().getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
    EXPECT_NE (dynamic_cast<LookAndFeelOverlay*> (&editor().getLookAndFeel()), nullptr);

    // A dialog opened as the Standalone opens its audio settings, with the
    // kinds of controls that dialog holds.
    struct SettingsLike : juce::Component
    {
        SettingsLike()
        {
            for (auto* c :
                 std::initializer_list<juce::Component*> { &typeLabel, &type, &outputLabel, &output, &mute, &test })
                addAndMakeVisible (c);
            type.addItem ("ALSA", 1);
            type.setSelectedId (1);
            output.addItem ("Default ALSA Output", 1);
            output.setSelectedId (1);
            setSize (500, 200);
        }

        void resized() override
        {
            typeLabel.setBounds (10, 10, 170, 24);
            type.setBounds (190, 10, 290, 24);
            outputLabel.setBounds (10, 44, 170, 24);
            output.setBounds (190, 44, 290, 24);
            mute.setBounds (190, 84, 290, 24);
            test.setBounds (190, 124, 80, 24);
        }

        juce::Label typeLabel { {}, "Audio device type:" }, outputLabel { {}, "Output:" };
        juce::ComboBox type, output;
        juce::ToggleButton mute { "Mute audio input" };
        juce::TextButton test { "Test" };
    };

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (new SettingsLike());
    options.dialogTitle = "Audio/MIDI Settings";
    options.dialogBackgroundColour =
        options.content->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    options.useNativeTitleBar = true;
    options.resizable = false;
    juce::Component::SafePointer<juce::DialogWindow> settings (options.launchAsync());
    ASSERT_NE (settings, nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return isFrameworkLook (*settings); }, 2 * tickMs() + 50));
    pump (300);
    guitest::saveArtefact (grabScreenOver (*settings), "standalone_audioSettings");
    delete settings.getComponent();
    pump (50);

    // The Local Data page's file choosers (the framework's own when no desktop chooser program is there).
    for (const bool saving : { false, true })
    {
        SCOPED_TRACE (saving ? "save" : "open");
        UserPrompts::get().chooseFile (
            editor(), saving, saving ? "Export" : "Import", folder, "*.zip", [] (const juce::File&) {});
        auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
        if (box == nullptr)
            GTEST_SKIP() << "a desktop file chooser program is installed";

        EXPECT_TRUE (isFrameworkLook (*box));
        pump (500);
        guitest::saveArtefact (grabScreenOver (*box),
                               saving ? "standalone_fileChooserSave" : "standalone_fileChooserOpen");
        box->exitModalState (0);
        pump (100);
    }
}
