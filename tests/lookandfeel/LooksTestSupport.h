#pragma once

// Support of the look-and-feel tests: the scales every look is checked at,
// the embedded images by variant, and image comparison against a reference
// drawn with the expected calls.

#include "controls/DrawingRoutines.h"
#include "platform/GuiTestSupport.h"
#include "controls/SharedFonts.h"
#include "lookandfeel/LookAndFeelCustom.h"

#include "VnxBinaryData.h"

namespace looktest
{
/** One embedded image as the tests name it. */
struct Png
{
    const char* data;
    int size;
};

/** The 100, 125 and 150 % variants of one image. */
struct PngSet
{
    Png at[3];
};

inline const PngSet buttonA { { { VnxBinaryData::buttonOn56_png, VnxBinaryData::buttonOn56_pngSize },
                                { VnxBinaryData::buttonOn70_png, VnxBinaryData::buttonOn70_pngSize },
                                { VnxBinaryData::buttonOn84_png, VnxBinaryData::buttonOn84_pngSize } } };
inline const PngSet buttonB { { { VnxBinaryData::buttonOff56_png, VnxBinaryData::buttonOff56_pngSize },
                                { VnxBinaryData::buttonOff70_png, VnxBinaryData::buttonOff70_pngSize },
                                { VnxBinaryData::buttonOff84_png, VnxBinaryData::buttonOff84_pngSize } } };
inline const PngSet bigButtonA { { { VnxBinaryData::bigButtonOn56_png, VnxBinaryData::bigButtonOn56_pngSize },
                                   { VnxBinaryData::bigButtonOn70_png, VnxBinaryData::bigButtonOn70_pngSize },
                                   { VnxBinaryData::bigButtonOn84_png, VnxBinaryData::bigButtonOn84_pngSize } } };
inline const PngSet bigButtonB { { { VnxBinaryData::bigButtonOff56_png, VnxBinaryData::bigButtonOff56_pngSize },
                                   { VnxBinaryData::bigButtonOff70_png, VnxBinaryData::bigButtonOff70_pngSize },
                                   { VnxBinaryData::bigButtonOff84_png, VnxBinaryData::bigButtonOff84_pngSize } } };
inline const PngSet valueBox { { { VnxBinaryData::valueBox55_png, VnxBinaryData::valueBox55_pngSize },
                                 { VnxBinaryData::valueBox68_png, VnxBinaryData::valueBox68_pngSize },
                                 { VnxBinaryData::valueBox82_png, VnxBinaryData::valueBox82_pngSize } } };

/** A scale with what the looks derive from it, written out by hand. */
struct Scale
{
    float scale;
    int variant; // 0, 1, 2: 100, 125, 150 % images
    int keyCap; // button and big-button caps
    int valueBoxCap; // value-box caps
    juce::Rectangle<int> buttonText; // x, y, width and height insets of a text button's text
    juce::Rectangle<int> toggleText; // the same for toggles
};

/** 1.0, 1.25 and 1.5, and 1.3 (never produced by the editor: 100 % images with scaled sizes). */
inline const Scale scales[] = {
    { 1.0f, 0, 10, 10, { 5, 4, 10, 8 }, { 5, 1, 10, 3 } },
    { 1.25f, 1, 13, 13, { 6, 5, 13, 10 }, { 6, 1, 13, 4 } },
    { 1.5f, 2, 15, 15, { 8, 6, 15, 12 }, { 8, 2, 15, 5 } },
    { 1.3f, 0, 10, 13, { 7, 5, 13, 11 }, { 7, 1, 13, 4 } },
};

inline juce::String describe (const Scale& s) { return "scale " + juce::String (s.scale); }

/** An area inset by the given x, y and reductions of width and height. */
inline juce::Rectangle<int> insetArea (const juce::Component& c, juce::Rectangle<int> inset)
{
    return { inset.getX(), inset.getY(), c.getWidth() - inset.getWidth(), c.getHeight() - inset.getHeight() };
}

inline void drawSliced (juce::Graphics& g, const PngSet& set, int variant, int width, int cap)
{
    drawThreeSliceImage (g, set.at[variant].data, set.at[variant].size, width, cap, cap);
}

/** Number of pixels that differ by more than the tolerance in any channel. */
inline int differingPixels (const juce::Image& a, const juce::Image& b, int tolerance = 1)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return -1;

    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (! guitest::near (a.getPixelAt (x, y), b.getPixelAt (x, y), tolerance))
                ++count;
    return count;
}

/** Paints into a transparent image of the component's size plus a margin. */
inline juce::Image paintedFor (const juce::Component& c, const std::function<void (juce::Graphics&)>& paint)
{
    return guitest::drawn (c.getWidth() + 8, c.getHeight() + 8, paint, juce::Colours::transparentBlack);
}

/** True when the recorded glyph ran in the given typeface at the given height. */
inline bool fontIs (const juce::Font& font, const juce::Typeface::Ptr& typeface, float height)
{
    return font.getTypefacePtr() == typeface && std::abs (font.getHeight() - height) < 1.0e-4f;
}

/** GUI fixture that makes sure the shared fonts exist before anything is measured. */
class LooksTest : public guitest::GuiTest
{
protected:
    LooksTest() { fonts = SharedFonts::getInstance(); }

    SharedFonts* fonts = nullptr;
};
} // namespace looktest
