// The editor's commands: toolbar, preset box, keys, dialog commands, the
// context menu and menu results, and the state text on the clipboard.

#include "editor/VantrellLabsEditor.h"

#include "platform/Clipboard.h"
#include "platform/EditorSettings.h"
#include "platform/ExternalLauncher.h"
#include "platform/SettingsCommands.h"
#include "platform/SettingsTexts.h"
#include "editor/StateText.h"
#include "platform/WebAddresses.h"
#include "overlays/EditInstanceNameOverlay.h"
#include "overlays/PresetDialogs.h"
#include "overlays/SettingsOverlay.h"
#include "overlays/SharePresetOverlay.h"
#include "platform/UserPrompts.h"

namespace
{
const char* const pasteTitle = "Paste State";
const char* const presetTitle = "User Preset";
} // namespace

//==============================================================================
void VantrellLabsEditor::buttonClicked (juce::Button* b)
{
    auto& manager = *presetManager;

    // Undo, redo and preset steps tell the host only when they changed something.
    auto afterStep = [this] (bool changed)
    {
        if (changed)
        {
            ownerProcessor.flushMetaParameters();
            ownerProcessor.applyChangesAndNotifyHost();
        }
    };

    if (b == &undoButton || b == &redoButton)
    {
        afterStep (b == &undoButton ? manager.undo() : manager.redo());

        // Asked for after the step whether or not it changed anything; an empty text means there
        // is nothing to tell.
        if (const auto notice = manager.getNameNotice(); notice.isNotEmpty())
            showNotice (presetTitle, notice);
    }
    else if (b == &previousPresetButton)
        afterStep (manager.selectPreviousPreset());
    else if (b == &nextPresetButton)
        afterStep (manager.selectNextPreset());
    else if (b == &stateAButton) // shown while A is active: switches to B
    {
        manager.selectStateB();
        ownerProcessor.flushMetaParameters();
    }
    else if (b == &stateBButton)
    {
        // The mirror of the A button: it stands for B being active, so a click goes back to A.
        // Switching and copying between A and B flush the meta parameters without the
        // applyChangesAndNotifyHost() call that undo, redo and preset steps make.
        manager.selectStateA();
        ownerProcessor.flushMetaParameters();
    }
    else if (b == &copyAToBButton)
    {
        manager.copyAToB();
        ownerProcessor.flushMetaParameters();
    }
    else if (b == &copyBToAButton)
    {
        manager.copyBToA();
        ownerProcessor.flushMetaParameters();
    }
    else if (b == &helpButton)
    {
        if (helpButton.getToggleState())
        {
            // The new overlay is built in a local pointer, with its help areas and scale set,
            // before closeHelpOverlay() removes one that may still be open. Only then does it move
            // into helpOverlay, which owns it from there on.
            auto overlay = std::make_unique<DynamicHelpOverlay>();
            registerHelpAreas (overlay.get());
            overlay->setScale (uiScale);

            closeHelpOverlay();
            helpOverlay = std::move (overlay);
            helpOverlay->addChangeListener (this);
            helpOverlay->addActionListener (this);
            helpOverlay->setScale (uiScale);
            helpOverlay->setBounds (0, 0, getWidth(), getHeight());
            addAndMakeVisible (*helpOverlay);
            helpOverlay->toFront (false);
            // The overlay takes over explaining the controls, so tooltips are kept from appearing
            // on top of it.
            tooltipWindow.setEnabled (false);
        }
        else
        {
            closeHelpOverlay();
        }
    }
    else if (b == &settingsButton)
    {
        openSettingsDialog();
    }
    else if (b == &editionButton)
    {
        ExternalLauncher::get().open (WebAddresses::productPage, *this);
    }
}

// release() gives up ownership, so the dialog now belongs to whatever openDialog() does with the
// raw pointer. Building is kept apart from opening, so a filled dialog can be had without showing
// it.
void VantrellLabsEditor::openSettingsDialog() { openDialog (buildSettingsDialog().release()); }

