#pragma once

#include "lookandfeel/LookAndFeelOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's modal dialog window: background 0xFFEEEEEE, close button only,
    not resizable, always on top, no taskbar entry, a title bar of
    trunc (30.5 x scale) pixels. It owns the overlay it shows. */
class VNXDialog : public juce::DocumentWindow
{
public:
    /** Told when the window's close button is pressed. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void dialogClosed (VNXDialog*) = 0;
    };

    /** Puts the window on the desktop at once, already always on top (on X11 a
        later change would recreate the native window). */
    explicit VNXDialog (const juce::String& title);
    ~VNXDialog() override;

    /** On a change of the scale: the title bar height, then the layout once more. */
    void setScale (float newScale);

    /** The document window's flags without the taskbar entry. */
    int getDesktopWindowStyleFlags() const override;
    /** Tells the listeners, last added first, until the window is gone. */
    void closeButtonPressed() override;

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    static int titleBarHeightFor (float uiScale) { return (int) (30.5f * uiScale); }

    /** The title bar and close button's look, at the window's scale. */
    LookAndFeelOverlay overlayLookAndFeel;
    /** The scale last applied; 0 until the first setScale. */
    float scale = 0.0f;

private:
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VNXDialog)
};
