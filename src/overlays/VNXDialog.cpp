/*
 * Sets up a desktop window that passes its close button on to listeners instead of closing itself.
 * It rescales its own title bar when told to.
 */
#include "overlays/VNXDialog.h"

VNXDialog::VNXDialog (const juce::String& title)
    : juce::DocumentWindow (title, juce::Colour (0xffeeeeee), juce::DocumentWindow::closeButton, false)
{
    setLookAndFeel (&overlayLookAndFeel);
    setUsingNativeTitleBar (false);
    setResizable (false, false);
    setAlwaysOnTop (true);
    addToDesktop (getDesktopWindowStyleFlags());
}

VNXDialog::~VNXDialog()
{
    juce::PopupMenu::dismissAllActiveMenus();
    clearContentComponent();
    // overlayLookAndFeel is a member and is destroyed before the window's base class, so the
    // window has to let go of it here.
    setLookAndFeel (nullptr);
}

void VNXDialog::setScale (float newScale)
{
    // The scale starts at 0, so the first real scale gets past this check.
    if (newScale == scale)
        return;

    scale = newScale;
    overlayLookAndFeel.scale = newScale;
    setTitleBarHeight (titleBarHeightFor (newScale));
    resized();
}

int VNXDialog::getDesktopWindowStyleFlags() const
{
    return juce::DocumentWindow::getDesktopWindowStyleFlags() & ~juce::ComponentPeer::windowAppearsOnTaskbar;
}

void VNXDialog::closeButtonPressed()
{
    // The first listener usually deletes the window: stop as soon as it is gone.
    const juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [this] (Listener& l) { l.dialogClosed (this); });
}
