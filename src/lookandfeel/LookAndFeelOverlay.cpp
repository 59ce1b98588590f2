/*
 * Paints buttons, toggles, alert boxes, text fields, combo boxes, labels, sliders, tooltips and
 * title bars for JUCE, mostly as stacked translucent, white and gradient shapes. The constructors
 * load colour tables, and the draw methods combine colours looked up by ID with fixed ones. JUCE
 * calls these methods while painting or laying out, and many multiply their sizes by the member
 * scale, which is read afresh on each call. Buttons and combo boxes share drawButtonShape, while
 * tooltip measuring and drawing share layoutTooltipText. LfTextEditor and LfBubbleTextEditor
 * replace the field background and label drawing with simpler, lighter versions.
 */
#include "lookandfeel/LookAndFeelOverlay.h"

#include "controls/SharedFonts.h"
#include "lookandfeel/ExtraColourIds.h"
#include "lookandfeel/MenuTooltipStyle.h"

namespace
{
using namespace juce;

// The overlay look's differences from the base table.
const ColourTableEntry overlayColourDifferences[] = {
    { juce::TextButton::buttonColourId, 0xff111111 },
    { juce::TextButton::buttonOnColourId, 0xff111111 },
    { juce::TextButton::textColourOnId, 0xff111111 },
    { juce::TextButton::textColourOffId, 0xff111111 },
    { juce::ToggleButton::textColourId, 0xff000000 },
    { juce::TextEditor::backgroundColourId, 0xfff2f2f2 },
    { juce::TextEditor::textColourId, 0xff222222 },
    { juce::TextEditor::highlightColourId, 0x20000000 },
    { juce::TextEditor::shadowColourId, 0x30000000 },
    { juce::Label::textColourId, 0xff000000 },
    { juce::ScrollBar::thumbColourId, 0xaa222222 },
    { juce::ComboBox::outlineColourId, 0x00000000 },
    { juce::TextPropertyComponent::outlineColourId, 0x00000000 },
    { juce::ListBox::outlineColourId, 0x00000000 },
    { juce::Slider::thumbColourId, 0x00000000 },
    { juce::Slider::trackColourId, 0x00ffffff },
    { juce::Slider::rotarySliderOutlineColourId, 0x00000000 },
    { juce::Slider::textBoxHighlightColourId, 0x00000000 },
    { juce::Slider::textBoxOutlineColourId, 0x00000000 },
    { juce::AlertWindow::textColourId, 0xff111111 },
    { juce::AlertWindow::outlineColourId, 0xffffffff },
    { juce::DirectoryContentsDisplayComponent::highlightColourId, 0x20000000 },
    { ExtraColourIds::codeEditorHighlight, 0x20000000 },
};

// The help bubble's text over the text-field colours: black, in the field and in labels.
const ColourTableEntry bubbleColourDifferences[] = {
    { juce::TextEditor::textColourId, 0xff000000 },
    { juce::Label::textColourId, 0xff000000 },
};

/** Draws everything that paint does at the opacity when it is below 1. */
template <typename Paint>
void atOpacity (Graphics& g, float opacity, Paint&& paint)
{
    // Full opacity paints straight onto the context and so skips the cost of an offscreen layer.
    if (opacity >= 1.0f)
    {
        paint();
        return;
    }

    // The layer is faded once as a finished picture. Fading each shape by itself would let the
    // lower shadow and white shapes show through the ones stacked on top. The begin and end calls
    // must stay paired around paint.
    g.beginTransparencyLayer (opacity);
    paint();
    g.endTransparencyLayer();
}

// Insets every side by d and stops the size at zero, so a tiny component never yields a negative
// width or height. A 10 by 20 rectangle at the origin with d = 6 becomes x 6, y 6, width 0, height
// 8.
Rectangle<float> shrunk (Rectangle<float> r, float d)
{
    return { r.getX() + d, r.getY() + d, jmax (0.0f, r.getWidth() - 2.0f * d), jmax (0.0f, r.getHeight() - 2.0f * d) };
}

// Only sets the fill on the context, so the caller has to draw the shape next. Both ends have x =
// 0, which makes the blend purely vertical. ya and yb are positions in the context, not offsets
// within the shape.
void fillVerticalGradient (Graphics& g, Colour a, float ya, Colour b, float yb)
{
    g.setGradientFill (ColourGradient (a, 0.0f, ya, b, 0.0f, yb, false));
}
} // namespace

