#include "overlays/VNXDialog.h"

VNXDialog::VNXDialog (const juce::String& title, float uiScale)
    : juce::DocumentWindow (title, juce::Colour (0xffeeeeee), juce::DocumentWindow::closeButton), scale (uiScale)
{
    overlayLookAndFeel.scale = uiScale;
    setLookAndFeel (&overlayLookAndFeel);
    setUsingNativeTitleBar (false);
    setTitleBarHeight (titleBarHeightFor (uiScale));
}

VNXDialog::~VNXDialog() { setLookAndFeel (nullptr); }

void VNXDialog::setScale (float newScale)
{
    scale = newScale;
    overlayLookAndFeel.scale = newScale;
    setTitleBarHeight (titleBarHeightFor (newScale));
    resized();
    repaint (getTitleBarArea());
    resized();
}

void VNXDialog::closeButtonPressed()
{
    // A listener may delete the window: call a copy of the list and stop once it is gone.
    juce::Component::SafePointer<VNXDialog> self (this);
    const auto targets = listeners.getListeners();

    for (auto* l : targets)
    {
        if (self == nullptr)
            return;

        l->dialogClosed (this);
    }
}
