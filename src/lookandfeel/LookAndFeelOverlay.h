#pragma once

#include "lookandfeel/ScalableLookAndFeel.h"

/** What the text-field looks (LfTextEditor, LookAndFeelOverlayCheckbox) change
    over the overlay look: light buttons, darker text fields and a visible slider track. */
extern const ColourTableEntry textFieldColourDifferences[14];

/** The light grey look of everything over the editor: overlays, dialog windows,
    message boxes, the banner and the help. Raised rounded buttons, radio-style
    tick boxes, a gradient title bar with a thin cross, framed text fields and a
    dark menu. The editor makes one the desktop default, so every font without a
    typeface of its own renders in the shared Regular typeface. */
class LookAndFeelOverlay : public juce::ScalableLookAndFeel
{
public:
    LookAndFeelOverlay();
    ~LookAndFeelOverlay() override;

    /** The shared Regular typeface for every font. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
    /** A black shadow of radius (int) (1.5 x scale), no offset. */
    std::unique_ptr<juce::DropShadower> createDropShadowerForComponent (juce::Component&) override;

    void drawButtonBackground (juce::Graphics&,
                               juce::Button&,
                               const juce::Colour&,
                               bool highlighted,
                               bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void changeToggleButtonWidthToFitText (juce::ToggleButton&) override;
    void drawTickBox (juce::Graphics&,
                      juce::Component&,
                      float x,
                      float y,
                      float w,
                      float h,
                      bool ticked,
                      bool isEnabled,
                      bool highlighted,
                      bool down) override;

    juce::AlertWindow* createAlertWindow (const juce::String& title,
                                          const juce::String& message,
                                          const juce::String& button1,
                                          const juce::String& button2,
                                          const juce::String& button3,
                                          juce::MessageBoxIconType iconType,
                                          int numButtons,
                                          juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics&,
                       juce::AlertWindow&,
                       const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    int getAlertBoxWindowFlags() override { return 0; }
    int getAlertWindowButtonHeight() override { return UiScale::truncPx (22.5f, scale); }
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    void getIdealPopupMenuItemSize (const juce::String& text,
                                    bool isSeparator,
                                    int standardMenuItemHeight,
                                    int& idealWidth,
                                    int& idealHeight) override;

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
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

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
    juce::Label* createSliderTextBox (juce::Slider&) override;

    /** Exactly the size of the laid-out tip; placed below and right of the mouse. */
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText,
                                           juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    void drawDocumentWindowTitleBar (juce::DocumentWindow&,
                                     juce::Graphics&,
                                     int w,
                                     int h,
                                     int titleSpaceX,
                                     int titleSpaceW,
                                     const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;
    /** A near-black cross for the close button; no minimise or maximise button. */
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void positionDocumentWindowButtons (juce::DocumentWindow&,
                                        int titleBarX,
                                        int titleBarY,
                                        int titleBarW,
                                        int titleBarH,
                                        juce::Button* minimiseButton,
                                        juce::Button* maximiseButton,
                                        juce::Button* closeButton,
                                        bool positionTitleBarButtonsOnLeft) override;

    /** Font of text buttons: Regular at 14 x scale. */
    virtual juce::Font getFont();
    /** The raised button body: two shadows, a white ring and a gradient face. */
    virtual void drawButtonShape (juce::Graphics&,
                                  float x,
                                  float y,
                                  float width,
                                  float height,
                                  bool highlighted,
                                  bool down,
                                  bool enabled);

    /** Tooltip text: Regular 14 x scale, left-justified, at most (int) (300.5 x scale) wide. */
    juce::TextLayout layoutTooltipText (const juce::String& text, const juce::Colour& colour);
};

/** Look of the read-only text blocks of overlays: a 0xffeeeeee field without outline. */
class LfTextEditor : public LookAndFeelOverlay
{
public:
    LfTextEditor();
    ~LfTextEditor() override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
};

/** Look of the help bubble's text: white field, no outline, black text. */
class LfBubbleTextEditor : public LookAndFeelOverlay
{
public:
    LfBubbleTextEditor();
    ~LfBubbleTextEditor() override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
};
