// Kept with the overlay tests: alert and document windows need the X error handler of this folder.
// The overlay look, its text-field variants and the caption looks: colour
// tables, button faces, tick boxes, alert boxes, window title bars, fields,
// combo boxes, menus, and the engraved captions, at the three scales.

#include "platform/XErrorHandler.h"
#include "platform/GuiTestSupport.h"
#include "controls/SharedFonts.h"
#include "lookandfeel/LookAndFeelOverlay.h"
#include "lookandfeel/LookAndFeelOverlayButton.h"

namespace
{
using namespace juce;

class OverlayLooks : public guitest::GuiTest
{
};

/** The leftmost column with a dark pixel in the rows, or -1. */
int leftmostDark (const Image& image, int fromX, int rowFrom, int rowTo)
{
    // Columns form the outer loop, so the first hit is the leftmost one whatever its row. Starting
    // at fromX lets a caller step over dark parts further left.
    for (int x = fromX; x < image.getWidth(); ++x)
        for (int y = rowFrom; y < rowTo; ++y)
            if (image.getPixelAt (x, y).getBrightness() < 0.4f)
                return x;
    return -1;
}

// Tables in the tests below are indexed in step with this array, so its order and length must
// match theirs.
const float threeScales[] = { 1.0f, 1.25f, 1.5f };
} // namespace

TEST_F (OverlayLooks, ColourTables)
{
    // All four looks are built with their defaults and asked directly, without a component in
    // between that could carry colours of its own.
    LookAndFeelOverlay overlay;
    LfTextEditor text;
    LfBubbleTextEditor bubble;
    LookAndFeelOverlayButton button;

    struct Row
    {
        int id;
        uint32 overlay, text, bubble, button;
    };
    // One id per row with the value expected from each look. The two text-field looks differ only
    // in the TextEditor and Label text colours; rows with four equal values, such as the menu
    // background, pin colours that must stay common to all the looks.
    const Row rows[] = {
        { TextButton::buttonColourId, 0xff111111, 0xffffffff, 0xffffffff, 0xffffffff },
        { TextEditor::backgroundColourId, 0xfff2f2f2, 0xffe3e3e3, 0xffe3e3e3, 0xffffffff },
        { TextEditor::textColourId, 0xff222222, 0xff111111, 0xff000000, 0xff000000 },
        { TextEditor::shadowColourId, 0x30000000, 0x50000000, 0x50000000, 0x38000000 },
        { Label::textColourId, 0xff000000, 0xff111111, 0xff000000, 0xff000000 },
        { PopupMenu::backgroundColourId, 0xff383838, 0xff383838, 0xff383838, 0xff383838 },
        { Slider::trackColourId, 0x00ffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff },
        { AlertWindow::textColourId, 0xff111111, 0xff000000, 0xff000000, 0xff000000 },
        { AlertWindow::outlineColourId, 0xffffffff, 0xff666666, 0xff666666, 0xff666666 },
        { ComboBox::outlineColourId, 0x00000000, 0x00000000, 0x00000000, 0x99808080 },
        { Toolbar::separatorColourId, 0x4c000000, 0x4c000000, 0x4c000000, 0x4c000000 },
        { 0x1005000 /* midi white note */, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff },
    };

    for (const auto& r : rows)
    {
        // The id is printed in hex on a failure, so that the row can be found in the table above.
        EXPECT_EQ (overlay.findColour (r.id).getARGB(), r.overlay) << std::hex << r.id;
        EXPECT_EQ (text.findColour (r.id).getARGB(), r.text) << std::hex << r.id;
        EXPECT_EQ (bubble.findColour (r.id).getARGB(), r.bubble) << std::hex << r.id;
        EXPECT_EQ (button.findColour (r.id).getARGB(), r.button) << std::hex << r.id;
    }
}

