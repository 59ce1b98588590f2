#pragma once

#include "controls/UiScale.h"
#include "lookandfeel/LookAndFeelOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The user areas of the displays (without menu bars and docks), in logical
    screen coordinates. Tests put a fixed list in its place. */
class HelpDisplayAreas
{
public:
    virtual ~HelpDisplayAreas() = default;

    /** The areas of all displays. */
    virtual juce::RectangleList<int> userAreas() const;

    /** The desktop's displays. */
    static HelpDisplayAreas& real();
};

/** The bubble of the hover help: a title line and a description beside a help
    area, with a pointer towards it. It lives in a window of its own on the
    desktop, so it can reach past the editor's edges; it takes no clicks and no
    keys. The overlay and the lookup write its members directly. */
class DynamicHelpTip : public juce::Component
{
public:
    DynamicHelpTip();
    ~DynamicHelpTip() override;

    /** The body rectangle, in owner's coordinates, for the current placement,
        target and description size: the preferred side, flipped or slid so it
        stays on the screen. Lays the description out inside the tip and sets
        screenOffset on the way. */
    juce::Rectangle<int> layoutForArea();

    /** The tallest description that keeps the tip's window on the display that
        holds the target; a longer one is cut to it. */
    int maxDescriptionHeight() const;

    /** Bubble, pointer and title; the description draws itself. */
    void paint (juce::Graphics&) override;
    void resized() override {}

    /** Shift that brought the tip onto the screen; the pointer is drawn back by it. */
    juce::Point<int> screenOffset;
    LfBubbleTextEditor bubbleLookAndFeel;
    juce::TextEditor descriptionEditor;
    juce::String title;
    /** Preferred side (HelpTipPlacement). */
    int placement = -1;
    /** The help area, in owner's coordinates. */
    juce::Rectangle<int> targetArea;
    /** Widest body in unscaled pixels. */
    int baseWidth = 300;
    /** Component whose coordinates targetArea uses (the help overlay). */
    juce::Component* owner = nullptr;
    float scale = 1.0f;
    /** Where the displays' user areas come from. */
    HelpDisplayAreas* displays = &HelpDisplayAreas::real();

private:
    /** v x scale to nearest, halves up (UiScale::roundPx). */
    int roundPx (float v) const { return UiScale::roundPx (v, scale); }
    /** Side of the bubble's pointer for the current window bounds: 1 left, 3 right, 2 top, 0 bottom. */
    int pointerSide() const;
    /** The user area of the display that holds the target's centre (else the
        first); empty without displays. */
    juce::Rectangle<int> targetDisplayArea() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynamicHelpTip)
};
