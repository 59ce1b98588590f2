/*
 * Draws the controls of a JUCE editor from sliced images, shared fonts and a colour table, with
 * images and most sizes chosen by the `scale` inherited from the base class. JUCE calls the
 * overrides while painting; they use small helpers that pick an image variant, dim it for a
 * disabled component and then lay the text over it. The constructor applies the colour table, and
 * the drawing code later looks colours up by id from the look or the component. The derived looks
 * keep the constructor and replace single drawing steps, sharing the value-box image and the
 * key-toggle routine with their base.
 */
#include "lookandfeel/LookAndFeelCustom.h"

#include "VnxBinaryData.h"
#include "controls/DrawingRoutines.h"
#include "controls/SharedFonts.h"

using juce::Colour;

namespace
{
// The controls' look: the base table with its own popup-menu background and highlight.
const ColourTableEntry customColourDifferences[] = {
    { juce::PopupMenu::backgroundColourId, 0xff151515 },
    { juce::PopupMenu::highlightedBackgroundColourId, 0xff323232 },
};
} // namespace

namespace
{
// Used both as the absolute opacity of images and as a factor on the alpha of text, so a change
// here moves the two together. Labels and tab texts have their own factors.
constexpr float disabledOpacity = 0.3f;
constexpr juce::uint8 releasedTextAlpha = 0x99;

// The pressed or switched-on key. The third number of each variant is the cap, the width given to
// each end slice; it belongs to that image and has to be changed along with it.
SlicedImage buttonImageA (float scale)
{
    return variantForScale<SlicedImage> (scale,
                                         { VnxBinaryData::buttonOn56_png, VnxBinaryData::buttonOn56_pngSize, 10 },
                                         { VnxBinaryData::buttonOn70_png, VnxBinaryData::buttonOn70_pngSize, 13 },
                                         { VnxBinaryData::buttonOn84_png, VnxBinaryData::buttonOn84_pngSize, 15 });
}

// The raised or switched-off key. Its caps match those of buttonImageA, so the ends of a key keep
// their width when its state changes.
SlicedImage buttonImageB (float scale)
{
    return variantForScale<SlicedImage> (scale,
                                         { VnxBinaryData::buttonOff56_png, VnxBinaryData::buttonOff56_pngSize, 10 },
                                         { VnxBinaryData::buttonOff70_png, VnxBinaryData::buttonOff70_pngSize, 13 },
                                         { VnxBinaryData::buttonOff84_png, VnxBinaryData::buttonOff84_pngSize, 15 });
}

SlicedImage bigButtonImageA (float scale)
{
    return variantForScale<SlicedImage> (
        scale,
        { VnxBinaryData::bigButtonOn56_png, VnxBinaryData::bigButtonOn56_pngSize, 10 },
        { VnxBinaryData::bigButtonOn70_png, VnxBinaryData::bigButtonOn70_pngSize, 13 },
        { VnxBinaryData::bigButtonOn84_png, VnxBinaryData::bigButtonOn84_pngSize, 15 });
}

SlicedImage bigButtonImageB (float scale)
{
    return variantForScale<SlicedImage> (
        scale,
        { VnxBinaryData::bigButtonOff56_png, VnxBinaryData::bigButtonOff56_pngSize, 10 },
        { VnxBinaryData::bigButtonOff70_png, VnxBinaryData::bigButtonOff70_pngSize, 13 },
        { VnxBinaryData::bigButtonOff84_png, VnxBinaryData::bigButtonOff84_pngSize, 15 });
}

// The same cap goes to both ends, so the images must have left and right ends of equal width. Only
// the target width is passed on; the component's height has no part in the drawing.
void drawSliced (juce::Graphics& g, const SlicedImage& image, int width)
{
    drawThreeSliceImage (g, image.data, image.size, width, image.cap, image.cap);
}

/** Images of the operation at 0.3 opacity when the component is disabled. */
void dimImagesIfDisabled (juce::Graphics& g, const juce::Component& c)
{
    // Has to run before the image is drawn, as it changes the state of the graphics context. A
    // later setColour replaces that state, which is why text is dimmed separately through
    // dimIfDisabled. For an enabled component the context is left as it was.
    if (! c.isEnabled())
        g.setOpacity (disabledOpacity);
}

/** A text colour at 0.3 of its alpha when the component is disabled. */
Colour dimIfDisabled (Colour colour, const juce::Component& c)
{
    return c.isEnabled() ? colour : colour.withMultipliedAlpha (disabledOpacity);
}

// Shared by push buttons and toggles: `lit` means held down for the former and switched on for the
// latter. The caller draws the key image first and works out the text area.
void drawKeyText (juce::Graphics& g,
                  juce::Button& button,
                  Colour colour,
                  bool lit,
                  juce::Rectangle<int> area,
                  float scale)
{
    // The alpha for an unlit key is set before the disabled factor is applied, so both reductions
    // count: 0x99 is 153 of 255, or 0.6, and a disabled unlit key ends at 0.6 x 0.3 = 0.18.
    if (! lit)
        colour = withAlphaByte (colour, releasedTextAlpha);

    g.setColour (dimIfDisabled (colour, button));
    g.setFont (makeSemiBoldFont (12.5f * scale));
    // Up to three lines are allowed. A minimum horizontal scale of 0 selects JUCE's default
    // squeeze limit, whereas the 1.0 used for labels forbids squeezing.
    g.drawFittedText (button.getButtonText(), area, juce::Justification::centred, 3, 0.0f);
}
/** A text button's text in its on colour, indented from top and bottom, at most two lines. */
void drawIndentedButtonText (juce::Graphics& g,
                             juce::TextButton& button,
                             float fontHeight,
                             juce::Justification justification)
{
    // The indent is taken off at the top and the bottom: a button 20 high gets 4 and leaves 12 for
    // the text, one 10 high gets 3 and leaves 4.
    const int yIndent = buttonTextIndent (button.getHeight());

    g.setFont (makeRegularFont (fontHeight));
    g.setColour (button.findColour (juce::TextButton::textColourOnId, false));
    g.drawFittedText (button.getButtonText(),
                      1,
                      yIndent,
                      button.getWidth() - 2,
                      button.getHeight() - 2 * yIndent,
                      justification,
                      2,
                      0.0f);
}
} // namespace

