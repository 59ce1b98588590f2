#include "lookandfeel/LookAndFeelCustom.h"

#include "VnxBinaryData.h"
#include "controls/DrawingRoutines.h"
#include "controls/SharedFonts.h"
#include "lookandfeel/ExtraColourIds.h"

using juce::Colour;

const ColourTableEntry customColourTable[98] = {
    // TextButton
    { 0x1000100, 0xffffffff },
    { 0x1000101, 0xffffffff },
    { 0x1000103, 0xffffffff },
    { 0x1000102, 0xffffffff },
    // ToggleButton
    { 0x1006501, 0xffffffff },
    // TextEditor
    { 0x1000200, 0xffe0e0e0 },
    { 0x1000201, 0xff000000 },
    { 0x1000202, 0xffaaaaaa },
    { 0x1000203, 0xff000000 },
    { 0x1000205, 0x00000000 },
    { 0x1000206, 0x00000000 },
    { 0x1000207, 0x38000000 },
    // CaretComponent
    { 0x1000204, 0xff000000 },
    // Label
    { 0x1000280, 0x00000000 },
    { 0x1000281, 0xffffffff },
    { 0x1000282, 0x00000000 },
    // ScrollBar
    { 0x1000300, 0x00000000 },
    { 0x1000400, 0xffffffff },
    // TreeView
    { 0x1000501, 0x4c000000 },
    { 0x1000500, 0x00000000 },
    { 0x1000502, 0x80ff0000 },
    // PopupMenu
    { 0x1000700, 0xff151515 },
    { 0x1000600, 0xffffffff },
    { 0x1000601, 0x66ffffff },
    { 0x1000800, 0xffffffff },
    { 0x1000900, 0xff323232 },
    // ComboBox
    { 0x1000d00, 0xffbbbbff },
    { 0x1000c00, 0xb2808080 },
    { 0x1000a00, 0xffffffff },
    { 0x1000b00, 0xff000000 },
    { 0x1000e00, 0x99000000 },
    // TextPropertyComponent
    { 0x100e401, 0xffffffff },
    { 0x100e402, 0xff000000 },
    { 0x100e403, 0xb2808080 },
    // ListBox
    { 0x1002800, 0xffffffff },
    { 0x1002810, 0xb2808080 },
    { 0x1002820, 0xff000000 },
    // Slider
    { 0x1001200, 0x00000000 },
    { 0x1001300, 0xffffffff },
    { 0x1001310, 0x7fffffff },
    { 0x1001311, 0x7f0000ff },
    { 0x1001312, 0x66000000 },
    { 0x1001400, 0xff000000 },
    { 0x1001500, 0xffffffff },
    { 0x1001600, 0xffaaaaaa },
    { 0x1001700, 0xb2808080 },
    // ResizableWindow
    { 0x1005700, 0xff777777 },
    // AlertWindow
    { 0x1001800, 0xffededed },
    { 0x1001810, 0xff000000 },
    { 0x1001820, 0xff666666 },
    // ProgressBar
    { 0x1001900, 0xffeeeeee },
    { 0x1001a00, 0xffaaaaee },
    // TooltipWindow
    { 0x1001b00, 0xffffffff },
    { 0x1001c00, 0xff000000 },
    { 0x1001c10, 0x4c000000 },
    // TabbedComponent
    { 0x1005800, 0x00000000 },
    { 0x1005801, 0xff777777 },
    // TabbedButtonBar
    { 0x1005812, 0x80000000 },
    { 0x1005814, 0x90000000 },
    // Toolbar
    { 0x1003200, 0xfff6f8f9 },
    { 0x1003210, 0x4c000000 },
    { 0x1003220, 0x4c0000ff },
    { 0x1003230, 0x800000ff },
    { 0x1003240, 0xff000000 },
    { 0x1003250, 0xffff0000 },
    // DrawableButton
    { 0x1004010, 0xff000000 },
    { 0x1004013, 0xff000000 },
    { 0x1004011, 0x00000000 },
    { 0x1004012, 0xaabbbbff },
    // HyperlinkButton
    { 0x1001f00, 0xcc1111ee },
    // GroupComponent
    { 0x1005400, 0x66000000 },
    { 0x1005410, 0xff000000 },
    // BubbleComponent
    { 0x1000af0, 0xeeeeeebb },
    { 0x1000af1, 0x77000000 },
    // DirectoryContentsDisplayComponent
    { 0x1000540, 0xffaaaaaa },
    { 0x1000541, 0xff000000 },
    // Label: text while editing
    { 0x1000284, 0xff000000 },
    // Lasso fill and outline
    { 0x1000440, 0x66dddddd },
    { 0x1000441, 0x99111111 },
    // MIDI keyboard
    { 0x1005000, 0xffffffff },
    { 0x1005001, 0xff000000 },
    { 0x1005002, 0x66000000 },
    { 0x1005003, 0x80ffff00 },
    { 0x1005004, 0xffb6b600 },
    { 0x1005005, 0xff000000 },
    { ExtraColourIds::keyboardUpDownButtonBackground, 0xffd3d3d3 },
    { ExtraColourIds::keyboardUpDownButtonArrow, 0xff000000 },
    // Code editor
    { 0x1004500, 0xffffffff },
    { 0x1004502, 0xffaaaaaa },
    { 0x1004503, 0xff000000 },
    { 0x1004504, 0x44999999 },
    { 0x1004505, 0x44000000 },
    // Colour selector
    { 0x1007000, 0xffe5e5e5 },
    { 0x1007001, 0xffffffff },
    // Key mapping editor
    { 0x100ad00, 0x00000000 },
    { 0x100ad01, 0xff000000 },
    // FileSearchPathListComponent
    { 0x1004100, 0xffffffff },
    // FileChooserDialogBox
    { 0x1000850, 0xff000000 },
};

