// The check-box and symbol variants of the overlay look: their colours, where
// the tick glyph and the icon texts land (against the same glyphs drawn by
// hand), their sizes by scale, the disabled states, and pictures.

#include "platform/GuiTestSupport.h"
#include "lookandfeel/LookAndFeelOverlayCheckbox.h"
#include "lookandfeel/LookAndFeelOverlaySymbol.h"
#include "lookandfeel/LooksTestSupport.h"
#include "controls/IconGlyph.h"

#include <vector>

namespace
{
using namespace juce;

/** One glyph as the renderer received it. */
struct Glyph
{
    int number;
    Colour colour;
    float height;
    bool iconFont;
    Point<float> at; // the glyph transform's translation
};

/** A software renderer that keeps every glyph with its colour, font and position. */
class GlyphRecorder : public LowLevelGraphicsSoftwareRenderer
{
public:
    // Keeps a reference to the caller's vector, so the vector has to be created before the
    // recorder and outlive it, as it does in glyphsOf().
    GlyphRecorder (const Image& target, std::vector<Glyph>& out)
        : LowLevelGraphicsSoftwareRenderer (target), glyphs (out)
    {
    }

    // drawGlyph() is not told the colour, so the latest fill is remembered here. The base class
    // still gets the call, as it needs the fill to paint the image.
    void setFill (const FillType& f) override
    {
        colour = f.colour;
        LowLevelGraphicsSoftwareRenderer::setFill (f);
    }