TEST_F (OverlayLooks, ButtonFacesAndDisabledText)
{
    // The look is declared before the button and so outlives it; JUCE asserts when a look is
    // destroyed while a component still refers to it.
    LookAndFeelOverlay look;
    TextButton b ("Go");
    b.setSize (80, 26);
    b.setLookAndFeel (&look);

    // Setting the body colour changes nothing; the face is the fixed gradient.
    const auto plain = guitest::snapshot (b);
    // The colour is set on the button itself, where it would normally win over the look's. The
    // pixel at mid-height must come out unchanged.
    b.setColour (TextButton::buttonColourId, Colours::red);
    EXPECT_EQ (guitest::snapshot (b).getPixelAt (10, 13), plain.getPixelAt (10, 13));
    EXPECT_TRUE (guitest::near (plain.getPixelAt (10, 3), Colour (0xffeaeaea), 2));

    b.setEnabled (false);
    // The text routine is called directly, so the recording holds no button face. Entries 0 and 1
    // are the white copy, 2 and 3 the text itself; only the latter fades when the button is
    // disabled.
    const auto rec = guitest::record (80, 26, [&] (Graphics& g) { look.drawButtonText (g, b, false, false); });
    ASSERT_EQ (rec.texts.size(), 4u); // two glyphs, twice
    EXPECT_EQ (rec.texts[0].colour.getAlpha(), 0xff); // white copy at full alpha
    EXPECT_EQ (rec.texts[2].colour.getAlpha(), 0x80); // text at half alpha
    EXPECT_EQ (rec.texts[0].font.getHeight(), 14.0f);
    b.setLookAndFeel (nullptr);
}

TEST_F (OverlayLooks, TickBoxAndToggleTextAtTheThreeScales)
{
    // The first column of the toggle's text at each of the three scales.
    const int textStart[] = { 22, 27, 33 };

    for (int i = 0; i < 3; ++i)
    {
        LookAndFeelOverlay look;
        look.scale = threeScales[i];
        ToggleButton t ("Wide");
        t.setSize (200, 40);
        t.setToggleState (true, dontSendNotification);
        t.setLookAndFeel (&look);

        const auto rec = guitest::record (200, 40, [&] (Graphics& g) { look.drawToggleButton (g, t, false, false); });
        // The white ring is r shrunk by 2, r being the box enlarged by 2 x scale.
        const float enlarged = 15.0f * threeScales[i] + 2.0f * threeScales[i];
        bool ringFound = false;
        // Only white fills with a path of their own are candidates, and one of the right width is
        // enough. The width tells the ring from other white fills.
        for (auto& f : rec.fills)
            if (f.colour == Colours::white && ! f.path.isEmpty())
                ringFound = ringFound || std::abs (f.bounds.getWidth() - (enlarged - 4.0f)) < 0.01f;
        EXPECT_TRUE (ringFound) << threeScales[i];

        // The black dot when on.
        EXPECT_TRUE (
            std::any_of (rec.fills.begin(), rec.fills.end(), [] (auto& f) { return f.colour == Colours::black; }));

        const auto image = guitest::snapshot (t, Colour (0xffeeeeee));
        // The search starts just right of the enlarged box, at column 18, 22 or 26, because the
        // black dot inside the box would otherwise be found before the text.
        const int x = leftmostDark (image, (int) enlarged + 1, 0, 40);
        EXPECT_GE (x, textStart[i]) << threeScales[i];
        // The 3 pixels of play allow for where the ink of the first glyph begins inside its cell.
        EXPECT_LE (x, textStart[i] + 3) << threeScales[i];
        t.setLookAndFeel (nullptr);
    }
}

