#pragma once

#include "lookandfeel/LookAndFeelOverlay.h"
#include "lookandfeel/LookAndFeelOverlayCheckbox.h"
#include "lookandfeel/LookAndFeelOverlaySymbol.h"
#include "overlays/LocalDataPackage.h"
#include "overlays/WindowOverlay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

class PresetHistoryManager;
class VantrellLabsEditor;

/** The round badge on the "Updates" tab: a 0xff0084f2 disc with a white
    exclamation mark (U+F12A) of the icon font. */
class MenuMarker : public juce::Component
{
public:
    void paint (juce::Graphics&) override;
    void resized() override {}
};

/** The mouse picture of the "Sliders" page: a toggle that shows which mouse
    button drags continuously (on: the left one) and which in steps. */
class MouseToggleButton : public juce::ToggleButton
{
public:
    MouseToggleButton();
    ~MouseToggleButton() override;

    void resized() override {}
    /** The two labels (engraved) and the mouse outline in 0xff202020. */
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    /** The outline of a two-button mouse with its wheel and cable: x 0.36 .. 254.36,
        y 0 .. 474.73, holes running against the outline (non-zero winding). */
    static juce::Path makeMousePath();

    juce::Path mousePath;
};

/** The settings dialog: eight tabs on the left ("Sliders", "Graphics",
    "Processing", "AAX Config" (AAX only), "Local Data", "Updates", "Help",
    "About") and the page of the selected tab to their right.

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
                     VantrellLabsEditor* owner);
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
    static int frameRateSliderValue (bool found, const juce::String& stored);

    /** The maker's logo, built in code. */
    static juce::Path makeLogoPath();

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
    VantrellLabsEditor* editor = nullptr;

    // Sliders
    juce::Label sliderModeLabel;
    juce::ToggleButton linearToggle { "Linear" };
    juce::ToggleButton velocityToggle { "Velocity" };
    juce::Label sensitivityLabel;
    juce::Slider sensitivitySlider;
    juce::Label mouseConfigLabel;
    MouseToggleButton mousePicture;
    juce::ToggleButton invertToggle { "Invert Left/Right Buttons" };

    // Graphics
    juce::Label scaleLabel;
    juce::ToggleButton scale100Toggle { "100%" };
    juce::ToggleButton scale125Toggle { "125%" };
    juce::ToggleButton scale150Toggle { "150%" };
    juce::Label frameRateLabel;
    juce::Slider frameRateSlider;

    // Processing
    juce::Label processingLabel;
    juce::TextEditor processingInfo;
    juce::ToggleButton highestQualityToggle { "Highest quality rendering" };

    // Updates
    juce::Label updatesTitleLabel;
    juce::TextEditor updateStatusBox;
    juce::TextButton checkUpdateButton { "Check for updates" };
    juce::TextButton downloadUpdateButton { "Download latest version" };
    juce::Label automaticLookupsLabel;
    juce::ToggleButton dailyCheckToggle { "Check for updates (once per day)" };

    // Local Data
    juce::Label localDataTitleLabel;
    juce::TextEditor localDataIntroText;
    juce::Label importTitleLabel;
    juce::TextEditor importDescriptionText;
    juce::Label exportTitleLabel;
    juce::TextEditor exportDescriptionText;
    juce::TextButton importButton { "Import Zip" };
    juce::TextButton exportButton { "Export Zip" };
    juce::TextButton deleteLocalDataButton;
    juce::TextButton revealLocalDataButton;

    // AAX Config: laid out only under the AAX wrapper; the opener sets both toggles.
    juce::Label aaxTitleLabel;
    juce::TextEditor aaxNoteText;
    juce::TextEditor legacyPluginIdText;
    juce::ToggleButton legacyPluginIdToggle { "Force legacy plugin ID compatibility" };
    /** Built and listened to, but never placed. */
    juce::TextEditor oldStepModeText;
    juce::ToggleButton forceOldStepModeToggle { "Force old step mode" };

    // Help
    juce::Label helpTitleLabel;
    juce::TextButton manualButton { "User manual" };
    juce::TextButton videoTutorialButton { "Official video tutorial" };
    juce::TextButton bugReportButton { "Report a bug" };
    juce::TextButton supportButton { "Support" };

    // About
    juce::Label productNameLabel;
    juce::ShapeButton logoButton { "logo", juce::Colours::black, juce::Colours::black, juce::Colours::black };
    juce::TextButton websiteButton;
    juce::TextButton facebookButton;
    juce::TextButton twitterButton;
    juce::TextEditor aboutTextEditor;

    /** What the opener showed in the information text. */
    int latencySamples = 0;
    double sampleRate = 0.0;

    const juce::AudioProcessor::WrapperType wrapperType;
    PresetHistoryManager* presetManager = nullptr;
    LocalDataPackage localData;

    juce::Component pageContainer;
    std::array<juce::Component, numPages> pageComponents;
    std::array<juce::ToggleButton, numPages> tabButtons;
    MenuMarker updateMarker;

private:
    /** Reports a slider's value: the frame rate is written first; then the command. */
    void reportSlider (juce::Slider&);
    void layOutSlidersPage (int w);
    void layOutGraphicsPage (int w);
    void layOutProcessingPage (int w);
    void layOutUpdatesPage (int w);
    void layOutLocalDataPage (int w);
    void layOutAaxConfigPage (int w);
    void layOutHelpPage (int w);
    void layOutAboutPage (int w, int h);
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
