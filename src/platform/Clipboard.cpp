#include "platform/Clipboard.h"

void Clipboard::copyText (const juce::String& text)
{
    juce::SystemClipboard::copyTextToClipboard (text);

#if JUCE_LINUX
    // Xlib buffers the ownership request; reading the clipboard back asks the
    // server for the owner, which sends it at once instead of with the next
    // repaint, so other programs see the new text straight away.
    juce::ignoreUnused (juce::SystemClipboard::getTextFromClipboard());
#endif
}

juce::String Clipboard::getText() { return juce::SystemClipboard::getTextFromClipboard(); }