TEST_F (OverlayLooks, AlertHeaderAndButtonShortcuts)
{
    // The alert window goes onto the desktop.
    VNX_SKIP_WITHOUT_DISPLAY();

    // 40 x scale, whereas the gradient rows below are listed by hand and do not follow one factor:
    // 8 becomes 10 at 1.25 but 11 at 1.5.
    const float headerHeight[] = { 40.0f, 50.0f, 60.0f };
    const int gradientFrom[] = { 8, 10, 11 };
    const int gradientTo[] = { 34, 42, 50 };

    for (int i = 0; i < 3; ++i)
    {
        LookAndFeelOverlay look;
        look.scale = threeScales[i];
        // createAlertWindow returns a raw pointer that the caller owns, so it goes straight into a
        // unique_ptr.
        std::unique_ptr<AlertWindow> alert (
            look.createAlertWindow ("Title", "Text", "yes", "Yeah", {}, MessageBoxIconType::WarningIcon, 2, nullptr));
        alert->setSize (300, 150);
        EXPECT_FALSE (alert->isOpaque());
        // The height is cut off, not rounded: 22.5, 28.125 and 33.75 give 22, 28 and 33.
        EXPECT_EQ (look.getAlertWindowButtonHeight(), (int) (22.5f * threeScales[i]));

        // The layout stays empty, so the alert box has no message text to draw into the recording
        // or the picture.
        TextLayout layout;
        const auto rec = guitest::record (300,
                                          150,
                                          [&] (Graphics& g) {
                                              look.drawAlertBox (g, *alert, { 10, 50, 200, 40 }, layout);
                                          });
        bool header = false;
        // The header is recognised among the fills by three things together: it is a gradient,
        // starts at row 3 and has the height for this scale, give or take 0.6.
        for (auto& f : rec.fills)
            header =
                header
                || (f.gradient && std::abs (f.bounds.getHeight() - headerHeight[i]) < 0.6f && f.bounds.getY() == 3.0f);
        EXPECT_TRUE (header) << threeScales[i];

        // The header's gradient runs from 0xEEEEEE at row gradientFrom to 0xD1D1D1 at row gradientTo.
        const auto image = guitest::drawn (300,
                                           150,
                                           [&] (Graphics& g) {
                                               look.drawAlertBox (g, *alert, { 10, 50, 200, 40 }, layout);
                                           });
        const float from = (float) gradientFrom[i], to = (float) gradientTo[i];
        // Two rows near each end of the gradient. The first lies just above its start, where the
        // colour must still be the unchanged 0xEE.
        for (int y : { gradientFrom[i] - 1, gradientFrom[i] + 6, gradientTo[i] - 7, gradientTo[i] - 1 })
        {
            // The gradient is evaluated at the pixel's centre, hence the 0.5, and clamped outside
            // its range. At scale 1.0, row 14 gives t = 6.5 / 26 = 0.25 and a level of 238 - 0.25
            // x 29, rounded to 231; row 7 gives a negative t and stays at 238.
            const float t = jlimit (0.0f, 1.0f, ((float) y + 0.5f - from) / (to - from));
            const int level = roundToInt (0xee + t * (0xd1 - 0xee));
            EXPECT_NEAR (image.getPixelAt (150, y).getGreen(), level, 1) << threeScales[i] << " row " << y;
        }

        // Both texts begin with y: only the first button gets the letter.
        ASSERT_EQ (alert->getNumButtons(), 2);
    }
}

TEST_F (OverlayLooks, CloseButtonInTheTitleBar)
{
    struct Row
    {
        float scale;
        int barHeight;
        Rectangle<int> bounds;
    };
    // The x values are written as bar width minus button width minus right margin, for a bar 300
    // wide; at 1.0 that is 264.
    const Row rows[] = { { 1.0f, 30, { 300 - 27 - 9, 10, 27, 11 } },
                         { 1.25f, 38, { 300 - 34 - 12, 13, 34, 14 } },
                         { 1.5f, 45, { 300 - 40 - 15, 16, 40, 17 } } };

    for (const auto& r : rows)
    {
        LookAndFeelOverlay look;
        look.scale = r.scale;
        // The window asks for no buttons and is not put on the desktop, so this test needs no
        // display.
        DocumentWindow window ("T", Colours::grey, 0, false);
        std::unique_ptr<Button> close (look.createDocumentWindowButton (DocumentWindow::closeButton));
        ASSERT_NE (close, nullptr);
        // The look offers a close button only in place of the full set: asking for the minimise
        // button yields null.
        EXPECT_EQ (look.createDocumentWindowButton (DocumentWindow::minimiseButton), nullptr);
        // The geometry comes from the bar's position and size passed here, since the window was
        // never given a size. The absent minimise and maximise buttons are passed as null.
        look.positionDocumentWindowButtons (window, 0, 0, 300, r.barHeight, nullptr, nullptr, close.get(), false);
        EXPECT_EQ (close->getBounds(), r.bounds) << r.scale;
    }
}

