/*
 * Turns clicks and slider moves on the pages into commands, web links, prompts or stored flags,
 * and shows one page at a time. buttonClicked() checks the tabs first, then drops the switched-off
 * half of a radio pair, then matches the button against the pages' controls. The selected page is
 * whichever one is a child of pageContainer, so no separate index has to be kept in step. Toggle
 * states set from code use dontSendNotification, which keeps them from re-entering
 * buttonClicked(). A new scale changes the window size, and resized() then lays out the pages
 * again, hidden ones included.
 */
#include "overlays/SettingsOverlay.h"

#include "platform/EditorClock.h"
#include "platform/ExternalLauncher.h"
#include "platform/SettingsCommands.h"
#include "platform/UpdateCheck.h"
#include "platform/WebAddresses.h"
#include "platform/DataFolderAccessCheck.h"
#include "platform/HostCacheCleaner.h"
#include "controls/IconGlyph.h"
#include "platform/UserPrompts.h"

//==============================================================================
void MenuMarker::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xff0084f2));
    g.fillEllipse (area);
    g.setColour (juce::Colours::white);
    drawIconGlyph (g, 0xf12a, (float) getHeight(), area);
}

//==============================================================================
const std::array<const char*, SettingsOverlay::numPages> SettingsOverlay::SettingsPageNames {
    "Sliders", "Graphics", "Processing", "AAX Config", "Local Data", "Updates", "Help", "About"
};

SettingsOverlay::SettingsOverlay (const juce::String& windowTitle,
                                  juce::AudioProcessor::WrapperType type,
                                  PresetHistoryManager* manager,
                                  SettingsOwner* owner)
    : WindowOverlay (windowTitle), editor (owner), wrapperType (type), presetManager (manager)
{
    // The pages are built as members; then the tabs, the marker and the page area.
    for (int k = 0; k < numPages; ++k)
    {
        auto& tab = tabButtons[(size_t) k];
        tab.setLookAndFeel (&buttonLookAndFeel);
        tab.setButtonText (SettingsPageNames[(size_t) k]);
        tab.setRepaintsOnMouseActivity (true);
        tab.addListener (this);
        addAndMakeVisible (tab);
    }

    // Added after the tabs so that it is drawn above them; addChildComponent leaves it hidden
    // until an update is known.
    addChildComponent (updateMarker);

    if (editor != nullptr)
    {
        // isUpdateAvailable() reports the last evaluation, so the evaluation has to come first.
        // Without an editor the marker stays hidden.
        editor->evaluateUpdate();
        updateMarker.setVisible (editor->isUpdateAvailable());
    }

    addAndMakeVisible (pageContainer);
    setScaledSize (460.5f, 360.5f);
    selectPage (lastSettingsPage);

    // The opener shows the dialog before this runs.
    DataFolderAccessCheck::post (*this);
}

SettingsOverlay::~SettingsOverlay()
{
    // Components must let go of a look-and-feel before it is destroyed. The pages set theirs on
    // their direct children, so one level of getChildren() is enough, and pages that are not on
    // screen are covered too.
    for (auto* page : pageComponents)
        for (auto* child : page->getChildren())
            child->setLookAndFeel (nullptr);

    for (auto& tab : tabButtons)
        tab.setLookAndFeel (nullptr);
}

//==============================================================================
void SettingsOverlay::selectPage (int index)
{
    // An index outside 0 to 7 leaves the current page and the tabs as they are.
    if (index < 0 || index >= numPages)
        return;

    // A click on the tab that is already selected toggles it off before buttonClicked() gets here;
    // setting all the states again turns it back on.
    for (int k = 0; k < numPages; ++k)
        tabButtons[(size_t) k].setToggleState (k == index, juce::dontSendNotification);

    // Only detaches the old page. The pages are members of the dialog, so their controls keep
    // their states while off screen.
    pageContainer.removeAllChildren();
    pageContainer.addAndMakeVisible (pageComponents[(size_t) index]);
    lastSettingsPage = index;
}

int SettingsOverlay::getSelectedPage() const
{
    // Reads the answer from the component tree, which selectPage() changes; before the first
    // selection no page has this parent.
    for (int k = 0; k < numPages; ++k)
        if (pageComponents[(size_t) k]->getParentComponent() == &pageContainer)
            return k;

    return -1;
}

void SettingsOverlay::paint (juce::Graphics& g) { paintWindow (g, title); }

void SettingsOverlay::setScale (float newScale)
{
    WindowOverlay::setScale (newScale);

    // These objects hold their own copy of the scale, so they are updated before the resize below
    // triggers a new layout.
    for (auto* look : std::initializer_list<juce::ScalableLookAndFeel*> {
             &overlayLookAndFeel, &buttonLookAndFeel, &bigLabelLookAndFeel, &checkboxLookAndFeel, &symbolLookAndFeel })
        look->scale = newScale;

    // The size is given in unscaled units, so it has to be applied again for each new scale.
    setScaledSize (460.5f, 360.5f);
}

