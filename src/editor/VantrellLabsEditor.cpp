/*
 * Provides the toolbar, preset box, banner, dialog, help overlay and update check around the page
 * that a product's editor adds. A timer thread posts a message and waits for its delivery; the
 * callback runs tick() on the message thread, where flags, counters and stored settings are polled
 * and shown. User input goes the other way, to the processor and the preset manager. The registry
 * of live editors, guarded by its lock, lets a late message find out that its editor is gone.
 * Construction therefore registers the editor before it starts the thread, and destruction stops
 * the thread before it takes the editor out.
 */
#include "editor/VantrellLabsEditor.h"

#include "controls/UiScale.h"
#include "platform/EditorSettings.h"
#include "editor/EditorStatics.h"
#include "platform/UpdateCheck.h"
#include "overlays/SettingsOverlay.h"

namespace
{
constexpr juce::juce_wchar glyphUndo = 0xf060;
constexpr juce::juce_wchar glyphRedo = 0xf061;
constexpr juce::juce_wchar glyphHelp = 0xf128;
constexpr juce::juce_wchar glyphSettings = 0xf013;
constexpr juce::juce_wchar glyphPrevious = 0xf0d8;
constexpr juce::juce_wchar glyphNext = 0xf0d7;
constexpr juce::juce_wchar glyphEdition = 0xf13e;

juce::String glyph (juce::juce_wchar c) { return juce::String::charToString (c); }

// Drops the result of getConfigValue. Code that has to tell a missing entry from a stored one
// calls getConfigValue itself, as the reads of the scale and the frame rate do.
juce::String configValue (PresetHistoryManager& manager, const char* section, const char* key)
{
    juce::String value;
    manager.getConfigValue (section, key, {}, value);
    return value;
}
} // namespace

//==============================================================================
/** The desktop's default look while any editor is open: one for all editors,
    released with the last of them. */
class VantrellLabsEditor::DesktopDefaultLook
{
public:
    DesktopDefaultLook() { juce::LookAndFeel::setDefaultLookAndFeel (&look); }