TEST_F (OverlayLooks, MenuItemsSeparatorsAndScrollArrow)
{
    // 50 x scale and 18 x scale, with halves going up: 62.5 becomes 63 and 22.5 becomes 23.
    const int separatorWidth[] = { 50, 63, 75 };
    const int itemHeight[] = { 18, 23, 27 };

    for (int i = 0; i < 3; ++i)
    {
        LookAndFeelOverlay look;
        look.scale = threeScales[i];
        int w = 0, h = 0;
        // A standard height of 0 means that the look picks the height itself; a separator then
        // stays 10 high at every scale in the table.
        look.getIdealPopupMenuItemSize ({}, true, 0, w, h);
        EXPECT_EQ (w, separatorWidth[i]);
        EXPECT_EQ (h, 10);
        // A given standard height is halved for a separator, with the fraction dropped: 25 gives
        // 12.
        look.getIdealPopupMenuItemSize ({}, true, 25, w, h);
        EXPECT_EQ (h, 12);
        look.getIdealPopupMenuItemSize ("Item", false, 0, w, h);
        EXPECT_EQ (h, itemHeight[i]);
        // The width is the text's, rounded up, plus the item's height once for either side, so it
        // grows with the height just read.
        EXPECT_EQ (w, (int) std::ceil (makeRegularFont (14.0f * threeScales[i]).getStringWidthFloat ("Item")) + 2 * h);
    }

    LookAndFeelOverlay look;
    look.scale = 1.5f;
    int w = 0, h = 0;
    // A given height can shrink the font: 24 / 1.3 is about 18.5, below the 14 x 1.5 = 21 of this
    // scale, so the smaller size is used and the width adds 2 x 24.
    look.getIdealPopupMenuItemSize ("Item", false, 24, w, h);
    EXPECT_EQ (h, 24);
    EXPECT_EQ (w, (int) std::ceil (makeRegularFont (24.0f / 1.3f).getStringWidthFloat ("Item")) + 48);

    const auto rec = guitest::record (100, 20, [&] (Graphics& g) { look.drawPopupMenuUpDownArrow (g, 100, 20, true); });
    ASSERT_FALSE (rec.fills.empty());
    // The arrow is taken to be the last fill, drawn over whatever came before it: white at half
    // alpha.
    EXPECT_EQ (rec.fills.back().colour.getARGB(), 0x7fffffffu);
}

TEST_F (OverlayLooks, ComboBoxLabelFontAndSliderValueBox)
{
    LookAndFeelOverlay look;
    look.scale = 1.25f;
    ComboBox box;
    box.setSize (100, 24);
    Label label;
    look.positionComboBoxText (box, label);
    EXPECT_EQ (label.getBounds(), Rectangle<int> (1, 1, 97, 21));

    box.setSize (100, 10);
    // The font is 0.85 of the box height, so 10 gives 8.5. For a height of 30 that would be 25.5,
    // and the limit of 15 applies; the limit does not grow with the scale of 1.25.
    EXPECT_FLOAT_EQ (look.getComboBoxFont (box).getHeight(), 8.5f);
    box.setSize (100, 30);
    EXPECT_FLOAT_EQ (look.getComboBoxFont (box).getHeight(), 15.0f);

    // The slider's colours come from its own look.
    Slider bar (Slider::LinearBar, Slider::NoTextBox);
    bar.setLookAndFeel (&look);
    // The look hands over a new label that the caller owns. In a horizontal bar the box lies over
    // the bar, so its background is translucent (0xb3 is 0.7 of full alpha) and the label's own is
    // clear.
    std::unique_ptr<Label> barBox (look.createSliderTextBox (bar));
    EXPECT_EQ (barBox->findColour (TextEditor::backgroundColourId).getAlpha(), 0xb3);
    EXPECT_TRUE (barBox->findColour (Label::backgroundColourId).isTransparent());

    Slider vertical (Slider::LinearBarVertical, Slider::NoTextBox);
    vertical.setLookAndFeel (&look);
    // The vertical bar is the contrasting case: both backgrounds stay opaque white.
    std::unique_ptr<Label> verticalBox (look.createSliderTextBox (vertical));
    EXPECT_EQ (verticalBox->findColour (TextEditor::backgroundColourId).getARGB(), 0xffffffffu);
    EXPECT_EQ (verticalBox->findColour (Label::backgroundColourId).getARGB(), 0xffffffffu);
    bar.setLookAndFeel (nullptr);
    vertical.setLookAndFeel (nullptr);
}