void SettingsOverlay::resized()
{
    WindowOverlay::resized();

    // Tab column: the AAX tab takes a slot only under the AAX wrapper.
    int slot = 0;

    for (int k = 0; k < numPages; ++k)
    {
        if (k == aaxConfigPage && wrapperType != juce::AudioProcessor::wrapperType_AAX)
            continue;

        // The step is truncated before it is multiplied, which keeps the tabs evenly spaced. At
        // scale 1 the tabs start at y = 15 and follow every 23 pixels: outside AAX, "Local Data"
        // (index 4) takes slot 3 and sits at 15 + 3 * 23 = 84. The skipped AAX tab keeps its empty
        // bounds and so does not show.
        tabButtons[(size_t) k].setBounds (
            truncPx (15.5f), truncPx (15.5f) + slot * truncPx (23.5f), truncPx (100.5f), truncPx (22.5f));
        ++slot;
    }

    // Takes its y from the "Updates" tab, whose slot depends on the wrapper, so this must follow
    // the loop.
    updateMarker.setBounds (
        truncPx (66.5f), tabButtons[updatesPage].getY() + truncPx (6.5f), truncPx (10.5f), truncPx (10.5f));

    // At scale 1 a window of 460 by 360 gives a page of 325 by 340, starting at x = 120 and
    // leaving 15 pixels free on the right.
    pageContainer.setBounds (
        truncPx (120.5f), truncPx (15.5f), getWidth() - truncPx (135.5f), getHeight() - truncPx (20.5f));

    const int w = pageContainer.getWidth();
    const int h = pageContainer.getHeight();

    // Pages off screen are laid out as well, so selectPage() can swap them in without a layout.
    // layOut() runs before the page gets its bounds and must work from w and h, not from
    // getWidth().
    for (auto* page : pageComponents)
    {
        // The AAX page is placed only under the AAX wrapper.
        if (page != &aaxConfigPageComponent || wrapperType == juce::AudioProcessor::wrapperType_AAX)
            page->layOut (w, h);
    }

    for (auto* page : pageComponents)
        page->setBounds (0, 0, w, h);
}

//==============================================================================
void SettingsOverlay::buttonClicked (juce::Button* button)
{
    for (int k = 0; k < numPages; ++k)
    {
        if (button == &tabButtons[(size_t) k])
        {
            selectPage (k);
            return;
        }
    }

    // Switching a radio toggle on switches the other one off with a click of its
    // own; only the one switched on is the user's choice.
    if (button->getRadioGroupId() != 0 && ! button->getToggleState())
        return;

    auto open = [this] (const juce::String& target) { ExternalLauncher::get().open (target, *this); };

    if (button == &linearToggle || button == &velocityToggle)
    {
        sendActionMessage (SettingsCommands::sliderMode);
        repaint();
    }
    else if (button == &mousePicture)
    {
        // The picture and the checkbox show one setting in opposite senses: picture on means
        // invert off. The partner is set silently, so one click sends one command and the two do
        // not trigger each other.
        invertToggle.setToggleState (! mousePicture.getToggleState(), juce::dontSendNotification);
        sendActionMessage (SettingsCommands::sliderIncrementMode);
        repaint();
    }
    else if (button == &invertToggle)
    {
        mousePicture.setToggleState (! invertToggle.getToggleState(), juce::dontSendNotification);
        sendActionMessage (SettingsCommands::sliderIncrementMode);
        repaint();
    }
    else if (button == &highestQualityToggle)
    {
        sendActionMessage (SettingsCommands::useHighestQualityRendering);
    }
    else if (button == &scale100Toggle || button == &scale125Toggle || button == &scale150Toggle)
    {
        sendActionMessage (SettingsCommands::scale);
    }
    else if (button == &dailyCheckToggle)
    {
        sendActionMessage (SettingsCommands::checkForUpdate);
        repaint();
    }
    else if (button == &checkUpdateButton)
    {
        // Stays in the box until updateStatusText() replaces it with a result.
        updateStatusBox.setText ("Searching...", false);
        sendActionMessage (SettingsCommands::checkForUpdateNow);
    }
    else if (button == &downloadUpdateButton || button == &websiteButton)
    {
        open (WebAddresses::productPage);
    }
    else if (button == &manualButton)
    {
        open (WebAddresses::userManual);
    }
    else if (button == &videoTutorialButton)
    {
        open (WebAddresses::videoTutorial);
    }
    else if (button == &bugReportButton)
    {
        open (WebAddresses::bugReport);
    }
    else if (button == &supportButton)
    {
        open (ExternalLauncher::supportMailLink());
    }
    else if (button == &facebookButton)
    {
        open (WebAddresses::facebookPage);
    }
    else if (button == &twitterButton)
    {
        open (WebAddresses::twitterPage);
    }
    else if (button == &importButton)
    {
        importLocalData();
    }
    else if (button == &exportButton)
    {
        exportLocalData();
    }
    else if (button == &deleteLocalDataButton)
    {
        deleteLocalData();
    }
    else if (button == &revealLocalDataButton)
    {
        revealLocalData();
    }
    else if (button == &legacyPluginIdToggle)
    {
        // The true asks for the host-cache clean-up before the user is told to restart; the
        // step-mode flag below does without it.
        setOnLoadFlag (legacyPluginIdToggle,
                       "AAX_useLegacyPluginID",
                       true,
                       "Legacy Plugin ID support",
                       "Please restart Pro Tools and reload the affected session.");
    }
    else if (button == &forceOldStepModeToggle)
    {
        setOnLoadFlag (forceOldStepModeToggle,
                       "AAX_stepped_force_old_behavior",
                       false,
                       "Old step mode",
                       "Please reload the affected session.");
    }
}