    ~DesktopDefaultLook()
    {
        // Resets the default only while it is still this look, so that a default set by someone
        // else in the meantime survives. With nullptr JUCE goes back to its built-in look.
        if (&juce::LookAndFeel::getDefaultLookAndFeel() == &look)
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    LookAndFeelOverlay look;
};

//==============================================================================
bool VantrellLabsEditor::TimerThread::needsExtraWait (juce::uint32 now, juce::uint32 lastFire) noexcept
{
    // True if the last tick ended in this millisecond or the one before. With lastFire at 1000, a
    // now of 1000 or 1001 gives true and 1002 gives false. The sum is unsigned, so it also holds
    // when the counter wraps from its highest value to 0.
    return lastFire == now || lastFire + 1 == now;
}

// Each round waits for the interval, posts one message and then waits for its delivery, so a busy
// message thread does not collect a queue of ticks. The real period is therefore the interval plus
// the time until the tick is done: at 25 frames per second, 40 ms and a little more.
void VantrellLabsEditor::TimerThread::run()
{
    while (! threadShouldExit())
    {
        // stopThread wakes this wait early, hence the exit test straight after it.
        wait (intervalMs);

        if (threadShouldExit())
            return;

        if (needsExtraWait (EditorClock::millisecondCounter(), lastTickFireMs.load()))
            wait (2);

        if (threadShouldExit())
            return;

        // The reference held here keeps m valid after the message queue has dropped its own.
        juce::MessageManager::MessageBase::Ptr message (new TimerThreadMessage (editor));
        auto* m = static_cast<TimerThreadMessage*> (message.get());

        // Without a message manager, or once it has been told to stop, nothing is posted and the
        // loop below simply runs out.
        if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
            if (! mm->hasStopMessageBeenSent())
                message->post();

        // Waits for 50 times 10 ms, half a second at most, before the next round may post again.
        // The short slices matter when the message thread itself is inside stopThread: it cannot
        // deliver the message then, and the exit request is still noticed within about 10 ms.
        for (int i = 0; i < 50 && ! threadShouldExit(); ++i)
            if (m->delivered.wait (10))
                break;

        if (threadShouldExit())
            return;

        // Taken after delivery, so needsExtraWait measures from the end of the tick and not from
        // the time of posting.
        lastTickFireMs.exchange (EditorClock::millisecondCounter());
    }
}

// Runs on the message thread. The editor pointer may be out of date by now, so it is looked up in
// the registry, by address alone, before anything is read through it.
void VantrellLabsEditor::TimerThreadMessage::messageCallback()
{
    {
        const juce::ScopedLock sl (liveEditorRegistryLock);

        if (liveEditorRegistry.count (editor) == 0)
        {
            // Signalled on this path too, otherwise the timer thread would sit out its whole wait.
            delivered.signal();
            return;
        }

        // A destructor running on another thread waits for this count to fall back to 0. It is
        // raised while the lock of the lookup is still held.
        ++editor->ticksInProgress;
    }

    editor->tick();

    {
        // The tick may have closed its own editor: touch it only while it is live.
        const juce::ScopedLock sl (liveEditorRegistryLock);

        if (liveEditorRegistry.count (editor) != 0)
            --editor->ticksInProgress;
    }

    // The event belongs to the message and not to the editor, so it can be signalled even if the
    // tick has closed the editor.
    delivered.signal();
}

//==============================================================================
VantrellLabsEditor::VantrellLabsEditor (VantrellLabsAudioProcessor& p)
    : juce::AudioProcessorEditor (p), ownerProcessor (p)
{
    presetManager = &p.getPresetManager();
    latestVersion = UpdateCheck::buildVersion;
    updateAvailable = false;

    // Needs presetManager and latestVersion, both set just above.
    readVersionBookkeeping();

    // Makes the first tick apply the mouse settings although no change flag is up. It cannot be
    // done here, because the product's sliders do not exist yet.
    mouseSettingsPending = true;
    setOpaque (true);
    baseWidth = 400;
    baseHeight = 300;

    asyncUrl.listeners.add (this);

    toolbarHeight = UiScale::roundPx (28.0f, uiScale);

    {
        juce::String stored;

        // A missing or empty entry is stored as 1.0 and uiScale keeps its initial value. Otherwise
        // just the number is taken over: a virtual call from this constructor would not reach the
        // product's setScale, so the product's constructor makes that call.
        if (! presetManager->getConfigValue ("ui_scale", "scale", {}, stored) || stored.isEmpty())
            presetManager->setConfigValue ("ui_scale", "scale", "1.0");
        else
            uiScale = EditorSettings::parseStoredScale (stored);
    }

    desktopDefaultLook = std::make_unique<juce::SharedResourcePointer<DesktopDefaultLook>>();

    tooltipWindow.setLookAndFeel (&toolbarLookAndFeel);
    tooltipWindow.setOpaque (false);

    for (auto [button, code] : { std::pair { &undoButton, glyphUndo },
                                 std::pair { &redoButton, glyphRedo },
                                 std::pair { &helpButton, glyphHelp },
                                 std::pair { &settingsButton, glyphSettings },
                                 std::pair { &editionButton, glyphEdition } })
    {
        button->setLookAndFeel (&symbolLookAndFeel);
        button->setButtonText (glyph (code));
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    helpButton.setRepaintsOnMouseActivity (true);
    helpButton.setColour (juce::TextButton::textColourOnId, juce::Colours::orange);

    stateAButton.setTooltip ("State A");
    stateAButton.setLookAndFeel (&stateALookAndFeel);
    stateAButton.addListener (this);
    addAndMakeVisible (stateAButton);

    stateBButton.setTooltip ("State B");
    stateBButton.setLookAndFeel (&stateBLookAndFeel);
    stateBButton.addListener (this);
    addAndMakeVisible (stateBButton);

    copyAToBButton.setTooltip ("Copy A to B");
    copyAToBButton.setLookAndFeel (&toolbarLookAndFeel);
    copyAToBButton.setButtonText ("A > B");
    copyAToBButton.addListener (this);
    addAndMakeVisible (copyAToBButton);

    copyBToAButton.setTooltip ("Copy B to A");
    copyBToAButton.setLookAndFeel (&toolbarLookAndFeel);
    copyBToAButton.setButtonText ("A < B");
    copyBToAButton.addListener (this);
    addAndMakeVisible (copyBToAButton);

    presetBox.setLookAndFeel (&toolbarLookAndFeel);
    presetBox.setEditableText (false);
    presetBox.setJustificationType (juce::Justification::centredLeft);
    fillPresetBox();
    presetBox.addListener (this);
    presetBox.menuResultCallback = &VantrellLabsEditor::menuResultCallback;
    {
        const juce::ScopedLock sl (presetManager->getLock());
        // Item ids are the slot index plus 1, because a ComboBox uses id 0 for no selection. No
        // notification is sent, as showing the current preset must not count as choosing it.
        presetBox.setSelectedId (presetManager->getParamManager().currentIndex + 1, juce::dontSendNotification);
    }
    addAndMakeVisible (presetBox);

    for (auto [button, code] :
         { std::pair { &previousPresetButton, glyphPrevious }, std::pair { &nextPresetButton, glyphNext } })
    {
        addAndMakeVisible (*button);
        button->setLookAndFeel (&symbolLookAndFeel);
        button->setButtonText (glyph (code));
        button->addListener (this);
    }

    // Covers the window while it fills. The tick makes it half transparent at count 3 and takes it
    // away at count 4.
    curtain.setAlwaysOnTop (true);
    addAndMakeVisible (curtain);

    sliderDragActive = false;
    addKeyListener (this);

    auto& params = presetManager->getParamManager();
    // Raises flag 2 on every parameter, so that code consuming this flag takes them all as changed
    // in a newly opened editor.
    for (int i = 0; i < params.size(); ++i)
        params.getParam (i).setChangeFlags (2);

    tickCount = 0;
    ticksInProgress = 0;

    {
        const juce::ScopedLock sl (liveEditorRegistryLock);
        // Has to come before the timer thread starts, since a message for an editor that is not
        // registered ends without a tick.
        liveEditorRegistry.insert (this);
    }

    juce::Component::unfocusAllComponents();

    {
        juce::String fps;

        if (presetManager->getConfigValue ("refreshRate", "fps", {}, fps))
        {
            frameRate = EditorSettings::parseFrameRate (fps);
        }
        else
        {
            presetManager->setConfigValue ("refreshRate", "fps", "25");
            frameRate = 25;
        }
    }

    // Comes last because tick() is virtual and uses what is set up above. When the editor is built
    // on the message thread, the first message cannot be delivered until the product's constructor
    // has finished as well.
    restartTimerThread();
}

VantrellLabsEditor::~VantrellLabsEditor()
{
    // The dialog window goes first: no answer of its overlay reaches this editor after here.
    closeDialog();

    // Does nothing if the product's destructor has already stopped the thread, which it has to do
    // while its own members still exist.
    timerThread.stopThread (5000);

    // Ticks run on the message thread: one in progress while the destructor runs
    // there is the caller itself, which cannot end while this waits.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        while (ticksInProgress.load() > 0)
            juce::Thread::sleep (10);

    {
        const juce::ScopedLock sl (liveEditorRegistryLock);
        // From here on a message still in the queue finds no entry and returns without a tick.
        liveEditorRegistry.erase (this);
    }

    // Menus are windows of their own and would otherwise stay open after the editor they belong
    // to.
    juce::PopupMenu::dismissAllActiveMenus();

    // Cancels a running request without waiting for the network: a worker
    // still inside a request ends on its own and delivers nothing.
    asyncUrl.listeners.remove (this);
    asyncUrl.stopThread (0);

    closeHelpOverlay();
    closeBanner();

    for (auto* c : getChildren())
        c->setLookAndFeel (nullptr);

    // These windows are not owned here and can outlive the editor, while the look they were given
    // may not. An entry can be null.
    for (auto& w : frameworkWindows)
        if (w != nullptr)
            w->setLookAndFeel (nullptr);

    setLookAndFeel (nullptr);
    tooltipWindow.setLookAndFeel (nullptr);
    removeKeyListener (this);
}

// Called on each tick of the standalone application. Both branches test the window's current look
// first, which keeps a window from being taken over again on every tick.
void VantrellLabsEditor::adoptFrameworkWindows()
{
    // A new window usually follows a menu of the main window (its Options
    // menu), whose pixels may still lie over the editor.
    auto adopt = [this] (juce::Component& window)
    {
        frameworkWindowLook->adopt (window);
        frameworkWindows.add (&window);
        repaintWindowSoon();
    };

    // The main window's look would reach the editor too: it keeps the desktop default.
    auto* top = getTopLevelComponent();

    // Skipped when the editor is its own top-level component or sits in a window that is not a
    // JUCE DocumentWindow.
    if (top != this && dynamic_cast<juce::DocumentWindow*> (top) != nullptr
        && &top->getLookAndFeel() != &frameworkWindowLook.get())
    {
        setLookAndFeel (&(*desktopDefaultLook)->look);
        adopt (*top);
    }

    auto& desktop = juce::Desktop::getInstance();
    auto& defaultLook = juce::LookAndFeel::getDefaultLookAndFeel();

    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        auto* c = desktop.getComponent (i);

        // A desktop window without a look of its own resolves to the default look, so comparing
        // addresses picks the dialogs that nobody has styled yet.
        if ((dynamic_cast<juce::DialogWindow*> (c) != nullptr
             || dynamic_cast<juce::FileChooserDialogBox*> (c) != nullptr)
            && &c->getLookAndFeel() == &defaultLook)
            adopt (*c);
    }
}

void VantrellLabsEditor::restartTimerThread()
{
    // run() reads editor and intervalMs without a lock, so the thread is stopped before they
    // change. On a thread that is not running this does nothing.
    timerThread.stopThread (5000);
    timerThread.editor = this;
    // Integer division: 25 frames per second give 40 ms, 30 give 33 ms. frameRate must not be 0.
    timerThread.intervalMs = 1000 / frameRate;
    timerThread.startThread();
}

void VantrellLabsEditor::readVersionBookkeeping()
{
    auto stored = configValue (*presetManager, "last_update_check", "version");
    const auto current = configValue (*presetManager, "current_version", "version");

    // The entry was written by another build, or not at all. Both entries restart at this build's
    // version, so a result remembered from before is not carried over.
    if (current != UpdateCheck::buildVersion)
    {
        presetManager->setConfigValue ("current_version", "version", UpdateCheck::buildVersion);
        presetManager->setConfigValue ("last_update_check", "version", UpdateCheck::buildVersion);
        stored = UpdateCheck::buildVersion;
    }

    if (stored != latestVersion)
        latestVersion = stored;
}

// Each slot gets the item id index plus 1: with 10 factory presets, the first user slot is index
// 10 and id 11. User slots that were never saved are listed but disabled, which keeps ids and
// slots in step. Without user presets neither the separator nor a user slot is added.
void VantrellLabsEditor::fillPresetBox()
{
    auto& pm = presetManager->getParamManager();
    const int numFactory = pm.numFactory;

    for (int i = 0; i < numFactory; ++i)
        presetBox.addItem (presetManager->getPresetName (i), i + 1);

    int numUser = 0;
    {
        const juce::ScopedLock sl (ConfigStore::presetFileMutex());
        numUser = pm.numUser;
    }

    if (numUser > 0)
    {
        presetBox.addSeparator();

        for (int i = numFactory; i < pm.getNumSlots(); ++i)
        {
            bool saved = false;
            {
                const juce::ScopedLock sl (presetManager->getLock());
                saved = pm.workingRecords[(size_t) i].saved;
            }
            presetBox.addItem (presetManager->getPresetName (i), i + 1);
            presetBox.setItemEnabled (i + 1, saved);
        }
    }
}

//==============================================================================
void VantrellLabsEditor::mouseDown (const juce::MouseEvent& e)
{
    // A disabled component anywhere up the chain, the editor included, suppresses the context
    // menu.
    for (juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        if (! c->isEnabled())
            return;

    // Ctrl is tested as well because isPopupMenu takes a ctrl-click for a right-click on macOS
    // only.
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown())
    {
        juce::PopupMenu menu;
        showContextMenu (e, menu);
    }
}

namespace
{
/** The parameter index of a bound knob, -1 for any other slider. */
int boundIndex (juce::Slider* slider)
{
    if (auto* knob = dynamic_cast<BetterSlider*> (slider))
        return knob->parameterIndex;

    return -1;
}
} // namespace

// The value is passed on as it is, with no toNormalised step, so a bound slider has to run in the
// range that setParameterFromUi takes. Sliders without a parameter are ignored.
void VantrellLabsEditor::sliderValueChanged (juce::Slider* slider)
{
    if (const int index = boundIndex (slider); index >= 0)
        ownerProcessor.setParameterFromUi (index, (float) slider->getValue());
}

// The processor's gesture opens first and the preset manager's inside it; sliderDragEnded closes
// them in the reverse order. The drag flag is set for unbound sliders too.
void VantrellLabsEditor::sliderDragStarted (juce::Slider* slider)
{
    sliderDragActive = true;

    if (const int index = boundIndex (slider); index >= 0)
    {
        ownerProcessor.beginParameterGesture (index);
        presetManager->beginGesture (index);
    }
}

void VantrellLabsEditor::sliderDragEnded (juce::Slider* slider)
{
    sliderDragActive = false;

    if (const int index = boundIndex (slider); index >= 0)
    {
        presetManager->endGesture (index);
        ownerProcessor.endParameterGesture (index);
    }
}

void VantrellLabsEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colours::black); }

