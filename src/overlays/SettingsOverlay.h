#pragma once

#include "overlays/WindowOverlay.h"

#include <juce_audio_processors/juce_audio_processors.h>

class PresetHistoryManager;
class VantrellLabsEditor;

/** The settings dialog. Here its "Updates" page: the status text and the
    "Check for updates" and "Download latest version" buttons. */
class SettingsOverlay : public WindowOverlay
{
public:
    SettingsOverlay (const juce::String& title,
                     juce::AudioProcessor::WrapperType wrapperType,
                     PresetHistoryManager* manager,
                     VantrellLabsEditor* owner);
    ~SettingsOverlay() override;

    /** Shows the update status for an error (empty: none) from the stored answer. */
    void updateStatusText (const juce::String& error);

    void resized() override;
    void setScale (float newScale) override;

    juce::TextEditor updateStatusBox;
    juce::TextButton checkUpdateButton { "Check for updates" };
    juce::TextButton downloadUpdateButton { "Download latest version" };
    const juce::AudioProcessor::WrapperType wrapperType;
    VantrellLabsEditor* editor = nullptr;
    PresetHistoryManager* presetManager = nullptr;
};
