/*
 * Checks how the looks colour, measure and draw menus, combo boxes and labels, by calling their
 * drawing methods directly on components that need no window. Two kinds of evidence are used:
 * recorded drawing calls, which show colours, fonts and counts, and rendered images, which are
 * compared pixel by pixel with a reference drawn from the expected calls. Tests that depend on
 * size build a new look for each scale and set its scale before using it. The expected sizes are
 * written as plain numbers or short formulas here, so a change in a look's arithmetic has to be
 * repeated in this code.
 */
#include "lookandfeel/ExpectedColourTables.h"
#include "lookandfeel/LooksTestSupport.h"

#include <set>

using namespace looktest;

namespace
{
using juce::Colour;
namespace Colours = juce::Colours;

// An empty subclass that names the suite; the shared fonts reached through the fonts member come
// from LooksTest.
class MenuAndLabelLooksTest : public LooksTest
{
};

// Returns one new instance of each look, owned by the vector and seen through their common base. A
// look added to the program is covered by the colour test only once it is listed here.
std::vector<std::unique_ptr<LookAndFeelCustom>> everyControlLook()
{
    std::vector<std::unique_ptr<LookAndFeelCustom>> looks;
    looks.push_back (std::make_unique<LookAndFeelCustom>());
    looks.push_back (std::make_unique<LookAndFeelSmallSlider>());
    looks.push_back (std::make_unique<LookAndFeelCustom3>());
    looks.push_back (std::make_unique<LookAndFeelNakedButton>());
    looks.push_back (std::make_unique<LookAndFeelBigButton>());
    return looks;
}
} // namespace

TEST_F (MenuAndLabelLooksTest, EveryControlLookCarriesTheWholeColourTable)
{
    // The set drops repeated ids, so its size falls below the table's length when an id is listed
    // twice. Such a pair with different colours could never both pass the loop below.
    std::set<int> ids;
    for (const auto& entry : expectedcolours::custom)
        ids.insert (entry.id);
    EXPECT_EQ (ids.size(), std::size (expectedcolours::custom)) << "an id named twice";

    for (const auto& lf : everyControlLook())
    {
        // A new look starts at scale 1.0 until its owner sets another.
        EXPECT_EQ (lf->scale, 1.0f);
        for (const auto& entry : expectedcolours::custom)
            EXPECT_EQ (lf->findColour (entry.id).getARGB(), entry.argb) << juce::String::toHexString (entry.id);
    }

    // Ids the table does not name keep the stock dark scheme.
    LookAndFeelCustom lf;
    // The expected value is read from a stock look instead of being written as a number, so it
    // follows the framework's own scheme.
    juce::LookAndFeel_V4 stock;
    EXPECT_EQ (lf.findColour (juce::TableHeaderComponent::textColourId),
               stock.findColour (juce::TableHeaderComponent::textColourId));

    // The keyboard's up/down button ids have their own numbers in this framework
    // version; the one after the text label id is the keyboard's shadow.
    EXPECT_EQ (lf.findColour (0x1004000).getARGB(), 0xffd3d3d3u);
    EXPECT_EQ (lf.findColour (0x1004001).getARGB(), 0xff000000u);
    EXPECT_EQ (lf.findColour (0x1005006), stock.findColour (0x1005006));
}

TEST_F (MenuAndLabelLooksTest, EveryFontUsesTheSharedRegularTypefaceAndNoShadowIsMade)
{
    LookAndFeelNakedButton lf;
    juce::Component c;

    // The requested font differs from the shared one in both name and weight, so a look that
    // honoured either would return another typeface.
    EXPECT_EQ (lf.getTypefaceForFont (juce::Font ("Some Other Face", 20.0f, juce::Font::bold)), fonts->regular);
    EXPECT_EQ (lf.createDropShadowerForComponent (c), nullptr);
}

