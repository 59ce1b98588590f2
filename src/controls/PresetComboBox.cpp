/*
 * Splits clicks on the preset box between the framework's own list and a command menu. A popup
 * click in mouseDown builds the menu afresh from the public flags, then shows it asynchronously,
 * so the choice arrives later through the callback. The flags must therefore be current before the
 * click, since a menu already open does not follow them.
 */
#include "controls/PresetComboBox.h"

namespace
{
// Stands in when no callback is set, so the menu is always given a real function to call.
void ignoreResult (int, juce::Component*) {}
} // namespace

PresetComboBox::PresetComboBox() : juce::ComboBox (juce::String())
{
    setRepaintsOnMouseActivity (false);
    setPaintingIsUnclipped (true);
}

PresetComboBox::~PresetComboBox() = default;

bool PresetComboBox::isPopupMenuClick (const juce::ModifierKeys& mods)
{
    return mods.isPopupMenu() || mods.isCtrlDown();
}

void PresetComboBox::setScale (float newScale)
{
    if (newScale == scale)
        return;

    scale = newScale;
    // A new scale leaves the bounds alone, so no layout would follow by itself; the direct call
    // also hands the scale to the menu look.
    resized();
}

void PresetComboBox::resized()
{
    juce::ComboBox::resized();
    scaleMenuLook (scale);
}

juce::PopupMenu PresetComboBox::buildPresetMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (menuLook());

    // The third argument enables the item, so an unavailable command stays visible but greyed out.
    // Ids start at 1 because a dismissed menu returns 0.
    menu.addItem (resetToOriginal, "Reset to Original State", presetModified);

    if (userPresetSlotsExist)
    {
        menu.addSeparator();
        menu.addItem (saveAsNewUserPreset, "Save As New Global User Preset...");
        menu.addItem (overwriteOrRenameUserPreset, "Overwrite/Rename Selected User Preset...", userPresetStored);
        menu.addItem (deleteUserPreset, "Delete Selected User Preset", userPresetStored);

        menu.addSeparator();
        menu.addItem (saveAsDefaultState, "Save As Default State");
        menu.addItem (revertDefaultState, "Revert Default State To Factory Setting", defaultPresetStored);

        menu.addSeparator();
        menu.addItem (copyState, copyStateText);
        menu.addItem (pasteState, pasteStateText);
        menu.addItem (shareState, "Share State...");
    }

    return menu;
}

void PresetComboBox::mouseDown (const juce::MouseEvent& e)
{
    const bool popupClick = isPopupMenuClick (e.mods);

    // A Ctrl click is not a popup click to the framework on every platform:
    // keep it from opening the preset list as well.
    if (! popupClick)
        juce::ComboBox::mouseDown (e);

    // A disabled box opens no command menu, even for a popup click.
    if (! isEnabled() || ! popupClick)
        return;

    showPresetMenu (buildPresetMenu());
}

void PresetComboBox::showPresetMenu (juce::PopupMenu menu)
{
    auto* parent = getParentComponent();
    auto callback = menuResultCallback != nullptr ? menuResultCallback : &ignoreResult;

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                        juce::ModalCallbackFunction::forComponent (callback, parent));
}
