// The context-menu look: its colour table, button, toggle, combo-box and label
// rules, and its popup menus and tooltips at the three UI scales.

#include "controls/PresetComboBox.h"
#include "lookandfeel/ExpectedColourTables.h"
#include "lookandfeel/LookAndFeelContextMenu.h"
#include "lookandfeel/LooksTestSupport.h"

#include <algorithm>
#include <set>

using namespace looktest;

namespace
{
using juce::Colour;
namespace Colours = juce::Colours;

// The scales that the tests below run through; those with their own row tables repeat these values
// beside the expected sizes.
constexpr float threeScales[] = { 1.0f, 1.25f, 1.5f };

class ContextMenuLook : public LooksTest
{
};

/** Records where each glyph went (the x of its origin), besides what the recording context keeps. */
class GlyphPositions : public guitest::RecordingContext
{
public:
    GlyphPositions (const juce::Image& target, guitest::Recorded& r) : RecordingContext (target, r) {}

    // The position is noted before the call is passed on, and passing it on keeps the base class's
    // own recording of the glyph intact.
    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        xs.push_back (t.getTranslationX());
        RecordingContext::drawGlyph (glyphNumber, t);
    }

    std::vector<float> xs;
};

/** The x of the first glyph of a button text's main pass (the one after the shadow). */
float textStart (LookAndFeelContextMenu& look, juce::TextButton& button)
{
    guitest::Recorded rec;
    auto image = guitest::blankImage (button.getWidth(), button.getHeight());
    GlyphPositions context (image, rec);
    // The graphics object is built directly on the recording context, so the look's drawing calls
    // end up there.
    juce::Graphics g (context);
    look.drawButtonText (g, button, false, false);

    // Shadow and main text draw the same glyphs one after the other, so the main pass starts
    // halfway. "OK" gives four positions, and index 2 is the main O. With nothing drawn the result
    // is -1, which no caller takes for a position.
    const auto n = context.xs.size() / 2;
    return n > 0 ? context.xs[n] : -1.0f;
}

/** Pixels darker than mid grey. */
int darkPixels (const juce::Image& image)
{
    // A rough measure of how much dark text a picture holds, meant for comparison with a generous
    // minimum and not for an exact count.
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (guitest::brightness (image, x, y) < 128.0f)
                ++n;
    return n;
}

/** True when a column from x0 on carries more than faint ink. */
bool inkRightOf (const juce::Image& image, int x0)
{
    // Column x0 itself is included. A negative x0 is raised to 0, and one at or past the image
    // width finds nothing. Alphas up to 0x20 are ignored as the faint rims of antialiased glyphs.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = juce::jmax (0, x0); x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0x20)
                return true;
    return false;
}

// The counterpart of inkRightOf for rows: true when row y0 or one below it carries more than faint
// ink.
bool inkBelow (const juce::Image& image, int y0)
{
    for (int y = juce::jmax (0, y0); y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0x20)
                return true;
    return false;
}

/** The leftmost column with ink, or -1. */
int firstInkColumn (const juce::Image& image)
{
    // Columns form the outer loop, so the first hit is the leftmost one, whatever its row.
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() > 0x20)
                return x;
    return -1;
}
} // namespace

//==============================================================================
TEST_F (ContextMenuLook, ColourTableOverTheFrameworkDefaults)
{
    LookAndFeelContextMenu look;
    // A plain framework look serves as the reference for which colours the table changes and which
    // it must leave alone.
    juce::LookAndFeel_V4 stock;
    EXPECT_EQ (look.scale, 1.0f);

    std::set<int> ids;
    int changedFromTheFramework = 0;
    for (const auto& entry : expectedcolours::contextMenu)
    {
        EXPECT_NE (entry.id, 0);
        // A set drops repeated ids, so its size falls short of the table's when an id occurs
        // twice.
        ids.insert (entry.id);
        EXPECT_EQ (look.findColour (entry.id).getARGB(), entry.argb) << juce::String::toHexString (entry.id);
        if (stock.findColour (entry.id).getARGB() != entry.argb)
            ++changedFromTheFramework;
    }
    EXPECT_EQ (ids.size(), std::size (expectedcolours::contextMenu)) << "an id named twice";

    // The table overwrites the framework's dark scheme, the menu colours among others.
    EXPECT_GT (changedFromTheFramework, 20);
    // The menu background is expected to be white further down. This makes sure that white does
    // not simply come from the framework.
    EXPECT_NE (stock.findColour (juce::PopupMenu::backgroundColourId), Colours::white);

    struct Spot
    {
        int id;
        juce::uint32 argb;
    };
    // These values are written out here and not read from the expected table, so a mistake in that
    // table does not confirm itself.
    const Spot spots[] = {
        { juce::PopupMenu::backgroundColourId, 0xffffffff },
        { juce::PopupMenu::textColourId, 0xff000000 },
        { juce::PopupMenu::headerTextColourId, 0xff000000 },
        { juce::PopupMenu::highlightedTextColourId, 0xff000000 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xffe0e0e0 },
        { juce::TooltipWindow::backgroundColourId, 0xffffffff },
        { juce::TooltipWindow::textColourId, 0xff000000 },
        { juce::TextButton::textColourOffId, 0xffffffff },
        { juce::ToggleButton::textColourId, 0xffffffff },
        { juce::ComboBox::outlineColourId, 0xb2808080 },
        { juce::Label::textWhenEditingColourId, 0xff000000 },
        { juce::DirectoryContentsDisplayComponent::highlightColourId, 0xffaaaaaa },
        { juce::FileChooserDialogBox::titleTextColourId, 0xff000000 },
    };
    for (auto s : spots)
        EXPECT_EQ (look.findColour (s.id).getARGB(), s.argb) << juce::String::toHexString (s.id);

    // Text-while-editing sits right after the directory listing's colours.
    const auto* end = std::end (expectedcolours::contextMenu);
    // The pointer equals end when the id is not in the table.
    const auto* listing = std::find_if (std::begin (expectedcolours::contextMenu),
                                        end,
                                        [] (const expectedcolours::ExpectedColour& e)
                                        { return e.id == juce::DirectoryContentsDisplayComponent::textColourId; });
    // This must stop the test on failure: a distance of 23 proves that the entry was found and
    // that another follows it, which makes listing[1] a valid read.
    ASSERT_EQ (std::distance (listing, end), 23);
    EXPECT_EQ (listing[1].id, juce::Label::textWhenEditingColourId);

    // An id the table does not name keeps the framework's colour.
    EXPECT_EQ (look.findColour (juce::TableHeaderComponent::textColourId),
               stock.findColour (juce::TableHeaderComponent::textColourId));

    // The look answers with its own regular typeface even for another face name and a bold style.
    EXPECT_EQ (look.getTypefaceForFont (juce::Font ("Other Face", 20.0f, juce::Font::bold)), fonts->regular);
}