TEST_F (MenuAndLabelLooksTest, PopupMenuBackgroundIsTheLooksOwnColourWithFaintFrameAndHighlights)
{
    LookAndFeelCustom lf;

    const auto rec = guitest::record (120, 80, [&] (juce::Graphics& g) { lf.drawPopupMenuBackground (g, 120, 80); });

    // Background, the frame, then the top and left highlights.
    ASSERT_EQ (rec.fills.size(), 4u);
    // The fills are checked in drawing order, which matters because the later ones are translucent
    // and blend with what lies beneath.
    EXPECT_EQ (rec.fills[0].colour, Colour (0xff151515));
    EXPECT_EQ (rec.fills[0].bounds, juce::Rectangle<float> (0, 0, 120, 80));

    EXPECT_EQ (rec.fills[1].colour, Colour (0x33000000));
    // The frame's recorded bounds equal the background's because it runs around the whole edge;
    // the colour is what tells the two apart.
    EXPECT_EQ (rec.fills[1].bounds, juce::Rectangle<float> (0, 0, 120, 80));

    EXPECT_EQ (rec.fills[2].colour, Colour (0x19ffffff));
    EXPECT_NEAR (rec.fills[2].bounds.getWidth(), 120.0f, 1.01f);
    // The line is centred on the edge itself, at y 0, so half of its thickness falls outside the
    // menu. The left highlight does the same at x 0.
    EXPECT_NEAR (rec.fills[2].bounds.getCentreY(), 0.0f, 0.01f);
    EXPECT_EQ (rec.fills[3].colour, Colour (0x19ffffff));
    EXPECT_NEAR (rec.fills[3].bounds.getHeight(), 78.0f, 1.01f);
    EXPECT_NEAR (rec.fills[3].bounds.getCentreX(), 0.0f, 0.01f);

    // Pixels: plain background inside, the dark frame along the bottom and right edges.
    const auto image = guitest::drawn (120, 80, [&] (juce::Graphics& g) { lf.drawPopupMenuBackground (g, 120, 80); });
    // Black at alpha 0x33 is one fifth, so the background's 0x15 (21) darkens to about 17 in each
    // colour channel.
    const auto framed = Colour (0xff151515).overlaidWith (Colour (0x33000000));
    EXPECT_TRUE (guitest::near (image.getPixelAt (60, 40), Colour (0xff151515)));
    // Row 78 still has the plain background and row 79 the frame, which pins the bottom frame at
    // one pixel thick.
    EXPECT_TRUE (guitest::near (image.getPixelAt (60, 78), Colour (0xff151515)));
    EXPECT_TRUE (guitest::near (image.getPixelAt (119, 40), framed));
    EXPECT_TRUE (guitest::near (image.getPixelAt (60, 79), framed));
}

TEST_F (MenuAndLabelLooksTest, MenuBarTakesTheBarsOwnColour)
{
    LookAndFeelCustom lf;
    juce::MenuBarComponent bar;
    // This differs from the 0xff151515 that the look uses for its own popup background, so the
    // recorded fill shows which of the two was looked up.
    bar.setColour (juce::PopupMenu::backgroundColourId, Colour (0xff336699));

    const auto rec =
        guitest::record (50, 20, [&] (juce::Graphics& g) { lf.drawMenuBarBackground (g, 50, 20, false, bar); });
    ASSERT_EQ (rec.fills.size(), 1u);
    EXPECT_EQ (rec.fills[0].colour, Colour (0xff336699));
}

TEST_F (MenuAndLabelLooksTest, MenuItemSizes)
{
    struct Row
    {
        float scale;
        int itemHeight;
    };
    // The heights equal 21 x scale rounded to the nearest pixel: 26.25 gives 26, 31.5 gives 32 and
    // 27.3 gives 27.
    const Row rows[] = { { 1.0f, 21 }, { 1.25f, 26 }, { 1.5f, 32 }, { 1.3f, 27 } };

    for (const auto& row : rows)
    {
        LookAndFeelCustom lf;
        lf.scale = row.scale;

        EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), 12.5f * row.scale);

        juce::ComboBox box;
        EXPECT_FLOAT_EQ (lf.getComboBoxFont (box).getHeight(), 12.5f * row.scale);

        // Covers a negative, a zero, an odd and an even standard height. Text items ignore the
        // value; separators depend on it.
        for (int standard : { -1, 0, 25, 40 })
        {
            int w = 0, h = 0;
            lf.getIdealPopupMenuItemSize ("Stereo", false, standard, w, h);
            EXPECT_EQ (h, row.itemHeight) << row.scale << " standard " << standard;

            // The width is measured with a 14 x scale font although the menu font above is 12.5 x
            // scale. One item height is added for each side, so 42 pixels in all at scale 1.0.
            const auto textWidth = makeRegularFont (14.0f * row.scale).getStringWidthFloat ("Stereo");
            EXPECT_EQ (w, (int) std::ceil (textWidth) + 2 * row.itemHeight) << row.scale;

            lf.getIdealPopupMenuItemSize ({}, true, standard, w, h);
            EXPECT_EQ (w, 50);
            // Half the standard height in whole pixels, so 25 gives 12 and 40 gives 20, while 0
            // and -1 fall back to 10. Neither this nor the width of 50 grows with the scale.
            EXPECT_EQ (h, standard > 0 ? standard / 2 : 10) << "separator, standard " << standard;
        }
    }
}

