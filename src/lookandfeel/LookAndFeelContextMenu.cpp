#include "lookandfeel/LookAndFeelContextMenu.h"

#include "controls/SharedFonts.h"
#include "lookandfeel/ExtraColourIds.h"

using namespace ExtraColourIds;

using namespace juce;

const ColourTableEntry contextMenuColourTable[98] = {
    { TextButton::buttonColourId, 0xffffffff },
    { TextButton::buttonOnColourId, 0xffffffff },
    { TextButton::textColourOnId, 0xffffffff },
    { TextButton::textColourOffId, 0xffffffff },
    { ToggleButton::textColourId, 0xffffffff },
    { TextEditor::backgroundColourId, 0xffe0e0e0 },
    { TextEditor::textColourId, 0xff000000 },
    { TextEditor::highlightColourId, 0xffaaaaaa },
    { TextEditor::highlightedTextColourId, 0xff000000 },
    { TextEditor::outlineColourId, 0x00000000 },
    { TextEditor::focusedOutlineColourId, 0x00000000 },
    { TextEditor::shadowColourId, 0x38000000 },
    { CaretComponent::caretColourId, 0xff000000 },
    { Label::backgroundColourId, 0x00000000 },
    { Label::textColourId, 0xffffffff },
    { Label::outlineColourId, 0x00000000 },
    { ScrollBar::backgroundColourId, 0x00000000 },
    { ScrollBar::thumbColourId, 0xffffffff },
    { TreeView::linesColourId, 0x4c000000 },
    { TreeView::backgroundColourId, 0x00000000 },
    { TreeView::dragAndDropIndicatorColourId, 0x80ff0000 },
    { PopupMenu::backgroundColourId, 0xffffffff },
    { PopupMenu::textColourId, 0xff000000 },
    { PopupMenu::headerTextColourId, 0xff000000 },
    { PopupMenu::highlightedTextColourId, 0xff000000 },
    { PopupMenu::highlightedBackgroundColourId, 0xffe0e0e0 },
    { ComboBox::buttonColourId, 0xffbbbbff },
    { ComboBox::outlineColourId, 0xb2808080 },
    { ComboBox::textColourId, 0xffffffff },
    { ComboBox::backgroundColourId, 0xff000000 },
    { ComboBox::arrowColourId, 0x99000000 },
    { TextPropertyComponent::backgroundColourId, 0xffffffff },
    { TextPropertyComponent::textColourId, 0xff000000 },
    { TextPropertyComponent::outlineColourId, 0xb2808080 },
    { ListBox::backgroundColourId, 0xffffffff },
    { ListBox::outlineColourId, 0xb2808080 },
    { ListBox::textColourId, 0xff000000 },
    { Slider::backgroundColourId, 0x00000000 },
    { Slider::thumbColourId, 0xffffffff },
    { Slider::trackColourId, 0x7fffffff },
    { Slider::rotarySliderFillColourId, 0x7f0000ff },
    { Slider::rotarySliderOutlineColourId, 0x66000000 },
    { Slider::textBoxTextColourId, 0xff000000 },
    { Slider::textBoxBackgroundColourId, 0xffffffff },
    { Slider::textBoxHighlightColourId, 0xffaaaaaa },
    { Slider::textBoxOutlineColourId, 0xb2808080 },
    { ResizableWindow::backgroundColourId, 0xff777777 },
    { AlertWindow::backgroundColourId, 0xffededed },
    { AlertWindow::textColourId, 0xff000000 },
    { AlertWindow::outlineColourId, 0xff666666 },
    { ProgressBar::backgroundColourId, 0xffeeeeee },
    { ProgressBar::foregroundColourId, 0xffaaaaee },
    { TooltipWindow::backgroundColourId, 0xffffffff },
    { TooltipWindow::textColourId, 0xff000000 },
    { TooltipWindow::outlineColourId, 0x4c000000 },
    { TabbedComponent::backgroundColourId, 0x00000000 },
    { TabbedComponent::outlineColourId, 0xff777777 },
    { TabbedButtonBar::tabOutlineColourId, 0x80000000 },
    { TabbedButtonBar::frontOutlineColourId, 0x90000000 },
    { Toolbar::backgroundColourId, 0xfff6f8f9 },
    { Toolbar::separatorColourId, 0x4c000000 },
    { Toolbar::buttonMouseOverBackgroundColourId, 0x4c0000ff },
    { Toolbar::buttonMouseDownBackgroundColourId, 0x800000ff },
    { Toolbar::labelTextColourId, 0xff000000 },
    { Toolbar::editingModeOutlineColourId, 0xffff0000 },
    { DrawableButton::textColourId, 0xff000000 },
    { DrawableButton::textColourOnId, 0xff000000 },
    { DrawableButton::backgroundColourId, 0x00000000 },
    { DrawableButton::backgroundOnColourId, 0xaabbbbff },
    { HyperlinkButton::textColourId, 0xcc1111ee },
    { GroupComponent::outlineColourId, 0x66000000 },
    { GroupComponent::textColourId, 0xff000000 },
    { BubbleComponent::backgroundColourId, 0xeeeeeebb },
    { BubbleComponent::outlineColourId, 0x77000000 },
    { DirectoryContentsDisplayComponent::highlightColourId, 0xffaaaaaa },
    { DirectoryContentsDisplayComponent::textColourId, 0xff000000 },
    { Label::textWhenEditingColourId, 0xff000000 },
    { LassoComponent<int>::lassoFillColourId, 0x66dddddd },
    { LassoComponent<int>::lassoOutlineColourId, 0x99111111 },
    { midiWhiteNote, 0xffffffff },
    { midiBlackNote, 0xff000000 },
    { midiKeySeparatorLine, 0x66000000 },
    { midiMouseOverKeyOverlay, 0x80ffff00 },
    { midiKeyDownOverlay, 0xffb6b600 },
    { midiTextLabel, 0xff000000 },
    { keyboardUpDownButtonBackground, 0xffd3d3d3 },
    { keyboardUpDownButtonArrow, 0xff000000 },
    { codeEditorBackground, 0xffffffff },
    { codeEditorHighlight, 0xffaaaaaa },
    { codeEditorDefaultText, 0xff000000 },
    { codeEditorLineNumberBackground, 0x44999999 },
    { codeEditorLineNumberText, 0x44000000 },
    { colourSelectorBackground, 0xffe5e5e5 },
    { colourSelectorLabelText, 0xffffffff },
    { keyMappingEditorBackground, 0x00000000 },
    { keyMappingEditorText, 0xff000000 },
    { FileSearchPathListComponent::backgroundColourId, 0xffffffff },
    { FileChooserDialogBox::titleTextColourId, 0xff000000 },
};

