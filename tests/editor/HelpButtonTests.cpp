// The help button: opening, replacing and closing the hover help, its close
// request, a broken user help file, and the tip over the help button in a real
// window under Xvfb.

#include "editor/EditorTestSupport.h"
#include "overlays/PresetDialogs.h"
#include "platform/PromptRecorder.h"

namespace
{
using Processor = VantrellLabsBrevastoCEAudioProcessor;

class HelpButton : public edtest::EditorFixture
{
protected:
    void SetUp() override
    {
        if (! editorTestsHaveDisplay)
            GTEST_SKIP() << "no display";
    }

    juce::File userFile() const { return folder.getChildFile (DynamicHelpOverlay::userHelpFileName); }

    static int helpOverlayChildren (juce::Component& e)
    {
        int n = 0;
        for (auto* c : e.getChildren())
            n += dynamic_cast<DynamicHelpOverlay*> (c) != nullptr ? 1 : 0;
        return n;
    }

    static void setHelp (VantrellLabsEditor& e, bool on)
    {
        e.helpButton.setToggleState (on, juce::sendNotificationSync);
    }

    guitest::PromptRecorder prompts;
    UserPrompts::ScopedOverride promptOverride { prompts };
};
} // namespace

TEST_F (HelpButton, OpensReplacesAndClosesTheHelp)
{
    Processor p;
    edtest::TestEditor e (p);
    e.setScale (1.25f);

    setHelp (e, true);
    auto* first = e.helpOverlay.get();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getParentComponent(), &e);
    // Topmost, under only the always-on-top curtain of the first ticks.
    for (int i = e.getIndexOfChildComponent (first) + 1; i < e.getNumChildComponents(); ++i)
        EXPECT_EQ (e.getChildComponent (i), &e.curtain);
    EXPECT_TRUE (first->isVisible());
    EXPECT_EQ (first->getBounds(), e.getLocalBounds());
    EXPECT_EQ (first->scale, 1.25f);
    EXPECT_EQ (first->tip.scale, 1.25f);
    EXPECT_EQ (first->tip.baseWidth, 360); // 917 wide
    EXPECT_EQ (first->helpAreas.size(), 6u);
    EXPECT_EQ (first->getCachedComponentImage(), nullptr);
    EXPECT_FALSE (e.tooltipWindow.isEnabled());
    bool self = true, children = true;
    first->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);

    // Switched on again while shown: a new overlay replaces the old one.
    e.buttonClicked (&e.helpButton);
    EXPECT_NE (e.helpOverlay.get(), nullptr);
    EXPECT_EQ (helpOverlayChildren (e), 1);
    EXPECT_FALSE (e.tooltipWindow.isEnabled());

    // A scale change reaches the shown overlay.
    e.setScale (1.5f);
    EXPECT_EQ (e.helpOverlay->scale, 1.5f);
    EXPECT_EQ (e.helpOverlay->getBounds(), e.getLocalBounds());

    setHelp (e, false);
    EXPECT_EQ (e.helpOverlay, nullptr);
    EXPECT_EQ (helpOverlayChildren (e), 0);
    EXPECT_TRUE (e.tooltipWindow.isEnabled());

    // Off without an overlay does nothing.
    e.buttonClicked (&e.helpButton);
    EXPECT_EQ (e.helpOverlay, nullptr);
    EXPECT_TRUE (e.tooltipWindow.isEnabled());
    EXPECT_TRUE (prompts.asked.empty());
}

TEST_F (HelpButton, CloseRequestOfTheHelpKeepsTheButtonAndTheDialog)
{
    Processor p;
    edtest::TestEditor e (p);
    setHelp (e, true);
    e.openDialog (new AddUserPresetOverlay ("CREATE USER PRESET", &p.getPresetManager()));
    ASSERT_NE (e.dialog, nullptr);

    e.helpOverlay->sendSynchronousChangeMessage();
    EXPECT_EQ (e.helpOverlay, nullptr);
    EXPECT_TRUE (e.tooltipWindow.isEnabled());
    EXPECT_TRUE (e.helpButton.getToggleState());
    EXPECT_NE (e.dialog, nullptr); // only the dialog's own overlay closes the dialog
    e.closeDialog();
}