// Both text-field looks load this table, so a change here reaches LfTextEditor and
// LfBubbleTextEditor alike, except for the two text colours that the bubble replaces afterwards.
// The explicit bound has to follow the number of rows: with too few rows the rest would be
// zero-filled entries.
const ColourTableEntry textFieldColourDifferences[14] = {
    { juce::TextButton::buttonColourId, 0xffffffff },
    { juce::TextButton::buttonOnColourId, 0xffffffff },
    { juce::TextEditor::backgroundColourId, 0xffe3e3e3 },
    { juce::TextEditor::textColourId, 0xff111111 },
    { juce::TextEditor::highlightedTextColourId, 0xff111111 },
    { juce::TextEditor::shadowColourId, 0x50000000 },
    { juce::CaretComponent::caretColourId, 0xff111111 },
    { juce::Label::textColourId, 0xff111111 },
    { juce::Slider::thumbColourId, 0xffffffff },
    { juce::Slider::trackColourId, 0x7fffffff },
    { juce::Slider::rotarySliderOutlineColourId, 0x66000000 },
    { juce::Slider::textBoxHighlightColourId, 0x20000000 },
    { juce::AlertWindow::textColourId, 0xff000000 },
    { juce::AlertWindow::outlineColourId, 0xff666666 },
};

//==============================================================================
LookAndFeelOverlay::LookAndFeelOverlay() { applyColourTables (*this, overlayColourDifferences); }

LookAndFeelOverlay::~LookAndFeelOverlay() = default;

juce::Typeface::Ptr LookAndFeelOverlay::getTypefaceForFont (const juce::Font&)
{
    // The requested font's name and style are ignored, so every lookup that reaches this method
    // gets the same shared regular typeface.
    return SharedFonts::getInstance()->regular;
}

std::unique_ptr<juce::DropShadower> LookAndFeelOverlay::createDropShadowerForComponent (juce::Component&)
{
    // The zero offset spreads the shadow evenly round the component instead of to one side. The
    // caller owns the returned object.
    return std::make_unique<DropShadower> (DropShadow (Colours::black, UiScale::truncPx (1.5f, scale), { 0, 0 }));
}

juce::Font LookAndFeelOverlay::getFont() { return makeRegularFont (14.0f * scale); }

void LookAndFeelOverlay::drawButtonShape (juce::Graphics& g,
                                          float x,
                                          float y,
                                          float width,
                                          float height,
                                          bool highlighted,
                                          bool down,
                                          bool enabled)
{
    // The disabled state is handled here for the whole shape, so callers pass the enabled flag and
    // must not fade the result again.
    atOpacity (g,
               enabled ? 1.0f : 0.5f,
               [&]
               {
                   // A released button is one pixel shorter than its area, which leaves a row for
                   // the shadow at the bottom; a pressed one fills it and seems to sink. At height
                   // 24 the body is 23 released and 24 pressed.
                   const float hb = jmax (0.0f, down ? height : height - 1.0f);
                   const Rectangle<float> body (x, y, jmax (0.0f, width), hb);

                   g.setColour (Colour (0x33000000));
                   g.fillRoundedRectangle (body, 3.0f * scale);

                   // The second, offset shadow is left out while pressed, so the button looks flat
                   // against its surroundings.
                   if (! down)
                       g.fillRoundedRectangle (body.translated (0.5f, 0.5f), 4.0f * scale);

                   // White is inset by one pixel and the gradient below by two, so a one-pixel
                   // white rim stays visible between the dark edge and the face. The fills must
                   // keep this order, largest first.
                   g.setColour (Colours::white);
                   g.fillRoundedRectangle (shrunk (body, 1.0f), 3.0f * scale);

                   // Pressed is tested before highlighted, so a button that is both gets the
                   // darker pressed colours.
                   const auto a = down ? Colour (0xffe7e7e7) : highlighted ? Colour (0xfff9f9f9) : Colour (0xffeaeaea);
                   const auto b = down ? Colour (0xffd9d9d9) : highlighted ? Colour (0xffebebeb) : Colour (0xffdddddd);
                   // The blend runs from 2 to height - 4 in context coordinates and takes no
                   // account of y. Both calls in this code pass y as 0, so it lines up with the
                   // body. At height 24 it runs from 2 to 20.
                   fillVerticalGradient (g, a, 2.0f, b, height - 4.0f);
                   g.fillRoundedRectangle (shrunk (body, 2.0f), 3.0f * scale);
               });
}

void LookAndFeelOverlay::drawButtonBackground (juce::Graphics& g,
                                               juce::Button& button,
                                               const juce::Colour&,
                                               bool highlighted,
                                               bool down)
{
    // The background colour JUCE passes in is unused, so giving a button its own colour does not
    // tint it under this look.
    drawButtonShape (
        g, 0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight(), highlighted, down, button.isEnabled());
}

