/*
 * Paints popup menus, tooltips, and the text of buttons, toggles, combo boxes and labels in a
 * light scheme with black menu text on white. The constructor installs the colours, and the
 * drawing methods look them up by id when JUCE calls them. Menu items, scroll arrows and tooltips
 * are forwarded to MenuTooltipDrawing, with styleFor gathering sizes, fonts and separator colours
 * in a MenuTooltipStyle. Section headers, buttons and toggles are drawn here directly. Tooltips
 * take two steps that must agree: getTooltipBounds measures and places the window, then
 * drawTooltip paints into that size.
 */
#include "lookandfeel/LookAndFeelContextMenu.h"

#include "controls/SharedFonts.h"

using namespace juce;

namespace
{
// The context menu's differences from the base table.
const ColourTableEntry contextMenuColourDifferences[] = {
    { juce::PopupMenu::backgroundColourId, 0xffffffff },
    { juce::PopupMenu::textColourId, 0xff000000 },
    { juce::PopupMenu::headerTextColourId, 0xff000000 },
    { juce::PopupMenu::highlightedTextColourId, 0xff000000 },
    { juce::PopupMenu::highlightedBackgroundColourId, 0xffe0e0e0 },
};
} // namespace

namespace
{
// Black at alpha 0x55, one third opaque. Text is drawn in this colour one pixel right and down
// first, then again on top in its real colour.
const Colour textShadow (0x55000000);

/** Where a tooltip opens: this far right of and below the pointer. */
constexpr int tooltipOffset = 10;

/** Around the laid-out tooltip text, added before truncating. */
constexpr float tooltipPadding = 6.0f;
} // namespace

LookAndFeelContextMenu::LookAndFeelContextMenu() { applyColourTables (*this, contextMenuColourDifferences); }

LookAndFeelContextMenu::~LookAndFeelContextMenu() = default;

// Only the menu font height and the icon inset follow s; gaps, margins and tooltip values stay
// fixed. At s = 1.5 the menu font is 21 high while the tooltip font stays at 14.
MenuTooltipStyle LookAndFeelContextMenu::styleFor (float s)
{
    MenuTooltipStyle style;
    style.menuFontHeight = 14.0f * s;
    style.shortcutHeightFactor = 0.75f;
    style.shortcutHorizontalScale = 0.95f;
    style.fontLimitDivisor = 1.3f;
    style.iconInset = UiScale::truncPx (4.5f, s);
    style.textRightGap = 3;
    style.separatorSideMargin = 4;
    style.separatorDarkLine = Colour (0x20000000);
    // The cast picks the overload that takes alpha as 0 to 255, so 0x10 is about 6% opaque. A
    // plain int would be ambiguous between that overload and the float one.
    style.separatorLightLine = Colours::white.withAlpha ((uint8) 0x10);
    style.tooltipFontHeight = 14.0f;
    style.tooltipMaxWidth = 200;
    // The same constant places the window in getTooltipBounds, so change the offset there and here
    // together through it.
    style.tooltipOffset = tooltipOffset;
    style.makeFont = &makeRegularFont;
    return style;
}

juce::TextLayout LookAndFeelContextMenu::layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    // A scale of 1 is enough because none of the tooltip values in styleFor depend on the scale.
    return MenuTooltipDrawing::layoutTooltipText (styleFor (1.0f), text, colour);
}

juce::Font LookAndFeelContextMenu::getFont() { return makeRegularFont (14.0f); }

// The requested font is ignored, so any name or style looked up here resolves to the one shared
// regular typeface.
juce::Typeface::Ptr LookAndFeelContextMenu::getTypefaceForFont (const juce::Font&)
{
    return SharedFonts::getInstance()->regular;
}

void LookAndFeelContextMenu::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getFont();
    g.setFont (font);

    const int w = button.getWidth();
    const int h = button.getHeight();
    const int yIndent = jmin (4, roundToInt (0.3f * (float) h));
    // Half the shorter side, the radius of a fully rounded end; the indents below keep text clear
    // of that curve.
    const int cornerSize = jmin (w, h) / 2;
    const int fontHeight = roundToInt (font.getHeight() * 0.6f);
    // A side joined to a neighbour needs less room. With a font height of 14 the cap is 8, so an
    // 80 by 24 button has cornerSize 12 and indents by 8 on a free side but 5 on a connected one.
    const int leftIndent = jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const Rectangle<int> area (leftIndent, yIndent, w - leftIndent - rightIndent, h - 2 * yIndent);
    const auto& text = button.getButtonText();

    g.setColour (textShadow);
    g.drawFittedText (text, area.translated (1, 1), Justification::centred, 2, 0.0f);

    auto colour =
        button.findColour (button.getToggleState() ? TextButton::textColourOnId : TextButton::textColourOffId);
    if (! button.isEnabled())
        colour = colour.withMultipliedAlpha (0.5f);

    g.setColour (colour);
    g.drawFittedText (text, area, Justification::centred, 2, 0.0f);
}

