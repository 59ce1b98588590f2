#pragma once

#include "overlays/SettingsPage.h"

/** The "Updates" page: the update status, the check and download buttons and the daily check. */
class SettingsUpdatesPage : public SettingsPage
{
public:
    explicit SettingsUpdatesPage (SettingsOverlay&);
    ~SettingsUpdatesPage() override;

    void layOut (int w, int h) override;

    juce::Label updatesTitleLabel;
    juce::TextEditor updateStatusBox;
    juce::TextButton checkUpdateButton { "Check for updates" };
    juce::TextButton downloadUpdateButton { "Download latest version" };
    juce::Label automaticLookupsLabel;
    juce::ToggleButton dailyCheckToggle { "Check for updates (once per day)" };
};
