#pragma once
// TEMP STUB (replaced by the share branch)
#include <juce_gui_basics/juce_gui_basics.h>
class Clipboard
{
public:
    virtual ~Clipboard() = default;
    virtual void copyText (const juce::String& text) { juce::SystemClipboard::copyTextToClipboard (text); }
    virtual juce::String getText() { return juce::SystemClipboard::getTextFromClipboard(); }
    static Clipboard& get() { static Clipboard real; return current != nullptr ? *current : real; }
    class ScopedOverride
    {
    public:
        explicit ScopedOverride (Clipboard& c) : previous (current) { current = &c; }
        ~ScopedOverride() { current = previous; }
    private:
        Clipboard* previous;
    };
    static inline Clipboard* current = nullptr;
};
