/*
 * Paints the toolbar's controls from one base colour: buttons, toggles and combo boxes pass their
 * button colour to drawButtonShape, which gets its shades from shadesOf and stacks three rounded
 * gradients. Button text follows through drawShadowedButtonText, which expects the font to be set
 * on the graphics context beforehand. Menus and tooltips are handed to MenuTooltipDrawing, with
 * menuStyle() for both measuring and painting. Painting a combo box also writes a colour back into
 * the look, so the look's colours can change during painting.
 */
#include "lookandfeel/LookAndFeelToolbar.h"

#include "controls/SharedFonts.h"
#include "lookandfeel/ExtraColourIds.h"
#include "controls/IconGlyph.h"

namespace
{
using namespace juce;

// The toolbar look's differences from the base table.
const ColourTableEntry toolbarColourDifferences[] = {
    { juce::TextButton::buttonColourId, 0xff666666 },
    { juce::TextEditor::backgroundColourId, 0xffffffff },
    { juce::TextEditor::highlightColourId, 0xff000000 },
    { juce::TextEditor::highlightedTextColourId, 0xffffffff },
    { juce::TextEditor::focusedOutlineColourId, 0xff666666 },
    { juce::PopupMenu::backgroundColourId, 0xff323232 },
    { juce::ComboBox::outlineColourId, 0x99808080 },
    { juce::TextPropertyComponent::outlineColourId, 0x99808080 },
    { juce::ListBox::outlineColourId, 0x99808080 },
    { juce::Slider::thumbColourId, 0xff666666 },
    { juce::Slider::textBoxHighlightColourId, 0xff000000 },
    { juce::Slider::textBoxOutlineColourId, 0x99808080 },
    { juce::Toolbar::separatorColourId, 0x20000000 },
    { juce::DirectoryContentsDisplayComponent::highlightColourId, 0xff000000 },
    { ExtraColourIds::codeEditorHighlight, 0xff000000 },
};

/** min (4, roundToInt (0.3 x height)). */
int verticalIndent (int height) { return juce::jmin (4, juce::roundToInt ((float) height * 0.3f)); }

// The gradient's end points are in the component's coordinates, not relative to the rectangle.
// Equal x values make it purely vertical, and beyond either end the end colour carries on.
void fillVerticalGradient (juce::Graphics& g,
                           juce::Rectangle<float> r,
                           float corner,
                           juce::Colour top,
                           float topY,
                           juce::Colour bottom,
                           float bottomY)
{
    g.setGradientFill (juce::ColourGradient (top, 0.0f, topY, bottom, 0.0f, bottomY, false));
    g.fillRoundedRectangle (r, corner);
}
} // namespace

//==============================================================================
LookAndFeelToolbar::ButtonShades LookAndFeelToolbar::shadesOf (juce::Colour base, bool isDown, bool isEnabled)
{
    // Each shade is a fraction of the base brightness. A base of brightness 0.40 gives about 0.208
    // for s1, 0.136 for s2, 0.28 for s3, 0.256 for s4 and 0.144 for s5.
    ButtonShades s;
    s.b = base;
    s.s1 = base.withMultipliedBrightness (0.52f);
    s.s2 = base.withMultipliedBrightness (0.34f);
    s.s3 = base.withMultipliedBrightness (0.70f);
    s.s4 = base.withMultipliedBrightness (0.64f);
    s.s5 = base.withMultipliedBrightness (0.36f);

    if (isDown)
    {
        // b must take s3 before the loop darkens s3. With a base brightness of 0.40 a pressed b is
        // 0.28, while s3 itself goes on to 0.196; with the steps swapped b would be 0.196 too.
        s.b = s.s3;
        for (auto* c : { &s.s1, &s.s2, &s.s3, &s.s4, &s.s5 })
            *c = c->withMultipliedBrightness (0.7f);
    }

    if (! isEnabled)
    {
        // s1 fades by alpha and keeps its brightness, while the other five are darkened and keep
        // their alpha. As this follows the pressed step, the two add up: a pressed and disabled b
        // has 0.70 x 0.5 = 0.35 of the base brightness.
        s.s1 = s.s1.withMultipliedAlpha (0.5f);
        for (auto* c : { &s.b, &s.s2, &s.s3, &s.s4, &s.s5 })
            *c = c->withMultipliedBrightness (0.5f);
    }

    return s;
}

LookAndFeelToolbar::LookAndFeelToolbar() { applyColourTables (*this, toolbarColourDifferences); }