TEST_F (ContextMenuLook, ControlFontsIgnoreTheScaleAndComboTextFillsTheBox)
{
    LookAndFeelContextMenu look;
    juce::TextButton button ("Reset");
    button.setSize (80, 24);
    juce::Label label;

    for (float scale : threeScales)
    {
        SCOPED_TRACE (scale);
        look.scale = scale;
        EXPECT_TRUE (fontIs (look.getFont(), fonts->regular, 14.0f));
        EXPECT_TRUE (fontIs (look.getLabelFont (label), fonts->regular, 14.0f));
        // The menu font is the one that follows the scale: 14, 17.5 and 21 pixels, while the two
        // fonts above stay at 14.
        EXPECT_TRUE (fontIs (look.getPopupMenuFont(), fonts->regular, 14.0f * scale));

        const auto rec =
            guitest::record (80, 24, [&] (juce::Graphics& g) { look.drawButtonText (g, button, false, false); });
        // Without this check the loop below would pass on an empty recording.
        ASSERT_FALSE (rec.texts.empty());
        for (const auto& t : rec.texts)
            EXPECT_TRUE (fontIs (t.font, fonts->regular, 14.0f));
    }

    struct Row
    {
        int boxHeight;
        float fontHeight;
    };
    // The font is 0.85 x the box height, capped at 15. A box of 17 gives 14.45, while 18 would
    // give 15.3 and is held at 15.
    const Row rows[] = { { 10, 8.5f }, { 17, 14.45f }, { 18, 15.0f }, { 40, 15.0f } };
    for (auto r : rows)
    {
        juce::ComboBox box;
        box.setSize (120, r.boxHeight);
        EXPECT_NEAR (look.getComboBoxFont (box).getHeight(), r.fontHeight, 1.0e-4f) << r.boxHeight;

        // The look hands back a new label as a raw pointer, and the caller has to delete it.
        std::unique_ptr<juce::Label> text (look.createComboBoxTextBox (box));
        EXPECT_TRUE (text->getName().isEmpty() && text->getText().isEmpty());
        // The label is laid one pixel inside the box on each side, so 120 becomes 118. After this
        // step it must also carry the combo box font.
        look.positionComboBoxText (box, *text);
        EXPECT_EQ (text->getBounds(), juce::Rectangle<int> (1, 1, 118, r.boxHeight - 2));
        EXPECT_NEAR (text->getFont().getHeight(), r.fontHeight, 1.0e-4f);
    }

    // Combo boxes, labels, button bodies and tick boxes paint nothing.
    juce::ComboBox box;
    box.setSize (100, 20);
    // The label gets a text so that an empty recording means the look draws no label, and not that
    // there was nothing to draw.
    label.setText ("Text", juce::dontSendNotification);
    label.setSize (100, 20);
    const auto rec = guitest::record (100,
                                      30,
                                      [&] (juce::Graphics& g)
                                      {
                                          // All four go into one recording, with the button
                                          // highlighted and down, so a fill or text from any one
                                          // of them fails the check.
                                          look.drawComboBox (g, 100, 20, false, 0, 0, 20, 20, box);
                                          look.drawLabel (g, label);
                                          look.drawButtonBackground (g, button, Colours::red, true, true);
                                          look.drawTickBox (g, button, 0, 0, 20, 20, true, true, false, false);
                                      });
    EXPECT_TRUE (rec.fills.empty() && rec.texts.empty());
}