TEST_F (MenuAndLabelLooksTest, ComboBoxIsTheValueBoxImageWithItsLabelAcrossTheWholeWidth)
{
    for (const auto& s : scales)
    {
        LookAndFeelCustom lf;
        lf.scale = s.scale;

        juce::ComboBox box;
        box.setBounds (0, 0, 96, 26);
        box.addItem ("Stereo", 1);
        box.setSelectedId (1, juce::dontSendNotification);
        box.setLookAndFeel (&lf);

        // This call and the one below pass different sizes, pressed states and button areas. The
        // second even claims 10 by 10, yet must match a reference 96 wide, so the drawing has to
        // take its size from the box.
        const auto rec = guitest::record (
            100, 40, [&] (juce::Graphics& g) { lf.drawComboBox (g, 96, 26, true, 70, 0, 26, 26, box); });
        EXPECT_TRUE (rec.fills.empty()) << describe (s);
        EXPECT_TRUE (rec.texts.empty()) << describe (s);

        const auto actual =
            paintedFor (box, [&] (juce::Graphics& g) { lf.drawComboBox (g, 10, 10, false, 0, 0, 1, 1, box); });
        const auto expected =
            paintedFor (box, [&] (juce::Graphics& g) { drawSliced (g, valueBox, s.variant, 96, s.valueBoxCap); });
        EXPECT_EQ (differingPixels (actual, expected), 0) << describe (s);

        // The combo box's first child is the label showing the selected text. The ASSERT ends the
        // test if the cast fails, since the next lines use the pointer.
        auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
        ASSERT_NE (label, nullptr);
        // The label is one pixel shorter than the box at all scales, and it also covers the area
        // where a stock combo box shows its arrow.
        EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (0, 0, 96, 25)) << describe (s);
        EXPECT_TRUE (fontIs (label->getFont(), fonts->regular, 12.5f * s.scale)) << describe (s);

        box.setLookAndFeel (nullptr);
    }
}