    // Appends one entry per call, so the vector keeps the drawing order. An origin set with
    // Graphics::setOrigin() lives in the renderer's state and is not part of the translation
    // recorded here.
    void drawGlyph (int glyphNumber, const AffineTransform& t) override
    {
        const auto font = getFont();
        // The braces fill Glyph by position, so this order has to follow the struct's fields. A
        // font counts as the icon font when it holds the same typeface object that
        // iconGlyphTypeface() returns.
        glyphs.push_back ({ glyphNumber,
                            colour,
                            font.getHeight(),
                            font.getTypefacePtr() == iconGlyphTypeface(),
                            { t.getTranslationX(), t.getTranslationY() } });
        LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
    }

private:
    std::vector<Glyph>& glyphs;
    Colour colour;
};

// Runs the paint function against a recorder on a throwaway image. Expected and actual drawings
// both go through here, so they share the origin and the starting state and can be compared
// directly.
std::vector<Glyph> glyphsOf (const std::function<void (Graphics&)>& paint)
{
    std::vector<Glyph> glyphs;
    auto image = guitest::blankImage (120, 120);
    GlyphRecorder context (image, glyphs);
    Graphics g (context);
    g.setOrigin ({ 40, 40 }); // room for the tick's grown rectangle left of and above the box
    paint (g);
    return glyphs;
}

// Compares the lists by index, so drawing order counts as well. Colours must be equal, heights
// equal to within float rounding, and positions within 0.001 pixel. The icon font is checked on
// the drawn list alone.
void expectSameGlyphs (const std::vector<Glyph>& got, const std::vector<Glyph>& want, const String& what)
{
    // Has to stop on a mismatch, because the loop indexes both vectors by the size of got. It
    // returns from this helper, not from the calling test.
    ASSERT_EQ (got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
    {
        SCOPED_TRACE (what + " glyph " + String ((int) i));
        EXPECT_EQ (got[i].number, want[i].number);
        EXPECT_EQ (got[i].colour, want[i].colour) << guitest::describe (got[i].colour);
        EXPECT_FLOAT_EQ (got[i].height, want[i].height);
        EXPECT_TRUE (got[i].iconFont);
        EXPECT_NEAR (got[i].at.x, want[i].at.x, 1.0e-3);
        EXPECT_NEAR (got[i].at.y, want[i].at.y, 1.0e-3);
    }
}

/** The icon texts of the banner and the settings dialog. */
String glyph (juce_wchar c) { return String::charToString (c); }

class CheckboxLook : public looktest::LooksTest
{
};

class SymbolLook : public looktest::LooksTest
{
};
} // namespace

//==============================================================================
TEST_F (CheckboxLook, ColoursOverTheOverlayTable)
{
    LookAndFeelOverlay overlay;
    LookAndFeelOverlayCheckbox checkbox;
    LookAndFeelOverlaySymbol symbol;

    // id, overlay value, check-box value
    const std::tuple<int, uint32, uint32> rows[] = {
        { TextButton::buttonColourId, 0xff111111, 0xffffffff },
        { TextButton::buttonOnColourId, 0xff111111, 0xffffffff },
        { TextEditor::backgroundColourId, 0xfff2f2f2, 0xffe3e3e3 },
        { TextEditor::textColourId, 0xff222222, 0xff111111 },
        { TextEditor::highlightedTextColourId, 0xff000000, 0xff111111 },
        { TextEditor::shadowColourId, 0x30000000, 0x50000000 },
        { CaretComponent::caretColourId, 0xff000000, 0xff111111 },
        { Label::textColourId, 0xff000000, 0xff111111 },
        { Slider::thumbColourId, 0x00000000, 0xffffffff },
        { Slider::trackColourId, 0x00ffffff, 0x7fffffff },
        { Slider::rotarySliderOutlineColourId, 0x00000000, 0x66000000 },
        { Slider::textBoxHighlightColourId, 0x00000000, 0x20000000 },
        { AlertWindow::textColourId, 0xff111111, 0xff000000 },
        { AlertWindow::outlineColourId, 0xffffffff, 0xff666666 },
        // unchanged, among them ids the check-box table does not name
        { TextButton::textColourOffId, 0xff111111, 0xff111111 },
        { ToggleButton::textColourId, 0xff000000, 0xff000000 },
        { Label::textWhenEditingColourId, 0xff000000, 0xff000000 },
        { PopupMenu::backgroundColourId, 0xff383838, 0xff383838 },
        { FileChooserDialogBox::titleTextColourId, 0xff000000, 0xff000000 },
        { 0x1005000 /* midi white note */, 0xffffffff, 0xffffffff },
        { 0x1004500 /* code editor background */, 0xffffffff, 0xffffffff },
    };

    // Full ARGB values are compared, so a change of alpha alone counts: the slider track goes from
    // 0x00ffffff to 0x7fffffff, the same white from invisible to half opaque.
    for (auto [id, overlayValue, checkboxValue] : rows)
    {
        SCOPED_TRACE (String::toHexString (id));
        EXPECT_EQ (overlay.findColour (id).getARGB(), overlayValue);
        EXPECT_EQ (checkbox.findColour (id).getARGB(), checkboxValue);
        EXPECT_EQ (symbol.findColour (id).getARGB(), overlayValue); // the symbol look has the overlay's colours
    }

    EXPECT_EQ (checkbox.scale, 1.0f);
    EXPECT_EQ (symbol.scale, 1.0f);
}

TEST_F (CheckboxLook, TickGlyphsLandOnTheGrownBoxAtEachScale)
{
    // The box the overlay's toggle passes at each scale, and by hand: the
    // rectangle (box at y + 3 grown by 10 x scale) the shadow and the tick are
    // centred in, and their height.
    struct Row
    {
        float scale;
        Rectangle<float> box, shadow, tick;
        float height;
    };
    // At 1.25 the box is 18.75 wide at (0, 2). Three pixels lower it is at y = 5, and growing it
    // by 12.5 on each side gives (-12.5, -7.5) and a side of 18.75 + 25 = 43.75. The shadow's
    // rectangle is that one moved by (2, -1), the tick's by (1, -2). These moves do not grow with
    // the scale, while the glyph height does: 13 x 1.25 = 16.25.
    const Row rows[] = {
        { 1.0f, { 0, 2, 15, 15 }, { -8, -6, 35, 35 }, { -9, -7, 35, 35 }, 13.0f },
        { 1.25f,
          { 0, 2, 18.75f, 18.75f },
          { -10.5f, -8.5f, 43.75f, 43.75f },
          { -11.5f, -9.5f, 43.75f, 43.75f },
          16.25f },
        { 1.5f, { 0, 2, 22.5f, 22.5f }, { -13, -11, 52.5f, 52.5f }, { -14, -12, 52.5f, 52.5f }, 19.5f },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.scale);
        LookAndFeelOverlayCheckbox look;
        look.scale = r.scale;
        ToggleButton t;

        // Each call paints into a new recorder. The box's body is painted too but adds no glyph,
        // so the list holds just the shadow and the tick.
        auto tickBox = [&] (bool ticked)
        {
            return glyphsOf (
                [&] (Graphics& g)
                {
                    look.drawTickBox (g,
                                      t,
                                      r.box.getX(),
                                      r.box.getY(),
                                      r.box.getWidth(),
                                      r.box.getHeight(),
                                      ticked,
                                      true,
                                      false,
                                      false);
                });
        };

        // The translucent shadow comes first and the black tick over it, one pixel up and to the
        // left. The look has to draw them in this order too, since the lists are compared by
        // index.
        const auto want = glyphsOf (
            [&] (Graphics& g)
            {
                g.setColour (Colour (0x22000000));
                drawIconGlyph (g, 0xf00c, r.height, r.shadow);
                g.setColour (Colours::black);
                drawIconGlyph (g, 0xf00c, r.height, r.tick);
            });

        // Without this, an icon font that drew nothing would give two empty lists that compare as
        // equal.
        ASSERT_EQ (want.size(), 2u);
        expectSameGlyphs (tickBox (true), want, "ticked");
        EXPECT_TRUE (tickBox (false).empty());
    }
}

