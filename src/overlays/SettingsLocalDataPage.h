#pragma once

#include "overlays/SettingsPage.h"

/** The "Local Data" page: the maker data folder's export, import, deletion
    and the file manager. */
class SettingsLocalDataPage : public SettingsPage
{
public:
    explicit SettingsLocalDataPage (SettingsOverlay&);
    ~SettingsLocalDataPage() override;

    void layOut (int w, int h) override;

    juce::Label localDataTitleLabel;
    juce::TextEditor localDataIntroText;
    juce::Label importTitleLabel;
    juce::TextEditor importDescriptionText;
    juce::Label exportTitleLabel;
    juce::TextEditor exportDescriptionText;
    juce::TextButton importButton { "Import Zip" };
    juce::TextButton exportButton { "Export Zip" };
    juce::TextButton deleteLocalDataButton;
    juce::TextButton revealLocalDataButton;
};