std::unique_ptr<SettingsOverlay> VantrellLabsEditor::buildSettingsDialog()
{
    auto configValue = [this] (const char* section, const char* key)
    {
        juce::String value;
        presetManager->getConfigValue (section, key, {}, value);
        return value;
    };

    const auto incrementMode = EditorSettings::leadingInteger (configValue ("sliderIncrement", "mode"));
    const int latency = ownerProcessor.latencyNoticePending.load() ? ownerProcessor.dspLatency.load()
                                                                   : ownerProcessor.toldLatencySamples();
    auto& globals = ownerProcessor.getGlobalSettings();

    auto d = std::make_unique<SettingsOverlay> ("SETTINGS", ownerProcessor.wrapperType, presetManager, this);
    // The dialog is filled silently: a notification would look like a click by the user and could
    // come back as a settings command that writes the same values again.
    const auto quiet = juce::dontSendNotification;

    // A stored mode other than 0 or 1 leaves both toggles as the dialog's constructor set them.
    if (const int mode = globals.getParam (0).getIntValue(); mode == 0 || mode == 1)
    {
        d->linearToggle.setToggleState (mode == 1, quiet);
        d->velocityToggle.setToggleState (mode == 0, quiet);
    }

    // The three scales have exact float values, so == is reliable here; a scale outside the three
    // would leave all toggles off.
    d->scale100Toggle.setToggleState (uiScale == 1.0f, quiet);
    d->scale125Toggle.setToggleState (uiScale == 1.25f, quiet);
    d->scale150Toggle.setToggleState (uiScale == 1.5f, quiet);
    // Mode 0 selects the picture and any other number the invert toggle. applySettingsCommand()
    // writes "0" or "1" back to the same key.
    d->mousePicture.setToggleState (incrementMode == 0, quiet);
    d->invertToggle.setToggleState (incrementMode != 0, quiet);
    d->sensitivitySlider.setValue (globals.getParam (1).getIntValue(), quiet);
    d->dailyCheckToggle.setToggleState (globals.getParam (3).getValue() >= 0.5, quiet);
    d->highestQualityToggle.setToggleState (ownerProcessor.alwaysHighestQuality.load(), quiet);
    d->forceOldStepModeToggle.setToggleState (configValue ("on_load", "AAX_stepped_force_old_behavior") == "1", quiet);
    d->legacyPluginIdToggle.setToggleState (configValue ("on_load", "AAX_useLegacyPluginID") == "1", quiet);

    // Both fields have to be filled before the latency text below is made, since it is built from
    // them and not from the processor.
    d->latencySamples = latency;
    d->sampleRate = ownerProcessor.getSampleRate();
    d->aboutTextEditor.setText (SettingsTexts::aboutText (ownerProcessor.wrapperType), true);
    d->processingInfo.setText (SettingsTexts::latencyText (d->latencySamples, d->sampleRate), false);

    d->updateStatusText ({});
    evaluateUpdate();
    d->updateMarker.setVisible (updateAvailable);
    return d;
}

void VantrellLabsEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &presetBox)
        return;

    repaintWindowSoon();

    // JUCE uses id 0 for "nothing selected", so the items carry the preset index plus one: id 1
    // selects preset 0. Clearing the box therefore changes no preset.
    if (const int id = presetBox.getSelectedId(); id != 0)
    {
        presetManager->selectPreset (id - 1);
        ownerProcessor.flushMetaParameters();
        ownerProcessor.applyChangesAndNotifyHost();
    }
}

bool VantrellLabsEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // The command key is Cmd on macOS and Ctrl elsewhere. Returning false passes the key on to
    // other handlers, while C and V are consumed even when the paste turns out to be unreadable.
    if (! key.getModifiers().isCommandDown())
        return false;

    // X11 delivers Ctrl+C as 'c' and Ctrl+Shift+C as 'C'; other modifiers are not looked at.
    const int code = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());

    if (code == 'C')
    {
        copyStateToClipboard();
        return true;
    }

    if (code == 'V')
    {
        pasteStateFromClipboard();
        return true;
    }

    return false;
}