TEST_F (CheckboxLook, BoxIsTheButtonBodyThreePixelsLowerEnabledAsTheComponentIs)
{
    LookAndFeelOverlayCheckbox look;
    LookAndFeelOverlay reference;
    Component parent;
    ToggleButton t;
    // The toggle need not be visible, as the look is called directly. It needs the parent because
    // Component::isEnabled() is true only when the parents are enabled too.
    parent.addChildComponent (t);

    // enabled parent, highlighted, down -> what the body is drawn with
    const std::tuple<bool, bool, bool> rows[] = {
        { true, false, false }, { true, true, false }, { true, false, true }, { false, true, false }
    };

    for (auto [parentEnabled, highlighted, down] : rows)
    {
        SCOPED_TRACE (String ((int) parentEnabled) + String ((int) highlighted) + String ((int) down));
        parent.setEnabled (parentEnabled);

        // The isEnabled argument says true; the disabled parent wins.
        const auto got = guitest::drawn (
            30, 30, [&] (Graphics& g) { look.drawTickBox (g, t, 2, 2, 15, 15, false, true, highlighted, down); });
        // A box passed at y = 2 has to come out as the overlay's button body at y = 5 in the same
        // size. It is drawn unticked, so the body alone is compared, with no tolerance for pixel
        // differences.
        const auto want = guitest::drawn (
            30,
            30,
            [&] (Graphics& g) { reference.drawButtonShape (g, 2, 5, 15, 15, highlighted, down, parentEnabled); });
        EXPECT_EQ (looktest::differingPixels (got, want, 0), 0);
    }
}

TEST_F (CheckboxLook, ToggleShowsTheTickOnlyWhenOnAndPictures)
{
    const float scales[] = { 1.0f, 1.25f, 1.5f };

    for (float s : scales)
    {
        SCOPED_TRACE (s);
        LookAndFeelOverlayCheckbox look;
        look.scale = s;
        Component parent;
        parent.setSize (300, 60);
        ToggleButton t ("Check for updates (once per day)");
        t.setBounds (0, 0, 300, (int) (24 * s));
        parent.addAndMakeVisible (t);
        t.setLookAndFeel (&look);

        // Counts dark pixels in a strip at the left edge, 17, 20 and 24 pixels wide at the three
        // scales: 18.75 and 22.5 are cut to 18 and 22 before 2 is added. Dark label text reaching
        // into the strip would break the counts of 0 below.
        auto darkInBox = [&] (const Image& image)
        {
            int n = 0;
            for (int y = 0; y < t.getHeight(); ++y)
                for (int x = 0; x < (int) (15 * s) + 2; ++x)
                    n += image.getPixelAt (x, y).getBrightness() < 0.3f ? 1 : 0;
            return n;
        };

        const auto light = Colour (0xffeeeeee);
        const auto off = guitest::snapshot (t, light);
        t.setToggleState (true, dontSendNotification);
        const auto on = guitest::snapshot (t, light);
        // Disabling the parent leaves the toggle on, so the third picture shows a ticked box in
        // the disabled state.
        parent.setEnabled (false);
        const auto disabled = guitest::snapshot (t, light);

        EXPECT_EQ (darkInBox (off), 0);
        EXPECT_GT (darkInBox (on), 4);
        EXPECT_EQ (darkInBox (disabled), 0); // half opacity: the tick is grey

        const auto name = "checkbox_" + String (roundToInt (s * 100));
        guitest::saveArtefact (off, name + "_off");
        guitest::saveArtefact (on, name + "_on");
        guitest::saveArtefact (disabled, name + "_on_disabled");
        t.setLookAndFeel (nullptr);
    }
}