void LookAndFeelOverlay::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    g.setFont (getFont());

    // The vertical margin is 30 percent of the height, but at most 4 pixels. A height of 10 gives
    // a margin of 3 and leaves 4 for text; a height of 24 gives 4 and leaves 16.
    const int yIndent = jmin (4, roundToInt (0.3f * (float) button.getHeight()));
    // Pressing moves both copies of the text down by one pixel, together with the change of shape
    // made by drawButtonShape.
    const int d = down ? 1 : 0;
    const int w = button.getWidth() - 2;
    const int h = button.getHeight() - 2 * yIndent;

    // A very narrow or flat button has no room for text, so nothing is drawn instead of passing an
    // empty or negative area on.
    if (w <= 0 || h <= 0)
        return;

    // The white copy goes first and one pixel lower, so that it shows as a light edge beneath the
    // coloured text, which gives an engraved effect.
    g.setColour (Colours::white);
    g.drawFittedText (button.getButtonText(), 1, yIndent - 1 + d, w, h, Justification::centred, 2);

    auto colour =
        button.findColour (button.getToggleState() ? TextButton::textColourOnId : TextButton::textColourOffId);
    // The text is painted apart from the button shape, so the shape's half opacity does not reach
    // it and the colour has to be faded here.
    if (! button.isEnabled())
        colour = colour.withMultipliedAlpha (0.5f);

    g.setColour (colour);
    g.drawFittedText (button.getButtonText(), 1, yIndent - 2 + d, w, h, Justification::centred, 2);
}

void LookAndFeelOverlay::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool down)
{
    // The tick box and label fade together in one layer. That is why drawTickBox can ignore its
    // enabled argument: fading there as well would apply the effect twice.
    atOpacity (
        g,
        button.isEnabled() ? 1.0f : 0.5f,
        [&]
        {
            const float boxSize = 15.0f * scale;
            // Highlighted is passed as true whatever the mouse does, so the box shows its light
            // gradient except while it is pressed.
            drawTickBox (
                g, button, 0.0f, 2.0f, boxSize, boxSize, button.getToggleState(), button.isEnabled(), true, down);

            g.setFont (makeRegularFont (14.0f * scale));

            const int textX = (int) boxSize + UiScale::truncPx (3.5f, scale);
            const int left = textX + UiScale::truncPx (4.5f, scale);
            const int w = button.getWidth() - textX;

            // The white copy sits one pixel above the coloured text here, the reverse of
            // drawButtonText, where it sits below.
            g.setColour (Colours::white);
            g.drawFittedText (button.getButtonText(), left, 0, w, button.getHeight(), Justification::centredLeft, 10);
            g.setColour (button.findColour (ToggleButton::textColourId));
            g.drawFittedText (button.getButtonText(), left, 1, w, button.getHeight(), Justification::centredLeft, 10);
        });
}

void LookAndFeelOverlay::changeToggleButtonWidthToFitText (juce::ToggleButton& button)
{
    // The width is the measured text plus room for the box and a margin. At scale 1 and height 24
    // the measuring font is capped at 13, the box takes (int) 24.5 = 24 and the margin (int) 8.5 =
    // 8, so a text 50 wide gives 82. Taller buttons add no more box room, as the height is capped
    // at 24 there.
    const Font font (jmin (0.6f * (float) button.getHeight(), 13.0f));
    const int textWidth = (int) std::ceil (font.getStringWidthFloat (button.getButtonText()));
    const int width = textWidth + (int) (scale * ((float) jmin (button.getHeight(), 24) + 0.5f)) + (int) (scale * 8.5f);
    button.setBounds (button.getX(), button.getY(), width, button.getHeight());
}