namespace
{
constexpr float disabledOpacity = 0.3f;
constexpr juce::uint8 releasedTextAlpha = 0x99;

SlicedImage buttonImageA (float scale)
{
    return variantForScale<SlicedImage> (scale,
                                         { VnxBinaryData::buttonOn56_png, VnxBinaryData::buttonOn56_pngSize, 10 },
                                         { VnxBinaryData::buttonOn70_png, VnxBinaryData::buttonOn70_pngSize, 13 },
                                         { VnxBinaryData::buttonOn84_png, VnxBinaryData::buttonOn84_pngSize, 15 });
}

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

void drawSliced (juce::Graphics& g, const SlicedImage& image, int width)
{
    drawThreeSliceImage (g, image.data, image.size, width, image.cap, image.cap);
}

/** Images of the operation at 0.3 opacity when the component is disabled. */
void dimImagesIfDisabled (juce::Graphics& g, const juce::Component& c)
{
    if (! c.isEnabled())
        g.setOpacity (disabledOpacity);
}

/** A text colour at 0.3 of its alpha when the component is disabled. */
Colour dimIfDisabled (Colour colour, const juce::Component& c)
{
    return c.isEnabled() ? colour : colour.withMultipliedAlpha (disabledOpacity);
}

void drawKeyText (juce::Graphics& g,
                  juce::Button& button,
                  Colour colour,
                  bool lit,
                  juce::Rectangle<int> area,
                  float scale)
{
    if (! lit)
        colour = withAlphaByte (colour, releasedTextAlpha);

    g.setColour (dimIfDisabled (colour, button));
    g.setFont (makeSemiBoldFont (12.5f * scale));
    g.drawFittedText (button.getButtonText(), area, juce::Justification::centred, 3, 0.0f);
}
/** A text button's text in its on colour, indented from top and bottom, at most two lines. */
void drawIndentedButtonText (juce::Graphics& g, juce::TextButton& button, float fontHeight,
                             juce::Justification justification)
{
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

int buttonTextIndent (int buttonHeight) { return juce::jmin (4, juce::roundToInt (0.3f * (float) buttonHeight)); }

//==============================================================================
LookAndFeelCustom::LookAndFeelCustom() { applyColourTable (*this, customColourTable); }

LookAndFeelCustom::~LookAndFeelCustom() = default;

SlicedImage LookAndFeelCustom::valueBoxImage() const
{
    return variantForScale<SlicedImage> (
        scale,
        { VnxBinaryData::valueBox55_png, VnxBinaryData::valueBox55_pngSize, scaledTrunc (10.5f, scale) },
        { VnxBinaryData::valueBox68_png, VnxBinaryData::valueBox68_pngSize, 13 },
        { VnxBinaryData::valueBox82_png, VnxBinaryData::valueBox82_pngSize, 15 });
}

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

void LookAndFeelCustom::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool shouldDrawButtonAsDown)
{
    const juce::Rectangle<int> area (scaledTrunc (5.5f, scale),
                                     scaledTrunc (4.5f, scale),
                                     button.getWidth() - scaledTrunc (10.5f, scale),
                                     button.getHeight() - scaledTrunc (8.5f, scale));
    drawKeyText (g, button, button.findColour (juce::ToggleButton::textColourId), shouldDrawButtonAsDown, area, scale);
}

void LookAndFeelCustom::drawKeyToggle (juce::Graphics& g,
                                       juce::ToggleButton& button,
                                       const SlicedImage& on,
                                       const SlicedImage& off)
{
    const bool isOn = button.getToggleState();

    dimImagesIfDisabled (g, button);
    drawSliced (g, isOn ? on : off, button.getWidth());

    const juce::Rectangle<int> area (scaledTrunc (5.5f, scale),
                                     scaledTrunc (1.5f, scale),
                                     button.getWidth() - scaledTrunc (10.5f, scale),
                                     button.getHeight() - scaledTrunc (3.5f, scale));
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
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRect (0, 0, width, height);

    g.setColour (Colour (0x33000000));
    g.drawRect (0, 0, width, height, 1);

    g.setColour (withAlphaByte (juce::Colours::white, 0x19));
    g.drawLine (0.0f, 0.0f, (float) width, 0.0f, 1.0f);
    g.drawLine (0.0f, 1.0f, 0.0f, (float) (height - 1), 1.0f);
}

juce::Font LookAndFeelCustom::getPopupMenuFont() { return makeRegularFont (12.5f * scale); }

void LookAndFeelCustom::getIdealPopupMenuItemSize (const juce::String& text,
                                                   bool isSeparator,
                                                   int standardMenuItemHeight,
                                                   int& idealWidth,
                                                   int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    const auto font = makeRegularFont (14.0f * scale);
    idealHeight = juce::roundToInt (font.getHeight() * 1.5f);
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + 2 * idealHeight;
}

void LookAndFeelCustom::drawMenuBarBackground (juce::Graphics& g, int, int, bool, juce::MenuBarComponent& menuBar)
{
    g.fillAll (menuBar.findColour (juce::PopupMenu::backgroundColourId));
}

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

void LookAndFeelCustom::drawLabel (juce::Graphics& g, juce::Label& label)
{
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
        g.drawFittedText (label.getText(), 0, 0, w, h, justification, 1, 1.0f);
        return;
    }

