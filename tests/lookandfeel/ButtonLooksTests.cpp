/*
 * Draws buttons through the looks' own methods and compares the result with what the tests expect.
 * Some tests build a reference picture from the same images and fonts and count the pixels that
 * differ; others record the drawing calls and check their colours, fonts, opacities and number. A
 * look's methods are called directly with the button passed in, so the button's own painting and
 * its assigned look play no part. Where a test runs over the scales, it sets the look's scale
 * before drawing and takes the matching sizes from the same scale entry.
 */
#include "lookandfeel/LooksTestSupport.h"

using namespace looktest;

namespace
{
using juce::Colour;
namespace Colours = juce::Colours;

class ButtonLooksTest : public LooksTest
{
};

/** The key a look should draw: the image three-sliced, then the text fitted centred. */
juce::Image expectedKey (const juce::Component& c,
                         const PngSet& set,
                         const Scale& s,
                         juce::String text,
                         Colour colour,
                         juce::Rectangle<int> area)
{
    // The reference is painted through the same helper and for the same component as the look's
    // output, so both pictures arise in the same way and can be compared pixel by pixel.
    return paintedFor (c,
                       [&] (juce::Graphics& g)
                       {
                           // The image has to come first: the text colours used here are mostly
                           // translucent, so the text must blend over the key.
                           drawSliced (g, set, s.variant, c.getWidth(), s.keyCap);
                           g.setColour (colour);
                           // The key font grows with the scale, so a scale of 1.25 gives 12.5 x
                           // 1.25 = 15.625 pixels.
                           g.setFont (makeSemiBoldFont (12.5f * s.scale));
                           // At most three lines are allowed, and the text is squeezed or shrunk
                           // if it does not fit the area.
                           g.drawFittedText (text, area, juce::Justification::centred, 3);
                       });
}
} // namespace

TEST_F (ButtonLooksTest, TextButtonImageAndTextAlphaFollowThePress)
{
    // The alpha 0xe0 differs from both 0xff and 0x99, so keeping the colour's own alpha can be
    // told apart from replacing it.
    const Colour own (0xe0ffd040);

    for (const auto& s : scales)
    {
        for (bool down : { true, false })
        {
            // The expected picture below does not depend on this flag: for a text button the press
            // decides the look, not the toggle state.
            for (bool toggled : { false, true })
            {
                LookAndFeelCustom lf;
                lf.scale = s.scale;

                juce::TextButton b ("RESET");
                b.setBounds (0, 0, 90, 42);
                // The look takes a text button's colour from the toggle button's text id, so that
                // is the id to set here.
                b.setColour (juce::ToggleButton::textColourId, own);
                b.setToggleState (toggled, juce::dontSendNotification);

                const auto actual = paintedFor (b,
                                                [&] (juce::Graphics& g)
                                                {
                                                    // Red is passed as the background colour but is
                                                    // absent from the reference, so a look that used the
                                                    // argument would fail.
                                                    lf.drawButtonBackground (g, b, Colours::red, true, down);
                                                    lf.drawButtonText (g, b, true, down);
                                                });

                // Pressed takes image set A and the colour as it is. Released takes set B and
                // alpha 0x99 in place of 0xe0.
                const auto expected = expectedKey (b,
                                                   down ? buttonA : buttonB,
                                                   s,
                                                   "RESET",
                                                   down ? own : own.withAlpha ((juce::uint8) 0x99),
                                                   insetArea (b, s.buttonText));

                EXPECT_EQ (differingPixels (actual, expected), 0)
                    << describe (s) << (down ? " down" : " up") << (toggled ? " toggled" : "");
            }
        }
    }
}

TEST_F (ButtonLooksTest, TogglesShowTheirStateWhateverTheMouse)
{
    struct Look
    {
        const char* name;
        // A factory rather than an instance, so that each combination below starts with a fresh
        // look and no state carries over.
        std::function<std::unique_ptr<LookAndFeelCustom>()> make;
        // Held by reference, so the image sets must outlive the table.
        const PngSet& on;
        const PngSet& off;
        int height;
    };

    const Look looks[] = {
        { "custom", [] { return std::make_unique<LookAndFeelCustom>(); }, buttonA, buttonB, 40 },
        { "big", [] { return std::make_unique<LookAndFeelBigButton>(); }, bigButtonA, bigButtonB, 76 },
    };

    // More transparent than 0x99: off still uses 0x99, on keeps 0x40.
    const Colour own (0x40ffffff);

    for (const auto& look : looks)
    {
        for (const auto& s : scales)
        {
            for (bool on : { true, false })
            {
                for (bool mouseDown : { false, true })
                {
                    auto lf = look.make();
                    lf->scale = s.scale;

                    juce::ToggleButton b ("DELTA");
                    b.setBounds (0, 0, 64, look.height);
                    b.setColour (juce::ToggleButton::textColourId, own);
                    b.setToggleState (on, juce::dontSendNotification);

                    // The mouse flag is passed both as highlighted and as down, covering the two
                    // arguments at once.
                    const auto actual =
                        paintedFor (b, [&] (juce::Graphics& g) { lf->drawToggleButton (g, b, mouseDown, mouseDown); });

                    // The reference is chosen by the toggle state alone. The mouse flag is left
                    // out on purpose, so any reaction to it shows up as differing pixels.
                    const auto expected = expectedKey (b,
                                                       on ? look.on : look.off,
                                                       s,
                                                       "DELTA",
                                                       on ? own : own.withAlpha ((juce::uint8) 0x99),
                                                       insetArea (b, s.toggleText));

                    EXPECT_EQ (differingPixels (actual, expected), 0)
                        << look.name << " " << describe (s) << (on ? " on" : " off") << (mouseDown ? " down" : "");
                }
            }
        }
    }
}