void LookAndFeelOverlay::drawTickBox (juce::Graphics& g,
                                      juce::Component&,
                                      float x,
                                      float y,
                                      float w,
                                      float h,
                                      bool ticked,
                                      bool,
                                      bool highlighted,
                                      bool down)
{
    // The circle is larger than the requested box and moved down with the scale. The call from
    // drawToggleButton at scale 1 asks for 15 by 15 at y 2 and gets 17 by 17 at y 3. The insets
    // that follow are measured from this enlarged area.
    const Rectangle<float> r (x, y + scale, w + 2.0f * scale, h + 2.0f * scale);

    // Two translucent ellipses of different size overlap, so the shadow is darker near the circle
    // and fades towards its edge.
    g.setColour (Colour (0x22000000));
    g.fillEllipse (shrunk (r, 1.0f).translated (0.5f, 1.0f));
    g.fillEllipse (shrunk (r, 2.0f).translated (0.5f, 1.0f));

    g.setColour (Colours::white);
    g.fillEllipse (shrunk (r, 2.0f));

    // A press cancels the highlight, so the darker pair of colours doubles as the pressed look.
    const bool light = highlighted && ! down;
    fillVerticalGradient (
        g, Colour (light ? 0xfff9f9f9 : 0xffe7e7e7), 2.0f, Colour (light ? 0xffebebeb : 0xffd9d9d9), h - 4.0f);
    // The inset of 3.5 against the white circle's 2 leaves a white ring 1.5 pixels wide. These
    // insets are fixed, whereas the mark's inset grows with scale.
    g.fillEllipse (shrunk (r, 3.5f));

    if (ticked)
    {
        // The ticked state is a black dot over a faint shadow shifted by one pixel. At scale 1 the
        // 17-pixel circle less 6 on each side gives a dot 5 pixels across.
        g.setColour (Colour (0x22000000));
        g.fillEllipse (shrunk (r, 6.0f * scale).translated (1.0f, 1.0f));
        g.setColour (Colours::black);
        g.fillEllipse (shrunk (r, 6.0f * scale));
    }
}

//==============================================================================
juce::AlertWindow* LookAndFeelOverlay::createAlertWindow (const juce::String& title,
                                                          const juce::String& message,
                                                          const juce::String& button1,
                                                          const juce::String& button2,
                                                          const juce::String& button3,
                                                          juce::MessageBoxIconType iconType,
                                                          int numButtons,
                                                          juce::Component* associatedComponent)
{
    // Allocated with new and returned as a plain pointer, so whoever calls this takes ownership of
    // the window.
    auto* aw = new AlertWindow (title, message, iconType, associatedComponent);
    // The rounded panel leaves the corners unpainted. On X11 without a
    // compositing manager the window has no alpha, so they show black there.
    aw->setOpaque (false);

    // The first letter of each label becomes its shortcut, in lower case. An empty label gives
    // character 0, which is no usable key.
    const KeyPress letter1 ((int) CharacterFunctions::toLowerCase (button1[0]), 0, 0);
    KeyPress letter2 ((int) CharacterFunctions::toLowerCase (button2[0]), 0, 0);
    // Two buttons must not answer to the same key. With "Save" and "Skip" the s stays with the
    // first button, and the second is left without a letter.
    if (letter2 == letter1)
        letter2 = KeyPress();

    // Callers tell the buttons apart by the ID given to addButton, so these numbers are part of
    // the contract. Any count other than 1, 2 or 3 gives a window with no buttons.
    if (numButtons == 1)
    {
        // The sole button answers to both Escape and Return and reports 0.
        aw->addButton (button1, 0, KeyPress (KeyPress::escapeKey), KeyPress (KeyPress::returnKey));
    }
    else if (numButtons == 2)
    {
        // Return accepts with 1 and Escape cancels with 0, each beside its button's letter.
        aw->addButton (button1, 1, KeyPress (KeyPress::returnKey), letter1);
        aw->addButton (button2, 0, KeyPress (KeyPress::escapeKey), letter2);
    }
    else if (numButtons == 3)
    {
        // With three choices Return is bound to no button, so only a letter or a click picks one
        // of the first two. Escape still means 0, as in the two-button case, but here it belongs
        // to the third button.
        aw->addButton (button1, 1, letter1);
        aw->addButton (button2, 2, letter2);
        aw->addButton (button3, 0, KeyPress (KeyPress::escapeKey));
    }

    return aw;
}

