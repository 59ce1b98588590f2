/*
 * Builds a page of AAX troubleshooting texts and switches. The constructor fills the text blocks
 * and registers the settings dialog as listener of both toggles, so clicks are handled there and
 * not here. layOut then places the controls from the top down.
 */
#include "overlays/SettingsAaxConfigPage.h"

#include "platform/UpdateCheck.h"
#include "overlays/SettingsOverlay.h"

SettingsAaxConfigPage::SettingsAaxConfigPage (SettingsOverlay& owner) : SettingsPage (owner)
{
    addHeading (aaxTitleLabel, "AAX Configuration");

    // The entries must all have one pair type for the list to compile, which is why the plain
    // literals are wrapped in juce::String.
    for (auto [text, content] :
         { std::pair { &aaxNoteText,
                       juce::String ("These settings are meant to troubleshoot AAX specific issues. Use only if "
                                     "advised to do so.") },
           std::pair { &legacyPluginIdText,
                       "Fix an AAX Plugin ID issue preventing Protools from identifying "
                           + juce::String (UpdateCheck::productName) + " on recall." },
           std::pair { &oldStepModeText,
                       juce::String ("Enable compatibility with automations created by early AAX versions of "
                                     "this plugin.") } })
    {
        makeFlushTextBlock (*text, dialog.textEditorLookAndFeel);
        text->setText (content, false);
        addAndMakeVisible (*text);
    }

    for (auto* toggle : { &legacyPluginIdToggle, &forceOldStepModeToggle })
    {
        toggle->setLookAndFeel (&dialog.checkboxLookAndFeel);
        toggle->addListener (&dialog);
        addAndMakeVisible (*toggle);
    }
}

SettingsAaxConfigPage::~SettingsAaxConfigPage() = default;

void SettingsAaxConfigPage::layOut (int w, int)
{
    const int r = truncPx (34.5f);
    const int h = truncPx (22.5f);

    aaxTitleLabel.setBounds (0, 0, w, h);
    aaxNoteText.setBounds (0, r, w, truncPx (35.5f));
    // If the truncated steps are 34 and 24, this text starts at 2 * 34 + 24 = 92 and its toggle
    // one step lower, at 126.
    legacyPluginIdText.setBounds (0, 2 * r + truncPx (24.5f), w, truncPx (35.5f));
    legacyPluginIdToggle.setBounds (0, 3 * r + truncPx (24.5f), w, h);

    // The old step mode switch has no place yet; its text gets its font all the same.
    for (auto* text : { &aaxNoteText, &legacyPluginIdText, &oldStepModeText })
        applyTextFont (*text);
}