TEST_F (ContextMenuLook, ButtonTextShadowDisabledAlphaAndEdgeIndents)
{
    LookAndFeelContextMenu look;
    juce::TextButton button ("OK");
    button.setSize (100, 24);

    for (bool enabled : { true, false })
    {
        button.setEnabled (enabled);
        const auto rec =
            guitest::record (100, 24, [&] (juce::Graphics& g) { look.drawButtonText (g, button, false, false); });
        // Two letters drawn twice make four records: 0 and 1 are the shadow, 2 and 3 the text
        // itself.
        ASSERT_EQ (rec.texts.size(), 4u);
        EXPECT_EQ (rec.texts[0].colour.getARGB(), 0x55000000u) << enabled;
        // Disabling halves the alpha of the text, 0xff to 0x80, while the shadow keeps its 0x55.
        EXPECT_EQ (rec.texts[2].colour.getARGB(), enabled ? 0xffffffffu : 0x80ffffffu) << enabled;
    }
    // The loop ends with the button disabled, which would halve the alpha of the colour checked
    // next.
    button.setEnabled (true);

    // The component's own colour wins over the table's, for the state shown.
    button.setColour (juce::TextButton::textColourOnId, Colour (0xff00ff00));
    // The button has to be toggled on for the "on" colour to apply.
    button.setToggleState (true, juce::dontSendNotification);
    auto rec = guitest::record (100, 24, [&] (juce::Graphics& g) { look.drawButtonText (g, button, false, false); });
    ASSERT_EQ (rec.texts.size(), 4u);
    EXPECT_EQ (rec.texts[2].colour, Colour (0xff00ff00));

    // 24 high: corner 12, indents min (8, 2 + 12/2) = 8 free and min (8, 2 + 12/4) = 5 connected,
    // so a connected edge moves the centred text by 1.5 pixels; both edges keep it centred.
    struct Row
    {
        int flags;
        float shift;
    };
    // With the left edge connected the text area runs from 5 to 92 and its centre is 48.5. Free
    // edges give 8 to 92 with centre 50, hence -1.5.
    const Row rows[] = { { juce::Button::ConnectedOnLeft, -1.5f },
                         { juce::Button::ConnectedOnRight, 1.5f },
                         { juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight, 0.0f } };

    button.setConnectedEdges (0);
    // The shifts are measured against the free button, so the checks do not depend on how wide the
    // font draws "OK".
    const float free = textStart (look, button);
    ASSERT_GT (free, 0.0f);
    for (auto r : rows)
    {
        button.setConnectedEdges (r.flags);
        EXPECT_NEAR (textStart (look, button) - free, r.shift, 0.01f) << r.flags;
    }

    // A text too long for the button is fitted between the connected indents of 5.
    button.setButtonText ("Overwrite/Rename Selected User Preset and much more besides");
    // Drawn on a transparent background because the ink helpers judge a pixel by its alpha.
    const auto image = guitest::drawn (
        100, 24, [&] (juce::Graphics& g) { look.drawButtonText (g, button, false, false); }, Colours::transparentBlack);
    // One pixel of slack is allowed at the left. An empty picture gives -1 and fails here, so the
    // check also proves that text was drawn.
    EXPECT_GE (firstInkColumn (image), 5 - 1);
    // Two pixels of slack at the right: ink may reach column 96, and columns 97 to 99 must be
    // clear.
    EXPECT_FALSE (inkRightOf (image, 100 - 5 + 2));
}

TEST_F (ContextMenuLook, ToggleTextAndWidthToFit)
{
    LookAndFeelContextMenu look;
    juce::ToggleButton toggle ("Bypass");
    toggle.setSize (100, 30);

    auto rec = guitest::record (100, 30, [&] (juce::Graphics& g) { look.drawToggleButton (g, toggle, false, false); });
    // Six letters, first as the shadow and then as the text, so record 6 starts the main pass.
    ASSERT_EQ (rec.texts.size(), 12u);
    EXPECT_EQ (rec.texts[0].colour.getARGB(), 0x55000000u);
    EXPECT_EQ (rec.texts[6].colour.getARGB(), 0xffffffffu);
    EXPECT_NEAR (rec.texts[6].font.getHeight(), 13.0f, 1.0e-4f);
    EXPECT_TRUE (rec.fills.empty()) << "no tick box";

    toggle.setColour (juce::ToggleButton::textColourId, Colour (0xffff8000));
    rec = guitest::record (100, 30, [&] (juce::Graphics& g) { look.drawToggleButton (g, toggle, false, false); });
    ASSERT_EQ (rec.texts.size(), 12u);
    EXPECT_EQ (rec.texts[6].colour, Colour (0xffff8000));

    // Disabled (through its parent): shadow and text composited at half opacity.
    auto drawToggle = [&]
    {
        return guitest::drawn (
            100,
            30,
            [&] (juce::Graphics& g) { look.drawToggleButton (g, toggle, false, false); },
            Colours::transparentBlack);
    };
    // Taken before the toggle gets its disabled parent, as the full-strength picture to compare
    // with.
    const auto enabledImage = drawToggle();
    juce::Component parent;
    parent.addAndMakeVisible (toggle);
    parent.setEnabled (false);
    const auto disabledImage = drawToggle();
    // Detached again so that the toggle no longer takes its disabled state from this parent.
    parent.removeChildComponent (&toggle);

    int compared = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x)
        {
            // Faint pixels are skipped because rounding weighs too much in them.
            const auto a = enabledImage.getPixelAt (x, y).getAlpha();
            if (a < 0x40)
                continue;
            ++compared;
            // The two layers must be faded together. At an opaque text pixel that gives 127.5.
            // Halving the 0x55 shadow and the text separately would let the shadow show through
            // and give about 149, well outside the tolerance.
            EXPECT_NEAR (disabledImage.getPixelAt (x, y).getAlpha(), a / 2.0, 2.0) << x << ", " << y;
        }
    // Guards against a picture so empty that the loop compared nothing.
    EXPECT_GT (compared, 20);

    struct Row
    {
        int height;
        float fontHeight;
        int extra;
    };
    // The extra width is the height capped at 24, plus 8: 32 for a height of 30 and 18 for a
    // height of 10. The room beside the text is kept although no tick box is drawn.
    const Row rows[] = { { 30, 13.0f, 24 + 8 }, { 10, 6.0f, 10 + 8 } };
    for (auto r : rows)
    {
        juce::ToggleButton b ("Equal Loudness");
        // The position is not zero and the width is far too large, so the checks can tell that the
        // width changes while position and height stay.
        b.setBounds (7, 9, 300, r.height);
        look.changeToggleButtonWidthToFitText (b);
        // Measured with the default typeface at the row's font height, so this must stay the same
        // kind of font the look measures with. The check below allows one pixel for rounding.
        const int textWidth = (int) std::ceil (juce::Font (r.fontHeight).getStringWidthFloat ("Equal Loudness"));
        EXPECT_EQ (b.getPosition(), juce::Point<int> (7, 9));
        EXPECT_EQ (b.getHeight(), r.height);
        EXPECT_NEAR (b.getWidth(), textWidth + r.extra, 1) << r.height;
    }
}

