#pragma once

#include "overlays/AbstractOverlay.h"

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
    int extra = -1;
};

/** The hover help over the whole editor. Clicks go through to the editor; the
    areas are searched in order and the first that holds the mouse is shown. */
class DynamicHelpOverlay : public AbstractOverlay
{
public:
    DynamicHelpOverlay();
    ~DynamicHelpOverlay() override;

    /** Appends an area to the list (the fourth value is kept, not read). */
    void addHelpArea (juce::Rectangle<int> area, const juce::String& helpId, int placement, int extra);

    void clearHelpAreas() { helpAreas.clear(); }

    /** The first area holding the point, or null. */
    const HelpArea* findHelpArea (juce::Point<int> position) const;

    std::vector<HelpArea> helpAreas;
};