// The cap of 4 takes hold from a height of 12, where 3.6 rounds to 4; a height of 11 gives 3.3 and
// so 3. The indent follows the height alone and not the UI scale.
int buttonTextIndent (int buttonHeight) { return juce::jmin (4, juce::roundToInt (0.3f * (float) buttonHeight)); }

//==============================================================================
LookAndFeelCustom::LookAndFeelCustom() { applyColourTables (*this, customColourDifferences); }

LookAndFeelCustom::~LookAndFeelCustom() = default;

// Serves combo boxes, editable labels and the readouts of LookAndFeelCustom3. The first variant's
// cap is computed from the current scale, while the other two have fixed caps that go with their
// images.
SlicedImage LookAndFeelCustom::valueBoxImage() const
{
    return variantForScale<SlicedImage> (
        scale,
        { VnxBinaryData::valueBox55_png, VnxBinaryData::valueBox55_pngSize, UiScale::truncPx (10.5f, scale) },
        { VnxBinaryData::valueBox68_png, VnxBinaryData::valueBox68_pngSize, 13 },
        { VnxBinaryData::valueBox82_png, VnxBinaryData::valueBox82_pngSize, 15 });
}

// The requested font's name and style are ignored. JUCE puts this question to the default
// look-and-feel, so for fonts made without a typeface of their own the answer counts only while
// this look is the default one.
juce::Typeface::Ptr LookAndFeelCustom::getTypefaceForFont (const juce::Font&)
{
    return SharedFonts::getInstance()->regular;
}

std::unique_ptr<juce::DropShadower> LookAndFeelCustom::createDropShadowerForComponent (juce::Component&)
{
    return nullptr;
}

void LookAndFeelCustom::drawButtonBackground (juce::Graphics& g,
                                              juce::Button& button,
                                              const Colour&,
                                              bool,
                                              bool shouldDrawButtonAsDown)
{
    dimImagesIfDisabled (g, button);
    drawSliced (g, shouldDrawButtonAsDown ? buttonImageA (scale) : buttonImageB (scale), button.getWidth());
}

