#pragma once

#include "overlays/SettingsPage.h"

/** The "Processing" page: latency and sample rate, and the rendering quality. */
class SettingsProcessingPage : public SettingsPage
{
public:
    explicit SettingsProcessingPage (SettingsOverlay&);
    ~SettingsProcessingPage() override;

    void layOut (int w, int h) override;

    juce::Label processingLabel;
    juce::TextEditor processingInfo;
    juce::ToggleButton highestQualityToggle { "Highest quality rendering" };
};
