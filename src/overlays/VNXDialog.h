#pragma once

#include "lookandfeel/LookAndFeelOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's modal dialog window: background 0xFFEEEEEE, close button only,
    a title bar of trunc (30.5 x scale) pixels. Deleting it closes the window. */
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

    VNXDialog (const juce::String& title, float uiScale);
    ~VNXDialog() override;

    /** Takes the scale (own and the look's), sets the title bar height and lays the window out. */
    void setScale (float newScale);

    void closeButtonPressed() override;

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    static int titleBarHeightFor (float uiScale) { return (int) (30.5f * uiScale); }

    LookAndFeelOverlay overlayLookAndFeel;
    float scale = 1.0f;

private:
    juce::ListenerList<Listener> listeners;
};