    g.setFont (makeRegularFont (12.5f * scale));
    g.setColour (juce::Colours::black.withMultipliedAlpha (0.5f * f));
    g.drawFittedText (label.getText(), 0, 1, w, h - 1 - scaledTrunc (3.5f, scale), justification, 1, 1.0f);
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

int LookAndFeelCustom::getSliderThumbRadius (juce::Slider&) { return 8; }

juce::Label* LookAndFeelCustom::createSliderTextBox (juce::Slider& slider)
{
    auto* l = new juce::Label();
    l->setFont (makeRegularFont (14.0f * scale));
    l->setJustificationType (juce::Justification::centred);

    const bool bar = slider.getSliderStyle() == juce::Slider::LinearBar;
    const auto boxBackground = slider.findColour (juce::Slider::textBoxBackgroundColourId);
    const auto boxOutline = slider.findColour (juce::Slider::textBoxOutlineColourId);

    l->setColour (juce::Label::textColourId, slider.findColour (juce::Label::textColourId));
    l->setColour (juce::Label::backgroundColourId, bar ? juce::Colours::transparentBlack : boxBackground);
    l->setColour (juce::Label::outlineColourId, boxOutline);
    l->setColour (juce::TextEditor::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    l->setColour (juce::TextEditor::backgroundColourId, withAlphaOf (boxBackground, bar ? 0.7f : 1.0f));
    l->setColour (juce::TextEditor::outlineColourId, boxOutline);

    l->setSize (scaledTrunc (50.5f, scale), scaledTrunc (20.5f, scale));
    return l;
}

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

    juce::Font font (juce::jlimit (0.1f, 10000.0f, 0.6f * depth));
    font.setUnderline (button.hasKeyboardFocus (false));

    juce::AffineTransform t;
    switch (bar.getOrientation())
    {
        case juce::TabbedButtonBar::TabsAtLeft:
            t = t.rotated (-juce::MathConstants<float>::halfPi).translated (area.getX(), area.getBottom());
            break;
        case juce::TabbedButtonBar::TabsAtRight:
            t = t.rotated (juce::MathConstants<float>::halfPi).translated (area.getRight(), area.getY());
            break;
        case juce::TabbedButtonBar::TabsAtTop:
        case juce::TabbedButtonBar::TabsAtBottom:
            t = t.translated (area.getX(), area.getY());
            break;
    }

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

    const float alpha = button.isEnabled() ? ((isMouseOver || isMouseDown) ? 1.0f : 0.8f) : 0.3f;

    g.setColour (colour.withMultipliedAlpha (alpha));
    g.setFont (font);
    g.addTransform (t);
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
    drawRotaryKnob (g, x, y, width, height, slider, scale);
}

//==============================================================================
LookAndFeelCustom3::~LookAndFeelCustom3() = default;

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

void LookAndFeelCustom3::drawLabel (juce::Graphics& g, juce::Label& label)
{
    drawSliced (g, valueBoxImage(), label.getWidth());

    const float f = label.isEnabled() ? 1.0f : 0.5f;
    const auto border = label.getBorderSize();

    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (f));
    g.setFont (makeRegularFont (14.0f * scale));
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

void LookAndFeelNakedButton::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const float f = label.isEnabled() ? 1.0f : 0.5f;
    const auto border = label.getBorderSize();
    const int w = label.getWidth() - border.getLeftAndRight();
    const int h = label.getHeight() - border.getTopAndBottom();
    const auto justification = label.getJustificationType();

    g.setFont (makeSemiBoldFont (12.5f * scale));
    g.setColour (juce::Colours::black.withMultipliedAlpha (0.5f * f));
    g.drawFittedText (label.getText(), border.getLeft() + 1, 2, w, h, justification, 1, 1.0f);
    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (f));
    g.drawFittedText (label.getText(), border.getLeft(), 1, w, h, justification, 1, 1.0f);
}

//==============================================================================
LookAndFeelBigButton::~LookAndFeelBigButton() = default;

void LookAndFeelBigButton::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    drawKeyToggle (g, button, bigButtonImageA (scale), bigButtonImageB (scale));
}
