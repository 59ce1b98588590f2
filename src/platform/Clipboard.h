#pragma once

#include "platform/ReplaceableService.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Plain-text clipboard. The real one is juce::SystemClipboard; tests install a
    fake through ScopedOverride. Message thread only. */
class Clipboard : public ReplaceableService<Clipboard>
{
public:
    virtual ~Clipboard() = default;

    /** Replaces the clipboard's content with text. */
    virtual void copyText (const juce::String& text);
    /** The clipboard's text; empty when it holds none. */
    virtual juce::String getText();
};