LookAndFeelToolbar::~LookAndFeelToolbar() = default;

void LookAndFeelToolbar::drawButtonShape (juce::Graphics& g,
                                          bool isDown,
                                          bool isEnabled,
                                          juce::Colour base,
                                          float width,
                                          float height)
{
    const auto s = shadesOf (base, isDown, isEnabled);
    const float corner = 3.0f * scale;

    // The layers must go down in this order, as each leaves just a rim of those below. For a 100 x
    // 30 button the first covers x 1 to 99 and y 1 to 30, the second x 1 to 97 and y 1 to 29, the
    // third x 2 to 98 and y 2 to 29. So b to s3 shows as a line at the top and left, s1 to s2 at
    // the right and bottom, and s4 to s5 is the face.
    fillVerticalGradient (g, { 1.0f, 1.0f, width - 2.0f, height - 1.0f }, corner, s.s1, 1.0f, s.s2, height - 1.0f);
    fillVerticalGradient (g, { 1.0f, 1.0f, width - 4.0f, height - 2.0f }, corner, s.b, 1.0f, s.s3, height - 3.0f);
    fillVerticalGradient (g, { 2.0f, 2.0f, width - 4.0f, height - 3.0f }, corner, s.s4, 2.0f, s.s5, height - 3.0f);
}

juce::Font LookAndFeelToolbar::getFont() { return makeRegularFont (14.0f); }

juce::TextLayout LookAndFeelToolbar::layoutTooltipText (const juce::String& text, juce::Colour colour) const
{
    return MenuTooltipDrawing::layoutTooltipText (menuStyle(), text, colour);
}

juce::Typeface::Ptr LookAndFeelToolbar::getTypefaceForFont (const juce::Font&)
{
    // The requested font is not looked at. JUCE asks the default look for typefaces, so while this
    // look is the default, a font made from a height alone, as in drawToggleButton, renders in
    // this typeface.
    return SharedFonts::getInstance()->regular;
}

void LookAndFeelToolbar::drawButtonBackground (juce::Graphics& g,
                                               juce::Button& button,
                                               const juce::Colour&,
                                               bool,
                                               bool isDown)
{
    // The colour is looked up on the button, not taken from the argument, so the face does not
    // depend on which colour JUCE passes for the toggle state.
    drawButtonShape (g,
                     isDown,
                     button.isEnabled(),
                     button.findColour (juce::TextButton::buttonColourId),
                     (float) button.getWidth(),
                     (float) button.getHeight());
}

// Draws in whatever font the context holds, so callers set it first. Both passes use a rectangle
// of the same size, the shadow's one pixel further right and down.
void LookAndFeelToolbar::drawShadowedButtonText (juce::Graphics& g, juce::Button& button, juce::Colour shadow)
{
    const int w = button.getWidth();
    const int h = button.getHeight();
    // A height of 24 gives 7, capped to 4, and leaves 16 rows for text; a height of 10 gives 3 and
    // leaves 4.
    const int v = verticalIndent (h);
    const auto& text = button.getButtonText();

    g.setColour (shadow);
    g.drawFittedText (text, 2, v + 1, w - 2, h - 2 * v, juce::Justification::centred, 2, 0.0f);

    auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                             : juce::TextButton::textColourOffId);
    if (! button.isEnabled())
        colour = colour.withMultipliedAlpha (0.5f);

    g.setColour (colour);
    g.drawFittedText (text, 1, v, w - 2, h - 2 * v, juce::Justification::centred, 2, 0.0f);
}

void LookAndFeelToolbar::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    auto font = getFont();
    font.setHeight (14.0f * scale);
    g.setFont (font);
    drawShadowedButtonText (g, button, juce::Colour (0x55000000));
}

void LookAndFeelToolbar::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool isDown)
{
    // A toggle that is on keeps the pressed shape after the mouse button is released.
    drawButtonShape (g,
                     isDown || button.getToggleState(),
                     button.isEnabled(),
                     button.findColour (juce::TextButton::buttonColourId),
                     (float) button.getWidth(),
                     (float) button.getHeight());
    g.setFont (14.0f * scale);
    drawShadowedButtonText (g, button, juce::Colour (0x55000000));
}

