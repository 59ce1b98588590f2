#include "lookandfeel/LookAndFeelOverlayButton.h"

#include "controls/SharedFonts.h"
#include "lookandfeel/ExtraColourIds.h"

namespace
{
using namespace juce;
using namespace ExtraColourIds;

const ColourTableEntry overlayButtonColourTable[] = {
    { TextButton::buttonColourId, 0xffffffff },
    { TextButton::buttonOnColourId, 0xffffffff },
    { TextButton::textColourOnId, 0xffffffff },
    { TextButton::textColourOffId, 0xffffffff },
    { ToggleButton::textColourId, 0xff000000 },
    { TextEditor::backgroundColourId, 0xffffffff },
    { TextEditor::textColourId, 0xff000000 },
    { TextEditor::highlightColourId, 0xff000000 },
    { TextEditor::highlightedTextColourId, 0xffffffff },
    { TextEditor::outlineColourId, 0x00000000 },
    { TextEditor::focusedOutlineColourId, 0xffffffff },
    { TextEditor::shadowColourId, 0x38000000 },
    { CaretComponent::caretColourId, 0xff000000 },
    { Label::backgroundColourId, 0x00000000 },
    { Label::textColourId, 0xff000000 },
    { Label::outlineColourId, 0x00000000 },
    { Label::textWhenEditingColourId, 0xff000000 },
    { ScrollBar::backgroundColourId, 0x00000000 },
    { ScrollBar::thumbColourId, 0xffffffff },
    { TreeView::linesColourId, 0x4c000000 },
    { TreeView::backgroundColourId, 0x00000000 },
    { TreeView::dragAndDropIndicatorColourId, 0x80ff0000 },
    { PopupMenu::backgroundColourId, 0xff383838 },
    { PopupMenu::textColourId, 0xffffffff },
    { PopupMenu::headerTextColourId, 0x66ffffff },
    { PopupMenu::highlightedTextColourId, 0xffffffff },
    { PopupMenu::highlightedBackgroundColourId, 0x99222222 },
    { ComboBox::buttonColourId, 0xffbbbbff },
    { ComboBox::outlineColourId, 0x99808080 },
    { ComboBox::textColourId, 0xffffffff },
    { ComboBox::backgroundColourId, 0xff000000 },
    { ComboBox::arrowColourId, 0x99000000 },
    { TextPropertyComponent::backgroundColourId, 0xffffffff },
    { TextPropertyComponent::textColourId, 0xff000000 },
    { TextPropertyComponent::outlineColourId, 0x99808080 },
    { ListBox::backgroundColourId, 0xffffffff },
    { ListBox::outlineColourId, 0x99808080 },
    { ListBox::textColourId, 0xff000000 },
    { Slider::backgroundColourId, 0x00000000 },
    { Slider::thumbColourId, 0xffffffff },
    { Slider::trackColourId, 0x7fffffff },
    { Slider::rotarySliderFillColourId, 0x7f0000ff },
    { Slider::rotarySliderOutlineColourId, 0x66000000 },
    { Slider::textBoxTextColourId, 0xff000000 },
    { Slider::textBoxBackgroundColourId, 0xffffffff },
    { Slider::textBoxHighlightColourId, 0xff000000 },
    { Slider::textBoxOutlineColourId, 0x99808080 },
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
    { DirectoryContentsDisplayComponent::highlightColourId, 0xff000000 },
    { DirectoryContentsDisplayComponent::textColourId, 0xff000000 },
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
    { codeEditorHighlight, 0xff000000 },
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

/** The caption text over a white copy one pixel lower, moved by the label's border. */
void drawCaption (Graphics& g, Label& label, const Font& font, Colour colour)
{
    g.fillAll (label.findColour (Label::backgroundColourId));

    if (label.isBeingEdited())
        return;

    const auto border = label.getBorderSize();
    g.setFont (font);
    g.setColour (Colours::white);
    g.drawFittedText (label.getText(),
                      border.getLeft(),
                      border.getTop() + 1,
                      label.getWidth(),
                      label.getHeight(),
                      label.getJustificationType(),
                      1,
                      1.0f);
    g.setColour (colour);
    g.drawFittedText (label.getText(),
                      border.getLeft(),
                      border.getTop(),
                      label.getWidth(),
                      label.getHeight(),
                      label.getJustificationType(),
                      1,
                      1.0f);
}
} // namespace

LookAndFeelOverlayButton::LookAndFeelOverlayButton() { applyColourTable (*this, overlayButtonColourTable); }

LookAndFeelOverlayButton::~LookAndFeelOverlayButton() = default;

void LookAndFeelOverlayButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (makeSemiBoldFont (14.0f * scale));
    const int yIndent = jmin (4, roundToInt (0.3f * (float) button.getHeight()));
    const int w = button.getWidth() - 2;
    const int h = button.getHeight() - 2 * yIndent;

    g.setColour (Colours::white);
    g.drawFittedText (button.getButtonText(), 1, yIndent + 1, w, h, Justification::centred, 2);
    g.setColour (Colour (0xff111111));
    g.drawFittedText (button.getButtonText(), 1, yIndent, w, h, Justification::centred, 2);
}

void LookAndFeelOverlayButton::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    g.setFont (makeSemiBoldFont (16.0f * scale));
    const int w = button.getWidth();
    const int h = button.getHeight();

    g.setColour (Colours::white);
    g.drawFittedText (button.getButtonText(), 0, 1, w, h, Justification::centredLeft, 10);
    g.setColour (highlighted || button.getToggleState() ? Colours::black : Colour (0xff999999));
    g.drawFittedText (button.getButtonText(), 0, 0, w, h, Justification::centredLeft, 10);
}

void LookAndFeelOverlayButton::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const float f = label.isEnabled() ? 1.0f : 0.5f;
    drawCaption (g, label, makeSemiBoldFont (16.0f * scale), label.findColour (Label::textColourId).withMultipliedAlpha (f));
}

LookAndFeelBigLabel::LookAndFeelBigLabel() = default;

LookAndFeelBigLabel::~LookAndFeelBigLabel() = default;

void LookAndFeelBigLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    drawCaption (g, label, makeSemiBoldFont (24.0f * scale), Colour (0xff111111));
}
