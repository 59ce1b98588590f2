#pragma once

#include "lookandfeel/LookAndFeelOverlay.h"
#include "lookandfeel/LookAndFeelOverlayCheckbox.h"
#include "lookandfeel/LookAndFeelOverlaySymbol.h"
#include "platform/LocalDataPackage.h"
#include "overlays/SettingsAaxConfigPage.h"
#include "overlays/SettingsAboutPage.h"
#include "overlays/SettingsGraphicsPage.h"
#include "overlays/SettingsHelpPage.h"
#include "overlays/SettingsLocalDataPage.h"
#include "overlays/SettingsProcessingPage.h"
#include "overlays/SettingsSlidersPage.h"
#include "overlays/SettingsUpdatesPage.h"
#include "overlays/SettingsOwner.h"
#include "overlays/WindowOverlay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

class PresetHistoryManager;

/** The round badge on the "Updates" tab: a 0xff0084f2 disc with a white
    exclamation mark (U+F12A) of the icon font. */
class MenuMarker : public juce::Component
{
public:
    void paint (juce::Graphics&) override;
    void resized() override {}
};

/** The settings dialog: eight tabs on the left ("Sliders", "Graphics",
    "Processing", "AAX Config" (AAX only), "Local Data", "Updates", "Help",
    "About") and the page of the selected tab to their right.

    Each page is its own component (SettingsSlidersPage and the others) that
    builds and lays out its controls; the dialog holds the tabs, listens to
    every control and handles the clicks. The controls are also reachable by
    name from the dialog.

    The editor builds a new dialog for every opening and sets the initial states
    of the controls right after construction. Most controls only send a
    "changeSettings_" command; the editor reads the control back and stores the
    setting. The dialog itself writes the frame rate (refreshRate/fps) and the
    on_load switches of the "AAX Config" page. The two sliders report only a
    finished drag or a changed whole value, so a drag writes and restarts the
    tick thread once.

    Once the dialog is shown, a posted DataFolderAccessCheck makes sure the
    maker data folder can be written. */
class SettingsOverlay : public WindowOverlay, public juce::Slider::Listener
{
public:
    /** Page indices, in tab order. */
    enum Page
    {
        slidersPage = 0,
        graphicsPage,
        processingPage,
        aaxConfigPage,
        localDataPage,
        updatesPage,
        helpPage,
        aboutPage,
        numPages
    };

    /** The tab texts, by page index. */
    static const std::array<const char*, numPages> SettingsPageNames;

    /** The page shown last in this process: every selection writes it, every
        new dialog opens on it. Never stored in a file. */
    static inline int lastSettingsPage = 0;

    SettingsOverlay (const juce::String& title,
                     juce::AudioProcessor::WrapperType wrapperType,
                     PresetHistoryManager* manager,
                     SettingsOwner* owner);
    ~SettingsOverlay() override;

    /** Shows page index (0 .. 7); its tab alone is on. */
    void selectPage (int index);
    /** The selected page: the one page component in pageContainer (-1 for none). */
    int getSelectedPage() const;

    /** Shows the update status for an error (empty: none) from the stored answer,
        and enables "Check for updates" and "Download latest version" to match. */
    void updateStatusText (const juce::String& error);

    void paint (juce::Graphics&) override;
    void resized() override;
    void setScale (float newScale) override;
    void buttonClicked (juce::Button*) override;

    /** A value change outside a drag is reported at once; during a drag it waits for the end. */
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    /** A finished drag: reported once when it changed the value. */
    void sliderDragEnded (juce::Slider*) override;

    /** The frame-rate slider's value for a stored refreshRate/fps: 1 when missing,
        not a number or not positive, else the number up to 100. */
    static int frameRateSliderValue (bool found, const juce::String& stored)
    {
        return SettingsGraphicsPage::frameRateSliderValue (found, stored);
    }

    /** The maker's logo, built in code. */
    static juce::Path makeLogoPath() { return SettingsAboutPage::makeLogoPath(); }

    /** The buttons of the "Local Data" page: each runs its operation on the
        maker data folder, with its prompts attached to this dialog. */
    void importLocalData();
    void exportLocalData();
    void deleteLocalData();
    void revealLocalData();

    //==============================================================================
    LfTextEditor textEditorLookAndFeel;
    LookAndFeelOverlayCheckbox checkboxLookAndFeel;
    LookAndFeelOverlaySymbol symbolLookAndFeel;
    SettingsOwner* editor = nullptr;

    /** What the opener showed in the information text. */
    int latencySamples = 0;
    double sampleRate = 0.0;

    const juce::AudioProcessor::WrapperType wrapperType;
    PresetHistoryManager* presetManager = nullptr;
    LocalDataPackage localData;

    /** The pages, each built once; the page of the selected tab is the one child of pageContainer. */
    SettingsSlidersPage slidersPageComponent { *this };
    SettingsGraphicsPage graphicsPageComponent { *this };
    SettingsProcessingPage processingPageComponent { *this };
    SettingsAaxConfigPage aaxConfigPageComponent { *this };
    SettingsHelpPage helpPageComponent { *this };
    SettingsUpdatesPage updatesPageComponent { *this };
    SettingsLocalDataPage localDataPageComponent { *this };
    SettingsAboutPage aboutPageComponent { *this };

