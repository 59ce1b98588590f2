#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The named quantities of popup-menu and tooltip drawing. The toolbar look
    gives its values (forScale); the context-menu and overlay looks give their
    own and draw through the same routines below. */
struct MenuTooltipStyle
{
    /** The toolbar look's values at a UI scale. */
    static MenuTooltipStyle forScale (float scale);

    // Popup menus
    float menuFontHeight = 14.0f;
    float shortcutFontHeight = 11.0f;
    float shortcutHeightFactor = 0.0f; // above 0: the shortcut is this times the item font's height
    float shortcutHorizontalScale = 1.0f;
    float fontLimitDivisor = 0.0f; // above 0: the item font is at most the item (or standard) height over this
    float itemHeightFactor = 1.5f;
    int idealWidthExtraItems = 2; // ideal width adds this many ideal item heights
    int separatorIdealWidth = 50;
    int separatorDefaultHeight = 10; // without a standard item height
    bool useStandardItemHeight = false;
    int itemInset = 1;
    int iconInset = 4;
    float submenuArrowFactor = 0.6f; // of the menu font's ascent
    float submenuArrowDepthFactor = 0.6f;
    int textRightGap = 3;
    float disabledItemOpacity = 0.3f;
    int separatorSideMargin = 15;
    juce::Colour separatorDarkLine { 0x33000000 };
    juce::Colour separatorLightLine { 0x22ffffff };
    juce::Colour backgroundFrame { 0x33000000 };
    juce::Colour backgroundHighlight { 0x33ffffff };

    // Tooltips
    float tooltipFontHeight = 13.0f;
    int tooltipMaxWidth = 360;
    int tooltipOffset = 10;
    int tooltipExtraWidth = 16;
    int tooltipExtraHeight = 8;

    /** Builds the text fonts; the toolbar's is makeRegularFont. */
    juce::Font (*makeFont) (float height) = nullptr;

    juce::Font menuFont() const;

    /** The menu font, no higher than itemHeight / fontLimitDivisor when that divisor is set. */
    juce::Font limitedMenuFont (float itemHeight) const;

    /** The shortcut font next to an item drawn in itemFont. */
    juce::Font shortcutFont (const juce::Font& itemFont) const;
    juce::Font tooltipFont() const;
    int idealItemHeight() const;
};

/** Menu and tooltip drawing over a style. Colours come from the look-and-feel's
    own table (PopupMenu and TooltipWindow ids), not from the menu. */
namespace MenuTooltipDrawing
{
void drawBackground (juce::Graphics&, const juce::LookAndFeel&, const MenuTooltipStyle&, int width, int height);

void drawItem (juce::Graphics&,
               juce::LookAndFeel_V4&,
               const MenuTooltipStyle&,
               const juce::Rectangle<int>& area,
               bool isSeparator,
               bool isActive,
               bool isHighlighted,
               bool isTicked,
               bool hasSubMenu,
               const juce::String& text,
               const juce::String& shortcutKeyText,
               const juce::Drawable* icon,
               const juce::Colour* textColour);

void getIdealItemSize (const MenuTooltipStyle&,
                       const juce::String& text,
                       bool isSeparator,
                       int standardMenuItemHeight,
                       int& idealWidth,
                       int& idealHeight);

/** The framework's standard scroll arrow, with the arrow's alpha exactly 0x7f. */
void drawUpDownArrow (juce::Graphics&, const juce::LookAndFeel&, int width, int height, bool isScrollUpArrow);

juce::TextLayout layoutTooltipText (const MenuTooltipStyle&, const juce::String& text, juce::Colour colour);

/** Below and right of the mouse, never moved onto the screen. */
juce::Rectangle<int>
    getTooltipBounds (const MenuTooltipStyle&, const juce::String& tipText, juce::Point<int> screenPos);

void drawTooltip (juce::Graphics&,
                  const juce::LookAndFeel&,
                  const MenuTooltipStyle&,
                  const juce::String& text,
                  int width,
                  int height);
} // namespace MenuTooltipDrawing
