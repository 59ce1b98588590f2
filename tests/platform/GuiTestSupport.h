#pragma once

// Shared support of the editor tests: JUCE's GUI set up once per test process
// (no display needed for offscreen drawing), offscreen rendering, pixel probes,
// artefact PNGs and a recording graphics context.

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace guitest
{
/** Holds JUCE's GUI set-up and shuts it down when the test program's tests end,
    before static destruction (JUCE's own statics would be gone by then). */
struct GuiEnvironment : ::testing::Environment
{
    void TearDown() override { gui.reset(); }
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
};

/** Sets up JUCE's message manager and desktop once; call at the start of every GUI test. */
inline void initialiseGui()
{
    static const auto* environment = ::testing::AddGlobalTestEnvironment (new GuiEnvironment());
    juce::ignoreUnused (environment);
}

/** Fixture base that sets up the GUI. */
class GuiTest : public ::testing::Test
{
protected:
    GuiTest() { initialiseGui(); }
};

/** An ARGB image of the given size filled with one colour, and a context on it. */
inline juce::Image blankImage (int w, int h, juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true);
    if (! background.isTransparent())
        juce::Graphics (image).fillAll (background);
    return image;
}

/** Draws with the given function into a fresh image. */
inline juce::Image drawn (int w,
                          int h,
                          const std::function<void (juce::Graphics&)>& paint,
                          juce::Colour background = juce::Colours::black)
{
    auto image = blankImage (w, h, background);
    juce::Graphics g (image);
    paint (g);
    return image;
}

/** The whole component painted offscreen at its own size. */
inline juce::Image snapshot (juce::Component& c, juce::Colour background = juce::Colours::black)
{
    auto image = blankImage (c.getWidth(), c.getHeight(), background);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

/** Per-channel difference within the tolerance. */
inline bool near (juce::Colour a, juce::Colour b, int tolerance = 1)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
           && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
           && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance
           && std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance;
}

inline juce::String describe (juce::Colour c) { return "0x" + c.toDisplayString (true); }

/** Brightness 0..255 of a pixel composited over its background. */
inline float brightness (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getPerceivedBrightness() * 255.0f;
}

/** Folder for screenshots kept for people to look at (not compared). */
inline juce::File artefactsFolder()
{
#ifdef VNX_TEST_ARTEFACTS_DIR
    juce::File dir (VNX_TEST_ARTEFACTS_DIR);
#else
    auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vnx-test-artefacts");
#endif
    dir.createDirectory();
    return dir;
}

inline void saveArtefact (const juce::Image& image, const juce::String& name)
{
    auto file = artefactsFolder().getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}

/** A mouse event on the component at pos (pressed at downPos), as the framework would deliver it. */
inline juce::MouseEvent mouseEvent (juce::Component& c,
                                    juce::Point<float> pos,
                                    juce::ModifierKeys mods,
                                    juce::Point<float> downPos,
                                    int clicks = 1,
                                    bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                             pos,
                             mods,
                             juce::MouseInputSource::defaultPressure,
                             0.0f,
                             0.0f,
                             0.0f,
                             0.0f,
                             &c,
                             &c,
                             now,
                             downPos,
                             now,
                             clicks,
                             dragged);
}

/** A wheel movement (deltaY > 0 is up). */
inline juce::MouseWheelDetails wheel (float deltaY, bool smooth = false, bool reversed = false)
{
    juce::MouseWheelDetails d;
    d.deltaX = 0.0f;
    d.deltaY = deltaY;
    d.isReversed = reversed;
    d.isSmooth = smooth;
    d.isInertial = false;
    return d;
}

/** What a recording context saw. */
struct Recorded
{
    struct Fill
    {
        juce::Colour colour; // the gradient's first colour for gradients
        bool gradient = false;
        juce::Rectangle<float> bounds;
        juce::Path path; // transformed; empty for rectangles

        /** Number of closed sub-paths (one per ring segment, star, ellipse). */
        int countClosedSubPaths() const
        {
            int n = 0;
            for (juce::Path::Iterator it (path); it.next();)
                if (it.elementType == juce::Path::Iterator::closePath)
                    ++n;
            return n;
        }
    };

    struct ImageDraw
    {
        int width, height;
        juce::AffineTransform transform;
        float opacity;
    };

    struct Text
    {
        juce::String text;
        juce::Font font;
        juce::Colour colour;
        float opacity;
    };

    std::vector<Fill> fills;
    std::vector<ImageDraw> images;
    std::vector<Text> texts;
};

/** A software renderer that records fills, image draws and glyph runs (with
    the font and colour they used) while drawing into an image. It mirrors the
    renderer's fill type: JUCE keeps the opacity in it, and setOpacity replaces
    a colour fill's alpha. */
class RecordingContext : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    RecordingContext (const juce::Image& target, Recorded& r) : juce::LowLevelGraphicsSoftwareRenderer (target), rec (r)
    {
    }

    void setFill (const juce::FillType& f) override
    {
        fill = f;
        opacity = f.getOpacity();
        LowLevelGraphicsSoftwareRenderer::setFill (f);
    }

    void setOpacity (float o) override
    {
        fill.setOpacity (o);
        opacity = o;
        LowLevelGraphicsSoftwareRenderer::setOpacity (o);
    }

    void saveState() override
    {
        stack.push_back ({ fill, opacity });
        LowLevelGraphicsSoftwareRenderer::saveState();
    }

    void restoreState() override
    {
        if (! stack.empty())
        {
            fill = stack.back().first;
            opacity = stack.back().second;
            stack.pop_back();
        }
        LowLevelGraphicsSoftwareRenderer::restoreState();
    }

    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        record (r.toFloat());
        LowLevelGraphicsSoftwareRenderer::fillRect (r, replace);
    }

    void fillRect (const juce::Rectangle<float>& r) override
    {
        record (r);
        LowLevelGraphicsSoftwareRenderer::fillRect (r);
    }

    void fillRectList (const juce::RectangleList<float>& list) override
    {
        record (list.getBounds());
        LowLevelGraphicsSoftwareRenderer::fillRectList (list);
    }

    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override
    {
        juce::Path transformed (p);
        transformed.applyTransform (t);
        record (transformed.getBounds(), transformed);
        LowLevelGraphicsSoftwareRenderer::fillPath (p, t);
    }

    void drawImage (const juce::Image& image, const juce::AffineTransform& t) override
    {
        rec.images.push_back ({ image.getWidth(), image.getHeight(), t, opacity });
        LowLevelGraphicsSoftwareRenderer::drawImage (image, t);
    }

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        rec.texts.push_back ({ juce::String::charToString ((juce::juce_wchar) glyphNumber),
                               getFont(),
                               fill.colour,
                               fill.isColour() ? 1.0f : opacity });
        LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
    }

private:
    void record (juce::Rectangle<float> bounds, const juce::Path& path = {})
    {
        const auto colour =
            fill.isGradient() ? fill.gradient->getColour (0).withMultipliedAlpha (fill.getOpacity()) : fill.colour;
        rec.fills.push_back ({ colour, fill.isGradient(), bounds, path });
    }

    Recorded& rec;
    juce::FillType fill;
    float opacity = 1.0f; // as last set, before the fill type quantises it to 8 bits
    std::vector<std::pair<juce::FillType, float>> stack;
};

/** Paints with the function through a recording context over a w x h image. */
inline Recorded record (int w, int h, const std::function<void (juce::Graphics&)>& paint)
{
    Recorded rec;
    auto image = blankImage (w, h, juce::Colours::black);
    RecordingContext context (image, rec);
    juce::Graphics g (context);
    paint (g);
    return rec;
}
} // namespace guitest