//==============================================================================
TEST_F (ContextMenuLook, IdealItemSizes)
{
    LookAndFeelContextMenu look;
    const juce::String text ("Instance: Brevasto 1");

    struct Row
    {
        float scale;
        int standard, height;
        float fontHeight;
    };
    // The font is 14 x scale, but no more than standard / 1.3 when a standard height above zero is
    // given; the item is 1.5 x the font, rounded. At scale 1.5 a standard of 20 cuts the font from
    // 21 to 15.38, and the item is 23 high. A standard of 30 would allow 23.08 and changes
    // nothing, while 0 and -1 set no limit.
    const Row rows[] = {
        { 1.0f, 0, 21, 14.0f },         { 1.25f, 0, 26, 17.5f }, { 1.5f, 0, 32, 21.0f },
        { 1.5f, 20, 23, 20.0f / 1.3f }, { 1.0f, 30, 21, 14.0f }, { 1.0f, -1, 21, 14.0f },
    };
    for (auto r : rows)
    {
        SCOPED_TRACE (juce::String (r.scale) + " standard " + juce::String (r.standard));
        look.scale = r.scale;
        int w = 0, h = 0;
        look.getIdealPopupMenuItemSize (text, false, r.standard, w, h);
        EXPECT_EQ (h, r.height);
        // One item height is left free at either side of the text, so a 21 pixel item adds 42 to
        // the text width.
        EXPECT_EQ (w, (int) std::ceil (makeRegularFont (r.fontHeight).getStringWidthFloat (text)) + 2 * r.height);
    }

    for (float scale : threeScales)
    {
        look.scale = scale;
        int w = 0, h = 0;
        // Separators are 50 x 10 at each scale, and the standard height given in the second call
        // does not change that.
        look.getIdealPopupMenuItemSize ({}, true, 0, w, h);
        EXPECT_EQ (juce::Point<int> (w, h), juce::Point<int> (50, 10)) << scale;
        look.getIdealPopupMenuItemSize ({}, true, 20, w, h);
        EXPECT_EQ (juce::Point<int> (w, h), juce::Point<int> (50, 10)) << scale;
    }
}

