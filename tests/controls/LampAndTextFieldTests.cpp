/*
 * Tests a lamp button drawn from image frames and a text editor with unusual focus reporting. The
 * lamp tests place a lamp for a scale, write its state and then judge pixels or recorded image
 * calls; a transparent background makes undrawn areas detectable by their alpha. The editor tests
 * call the focus callbacks by hand and run the message loop before counting what the listener
 * received.
 */
#include "controls/BetterTextEditor.h"
#include "controls/LEDComponent.h"
#include "controls/WidgetTestSupport.h"

namespace
{
using widgettest::scales;

class LEDComponentTest : public guitest::GuiTest
{
protected:
    // Writes the fields directly instead of using the setters, so the picture depends only on the
    // state and not on a repaint request.
    static juce::Image render (LEDComponent& led, float level, int colourIndex)
    {
        led.level = level;
        led.colourIndex = colourIndex;
        return guitest::snapshot (led, juce::Colours::transparentBlack);
    }

    static void place (LEDComponent& led, float s)
    {
        led.setScale (s);
        // frameSizeFor() returns 0 for a scale that has no frames. The minimum of 26 keeps such a
        // lamp at a real size, so an empty picture is due to the scale and not to empty bounds.
        const int f = juce::jmax (26, LEDComponent::frameSizeFor (s));
        led.setBounds (0, 0, f, f);
        led.setVisible (true);
    }
};
} // namespace

TEST_F (LEDComponentTest, FrameSizeByScale)
{
    EXPECT_EQ (LEDComponent::frameSizeFor (1.0f), 26);
    // The size is 26 times the scale with the fraction dropped: 32.5 becomes 32.
    EXPECT_EQ (LEDComponent::frameSizeFor (1.25f), 32);
    EXPECT_EQ (LEDComponent::frameSizeFor (1.5f), 39);
    EXPECT_EQ (LEDComponent::frameSizeFor (1.2f), 0);
}

TEST_F (LEDComponentTest, LitFrameColoursByIndex)
{
    // The position in this table is the colour index.
    const juce::Colour lit[] = {
        { 170, 213, 251 }, { 251, 170, 190 }, { 202, 251, 170 }, { 251, 208, 170 }, { 254, 248, 243 }
    };

    for (float s : scales)
    {
        LEDComponent led;
        place (led, s);
        const int f = LEDComponent::frameSizeFor (s);

        const auto unlit = render (led, 0.0f, 0);
        const auto centre = unlit.getPixelAt (f / 2, f / 2);
        EXPECT_TRUE (guitest::near (centre, juce::Colour (40, 40, 40), 8)) << s << " " << guitest::describe (centre);

        for (int i = 0; i < 5; ++i)
        {
            const auto image = render (led, 1.0f, i);
            const auto c = image.getPixelAt (f / 2, f / 2);
            EXPECT_TRUE (guitest::near (c, lit[i], 8))
                << "scale " << s << " index " << i << " " << guitest::describe (c);
        }
    }
}

TEST_F (LEDComponentTest, LevelThreshold)
{
    LEDComponent led;
    place (led, 1.0f);

    // Level and the drawing calls expected for it. Up to and including 0.01 only the unlit frame
    // is drawn; above that the lit frame follows on top, with the level as its opacity.
    struct Row
    {
        float level;
        size_t images;
        float opacity;
    };
    const Row rows[] = {
        { 0.0f, 1, 1.0f }, { 0.01f, 1, 1.0f }, { 0.011f, 2, 0.011f }, { 0.5f, 2, 0.5f }, { 1.0f, 2, 1.0f }
    };

    for (const auto& row : rows)
    {
        led.level = row.level;
        led.colourIndex = 1;
        const auto rec = guitest::record (26, 26, [&] (juce::Graphics& g) { led.paintButton (g, false, false); });
        ASSERT_EQ (rec.images.size(), row.images) << row.level;
        EXPECT_EQ (rec.images[0].width, 26);
        EXPECT_EQ (rec.images[0].height, 26);
        // The last image is the lit frame when there are two, and otherwise the unlit frame, which
        // is drawn at full opacity.
        EXPECT_FLOAT_EQ (rec.images.back().opacity, row.opacity) << row.level;
    }

    // Fully lit is the lit frame; barely lit is nearly the unlit one.
    const auto full = render (led, 1.0f, 0);
    const auto barely = render (led, 0.011f, 0);
    const auto off = render (led, 0.0f, 0);
    // At 0.011 the strongest channel moves from about 40 towards 251 by only 2.3, which stays
    // within the tolerance of 3.
    EXPECT_TRUE (guitest::near (barely.getPixelAt (13, 13), off.getPixelAt (13, 13), 3));
    EXPECT_FALSE (guitest::near (full.getPixelAt (13, 13), off.getPixelAt (13, 13), 30));
}