// The colour comes from the toggle button's text id although this is a text button, so one colour
// entry serves both kinds of key. Setting TextButton's own text colours has no effect here.
void LookAndFeelCustom::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool shouldDrawButtonAsDown)
{
    // The size reductions cover both margins: of the 10.5 taken off the width, 5.5 lies on the
    // left and about 5 on the right; of the 8.5 off the height, 4.5 lies on top and about 4 below,
    // all before scaling.
    const juce::Rectangle<int> area (UiScale::truncPx (5.5f, scale),
                                     UiScale::truncPx (4.5f, scale),
                                     button.getWidth() - UiScale::truncPx (10.5f, scale),
                                     button.getHeight() - UiScale::truncPx (8.5f, scale));
    drawKeyText (g, button, button.findColour (juce::ToggleButton::textColourId), shouldDrawButtonAsDown, area, scale);
}

// Common to the normal and the big toggles, which differ only in the images handed in. The image
// follows the toggle state and not the mouse, so holding the button down changes nothing until the
// state flips.
void LookAndFeelCustom::drawKeyToggle (juce::Graphics& g,
                                       juce::ToggleButton& button,
                                       const SlicedImage& on,
                                       const SlicedImage& off)
{
    const bool isOn = button.getToggleState();

    dimImagesIfDisabled (g, button);
    drawSliced (g, isOn ? on : off, button.getWidth());

    // The side margins equal those of a text button, but the text may use more of the height: 1.5
    // is kept free at the top and about 2 at the bottom, before scaling.
    const juce::Rectangle<int> area (UiScale::truncPx (5.5f, scale),
                                     UiScale::truncPx (1.5f, scale),
                                     button.getWidth() - UiScale::truncPx (10.5f, scale),
                                     button.getHeight() - UiScale::truncPx (3.5f, scale));
    drawKeyText (g, button, button.findColour (juce::ToggleButton::textColourId), isOn, area, scale);
}

void LookAndFeelCustom::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    drawKeyToggle (g, button, buttonImageA (scale), buttonImageB (scale));
}

void LookAndFeelCustom::drawTickBox (juce::Graphics&,
                                     juce::Component&,
                                     float,
                                     float,
                                     float,
                                     float,
                                     bool,
                                     bool,
                                     bool,
                                     bool)
{
}

void LookAndFeelCustom::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) {}

void LookAndFeelCustom::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // Read from this look and not from the menu component, so the background entry in
    // customColourDifferences decides the colour.
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRect (0, 0, width, height);

    // Black at 0x33, or 51 of 255, darkens the edge pixels by a fifth. The light lines come
    // afterwards so that they lie on top of the frame at the top and left.
    g.setColour (Colour (0x33000000));
    g.drawRect (0, 0, width, height, 1);

    g.setColour (withAlphaByte (juce::Colours::white, 0x19));
    g.drawLine (0.0f, 0.0f, (float) width, 0.0f, 1.0f);
    // Starts at y = 1 and not in the corner, so the translucent left line does not double up with
    // the top line. Both lines are centred on coordinate 0, which puts half their thickness
    // outside the menu and makes them fainter than their alpha alone suggests.
    g.drawLine (0.0f, 1.0f, 0.0f, (float) (height - 1), 1.0f);
}

juce::Font LookAndFeelCustom::getPopupMenuFont() { return makeRegularFont (12.5f * scale); }

void LookAndFeelCustom::getIdealPopupMenuItemSize (const juce::String& text,
                                                   bool isSeparator,
                                                   int standardMenuItemHeight,
                                                   int& idealWidth,
                                                   int& idealHeight)
{
    // A standard height of 20 gives a separator of 10, and with no standard height (0 or less) it
    // is 10 as well. Neither the width of 50 nor this fallback follows the scale.
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    // Items are measured at 14 x scale while getPopupMenuFont returns 12.5 x scale, so the two
    // must be adjusted separately. With a font height of 14 the row is 21 high, and a text 80.2
    // wide gives 81 + 42 = 123.
    const auto font = makeRegularFont (14.0f * scale);
    idealHeight = juce::roundToInt (font.getHeight() * 1.5f);
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + 2 * idealHeight;
}

void LookAndFeelCustom::drawMenuBarBackground (juce::Graphics& g, int, int, bool, juce::MenuBarComponent& menuBar)
{
    // Looked up through the menu bar, so a colour set on that component wins over the one in this
    // look's table.
    g.fillAll (menuBar.findColour (juce::PopupMenu::backgroundColourId));
}