namespace
{
const Colour textShadow (0x55000000);

/** Where a tooltip opens: this far right of and below the pointer. */
constexpr int tooltipOffset = 10;

/** Around the laid-out tooltip text, added before truncating. */
constexpr float tooltipPadding = 6.0f;
} // namespace

LookAndFeelContextMenu::LookAndFeelContextMenu() { applyColourTable (*this, contextMenuColourTable); }

LookAndFeelContextMenu::~LookAndFeelContextMenu() = default;

MenuTooltipStyle LookAndFeelContextMenu::styleFor (float s)
{
    MenuTooltipStyle style;
    style.menuFontHeight = 14.0f * s;
    style.shortcutHeightFactor = 0.75f;
    style.shortcutHorizontalScale = 0.95f;
    style.fontLimitDivisor = 1.3f;
    style.iconInset = scaledTrunc (4.5f, s);
    style.textRightGap = 3;
    style.separatorSideMargin = 4;
    style.separatorDarkLine = Colour (0x20000000);
    style.separatorLightLine = Colours::white.withAlpha ((uint8) 0x10);
    style.tooltipFontHeight = 14.0f;
    style.tooltipMaxWidth = 200;
    style.tooltipOffset = tooltipOffset;
    style.makeFont = &makeRegularFont;
    return style;
}

juce::TextLayout LookAndFeelContextMenu::layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    return MenuTooltipDrawing::layoutTooltipText (styleFor (1.0f), text, colour);
}

juce::Font LookAndFeelContextMenu::getFont() { return makeRegularFont (14.0f); }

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
    const int cornerSize = jmin (w, h) / 2;
    const int fontHeight = roundToInt (font.getHeight() * 0.6f);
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
    if (! enabled)
        g.beginTransparencyLayer (0.5f);

    drawTickBox (g, button, 4.0f, 4.0f, 20.0f, 20.0f, button.getToggleState(), enabled, isHighlighted, isDown);

    g.setFont (g.getCurrentFont().withHeight (13.0f));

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
    button.setBounds (button.getX(), button.getY(), textWidth + jmin (24, h) + 8, h);
}

void LookAndFeelContextMenu::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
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

void LookAndFeelContextMenu::drawPopupMenuSectionHeader (juce::Graphics& g,
                                                         const juce::Rectangle<int>& area,
                                                         const juce::String& sectionName)
{
    g.setFont (makeSemiBoldFont (14.0f * scale));
    g.setColour (findColour (PopupMenu::headerTextColourId));
    g.drawFittedText (sectionName,
                      area.getX() + scaledTrunc (4.5f, scale),
                      area.getY(),
                      area.getWidth() - scaledTrunc (8.5f, scale),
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
    return makeRegularFont (jmin (15.0f, 0.85f * (float) box.getHeight()));
}

juce::Label* LookAndFeelContextMenu::createComboBoxTextBox (juce::ComboBox&) { return new Label (String(), String()); }

void LookAndFeelContextMenu::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (1, 1, box.getWidth() - 2, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

juce::Font LookAndFeelContextMenu::getLabelFont (juce::Label&) { return makeRegularFont (14.0f); }

juce::Rectangle<int> LookAndFeelContextMenu::getTooltipBounds (const juce::String& tipText,
                                                               juce::Point<int> screenPos,
                                                               juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltipText (tipText, Colours::black);
    Rectangle<int> r (screenPos.x + tooltipOffset,
                      screenPos.y + tooltipOffset,
                      (int) (layout.getWidth() + tooltipPadding),
                      (int) (layout.getHeight() + tooltipPadding));

    if (parentArea.isEmpty())
        return r;

    // Back inside on the right and bottom, but never off the top or left.
    r.setX (jmax (parentArea.getX(), jmin (r.getX(), parentArea.getRight() - r.getWidth())));
    r.setY (jmax (parentArea.getY(), jmin (r.getY(), parentArea.getBottom() - r.getHeight())));
    return r;
}

void LookAndFeelContextMenu::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    MenuTooltipDrawing::drawTooltip (g, *this, menuStyle(), text, width, height);
}