void LookAndFeelOverlay::drawAlertBox (juce::Graphics& g,
                                       juce::AlertWindow& alert,
                                       const juce::Rectangle<int>& textArea,
                                       juce::TextLayout& textLayout)
{
    const float W = (float) alert.getWidth();
    const float H = (float) alert.getHeight();

    // Three rounded rectangles inset by 1, 2 and 3 pixels are stacked into a shadow, a white
    // border and the grey panel. Each covers the middle of the one before, so the order matters.
    g.setColour (Colour (0x22000000));
    g.fillRoundedRectangle (1.0f, 2.0f, W - 2.0f, H - 2.0f, 6.0f * scale);
    g.setColour (Colours::white);
    g.fillRoundedRectangle (2.0f, 2.0f, W - 4.0f, H - 4.0f, 5.0f * scale);
    g.setColour (Colour (0xffeeeeee));
    g.fillRoundedRectangle (3.0f, 3.0f, W - 6.0f, H - 6.0f, 4.0f * scale);

    fillVerticalGradient (g,
                          Colour (0xffeeeeee),
                          (float) (UiScale::truncPx (6.5f, scale) + 2),
                          Colour (0xffd1d1d1),
                          (float) (UiScale::truncPx (32.5f, scale) + 2));
    g.fillRoundedRectangle (3.0f, 3.0f, W - 6.0f, (float) UiScale::truncPx (40.5f, scale), 4.0f * scale);

    // This flat fill hides the rounded lower end of the title gradient and joins it to the panel.
    // At scale 1 it starts at y 35 and is 40 pixels high.
    g.setColour (Colour (0xffeeeeee));
    g.fillRect (3.5f, 33.0f * scale + 2.0f, W - 6.0f, 40.0f * scale);

    // At scale 1 this is 34.5. The half pixel centres a one-pixel line on a pixel row, so it stays
    // sharp instead of smearing over two.
    const float y0 = 32.0f * scale + 2.5f;
    const bool unscaled = scale == 1.0f;
    const uint32 lines4[] = { 0x99000000, 0x55000000, 0x22000000, 0x11000000 };
    const uint32 lines5[] = { 0x99000000, 0x55000000, 0x22000000, 0x15000000, 0x10000000 };
    // The count has to match the array chosen in the loop: lines4 holds four entries, so reading a
    // fifth would run past its end. Other scales use five lines with a softer tail.
    const int numLines = unscaled ? 4 : 5;

    for (int i = 0; i < numLines; ++i)
    {
        // Each line is one pixel lower and more transparent than the last, which builds the shadow
        // under the title without a gradient.
        g.setColour (Colour (unscaled ? lines4[i] : lines5[i]));
        g.drawLine (3.0f, y0 + (float) i, W - 3.5f, y0 + (float) i);
    }

    // Drawn last on the same row as the first dark line and slightly wider, so it covers that line
    // completely. The visible shadow therefore starts with the second entry.
    g.setColour (Colours::white);
    g.drawLine (2.5f, y0, W - 2.5f, y0);

    g.setColour (Colours::black);
    textLayout.draw (g,
                     Rectangle<int> (textArea.getX(),
                                     textArea.getY() + UiScale::truncPx (0.5f, scale),
                                     textArea.getWidth(),
                                     textArea.getHeight())
                         .toFloat());
}

juce::Font LookAndFeelOverlay::getAlertWindowMessageFont() { return makeRegularFont (14.0f * scale); }

juce::Font LookAndFeelOverlay::getAlertWindowFont() { return makeRegularFont (14.0f * scale); }

//==============================================================================
void LookAndFeelOverlay::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    // The fill is a fixed grey, so the editor's own background colour ID has no effect on it.
    g.setColour (Colour (0xffe0e0e0));
    g.fillRect (0, 0, width, height);
}

void LookAndFeelOverlay::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // A disabled editor gets neither the outline nor the inner shadow.
    if (! editor.isEnabled())
        return;

    // Passing true also counts focus held by a child of the editor. A read-only editor keeps the
    // normal outline even when it has focus, as nothing can be typed there.
    const bool focused = editor.hasKeyboardFocus (true) && ! editor.isReadOnly();
    g.setColour (focused ? editor.findColour (TextEditor::focusedOutlineColourId)
                         : editor.findColour (TextEditor::outlineColourId).withMultipliedAlpha (0.75f));
    g.drawRect (Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);

    const auto shadow = editor.findColour (TextEditor::shadowColourId);
    // The extra pixel of height pushes the outermost bottom row of the bevel past the editor,
    // which leaves the shadow lighter at the bottom than at the top.
    LookAndFeel_V2::drawBevel (g, 0, 0, width, height + 1, 2, shadow, shadow, true, true);
}

//==============================================================================
void LookAndFeelOverlay::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (findColour (PopupMenu::backgroundColourId));
}

juce::Font LookAndFeelOverlay::getPopupMenuFont() { return makeRegularFont (14.0f * scale); }

void LookAndFeelOverlay::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    MenuTooltipDrawing::drawUpDownArrow (g, *this, width, height, isScrollUpArrow);
}