TEST_F (ContextMenuLook, BackgroundAndSeparatorRows)
{
    LookAndFeelContextMenu look;

    const auto background =
        guitest::record (120, 80, [&] (juce::Graphics& g) { look.drawPopupMenuBackground (g, 120, 80); });
    // A single fill of the whole area also shows that nothing is drawn over the background.
    ASSERT_EQ (background.fills.size(), 1u) << "no frame, no highlight lines";
    EXPECT_EQ (background.fills[0].colour, Colours::white);
    EXPECT_EQ (background.fills[0].bounds, juce::Rectangle<float> (0, 0, 120, 80));

    // A middle grey lets both lines show, since one darkens it and the other lightens it.
    const Colour grey (0xff808080);
    // Grey 0x80 under black at alpha 0x20 comes to about 0x70; under white at 0x10, in the next
    // line, to about 0x88.
    const auto dark = grey.overlaidWith (Colour (0x20000000));
    const auto light = grey.overlaidWith (Colour (0x10ffffff));

    for (float scale : threeScales)
    {
        SCOPED_TRACE (scale);
        look.scale = scale;
        const auto image = guitest::drawn (
            60,
            10,
            [&] (juce::Graphics& g) {
                look.drawPopupMenuItem (g, { 0, 0, 60, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
            },
            grey);

        // Both ends and the middle of the line: with a width of 60 and an inset of 4 it covers
        // columns 4 to 55. The dark row is 4 and the light row 5, and the rows on either side stay
        // untouched.
        for (int x : { 4, 30, 55 })
        {
            EXPECT_TRUE (guitest::near (image.getPixelAt (x, 4), dark))
                << x << guitest::describe (image.getPixelAt (x, 4));
            EXPECT_TRUE (guitest::near (image.getPixelAt (x, 5), light))
                << x << guitest::describe (image.getPixelAt (x, 5));
            EXPECT_EQ (image.getPixelAt (x, 3), grey) << x;
            EXPECT_EQ (image.getPixelAt (x, 6), grey) << x;
        }
        // The columns just outside the inset. They are the same at each scale, so the inset does
        // not grow.
        for (int x : { 3, 56 })
        {
            EXPECT_EQ (image.getPixelAt (x, 4), grey) << x;
            EXPECT_EQ (image.getPixelAt (x, 5), grey) << x;
        }
    }
}

TEST_F (ContextMenuLook, SectionHeaderInsetsFontAndColour)
{
    LookAndFeelContextMenu look;

    struct Row
    {
        float scale;
        int left, narrower;
    };
    // Both insets follow the scale: 4 x scale to the left of the text, and a text width smaller
    // than the area by 8 x scale.
    const Row rows[] = { { 1.0f, 4, 8 }, { 1.25f, 5, 10 }, { 1.5f, 6, 12 } };

    for (auto r : rows)
    {
        SCOPED_TRACE (r.scale);
        look.scale = r.scale;
        // The area starts at 10 and not at 0, so a look that ignored the area's own position would
        // be caught. At scale 1.25 the first glyph belongs at 10 + 5 = 15.
        const juce::Rectangle<int> area (10, 0, 200, 40);

        guitest::Recorded rec;
        auto target = guitest::blankImage (220, 40);
        GlyphPositions context (target, rec);
        {
            juce::Graphics g (context);
            look.drawPopupMenuSectionHeader (g, area, "User Interface Scale");
        }
        ASSERT_FALSE (rec.texts.empty());
        EXPECT_TRUE (fontIs (rec.texts[0].font, fonts->semiBold, 14.0f * r.scale));
        EXPECT_EQ (rec.texts[0].colour, Colours::black);
        EXPECT_NEAR (context.xs.front(), (float) (area.getX() + r.left), 0.01f);

        // A header a little too long for its area is squeezed into the narrower
        // width, above 0.8 of the height (bottom-left).
        const juce::String text ("User Interface Scale");
        const float natural = makeSemiBoldFont (14.0f * r.scale).getStringWidthFloat (text);
        // After the look takes off the narrower margin, the text has 85% of its natural width, so
        // it must be squeezed to fit.
        const juce::Rectangle<int> tight (10, 0, (int) (natural * 0.85f) + r.narrower, 40);
        // The picture reaches 20 pixels past the area so that overrunning text would be seen and
        // not cut off.
        const auto image = guitest::drawn (
            tight.getRight() + 20,
            40,
            [&] (juce::Graphics& g) { look.drawPopupMenuSectionHeader (g, tight, text); },
            Colours::transparentBlack);
        // The right end of the text area: its start plus the reduced width. At scale 1 that is 10
        // + 4 + width - 8.
        const int right = tight.getX() + r.left + tight.getWidth() - r.narrower;
        EXPECT_FALSE (inkRightOf (image, right + 1));
        // Ink close to the right end proves that the text fills the width it has, so the check
        // before it is not passed by a text that is merely short.
        EXPECT_TRUE (inkRightOf (image, right - 3));
        // 0.8 x 40 is 32, so with one row of slack the rows from 33 down must be empty.
        EXPECT_FALSE (inkBelow (image, (int) (40 * 0.8f) + 1));
        // The text stands on the bottom of its area, so its baseline is the descent above row 32.
        // Ink from two rows above the baseline shows that the text was not placed higher up.
        const int baseline = (int) (40 * 0.8f) - (int) makeSemiBoldFont (14.0f * r.scale).getDescent();
        EXPECT_TRUE (inkBelow (image, baseline - 2));
    }
}

TEST_F (ContextMenuLook, InactiveAndHighlightedItems)
{
    LookAndFeelContextMenu look;
    look.scale = 1.25f;
    const juce::Rectangle<int> area (0, 0, 160, 26);

    // Inactive: the alpha is replaced by 0x4c, whatever the item colour's alpha; the tick too.
    const Colour red (0xffff0000), faintRed (0x80ff0000);
    // The cast gives the list one element type, which could not be deduced from a bare null
    // pointer. Null stands for an item without its own colour, and the text is then black.
    for (const Colour* colour : { static_cast<const Colour*> (nullptr), &red, &faintRed })
    {
        const auto rec = guitest::record (
            160,
            26,
            [&] (juce::Graphics& g)
            { look.drawPopupMenuItem (g, area, false, false, false, true, false, "Item", "Ctrl+C", nullptr, colour); });
        ASSERT_FALSE (rec.texts.empty());
        ASSERT_FALSE (rec.fills.empty());
        // The colour without its alpha, to be joined with the fixed 0x4c. For the half transparent
        // red a multiplied alpha would be about 0x26, so that case tells replacing from
        // multiplying.
        const auto rgb = (colour != nullptr ? *colour : Colours::black).getARGB() & 0xffffffu;
        for (const auto& t : rec.texts)
            EXPECT_EQ (t.colour.getARGB(), 0x4c000000u | rgb);
        // The tick is the last fill of the item, so it is looked up from the back.
        EXPECT_EQ (rec.fills.back().colour.getARGB(), 0x4c000000u | rgb) << "tick";
    }

    // Highlighted: the area less one pixel in light grey, black text despite the item colour.
    const auto rec = guitest::record (
        160,
        26,
        [&] (juce::Graphics& g)
        { look.drawPopupMenuItem (g, area, false, true, true, false, false, "Item", {}, nullptr, &red); });
    ASSERT_FALSE (rec.fills.empty());
    // The highlight must be the first fill, so that it lies beneath the text.
    EXPECT_EQ (rec.fills[0].colour.getARGB(), 0xffe0e0e0u);
    EXPECT_EQ (rec.fills[0].bounds, area.reduced (1).toFloat());
    ASSERT_FALSE (rec.texts.empty());
    for (const auto& t : rec.texts)
        EXPECT_EQ (t.colour, Colours::black);

    // Drawn again without text, so that nothing but the highlight can colour the pixels probed
    // below.
    const auto image = guitest::drawn (
        160,
        26,
        [&] (juce::Graphics& g)
        { look.drawPopupMenuItem (g, area, false, true, true, false, false, {}, {}, nullptr, &red); },
        Colours::white);
    // The outermost corners keep the white background, while the pixels one step further in belong
    // to the highlight, which spans 1 to 158 across and 1 to 24 down.
    EXPECT_EQ (image.getPixelAt (0, 0), Colours::white);
    EXPECT_EQ (image.getPixelAt (159, 25), Colours::white);
    EXPECT_EQ (image.getPixelAt (1, 1), Colour (0xffe0e0e0));
    EXPECT_EQ (image.getPixelAt (158, 24), Colour (0xffe0e0e0));
}

TEST_F (ContextMenuLook, ItemFontFollowsTheItemHeight)
{
    LookAndFeelContextMenu look;

    struct Row
    {
        float scale;
        int areaHeight;
        float textHeight;
    };
    // The text height is the smaller of 14 x scale and the area height / 1.3. A height of 16 gives
    // 12.3 in place of 21, while 30 and 32 leave room for the full 14 and 21.
    const Row rows[] = { { 1.5f, 16, 16.0f / 1.3f }, { 1.0f, 30, 14.0f }, { 1.5f, 32, 21.0f } };

    for (auto r : rows)
    {
        SCOPED_TRACE (juce::String (r.scale) + " in " + juce::String (r.areaHeight));
        look.scale = r.scale;

        const auto rec = guitest::record (240,
                                          r.areaHeight,
                                          [&] (juce::Graphics& g)
                                          {
                                              look.drawPopupMenuItem (g,
                                                                      { 0, 0, 240, r.areaHeight },
                                                                      false,
                                                                      true,
                                                                      false,
                                                                      false,
                                                                      false,
                                                                      "Copy",
                                                                      "Ctrl+C",
                                                                      nullptr,
                                                                      nullptr);
                                          });
        // Four letters of "Copy" and then six characters of "Ctrl+C", drawn once each. The index
        // ranges below rest on this order and count.
        ASSERT_EQ (rec.texts.size(), 10u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_TRUE (fontIs (rec.texts[i].font, fonts->regular, r.textHeight));
        // The shortcut is smaller and slightly narrowed: for a text of 14 pixels its font is 10.5
        // high at 0.95 of the normal width.
        for (size_t i = 4; i < 10; ++i)
        {
            EXPECT_TRUE (fontIs (rec.texts[i].font, fonts->regular, 0.75f * r.textHeight));
            EXPECT_FLOAT_EQ (rec.texts[i].font.getHorizontalScale(), 0.95f);
        }
    }
}

TEST_F (ContextMenuLook, ScrollArrowIsTheStandardOneInBlack)
{
    LookAndFeelContextMenu look;
    // A scale other than 1, with the expected sizes below taken from the 100 x 20 area alone.
    look.scale = 1.5f;
    const auto rec =
        guitest::record (100, 20, [&] (juce::Graphics& g) { look.drawPopupMenuUpDownArrow (g, 100, 20, false); });
    // First the gradient behind the arrow, one pixel inside the area, then the arrow itself.
    ASSERT_EQ (rec.fills.size(), 2u);
    EXPECT_TRUE (rec.fills[0].gradient);
    EXPECT_EQ (rec.fills[0].colour, Colours::white);
    EXPECT_EQ (rec.fills[0].bounds, juce::Rectangle<float> (1, 1, 98, 18));
    EXPECT_EQ (rec.fills[1].colour.getARGB(), 0x7f000000u);
    // The arrow's half width is 0.3 x the height of 20, so it spans 6 pixels to either side of the
    // centre at 50, and runs from 0.3 to 0.6 of the height.
    EXPECT_EQ (rec.fills[1].bounds, juce::Rectangle<float> (44, 6, 12, 6));
}

//==============================================================================
TEST_F (ContextMenuLook, TooltipSizeFontAndWidthAtEveryScale)
{
    LookAndFeelContextMenu look;
    // Long enough to need more than one line within the width limit of 200.
    const juce::String tip ("Opens the list of presets and the commands that store, copy and share them");

    for (float scale : threeScales)
    {
        SCOPED_TRACE (scale);
        look.scale = scale;

        // A static function that is given no scale, so the layout has to come out the same in each
        // round.
        const auto layout = LookAndFeelContextMenu::layoutTooltipText (tip, Colours::black);
        EXPECT_LE (layout.getWidth(), 200.0f);
        EXPECT_GT (layout.getNumLines(), 1);
        ASSERT_GT (layout.getNumLines(), 0);
        // This and the line before it stop the test ahead of reading the first run of the first
        // line, which may not exist in an empty layout.
        ASSERT_GT (layout.getLine (0).runs.size(), 0);
        EXPECT_TRUE (fontIs (layout.getLine (0).runs[0]->font, fonts->regular, 14.0f));

        const auto bounds = look.getTooltipBounds (tip, { 100, 100 }, { 0, 0, 1000, 1000 });
        // Three pixels of margin on each side of the text, with the fraction of the sum cut off
        // and not rounded.
        EXPECT_EQ (bounds.getWidth(), (int) (layout.getWidth() + 6.0f));
        EXPECT_EQ (bounds.getHeight(), (int) (layout.getHeight() + 6.0f));

        const int w = bounds.getWidth(), h = bounds.getHeight();
        // Drawn at exactly the size the look asked for, as the text is laid out for that box.
        const auto rec = guitest::record (w, h, [&] (juce::Graphics& g) { look.drawTooltip (g, tip, w, h); });
        ASSERT_FALSE (rec.fills.empty());
        EXPECT_EQ (rec.fills[0].colour, Colours::white);
        EXPECT_EQ (rec.fills[0].bounds, juce::Rectangle<float> (0, 0, (float) w, (float) h));
        ASSERT_FALSE (rec.texts.empty());
        for (const auto& t : rec.texts)
        {
            EXPECT_EQ (t.colour, Colours::black);
            EXPECT_TRUE (fontIs (t.font, fonts->regular, 14.0f));
        }
    }

    // The lines are centred: the margins left and right of the text match.
    look.scale = 1.0f;
    // With an empty parent area the tooltip is not moved, and here its size is what counts.
    const auto bounds = look.getTooltipBounds ("Undo", {}, {});
    const int w = bounds.getWidth(), h = bounds.getHeight();
    const auto image = guitest::drawn (w, h, [&] (juce::Graphics& g) { look.drawTooltip (g, "Undo", w, h); });
    // The starting values are crossed over, so a picture without dark pixels leaves right below
    // left and fails the check after the loop.
    int left = w, right = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (guitest::brightness (image, x, y) < 128.0f)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
            }
    ASSERT_GE (right, left);
    EXPECT_EQ (image.getPixelAt (0, 0), Colours::white);
    // The left margin is the first dark column, and the right margin is what remains after the
    // last one. Both are whole numbers, so the tolerance lets them differ by one pixel.
    EXPECT_NEAR (left, w - 1 - right, 1.5);
}

TEST_F (ContextMenuLook, TooltipOpensBelowRightOfThePointerInsideTheParent)
{
    LookAndFeelContextMenu look;
    const juce::String tip ("Undo");
    // The size depends on the font, so it is measured first and the expected positions below are
    // built from it.
    const auto size = look.getTooltipBounds (tip, {}, {});
    const int w = size.getWidth(), h = size.getHeight();
    // The margins alone account for 6 pixels, so a larger size means that the text was measured
    // too.
    ASSERT_GT (w, 6);
    ASSERT_GT (h, 6);

    struct Row
    {
        juce::Point<int> pointer;
        juce::Rectangle<int> parent;
        juce::Point<int> expected;
    };
    // The tooltip opens 10 pixels right of and below the pointer and is then pushed back inside
    // the parent. With the parent at (50, 60) and 400 x 300 in size, the limits are 450 and 360.
    const Row rows[] = {
        { { 100, 100 }, { 0, 0, 400, 300 }, { 110, 110 } }, // room enough
        { { 395, 100 }, { 0, 0, 400, 300 }, { 400 - w, 110 } }, // at the right edge
        { { 100, 295 }, { 0, 0, 400, 300 }, { 110, 300 - h } }, // at the bottom edge
        { { 399, 299 }, { 0, 0, 400, 300 }, { 400 - w, 300 - h } }, // in the corner
        { { 0, 0 }, { 50, 60, 400, 300 }, { 50, 60 } }, // above and left of the area
        { { 500, 500 }, { 50, 60, 400, 300 }, { 450 - w, 360 - h } }, // below and right of it
        { { 10, 10 }, { 0, 0, 5, 5 }, { 0, 0 } }, // wider than the area: kept at its top left
        { { 700, 800 }, {}, { 710, 810 } }, // no area: not moved
    };
    for (const auto& r : rows)
    {
        const auto bounds = look.getTooltipBounds (tip, r.pointer, r.parent);
        EXPECT_EQ (bounds.getPosition(), r.expected) << r.pointer.toString() << " in " << r.parent.toString();
        // The tooltip is moved but never resized, not even for the 5 x 5 parent it cannot fit
        // into.
        EXPECT_EQ (bounds.getWidth(), w);
        EXPECT_EQ (bounds.getHeight(), h);
    }
}

//==============================================================================
TEST_F (ContextMenuLook, PresetBoxGivesItsScaleToItsMenuLookWhenLaidOut)
{
    PresetComboBoxWithLook<LookAndFeelContextMenu> box;
    box.scale = 1.5f;
    // Setting the scale on the box does not reach the menu look at once; it arrives with the next
    // layout.
    EXPECT_EQ (box.menuLookAndFeel.scale, 1.0f);
    box.setBounds (0, 0, 200, 30);
    EXPECT_EQ (box.menuLookAndFeel.scale, 1.5f);
    box.scale = 1.25f;
    // The size differs from the first one on purpose, because JUCE lays a component out again only
    // when its size changes.
    box.setBounds (0, 0, 250, 38);
    EXPECT_EQ (box.menuLookAndFeel.scale, 1.25f);
}

TEST_F (ContextMenuLook, MenuPicturesAtTheThreeScales)
{
    enum Kind
    {
        header,
        item,
        separator
    };
    struct Entry
    {
        Kind kind;
        const char* text;
        const char* shortcut;
        bool active, ticked, highlighted;
    };
    // The order matters: the highlight check further down counts the seven rows ahead of "Copy
    // State", the one highlighted entry.
    const Entry entries[] = {
        { header, "User Interface Scale", "", true, false, false },
        { item, "100%", "", true, false, false },
        { item, "125%", "", true, true, false },
        { item, "150%", "", true, false, false },
        { separator, "", "", true, false, false },
        { item, "Instance: Brevasto CE 1", "", true, false, false },
        { item, "Reset to Original State", "", false, false, false },
        { item, "Copy State", "Ctrl+C", true, false, true },
        { item, "Paste State", "Ctrl+V", true, false, false },
    };

    for (float scale : threeScales)
    {
        LookAndFeelContextMenu look;
        look.scale = scale;

        int width = 0, height = 0;
        // Kept from the measuring pass so that the drawing pass places each row with the same
        // height.
        std::vector<int> heights;
        for (const auto& e : entries)
        {
            int w = 0, h = 0;
            // The standard height of -1 sets no limit, so the scale alone decides the font.
            look.getIdealPopupMenuItemSize (e.text, e.kind == separator, -1, w, h);
            if (e.kind == header)
                h += h / 2; // as the framework sizes section headers
            // The shortcut needs its own width plus a gap of one item height. Measured in the full
            // menu font, it gets more room than its smaller drawn text takes.
            if (*e.shortcut != 0)
                w += (int) std::ceil (look.getPopupMenuFont().getStringWidthFloat (e.shortcut)) + h;
            // The menu is as wide as its widest entry, and its height is the sum of the rows.
            width = juce::jmax (width, w);
            heights.push_back (h);
            height += h;
        }

        const auto image = guitest::drawn (width,
                                           height,
                                           [&] (juce::Graphics& g)
                                           {
                                               // The background must be drawn first because it
                                               // fills the whole picture.
                                               look.drawPopupMenuBackground (g, width, height);
                                               int y = 0;
                                               for (size_t i = 0; i < std::size (entries); ++i)
                                               {
                                                   const auto& e = entries[i];
                                                   const juce::Rectangle<int> r (0, y, width, heights[i]);
                                                   if (e.kind == header)
                                                       look.drawPopupMenuSectionHeader (g, r, e.text);
                                                   else
                                                       look.drawPopupMenuItem (g,
                                                                               r,
                                                                               e.kind == separator,
                                                                               e.active,
                                                                               e.highlighted,
                                                                               e.ticked,
                                                                               false,
                                                                               e.text,
                                                                               e.shortcut,
                                                                               nullptr,
                                                                               nullptr);
                                                   // Runs for headers, items and separators alike, so
                                                   // that each row starts where the one before it ends.
                                                   y += heights[i];
                                               }
                                           });

        // White menu with dark text and a light grey highlight.
        EXPECT_EQ (image.getPixelAt (width - 2, 1), Colours::white);
        const int highlightY = heights[0] + heights[1] + heights[2] + heights[3] + heights[4] + heights[5] + heights[6];
        // One pixel in and one down, since the highlight leaves a rim of one pixel around it.
        EXPECT_EQ (image.getPixelAt (1, highlightY + 1), Colour (0xffe0e0e0));
        // A loose lower bound that shows text was drawn at all, without depending on the exact
        // glyph shapes.
        EXPECT_GT (darkPixels (image), 100);

        // The scale as a percentage keeps the three pictures apart: 1.25 gives "context-menu-125".
        const auto name = "context-menu-" + juce::String (juce::roundToInt (scale * 100.0f));
        guitest::saveArtefact (image, name);
        EXPECT_TRUE (guitest::artefactsFolder().getChildFile (name + ".png").existsAsFile()) << name;
    }
}