// The cast goes sideways from the component to its ParamManagerComponent part, so it serves bound
// controls of other kinds than sliders. The result is -1 for a control without that part.
int VantrellLabsEditor::getControlParameterIndex (juce::Component& c)
{
    if (auto* link = dynamic_cast<ParamManagerComponent*> (&c))
        return link->parameterIndex;

    return -1;
}

// The comparison ignores a call from a window that has already been replaced by another dialog.
void VantrellLabsEditor::dialogClosed (VNXDialog* window)
{
    if (window != nullptr && window == dialog.get())
        closeDialog();
}

// Banner, help overlay and dialog content ask to be closed by sending a change message, and the
// source pointer tells which of them it was.
void VantrellLabsEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (banner != nullptr && source == banner.get())
        closeBanner();
    else if (helpOverlay != nullptr && source == helpOverlay.get())
        closeHelpOverlay();
    else if (dialogContent != nullptr && source == dialogContent)
        closeDialog();
}

void VantrellLabsEditor::closeHelpOverlay()
{
    if (helpOverlay == nullptr)
        return;

    removeChildComponent (helpOverlay.get());
    helpOverlay = nullptr;
    // Reached only if an overlay was really open; the early return leaves the tooltips as they
    // are.
    tooltipWindow.setEnabled (true);
}

