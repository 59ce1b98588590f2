#pragma once

#include "overlays/SettingsPage.h"

/** The "Help" page: the manual, the tutorial, bug reports and support. */
class SettingsHelpPage : public SettingsPage
{
public:
    explicit SettingsHelpPage (SettingsOverlay&);
    ~SettingsHelpPage() override;

    void layOut (int w, int h) override;

    juce::Label helpTitleLabel;
    juce::TextButton manualButton { "User manual" };
    juce::TextButton videoTutorialButton { "Official video tutorial" };
    juce::TextButton bugReportButton { "Report a bug" };
    juce::TextButton supportButton { "Support" };
};
