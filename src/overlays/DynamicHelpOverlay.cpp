#include "overlays/DynamicHelpOverlay.h"

DynamicHelpOverlay::DynamicHelpOverlay() { setInterceptsMouseClicks (false, false); }

DynamicHelpOverlay::~DynamicHelpOverlay() = default;

void DynamicHelpOverlay::addHelpArea (juce::Rectangle<int> area, const juce::String& helpId, int placement, int extra)
{
    helpAreas.push_back ({ area, helpId, placement, extra });
}

const HelpArea* DynamicHelpOverlay::findHelpArea (juce::Point<int> position) const
{
    for (const auto& h : helpAreas)
        if (h.area.contains (position))
            return &h;

    return nullptr;
}