TEST_F (ButtonLooksTest, ButtonInDisabledParentDrawsImageAndTextAtOpacity03)
{
    LookAndFeelCustom custom;
    LookAndFeelBigButton big;

    // A component counts as enabled only if its parents are too, so disabling this one disables
    // the buttons without touching their own flags.
    juce::Component parent;
    parent.setBounds (0, 0, 100, 80);

    juce::TextButton text ("GO");
    juce::ToggleButton toggle ("ON");
    juce::ToggleButton bigToggle ("EQUAL\nLOUD.\nBYPASS");
    // The list type is spelled out because the pointers have different types, from which the
    // compiler could not deduce a common one.
    for (auto* b : std::initializer_list<juce::Button*> { &text, &toggle, &bigToggle })
    {
        parent.addAndMakeVisible (b);
        b->setBounds (0, 0, 80, 60);
    }
    // The big toggle stays off, so the cases cover both text alphas: 0xff for on, 0x99 for off or
    // released.
    toggle.setToggleState (true, juce::dontSendNotification);

    struct Case
    {
        const char* name;
        std::function<void (juce::Graphics&)> paint;
        juce::uint8 enabledTextAlpha;
    };

    const Case cases[] = {
        { "text button up",
          [&] (juce::Graphics& g)
          {
              custom.drawButtonBackground (g, text, {}, false, false);
              custom.drawButtonText (g, text, false, false);
          },
          0x99 },
        { "toggle on", [&] (juce::Graphics& g) { custom.drawToggleButton (g, toggle, false, false); }, 0xff },
        { "big toggle off", [&] (juce::Graphics& g) { big.drawToggleButton (g, bigToggle, false, false); }, 0x99 },
    };

    for (bool parentEnabled : { true, false })
    {
        parent.setEnabled (parentEnabled);
        const float opacity = parentEnabled ? 1.0f : 0.3f;

        for (const auto& c : cases)
        {
            const auto rec = guitest::record (100, 80, c.paint);

            // One image call for each of the left, middle and right slices.
            ASSERT_EQ (rec.images.size(), 3u) << c.name;
            for (const auto& image : rec.images)
                EXPECT_FLOAT_EQ (image.opacity, opacity) << c.name;

            // The opacity multiplies the alpha the text has when enabled: 0x99 is 153, and 153 x
            // 0.3 = 45.9, which rounds to 46.
            const auto textAlpha = (juce::uint8) juce::roundToInt (c.enabledTextAlpha * opacity);
            ASSERT_FALSE (rec.texts.empty()) << c.name;
            for (const auto& t : rec.texts)
                EXPECT_EQ (t.colour.getAlpha(), textAlpha) << c.name << (parentEnabled ? " enabled" : " disabled");
        }
    }
}

TEST_F (ButtonLooksTest, ReadoutIsAnOutlinedValueBoxInTheTextOnColour)
{
    const Colour on (0xff0582ff);

    for (const auto& s : scales)
    {
        LookAndFeelCustom3 lf;
        lf.scale = s.scale;

        juce::TextButton b ("0.0 dB");
        b.setBounds (0, 0, 70, 24);
        // The button is toggled off, yet its "on" colour is expected. The "off" colour is set to
        // green so that reading the wrong id is noticed.
        b.setColour (juce::TextButton::textColourOnId, on);
        b.setColour (juce::TextButton::textColourOffId, Colour (0xff00ff00));

        const auto rec = guitest::record (80,
                                          40,
                                          [&] (juce::Graphics& g)
                                          {
                                              lf.drawButtonBackground (g, b, Colours::red, false, false);
                                              lf.drawButtonText (g, b, false, false);
                                          });

        // Width of the value box image for each variant. It does not follow the button's 70
        // pixels: the middle slice is what remains of the 55, 68 or 82 after two caps.
        const int boxWidth[] = { 55, 68, 82 };
        ASSERT_EQ (rec.images.size(), 3u) << describe (s);
        EXPECT_EQ (rec.images[0].width, s.valueBoxCap) << describe (s);
        EXPECT_EQ (rec.images[1].width, boxWidth[s.variant] - 2 * s.valueBoxCap) << describe (s);

        // The outline: a stroked rounded rectangle around the whole button.
        ASSERT_EQ (rec.fills.size(), 1u) << describe (s);
        EXPECT_EQ (rec.fills[0].colour, on) << describe (s);
        // A stroke lies half outside its path on each side, so its full thickness is added to the
        // width: 70 + 1.5 = 71.5 at scale 1.
        EXPECT_NEAR (rec.fills[0].bounds.getWidth(), 70.0f + 1.5f * s.scale, 0.05f) << describe (s);

        ASSERT_FALSE (rec.texts.empty());
        for (const auto& t : rec.texts)
        {
            EXPECT_EQ (t.colour, on) << describe (s);
            EXPECT_TRUE (fontIs (t.font, fonts->regular, 14.0f * s.scale)) << describe (s);
        }
    }
}

