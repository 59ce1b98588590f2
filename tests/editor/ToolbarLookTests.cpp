// The toolbar looks: button body shades, menu and tooltip quantities, scroll
// arrows, icon glyph heights and the A/B letters.

#include "platform/GuiTestSupport.h"
#include "lookandfeel/LookAndFeelToolbar.h"
#include "controls/IconGlyph.h"

namespace
{
class ToolbarLook : public guitest::GuiTest
{
};

// Drops the alpha, so rows compare colour only; the disabled case checks alpha separately.
juce::uint32 rgb (juce::Colour c) { return c.getARGB() & 0xffffffu; }

/** What drawing the toggle recorded, at the look's scale. */
guitest::Recorded recordToggle (juce::LookAndFeel& look, juce::ToggleButton& b)
{
    // Calls the look directly, so it draws whatever look the button itself has. The two false
    // flags mean neither highlighted nor pressed.
    return guitest::record (
        b.getWidth(), b.getHeight(), [&] (juce::Graphics& g) { look.drawToggleButton (g, b, false, false); });
}
} // namespace

TEST_F (ToolbarLook, ButtonShadesOfTheToolbarGrey)
{
    const juce::Colour base (0xff666666);
    struct Row
    {
        bool down;
        juce::uint32 s1, s2, s3, s4, s5, b;
    };
    // The pressed shades are about 0.7 of the raised ones: base 0x66 is 102, and 0x47 is 71.
    const Row rows[] = { { false, 0x353535, 0x232323, 0x474747, 0x414141, 0x252525, 0x666666 },
                         { true, 0x252525, 0x181818, 0x323232, 0x2e2e2e, 0x1a1a1a, 0x474747 } };

    for (auto r : rows)
    {
        const auto s = LookAndFeelToolbar::shadesOf (base, r.down, true);
        EXPECT_EQ (rgb (s.s1), r.s1) << r.down;
        EXPECT_EQ (rgb (s.s2), r.s2) << r.down;
        EXPECT_EQ (rgb (s.s3), r.s3) << r.down;
        EXPECT_EQ (rgb (s.s4), r.s4) << r.down;
        EXPECT_EQ (rgb (s.s5), r.s5) << r.down;
        EXPECT_EQ (rgb (s.b), r.b) << r.down;
    }

    // When disabled, s1 keeps its colour at half alpha, while s4 stays opaque. The brightness
    // limit is 0.266; the enabled 0x41 is 65 / 255, about 0.255, so s4 may not become noticeably
    // lighter.
    const auto disabled = LookAndFeelToolbar::shadesOf (base, false, false);
    EXPECT_EQ (disabled.s1.getARGB(), 0x80353535u);
    EXPECT_EQ (disabled.s4.getAlpha(), 0xff);
    EXPECT_LT (disabled.s4.getBrightness(), 0.64f * 0.4f + 0.01f);

    // Drawn: highlight along the top, dark rim on the right, face in between.
    LookAndFeelToolbar look;
    const auto image =
        guitest::drawn (36, 22, [&] (juce::Graphics& g) { look.drawButtonShape (g, false, true, base, 36.0f, 22.0f); });
    // The rim and the face are each expected halfway between two shades: (53 + 35) / 2 = 44 on the
    // right and (65 + 37) / 2 = 51 in the middle. The tolerances allow for edge smoothing and the
    // exact row sampled.
    EXPECT_NEAR (guitest::brightness (image, 18, 1), 0x66, 6);
    EXPECT_NEAR (guitest::brightness (image, 34, 11), (0x35 + 0x23) / 2, 8);
    EXPECT_NEAR (guitest::brightness (image, 18, 11), (0x41 + 0x25) / 2, 8);
}