void LookAndFeelToolbar::changeToggleButtonWidthToFitText (juce::ToggleButton& button)
{
    // The font height follows the button up to 13, and the extra width is the button height up to
    // 24, plus 8. At height 20 the font is 12 and a text 50.3 wide gives 51 + 20 + 8 = 79; at
    // height 30 the extra is 32. Scale plays no part.
    const float fontHeight = juce::jmin (13.0f, (float) button.getHeight() * 0.6f);
    const juce::Font font (fontHeight);
    const int w = (int) std::ceil (font.getStringWidthFloat (button.getButtonText()));
    button.setSize (w + juce::jmin (24, button.getHeight()) + 8, button.getHeight());
}

void LookAndFeelToolbar::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 2.0f);
}

void LookAndFeelToolbar::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (! editor.isEnabled())
        return;

    const auto shadow = editor.findColour (juce::TextEditor::shadowColourId);

    // Passing true counts focus held by a child of the editor. A read-only editor gets the plain
    // outline even when focused.
    if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
    {
        g.setColour (editor.findColour (juce::TextEditor::focusedOutlineColourId));
        g.drawRect (0.0f, 0.0f, (float) width, (float) height, 2.0f);
        const auto bevel = shadow.withMultipliedAlpha (0.75f);
        // Two extra pixels of height push the two lowest bevel rows below the editor, which leaves
        // the bottom edge a weaker bevel than the others.
        juce::LookAndFeel_V2::drawBevel (g, 0, 0, width, height + 2, 4, bevel, bevel);
    }
    else
    {
        g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
        g.drawRect (0.0f, 0.0f, (float) width, (float) height, 1.0f);
        juce::LookAndFeel_V2::drawBevel (g, 0, 0, width, height + 2, 3, shadow, shadow);
    }
}

void LookAndFeelToolbar::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    MenuTooltipDrawing::drawBackground (g, *this, menuStyle(), width, height);
}

void LookAndFeelToolbar::drawPopupMenuItem (juce::Graphics& g,
                                            const juce::Rectangle<int>& area,
                                            bool isSeparator,
                                            bool isActive,
                                            bool isHighlighted,
                                            bool isTicked,
                                            bool hasSubMenu,
                                            const juce::String& text,
                                            const juce::String& shortcutKeyText,
                                            const juce::Drawable* icon,
                                            const juce::Colour* textColour)
{
    MenuTooltipDrawing::drawItem (g,
                                  *this,
                                  menuStyle(),
                                  area,
                                  isSeparator,
                                  isActive,
                                  isHighlighted,
                                  isTicked,
                                  hasSubMenu,
                                  text,
                                  shortcutKeyText,
                                  icon,
                                  textColour);
}

juce::Font LookAndFeelToolbar::getPopupMenuFont() { return menuStyle().menuFont(); }

void LookAndFeelToolbar::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    MenuTooltipDrawing::drawUpDownArrow (g, *this, width, height, isScrollUpArrow);
}

void LookAndFeelToolbar::getIdealPopupMenuItemSize (const juce::String& text,
                                                    bool isSeparator,
                                                    int standardMenuItemHeight,
                                                    int& idealWidth,
                                                    int& idealHeight)
{
    MenuTooltipDrawing::getIdealItemSize (
        menuStyle(), text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
}

void LookAndFeelToolbar::drawComboBox (juce::Graphics& g,
                                       int width,
                                       int height,
                                       bool,
                                       int,
                                       int,
                                       int,
                                       int,
                                       juce::ComboBox& box)
{
    // The pressed flag is not read, so the shape is drawn unpressed in any state. The colour
    // written to this look below lasts until another box is painted or something sets it again, so
    // with several boxes the last one painted decides. A box using this look without a menu colour
    // of its own just writes the look's value back.
    drawButtonShape (
        g, false, box.isEnabled(), box.findColour (juce::TextButton::buttonColourId), (float) width, (float) height);

    // The box's menu colour becomes this look's, for the list it pops up.
    setColour (juce::PopupMenu::backgroundColourId, box.findColour (juce::PopupMenu::backgroundColourId));
}

juce::Font LookAndFeelToolbar::getComboBoxFont (juce::ComboBox&) { return makeRegularFont (14.0f * scale); }

juce::Label* LookAndFeelToolbar::createComboBoxTextBox (juce::ComboBox&) { return new juce::Label(); }

void LookAndFeelToolbar::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (
        UiScale::truncPx (8.5f, scale), 1, box.getWidth() - UiScale::truncPx (16.5f, scale), box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

void LookAndFeelToolbar::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    if (label.isBeingEdited())
        return;

    const float a = label.isEnabled() ? 1.0f : 0.5f;
    const auto font = getLabelFont (label);
    // The line count is the number of whole font heights that fit, and at least one: a font height
    // of 14 gives 2 lines in a label 40 high and 1 in a label 10 high.
    const int lines = juce::jmax (1, (int) ((float) label.getHeight() / font.getHeight()));

    g.setFont (font);
    // Both copies sit at the same place, so the black one darkens the edges of the letters instead
    // of casting an offset shadow. Its alpha is 85 of 255, about half that when disabled.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) juce::roundToInt (85.0f * a)));
    g.drawFittedText (label.getText(),
                      0,
                      0,
                      label.getWidth(),
                      label.getHeight(),
                      label.getJustificationType(),
                      lines,
                      label.getMinimumHorizontalScale());

    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (a));
    g.drawFittedText (label.getText(),
                      0,
                      0,
                      label.getWidth(),
                      label.getHeight(),
                      label.getJustificationType(),
                      lines,
                      label.getMinimumHorizontalScale());
}