void LookAndFeelOverlay::getIdealPopupMenuItemSize (const juce::String& text,
                                                    bool isSeparator,
                                                    int standardMenuItemHeight,
                                                    int& idealWidth,
                                                    int& idealHeight)
{
    // A separator ignores the text. Its height is half the standard item height, so 24 gives 12,
    // or 10 when no standard height is set.
    if (isSeparator)
    {
        idealWidth = UiScale::truncPx (50.5f, scale);
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    auto font = getPopupMenuFont();

    // The font is shrunk to leave some air in a fixed item height: 24 allows about 18.5. This
    // changes only the local copy used for measuring.
    if (standardMenuItemHeight > 0 && font.getHeight() > (float) standardMenuItemHeight / 1.3f)
        font.setHeight ((float) standardMenuItemHeight / 1.3f);

    // Without a standard height the item follows the font, so a height of 14 gives 18. The width
    // adds one item height on each side for margins: text 60 wide in a 24-pixel item asks for 108.
    idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : roundToInt (font.getHeight() * 1.3f);
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + idealHeight * 2;
}

//==============================================================================
void LookAndFeelOverlay::drawComboBox (juce::Graphics& g,
                                       int width,
                                       int height,
                                       bool isButtonDown,
                                       int,
                                       int,
                                       int,
                                       int,
                                       juce::ComboBox& box)
{
    // A combo box is painted as a plain button that never highlights. The button area JUCE passes
    // in is unused, and no arrow is drawn.
    drawButtonShape (g, 0.0f, 0.0f, (float) width, (float) height, false, isButtonDown, box.isEnabled());
}

juce::Font LookAndFeelOverlay::getComboBoxFont (juce::ComboBox& box)
{
    auto font = makeRegularFont (15.0f);
    // The height follows the box up to 15 and does not depend on scale. A box 16 high gives 13.6,
    // while one 20 high would give 17 and is capped.
    font.setHeight (jmin (15.0f, (float) box.getHeight() * 0.85f));
    return font;
}

// The combo box takes ownership of the label.
juce::Label* LookAndFeelOverlay::createComboBoxTextBox (juce::ComboBox&) { return new Label (String(), String()); }

void LookAndFeelOverlay::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const int m = UiScale::truncPx (2.5f, scale);
    // The label covers nearly the whole width, since drawComboBox paints no arrow that would need
    // room.
    label.setBounds (1, 1, box.getWidth() - m, box.getHeight() - m);
    label.setFont (getComboBoxFont (box));
}

void LookAndFeelOverlay::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (Label::backgroundColourId));

    // While the label is being edited its text is left out, because the editor on top already
    // shows it.
    if (! label.isBeingEdited())
    {
        const auto font = getLabelFont (label);
        g.setColour (label.findColour (Label::textColourId).withMultipliedAlpha (label.isEnabled() ? 1.0f : 0.5f));
        g.setFont (font);
        // The number of lines is how many whole font heights fit, and at least one: a height of 45
        // with a font of 14 allows 3. The final 1.0 forbids squeezing the letters to fit.
        g.drawFittedText (label.getText(),
                          0,
                          0,
                          label.getWidth(),
                          label.getHeight(),
                          label.getJustificationType(),
                          jmax (1, (int) ((float) label.getHeight() / font.getHeight())),
                          1.0f);
        // The frame at the end uses whichever colour is current, so this gives a label that is not
        // being edited a black frame regardless of its outline colour.
        g.setColour (Colours::black);
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (Label::outlineColourId));
    }

    g.drawRect (Rectangle<float> (0.0f, 0.0f, (float) label.getWidth(), (float) label.getHeight()), 1.0f);
}

juce::Font LookAndFeelOverlay::getLabelFont (juce::Label&) { return makeRegularFont (14.0f * scale); }

void LookAndFeelOverlay::drawLinearSlider (juce::Graphics& g,
                                           int,
                                           int,
                                           int width,
                                           int height,
                                           float,
                                           float,
                                           float,
                                           juce::Slider::SliderStyle,
                                           juce::Slider& slider)
{
    // Only the frame and inner shadow are painted here; the position and style arguments are
    // unused. The colours come from text editor IDs, so the slider matches the text fields.
    g.setColour (slider.findColour (TextEditor::focusedOutlineColourId));
    g.drawRect (Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 2.0f);

    const auto shadow = slider.findColour (TextEditor::shadowColourId).withMultipliedAlpha (0.75f);
    // Two extra pixels of height move part of the bottom bevel out of view, as in
    // drawTextEditorOutline but with a thicker, fainter shadow.
    LookAndFeel_V2::drawBevel (g, 0, 0, width, height + 2, 4, shadow, shadow, true, true);
}

