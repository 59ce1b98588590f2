#pragma once

#include "lookandfeel/MenuTooltipStyle.h"
#include "lookandfeel/ScalableLookAndFeel.h"

/** The look of the editor's context menu and of the preset box's menu: dark
    text on a white menu with a light grey highlight. Buttons, toggles, combo
    boxes and labels given this look draw only shadowed text or nothing. */
class LookAndFeelContextMenu : public juce::ScalableLookAndFeel
{
public:
    LookAndFeelContextMenu();
    ~LookAndFeelContextMenu() override;

    /** The menu and tooltip quantities at a UI scale. */
    static MenuTooltipStyle styleFor (float scale);

    /** The menu and tooltip quantities at the current scale. */
    MenuTooltipStyle menuStyle() const { return styleFor (scale); }

    /** Tooltip text laid out centred in Regular 14, at most 200 wide, lines balanced. */
    static juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool, bool) override;
    void changeToggleButtonWidthToFitText (juce::ToggleButton&) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float, float, float, float, bool, bool, bool, bool) override {}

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
    void drawPopupMenuSectionHeader (juce::Graphics&,
                                     const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    void getIdealPopupMenuItemSize (const juce::String& text,
                                    bool isSeparator,
                                    int standardMenuItemHeight,
                                    int& idealWidth,
                                    int& idealHeight) override;

    void drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&) override {}
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override {}
    juce::Font getLabelFont (juce::Label&) override;

    /** Sized to the laid-out text plus 6 pixels each way, below and right of the
        pointer, moved back inside the parent area when it would leave it. */
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText,
                                           juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    /** Regular 14, not scaled: the font of button texts. */
    virtual juce::Font getFont();
};
