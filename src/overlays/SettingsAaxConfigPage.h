#pragma once

#include "overlays/SettingsPage.h"

/** The "AAX Config" page: built under every wrapper, laid out only under AAX;
    the opener sets both toggles. */
class SettingsAaxConfigPage : public SettingsPage
{
public:
    explicit SettingsAaxConfigPage (SettingsOverlay&);
    ~SettingsAaxConfigPage() override;

    void layOut (int w, int h) override;

    juce::Label aaxTitleLabel;
    juce::TextEditor aaxNoteText;
    juce::TextEditor legacyPluginIdText;
    juce::ToggleButton legacyPluginIdToggle { "Force legacy plugin ID compatibility" };
    /** Built and listened to, but never placed. */
    juce::TextEditor oldStepModeText;
    juce::ToggleButton forceOldStepModeToggle { "Force old step mode" };
};