TEST_F (ButtonLooksTest, ButtonTextIndentIsThreeUpToElevenPixelsHighAndFourFromTwelve)
{
    // The rows fit 0.3 x height, rounded and capped at 4: 5 gives 1.5 and so 2, 11 gives 3.3 and
    // so 3, 12 gives 3.6 and so 4, and 30 would give 9.
    const std::pair<int, int> rows[] = { { 0, 0 }, { 5, 2 }, { 10, 3 }, { 11, 3 }, { 12, 4 }, { 13, 4 }, { 30, 4 } };
    for (auto [height, indent] : rows)
        EXPECT_EQ (buttonTextIndent (height), indent) << "height " << height;
}

TEST_F (ButtonLooksTest, ReadoutAndCaptionTextFitBetweenTheIndents)
{
    // Two words wrap into two lines whose font shrinks to half the area's
    // height, so the area shows in the pixels: (1, 4, width - 2, height - 8).
    // JUCE centres text vertically when the justification has no vertical flag.
    const Colour on (0xffc0c0c0);
    const juce::String text ("EQUAL LOUDNESS");

    for (const auto& s : scales)
    {
        // Both heights are past the point where the indent reaches 4, so the text areas are 18 and
        // 22 pixels high.
        for (int height : { 26, 30 })
        {
            LookAndFeelNakedButton naked;
            LookAndFeelCustom3 readout;
            naked.scale = readout.scale = s.scale;

            juce::TextButton b (text);
            b.setBounds (0, 0, 50, height);
            b.setColour (juce::TextButton::textColourOnId, on);
            b.setColour (juce::TextButton::textColourOffId, Colour (0xff00ff00));

            auto expected = [&] (juce::Justification j, float fontHeight)
            {
                return paintedFor (b,
                                   [&] (juce::Graphics& g)
                                   {
                                       g.setColour (on);
                                       g.setFont (makeRegularFont (fontHeight));
                                       // The literals follow from the button's 50 pixel width,
                                       // less one on each side, and an indent of 4 above and
                                       // below.
                                       g.drawFittedText (text, 1, 4, 48, height - 8, j, 2);
                                   });
            };

            // Caption text is 14 pixels high at every scale, the readout's 14 x scale.
            const auto caption = paintedFor (b, [&] (juce::Graphics& g) { naked.drawButtonText (g, b, false, false); });
            EXPECT_EQ (differingPixels (caption, expected (juce::Justification::right, 14.0f)), 0)
                << describe (s) << " height " << height;

            const auto readoutText =
                paintedFor (b, [&] (juce::Graphics& g) { readout.drawButtonText (g, b, false, false); });
            EXPECT_EQ (differingPixels (readoutText, expected (juce::Justification::centred, 14.0f * s.scale)), 0)
                << describe (s) << " height " << height;

            // A single line shows the caption's fixed font height.
            b.setButtonText ("RATIO");
            const auto rec =
                guitest::record (60, 40, [&] (juce::Graphics& g) { naked.drawButtonText (g, b, false, false); });
            // One record for each letter of RATIO, which also shows that the text is drawn in a
            // single pass without a shadow.
            ASSERT_EQ (rec.texts.size(), 5u);
            EXPECT_TRUE (fontIs (rec.texts[0].font, fonts->regular, 14.0f)) << describe (s);
            EXPECT_EQ (rec.texts[0].colour, on);
        }
    }
}

TEST_F (ButtonLooksTest, CaptionButtonHasNoBackgroundAndNarrowButtonsNoText)
{
    LookAndFeelNakedButton naked;
    LookAndFeelCustom3 readout;

    juce::TextButton b ("X");
    b.setBounds (0, 0, 60, 20);

    // Highlighted, down and with a background colour given, the caption look still has to draw
    // nothing.
    auto rec = guitest::record (
        60, 20, [&] (juce::Graphics& g) { naked.drawButtonBackground (g, b, Colours::red, true, true); });
    EXPECT_TRUE (rec.fills.empty() && rec.images.empty() && rec.texts.empty());

    // With one pixel taken off each side, a width of 2 leaves no room for text.
    b.setSize (2, 20);
    rec = guitest::record (60,
                           20,
                           [&] (juce::Graphics& g)
                           {
                               // Both looks draw into one recording, so the single check after it
                               // covers the two of them.
                               naked.drawButtonText (g, b, false, false);
                               readout.drawButtonText (g, b, false, false);
                           });
    EXPECT_TRUE (rec.texts.empty());
}