    juce::Component pageContainer;
    /** The pages by page index. */
    const std::array<SettingsPage*, numPages> pageComponents { &slidersPageComponent,    &graphicsPageComponent,
                                                               &processingPageComponent, &aaxConfigPageComponent,
                                                               &localDataPageComponent,  &updatesPageComponent,
                                                               &helpPageComponent,       &aboutPageComponent };
    std::array<juce::ToggleButton, numPages> tabButtons;
    MenuMarker updateMarker;

    //==============================================================================
    // The pages' controls by name.

    // Sliders
    juce::Label& sliderModeLabel = slidersPageComponent.sliderModeLabel;
    juce::ToggleButton& linearToggle = slidersPageComponent.linearToggle;
    juce::ToggleButton& velocityToggle = slidersPageComponent.velocityToggle;
    juce::Label& sensitivityLabel = slidersPageComponent.sensitivityLabel;
    juce::Slider& sensitivitySlider = slidersPageComponent.sensitivitySlider;
    juce::Label& mouseConfigLabel = slidersPageComponent.mouseConfigLabel;
    MouseToggleButton& mousePicture = slidersPageComponent.mousePicture;
    juce::ToggleButton& invertToggle = slidersPageComponent.invertToggle;

    // Graphics
    juce::Label& scaleLabel = graphicsPageComponent.scaleLabel;
    juce::ToggleButton& scale100Toggle = graphicsPageComponent.scale100Toggle;
    juce::ToggleButton& scale125Toggle = graphicsPageComponent.scale125Toggle;
    juce::ToggleButton& scale150Toggle = graphicsPageComponent.scale150Toggle;
    juce::Label& frameRateLabel = graphicsPageComponent.frameRateLabel;
    juce::Slider& frameRateSlider = graphicsPageComponent.frameRateSlider;

    // Processing
    juce::Label& processingLabel = processingPageComponent.processingLabel;
    juce::TextEditor& processingInfo = processingPageComponent.processingInfo;
    juce::ToggleButton& highestQualityToggle = processingPageComponent.highestQualityToggle;

    // Updates
    juce::Label& updatesTitleLabel = updatesPageComponent.updatesTitleLabel;
    juce::TextEditor& updateStatusBox = updatesPageComponent.updateStatusBox;
    juce::TextButton& checkUpdateButton = updatesPageComponent.checkUpdateButton;
    juce::TextButton& downloadUpdateButton = updatesPageComponent.downloadUpdateButton;
    juce::Label& automaticLookupsLabel = updatesPageComponent.automaticLookupsLabel;
    juce::ToggleButton& dailyCheckToggle = updatesPageComponent.dailyCheckToggle;

    // Local Data
    juce::Label& localDataTitleLabel = localDataPageComponent.localDataTitleLabel;
    juce::TextEditor& localDataIntroText = localDataPageComponent.localDataIntroText;
    juce::Label& importTitleLabel = localDataPageComponent.importTitleLabel;
    juce::TextEditor& importDescriptionText = localDataPageComponent.importDescriptionText;
    juce::Label& exportTitleLabel = localDataPageComponent.exportTitleLabel;
    juce::TextEditor& exportDescriptionText = localDataPageComponent.exportDescriptionText;
    juce::TextButton& importButton = localDataPageComponent.importButton;
    juce::TextButton& exportButton = localDataPageComponent.exportButton;
    juce::TextButton& deleteLocalDataButton = localDataPageComponent.deleteLocalDataButton;
    juce::TextButton& revealLocalDataButton = localDataPageComponent.revealLocalDataButton;

    // AAX Config
    juce::Label& aaxTitleLabel = aaxConfigPageComponent.aaxTitleLabel;
    juce::TextEditor& aaxNoteText = aaxConfigPageComponent.aaxNoteText;
    juce::TextEditor& legacyPluginIdText = aaxConfigPageComponent.legacyPluginIdText;
    juce::ToggleButton& legacyPluginIdToggle = aaxConfigPageComponent.legacyPluginIdToggle;
    juce::TextEditor& oldStepModeText = aaxConfigPageComponent.oldStepModeText;
    juce::ToggleButton& forceOldStepModeToggle = aaxConfigPageComponent.forceOldStepModeToggle;

    // Help
    juce::Label& helpTitleLabel = helpPageComponent.helpTitleLabel;
    juce::TextButton& manualButton = helpPageComponent.manualButton;
    juce::TextButton& videoTutorialButton = helpPageComponent.videoTutorialButton;
    juce::TextButton& bugReportButton = helpPageComponent.bugReportButton;
    juce::TextButton& supportButton = helpPageComponent.supportButton;

    // About
    juce::Label& productNameLabel = aboutPageComponent.productNameLabel;
    juce::ShapeButton& logoButton = aboutPageComponent.logoButton;
    juce::TextButton& websiteButton = aboutPageComponent.websiteButton;
    juce::TextButton& facebookButton = aboutPageComponent.facebookButton;
    juce::TextButton& twitterButton = aboutPageComponent.twitterButton;
    juce::TextEditor& aboutTextEditor = aboutPageComponent.aboutTextEditor;

private:
    /** Reports a slider's value: the frame rate is written first; then the command. */
    void reportSlider (juce::Slider&);
    /** Writes an on_load switch; "Flag updated" follows only a successful write,
        after the host-cache clean-up when clearCache is set. */
    void setOnLoadFlag (juce::ToggleButton& toggle,
                        const char* key,
                        bool clearCache,
                        const juce::String& subject,
                        const juce::String& advice);

    juce::Slider* draggedSlider = nullptr;
    int dragStartValue = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsOverlay)
};
