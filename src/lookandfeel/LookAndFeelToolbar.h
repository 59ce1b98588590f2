#pragma once

#include "lookandfeel/MenuTooltipStyle.h"
#include "lookandfeel/ScalableLookAndFeel.h"

/** The toolbar's look: bevelled dark-grey buttons, toggles, combo boxes, text
    fields and labels, its popup menus and every tooltip of the editor. */
class LookAndFeelToolbar : public juce::ScalableLookAndFeel
{
public:
    LookAndFeelToolbar();
    ~LookAndFeelToolbar() override;

    /** The six colours of a button body: rim S1 to S2, highlight B to S3, face S4 to S5. */
    struct ButtonShades
    {
        juce::Colour s1, s2, s3, s4, s5, b;
    };

    /** The body's colours for a base colour, pressed and enabled state. */
    static ButtonShades shadesOf (juce::Colour base, bool isDown, bool isEnabled);

    /** The bevelled body of every toolbar button, toggle and combo box, from the origin. */
    void drawButtonShape (juce::Graphics&, bool isDown, bool isEnabled, juce::Colour base, float width, float height);

    /** The menu and tooltip quantities at the current scale. */
    MenuTooltipStyle menuStyle() const { return MenuTooltipStyle::forScale (scale); }

    /** The tooltip text laid out at the current scale in the colour. */
    juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour) const;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool, bool) override;
    void changeToggleButtonWidthToFitText (juce::ToggleButton&) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float, float, float, float, bool, bool, bool, bool) override {}

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&,
                            const juce::Rectangle<int>& area,
                            bool isSeparator,
                            bool isActive,
                            bool isHighlighted,
                            bool isTicked,
                            bool hasSubMenu,
                            const juce::String& text,
                            const juce::String& shortcutKeyText,
                            const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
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

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText,
                                           juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    /** Regular text font of height 14, not scaled. */
    virtual juce::Font getFont();

protected:
    /** Text of a button in two passes (shadow 1 px right and down, then the text). */
    void drawShadowedButtonText (juce::Graphics&, juce::Button&, juce::Colour shadow);

    /** The A/B toggles' body and letters; brightA picks which letter is bright. */
    void drawLetterPair (juce::Graphics&, juce::ToggleButton&, bool isDown, bool brightA);
};

/** Toolbar toggles whose text is one glyph of the icon font. */
class LookAndFeelToolbarSymbol : public LookAndFeelToolbar
{
public:
    ~LookAndFeelToolbarSymbol() override = default;

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool, bool) override;

    /** The icon-font height for a button text at a scale: 10 x scale for the
        arrows, carets and heart, 13 x scale for U+F27E, 12.4 x scale otherwise. */
    static float glyphHeightFor (const juce::String& text, float scale);
};

/** State A's toggle: "A" bright, "B" dimmed. */
class LookAndFeelToolbarAB : public LookAndFeelToolbar
{
public:
    ~LookAndFeelToolbarAB() override = default;

    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& b, bool, bool down) override
    {
        drawLetterPair (g, b, down, true);
    }
};

/** State B's toggle: "B" bright, "A" dimmed. */
class LookAndFeelToolbarBA : public LookAndFeelToolbar
{
public:
    ~LookAndFeelToolbarBA() override = default;

    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& b, bool, bool down) override
    {
        drawLetterPair (g, b, down, false);
    }
};
