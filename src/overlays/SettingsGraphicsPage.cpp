/*
 * Offers three interface scales and a frame rate. The constructor loads the stored rate into the
 * slider before the settings dialog starts listening, and later changes go to that dialog.
 */
#include "overlays/SettingsGraphicsPage.h"

#include "platform/EditorSettings.h"
#include "overlays/SettingsOverlay.h"
#include "params/PresetHistoryManager.h"

int SettingsGraphicsPage::frameRateSliderValue (bool found, const juce::String& stored)
{
    if (! found)
        return 1;

    const auto n = EditorSettings::leadingInteger (stored);
    // Limited while still 64 bits wide, so a huge number cannot overflow the cast: 250 gives 100,
    // 60 stays 60, and 0 or -5 gives 1.
    return n > 0 ? (int) juce::jmin ((juce::int64) 100, n) : 1;
}

SettingsGraphicsPage::SettingsGraphicsPage (SettingsOverlay& owner) : SettingsPage (owner)
{
    addHeading (scaleLabel, "User Interface Scale");

    for (auto* toggle : { &scale100Toggle, &scale125Toggle, &scale150Toggle })
    {
        toggle->setLookAndFeel (&dialog.overlayLookAndFeel);
        // Toggles with the same group id under one parent exclude each other, so switching one on
        // switches the others off.
        toggle->setRadioGroupId (22);
        toggle->addListener (&dialog);
        addAndMakeVisible (*toggle);
    }

    addHeading (frameRateLabel, "Framerate");
    makeValueSlider (frameRateSlider, 100.0, 25.0, " FPS", dialog.overlayLookAndFeel);
    {
        juce::String stored;
        // Without a manager the lookup is skipped, found stays false and the slider starts at 1.
        const bool found =
            dialog.presetManager != nullptr && dialog.presetManager->getConfigValue ("refreshRate", "fps", {}, stored);
        frameRateSlider.setValue (frameRateSliderValue (found, stored), juce::dontSendNotification);
    }
    frameRateSlider.addListener (&dialog);
    addAndMakeVisible (frameRateSlider);
}

SettingsGraphicsPage::~SettingsGraphicsPage() = default;

void SettingsGraphicsPage::layOut (int w, int)
{
    const int r = truncPx (34.5f);
    const int h = truncPx (22.5f);

    scaleLabel.setBounds (0, 0, w, h);
    scale100Toggle.setBounds (0, r, w, h);
    scale125Toggle.setBounds (0, r + truncPx (28.5f), w, h);
    scale150Toggle.setBounds (0, r + 2 * truncPx (28.5f), w, h);
    // Measured from the last scale toggle, so the frame rate block moves along with the toggles
    // above it.
    frameRateLabel.setBounds (0, scale150Toggle.getY() + r + truncPx (10.5f), w, h);
    frameRateSlider.setBounds (0, frameRateLabel.getY() + r, truncPx (60.5f), h);
}