TEST_F (LEDComponentTest, OtherScalesAndHiddenLampsDrawNothing)
{
    LEDComponent led;
    place (led, 1.2f);
    const auto image = render (led, 1.0f, 2);
    EXPECT_EQ (widgettest::countPixels (image, image.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);

    LEDComponent hidden;
    place (hidden, 1.0f);
    // place() makes the lamp visible, so hiding has to come after it.
    hidden.setVisible (false);
    const auto none = render (hidden, 1.0f, 2);
    EXPECT_EQ (widgettest::countPixels (none, none.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
}

TEST_F (LEDComponentTest, FramesDrawFromTheTopLeftAtTheirOwnSize)
{
    LEDComponent led;
    led.setScale (1.0f);
    led.setBounds (0, 0, 60, 60);
    led.setVisible (true);
    const auto image = render (led, 1.0f, 4);
    // These two rectangles together cover everything outside the 26-pixel square at the top left,
    // so a frame that was stretched or centred in the 60-pixel lamp would be caught.
    EXPECT_EQ (widgettest::countPixels (image, { 26, 0, 34, 60 }, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
    EXPECT_EQ (widgettest::countPixels (image, { 0, 26, 60, 34 }, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
}

TEST_F (LEDComponentTest, SettersRepaintOnlyOnAChange)
{
    LEDComponent led;
    place (led, 1.0f);
    widgettest::RepaintProbe probe (led);

    led.setLevel (0.5f);
    led.setLevel (0.5f);
    led.setColourIndex (4);
    led.setColourIndex (4);
    // Four calls with two real changes: each repeated value has to return without a repaint.
    EXPECT_EQ (probe.areas.size(), 2u);
    EXPECT_EQ (led.level, 0.5f);
    EXPECT_EQ (led.colourIndex, 4);
}

namespace
{
struct FocusListener : juce::TextEditor::Listener
{
    void textEditorFocusLost (juce::TextEditor&) override { ++focusLost; }
    int focusLost = 0;
};

class BetterTextEditorTest : public guitest::GuiTest
{
};
} // namespace

TEST_F (BetterTextEditorTest, ReportsFocusLostWhenGainingFocus)
{
    BetterTextEditor editor ("name");
    FocusListener listener;
    editor.addListener (&listener);
    editor.setText ("preset", false);

    editor.focusGained (juce::Component::focusChangedByMouseClick);
    // The editor delivers focus notifications through the message queue, so the count can change
    // only after the loop has run.
    widgettest::runMessageLoop();
    EXPECT_EQ (listener.focusLost, 1) << "gaining focus notifies a focus loss";
    // The editor holds text at this point, so an empty selection shows that gaining focus did not
    // select it.
    EXPECT_TRUE (editor.getHighlightedRegion().isEmpty()) << "nothing selected on focus";

    editor.focusLost (juce::Component::focusChangedByMouseClick);
    widgettest::runMessageLoop();
    EXPECT_EQ (listener.focusLost, 2);

    EXPECT_EQ (editor.getName(), "name");
    EXPECT_EQ (editor.getPasswordCharacter(), (juce::juce_wchar) 0);
    // The listener is declared after the editor and destroyed before it, so it has to be removed
    // while both exist.
    editor.removeListener (&listener);
}