// Draws no text: the combo box's label is a child component and paints itself over this image, in
// the area set by positionComboBoxText.
void LookAndFeelCustom::drawComboBox (juce::Graphics& g, int, int, bool, int, int, int, int, juce::ComboBox& box)
{
    drawSliced (g, valueBoxImage(), box.getWidth());
}

juce::Font LookAndFeelCustom::getComboBoxFont (juce::ComboBox&) { return makeRegularFont (12.5f * scale); }

void LookAndFeelCustom::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (0, 0, box.getWidth(), box.getHeight() - 1);
    label.setFont (makeRegularFont (12.5f * scale));
}

// The label's own font is not used; each branch sets its own, so a size set on the label does not
// change the text painted here. The label's background and outline colours are not read either.
void LookAndFeelCustom::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Disabled labels fade to half, not to the 0.3 of the keys. The factor reaches the text and
    // its dark copy but not the value-box image.
    const float f = label.isEnabled() ? 1.0f : 0.5f;
    const int w = label.getWidth();
    const int h = label.getHeight();
    const auto justification = label.getJustificationType();
    const auto textColour = label.findColour (juce::Label::textColourId).withMultipliedAlpha (f);

    if (label.isEditable())
    {
        drawSliced (g, valueBoxImage(), w);
        g.setColour (textColour);
        g.setFont (makeRegularFont (14.0f * scale));
        // One line at a minimum horizontal scale of 1.0: text too long for the box is cut off with
        // an ellipsis and never squeezed.
        g.drawFittedText (label.getText(), 0, 0, w, h, justification, 1, 1.0f);
        return;
    }

    g.setFont (makeRegularFont (12.5f * scale));
    // The dark copy is drawn first so the real text covers it. Its box starts one pixel lower and
    // is also shorter, so only top-aligned text gets an offset of exactly one pixel; centred or
    // bottom-aligned text is placed by the height of each box.
    g.setColour (juce::Colours::black.withMultipliedAlpha (0.5f * f));
    g.drawFittedText (label.getText(), 0, 1, w, h - 1 - UiScale::truncPx (3.5f, scale), justification, 1, 1.0f);
    g.setColour (textColour);
    g.drawFittedText (label.getText(), 0, 0, w, h - 1, justification, 1, 1.0f);
}

