#include "overlays/SettingsOverlay.h"

#include "editor/EditorStatics.h"
#include "editor/UpdateCheck.h"
#include "editor/VantrellLabsEditor.h"

SettingsOverlay::SettingsOverlay (const juce::String& windowTitle,
                                  juce::AudioProcessor::WrapperType type,
                                  PresetHistoryManager* manager,
                                  VantrellLabsEditor* owner)
    : WindowOverlay (windowTitle), wrapperType (type), editor (owner), presetManager (manager)
{
    setScaledSize (460.5f, 360.5f);

    updateStatusBox.setReadOnly (true);
    updateStatusBox.setMultiLine (true);
    addAndMakeVisible (updateStatusBox);
    addAndMakeVisible (checkUpdateButton);
    addAndMakeVisible (downloadUpdateButton);
}

SettingsOverlay::~SettingsOverlay() = default;

void SettingsOverlay::updateStatusText (const juce::String& error)
{
    juce::String version, time;

    if (presetManager != nullptr)
    {
        presetManager->getConfigValue ("last_update_check", "version", {}, version);
        presetManager->getConfigValue ("last_update_check", "time", {}, time);
    }

    const auto status = UpdateCheck::statusFor (
        error, version, time, editor != nullptr && editor->updateAvailable, EditorClock::currentTimeMillis());
    updateStatusBox.setText (status.text, false);

    if (status.buttonsChange)
    {
        checkUpdateButton.setEnabled (status.checkEnabled);
        downloadUpdateButton.setEnabled (status.downloadEnabled);
    }
}

void SettingsOverlay::setScale (float newScale)
{
    WindowOverlay::setScale (newScale);
    setScaledSize (460.5f, 360.5f);
}

void SettingsOverlay::resized()
{
    WindowOverlay::resized();

    const int margin = (int) (14.5f * scale);
    auto area = getLocalBounds().reduced (margin);
    auto buttons = area.removeFromBottom ((int) (30.5f * scale));
    checkUpdateButton.setBounds (buttons.removeFromLeft (buttons.getWidth() / 2).reduced (2));
    downloadUpdateButton.setBounds (buttons.reduced (2));
    updateStatusBox.setBounds (area);
}