// The label's own font is not consulted; drawLabel also uses this height for its line count.
juce::Font LookAndFeelToolbar::getLabelFont (juce::Label&) { return makeRegularFont (14.0f * scale); }

juce::Rectangle<int>
    LookAndFeelToolbar::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int>)
{
    return MenuTooltipDrawing::getTooltipBounds (menuStyle(), tipText, screenPos);
}

void LookAndFeelToolbar::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    MenuTooltipDrawing::drawTooltip (g, *this, menuStyle(), text, width, height);
}

void LookAndFeelToolbar::drawLetterPair (juce::Graphics& g, juce::ToggleButton& button, bool isDown, bool brightA)
{
    const bool enabled = button.isEnabled();
    drawButtonShape (g,
                     isDown,
                     enabled,
                     button.findColour (juce::TextButton::buttonColourId),
                     (float) button.getWidth(),
                     (float) button.getHeight());

    g.setFont (14.0f * scale);

    const int w = button.getWidth();
    const int h = button.getHeight();
    const int v = verticalIndent (h);
    const int d = UiScale::truncPx (5.5f, scale);

    // A disabled pair keeps its contrast at half strength: bright goes from full to half alpha,
    // dimmed from about a half (0x7f) to about a quarter (0x40).
    const auto bright = juce::Colours::white.withMultipliedAlpha (enabled ? 1.0f : 0.5f);
    const auto dimmed = juce::Colour (enabled ? 0x7fffffffu : 0x40ffffffu);
    const juce::Colour shadow (0x55000000);

    auto letter = [&] (const char* text, int offset, juce::Colour colour)
    {
        // The whole text rectangle moves by the offset, so centring puts A d pixels left and B d
        // pixels right of the middle, each over its own shadow.
        g.setColour (shadow);
        g.drawFittedText (text, 2 + offset, v + 1, w - 2, h - 2 * v, juce::Justification::centred, 2, 0.0f);
        g.setColour (colour);
        g.drawFittedText (text, 1 + offset, v, w - 2, h - 2 * v, juce::Justification::centred, 2, 0.0f);
    };

    letter ("A", -d, brightA ? bright : dimmed);
    letter ("B", d, brightA ? dimmed : bright);
}

//==============================================================================
float LookAndFeelToolbarSymbol::glyphHeightFor (const juce::String& text, float scale)
{
    // Texts of any other length, and glyphs not listed, share the last return. At scale 2 the
    // three heights are 20, 26 and 24.8.
    if (text.length() == 1)
    {
        switch (text[0])
        {
            case 0xf060:
            case 0xf061:
            case 0xf062:
            case 0xf063:
            case 0xf0d7:
            case 0xf0d8:
            case 0xf004:
                return 10.0f * scale;
            case 0xf27e:
                return 13.0f * scale;
            default:
                break;
        }
    }

    return 12.4f * scale;
}

void LookAndFeelToolbarSymbol::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool isDown)
{
    // The toggle state does not press the shape here; it shows in the text colour that
    // drawShadowedButtonText picks.
    drawButtonShape (g,
                     isDown,
                     button.isEnabled(),
                     button.findColour (juce::TextButton::buttonColourId),
                     (float) button.getWidth(),
                     (float) button.getHeight());

    juce::Font font (iconGlyphTypeface());
    font.setHeight (glyphHeightFor (button.getButtonText(), scale));
    g.setFont (font);

    drawShadowedButtonText (g, button, juce::Colour (0x99000000));
}
