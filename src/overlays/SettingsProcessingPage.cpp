/*
 * Builds and places the controls of the "Processing" page, leaving clicks to the dialog.
 */
#include "overlays/SettingsProcessingPage.h"

#include "overlays/SettingsOverlay.h"

// Runs while the dialog's own members are being built, so it may use only those declared before
// the pages, such as the look-and-feels.
SettingsProcessingPage::SettingsProcessingPage (SettingsOverlay& owner) : SettingsPage (owner)
{
    addHeading (processingLabel, "Processing");
    makeFlushTextBlock (processingInfo, dialog.textEditorLookAndFeel);
    addAndMakeVisible (processingInfo);
    highestQualityToggle.setLookAndFeel (&dialog.checkboxLookAndFeel);
    highestQualityToggle.addListener (&dialog);
    addAndMakeVisible (highestQualityToggle);
}

SettingsProcessingPage::~SettingsProcessingPage() = default;

void SettingsProcessingPage::layOut (int w, int)
{
    // At scale 1 the text spans y = 34 to 79 and the toggle starts at 34 + 55 = 89.
    const int r = truncPx (34.5f);
    const int h = truncPx (22.5f);

    processingLabel.setBounds (0, 0, w, h);
    processingInfo.setBounds (0, r, w, truncPx (45.5f));
    applyTextFont (processingInfo);
    highestQualityToggle.setBounds (0, r + truncPx (55.5f), w, h);
}