TEST_F (MenuAndLabelLooksTest, LabelsEditableOnTheValueBoxOthersWithADarkCopy)
{
    const Colour text (0xfff0e0d0);

    for (const auto& s : scales)
    {
        for (bool enabled : { true, false })
        {
            LookAndFeelCustom lf;
            lf.scale = s.scale;

            juce::Label label ({}, "-12.0 dB");
            label.setBounds (0, 0, 70, 30);
            label.setColour (juce::Label::textColourId, text);
            label.setEnabled (enabled);
            // A disabled label keeps its colour but has its alpha halved.
            const float f = enabled ? 1.0f : 0.5f;
            const auto where = describe (s) + (enabled ? " enabled" : " disabled");

            // Editable: value-box image, Regular 14 x scale, the label's colour at alpha x f.
            label.setEditable (false, true);
            auto actual = paintedFor (label, [&] (juce::Graphics& g) { lf.drawLabel (g, label); });
            auto expected =
                paintedFor (label,
                            [&] (juce::Graphics& g)
                            {
                                drawSliced (g, valueBox, s.variant, 70, s.valueBoxCap);
                                g.setColour (text.withMultipliedAlpha (f));
                                g.setFont (makeRegularFont (14.0f * s.scale));
                                // The text area is the whole label, so the default border of a
                                // JUCE label is not taken off here.
                                g.drawFittedText ("-12.0 dB", 0, 0, 70, 30, juce::Justification::centredLeft, 1, 1.0f);
                            });
            EXPECT_EQ (differingPixels (actual, expected), 0) << "editable " << where;

            // Plain: black copy at 0x80 (0x40 disabled) over a shorter area, then the text.
            label.setEditable (false, false);
            const auto rec = guitest::record (80, 40, [&] (juce::Graphics& g) { lf.drawLabel (g, label); });
            // "-12.0 dB" has seven visible characters, drawn once for the dark copy and once for
            // the text, which makes 14. The first glyph therefore belongs to the copy and the last
            // to the text.
            ASSERT_EQ (rec.texts.size(), 14u) << where;
            EXPECT_EQ (rec.texts.front().colour, Colour (enabled ? 0x80000000 : 0x40000000)) << where;
            EXPECT_EQ (rec.texts.back().colour, text.withMultipliedAlpha (f)) << where;
            EXPECT_TRUE (fontIs (rec.texts.front().font, fonts->regular, 12.5f * s.scale)) << where;
            EXPECT_TRUE (rec.images.empty());

            actual = paintedFor (label, [&] (juce::Graphics& g) { lf.drawLabel (g, label); });
            expected = paintedFor (
                label,
                [&] (juce::Graphics& g)
                {
                    g.setFont (makeRegularFont (12.5f * s.scale));
                    g.setColour (Colours::black.withAlpha ((juce::uint8) (enabled ? 0x80 : 0x40)));
                    // The copy starts one pixel lower, but its height shrinks with the scale: 26
                    // at 1.0 and 24 at 1.5, where 5.25 is cut to 5. As both texts are centred
                    // vertically, the shorter area also moves the copy up.
                    g.drawFittedText (
                        "-12.0 dB", 0, 1, 70, 29 - (int) (3.5f * s.scale), juce::Justification::centredLeft, 1, 1.0f);
                    g.setColour (text.withMultipliedAlpha (f));
                    g.drawFittedText ("-12.0 dB", 0, 0, 70, 29, juce::Justification::centredLeft, 1, 1.0f);
                });
            EXPECT_EQ (differingPixels (actual, expected), 0) << "plain " << where;
        }
    }
}

TEST_F (MenuAndLabelLooksTest, EmptyLabels)
{
    LookAndFeelCustom lf;
    juce::Label label;
    label.setBounds (0, 0, 60, 20);

    label.setEditable (true);
    auto rec = guitest::record (60, 20, [&] (juce::Graphics& g) { lf.drawLabel (g, label); });
    // The value box is drawn even without text, as three images: left cap, middle and right cap.
    EXPECT_EQ (rec.images.size(), 3u);

    label.setEditable (false);
    rec = guitest::record (60, 20, [&] (juce::Graphics& g) { lf.drawLabel (g, label); });
    EXPECT_TRUE (rec.images.empty() && rec.texts.empty() && rec.fills.empty());
}

