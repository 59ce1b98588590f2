// The overlay base and the window overlay: scale changes, shadowed texts, the
// close-request contract and the press rule.

#include "platform/GuiTestSupport.h"
#include "controls/SharedFonts.h"
#include "overlays/WindowOverlay.h"

namespace
{
// Counts the layouts of a real window overlay. The count goes up before the base class lays out,
// so a call is counted whatever the base then does.
class CountingOverlay : public WindowOverlay
{
public:
    CountingOverlay() : WindowOverlay ("T") { setSize (200, 100); }

    void resized() override
    {
        ++layouts;
        WindowOverlay::resized();
    }

    int layouts = 0;
};

// Counts close requests, which the overlay sends as JUCE change messages; the sender is not looked
// at.
struct CloseCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++closes; }
    int closes = 0;
};

class OverlayBase : public guitest::GuiTest
{
protected:
    // Runs the message loop for the given time. Change messages are delivered from that loop, so a
    // test can see their effect only after a call to this.
    static void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }
};
} // namespace

TEST_F (OverlayBase, ScaleChangeLaysOutOnlyOnAChangeButAlwaysScalesTheButtonLook)
{
    CountingOverlay o;
    EXPECT_NE (o.getCachedComponentImage(), nullptr); // buffered to an image
    // The constructor's setSize has already called resized() once; clearing the count leaves only
    // the layouts that setScale causes.
    o.layouts = 0;

    o.setScale (1.0f);
    EXPECT_EQ (o.layouts, 0);

    // A wrong value is planted in the look. The overlay's scale stays 1.0, so nothing is laid out,
    // yet setScale must still write 1.0 here.
    o.buttonLookAndFeel.scale = 3.0f;
    o.setScale (1.0f);
    EXPECT_EQ (o.buttonLookAndFeel.scale, 1.0f);

    o.setScale (1.25f);
    EXPECT_EQ (o.layouts, 1);
    // 525 is 420 x 1.25: the window's width follows the scale, while the component keeps the 200 x
    // 100 of its constructor.
    EXPECT_EQ (o.windowWidth, 525);
    EXPECT_EQ (o.getWidth(), 200); // the window overlay sets no size of its own
}

TEST_F (OverlayBase, CloseRequestsAndPresses)
{
    CountingOverlay o;
    CloseCounter counter;

    // Nobody listens: ignored.
    o.sendChangeMessage();
    // Letting the loop run before the counter is added shows that nothing of this send stays
    // pending and reaches it later.
    pump (20);

    o.addChangeListener (&counter);
    // A change broadcaster keeps a single pending update, so two sends before the loop runs merge
    // into one callback; hence the count of 1.
    o.sendChangeMessage();
    o.sendChangeMessage();
    pump (50);
    EXPECT_EQ (counter.closes, 1);

    // Presses anywhere on the overlay, its far edges included, are inside.
    for (auto p : { juce::Point<float> (0, 0), juce::Point<float> (200, 100), juce::Point<float> (100, 50) })
        o.mouseDown (guitest::mouseEvent (o, p, juce::ModifierKeys::leftButtonModifier, p));
    pump (50);
    // The count still stands at the 1 from above, so none of the three presses asked for a close.
    // The point (200, 100) lies just past the last pixel and has to count as inside too.
    EXPECT_EQ (counter.closes, 1);
    o.removeChangeListener (&counter);
}

