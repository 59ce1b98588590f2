/*
 * Builds the page for exporting, importing, deleting and revealing the local data. The constructor
 * sets up titles, descriptions and buttons in groups, makes the settings dialog the listener of
 * the four buttons and adds everything to the page. The page touches no data itself; each click is
 * passed to the dialog. layOut stacks the blocks from the top down and sets the text fonts.
 */
#include "overlays/SettingsLocalDataPage.h"

#include "platform/UpdateCheck.h"
#include "overlays/SettingsOverlay.h"
#include "params/ParamList.h"

SettingsLocalDataPage::SettingsLocalDataPage (SettingsOverlay& owner) : SettingsPage (owner)
{
    const juce::String maker (ParamList::makerFolderName);

    for (auto [label, text] : { std::pair { &localDataTitleLabel, "Local Data Management" },
                                std::pair { &importTitleLabel, "Local Data Import" },
                                std::pair { &exportTitleLabel, "Local Data Export" } })
    {
        label->setLookAndFeel (&dialog.buttonLookAndFeel);
        label->setBorderSize (juce::BorderSize<int> (0));
        label->setText (text, juce::dontSendNotification);
    }

    // The list needs one pair type for its entries, so the literal without a string to join is
    // wrapped in juce::String. The maker's name is inserted because the data belongs to all of its
    // plug-ins.
    for (auto [text, content] :
         { std::pair { &localDataIntroText,
                       "User preferences and presets are saved on this computer as configuration files. The "
                       "local data manager allows browsing, exporting and importing this data.\n\nPlease note "
                       "that these operations affect *all* "
                           + maker + " plug-ins, not just " + UpdateCheck::productName },
           std::pair { &importDescriptionText,
                       juce::String ("Imports a zipped local data package. This operation overwrites any "
                                     "previously present local data.") },
           std::pair { &exportDescriptionText,
                       "Creates a zip file with your local data of all " + maker
                           + " plug-ins: preferences and presets." } })
    {
        makeFlushTextBlock (*text, dialog.textEditorLookAndFeel);
        text->setScrollbarsShown (false);
        // The false keeps the editor from reporting the text as a change.
        text->setText (content, false);
    }

    for (auto* button : { &importButton, &exportButton })
        button->setLookAndFeel (&dialog.checkboxLookAndFeel);

    deleteLocalDataButton.setLookAndFeel (&dialog.symbolLookAndFeel);
    deleteLocalDataButton.setButtonText (glyph (0xf1f8));
    deleteLocalDataButton.setTooltip ("Deletes the local data of all " + maker
                                      + " plug-ins, preferences and user presets included: everything.");

    // The button is the same on every platform; just the tooltip's name for the file manager
    // differs.
    revealLocalDataButton.setLookAndFeel (&dialog.symbolLookAndFeel);
    revealLocalDataButton.setButtonText (glyph (0xf07c));
#if JUCE_LINUX
    revealLocalDataButton.setTooltip ("View the local data directory in the file manager.");
#else
    revealLocalDataButton.setTooltip ("View the local data directory in Finder/Explorer.");
#endif

    for (auto* button : { &importButton, &exportButton, &deleteLocalDataButton, &revealLocalDataButton })
        button->addListener (&dialog);

    // The order matters: later children lie in front. The title label spans the whole top row, so
    // the delete and reveal buttons, added after it, stay visible and get the clicks there. The
    // element type is spelled out because labels, editors and buttons share no pointer type the
    // compiler could deduce.
    for (auto* control : std::initializer_list<juce::Component*> { &localDataTitleLabel,
                                                                   &localDataIntroText,
                                                                   &importTitleLabel,
                                                                   &importDescriptionText,
                                                                   &exportTitleLabel,
                                                                   &exportDescriptionText,
                                                                   &importButton,
                                                                   &exportButton,
                                                                   &deleteLocalDataButton,
                                                                   &revealLocalDataButton })
        addAndMakeVisible (control);
}

SettingsLocalDataPage::~SettingsLocalDataPage() = default;

void SettingsLocalDataPage::layOut (int w, int)
{
    const int h = truncPx (22.5f);
    const int glyphWidth = truncPx (26.5f);

    // Both symbol buttons are counted from the right edge, 28 units apart and 26.5 wide, which
    // leaves a gap of about 1.5.
    deleteLocalDataButton.setBounds (w - truncPx (56.5f), 0, glyphWidth, h);
    revealLocalDataButton.setBounds (w - truncPx (28.5f), 0, glyphWidth, h);
    localDataTitleLabel.setBounds (0, 0, w, h);
    localDataIntroText.setBounds (0, truncPx (34.5f), w, truncPx (85.5f));

    // Export above import.
    const int y1 = truncPx (34.5f) + truncPx (98.5f);
    const int y2 = y1 + truncPx (24.5f);
    const int y3 = y2 + truncPx (35.5f);
    const int y4 = y3 + truncPx (34.5f);
    const int y5 = y4 + truncPx (24.5f);

    exportTitleLabel.setBounds (0, y1, truncPx (240.5f), h);
    exportDescriptionText.setBounds (0, y2, w, truncPx (30.5f));
    exportButton.setBounds (0, y3, w - truncPx (100.5f), h);
    importTitleLabel.setBounds (0, y4, w, h);
    importDescriptionText.setBounds (0, y5, w, truncPx (30.5f));
    // Placed relative to its description, with the same 35.5 step that separates the export text
    // from its button.
    importButton.setBounds (0, y5 + truncPx (35.5f), w, h);

    // Done at each layout and not once in the constructor, so the fonts are set again whenever the
    // page is laid out.
    for (auto* text : { &localDataIntroText, &exportDescriptionText, &importDescriptionText })
        applyTextFont (*text);
}