TEST_F (MenuAndLabelLooksTest, ReadoutLabelDrawsTheValueBoxAndTextFromTopOneEvenWhileEdited)
{
    const Colour text (0xff0582ff);

    for (const auto& s : scales)
    {
        for (bool enabled : { true, false })
        {
            LookAndFeelCustom3 lf;
            lf.scale = s.scale;

            juce::Component parent;
            parent.setBounds (0, 0, 100, 40);
            juce::Label label ({}, "3.5 dB");
            parent.addAndMakeVisible (label);
            label.setBounds (0, 0, 80, 28);
            // The order is top, left, bottom, right, and the four values differ so that a mixed-up
            // side shows in the picture.
            label.setBorderSize ({ 5, 7, 3, 2 });
            label.setJustificationType (juce::Justification::centred);
            label.setColour (juce::Label::textColourId, text);
            // The parent is disabled, not the label, because a component counts as disabled when
            // any of its parents is.
            parent.setEnabled (enabled);
            const float f = enabled ? 1.0f : 0.5f;

            const auto actual = paintedFor (label, [&] (juce::Graphics& g) { lf.drawLabel (g, label); });
            const auto expected = paintedFor (
                label,
                [&] (juce::Graphics& g)
                {
                    drawSliced (g, valueBox, s.variant, 80, s.valueBoxCap);
                    g.setColour (text.withMultipliedAlpha (f));
                    g.setFont (makeRegularFont (14.0f * s.scale));
                    // The border gives x 7, width 80 - (7 + 2) = 71 and height 28 - (5 + 3) = 20.
                    // Only the top border of 5 is not used as the start: the text area begins at
                    // row 1.
                    g.drawFittedText ("3.5 dB", 7, 1, 80 - 9, 28 - 8, juce::Justification::centred, 1, 1.0f);
                });
            EXPECT_EQ (differingPixels (actual, expected), 0) << describe (s) << (enabled ? "" : " disabled");
        }
    }

    // While the editor is open the value box and text are still drawn under it.
    LookAndFeelCustom3 lf;
    juce::Label label ({}, "3.5 dB");
    label.setBounds (0, 0, 80, 28);
    label.setEditable (true);
    label.showEditor();
    // Without an open editor the checks below would only repeat the normal case. The stock JUCE
    // look leaves the text out during editing, so this difference must be kept.
    ASSERT_TRUE (label.isBeingEdited());
    const auto rec = guitest::record (80, 28, [&] (juce::Graphics& g) { lf.drawLabel (g, label); });
    EXPECT_EQ (rec.images.size(), 3u);
    EXPECT_FALSE (rec.texts.empty());
}

TEST_F (MenuAndLabelLooksTest, CaptionLabelHasACopyOnePixelRightAndDown)
{
    const Colour text (0xffb0c4de);

    for (const auto& s : scales)
    {
        for (bool enabled : { true, false })
        {
            LookAndFeelNakedButton lf;
            lf.scale = s.scale;

            juce::Label label ({}, "RATIO");
            label.setBounds (0, 0, 90, 24);
            label.setBorderSize ({ 1, 4, 2, 3 });
            label.setJustificationType (juce::Justification::centredRight);
            label.setColour (juce::Label::textColourId, text);
            label.setEnabled (enabled);
            const auto where = describe (s) + (enabled ? " enabled" : " disabled");

            const auto rec = guitest::record (100, 30, [&] (juce::Graphics& g) { lf.drawLabel (g, label); });
            // Five letters, drawn twice. As with plain labels, the copy comes first so that the
            // real text ends up on top of it.
            ASSERT_EQ (rec.texts.size(), 10u) << where;
            EXPECT_EQ (rec.texts.front().colour, Colour (enabled ? 0x80000000 : 0x40000000)) << where;
            EXPECT_EQ (rec.texts.back().colour, text.withMultipliedAlpha (enabled ? 1.0f : 0.5f)) << where;
            EXPECT_TRUE (fontIs (rec.texts.front().font, fonts->semiBold, 12.5f * s.scale)) << where;
            EXPECT_TRUE (rec.images.empty() && rec.fills.empty()) << where;

            const auto actual = paintedFor (label, [&] (juce::Graphics& g) { lf.drawLabel (g, label); });
            const auto expected =
                paintedFor (label,
                            [&] (juce::Graphics& g)
                            {
                                g.setFont (makeSemiBoldFont (12.5f * s.scale));
                                // The reference borrows the recorded colours, which were checked
                                // just above, so this comparison is left to judge the font and
                                // position.
                                g.setColour (rec.texts.front().colour);
                                // The border leaves 90 - (4 + 3) = 83 by 24 - (1 + 2) = 21,
                                // starting at 4, 1. The copy has the same size and is shifted to
                                // 5, 2 at all scales, unlike the shortened copy of plain labels.
                                g.drawFittedText ("RATIO", 5, 2, 83, 21, juce::Justification::centredRight, 1, 1.0f);
                                g.setColour (rec.texts.back().colour);
                                g.drawFittedText ("RATIO", 4, 1, 83, 21, juce::Justification::centredRight, 1, 1.0f);
                            });
            EXPECT_EQ (differingPixels (actual, expected), 0) << where;
        }
    }
}