//==============================================================================
void VantrellLabsEditor::showNotice (const juce::String& title, const juce::String& message)
{
    UserPrompts::get().showMessage (*this, title, message, "Ok", nullptr);
}

bool VantrellLabsEditor::currentUserPresetIs (int slot)
{
    // The lock covers the whole test, so index and record belong to the same moment. isUserSlot()
    // must come before the record is indexed, as it keeps slots of other kinds away from that
    // access. The saved flag makes this serve two purposes: checking that a dialog's preset is
    // still selected, and finding out whether a new preset was really stored.
    const juce::ScopedLock sl (presetManager->getLock());
    const auto& pm = presetManager->getParamManager();
    return slot == pm.currentIndex && pm.isUserSlot (slot) && pm.workingRecords[(size_t) slot].saved;
}

void VantrellLabsEditor::actionListenerCallback (const juce::String& command)
{
    auto& manager = *presetManager;

    // Null when no dialog is open or it is of another type. The branches below cast in the same
    // way, so a command that arrives without its dialog has no effect.
    auto* settings = dynamic_cast<SettingsOverlay*> (dialogContent);

    // Tested before the exact names, so a command with this prefix never reaches the comparisons
    // further down.
    if (command.startsWith (SettingsCommands::changePrefix))
    {
        if (settings != nullptr)
            applySettingsCommand (command, *settings);
    }
    else if (command == "addUserPresetOverlay_add")
    {
        auto* d = dynamic_cast<AddUserPresetOverlay*> (dialogContent);

        if (d == nullptr)
            return;

        const auto name = d->resultName;

        const auto slot = manager.createUserPreset (name);

        // openPresetDialog() looked for a free slot before it offered the dialog, but that was
        // before the user typed a name, so a full list has to be handled here too.
        if (slot < 0)
        {
            openDialog (new CannotCreatePresetOverlay ("ALL USER PRESET SLOTS IN USE"));
            return;
        }

        ownerProcessor.applyChangesAndNotifyHost();

        // A valid slot number doesn't prove that the preset was stored. The saved flag is checked
        // separately, after the host has been told of the new preset.
        if (! currentUserPresetIs (slot))
            showNotice (presetTitle, "The preset could not be saved: " + manager.getWriteError() + ".");
    }
    else if (command == "overwriteUserPresetOverlay_add")
    {
        auto* d = dynamic_cast<OverwriteUserPresetOverlay*> (dialogContent);

        if (d == nullptr)
            return;

        const auto slot = d->presetIndex;
        const auto name = d->resultName;

        // The selection can change while the dialog is open, and saveCurrentPreset() takes no
        // slot. Without this test the save could land on a different preset from the one the user
        // confirmed.
        if (! currentUserPresetIs (slot))
        {
            showNotice (presetTitle,
                        "The preset was not saved: the user preset the dialog was opened for is no longer selected.");
            return;
        }

        juce::String currentName;
        {
            // The lock is held just long enough to copy the name and is released before the rename
            // and the save.
            const juce::ScopedLock sl (manager.getLock());
            currentName = manager.getParamManager().workingRecords[(size_t) slot].name;
        }

        // Renaming precedes saving, so the save works on the record that already has its new name.
        // The host is told only of a rename, and that happens even when the save failed;
        // overwriting under the same name skips it.
        const bool renamed = name != currentName;

        if (renamed)
            manager.renamePreset (slot, name);

        if (! manager.saveCurrentPreset())
            showNotice (presetTitle, "The preset could not be saved: " + manager.getWriteError() + ".");

        if (renamed)
            ownerProcessor.applyChangesAndNotifyHost();
    }
    else if (command == "deleteUserPresetOverlay_delete")
    {
        auto* d = dynamic_cast<DeleteUserPresetOverlay*> (dialogContent);

        if (d == nullptr)
            return;

        // deleteCurrentUserPreset() deletes whatever is selected, so the slot the dialog was
        // opened for must still be the current one.
        if (! currentUserPresetIs (d->presetIndex))
        {
            showNotice (presetTitle,
                        "Nothing was deleted: the user preset the dialog was opened for is no longer selected.");
            return;
        }

        manager.deleteCurrentUserPreset();
        ownerProcessor.flushMetaParameters();
        ownerProcessor.applyChangesAndNotifyHost();
    }
    else if (command == "revertDefaultPresetOverlay_revert")
    {
        // The dialog carries no data for this command; the cast only confirms that the right
        // dialog is open.
        if (dynamic_cast<RevertDefaultPresetOverlay*> (dialogContent) == nullptr)
            return;

        manager.revertDefaultPreset();
        ownerProcessor.flushMetaParameters();
    }
    else if (command == "overwriteDefaultPresetOverlay_overwrite")
    {
        if (dynamic_cast<OverwriteDefaultPresetOverlay*> (dialogContent) == nullptr)
            return;

        if (! manager.saveDefaultPreset())
            showNotice (presetTitle, "The default state could not be saved: " + manager.getWriteError() + ".");
    }
    else if (command == SettingsCommands::checkForUpdateNow)
    {
        if (settings != nullptr)
            startUpdateCheck();
    }
    else if (command == "updateNotificationBanner_download")
    {
        ExternalLauncher::get().open (WebAddresses::productPage, *this);
    }
}

