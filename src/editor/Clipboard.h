#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Plain-text clipboard. The real one is juce::SystemClipboard; tests install a
    fake through ScopedOverride. Message thread only. */
class Clipboard
{
public:
    virtual ~Clipboard() = default;

    /** Replaces the clipboard's content with text. */
    virtual void copyText (const juce::String& text);
    /** The clipboard's text; empty when it holds none. */
    virtual juce::String getText();

    /** The clipboard in force: an installed override, else the real one. */
    static Clipboard& get();

    /** Installs a clipboard for its lifetime. */
    class ScopedOverride
    {
    public:
        explicit ScopedOverride (Clipboard& clipboard);
        ~ScopedOverride();

    private:
        Clipboard* previous;
    };
};