void VantrellLabsEditor::closeBanner()
{
    if (banner == nullptr)
        return;

    removeChildComponent (banner.get());
    banner->setLookAndFeel (nullptr);
    banner = nullptr;
}

void VantrellLabsEditor::showBanner (juce::Colour colour,
                                     const juce::String& message,
                                     const juce::String& action,
                                     int durationMs,
                                     bool closesOnPrepare)
{
    auto next = std::make_unique<InfoBanner> (colour, message, action);

    // A negative duration counts as none, like 0: no time limit.
    if (durationMs > 0)
        next->startTimer (durationMs);

    next->setBounds (0, 0, getWidth(), toolbarHeight);

    // The old banner goes without a change message, so an open dialog stays.
    closeBanner();

    banner = std::move (next);
    banner->addChangeListener (this);
    banner->addActionListener (this);
    // Read by tick(), which closes such a banner once it finds the processor's editorOpen flag
    // set.
    bannerClosesOnPrepare = closesOnPrepare;

    // The bounds were set before the scale, and the same bounds set again would not cause a new
    // layout, so resized() is called by hand.
    banner->setScale (uiScale);
    banner->resized();
    addAndMakeVisible (*banner);
}

void VantrellLabsEditor::openDialog (WindowOverlay* overlay)
{
    // Whatever happens next, the window owns the overlay from here on.
    std::unique_ptr<WindowOverlay> owned (overlay);
    // The overlay passed in must not be the one now open, because this call deletes that one. With
    // nullptr the method just closes the current dialog.
    closeDialog();

    if (owned == nullptr)
        return;

    // A plain pointer for comparing and casting; the window owns the object. closeDialog clears
    // the two together.
    dialogContent = owned.get();

    auto window = std::make_unique<VNXDialog> (overlay->title);
    window->setResizable (false, false);
    window->setScale (uiScale);
    overlay->setScale (uiScale);
    overlay->setBufferedToImage (true);
    window->setTitleBarTextCentred (false);
    window->setUsingNativeTitleBar (false);
    // The window takes over the overlay and fits its own size to it, which is why the overlay got
    // its scale beforehand.
    window->setContentOwned (owned.release(), true);
    window->setResizable (false, false);
    window->setDropShadowEnabled (true);
    window->setOpaque (true);
    window->setRepaintsOnMouseActivity (false);
    window->setAlwaysOnTop (true);
    window->centreWithSize (window->getWidth(), window->getHeight());
    window->setVisible (true);
    // Modal without taking the keyboard focus, without a callback, and without deletion on
    // dismissal, since the dialog member owns the window.
    window->enterModalState (false, nullptr, false);

    dialog = std::move (window);
    dialog->centreAroundComponent (this, dialog->getWidth(), dialog->getHeight());

    overlay->addChangeListener (this);
    overlay->addActionListener (this);
    dialog->removeListener (this);
    dialog->addListener (this);
}