//==============================================================================
TEST_F (SymbolLook, ButtonGlyphIndentsAndCopies)
{
    LookAndFeelOverlaySymbol look;
    look.scale = 1.25f;

    // height, down -> the white copy's rectangle y; the text lies one higher
    struct Row
    {
        int height;
        bool down;
        int y, textHeight;
    };
    // The indent above and below is 3 pixels at heights 10 and 11, and 4 at 12 and 30. The text
    // height is the button's less two indents: 30 - 8 = 22. A pressed button moves the text down
    // by one and keeps its height, so at height 30 the y is 4 + 1 = 5.
    const Row rows[] = {
        { 10, false, 3, 4 }, { 10, true, 4, 4 }, { 11, false, 3, 5 }, { 12, false, 4, 4 }, { 30, true, 5, 22 }
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (String (r.height) + (r.down ? " down" : ""));
        TextButton b (glyph (0xf07c));
        b.setSize (30, r.height);
        b.setLookAndFeel (&look);

        const auto font = LookAndFeelOverlaySymbol::iconFont (11.0f * 1.25f);
        // The white copy is drawn first and the dark text one pixel above it, so the white shows
        // along the glyph's lower edges.
        const auto want = glyphsOf (
            [&] (Graphics& g)
            {
                g.setFont (font);
                g.setColour (Colours::white);
                g.drawFittedText (b.getButtonText(), 1, r.y, 28, r.textHeight, Justification::centred, 2, 0.0f);
                g.setColour (Colour (0xff111111));
                g.drawFittedText (b.getButtonText(), 1, r.y - 1, 28, r.textHeight, Justification::centred, 2, 0.0f);
            });
        ASSERT_EQ (want.size(), 2u);
        expectSameGlyphs (glyphsOf ([&] (Graphics& g) { look.drawButtonText (g, b, false, r.down); }), want, "button");
        b.setLookAndFeel (nullptr);
    }
}

TEST_F (SymbolLook, ButtonTextColoursStateAndDisabled)
{
    LookAndFeelOverlaySymbol look;
    Component parent;
    TextButton b (glyph (0xf1f8));
    b.setSize (24, 22);
    parent.addAndMakeVisible (b);
    b.setLookAndFeel (&look);

    // Gives the colours in drawing order: entry 0 is the white copy, entry 1 the text itself.
    auto colours = [&]
    {
        const auto glyphs = glyphsOf ([&] (Graphics& g) { look.drawButtonText (g, b, false, false); });
        std::vector<uint32> argb;
        for (auto& gl : glyphs)
            argb.push_back (gl.colour.getARGB());
        return argb;
    };

    EXPECT_EQ (colours(), (std::vector<uint32> { 0xffffffff, 0xff111111 }));

    parent.setEnabled (false);
    // Disabling halves the text's alpha, 0xff to 0x80, and leaves the white copy opaque.
    EXPECT_EQ (colours(), (std::vector<uint32> { 0xffffffff, 0x80111111 }));
    parent.setEnabled (true);

    // A colour set on the button wins; the on colour follows the toggle state.
    b.setColour (TextButton::textColourOffId, Colour (0xffcc0000));
    b.setColour (TextButton::textColourOnId, Colour (0x660000cc));
    EXPECT_EQ (colours(), (std::vector<uint32> { 0xffffffff, 0xffcc0000 }));
    b.setToggleState (true, dontSendNotification);
    EXPECT_EQ (colours(), (std::vector<uint32> { 0xffffffff, 0x660000cc }));
    b.setEnabled (false);
    // Here the button itself is disabled instead of its parent. The halving applies to the alpha
    // the colour already has: 0x66 is 102, and half of that is 51, or 0x33.
    EXPECT_EQ (colours(), (std::vector<uint32> { 0xffffffff, 0x330000cc }));

    b.setLookAndFeel (nullptr);
}