void LookAndFeelContextMenu::drawToggleButton (juce::Graphics& g,
                                               juce::ToggleButton& button,
                                               bool isHighlighted,
                                               bool isDown)
{
    const bool enabled = button.isEnabled();
    // The layer fades box, shadow and text as one image, so the shadow doesn't show through
    // half-transparent text. It must be closed by the matching call at the end, under the same
    // condition.
    if (! enabled)
        g.beginTransparencyLayer (0.5f);

    drawTickBox (g, button, 4.0f, 4.0f, 20.0f, 20.0f, button.getToggleState(), enabled, isHighlighted, isDown);

    g.setFont (g.getCurrentFont().withHeight (13.0f));

    // The tick box spans x 4 to 24 and text starts at 26, so taking off 28 leaves 2 pixels free on
    // the right, or 1 for the shifted shadow.
    const int w = button.getWidth() - 28;
    const int h = button.getHeight();
    const auto& text = button.getButtonText();

    g.setColour (textShadow);
    g.drawFittedText (text, 27, 1, w, h, Justification::centredLeft, 10, 0.0f);
    g.setColour (button.findColour (ToggleButton::textColourId));
    g.drawFittedText (text, 26, 0, w, h, Justification::centredLeft, 10, 0.0f);

    if (! enabled)
        g.endTransparencyLayer();
}

void LookAndFeelContextMenu::changeToggleButtonWidthToFitText (juce::ToggleButton& button)
{
    const int h = button.getHeight();
    const Font font (jmin (13.0f, 0.6f * (float) h));
    const int textWidth = (int) std::ceil (font.getStringWidthFloat (button.getButtonText()));
    // Adds room for the box and margins, at most 32 pixels. A button 20 high measures with a 12
    // point font and adds 20 + 8. The text width was rounded up so that a fraction of a pixel
    // can't squeeze the last letter.
    button.setBounds (button.getX(), button.getY(), textWidth + jmin (24, h) + 8, h);
}

void LookAndFeelContextMenu::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    // Fills the whole clip region, which is why the width and height aren't needed.
    g.fillAll (findColour (PopupMenu::backgroundColourId));
}

void LookAndFeelContextMenu::drawPopupMenuItem (juce::Graphics& g,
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

// Text sits at the bottom of the upper 80% of the row, so a row 24 high uses the top 19 pixels and
// leaves a gap above the first item.
void LookAndFeelContextMenu::drawPopupMenuSectionHeader (juce::Graphics& g,
                                                         const juce::Rectangle<int>& area,
                                                         const juce::String& sectionName)
{
    g.setFont (makeSemiBoldFont (14.0f * scale));
    g.setColour (findColour (PopupMenu::headerTextColourId));
    g.drawFittedText (sectionName,
                      area.getX() + UiScale::truncPx (4.5f, scale),
                      area.getY(),
                      area.getWidth() - UiScale::truncPx (8.5f, scale),
                      (int) ((float) area.getHeight() * 0.8f),
                      Justification::bottomLeft,
                      1,
                      0.0f);
}

juce::Font LookAndFeelContextMenu::getPopupMenuFont() { return menuStyle().menuFont(); }

void LookAndFeelContextMenu::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    MenuTooltipDrawing::drawUpDownArrow (g, *this, width, height, isScrollUpArrow);
}

void LookAndFeelContextMenu::getIdealPopupMenuItemSize (const juce::String& text,
                                                        bool isSeparator,
                                                        int standardMenuItemHeight,
                                                        int& idealWidth,
                                                        int& idealHeight)
{
    MenuTooltipDrawing::getIdealItemSize (
        menuStyle(), text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
}

juce::Font LookAndFeelContextMenu::getComboBoxFont (juce::ComboBox& box)
{
    // Follows the box height until the cap takes over at about 18 pixels: a box 16 high gets 13.6,
    // one 20 high gets 15.
    return makeRegularFont (jmin (15.0f, 0.85f * (float) box.getHeight()));
}

// The combo box takes ownership of the returned label and deletes it.
juce::Label* LookAndFeelContextMenu::createComboBoxTextBox (juce::ComboBox&) { return new Label (String(), String()); }

void LookAndFeelContextMenu::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Leaves a one pixel border and holds back no width for an arrow.
    label.setBounds (1, 1, box.getWidth() - 2, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

// Gives the same font for every label, whatever font was set on it.
juce::Font LookAndFeelContextMenu::getLabelFont (juce::Label&) { return makeRegularFont (14.0f); }

juce::Rectangle<int> LookAndFeelContextMenu::getTooltipBounds (const juce::String& tipText,
                                                               juce::Point<int> screenPos,
                                                               juce::Rectangle<int> parentArea)
{
    // Only the size of this layout is used, so the colour has no effect.
    const auto layout = layoutTooltipText (tipText, Colours::black);
    Rectangle<int> r (screenPos.x + tooltipOffset,
                      screenPos.y + tooltipOffset,
                      (int) (layout.getWidth() + tooltipPadding),
                      (int) (layout.getHeight() + tooltipPadding));

    // Clamping to an empty area at the origin would pull every tooltip to 0, 0, so the unclamped
    // position is returned.
    if (parentArea.isEmpty())
        return r;

    // Back inside on the right and bottom, but never off the top or left.
    r.setX (jmax (parentArea.getX(), jmin (r.getX(), parentArea.getRight() - r.getWidth())));
    // The outer jmax wins when the tooltip is larger than the parent, keeping the start of the
    // text visible. For example, a tooltip 30 high opened at y 590 in a parent ending at 600 moves
    // up to 570.
    r.setY (jmax (parentArea.getY(), jmin (r.getY(), parentArea.getBottom() - r.getHeight())));
    return r;
}

void LookAndFeelContextMenu::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    MenuTooltipDrawing::drawTooltip (g, *this, menuStyle(), text, width, height);
}
