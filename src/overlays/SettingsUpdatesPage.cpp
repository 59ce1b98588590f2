/*
 * Builds the page's controls and stacks them in rows across the full width. The buttons and the
 * toggle report to the settings dialog, which is registered as their listener, so no click is
 * handled here.
 */
#include "overlays/SettingsUpdatesPage.h"

#include "overlays/SettingsOverlay.h"

SettingsUpdatesPage::SettingsUpdatesPage (SettingsOverlay& owner) : SettingsPage (owner)
{
    addHeading (updatesTitleLabel, "Product Updates");
    makeFlushTextBlock (updateStatusBox, dialog.textEditorLookAndFeel);
    updateStatusBox.setScrollbarsShown (false);
    addAndMakeVisible (updateStatusBox);
    addHeading (automaticLookupsLabel, "Automatic Lookups");

    for (auto* button :
         std::initializer_list<juce::Button*> { &downloadUpdateButton, &checkUpdateButton, &dailyCheckToggle })
    {
        button->setLookAndFeel (&dialog.checkboxLookAndFeel);
        button->addListener (&dialog);
        addAndMakeVisible (*button);
    }
}

SettingsUpdatesPage::~SettingsUpdatesPage() = default;

void SettingsUpdatesPage::layOut (int w, int)
{
    // The offsets add up from above. At scale 1, a is 34, b 24 and c 34 + 45 = 79, so the last
    // toggle sits at 79 + 48 + 34 = 161.
    const int a = truncPx (34.5f);
    const int b = truncPx (24.5f);
    const int c = a + truncPx (45.5f);
    const int h = truncPx (22.5f);

    updatesTitleLabel.setBounds (0, 0, w, h);
    updateStatusBox.setBounds (0, a, w, truncPx (35.5f));
    checkUpdateButton.setBounds (0, c, w, h);
    downloadUpdateButton.setBounds (0, c + b, w, h);
    automaticLookupsLabel.setBounds (0, c + b + a, w, h);
    dailyCheckToggle.setBounds (0, c + 2 * b + a, w, h);

    applyTextFont (updateStatusBox);
}
