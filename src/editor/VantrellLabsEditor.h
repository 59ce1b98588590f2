#pragma once

#include "controls/BetterSlider.h"
#include "controls/PresetComboBox.h"
#include "platform/AsyncUrl.h"
#include "platform/FrameworkWindowLook.h"
#include "lookandfeel/LookAndFeelContextMenu.h"
#include "lookandfeel/LookAndFeelOverlay.h"
#include "lookandfeel/LookAndFeelToolbar.h"
#include "overlays/DynamicHelpOverlay.h"
#include "overlays/InfoBanner.h"
#include "overlays/SettingsOwner.h"
#include "overlays/VNXDialog.h"
#include "overlays/WindowOverlay.h"
#include "processor/VantrellLabsAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

class SettingsOverlay;

/** The product-independent base of the plug-in editor: the toolbar (undo and
    redo, presets, A/B states, help, settings, edition), its looks, the tooltip
    window, the curtain that hides the editor while it builds, the tick thread
    that drives the per-frame work, the update check's URL worker and the three
    overlay places (hover help, banner, dialog window). */
class VantrellLabsEditor :
    public juce::AudioProcessorEditor,
    public juce::Slider::Listener,
    public juce::Button::Listener,
    public juce::TextEditor::Listener,
    public juce::ComboBox::Listener,
    public juce::ChangeListener,
    public juce::KeyListener,
    public juce::ActionListener,
    public AsyncUrl::Listener,
    public VNXDialog::Listener,
    public SettingsOwner
{
public:
    /** The editor's tick thread: sleeps the interval, posts one tick message
        and waits (at most 50 x 10 ms) until it has been delivered. */
    class TimerThread : public juce::Thread
    {
    public:
        TimerThread() : juce::Thread (juce::String()) {}
        ~TimerThread() override { stopThread (5000); }

        void run() override;

        /** True when a post at now would come within a millisecond of the last
            delivered tick of any editor (then the thread waits 2 ms more). */
        static bool needsExtraWait (juce::uint32 now, juce::uint32 lastFire) noexcept;

        VantrellLabsEditor* editor = nullptr;
        int intervalMs = 40;
    };

    /** One tick, delivered on the message thread to an editor that is still live. */
    class TimerThreadMessage : public juce::MessageManager::MessageBase
    {
    public:
        explicit TimerThreadMessage (VantrellLabsEditor* e) : editor (e) {}

        void messageCallback() override;

        VantrellLabsEditor* const editor;
        juce::WaitableEvent delivered;
    };

    /** Opaque black cover while the editor builds; the first ticks take it away. */
    class Curtain : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
        void resized() override {}
    };

    explicit VantrellLabsEditor (VantrellLabsAudioProcessor&);
    ~VantrellLabsEditor() override;

    //==============================================================================
    /** The per-frame work, on the message thread once per tick message. */
    virtual void tick();

    /** A bound knob's value goes to its parameter (undo, engine, host). */
    void sliderValueChanged (juce::Slider*) override;
    /** Opens the host gesture, then the undo gesture, of a bound knob. */
    void sliderDragStarted (juce::Slider*) override;
    /** Closes the undo gesture, then the host gesture, of a bound knob. */
    void sliderDragEnded (juce::Slider*) override;
    /** The toolbar: undo, redo, preset steps, A/B states and copies, settings, the edition page. */
    void buttonClicked (juce::Button*) override;
    /** The preset box selects the chosen preset. */
    void comboBoxChanged (juce::ComboBox*) override;
    /** Command+C copies the state, Command+V pastes one; other keys are not handled. */
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    using juce::Component::keyPressed;

    /** Closes whichever of the banner, the help overlay and the dialog's overlay asked for it. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    /** The commands of the dialogs and the banner. */
    void actionListenerCallback (const juce::String&) override;

    /** Fills and shows the context menu for a popup-menu click on the editor:
        the given items, then UI scale, instance name and the state commands. */
    virtual void showContextMenu (const juce::MouseEvent&, juce::PopupMenu&);
    /** The context menu: a copy of given with the editor's items after its own. */
    juce::PopupMenu buildContextMenu (const juce::PopupMenu& given);

    /** Menu results of the context menu and the preset box, bound to the editor
        that opened the menu; nothing when it is gone or not an editor. */
    static void menuResultCallback (int result, juce::Component* component);
    /** Runs the command of a menu item id or opens its dialog; unknown ids do nothing. */
    virtual void handleMenuResult (int result, juce::Component* component);

    /** The current state as one line of text, on the clipboard. */
    virtual void copyStateToClipboard();
    /** The clipboard's text through applyPastedState. */
    virtual void pasteStateFromClipboard();
    /** Applies a pasted state text (one undo entry, host told) and makes the user
        preset it names; a refused text changes nothing and shows why. */
    virtual void applyPastedState (const juce::String& text);
    /** The current state as the one-line state text. */
    juce::String makeStateText();

    /** Context-menu item ids beside the preset box's (PresetComboBox::MenuItem). */
    enum ContextMenuItem
    {
        scale100Item = 20,
        scale125Item = 21,
        scale150Item = 22,
        instanceNameItem = 99
    };

    /** Snaps the scale (exactly 1.25 or 1.5, else 1.0), rescales, resizes,
        stores it and hands it to the shown overlays. */
    virtual void setScale (float scale);
    /** Hands the scale to the look-and-feels and the registered sliders. */
    virtual void rescaleControls();
    virtual void reapplyScale() { setScale (uiScale); }
    /** Repaints the whole window on the next two ticks. A resize repaints only
        the window's old area (the native window takes its new size later), and
        a closed menu can leave its pixels until the controls under it repaint. */
    void repaintWindowSoon() { windowRepaintsPending = 2; }

    /** Hook of every tick; nothing in the base. */
    virtual void updateControlStates() {}

    /** Drag mode, drag extent, velocity parameters and stepping of every registered slider. */
    virtual void applyMouseSettings (int sliderMode, int mouseSensitivity, int incrementMode);
    /** Makes every registered slider's editable text box read-only. */
    virtual void setSliderTextBoxesReadOnly();

    /** Rebuilds the help overlay's areas: the six toolbar areas. */
    virtual void registerHelpAreas (DynamicHelpOverlay*);

    void urlTextReceived (AsyncUrl*, const juce::String& text) override;
    void urlFailed (AsyncUrl*, const juce::String& status) override;
    void dialogClosed (VNXDialog*) override;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    int getControlParameterIndex (juce::Component&) override;

    /** A new banner over the toolbar, replacing a shown one; closed after
        durationMs when that is above 0, and at the next prepare when asked. */
    void showBanner (juce::Colour colour,
                     const juce::String& message,
                     const juce::String& action,
                     int durationMs,
                     bool closesOnPrepare);

    /** Removes, detaches and deletes the shown banner. */
    void closeBanner();

    /** Shows the overlay in a new modal dialog window, which owns it from this
        call on; a window still open is deleted first. */
    void openDialog (WindowOverlay* overlay);
    /** Deletes the dialog window and its overlay, clearing both fields. */
    void closeDialog();

    /** Starts a version request unless one runs. */
    void startUpdateCheck();

    /** Compares the stored answer with the build version: updateAvailable and latestVersion. */
    void evaluateUpdate() override;

    /** updateAvailable, for the settings dialog. */
    bool isUpdateAvailable() const override { return updateAvailable; }

    /** The latency notice for a new latency of the wrapper type: text, duration and prepare-close. */
    struct LatencyNotice
    {
        juce::String text;
        int durationMs = 0;
        bool closesOnPrepare = false;
    };
    static LatencyNotice latencyNoticeFor (juce::AudioProcessor::WrapperType, int latencySamples);

    /** Colours of the latency and the update banners. */
    static juce::Colour latencyBannerColour() { return juce::Colours::greenyellow.withSaturation (0.5f); }
    static juce::Colour updateBannerColour() { return juce::Colours::yellowgreen; }

    /** Stops the tick thread and starts it again at the frame rate. */
    virtual void restartTimerThread();

    /** Opens the dialog of buildSettingsDialog. */
    void openSettingsDialog();
    /** A new settings dialog with its controls set from the current settings, its
        about, latency and update texts filled and its update marker set. */
    std::unique_ptr<SettingsOverlay> buildSettingsDialog();
    /** The "changeSettings_" commands of the open settings dialog. */
    void applySettingsCommand (const juce::String& command, SettingsOverlay& dialog);

    //==============================================================================
    VantrellLabsAudioProcessor& ownerProcessor;

    LookAndFeelToolbar toolbarLookAndFeel;
    LookAndFeelToolbarAB stateALookAndFeel;
    LookAndFeelToolbarBA stateBLookAndFeel;
    LookAndFeelToolbarSymbol symbolLookAndFeel;
    LookAndFeelOverlay overlayLookAndFeel;
    LookAndFeelContextMenu contextMenuLookAndFeel;

    juce::String latestVersion;
    bool updateAvailable = false;
    TimerThread timerThread;
    AsyncUrl asyncUrl;
    int baseWidth = 400;
    int baseHeight = 300;
    int toolbarHeight = 28;
    float uiScale = 1.0f;
    juce::Array<BetterSlider*> registeredSliders;
    bool mouseSettingsPending = true;
    bool sliderDragActive = false;
    juce::TooltipWindow tooltipWindow { nullptr, 700 };
    Curtain curtain;
    juce::ToggleButton undoButton;
    juce::ToggleButton redoButton;
    juce::ToggleButton copyAToBButton;
    juce::ToggleButton copyBToAButton;
    juce::ToggleButton helpButton;
    juce::ToggleButton settingsButton;
    juce::ToggleButton stateAButton;
    juce::ToggleButton stateBButton;
    juce::ToggleButton previousPresetButton;
    juce::ToggleButton nextPresetButton;
    juce::ToggleButton editionButton;
    PresetComboBoxWithLook<LookAndFeelContextMenu> presetBox;
    std::unique_ptr<DynamicHelpOverlay> helpOverlay;
    std::unique_ptr<VNXDialog> dialog;
    WindowOverlay* dialogContent = nullptr;
    std::unique_ptr<InfoBanner> banner;
    bool bannerClosesOnPrepare = false;
    PresetHistoryManager* presetManager = nullptr;
    int tickCount = 0;
    int windowRepaintsPending = 0;
    int updateNoticeCounter = 0;
    int frameRate = 25;
    std::atomic<int> ticksInProgress { 0 };
    juce::int64 lastGlobalFileCheckMs = 0;

private:
    class DesktopDefaultLook;
    std::unique_ptr<juce::SharedResourcePointer<DesktopDefaultLook>> desktopDefaultLook;
    juce::SharedResourcePointer<FrameworkWindowLook> frameworkWindowLook;
    juce::Array<juce::Component::SafePointer<juce::Component>> frameworkWindows;
    // Standalone: the main window and the framework's dialogs get the framework's look.
    void adoptFrameworkWindows();

    void readVersionBookkeeping();
    void showNotice (const juce::String& title, const juce::String& message);
    bool currentUserPresetIs (int slot);
    void openPresetDialog (int result);
    void fillPresetBox();
    void closeHelpOverlay();
    void updateToolbarStates();
    void updateUpdateNotice();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantrellLabsEditor)
};
