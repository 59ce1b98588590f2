#pragma once

#include "overlays/AbstractOverlay.h"

/** An overlay shown in the editor's dialog window, under its title. */
class WindowOverlay : public AbstractOverlay
{
public:
    explicit WindowOverlay (const juce::String& windowTitle);
    ~WindowOverlay() override;

    /** Stores the scale and sets the size to the base size times it, each side cut toward zero. */
    void setScale (float newScale) override;

    /** Size at scale 1.0, before truncation. */
    float baseWidth = 420.5f;
    float baseHeight = 200.5f;

    const juce::String title;
};
