/*
 * Stacks a heading and four link buttons, whose clicks go to the settings dialog.
 */
#include "overlays/SettingsHelpPage.h"

#include "overlays/SettingsOverlay.h"

SettingsHelpPage::SettingsHelpPage (SettingsOverlay& owner) : SettingsPage (owner)
{
    addHeading (helpTitleLabel, "Documentation and Support");

    for (auto* button : { &manualButton, &videoTutorialButton, &bugReportButton, &supportButton })
    {
        button->setLookAndFeel (&dialog.checkboxLookAndFeel);
        button->addListener (&dialog);
        addAndMakeVisible (*button);
    }
}

SettingsHelpPage::~SettingsHelpPage() = default;

void SettingsHelpPage::layOut (int w, int)
{
    const int a = truncPx (34.5f);
    const int b = truncPx (24.5f);
    const int h = truncPx (22.5f);

    helpTitleLabel.setBounds (0, 0, w, h);
    // The buttons form two pairs, with the wider step a before each pair and b inside it: with a =
    // 34 and b = 24 the tops are 34, 58, 92 and 116.
    manualButton.setBounds (0, a, w, h);
    videoTutorialButton.setBounds (0, a + b, w, h);
    bugReportButton.setBounds (0, 2 * a + b, w, h);
    supportButton.setBounds (0, 2 * a + 2 * b, w, h);
}