void VantrellLabsEditor::applySettingsCommand (const juce::String& command, SettingsOverlay& d)
{
    auto& globals = ownerProcessor.getGlobalSettings();

    // A global setting through its own law, every change flag raised, then saved.
    auto setGlobal = [&globals] (int index, double value)
    {
        // Takes a plain value and converts it to the normalised form that setNormalised() expects.
        // It doesn't save, so a caller can set several parameters and then write them with one
        // save(), as the update check does with 3 and 4.
        auto& param = globals.getParam (index);
        param.setNormalised (true, 0xffff, param.toNormalised (value));
    };

    if (command == SettingsCommands::scale)
    {
        // With neither 125 % nor 150 % ticked, the scale becomes 100 %.
        setScale (d.scale125Toggle.getToggleState() ? 1.25f : d.scale150Toggle.getToggleState() ? 1.5f : 1.0f);
    }
    else if (command == SettingsCommands::framerate)
    {
        // The slider value loses its fraction and is then limited: 30.8 becomes 30, 2 becomes 5
        // and 250 becomes 100. The new rate is stored before the timer thread restarts, so the
        // restarted thread can find it.
        const int rate = juce::jlimit (5, 100, (int) d.frameRateSlider.getValue());

        // The dialog reports a finished drag or a new whole value; an equal rate needs no restart.
        if (rate != frameRate)
        {
            frameRate = rate;
            restartTimerThread();
        }
    }
    else if (command == SettingsCommands::sliderMode)
    {
        setGlobal (0, d.linearToggle.getToggleState() ? 1.0 : 0.0);
        globals.save();
    }
    else if (command == SettingsCommands::sliderIncrementMode)
    {
        presetManager->setConfigValue ("sliderIncrement", "mode", d.invertToggle.getToggleState() ? "1" : "0");
        // The sliders aren't touched here; the flag leaves that to a later step.
        mouseSettingsPending = true;
    }
    else if (command == SettingsCommands::mouseSensitivity)
    {
        // The inner cast drops the fraction, so 7.9 is stored as 7, in line with the integer that
        // buildSettingsDialog() reads back.
        setGlobal (1, (double) (int) d.sensitivitySlider.getValue());
        globals.save();
    }
    else if (command == SettingsCommands::checkForUpdate)
    {
        const double on = d.dailyCheckToggle.getToggleState() ? 1.0 : 0.0;
        // Both parameters take the same value, while the dialog shows the state of parameter 3
        // alone.
        setGlobal (3, on);
        setGlobal (4, on);
        globals.save();
    }
    else if (command == SettingsCommands::useHighestQualityRendering)
    {
        // The file first: a preparation that reads it after this keeps the new flag.
        const bool on = d.highestQualityToggle.getToggleState();
        presetManager->setConfigValue ("rendering", "always_highest_quality", on ? "yes" : "no");
        ownerProcessor.alwaysHighestQuality = on;
    }
}