//==============================================================================
void LookAndFeelCustom::drawLinearSlider (juce::Graphics& g,
                                          int x,
                                          int y,
                                          int width,
                                          int height,
                                          float sliderPos,
                                          float minSliderPos,
                                          float maxSliderPos,
                                          juce::Slider::SliderStyle style,
                                          juce::Slider& slider)
{
    // Comes before the bar check because bar sliders need the fill too; it is all they get from
    // this method.
    g.fillAll (slider.findColour (juce::Slider::backgroundColourId));

    if (style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical)
        return;

    drawLinearSliderBackground (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
    drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void LookAndFeelCustom::drawRotarySlider (juce::Graphics& g,
                                          int x,
                                          int y,
                                          int width,
                                          int height,
                                          float,
                                          float,
                                          float,
                                          juce::Slider& slider)
{
    drawRotaryKnob (g, x, y, width, height, slider, scale);
}

// Stays at 8 pixels whatever the UI scale.
int LookAndFeelCustom::getSliderThumbRadius (juce::Slider&) { return 8; }

// Returns a new label that the calling slider takes ownership of. The colours are copied once, at
// creation, so a later colour change on the slider reaches the box only when the box is made
// again.
juce::Label* LookAndFeelCustom::createSliderTextBox (juce::Slider& slider)
{
    auto* l = new juce::Label();
    l->setFont (makeRegularFont (14.0f * scale));
    l->setJustificationType (juce::Justification::centred);

    const bool bar = slider.getSliderStyle() == juce::Slider::LinearBar;
    const auto boxBackground = slider.findColour (juce::Slider::textBoxBackgroundColourId);
    const auto boxOutline = slider.findColour (juce::Slider::textBoxOutlineColourId);

    // The resting text takes the slider's Label text colour, while textBoxTextColourId applies
    // only to the editor opened for typing. Both must be set if the two are to match.
    l->setColour (juce::Label::textColourId, slider.findColour (juce::Label::textColourId));
    l->setColour (juce::Label::backgroundColourId, bar ? juce::Colours::transparentBlack : boxBackground);
    l->setColour (juce::Label::outlineColourId, boxOutline);
    l->setColour (juce::TextEditor::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    // The editor on a horizontal bar is given an alpha of 0.7 and not 1, so the bar remains partly
    // visible behind the typed text.
    l->setColour (juce::TextEditor::backgroundColourId, withAlphaOf (boxBackground, bar ? 0.7f : 1.0f));
    l->setColour (juce::TextEditor::outlineColourId, boxOutline);

    l->setSize (UiScale::truncPx (50.5f, scale), UiScale::truncPx (20.5f, scale));
    return l;
}

// Lays the text out as if every tab were horizontal, in a box of length x depth at the origin, and
// lets a transform turn and move it into place. On a vertical bar a text area 20 wide and 100 high
// therefore becomes length 100 and depth 20.
void LookAndFeelCustom::drawTabButtonText (juce::TabBarButton& button,
                                           juce::Graphics& g,
                                           bool isMouseOver,
                                           bool isMouseDown)
{
    const auto area = button.getTextArea().toFloat();
    auto length = area.getWidth();
    auto depth = area.getHeight();

    auto& bar = button.getTabbedButtonBar();
    if (bar.isVertical())
        std::swap (length, depth);

    // The font follows the tab's depth and not the UI scale: a depth of 20 gives 12. The lower
    // limit keeps the height above zero for a tab that has collapsed. The underline marks keyboard
    // focus.
    juce::Font font (juce::jlimit (0.1f, 10000.0f, 0.6f * depth));
    font.setUnderline (button.hasKeyboardFocus (false));

    juce::AffineTransform t;
    switch (bar.getOrientation())
    {
        case juce::TabbedButtonBar::TabsAtLeft:
            // A quarter turn anticlockwise about the origin, then a move to the bottom left
            // corner, so the text reads upwards. The rotation must come first, or it would swing
            // the offset round as well.
            t = t.rotated (-juce::MathConstants<float>::halfPi).translated (area.getX(), area.getBottom());
            break;
        case juce::TabbedButtonBar::TabsAtRight:
            // The mirror case: a clockwise quarter turn starting from the top right corner, so the
            // text reads downwards.
            t = t.rotated (juce::MathConstants<float>::halfPi).translated (area.getRight(), area.getY());
            break;
        case juce::TabbedButtonBar::TabsAtTop:
        case juce::TabbedButtonBar::TabsAtBottom:
            t = t.translated (area.getX(), area.getY());
            break;
    }

    // The choice falls through: a front tab with no front colour specified is treated like the
    // other tabs, and with no tab colour either the text contrasts with the tab's background.
    Colour colour;
    if (button.isFrontTab()
        && (button.isColourSpecified (juce::TabbedButtonBar::frontTextColourId)
            || isColourSpecified (juce::TabbedButtonBar::frontTextColourId)))
        colour = findColour (juce::TabbedButtonBar::frontTextColourId);
    else if (button.isColourSpecified (juce::TabbedButtonBar::tabTextColourId)
             || isColourSpecified (juce::TabbedButtonBar::tabTextColourId))
        colour = findColour (juce::TabbedButtonBar::tabTextColourId);
    else
        colour = button.getTabBackgroundColour().contrasting();

    // A factor on the chosen colour's alpha: 0.3 when disabled, whatever the mouse does, otherwise
    // 0.8 at rest and 1.0 under the mouse.
    const float alpha = button.isEnabled() ? ((isMouseOver || isMouseDown) ? 1.0f : 0.8f) : 0.3f;

    g.setColour (colour.withMultipliedAlpha (alpha));
    g.setFont (font);
    // Stays in force on the context, so anything drawn after this point in the method would be
    // turned and moved too.
    g.addTransform (t);
    // One line is allowed for each full 12 pixels of depth and at least one: a depth of 30 allows
    // two, a depth of 10 still one.
    g.drawFittedText (button.getButtonText().trim(),
                      0,
                      0,
                      (int) length,
                      (int) depth,
                      juce::Justification::centred,
                      juce::jmax (1, ((int) depth) / 12),
                      0.0f);
}

//==============================================================================
void LookAndFeelSmallSlider::drawRotarySlider (juce::Graphics& g,
                                               int x,
                                               int y,
                                               int width,
                                               int height,
                                               float,
                                               float,
                                               float,
                                               juce::Slider& slider)
{
    // Repeats the base class's call instead of relying on it, as LookAndFeelCustom3 does too. A
    // change to the base override alone does not reach these two looks.
    drawRotaryKnob (g, x, y, width, height, slider, scale);
}

//==============================================================================
LookAndFeelCustom3::~LookAndFeelCustom3() = default;

// Pressed, hovered and disabled buttons look the same as idle ones. The outline shares its colour
// id with the text, and its stroke is centred on the component's edge, so the inner half of the
// 1.5 x scale thickness is what lies within the bounds.
void LookAndFeelCustom3::drawButtonBackground (juce::Graphics& g, juce::Button& button, const Colour&, bool, bool)
{
    drawSliced (g, valueBoxImage(), button.getWidth());

    g.setColour (button.findColour (juce::TextButton::textColourOnId, false));
    g.drawRoundedRectangle (
        0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight(), 3.0f * scale, 1.5f * scale);
}

void LookAndFeelCustom3::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    drawIndentedButtonText (g, button, 14.0f * scale, juce::Justification::centred);
}

// Unlike the base version it draws the box image whether or not the label is editable, adds no
// dark copy and respects the label's side borders.
void LookAndFeelCustom3::drawLabel (juce::Graphics& g, juce::Label& label)
{
    drawSliced (g, valueBoxImage(), label.getWidth());

    const float f = label.isEnabled() ? 1.0f : 0.5f;
    const auto border = label.getBorderSize();

    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (f));
    g.setFont (makeRegularFont (14.0f * scale));
    // The top is fixed at 1 and does not follow the label's top border, while the height is still
    // reduced by the top and bottom borders together.
    g.drawFittedText (label.getText(),
                      border.getLeft(),
                      1,
                      label.getWidth() - border.getLeftAndRight(),
                      label.getHeight() - border.getTopAndBottom(),
                      label.getJustificationType(),
                      1,
                      1.0f);
}

void LookAndFeelCustom3::drawRotarySlider (juce::Graphics& g,
                                           int x,
                                           int y,
                                           int width,
                                           int height,
                                           float,
                                           float,
                                           float,
                                           juce::Slider& slider)
{
    drawRotaryKnob (g, x, y, width, height, slider, scale);
}

//==============================================================================
LookAndFeelNakedButton::~LookAndFeelNakedButton() = default;

void LookAndFeelNakedButton::drawButtonBackground (juce::Graphics&, juce::Button&, const Colour&, bool, bool) {}

void LookAndFeelNakedButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    drawIndentedButtonText (g, button, 14.0f, juce::Justification::right);
}