TEST_F (ToolbarLook, MenuAndTooltipQuantitiesAtTheThreeScales)
{
    struct Row
    {
        float scale;
        int itemHeight, margin, iconInset, gap, tipWidth, offset, extraW, extraH;
    };
    // Each value is the 100 % one times the scale, rounded with halves going up: 21 gives 26.25
    // and 31.5, so 26 and 32; the offset 10 gives 12.5, so 13.
    const Row rows[] = { { 1.0f, 21, 15, 4, 3, 360, 10, 16, 8 },
                         { 1.25f, 26, 19, 5, 4, 450, 13, 20, 10 },
                         { 1.5f, 32, 23, 6, 5, 540, 15, 24, 12 } };

    LookAndFeelToolbar look;

    for (auto r : rows)
    {
        SCOPED_TRACE (r.scale);
        look.scale = r.scale;
        const auto s = look.menuStyle();
        EXPECT_EQ (s.separatorSideMargin, r.margin);
        EXPECT_EQ (s.iconInset, r.iconInset);
        EXPECT_EQ (s.textRightGap, r.gap);
        EXPECT_EQ (s.tooltipMaxWidth, r.tipWidth);

        int w = 0, h = 0;
        // The standard height of 25 passed in does not decide a text item's height, which follows
        // the scale alone.
        look.getIdealPopupMenuItemSize ("Preset", false, 25, w, h);
        EXPECT_EQ (h, r.itemHeight);
        // The text width is rounded up so the last letter is not cut off, plus one item height on
        // either side: 42 pixels at 100 %.
        EXPECT_EQ (w, (int) std::ceil (look.getPopupMenuFont().getStringWidthFloat ("Preset")) + 2 * r.itemHeight);

        const juce::String tip ("Copy A to B");
        const auto layout = look.layoutTooltipText (tip, juce::Colours::black);
        // The mouse point lies outside the 50 x 50 area on purpose: the tooltip still goes to the
        // point plus the offset and is not pushed back inside.
        const auto bounds = look.getTooltipBounds (tip, { 100, 200 }, { 0, 0, 50, 50 });
        EXPECT_EQ (bounds.getPosition(), juce::Point<int> (100 + r.offset, 200 + r.offset));
        EXPECT_EQ (bounds.getWidth(), (int) layout.getWidth() + r.extraW);
        EXPECT_EQ (bounds.getHeight(), (int) layout.getHeight() + r.extraH);
    }

    int w = 0, h = 0;
    // The scale is still 1.5 from the last row, yet a separator is 50 x 10, so its size is not
    // scaled. Given a standard height of 25 it takes half, cut down to 12.
    look.getIdealPopupMenuItemSize ({}, true, 0, w, h);
    EXPECT_EQ (juce::Point<int> (w, h), juce::Point<int> (50, 10));
    look.getIdealPopupMenuItemSize ({}, true, 25, w, h);
    EXPECT_EQ (h, 12);

    // Long text wraps at the maximum width, lines balanced.
    look.scale = 1.0f;
    const auto longTip = juce::String::repeatedString ("word ", 200);
    EXPECT_LE (look.layoutTooltipText (longTip, juce::Colours::black).getWidth(), 360.0f);
}