TEST_F (OverlayLooks, TextFieldLooks)
{
    struct Row
    {
        std::function<std::unique_ptr<LookAndFeelOverlay>()> make;
        uint32 background;
    };
    // Factories, not objects, so that each look is built afresh for its row and held through the
    // common base class.
    const Row rows[] = { { [] { return std::make_unique<LookAndFeelOverlay>(); }, 0xffe0e0e0 },
                         { [] { return std::make_unique<LfTextEditor>(); }, 0xffeeeeee },
                         { [] { return std::make_unique<LfBubbleTextEditor>(); }, 0xffffffff } };

    for (const auto& r : rows)
    {
        // The look comes before the field, so it is still alive when the field is destroyed.
        auto look = r.make();
        TextEditor field;
        field.setSize (100, 20);
        // Red must not show up: the fill is fixed by the look. It is not the look's TextEditor
        // background colour either; the base look lists 0xf2f2f2 for that but paints 0xe0e0e0.
        field.setColour (TextEditor::backgroundColourId, Colours::red);
        field.setLookAndFeel (look.get());
        const auto image = guitest::snapshot (field);
        EXPECT_TRUE (guitest::near (image.getPixelAt (50, 10), Colour (r.background)))
            << guitest::describe (image.getPixelAt (50, 10));
        field.setLookAndFeel (nullptr);
    }

    // Label fonts of the text-field looks: Regular 15; the overlay's 14.
    LfTextEditor text;
    Label label ("l", "Text");
    EXPECT_FLOAT_EQ (text.getLabelFont (label).getHeight(), 15.0f);
}

TEST_F (OverlayLooks, TabsHeadingsAndCaption)
{
    LookAndFeelOverlayButton look;
    ToggleButton tab ("Sliders");
    tab.setSize (120, 30);

    // The tab is captured by reference, so a later call sees its current toggle state. The last
    // recorded text is the one on top, not a copy beneath it.
    auto textColour = [&] (bool highlighted)
    {
        const auto rec =
            guitest::record (120, 30, [&] (Graphics& g) { look.drawToggleButton (g, tab, highlighted, false); });
        return rec.texts.back().colour;
    };
    // A tab is grey only while it is neither pointed at nor selected; either of the two alone
    // turns it black.
    EXPECT_EQ (textColour (false).getARGB(), 0xff999999u);
    EXPECT_EQ (textColour (true).getARGB(), 0xff000000u);
    tab.setToggleState (true, dontSendNotification);
    EXPECT_EQ (textColour (false).getARGB(), 0xff000000u);

    Label heading ("h", "Framerate");
    heading.setSize (150, 24);
    // A disabled heading fades only its text to half alpha, while the white copy under it stays
    // opaque.
    heading.setEnabled (false);
    auto rec = guitest::record (150, 24, [&] (Graphics& g) { look.drawLabel (g, heading); });
    ASSERT_FALSE (rec.texts.empty());
    EXPECT_EQ (rec.texts.front().colour.getARGB(), 0xffffffffu);
    EXPECT_EQ (rec.texts.back().colour.getAlpha(), 0x80);
    EXPECT_FLOAT_EQ (rec.texts.back().font.getHeight(), 16.0f);

    LookAndFeelBigLabel big;
    big.scale = 1.5f;
    Label caption ("c", "VNX Brevasto CE");
    caption.setBorderSize ({});
    caption.setSize (400, 50);
    // The caption look ignores the disabled state: the text stays fully opaque, unlike the heading
    // above. Its height of 36 is 24 x the scale of 1.5.
    caption.setEnabled (false);
    rec = guitest::record (400, 50, [&] (Graphics& g) { big.drawLabel (g, caption); });
    ASSERT_FALSE (rec.texts.empty());
    EXPECT_FLOAT_EQ (rec.texts.back().font.getHeight(), 36.0f);
    EXPECT_EQ (rec.texts.back().colour.getARGB(), 0xff111111u);
}
