#pragma once

// Support of the widget tests: synthetic mouse events, a parent that
// records the areas its child repaints, a context that records where glyphs
// are drawn (with the characters they stand for), action messages and the
// message loop.

#include "platform/GuiTestSupport.h"
#include "controls/SharedFonts.h"

#include <map>
#include <memory>
#include <vector>

namespace widgettest
{
/** The three UI scales. */
constexpr float scales[] = { 1.0f, 1.25f, 1.5f };

/** A length at scale 1.0 scaled and rounded to whole pixels. */
inline int scaled (float v, float s) { return (int) (v * s + 0.5f); }

/** A press, drag or release at the position (component coordinates), pressed there. */
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods = {})
{
    return guitest::mouseEvent (component, position, mods, position);
}

inline juce::MouseEvent mouseAt (juce::Component& component, float x, float y, juce::ModifierKeys mods = {})
{
    return mouseAt (component, { x, y }, mods);
}

/** An event on the child as its parent receives it when the child passes it up. */
inline juce::MouseEvent passedUp (juce::Component& child, juce::Component& parent, juce::Point<float> position)
{
    return mouseAt (child, position).getEventRelativeTo (&parent);
}

inline const juce::ModifierKeys alt { juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };

/** Runs the message loop for a while, so that asynchronous messages arrive. */
inline void runMessageLoop (int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Collects action messages. */
struct ActionRecorder : juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};

/** A visible parent at the child's size (the child moved to 0, 0) that records
    every area repainted inside it, in its own (= the child's) coordinates. */
class RepaintProbe : public juce::Component
{
public:
    explicit RepaintProbe (juce::Component& child)
    {
        setBounds (0, 0, juce::jmax (1, child.getWidth()), juce::jmax (1, child.getHeight()));
        child.setTopLeftPosition (0, 0);
        addAndMakeVisible (child);
        setVisible (true);
        setCachedComponentImage (new Recorder (areas));
    }

    void clear() { areas.clear(); }

    juce::Rectangle<int> unionOfAreas() const
    {
        juce::Rectangle<int> u;
        for (auto& a : areas)
            u = u.isEmpty() ? a : u.getUnion (a);
        return u;
    }

    std::vector<juce::Rectangle<int>> areas;

private:
    struct Recorder : juce::CachedComponentImage
    {
        explicit Recorder (std::vector<juce::Rectangle<int>>& a) : areas (a) {}
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { return true; }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            areas.push_back (area);
            return true;
        }
        void releaseResources() override {}
        std::vector<juce::Rectangle<int>>& areas;
    };
};

/** A glyph drawn: the character, where its baseline starts, its font height and colour. */
struct DrawnGlyph
{
    juce::juce_wchar character;
    float x, y, height;
    juce::Colour colour;
};

/** A line of text put together from neighbouring glyphs on one baseline. */
struct DrawnText
{
    juce::String text;
    float left, right, baseline, height;
    juce::Colour colour;
};

/** Records the glyphs drawn (as characters of the shared fonts) while drawing
    into the image. */
class GlyphRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit GlyphRecorder (const juce::Image& target) : juce::LowLevelGraphicsSoftwareRenderer (target) {}

    void setFill (const juce::FillType& f) override
    {
        colour = f.colour;
        LowLevelGraphicsSoftwareRenderer::setFill (f);
    }

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        const auto font = getFont();
        glyphs.push_back (
            { characterOf (font, glyphNumber), t.getTranslationX(), t.getTranslationY(), font.getHeight(), colour });
        LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
    }

    /** Glyphs on one baseline within a gap of `gap` pixels, left to right, joined into texts. */
    std::vector<DrawnText> texts (float gap = 12.0f) const
    {
        std::vector<DrawnText> result;
        auto sorted = glyphs;
        std::stable_sort (
            sorted.begin(), sorted.end(), [] (auto& a, auto& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
        for (auto& g : sorted)
        {
            if (! result.empty() && result.back().baseline == g.y && g.x - result.back().right < gap)
            {
                result.back().text += juce::String::charToString (g.character);
                result.back().right = g.x + g.height * 0.5f;
                continue;
            }
            result.push_back (
                { juce::String::charToString (g.character), g.x, g.x + g.height * 0.5f, g.y, g.height, g.colour });
        }
        return result;
    }

    std::vector<DrawnGlyph> glyphs;

private:
    static juce::juce_wchar characterOf (const juce::Font& font, int glyphNumber)
    {
        static const juce::String candidates ("0123456789-+:kGainReductTotldB.");
        juce::Array<int> numbers;
        juce::Array<float> offsets;
        font.getGlyphPositions (candidates, numbers, offsets);
        for (int i = 0; i < numbers.size() && i < candidates.length(); ++i)
            if (numbers[i] == glyphNumber)
                return candidates[i];
        return '?';
    }

    juce::Colour colour;
};

/** The texts a paint function draws into a w x h image. */
inline std::vector<DrawnText> textsDrawn (int w, int h, const std::function<void (juce::Graphics&)>& paint)
{
    auto image = guitest::blankImage (w, h, juce::Colours::black);
    GlyphRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        paint (g);
    }
    return recorder.texts();
}

/** Finds a drawn text. */
inline const DrawnText* findText (const std::vector<DrawnText>& texts, const juce::String& text)
{
    for (auto& t : texts)
        if (t.text == text)
            return &t;
    return nullptr;
}

/** Counts the pixels of the image for which the predicate holds, inside the area. */
inline int
    countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test)
{
    int n = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (test (image.getPixelAt (x, y)))
                ++n;
    return n;
}

/** True when the two images have identical pixels. */
inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace widgettest