//==============================================================================
void VantrellLabsEditor::showContextMenu (const juce::MouseEvent& e, juce::PopupMenu& given)
{
    // The press position is used, not the current one, and the target area has no size, so the
    // menu opens at the point that was clicked. showMenuAsync() returns at once; the choice
    // arrives later in menuResultCallback().
    const auto at = e.getMouseDownScreenPosition();
    buildContextMenu (given).showMenuAsync (
        juce::PopupMenu::Options().withTargetScreenArea ({ at.x, at.y, 0, 0 }),
        juce::ModalCallbackFunction::forComponent (&VantrellLabsEditor::menuResultCallback,
                                                   static_cast<juce::Component*> (this)));
}

juce::PopupMenu VantrellLabsEditor::buildContextMenu (const juce::PopupMenu& given)
{
    // Works on a copy, so the caller's menu stays as it was. Its items come first and the common
    // ones follow. The look-and-feel set next is a member of the editor and has to outlive the
    // open menu.
    juce::PopupMenu menu (given);
    menu.setLookAndFeel (&contextMenuLookAndFeel);

    menu.addSectionHeader ("User Interface Scale");
    menu.addItem (scale100Item, "100%", true, uiScale == 1.0f);
    menu.addItem (scale125Item, "125%", true, uiScale == 1.25f);
    menu.addItem (scale150Item, "150%", true, uiScale == 1.5f);

    menu.addSeparator();
    menu.addItem (instanceNameItem, "Instance: " + ownerProcessor.getInstanceName());

    menu.addSeparator();
    menu.addItem (PresetComboBox::copyState, PresetComboBox::copyStateText);
    menu.addItem (PresetComboBox::pasteState, PresetComboBox::pasteStateText);
    menu.addItem (PresetComboBox::shareState, "Share State...");
    return menu;
}

void VantrellLabsEditor::menuResultCallback (int result, juce::Component* component)
{
    // JUCE holds the component weakly while the menu is open and passes null if the editor was
    // closed meanwhile. The cast then yields null and the result is dropped.
    if (auto* editor = dynamic_cast<VantrellLabsEditor*> (component))
    {
        editor->repaintWindowSoon();
        editor->handleMenuResult (result, component);
    }
}

void VantrellLabsEditor::handleMenuResult (int result, juce::Component*)
{
    switch (result)
    {
        case PresetComboBox::resetToOriginal:
            presetManager->revertCurrentPreset();
            ownerProcessor.flushMetaParameters();
            ownerProcessor.applyChangesAndNotifyHost();
            break;

        case PresetComboBox::copyState:
            copyStateToClipboard();
            break;

        case PresetComboBox::pasteState:
            pasteStateFromClipboard();
            break;

        case PresetComboBox::saveAsNewUserPreset:
        case PresetComboBox::overwriteOrRenameUserPreset:
        case PresetComboBox::deleteUserPreset:
        case PresetComboBox::shareState:
        case PresetComboBox::saveAsDefaultState:
        case PresetComboBox::revertDefaultState:
        case instanceNameItem:
            openPresetDialog (result);
            break;

        case scale100Item:
            setScale (1.0f);
            break;

        case scale125Item:
            setScale (1.25f);
            break;

        case scale150Item:
            setScale (1.5f);
            break;

        // A menu dismissed without a choice reports 0, which ends here like any id that isn't
        // handled.
        default:
            break;
    }
}

