#pragma once

#include "overlays/AbstractOverlay.h"
#include "overlays/DynamicHelpTip.h"

#include <memory>
#include <vector>

/** Side of the help bubble relative to its area. */
enum HelpTipPlacement
{
    helpTipAutomatic = -1,
    helpTipBelow = 0,
    helpTipLeft = 1,
    helpTipAbove = 2,
    helpTipRight = 3,
    helpTipBelowCentre = 4
};

/** A rectangle of the editor with its help id, preferred bubble side and tag. */
struct HelpArea
{
    juce::Rectangle<int> area;
    juce::String helpId;
    int placement = helpTipBelow;
    /** Passed along by the registering editor; never read here. */
    int extra = -1;
};

/** What the hover help reads of the mouse and the window on each tick. Tests
    put a scripted one in its place. */
class HelpHoverInput
{
public:
    virtual ~HelpHoverInput() = default;

    /** The main mouse source's position in logical screen coordinates. */
    virtual juce::Point<int> mousePosition();
    /** The desktop's mouse-click and mouse-wheel counters. */
    virtual int clickCount();
    virtual int wheelCount();
    /** True while a button is held down on the main mouse source. */
    virtual bool isDragging();
    /** True when the overlay's window counts as focused: its peer has keyboard
        focus, or (as an embedded editor on Linux often never gets it) it has a
        peer and the mouse is over that window. */
    virtual bool isFocused (juce::Component& overlay);

    /** The desktop's mouse and windows. */
    static HelpHoverInput& real();
};

/** The hover help over the whole editor. It draws nothing and takes no clicks;
    every 100 ms it looks for the first area under the mouse and shows the tip
    for it, after a short delay or at once. A click, a wheel move, a drag, leaving
    all areas or losing focus hides the tip. */
class DynamicHelpOverlay : public AbstractOverlay, public juce::Timer
{
public:
    /** Loads the help sources, puts the tip on the desktop and starts the timer. */
    DynamicHelpOverlay();
    ~DynamicHelpOverlay() override;

    /** Appends an area to the list (the fourth value is kept, not read). */
    void addHelpArea (juce::Rectangle<int> area, const juce::String& helpId, int placement, int extra);

    void clearHelpAreas()
    {
        helpAreas.clear();
        helpAreas.shrink_to_fit();
    }

    /** The first area holding the point, or null. */
    const HelpArea* findHelpArea (juce::Point<int> position) const;

    void mouseMove (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override {}

    /** The tip's base width from the overlay's width; forgets the hovered area. */
    void resized() override;
    /** Scale of the overlay, its look, the tip and the description font. */
    void setScale (float newScale) override;
    /** One step of the hover state machine. */
    void timerCallback() override;

    /** Fills the tip from the current area's help id and shows it; an id
        without a title leaves the tip as it was. */
    void lookupHelpText();

    /** Reads the embedded documents and the user help file "VNX Brevasto CE_help.json"
        in the maker's data folder. A user file that cannot be used is left out
        and brings up "Help.json Error" over the overlay, as soon as the overlay
        has a parent. */
    void loadHelpSources();

    /** Shows a pending "Help.json Error" once the overlay is in its editor. */
    void parentHierarchyChanged() override;

    /** Reads a user help file within the limits of OutsideText::helpFile (size,
        UTF-8, nesting, keys per object, entries in all), then JSON. A missing
        file, a folder or a file that cannot be opened gives a void result and no
        error; a FIFO or device gives an error, as does a refused or invalid
        text (naming the line and column where there is one). */
    static juce::Result readUserHelpFile (const juce::File& file, juce::var& result);

    /** The user help file's name in the maker's data folder. */
    static constexpr const char* userHelpFileName = "VNX Brevasto CE_help.json";

    DynamicHelpTip tip;
    juce::Point<int> lastMousePosition;

    std::unique_ptr<juce::XmlDocument> helpDocument;
    std::unique_ptr<juce::XmlDocument> defaultHelpDocument;
    std::unique_ptr<juce::XmlElement> helpRoot;
    std::unique_ptr<juce::XmlElement> defaultHelpRoot;
    juce::var defaultHelpJson;
    juce::var userHelpJson;
    juce::var helpJson;

    std::vector<HelpArea> helpAreas;
    int lastClickCount = 0;
    int lastWheelCount = 0;
    int currentArea = -1;
    int shownArea = -1;
    int delayTicks = -1;
    int hiddenTicks = 0;

    /** Where the mouse and focus are read from. */
    HelpHoverInput* input = &HelpHoverInput::real();

private:
    juce::String pendingHelpFileError;

    void hideTip();
    void showPendingHelpFileError();
    /** The tip window's bounds on the screen for the current layout. */
    juce::Rectangle<int> tipWindowBounds();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynamicHelpOverlay)
};