void VantrellLabsEditor::closeDialog()
{
    // Clear the slot first: nothing reaches the overlay while it goes.
    auto window = std::move (dialog);
    // The content is deleted together with the window, so this pointer goes first. Code that runs
    // meanwhile then sees no dialog at all.
    dialogContent = nullptr;
    window = nullptr;
}

void VantrellLabsEditor::registerHelpAreas (DynamicHelpOverlay* overlay)
{
    if (overlay == nullptr)
        return;

    // Called on each tick while the overlay is open, so that the areas follow the layout. Without
    // clearing they would pile up.
    overlay->clearHelpAreas();
    overlay->addHelpArea (undoButton.getBounds().getUnion (redoButton.getBounds()), "undoRedo", 0, -1);
    overlay->addHelpArea (
        presetBox.getBounds().getUnion (previousPresetButton.getBounds()).getUnion (nextPresetButton.getBounds()),
        "presetManagement",
        0,
        -1);
    // The B buttons have the same bounds as the A buttons, so this area serves both states.
    overlay->addHelpArea (copyAToBButton.getBounds().getUnion (stateAButton.getBounds()), "abStates", 0, -1);
    overlay->addHelpArea (settingsButton.getBounds(), "settings", 0, -1);
    overlay->addHelpArea (editionButton.getBounds(), "ceEdition", 0, -1);
    overlay->addHelpArea (helpButton.getBounds(), "help", 0, -1);
}

//==============================================================================
void VantrellLabsEditor::setScale (float scale)
{
    // The order counts: setSize leads to resized(), which needs the new scale and toolbar height,
    // and the looks and sliders must have been rescaled by then. The toolbar comes on top of the
    // scaled page: 400 by 300 at a scale of 1.5 gives a width of 600 and a height of 450 + 42 =
    // 492.
    uiScale = EditorSettings::snapScale (scale);
    toolbarHeight = UiScale::roundPx (28.0f, uiScale);

    rescaleControls();

    setSize (UiScale::roundPx ((float) baseWidth, uiScale),
             UiScale::roundPx ((float) baseHeight, uiScale) + toolbarHeight);

    // Stored with two decimals, where other open editors can find it through the config check in
    // tick().
    presetManager->setConfigValue ("ui_scale", "scale", juce::String (uiScale, 2));

    if (helpOverlay != nullptr)
        helpOverlay->setScale (uiScale);

    if (banner != nullptr)
        banner->setScale (uiScale);

    if (dialog != nullptr)
    {
        if (dialog->scale != uiScale)
            dialog->setScale (uiScale);

        if (dialogContent != nullptr)
            dialogContent->setScale (uiScale);
    }

    repaint();
    repaintWindowSoon();
}

void VantrellLabsEditor::rescaleControls()
{
    // Each look draws with its own copy of the scale and has to be told. The desktop look set
    // after the loop is shared by the open editors, so the one that rescales last decides for the
    // others.
    for (auto* lf : std::initializer_list<juce::ScalableLookAndFeel*> { &toolbarLookAndFeel,
                                                                        &stateALookAndFeel,
                                                                        &stateBLookAndFeel,
                                                                        &symbolLookAndFeel,
                                                                        &overlayLookAndFeel,
                                                                        &contextMenuLookAndFeel })
        lf->scale = uiScale;

    (*desktopDefaultLook)->look.scale = uiScale;

    for (auto* slider : registeredSliders)
        slider->setScale (uiScale);
}

void VantrellLabsEditor::resized()
{
    using UiScale::roundPx;
    const float s = uiScale;
    const int w = getWidth();
    const int h = getHeight();

    // Each distance is rounded by itself and the results are added up, so equal gaps stay equal at
    // any scale.
    const int r1 = roundPx (1.0f, s), r3 = roundPx (3.0f, s), r11 = roundPx (11.0f, s), r14 = roundPx (14.0f, s);
    const int r22 = roundPx (22.0f, s), r24 = roundPx (24.0f, s), r36 = roundPx (36.0f, s);

    curtain.setBounds (0, 0, w, h);
    editionButton.setBounds (w - r1 - r3 - r24, r3, r24, r22);
    settingsButton.setBounds (editionButton.getX() - (r24 + r1), r3, r24, r22);
    helpButton.setBounds (settingsButton.getX() - (r24 + r1), r3, r24, r22);
    undoButton.setBounds (r3, r3, r24, r22);
    redoButton.setBounds (undoButton.getRight() + r1, r3, r24, r22);

    // The width left for the preset box after the arrows, the A/B buttons and the gaps. At scale 1
    // and a width of 734, help ends at 680 and redo at 52, so room is 681 - 24 - 72 - 70 - 52 =
    // 463 and the box gets its full 214. At a width of 400, help ends at 346, room is 129, and the
    // box shrinks to that.
    const int room = helpButton.getRight() + r1 - r24 - 2 * r36 - 5 * r14 - redoButton.getRight();
    presetBox.setScale (s);
    presetBox.setBounds (redoButton.getRight() + r14, r3, juce::jmin (roundPx (214.0f, s), room), r22);

    previousPresetButton.setBounds (presetBox.getRight() + r1, r3, r24, r11);
    nextPresetButton.setBounds (presetBox.getRight() + r1, previousPresetButton.getBottom(), r24, r11);
    stateAButton.setBounds (previousPresetButton.getRight() + r14, r3, r36, r22);
    // The A and B buttons share one place, as do the two copy buttons; updateToolbarStates shows
    // one pair at a time.
    stateBButton.setBounds (stateAButton.getBounds());
    copyAToBButton.setBounds (stateAButton.getRight() + r1, r3, r36, r22);
    copyBToAButton.setBounds (copyAToBButton.getBounds());

    if (helpOverlay != nullptr)
    {
        helpOverlay->setBounds (0, 0, w, h);
        helpOverlay->repaint();
    }

    if (banner != nullptr)
        banner->setBounds (0, 0, w, toolbarHeight);
}