void VantrellLabsEditor::openPresetDialog (int result)
{
    auto& manager = *presetManager;

    switch (result)
    {
        case PresetComboBox::saveAsNewUserPreset:
            // Checked first, so the user doesn't type a name that can't be stored.
            if (manager.findFreeUserPresetSlot() < 0)
                openDialog (new CannotCreatePresetOverlay ("ALL USER PRESET SLOTS IN USE"));
            else
                openDialog (new AddUserPresetOverlay ("CREATE USER PRESET", presetManager));
            break;

        case PresetComboBox::overwriteOrRenameUserPreset:
            // Turns away presets outside the user slots as well as user slots with nothing saved,
            // before a dialog is built for them.
            if (currentUserPresetIs (manager.getCurrentPresetIndex()))
                openDialog (new OverwriteUserPresetOverlay ("OVERWRITE USER PRESET", presetManager));
            else
                showNotice (presetTitle, "Select a stored user preset to overwrite or rename it.");
            break;

        case PresetComboBox::deleteUserPreset:
        {
            const auto index = manager.getCurrentPresetIndex();

            // The index goes into the dialog, so that the delete command can later check that the
            // same preset is still selected.
            if (currentUserPresetIs (index))
                openDialog (new DeleteUserPresetOverlay ("DELETE USER PRESET", manager.getPresetName (index), index));
            else
                showNotice (presetTitle, "Select a stored user preset to delete it.");
            break;
        }

        case PresetComboBox::shareState:
        {
            auto* share = new SharePresetOverlay ("SHARE PRESET");
            // The text is a snapshot taken on opening; parameter changes made while the dialog is
            // up don't appear in it.
            share->setStateText (makeStateText());
            openDialog (share);
            break;
        }

        case PresetComboBox::saveAsDefaultState:
            openDialog (new OverwriteDefaultPresetOverlay ("OVERWRITE DEFAULT PRESET"));
            break;

        case PresetComboBox::revertDefaultState:
            openDialog (new RevertDefaultPresetOverlay ("REVERT DEFAULT PRESET"));
            break;

        case instanceNameItem:
            openDialog (new EditInstanceNameOverlay ("RENAME INSTANCE", &ownerProcessor));
            break;

        default:
            break;
    }
}

//==============================================================================
juce::String VantrellLabsEditor::makeStateText()
{
    // The tag comes from the same product name that applyPastedState() hands to the reader, so
    // copied text can be pasted back.
    juce::XmlElement element (StateText::tagFor (VantrellLabsAudioProcessor::productName));
    presetManager->writeCurrentState (element);
    return StateText::write (element);
}

void VantrellLabsEditor::copyStateToClipboard() { Clipboard::get().copyText (makeStateText()); }

void VantrellLabsEditor::pasteStateFromClipboard() { applyPastedState (Clipboard::get().getText()); }

