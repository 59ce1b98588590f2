/*
 * Gives callers one replaceable launcher: get() returns the override that a living ScopedOverride
 * installed, or else a shared default whose open() does nothing.
 */
#pragma once
// TEMP STUB
#include <juce_gui_basics/juce_gui_basics.h>
class ExternalLauncher
{
public:
    virtual ~ExternalLauncher() = default;
    virtual void open (const juce::String&, juce::Component&) {}
    static ExternalLauncher& get() { static ExternalLauncher real; return current != nullptr ? *current : real; }
    class ScopedOverride
    {
    public:
        // Nested overrides must end in reverse order, since each one puts back the pointer it
        // found.
        explicit ScopedOverride (ExternalLauncher& c) : previous (current) { current = &c; }
        ~ScopedOverride() { current = previous; }
    private:
        ExternalLauncher* previous;
    };
    static inline ExternalLauncher* current = nullptr;
};
