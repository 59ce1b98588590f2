#pragma once

#include "lookandfeel/ScalableLookAndFeel.h"

/** Top and bottom indent of the readout's and captions' button text:
    min (4, roundToInt (0.3 x height)). */
int buttonTextIndent (int buttonHeight);

/** The look of the editor's main controls: blue keys for buttons and toggles,
    dark value boxes behind editable values and combo boxes, metal knobs, white
    text in the shared fonts. Sizes and images follow `scale`. */
class LookAndFeelCustom : public juce::ScalableLookAndFeel
{
public:
    LookAndFeelCustom();
    ~LookAndFeelCustom() override;

    /** The shared Regular typeface for every font. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    /** No drop shadow for anything drawn with this look. */
    std::unique_ptr<juce::DropShadower> createDropShadowerForComponent (juce::Component&) override;

    /** The key image: pressed while held down, raised otherwise; 0.3 opacity when disabled. */
    void drawButtonBackground (juce::Graphics&,
                               juce::Button&,
                               const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown) override;

    /** SemiBold text in the toggle text colour, alpha 0x99 unless held down. */
    void drawButtonText (juce::Graphics&,
                         juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    /** A key that shows its toggle state by image and text alpha; no tick box. */
    void drawToggleButton (juce::Graphics&,
                           juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    /** Draws nothing. */
    void drawTickBox (juce::Graphics&,
                      juce::Component&,
                      float x,
                      float y,
                      float w,
                      float h,
                      bool ticked,
                      bool isEnabled,
                      bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;

    /** Draws nothing: text editors (an edited value box) have no outline. */
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    /** This look's menu background with a faint dark frame and a faint light top and left line. */
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;

    juce::Font getPopupMenuFont() override;

    /** Separators half the standard height; items 1.5 x a 14 x scale font high, whatever the standard. */
    void getIdealPopupMenuItemSize (const juce::String& text,
                                    bool isSeparator,
                                    int standardMenuItemHeight,
                                    int& idealWidth,
                                    int& idealHeight) override;

    /** Fills with the menu bar's own popup-menu background colour. */
    void drawMenuBarBackground (juce::Graphics&,
                                int width,
                                int height,
                                bool isMouseOverBar,
                                juce::MenuBarComponent&) override;

    /** Only the value-box image across the box: no fill, outline or arrow. */
    void drawComboBox (juce::Graphics&,
                       int width,
                       int height,
                       bool isButtonDown,
                       int buttonX,
                       int buttonY,
                       int buttonW,
                       int buttonH,
                       juce::ComboBox&) override;

    juce::Font getComboBoxFont (juce::ComboBox&) override;

    /** The label covers the whole box but its bottom row. */
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    /** Editable labels on the value-box image; others with a dark copy under the text. */
    void drawLabel (juce::Graphics&, juce::Label&) override;

    /** Only the slider's background fill for bar sliders; stock track and thumb otherwise. */
    void drawLinearSlider (juce::Graphics&,
                           int x,
                           int y,
                           int width,
                           int height,
                           float sliderPos,
                           float minSliderPos,
                           float maxSliderPos,
                           juce::Slider::SliderStyle,
                           juce::Slider&) override;

    /** The knob of drawRotaryKnob; position and rotary angles are not used. */
    void drawRotarySlider (juce::Graphics&,
                           int x,
                           int y,
                           int width,
                           int height,
                           float sliderPosProportional,
                           float rotaryStartAngle,
                           float rotaryEndAngle,
                           juce::Slider&) override;

    int getSliderThumbRadius (juce::Slider&) override;

    /** A plain label (wheel events pass on to the slider) in the 14 x scale Regular font. */
    juce::Label* createSliderTextBox (juce::Slider&) override;

    void drawTabButtonText (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;

protected:
    /** Key image and text of a toggle, with the given images for on and off. */
    void drawKeyToggle (juce::Graphics&, juce::ToggleButton&, const SlicedImage& on, const SlicedImage& off);

    /** The value-box image for the current scale. */
    SlicedImage valueBoxImage() const;
};

/** The smaller knobs: the same drawing, sized by the bounds it is given. */
class LookAndFeelSmallSlider : public LookAndFeelCustom
{
public:
    void drawRotarySlider (juce::Graphics&,
                           int x,
                           int y,
                           int width,
                           int height,
                           float sliderPosProportional,
                           float rotaryStartAngle,
                           float rotaryEndAngle,
                           juce::Slider&) override;
};

/** A read-only readout on the value-box image, outlined and written in the
    button's text-on colour. */
class LookAndFeelCustom3 : public LookAndFeelCustom
{
public:
    ~LookAndFeelCustom3() override;

    void drawButtonBackground (juce::Graphics&,
                               juce::Button&,
                               const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&,
                         juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    /** The value-box image and the text, also while the label is edited. */
    void drawLabel (juce::Graphics&, juce::Label&) override;

    void drawRotarySlider (juce::Graphics&,
                           int x,
                           int y,
                           int width,
                           int height,
                           float sliderPosProportional,
                           float rotaryStartAngle,
                           float rotaryEndAngle,
                           juce::Slider&) override;
};

/** Captions: labels in SemiBold with a dark copy one pixel right and down;
    buttons as bare right-aligned text. */
class LookAndFeelNakedButton : public LookAndFeelCustom
{
public:
    ~LookAndFeelNakedButton() override;

    /** Draws nothing. */
    void drawButtonBackground (juce::Graphics&,
                               juce::Button&,
                               const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown) override;

    /** Right-aligned text 14 pixels high at every scale. */
    void drawButtonText (juce::Graphics&,
                         juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
};

/** The two large toggle keys. */
class LookAndFeelBigButton : public LookAndFeelCustom
{
public:
    ~LookAndFeelBigButton() override;

    void drawToggleButton (juce::Graphics&,
                           juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
};