void VantrellLabsEditor::applyPastedState (const juce::String& text)
{
    auto& params = presetManager->getParamManager();
    auto pasted = StateText::read (text, VantrellLabsAudioProcessor::productName, StateText::valueCheckFor (params));

    // Up to here the text has only been parsed. Returning now leaves parameters and presets
    // untouched, as the message says.
    if (pasted.element == nullptr)
    {
        showNotice (pasteTitle, pasted.error + "\nNothing was changed.");
        return;
    }

    auto& element = *pasted.element;
    // Noted before cleaning, because a name made up entirely of characters that aren't allowed
    // comes out empty, and that case gets a message of its own at the end. The attribute is then
    // removed, so the element reaches pasteStateElement() without it.
    const bool namesPreset = element.hasAttribute (StateText::presetNameAttribute);
    const auto name = StateText::cleanPresetName (element.getStringAttribute (StateText::presetNameAttribute));
    element.removeAttribute (StateText::presetNameAttribute);

    // The values are in force from here on, whatever happens to the preset below. That is why the
    // later failure messages begin by saying that the state was applied.
    presetManager->pasteStateElement (element);
    ownerProcessor.flushMetaParameters();
    ownerProcessor.applyChangesAndNotifyHost();

    // What the reading had to guess, leave out or choose, one remark a line.
    const auto parameterNames = [&params] (const juce::StringArray& ids)
    {
        // Looks each id up as a main or alternative id and lists the display name once, even when
        // both ids of one parameter occur. An id that matches no parameter adds nothing to the
        // text.
        juce::StringArray names;
        for (const auto& id : ids)
            for (int i = 0; i < params.size(); ++i)
                if (const auto& p = params.getParam (i); p.getId() == id || (p.hasAltId() && p.getAltId() == id))
                    names.addIfNotAlreadyThere (p.getName());
        return names.joinIntoString (", ");
    };

    juce::StringArray remarks;

    // Doubts about the name are raised only when there is one to show; a missing or emptied name
    // is explained at the end instead.
    if (namesPreset && name.isNotEmpty())
    {
        if (pasted.nameUncertain)
            remarks.add ("The line breaks of the pasted text leave the name \"" + name
                         + "\" uncertain: please check it.");
        if (pasted.nameBlanksMayBeJoined)
            remarks.add ("The pasted text passed through HTML, which joins runs of blanks, and that leaves the name \""
                         + name + "\" uncertain: please check it.");
        if (pasted.nameCharactersDropped)
            remarks.add ("The pasted name held characters a preset name cannot have: it was read as \"" + name + "\".");
    }

    if (! pasted.keptValues.isEmpty())
        remarks.add ("These parameters kept their own values, as the pasted ones cannot be read whole: "
                     + parameterNames (pasted.keptValues) + ".");

    if (! pasted.missingValues.isEmpty())
        remarks.add ("These parameters kept their own values, as the pasted state lacks them (or their names in it "
                     "are damaged): "
                     + parameterNames (pasted.missingValues) + ".");

    if (! pasted.guessedValues.isEmpty())
        remarks.add ("The line breaks of the pasted text leave these values uncertain (please check them): "
                     + parameterNames (pasted.guessedValues) + ".");

    // Each with the texts read: "Ratio read \"1000\", applied 7.0:1".
    const auto readAs = [&parameterNames] (const std::vector<StateText::Noted>& doubts, bool withApplied)
    {
        // Each text is cut after 32 characters, so a 40 character one shows its first 32 and three
        // dots. With withApplied, just the first reading appears, next to the value used; without
        // it, all readings stand in brackets, as in Ratio ("2", "4").
        juce::StringArray parts;
        for (const auto& d : doubts)
        {
            juce::StringArray quoted;
            for (const auto& text : d.read)
                quoted.add ("\"" + (text.length() > 32 ? text.substring (0, 32) + "..." : text) + "\"");
            parts.add (parameterNames (juce::StringArray (d.id))
                       + (withApplied ? " read " + quoted[0] + ", applied " + d.applied
                                      : " (" + quoted.joinIntoString (", ") + ")"));
        }
        return parts.joinIntoString ("; ");
    };

    if (const auto twice = pasted.doubtsOf (StateText::Doubt::valueTwice); ! twice.empty())
        remarks.add ("These parameters kept their own values, as the pasted state gives each more than once, with "
                     "different values: "
                     + readAs (twice, false) + ".");

    if (const auto changed = pasted.doubtsOf (StateText::Doubt::valueChanged); ! changed.empty())
        remarks.add ("These values are out of their range or in a form this plug-in never writes (please check "
                     "them): "
                     + readAs (changed, true) + ".");
    // A line that may be a reply or the code's own: both readings, the one applied first.
    for (const auto& line : pasted.doubtfulLines)
    {
        // The two lists grow in step, so the same position describes the same item in both
        // readings. The loop relies on values, appliedValues and otherValues having matching
        // entries at each index.
        juce::StringArray applied, other;
        if (line.name)
        {
            applied.add (line.appliedName.isEmpty() ? juce::String ("no name")
                                                    : "the name \"" + line.appliedName + "\"");
            other.add (line.otherName.isEmpty() ? juce::String ("no name") : "the name \"" + line.otherName + "\"");
        }
        for (int i = 0; i < line.values.size(); ++i)
        {
            const auto parameter = parameterNames (juce::StringArray (line.values[i]));
            applied.add (parameter + " " + (line.appliedValues[i].isEmpty() ? "unset" : line.appliedValues[i]));
            other.add (parameter + " " + (line.otherValues[i].isEmpty() ? "unset" : line.otherValues[i]));
        }
        remarks.add ("The line \"" + line.text
                     + "\" between the quoted lines of the pasted code may be a reply or part of the code: it was "
                     + (line.readIntoCode ? "read as part of the code" : "left out as a reply")
                     + ". Applied: " + applied.joinIntoString (", ")
                     + (line.readIntoCode ? "; without the line: " : "; with the line: ") + other.joinIntoString (", ")
                     + ". Please check " + (applied.size() > 1 ? juce::String ("them.") : juce::String ("it.")));
    }

    // otherStates leaves out the one that was applied, hence the plus one: two others are reported
    // as three. This remark and the next exclude each other, as appliedLessQuoted decides which
    // reason is given.
    if (pasted.otherStates > 0 && ! pasted.appliedLessQuoted)
        remarks.add ("The pasted text holds more than one state (" + juce::String (pasted.otherStates + 1)
                     + "): only the first that could be read was applied.");

    if (pasted.otherStates > 0 && pasted.appliedLessQuoted)
        remarks.add ("The pasted text holds more than one state (" + juce::String (pasted.otherStates + 1)
                     + "): the least quoted one, a reply's own and so the newest, was applied.");

    const juce::String applied ("The pasted state was applied, but no user preset was made: ");
    // Puts the main message first and the remarks below it, one a line. It refers to the list
    // itself, so remarks have to be added before it is called.
    const auto notice = [&] (const juce::String& message)
    { showNotice (pasteTitle, remarks.isEmpty() ? message : message + "\n" + remarks.joinIntoString ("\n")); };

    // Without a name no preset is made. The reasons are tried from the most specific down:
    // conflicting names, an unreadable name, then plain remarks. If none applies, the paste ends
    // without a message.
    if (! namesPreset)
    {
        if (const auto names = pasted.doubtsOf (StateText::Doubt::nameTwice); ! names.empty())
            notice (applied + "it gives its name more than once, differently: \""
                    + names[0].read.joinIntoString ("\", \"") + "\".");
        else if (pasted.nameUnread)
            notice (applied + "its name could not be read.");
        else if (! remarks.isEmpty())
            showNotice (pasteTitle, "The pasted state was applied. " + remarks.joinIntoString ("\n"));
        return;
    }

    // The order matters, since the last condition creates the preset: it runs only once the name
    // is known to be usable and new. A negative slot means none was free.
    if (name.isEmpty())
        notice (applied + "its name holds none of the characters a preset name may have.");
    else if (presetManager->presetNameExists (name, true))
        notice (applied + "a preset named \"" + name + "\" exists already.");
    else if (const auto slot = presetManager->createUserPreset (name, false); slot < 0)
        notice (applied + "all user preset slots are in use.");
    else
    {
        // A second call after the one that followed the paste: that one covered the values, this
        // one follows the new preset.
        ownerProcessor.applyChangesAndNotifyHost();

        // The slot was assigned, but the preset counts as stored only if its saved flag is set.
        if (! currentUserPresetIs (slot))
            notice ("The pasted state was applied, but its user preset could not be saved: "
                    + presetManager->getWriteError() + ".");
        else if (! remarks.isEmpty())
        {
            // The notice names the preset as read.
            if (! pasted.nameUncertain && ! pasted.nameBlanksMayBeJoined && ! pasted.nameCharactersDropped)
                remarks.insert (0, "Its name is \"" + name + "\".");
            // Calls showNotice() directly, because the remarks are already part of this message
            // and the helper above would add them again. With no remarks at all, a successful
            // paste stays silent.
            showNotice (pasteTitle,
                        "The pasted state was applied and saved as a user preset. " + remarks.joinIntoString ("\n"));
        }
    }
}