// The same path serves editable and read-only labels, with no box image behind them. When
// disabled, the text drops to half its alpha and the dark copy from 0.5 to 0.25.
void LookAndFeelNakedButton::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const float f = label.isEnabled() ? 1.0f : 0.5f;
    const auto border = label.getBorderSize();
    const int w = label.getWidth() - border.getLeftAndRight();
    const int h = label.getHeight() - border.getTopAndBottom();
    const auto justification = label.getJustificationType();

    g.setFont (makeSemiBoldFont (12.5f * scale));
    g.setColour (juce::Colours::black.withMultipliedAlpha (0.5f * f));
    // Both copies use a box of the same size, so the offset is one pixel right and down for every
    // justification. It does not grow with the scale.
    g.drawFittedText (label.getText(), border.getLeft() + 1, 2, w, h, justification, 1, 1.0f);
    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (f));
    g.drawFittedText (label.getText(), border.getLeft(), 1, w, h, justification, 1, 1.0f);
}

//==============================================================================
LookAndFeelBigButton::~LookAndFeelBigButton() = default;

void LookAndFeelBigButton::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // Only the images change; text, margins and dimming stay those of drawKeyToggle, so an
    // adjustment there affects both sizes of key.
    drawKeyToggle (g, button, bigButtonImageA (scale), bigButtonImageB (scale));
}