TEST_F (SymbolLook, ToggleGlyphOnceSmallerForArrowsAndCarets)
{
    LookAndFeelOverlaySymbol look;
    look.scale = 1.5f;
    Component parent;
    ToggleButton t;
    t.setSize (30, 10);
    parent.addAndMakeVisible (t);
    t.setLookAndFeel (&look);

    // text -> glyph height at 1.5
    const std::pair<String, float> rows[] = {
        { glyph (0xf0d7), 15.0f },
        { glyph (0xf0d8), 15.0f },
        { glyph (0xf060), 15.0f },
        { glyph (0xf063), 15.0f },
        { glyph (0xf00d), 16.5f },
        { glyph (0xf0d8) + "x", 16.5f },
        { glyph (0xf0d8) + glyph (0xf0d8), 16.5f },
    };

    // A single arrow or caret is drawn at 10 x 1.5 = 15, other text at 11 x 1.5 = 16.5. The last
    // two rows start with a caret but have two characters and get the larger size, so the choice
    // depends on the whole text, not on its first character.
    for (const auto& [text, height] : rows)
    {
        SCOPED_TRACE (text.length());
        t.setButtonText (text);
        // Highlighted and down are both true, yet the expected y stays 3. A push button of this
        // height moves its text down by one when pressed; the toggle's glyph stays where it is.
        const auto got = glyphsOf ([&] (Graphics& g) { look.drawToggleButton (g, t, true, true); });

        // Drawn once, at y = yIndent 3 for a 10-pixel toggle, in the text colour.
        const auto want = glyphsOf (
            [&] (Graphics& g)
            {
                g.setFont (LookAndFeelOverlaySymbol::iconFont (height));
                g.setColour (Colour (0xff111111));
                g.drawFittedText (text, 1, 3, 28, 4, Justification::centred, 2, 0.0f);
            });
        expectSameGlyphs (got, want, "toggle");
    }

    // Disabled: the same single glyph at half alpha; on: the on colour.
    t.setButtonText (glyph (0xf00d));
    parent.setEnabled (false);
    auto got = glyphsOf ([&] (Graphics& g) { look.drawToggleButton (g, t, false, false); });
    ASSERT_EQ (got.size(), 1u);
    EXPECT_EQ (got[0].colour.getARGB(), 0x80111111u);

    parent.setEnabled (true);
    // The toggle takes its on colour from the TextButton id. The parent had to be enabled again
    // before this, or the colour would come out at half alpha.
    t.setColour (TextButton::textColourOnId, Colour (0xff00aa00));
    t.setToggleState (true, dontSendNotification);
    got = glyphsOf ([&] (Graphics& g) { look.drawToggleButton (g, t, false, false); });
    ASSERT_EQ (got.size(), 1u);
    EXPECT_EQ (got[0].colour.getARGB(), 0xff00aa00u);
    t.setLookAndFeel (nullptr);
}

TEST_F (SymbolLook, PicturesOfTheIconButtons)
{
    const juce_wchar icons[] = { 0xf1f8, 0xf07c, 0xf0ac, 0xf09a, 0xf099 };
    const float scales[] = { 1.0f, 1.25f, 1.5f };

    for (float s : scales)
    {
        LookAndFeelOverlaySymbol look;
        look.scale = s;
        // Gives 24, 30 or 36 pixels a side. The picture has eight such cells, for five push
        // buttons and three toggles, so a change to either list needs the 8 changed here and in
        // the final check.
        const int size = roundToInt (24 * s);
        auto picture = guitest::blankImage (size * 8, size, Colour (0xffe0e0e0));
        Graphics g (picture);
        Component parent;
        parent.setSize (size * 8, size);

        int x = 0;
        for (auto c : icons)
        {
            TextButton b (glyph (c));
            b.setBounds (x, 0, size, size);
            parent.addAndMakeVisible (b);
            b.setLookAndFeel (&look);
            // Undoes the origin change after each pass. setOrigin() adds to the current origin
            // while x counts from the picture's left edge, so without this the third button at
            // size 24 would land at 0 + 24 + 48 = 72 instead of 48.
            Graphics::ScopedSaveState state (g);
            g.setOrigin ({ x, 0 });
            b.paintEntireComponent (g, true);
            b.setLookAndFeel (nullptr);
            x += size;
        }

        for (auto c : { (juce_wchar) 0xf00d, (juce_wchar) 0xf0d7, (juce_wchar) 0xf062 })
        {
            ToggleButton t (glyph (c));
            t.setBounds (x, 0, size, size);
            parent.addAndMakeVisible (t);
            t.setLookAndFeel (&look);
            Graphics::ScopedSaveState state (g);
            g.setOrigin ({ x, 0 });
            t.paintEntireComponent (g, true);
            t.setLookAndFeel (nullptr);
            x += size;
        }

        // Every button drew something dark.
        for (int i = 0; i < 8; ++i)
        {
            // The background's brightness is about 0.88, so pixels under 0.3 come from what was
            // painted over it. Counting one cell's columns at a time keeps a blank button from
            // being hidden by its neighbours.
            int dark = 0;
            for (int y = 0; y < size; ++y)
                for (int px = i * size; px < (i + 1) * size; ++px)
                    dark += picture.getPixelAt (px, y).getBrightness() < 0.3f ? 1 : 0;
            EXPECT_GT (dark, 3) << "button " << i << " at " << s;
        }

        guitest::saveArtefact (picture, "symbols_" + String (roundToInt (s * 100)));
    }
}