TEST_F (HelpButton, BrokenUserHelpFileIsReportedAtEveryOpeningAndHelpStillOpens)
{
    userFile().replaceWithText ("{\"help\": {\"help\": {\"title\": \"Mine\",}}");
    Processor p;
    edtest::TestEditor e (p);

    for (int round = 0; round < 2; ++round)
    {
        setHelp (e, true);
        ASSERT_NE (e.helpOverlay, nullptr);
        ASSERT_EQ (prompts.asked.size(), (size_t) round + 1);
        EXPECT_EQ (prompts.asked.back().title, "Help.json Error");
        EXPECT_TRUE (prompts.asked.back().message.startsWith ("1:")) << prompts.asked.back().message;
        EXPECT_NE (e.helpOverlay->helpRoot, nullptr);
        setHelp (e, false);
    }

    // Mended, it is read at the next opening.
    userFile().replaceWithText ("{\"help\": {\"help\": {\"title\": \"Mine\"}}}");
    setHelp (e, true);
    EXPECT_EQ (prompts.asked.size(), 2u);
    EXPECT_EQ (e.helpOverlay->userHelpJson["help"]["help"]["title"].toString(), "Mine");
}

//==============================================================================
TEST_F (HelpButton, TipAppearsOverTheHelpButtonInARealWindow)
{
    Processor p;
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    auto& e = dynamic_cast<VantrellLabsEditor&> (*editor);
    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return e.curtain.getParentComponent() == nullptr; }));

    // A click on the help button through the window.
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto button = e.helpButton.getBounds().getCentre().toFloat();
    const auto t = juce::Time::currentTimeMillis();
    using Source = juce::MouseInputSource::InputSourceType;
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    peer->handleMouseEvent (Source::mouse, button, {}, 0.0f, 0.0f, t);
    peer->handleMouseEvent (Source::mouse, button, left, juce::MouseInputSource::defaultPressure, 0.0f, t + 1);
    peer->handleMouseEvent (Source::mouse, button, {}, 0.0f, 0.0f, t + 2);
    ASSERT_TRUE (pumpUntil ([&] { return e.helpOverlay != nullptr; }, 3000));
    EXPECT_TRUE (e.helpButton.getToggleState());
    EXPECT_EQ (e.helpOverlay->helpAreas.size(), 38u); // the product's areas too, after a tick

    // The pointer over the help button: its tip shows below it.
    const auto buttonOnScreen = e.helpButton.getScreenBounds();
    juce::Desktop::setMousePosition (buttonOnScreen.getCentre());
    auto& tip = e.helpOverlay->tip;
    ASSERT_TRUE (pumpUntil ([&] { return tip.isVisible(); }, 5000));
    EXPECT_EQ (tip.title, "Dynamic help mode");
    EXPECT_TRUE (tip.isOnDesktop());
    const auto tipOnScreen = tip.getScreenBounds();
    const int margin = (int) (14.5f * e.uiScale);
    EXPECT_EQ (tipOnScreen.getY(), buttonOnScreen.getBottom() + (int) std::floor (14.0f * e.uiScale + 0.5f) - margin);
    EXPECT_NEAR (tipOnScreen.getCentreX() - tip.screenOffset.x, buttonOnScreen.getCentreX(), 1);
    guitest::saveArtefact (guitest::snapshot (tip, juce::Colours::transparentBlack), "helpTipOverHelpButton");

    // A wheel move hides it, and it stays hidden while the pointer rests.
    peer->handleMouseWheel (Source::mouse, button, t + 10, guitest::wheel (1.0f));
    EXPECT_TRUE (pumpUntil ([&] { return ! tip.isVisible(); }, 3000));
    pump (400);
    EXPECT_FALSE (tip.isVisible());

    // Off by the button: the tip's window goes with the overlay.
    setHelp (e, false);
    EXPECT_EQ (e.helpOverlay, nullptr);
    editor = nullptr;
    pump (50);
}