void SettingsOverlay::importLocalData() { localData.importData (*this); }

void SettingsOverlay::exportLocalData() { localData.exportData (*this); }

void SettingsOverlay::deleteLocalData() { localData.deleteData (*this); }

void SettingsOverlay::revealLocalData() { localData.showFolder (*this); }

void SettingsOverlay::setOnLoadFlag (juce::ToggleButton& toggle,
                                     const char* key,
                                     bool clearCache,
                                     const juce::String& subject,
                                     const juce::String& advice)
{
    // The click has already flipped the toggle, so this is the wanted new value and its opposite
    // is the stored one.
    const bool on = toggle.getToggleState();

    // A missing manager is treated like a failed write: the toggle goes back and the user is told.
    if (presetManager == nullptr || ! presetManager->setConfigValue ("on_load", key, on ? "1" : "0"))
    {
        // The file keeps the old value: so does the toggle.
        toggle.setToggleState (! on, juce::dontSendNotification);
        UserPrompts::get().showMessage (*this,
                                        "Flag not updated",
                                        subject + " could not be changed: the settings file could not be written.",
                                        "OK",
                                        nullptr);
        return;
    }

    const auto text = subject + " is now " + (on ? "active" : "inactive") + ". " + advice;
    // The message may be shown from a callback after the dialog is closed. The lambda therefore
    // holds a copy of the text and a pointer that becomes null when the dialog is deleted.
    juce::Component::SafePointer<juce::Component> safe (this);
    const auto tell = [safe, text]
    {
        if (safe != nullptr)
            UserPrompts::get().showMessage (*safe, "Flag updated", text, "OK", nullptr);
    };

    // The clean-up's result is ignored, because the flag itself is already written and the message
    // speaks only of the flag.
    if (clearCache)
        HostCacheCleaner::get().clean (*this, [tell] (bool) { tell(); });
    else
        tell();
}

void SettingsOverlay::sliderDragStarted (juce::Slider* slider)
{
    // Remembering the slider makes sliderValueChanged() hold back its reports until the drag ends.
    draggedSlider = slider;
    dragStartValue = (int) slider->getValue();
}

void SettingsOverlay::sliderDragEnded (juce::Slider* slider)
{
    // An end without a matching start has no valid start value to compare with.
    if (slider != draggedSlider)
        return;

    draggedSlider = nullptr;

    // A drag from 60 to 75 is reported once, with 75; a drag that returns to 60 is not reported.
    if ((int) slider->getValue() != dragStartValue)
        reportSlider (*slider);
}

void SettingsOverlay::sliderValueChanged (juce::Slider* slider)
{
    if (slider != draggedSlider)
        reportSlider (*slider);
}

void SettingsOverlay::reportSlider (juce::Slider& slider)
{
    if (&slider == &sensitivitySlider)
    {
        sendActionMessage (SettingsCommands::mouseSensitivity);
    }
    else if (&slider == &frameRateSlider)
    {
        // Stored before the command goes out, so that a receiver reading the setting finds the new
        // rate. Sensitivity is not stored here and only sends its command.
        if (presetManager != nullptr)
            presetManager->setConfigValue ("refreshRate", "fps", juce::String ((int) slider.getValue()));

        sendActionMessage (SettingsCommands::framerate);
    }
}

//==============================================================================
void SettingsOverlay::updateStatusText (const juce::String& error)
{
    juce::String version, time;

    if (presetManager != nullptr)
    {
        // Both strings stay empty without a manager, and statusFor() still gets to choose a text.
        presetManager->getConfigValue ("last_update_check", "version", {}, version);
        presetManager->getConfigValue ("last_update_check", "time", {}, time);
    }

    // Uses the editor's last evaluation and does not renew it; a caller with a new stored version
    // has to call evaluateUpdate() first.
    const auto status = UpdateCheck::statusFor (
        error, version, time, editor != nullptr && editor->isUpdateAvailable(), EditorClock::currentTimeMillis());
    updateStatusBox.setText (status.text, false);

    // Some statuses leave the buttons alone, so their present state is kept instead of being
    // overwritten with defaults.
    if (status.buttonsChange)
    {
        checkUpdateButton.setEnabled (status.checkEnabled);
        downloadUpdateButton.setEnabled (status.downloadEnabled);
    }
}
