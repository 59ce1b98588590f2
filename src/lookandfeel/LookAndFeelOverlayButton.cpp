/*
 * Paints overlay captions, tabs and button texts as engraved text: a white copy goes down first
 * and the dark text covers it one pixel higher, so the white shows as a lower edge. The two label
 * looks share drawCaption and differ in font height and colour, while buttons and tabs draw their
 * two passes themselves. Font heights are multiplied by scale when painting, but the one-pixel
 * offset stays fixed.
 */
#include "lookandfeel/LookAndFeelOverlayButton.h"

#include "controls/SharedFonts.h"
#include "lookandfeel/ExtraColourIds.h"

namespace
{
using namespace juce;

// The overlay buttons' differences from the base table.
const ColourTableEntry overlayButtonColourDifferences[] = {
    { juce::ToggleButton::textColourId, 0xff000000 },
    { juce::TextEditor::backgroundColourId, 0xffffffff },
    { juce::TextEditor::highlightColourId, 0xff000000 },
    { juce::TextEditor::highlightedTextColourId, 0xffffffff },
    { juce::TextEditor::focusedOutlineColourId, 0xffffffff },
    { juce::Label::textColourId, 0xff000000 },
    { juce::ComboBox::outlineColourId, 0x99808080 },
    { juce::TextPropertyComponent::outlineColourId, 0x99808080 },
    { juce::ListBox::outlineColourId, 0x99808080 },
    { juce::Slider::textBoxHighlightColourId, 0xff000000 },
    { juce::Slider::textBoxOutlineColourId, 0x99808080 },
    { juce::DirectoryContentsDisplayComponent::highlightColourId, 0xff000000 },
    { ExtraColourIds::codeEditorHighlight, 0xff000000 },
};

/** The caption text over a white copy one pixel lower, moved by the label's border. */
void drawCaption (Graphics& g, Label& label, const Font& font, Colour colour)
{
    g.fillAll (label.findColour (Label::backgroundColourId));

    // The background is already filled here; the text is left out while the label's editor shows
    // its own, or both would be visible at once.
    if (label.isBeingEdited())
        return;

    const auto border = label.getBorderSize();
    g.setFont (font);
    g.setColour (Colours::white);
    // One line at a minimum horizontal scale of 1.0 means a long caption is cut with an ellipsis,
    // not squeezed or wrapped.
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

LookAndFeelOverlayButton::LookAndFeelOverlayButton() { applyColourTables (*this, overlayButtonColourDifferences); }

LookAndFeelOverlayButton::~LookAndFeelOverlayButton() = default;

void LookAndFeelOverlayButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (makeSemiBoldFont (14.0f * scale));
    // The indent is 30 percent of the height up to 4 pixels: a height of 10 gives 3 and leaves 4
    // rows for text, a height of 20 gives 6, capped to 4, and leaves 12.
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
    // Disabling halves the alpha of the text colour; the white copy in drawCaption keeps full
    // strength.
    const float f = label.isEnabled() ? 1.0f : 0.5f;
    drawCaption (
        g, label, makeSemiBoldFont (16.0f * scale), label.findColour (Label::textColourId).withMultipliedAlpha (f));
}

LookAndFeelBigLabel::LookAndFeelBigLabel() = default;

LookAndFeelBigLabel::~LookAndFeelBigLabel() = default;

void LookAndFeelBigLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The colour is fixed, so the label's own text colour and its enabled state have no effect;
    // the background is still looked up on the label.
    drawCaption (g, label, makeSemiBoldFont (24.0f * scale), Colour (0xff111111));
}