//==============================================================================
void VantrellLabsEditor::applyMouseSettings (int sliderMode, int mouseSensitivity, int incrementMode)
{
    const auto m = EditorSettings::sliderMouseSettings (sliderMode, mouseSensitivity, incrementMode);

    for (auto* slider : registeredSliders)
    {
        slider->setVelocityBasedMode (m.velocityMode);
        slider->setMouseDragSensitivity (m.dragExtent);
        // The false switches off JUCE's modifier key for changing between velocity and absolute
        // dragging, so the mode set above holds for the whole drag.
        slider->setVelocityModeParameters (
            m.velocitySensitivity, 1, 0.02, false, juce::ModifierKeys::ctrlAltCommandModifiers);
        slider->snapByDefault = m.snapByDefault;
    }
}

void VantrellLabsEditor::setSliderTextBoxesReadOnly()
{
    // setTextBoxStyle takes the whole style at once, so position and size are read back and handed
    // over unchanged. Boxes that are already read-only are skipped.
    for (auto* slider : registeredSliders)
        if (slider->isTextBoxEditable())
            slider->setTextBoxStyle (
                slider->getTextBoxPosition(), true, slider->getTextBoxWidth(), slider->getTextBoxHeight());
}

//==============================================================================
void VantrellLabsEditor::tick()
{
    // One polling pass on the message thread. Other parts of the plugin leave flags, counters or
    // config entries, and the steps below pick them up and bring the window into line. A product's
    // tick() does its own refresh and then calls this one.
    auto& pm = presetManager->getParamManager();

    // Curtain
    if (tickCount <= 49)
        ++tickCount;

    if (ownerProcessor.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        adoptFrameworkWindows();

    if (windowRepaintsPending > 0)
    {
        --windowRepaintsPending;
        // Repaints the whole top-level window and not just the editor, once per tick until the
        // count has run down.
        getTopLevelComponent()->repaint();
    }

    // tickCount stops at 50, so the values 3, 4 and 30 are each met once in an editor's life. At
    // 40 ms a tick, 30 comes a little over a second after opening.
    if (tickCount == 4)
        removeChildComponent (&curtain);
    else if (tickCount == 3 && curtain.getAlpha() != 0.5f)
        curtain.setAlpha (0.5f);

    // Update check, once per editor
    if (tickCount == 30 && ownerProcessor.getGlobalSettings().getParam (3).getIntValue() == 1)
        startUpdateCheck();

    // UI scale chosen elsewhere
    const auto changeCount = ConfigStore::getConfigChangeCounter();

    if ((juce::uint32) changeCount != presetManager->configChangeSeen)
    {
        // The counter does not tell which entry changed, so the scale is read again whenever it
        // moves, and setScale may run with the scale already in use. A missing entry counts as
        // 1.0.
        presetManager->configChangeSeen = (juce::uint32) changeCount;
        juce::String stored;

        if (presetManager->getConfigValue ("ui_scale", "scale", {}, stored))
            setScale (EditorSettings::parseStoredScale (stored));
        else
            setScale (1.0f);
    }

    // Changes made while the audio thread is idle
    for (int i = 0; i < pm.size(); ++i)
    {
        if (pm.getParam (i).hasChangeFlags (1))
        {
            auto& lock = ownerProcessor.getCallbackLock();

            // The message thread must not wait for the audio callback. If the lock is taken, the
            // flag stays up and a later tick tries again, unless the change has been handled by
            // then. One push serves the changed parameters together, hence the break after the
            // first one found.
            if (lock.tryEnter())
            {
                ownerProcessor.pushChangedParametersToDsp();
                lock.exit();
            }

            break;
        }
    }

    // Global settings written by other products of the maker
    const auto now = EditorClock::currentTimeMillis();

    // Looks at the shared settings at most once a second instead of on every tick.
    if (now - lastGlobalFileCheckMs >= 1000)
    {
        lastGlobalFileCheckMs = now;
        ownerProcessor.getGlobalSettings().reloadIfChanged();
    }

    // Mouse settings
    auto& globals = ownerProcessor.getGlobalSettings();

    if (globals.getParam (0).consumeChangeFlags (2) || globals.getParam (1).consumeChangeFlags (2)
        || mouseSettingsPending)
    {
        // The condition above stops at the first flag it finds. If both settings change together,
        // the second flag is left for the next tick and the settings are applied twice, each time
        // from the current values.
        const auto incrementMode =
            (int) EditorSettings::leadingInteger (configValue (*presetManager, "sliderIncrement", "mode"));
        applyMouseSettings (globals.getParam (0).getIntValue(), globals.getParam (1).getIntValue(), incrementMode);
        mouseSettingsPending = false;
    }

    updateToolbarStates();

    if (presetManager->consumeHistoryChanged())
    {
        // With nothing to undo or redo the tooltip is emptied, so no old description stays behind.
        undoButton.setTooltip (presetManager->canUndo() ? presetManager->getUndoDescription() : juce::String());
        redoButton.setTooltip (presetManager->canRedo() ? presetManager->getRedoDescription() : juce::String());
    }

    // Read and cleared in one step, before the names are read. A rename that comes in during the
    // loop sets the flag again and is shown by the next tick.
    if (pm.namesChanged.exchange (false))
    {
        for (int i = 0; i < pm.getNumSlots(); ++i)
        {
            bool saved = false;
            {
                const juce::ScopedLock sl (presetManager->getLock());
                saved = pm.workingRecords[(size_t) i].saved;
            }
            presetBox.changeItemText (i + 1, presetManager->getPresetName (i));
            // Factory slots stay selectable whether saved or not; a user slot has to be saved.
            // updateToolbarStates applies the same rule to the arrows.
            presetBox.setItemEnabled (i + 1, i < pm.numFactory || saved);
        }

        juce::String currentName;
        {
            const juce::ScopedLock sl (presetManager->getLock());
            currentName = pm.workingRecords[(size_t) pm.currentIndex].name;
        }
        // changeItemText alters the entry in the list only, so the text of the closed box is set
        // separately, again without a notification.
        presetBox.setText (currentName, juce::dontSendNotification);
    }

    if (presetManager->consumePresetChanged())
    {
        int current = 0;
        {
            const juce::ScopedLock sl (presetManager->getLock());
            current = pm.currentIndex;
        }
        presetBox.setSelectedId (current + 1, juce::dontSendNotification);
    }

    updateControlStates();

    // Banner that goes with the next prepare
    if (ownerProcessor.editorOpen.exchange (false))
        if (bannerClosesOnPrepare && banner != nullptr)
            closeBanner();

    // Latency notice
    if (ownerProcessor.latencyNoticePending.exchange (false))
    {
        const int latency = ownerProcessor.dspLatency.load();

        // The latency is back at the value already told, for example after going from 64 to 128
        // and back to 64, so an earlier notice no longer applies.
        if (latency == ownerProcessor.toldLatencySamples())
        {
            closeBanner();
        }
        else
        {
            const auto notice = latencyNoticeFor (ownerProcessor.wrapperType, latency);
            showBanner (latencyBannerColour(), notice.text, {}, notice.durationMs, notice.closesOnPrepare);

            if (ownerProcessor.wrapperType == juce::AudioProcessor::wrapperType_VST
                || ownerProcessor.wrapperType == juce::AudioProcessor::wrapperType_VST3)
            {
                // These two formats are told at once. For the others nothing is reported here, and
                // the banner asks the user to restart playback instead.
                ownerProcessor.reportLatency (latency);
                ownerProcessor.applyChangesAndNotifyHost();
            }
        }
    }

    updateUpdateNotice();

    if (helpOverlay != nullptr)
        registerHelpAreas (helpOverlay.get());

    // Sliders whose parameter got a new default
    for (auto* slider : registeredSliders)
    {
        if (slider->parameter != nullptr && slider->parameter->consumeChangeFlags (0x40000))
        {
            // Attached again to the same parameter, so that what the slider took from it at the
            // first attach is read afresh.
            slider->attachParameter (slider->parameter, slider->parameterIndex);
            slider->updateText();
            slider->repaint();
        }
    }

    // Replies not asked for again in this tick are stale
    ownerProcessor.clearUnrequestedReplies();

    // Requests gathered during the tick go out at its end. A product therefore places its own
    // before it calls this base tick; placed later, they would miss both the clearing above and
    // this post.
    if (ownerProcessor.hasRemotePeer())
        ownerProcessor.postPendingRequests();
}

void VantrellLabsEditor::updateToolbarStates()
{
    auto& pm = presetManager->getParamManager();

    undoButton.setEnabled (presetManager->canUndo());
    redoButton.setEnabled (presetManager->canRedo());

    int numUser = 0;
    {
        // The count is copied under the preset file mutex, which is released before the manager's
        // lock is taken, so the two are not held together here.
        const juce::ScopedLock sl (ConfigStore::presetFileMutex());
        numUser = pm.numUser;
    }

    const juce::ScopedLock sl (presetManager->getLock());

    const bool linked = pm.abLinked;
    // Copying is disabled in just one case: A and B are equal and not linked. Equal but linked
    // states can still be copied.
    const bool copyEnabled = ! (presetManager->abEqual.load() && ! linked);
    copyAToBButton.setEnabled (copyEnabled);
    copyBToAButton.setEnabled (copyEnabled);
    // While A and B are linked, the button that switches between them is disabled.
    stateAButton.setEnabled (! linked);
    stateBButton.setEnabled (! linked);

    stateAButton.setVisible (! pm.bActive);
    copyAToBButton.setVisible (! pm.bActive);
    stateBButton.setVisible (pm.bActive);
    copyBToAButton.setVisible (pm.bActive);

    const int current = pm.currentIndex;
    auto selectable = [&pm] (int i) { return i < pm.numFactory || pm.workingRecords[(size_t) i].saved; };

    presetBox.userPresetSelected = pm.isUserSlot (current);
    presetBox.userPresetStored = presetBox.userPresetSelected && pm.workingRecords[(size_t) current].saved;
    presetBox.presetModified = presetManager->presetModified.load();
    presetBox.userPresetSlotsExist = numUser > 0;
    presetBox.defaultPresetStored = pm.workingRecords[0].saved;

    // Each arrow is enabled if there is any selectable slot on its side. With 3 factory slots, 5
    // slots in all, slot 4 saved and slot 2 current, the search passes the unsaved slot 3, finds 4
    // and enables next. On slot 0 the backward loop does not run and previous stays disabled.
    bool previous = false;
    for (int i = current - 1; i >= 0 && ! previous; --i)
        previous = selectable (i);

    bool next = false;
    for (int i = current + 1; i < pm.getNumSlots() && ! next; ++i)
        next = selectable (i);

    previousPresetButton.setEnabled (previous);
    nextPresetButton.setEnabled (next);
}

void VantrellLabsEditor::updateUpdateNotice()
{
    // Cycles through 0 to 199, so the tests below can succeed once in 200 ticks, about every 8
    // seconds at 25 frames per second. If a banner or the help overlay is in the way, the notice
    // waits for the next cycle and does not replace it.
    updateNoticeCounter = (updateNoticeCounter + 1) % 200;

    if (updateNoticeCounter != 100 || helpOverlay != nullptr || banner != nullptr || ! updateAvailable
        || ownerProcessor.getGlobalSettings().getParam (4).getIntValue() != 1)
        return;

    const auto last =
        EditorSettings::leadingInteger (configValue (*presetManager, "last_update_check", "last_popup_time"));
    const auto now = EditorClock::currentTimeMillis();

    // 86400000 ms are 24 hours. The time of the last notice is kept in the config, so the limit of
    // one a day also holds after the editor is closed and opened again.
    if (now > last + 86400000)
    {
        presetManager->setConfigValue ("last_update_check", "last_popup_time", juce::String (now));
        showBanner (updateBannerColour(),
                    "Version " + latestVersion + " now available! Click here to open the product page.",
                    "updateNotificationBanner_download",
                    0,
                    false);
        // One notice is enough for this editor; a later evaluateUpdate may set the flag again.
        updateAvailable = false;
    }
}

VantrellLabsEditor::LatencyNotice VantrellLabsEditor::latencyNoticeFor (juce::AudioProcessor::WrapperType type,
                                                                        int latencySamples)
{
    // tick() reports the new latency to VST and VST3 hosts itself, so a plain notice of 2 seconds
    // is enough there. For other formats the text asks for a restart of playback, stays for 6
    // seconds, and goes earlier if the next prepare comes first.
    const bool toldAtOnce =
        type == juce::AudioProcessor::wrapperType_VST || type == juce::AudioProcessor::wrapperType_VST3;

    LatencyNotice notice;
    notice.text = "The plugin latency has been changed to " + juce::String (latencySamples) + " samples.";

    if (! toldAtOnce)
        notice.text << " Please restart playback to refresh DAW latency compensation.";

    notice.durationMs = toldAtOnce ? 2000 : 6000;
    notice.closesOnPrepare = ! toldAtOnce;
    return notice;
}

//==============================================================================
void VantrellLabsEditor::startUpdateCheck()
{
    // The fields below are meant for the worker thread, so they are set only while it is not
    // running. A call during a request is ignored.
    if (asyncUrl.isThreadRunning())
        return;

    asyncUrl.mode = 0;
    // Reset so that urlFailed cannot show the status of an earlier request.
    asyncUrl.statusCode = -1;
    asyncUrl.cancelled = false;
    asyncUrl.maxTextBytes = UpdateCheck::maxAnswerBytes;
    asyncUrl.url = UpdateCheck::requestUrl();
    asyncUrl.startThread();
}

// Judges the version stored in the config and not an answer passed in, so a new answer has to be
// stored before this is called.
void VantrellLabsEditor::evaluateUpdate()
{
    const auto e = UpdateCheck::evaluate (configValue (*presetManager, "last_update_check", "version"));
    updateAvailable = e.updateAvailable;
    latestVersion = e.latestVersion;
}

void VantrellLabsEditor::urlTextReceived (AsyncUrl*, const juce::String& text)
{
    juce::String version;

    if (! UpdateCheck::parseVersionAnswer (text, version))
    {
        // Not a version: nothing stored; the settings page says so instead of searching on.
        updateAvailable = false;

        // The cast gives nullptr both without a dialog and with a different one open, so the
        // status reaches an open settings page and nothing else.
        if (auto* settings = dynamic_cast<SettingsOverlay*> (dialogContent))
            settings->updateStatusText ("no version in the answer");

        return;
    }

    // Stored first, because evaluateUpdate reads the version back from the config.
    presetManager->setConfigValue ("last_update_check", "version", version);
    presetManager->setConfigValue ("last_update_check", "time", juce::String (EditorClock::currentTimeMillis()));
    evaluateUpdate();

    if (auto* settings = dynamic_cast<SettingsOverlay*> (dialogContent))
        settings->updateStatusText ({});
}

// Changes nothing but the text on an open settings page. The stored version and updateAvailable
// stay as they were, unlike after an answer that holds no version, which clears the flag.
void VantrellLabsEditor::urlFailed (AsyncUrl* source, const juce::String&)
{
    if (auto* settings = dynamic_cast<SettingsOverlay*> (dialogContent))
        settings->updateStatusText ("http error status: " + juce::String (source->statusCode));
}