juce::Label* LookAndFeelOverlay::createSliderTextBox (juce::Slider& slider)
{
    // The slider takes ownership of the label.
    auto* label = new Label (String(), String());
    // In the LinearBar style the text lies on top of the bar, so the label's background is made
    // transparent to keep the bar visible.
    const bool bar = slider.getSliderStyle() == Slider::LinearBar;

    label->setFont (makeRegularFont (14.0f));
    label->setJustificationType (Justification::centred);
    label->setColour (Label::textColourId, slider.findColour (Label::textColourId));
    label->setColour (Label::backgroundColourId,
                      bar ? Colours::transparentBlack : slider.findColour (Slider::textBoxBackgroundColourId));
    label->setColour (Label::outlineColourId, Colours::transparentBlack);
    // These text editor colours are set on the label because JUCE hands a label's explicit colours
    // to the editor it opens for typing.
    label->setColour (TextEditor::textColourId, slider.findColour (Slider::textBoxTextColourId));
    label->setColour (TextEditor::backgroundColourId,
                      withAlphaOf (slider.findColour (Slider::textBoxBackgroundColourId), bar ? 0.7f : 1.0f));
    label->setColour (TextEditor::outlineColourId, Colours::transparentBlack);
    label->setSize (50, 20);
    return label;
}

//==============================================================================
juce::TextLayout LookAndFeelOverlay::layoutTooltipText (const juce::String& text, const juce::Colour& colour)
{
    // getTooltipBounds and drawTooltip both build their layout here. The font, wrapping and
    // maximum width must stay common to both, or the text would break differently from the window
    // measured for it.
    AttributedString s;
    s.setJustification (Justification::left);
    s.setWordWrap (AttributedString::byWord);
    s.setLineSpacing (0.0f);
    s.setReadingDirection (AttributedString::natural);
    s.append (text, makeRegularFont (14.0f * scale), colour);

    TextLayout layout;
    // Balanced line lengths avoid a long first line followed by a single leftover word.
    layout.createLayoutWithBalancedLineLengths (s, (float) UiScale::truncPx (300.5f, scale));
    return layout;
}

juce::Rectangle<int>
    LookAndFeelOverlay::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int>)
{
    // The colour has no influence on the size, so any value would do here; drawTooltip supplies
    // the real one.
    const auto layout = layoutTooltipText (tipText, Colours::black);
    return { screenPos.x + 10, screenPos.y + 10, (int) layout.getWidth(), (int) layout.getHeight() };
}

void LookAndFeelOverlay::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (findColour (TooltipWindow::backgroundColourId));
    layoutTooltipText (text, findColour (TooltipWindow::textColourId))
        .draw (g, Rectangle<int> (0, 0, width, height).toFloat());
}

//==============================================================================
void LookAndFeelOverlay::drawDocumentWindowTitleBar (juce::DocumentWindow& window,
                                                     juce::Graphics& g,
                                                     int w,
                                                     int h,
                                                     int titleSpaceX,
                                                     int,
                                                     const juce::Image*,
                                                     bool)
{
    // The gradient has the same end colour and heights as the alert box title, there moved down by
    // 2 pixels, so the two kinds of window look related. The icon and active-state arguments are
    // unused, so the bar looks the same in both states.
    fillVerticalGradient (g,
                          Colours::white,
                          (float) UiScale::truncPx (6.5f, scale),
                          Colour (0xffd1d1d1),
                          (float) UiScale::truncPx (32.5f, scale));
    g.fillRect (0.0f, 0.0f, (float) w, 2.0f * (float) h);

    g.setColour (Colour (0xffeeeeee));
    // Covers the gradient from y 33.5 downwards at scale 1, leaving only the upper part shaded. It
    // has to follow the gradient fill.
    g.fillRect (0.5f, 33.0f * scale + 0.5f, (float) w - 2.0f, 2.0f * (float) h);

    g.setFont (makeSemiBoldFont (16.0f * scale));
    const float x = (float) (titleSpaceX + UiScale::truncPx (10.5f, scale));

    // The white copy lies one pixel below the dark title and is drawn first, the same engraved
    // effect as on button text.
    g.setColour (Colours::white);
    g.drawText (window.getName(), Rectangle<float> (x, 1.0f, (float) w, (float) h), Justification::centredLeft, true);
    g.setColour (Colour (0xff111111));
    g.drawText (window.getName(), Rectangle<float> (x, 0.0f, (float) w, (float) h), Justification::centredLeft, true);
}

juce::Button* LookAndFeelOverlay::createDocumentWindowButton (int buttonType)
{
    // Only a close button is offered; null tells the window that it has no button of the requested
    // type.
    if (buttonType != DocumentWindow::closeButton)
        return nullptr;

    const Colour colour (0xff050505);
    // The same colour serves the normal, hover and pressed states, so the cross does not react
    // visibly to the mouse.
    auto* button = new ShapeButton ("close", colour, colour, colour);

    Path cross;
    cross.addLineSegment ({ 0.25f, 0.25f, 0.75f, 0.75f }, 0.1f);
    cross.addLineSegment ({ 0.75f, 0.25f, 0.25f, 0.75f }, 0.1f);
    // The cross is defined in a unit square, so its numbers only set proportions. The flags resize
    // the button to the shape now, keep those proportions when it is later stretched, and turn off
    // the shadow.
    button->setShape (cross, true, true, false);
    return button;
}

