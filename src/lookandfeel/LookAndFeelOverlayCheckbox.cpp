#include "lookandfeel/LookAndFeelOverlayCheckbox.h"

#include "controls/IconGlyph.h"

#include <iterator>

namespace
{
using namespace juce;

// Over the overlay table: light buttons, darker text fields and a visible slider track.
const ColourTableEntry checkboxColourTable[] = {
    { TextButton::buttonColourId, 0xffffffff },
    { TextButton::buttonOnColourId, 0xffffffff },
    { TextButton::textColourOnId, 0xff111111 },
    { TextButton::textColourOffId, 0xff111111 },
    { ToggleButton::textColourId, 0xff000000 },
    { TextEditor::backgroundColourId, 0xffe3e3e3 },
    { TextEditor::textColourId, 0xff111111 },
    { TextEditor::highlightColourId, 0x20000000 },
    { TextEditor::highlightedTextColourId, 0xff111111 },
    { TextEditor::outlineColourId, 0x00000000 },
    { TextEditor::focusedOutlineColourId, 0x00000000 },
    { TextEditor::shadowColourId, 0x50000000 },
    { CaretComponent::caretColourId, 0xff111111 },
    { Label::backgroundColourId, 0x00000000 },
    { Label::textColourId, 0xff111111 },
    { Label::outlineColourId, 0x00000000 },
    { ScrollBar::backgroundColourId, 0x00000000 },
    { ScrollBar::thumbColourId, 0xaa222222 },
    { TreeView::linesColourId, 0x4c000000 },
    { TreeView::backgroundColourId, 0x00000000 },
    { TreeView::dragAndDropIndicatorColourId, 0x80ff0000 },
    { PopupMenu::backgroundColourId, 0xff383838 },
    { PopupMenu::textColourId, 0xffffffff },
    { PopupMenu::headerTextColourId, 0x66ffffff },
    { PopupMenu::highlightedTextColourId, 0xffffffff },
    { PopupMenu::highlightedBackgroundColourId, 0x99222222 },
    { ComboBox::buttonColourId, 0xffbbbbff },
    { ComboBox::outlineColourId, 0x00000000 },
    { ComboBox::textColourId, 0xffffffff },
    { ComboBox::backgroundColourId, 0xff000000 },
    { ComboBox::arrowColourId, 0x99000000 },
    { TextPropertyComponent::backgroundColourId, 0xffffffff },
    { TextPropertyComponent::textColourId, 0xff000000 },
    { TextPropertyComponent::outlineColourId, 0x00000000 },
    { ListBox::backgroundColourId, 0xffffffff },
    { ListBox::outlineColourId, 0x00000000 },
    { ListBox::textColourId, 0xff000000 },
    { Slider::backgroundColourId, 0x00000000 },
    { Slider::thumbColourId, 0xffffffff },
    { Slider::trackColourId, 0x7fffffff },
    { Slider::rotarySliderFillColourId, 0x7f0000ff },
    { Slider::rotarySliderOutlineColourId, 0x66000000 },
    { Slider::textBoxTextColourId, 0xff000000 },
    { Slider::textBoxBackgroundColourId, 0xffffffff },
    { Slider::textBoxHighlightColourId, 0x20000000 },
    { Slider::textBoxOutlineColourId, 0x00000000 },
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
    { DirectoryContentsDisplayComponent::highlightColourId, 0x20000000 },
    { DirectoryContentsDisplayComponent::textColourId, 0xff000000 },
    { Label::textWhenEditingColourId, 0xff000000 },
    { FileSearchPathListComponent::backgroundColourId, 0xffffffff },
    { FileChooserDialogBox::titleTextColourId, 0xff000000 },
};

static_assert (std::size (checkboxColourTable) == 79);
} // namespace

LookAndFeelOverlayCheckbox::LookAndFeelOverlayCheckbox() { applyColourTable (*this, checkboxColourTable); }

LookAndFeelOverlayCheckbox::~LookAndFeelOverlayCheckbox() = default;

void LookAndFeelOverlayCheckbox::drawTickBox (juce::Graphics& g,
                                              juce::Component& component,
                                              float x,
                                              float y,
                                              float w,
                                              float h,
                                              bool ticked,
                                              bool,
                                              bool highlighted,
                                              bool down)
{
    // The shift of the box and the glyph offsets are fixed pixels at every scale.
    const juce::Rectangle<float> box (x, y + 3.0f, w, h);
    drawButtonShape (
        g, box.getX(), box.getY(), box.getWidth(), box.getHeight(), highlighted, down, component.isEnabled());

    if (! ticked)
        return;

    const float d = 10.0f * scale;
    const juce::Rectangle<float> grown (
        box.getX() - d, box.getY() - d, juce::jmax (0.0f, w + 2.0f * d), juce::jmax (0.0f, h + 2.0f * d));
    const float glyphHeight = 13.0f * scale;

    g.setColour (juce::Colour (0x22000000));
    drawIconGlyph (g, tickGlyph, glyphHeight, grown.translated (2.0f, -1.0f));

    g.setColour (juce::Colours::black);
    drawIconGlyph (g, tickGlyph, glyphHeight, grown.translated (1.0f, -2.0f));
}
