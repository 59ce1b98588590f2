#pragma once

#include <juce_graphics/juce_graphics.h>

/** The two embedded text typefaces (Open Sans Regular and SemiBold), made once
    per process on first use and freed when the last processor goes away. Fonts
    handed out keep their own typeface references and stay valid after that. */
class SharedFonts
{
public:
    /** The instance, created when missing. Null only when called again from
        inside the constructor. */
    static SharedFonts* getInstance();

    /** Deletes the instance under the holder's lock; the next use makes a new one. */
    static void deleteInstance();

    /** True while an instance exists (for tests and diagnostics). */
    static bool hasInstance() noexcept;

    juce::Typeface::Ptr regular;
    juce::Typeface::Ptr semiBold;

private:
    SharedFonts();
    ~SharedFonts();

    JUCE_DECLARE_NON_COPYABLE (SharedFonts)
};

/** A font on the shared Regular typeface; the height is limited to 0.1 .. 10000. */
juce::Font makeRegularFont (float height);

/** A font on the shared SemiBold typeface; the height is limited to 0.1 .. 10000. */
juce::Font makeSemiBoldFont (float height);