TEST_F (OverlayBase, ShadowedTexts)
{
    CountingOverlay o;

    // Fitted: one line with an ellipsis, white 0x7F copy one pixel lower, then 0x55 black without a colour.
    auto rec = guitest::record (100,
                                30,
                                [&] (juce::Graphics& g)
                                {
                                    // The flag after the justification decides whether the passed
                                    // colour is used: with false the red is dropped in favour of
                                    // the 0x55 black.
                                    o.drawFittedTextWithShadow (g,
                                                                "A text far too long for the box",
                                                                0,
                                                                0,
                                                                100,
                                                                20,
                                                                true,
                                                                juce::Justification::centredLeft,
                                                                false,
                                                                juce::Colours::red,
                                                                14.0f);
                                });
    ASSERT_FALSE (rec.texts.empty());
    EXPECT_EQ (rec.texts.front().colour.getARGB(), 0x7fffffffu);
    EXPECT_EQ (rec.texts.back().colour.getARGB(), 0x55000000u);
    juce::String drawn;
    // The shadow is recorded first and the text second, so the second half alone gives the string
    // once.
    for (size_t i = rec.texts.size() / 2; i < rec.texts.size(); ++i)
        drawn << rec.texts[i].text;
    EXPECT_TRUE (drawn.containsChar (0x2026) || drawn.endsWith ("...")) << drawn;

    // Wrapped: the same text on further lines below the baseline.
    const auto image = guitest::drawn (
        120,
        80,
        [&] (juce::Graphics& g)
        { o.drawSingleLineTextWithShadow (g, "one two three four five six seven", 0, 20, 100, juce::Colours::black); },
        juce::Colours::white);
    // Searches the rows from "from" up to but not including "to". The shadow copy is white on a
    // white ground, so only the black text can fall below 0.4.
    auto inkInRows = [&] (int from, int to)
    {
        for (int y = from; y < to; ++y)
            for (int x = 0; x < 100; ++x)
                if (image.getPixelAt (x, y).getBrightness() < 0.4f)
                    return true;
        return false;
    };
    // With the baseline at row 20, the first line inks rows 8 to 21; ink from row 24 on shows that
    // the text went on below it.
    EXPECT_TRUE (inkInRows (8, 22));
    EXPECT_TRUE (inkInRows (24, 40));
}

TEST_F (OverlayBase, ShadowCopiesLieOnePixelLowerInTheirOwnColours)
{
    CountingOverlay o;
    o.setScale (1.25f);
    const juce::String text ("Shadow text");
    const juce::Colour clear (juce::Colours::transparentBlack);

    // The first row with any ink, or -1 for an empty picture. Two empty pictures would compare -1
    // with 0 below and fail, so a text that is not drawn cannot pass.
    auto topInk = [] (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    return y;
        return -1;
    };

    // With a transparent text colour only the shadow copy is left.
    const auto fittedShadow = guitest::drawn (
        120,
        40,
        [&] (juce::Graphics& g) {
            o.drawFittedTextWithShadow (
                g, text, 0, 5, 120, 20, true, juce::Justification::centredLeft, true, clear, 14.0f);
        },
        clear);
    // The reference is the same text in the same box and font, drawn without a shadow. Its size is
    // a plain 14 although the overlay stands at 1.25: the fitted text takes the size it is handed.
    const auto fittedText = guitest::drawn (
        120,
        40,
        [&] (juce::Graphics& g)
        {
            g.setFont (makeSemiBoldFont (14.0f));
            g.setColour (juce::Colours::white);
            g.drawText (
                text, juce::Rectangle<float> (0.0f, 5.0f, 120.0f, 20.0f), juce::Justification::centredLeft, true);
        },
        clear);
    EXPECT_EQ (topInk (fittedShadow), topInk (fittedText) + 1);

    const auto wrappedShadow = guitest::drawn (
        120, 40, [&] (juce::Graphics& g) { o.drawSingleLineTextWithShadow (g, text, 0, 25, 120, clear); }, clear);
    const auto wrappedText = guitest::drawn (
        120,
        40,
        [&] (juce::Graphics& g)
        {
            // The wrapped text is given no size and scales by itself, here to 14 x 1.25 = 17.5.
            g.setFont (makeRegularFont (14.0f * 1.25f));
            g.setColour (juce::Colours::white);
            g.drawMultiLineText (text, 0, 25, 120);
        },
        clear);
    EXPECT_EQ (topInk (wrappedShadow), topInk (wrappedText) + 1);

    // The wrapped text: a 0x99 white copy, then the colour, both Regular at 14 x scale.
    const auto rec = guitest::record (
        120, 40, [&] (juce::Graphics& g) { o.drawSingleLineTextWithShadow (g, "ab", 0, 25, 120, juce::Colours::red); });
    // Two glyphs in two passes make four entries, the shadow's before the text's.
    ASSERT_EQ (rec.texts.size(), 4u);
    EXPECT_EQ (rec.texts.front().colour.getARGB(), 0x99ffffffu);
    EXPECT_EQ (rec.texts.back().colour, juce::Colours::red);
    EXPECT_FLOAT_EQ (rec.texts.back().font.getHeight(), 17.5f);
}
