#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The toolbar's preset selector. A plain click opens the preset list; a
    popup-menu click (right button, or Ctrl held) opens the preset and state
    command menu, whose result goes to the owner's callback with the box's parent. */
class PresetComboBox : public juce::ComboBox
{
public:
    /** Command ids of the menu (shared with the editor's context menu). */
    enum MenuItem
    {
        resetToOriginal = 1,
        saveAsNewUserPreset = 2,
        overwriteOrRenameUserPreset = 3,
        deleteUserPreset = 4,
        copyState = 5,
        pasteState = 6,
        shareState = 7,
        saveAsDefaultState = 8,
        revertDefaultState = 9
    };

    /** The copy and paste items with this platform's shortcut. */
#if JUCE_MAC
    static constexpr const char* copyStateText = "Copy State (Cmd+C)";
    static constexpr const char* pasteStateText = "Paste State (Cmd+V)";
#else
    static constexpr const char* copyStateText = "Copy State (Ctrl+C)";
    static constexpr const char* pasteStateText = "Paste State (Ctrl+V)";
#endif

    using MenuResultCallback = void (*) (int result, juce::Component* parent);

    PresetComboBox();
    ~PresetComboBox() override;

    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;

    /** Stores a different scale and lays the box out (which passes it to the menu look). */
    virtual void setScale (float newScale);

    /** The command menu for the current flags (look-and-feel set, nothing ticked). */
    juce::PopupMenu buildPresetMenu();

    /** The look the command menu is drawn with; null gives the framework's. */
    virtual juce::LookAndFeel* menuLook() { return nullptr; }

    /** True for a click that opens the command menu: right button or Ctrl held. */
    static bool isPopupMenuClick (const juce::ModifierKeys& mods);

    bool presetModified = false;
    bool userPresetSelected = false;
    bool userPresetStored = false;
    bool userPresetSlotsExist = false;
    bool defaultPresetStored = false;
    float scale = 1.0f;

    /** Receives the menu's result; called only while the parent still exists. */
    MenuResultCallback menuResultCallback = nullptr;

protected:
    /** Shows the command menu asynchronously at the box. */
    virtual void showPresetMenu (juce::PopupMenu menu);

    /** Gives the box's scale to its menu look; called on every layout. */
    virtual void scaleMenuLook (float) {}
};

/** A preset box that owns the look of its command menu: any look-and-feel with
    a float member `scale`, which follows the box's scale on every layout. */
template <typename MenuLook>
class PresetComboBoxWithLook : public PresetComboBox
{
public:
    juce::LookAndFeel* menuLook() override { return &menuLookAndFeel; }

    MenuLook menuLookAndFeel;

protected:
    void scaleMenuLook (float newScale) override { menuLookAndFeel.scale = newScale; }
};