TEST_F (ToolbarLook, MenuItemsSeparatorAndScrollArrow)
{
    LookAndFeelToolbar look;

    // The separator's dark line is its fifth row in a 10-pixel item.
    const auto sep = guitest::drawn (
        80,
        10,
        [&] (juce::Graphics& g) {
            look.drawPopupMenuItem (g, { 0, 0, 80, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
        },
        juce::Colours::white);
    // At x = 40 only row 4 is darkened and row 3 stays white; at x = 10 the line has not started
    // yet, because it stops short of the sides.
    EXPECT_LT (guitest::brightness (sep, 40, 4), 250.0f);
    EXPECT_EQ (sep.getPixelAt (40, 3), juce::Colours::white);
    EXPECT_EQ (sep.getPixelAt (10, 4), juce::Colours::white);

    // Inactive text at alpha 0.3; a highlighted item ignores the colour passed in.
    const juce::Colour red (0xffff0000);
    auto rec = guitest::record (
        120,
        21,
        [&] (juce::Graphics& g) {
            look.drawPopupMenuItem (g, { 0, 0, 120, 21 }, false, false, false, true, false, "Item", {}, nullptr, &red);
        });
    ASSERT_FALSE (rec.texts.empty());
    // The fade may sit in the colour or in the graphics opacity, so the two are multiplied: 0.3 *
    // 255 is 76.5.
    EXPECT_NEAR (rec.texts.front().colour.withMultipliedAlpha (rec.texts.front().opacity).getAlpha(), 76, 1);

    rec = guitest::record (
        120,
        21,
        [&] (juce::Graphics& g) {
            look.drawPopupMenuItem (g, { 0, 0, 120, 21 }, false, true, true, false, false, "Item", {}, nullptr, &red);
        });
    ASSERT_FALSE (rec.texts.empty());
    EXPECT_EQ (rec.texts.front().colour, juce::Colours::white);

    // Scroll arrow: the framework's shape with its alpha written as 0x7f.
    rec = guitest::record (100, 20, [&] (juce::Graphics& g) { look.drawPopupMenuUpDownArrow (g, 100, 20, true); });
    // Only the last fill is checked, as the arrow goes on top of anything filled before it.
    ASSERT_FALSE (rec.fills.empty());
    EXPECT_EQ (rec.fills.back().colour.getARGB(), 0x7fffffffu);
}

TEST_F (ToolbarLook, IconGlyphHeights)
{
    const juce::String f060 = juce::String::charToString (0xf060), f0d8 = juce::String::charToString (0xf0d8),
                       f0d7 = juce::String::charToString (0xf0d7), f128 = juce::String::charToString (0xf128),
                       f27e = juce::String::charToString (0xf27e), f004 = juce::String::charToString (0xf004);
    // The height depends on the whole text: f0d8 or f0d7 alone gets 10, but both together get
    // 12.4, like ordinary words and empty text.
    const std::pair<juce::String, float> cases[] = {
        { f060, 10.0f }, { f0d8, 10.0f },        { f0d7, 10.0f },   { f004, 10.0f }, { f128, 12.4f },
        { f27e, 13.0f }, { f0d8 + f0d7, 12.4f }, { "Undo", 12.4f }, { {}, 12.4f },
    };

    for (float scale : { 1.0f, 1.25f, 1.5f })
        for (const auto& [text, height] : cases)
            EXPECT_FLOAT_EQ (LookAndFeelToolbarSymbol::glyphHeightFor (text, scale), height * scale);

    // Drawn in the icon font at that height, shadow first.
    LookAndFeelToolbarSymbol look;
    look.scale = 1.25f;
    juce::ToggleButton caret (f0d8);
    caret.setButtonText (f0d8);
    caret.setSize (30, 14);
    auto rec = recordToggle (look, caret);
    ASSERT_EQ (rec.texts.size(), 2u);
    EXPECT_FLOAT_EQ (rec.texts[0].font.getHeight(), 12.5f);
    EXPECT_EQ (rec.texts[0].font.getTypefaceName(), juce::Font (iconGlyphTypeface()).getTypefaceName());
    EXPECT_EQ (rec.texts[0].colour.getARGB(), 0x99000000u);
    EXPECT_EQ (rec.texts[1].colour, juce::Colours::white);

    juce::ToggleButton help;
    help.setButtonText (f128);
    help.setSize (30, 28);
    // The button is switched on below, so the glyph must take this "on" colour, orange being
    // 0xffffa500.
    help.setColour (juce::TextButton::textColourOnId, juce::Colours::orange);
    help.setToggleState (true, juce::dontSendNotification);
    rec = recordToggle (look, help);
    ASSERT_EQ (rec.texts.size(), 2u);
    EXPECT_FLOAT_EQ (rec.texts[1].font.getHeight(), 12.4f * 1.25f);
    EXPECT_EQ (rec.texts[1].colour.getARGB(), 0xffffa500u);

    juce::Component parent;
    parent.addAndMakeVisible (help);
    // Disabling the parent disables the button too, without touching its own flag. The glyph drops
    // to half alpha while its shadow keeps its strength.
    parent.setEnabled (false);
    rec = recordToggle (look, help);
    EXPECT_EQ (rec.texts[1].colour.getAlpha(), 0x80);
    EXPECT_EQ (rec.texts[0].colour.getARGB(), 0x99000000u);

    // The picture is drawn by the symbol look, as in the toolbar.
    help.setLookAndFeel (&look);
    for (float scale : { 1.0f, 1.25f, 1.5f })
    {
        look.scale = scale;
        help.setSize (juce::roundToInt (24 * scale), juce::roundToInt (22 * scale));
        parent.setEnabled (true);
        guitest::saveArtefact (guitest::snapshot (help), "helpGlyph" + juce::String (juce::roundToInt (scale * 100)));
    }
    // A component only refers to its look, so it is detached before the look goes away.
    help.setLookAndFeel (nullptr);
}

TEST_F (ToolbarLook, StateLettersBrightAndDimmed)
{
    LookAndFeelToolbarAB ab;
    LookAndFeelToolbarBA ba;
    // The button's own text must not be drawn: the look puts A and B there whatever the text is.
    juce::ToggleButton toggle ("ignored");
    toggle.setSize (36, 28);

    struct Row
    {
        juce::LookAndFeel* look;
        bool enabled;
        juce::uint32 a, b;
    };
    // The first look brightens A, the second B; the other letter gets alpha 0x7f. Disabling halves
    // both, 0xff to 0x80 and 0x7f to 0x40.
    const Row rows[] = { { &ab, true, 0xffffffff, 0x7fffffff },
                         { &ab, false, 0x80ffffff, 0x40ffffff },
                         { &ba, true, 0x7fffffff, 0xffffffff },
                         { &ba, false, 0x40ffffff, 0x80ffffff } };

    for (auto r : rows)
    {
        toggle.setEnabled (r.enabled);
        const auto rec = recordToggle (*r.look, toggle);
        // Four texts in a fixed order: shadow and letter for A, then shadow and letter for B. The
        // shadows stay the same in all the rows, disabled or not.
        ASSERT_EQ (rec.texts.size(), 4u);
        EXPECT_EQ (rec.texts[0].text, "A");
        EXPECT_EQ (rec.texts[0].colour.getARGB(), 0x55000000u);
        EXPECT_EQ (rec.texts[1].colour.getARGB(), r.a);
        EXPECT_EQ (rec.texts[2].colour.getARGB(), 0x55000000u);
        EXPECT_EQ (rec.texts[3].text, "B");
        EXPECT_EQ (rec.texts[3].colour.getARGB(), r.b);
        EXPECT_FLOAT_EQ (rec.texts[1].font.getHeight(), 14.0f);
    }

    ab.scale = 1.5f;
    toggle.setEnabled (true);
    // 14 * 1.5 = 21, so the letters follow a scale changed after the look was made.
    EXPECT_FLOAT_EQ (recordToggle (ab, toggle).texts[1].font.getHeight(), 21.0f);
}