void LookAndFeelOverlay::positionDocumentWindowButtons (juce::DocumentWindow&,
                                                        int titleBarX,
                                                        int titleBarY,
                                                        int titleBarW,
                                                        int titleBarH,
                                                        juce::Button*,
                                                        juce::Button*,
                                                        juce::Button* closeButton,
                                                        bool)
{
    // A window may have been created without a close button, and then there is nothing to place.
    if (closeButton == nullptr)
        return;

    // For a title bar 32 high the button is 32 - 4 = 28 wide and (int) 12.3 = 12 high. Its left
    // edge lies 28 + 7 = 35 pixels plus a scaled margin from the right end, and its top is 11
    // below the bar's top. The cross keeps its proportions inside this wide area.
    const int buttonW = titleBarH - titleBarH / 8;
    const int buttonH = (int) ((double) titleBarH / 2.6);
    const int x = titleBarX + titleBarW - buttonW - buttonW / 4 - UiScale::truncPx (3.5f, scale);
    const int y = titleBarY + buttonH - 1;
    closeButton->setBounds (x, y, buttonW, buttonH);
}

//==============================================================================
LfTextEditor::LfTextEditor() { applyColourTable (*this, textFieldColourDifferences); }

LfTextEditor::~LfTextEditor() = default;

void LfTextEditor::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (Colour (0xffeeeeee));
    g.fillRect (0, 0, width, height);
}

void LfTextEditor::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    // A transparent frame leaves no mark, so fields under this look show no outline or shadow,
    // whether focused or not.
    g.setColour (Colours::transparentBlack);
    g.drawRect (Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);
}

void LfTextEditor::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (Label::backgroundColourId));

    if (! label.isBeingEdited())
    {
        const auto font = getLabelFont (label);
        g.setColour (label.findColour (Label::textColourId).withMultipliedAlpha (label.isEnabled() ? 1.0f : 0.5f));
        g.setFont (font);
        // Here the label's own limit on squeezing letters applies, where
        // LookAndFeelOverlay::drawLabel always passes 1.0.
        g.drawFittedText (label.getText(),
                          0,
                          0,
                          label.getWidth(),
                          label.getHeight(),
                          label.getJustificationType(),
                          jmax (1, (int) ((float) label.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());
        // Sets the colour for the frame below, which is therefore black unless the label is being
        // edited.
        g.setColour (Colours::black);
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (Label::outlineColourId));
    }

    g.drawRect (Rectangle<float> (0.0f, 0.0f, (float) label.getWidth(), (float) label.getHeight()), 1.0f);
}

juce::Font LfTextEditor::getLabelFont (juce::Label&) { return makeRegularFont (15.0f * scale); }

//==============================================================================
LfBubbleTextEditor::LfBubbleTextEditor()
{
    applyColourTable (*this, textFieldColourDifferences);
    // Must come after the shared table: both set the text colours of fields and labels, and the
    // later value wins, turning 0xff111111 into pure black.
    applyColourTable (*this, bubbleColourDifferences);
}

LfBubbleTextEditor::~LfBubbleTextEditor() = default;

void LfBubbleTextEditor::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (Colours::white);
    g.fillRect (0, 0, width, height);
}

void LfBubbleTextEditor::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // No background is filled, so whatever lies behind the label shows through. While editing, the
    // text is left to the editor and only the frame is drawn.
    if (label.isBeingEdited())
    {
        if (label.isEnabled())
            g.setColour (label.findColour (Label::outlineColourId));
    }
    else
    {
        // Repeats the size from getLabelFont instead of calling it, so a change of size has to be
        // made in both places to keep them equal.
        const auto font = makeRegularFont (15.0f * scale);
        // Fixed black ignores the label's text colour and enabled state, so a disabled label is
        // not faded here.
        g.setColour (Colours::black);
        g.setFont (font);
        g.drawFittedText (label.getText(),
                          0,
                          0,
                          label.getWidth(),
                          label.getHeight(),
                          label.getJustificationType(),
                          jmax (1, (int) ((float) label.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());
        g.setColour (Colours::black);
    }

    g.drawRect (Rectangle<float> (0.0f, 0.0f, (float) label.getWidth(), (float) label.getHeight()), 1.0f);
}

juce::Font LfBubbleTextEditor::getLabelFont (juce::Label&) { return makeRegularFont (15.0f * scale); }
