/*
 * Sets up two pads that show a response curve and paints the axis labels around it. The
 * constructors give the curve layer its ranges and interpolation, then place it in a plot inside
 * the pad. Laying out a pad turns insets into a plot area at the current scale, and the frequency
 * label boxes are worked out from that area while painting, so they follow the curve after a
 * resize. The curve itself is drawn by the layer, not by the paint methods here.
 */
#include "controls/CurveDisplays.h"

#include "controls/SharedFonts.h"
#include "controls/UiScale.h"

#include <cmath>

namespace
{
const juce::Colour curveColour (0xff0582ff);

/** Plot bounds: the smallest whole-pixel rectangle around the plot area. */
juce::Rectangle<int> enclosing (juce::Rectangle<float> area) { return area.getSmallestIntegerContainer(); }
} // namespace

void drawCentredText (juce::Graphics& g, const juce::String& text, int x, int y, int w, int h, float fontHeight)
{
    // The font and the white colour stay set in g after the call.
    g.setFont (makeRegularFont (fontHeight));
    g.setColour (juce::Colour (0xffffffff));
    g.drawText (
        text, juce::Rectangle<float> ((float) x, (float) y, (float) w, (float) h), juce::Justification::centred, true);
}

// Both casts truncate, so a column of 1 or more moves one pixel left and column 0 stays. A width
// of 200 and a fraction of 0.3141438 give 62.8, then 62, then 61.5, and the result is 61.
int curveLabelColumn (float plotWidth, float fraction) { return (int) ((float) (int) (fraction * plotWidth) - 0.5f); }

//==============================================================================
LowRelaxDisplay::LowRelaxDisplay()
{
    curveLayer.setRanges (-48.0f, 0.0f, 10.0f, 1678.0f);
    curveLayer.recalculate();
    curveLayer.centred = false;
    // Negating puts 0 dB near the top and lower levels further down, because values from -48 to 0
    // would otherwise land above the layer.
    curveLayer.negated = true;
    // Mode 4 gives monotone tangents, so the curve does not overshoot between its points. The
    // tangents are computed when curve data is set, so the mode has to be chosen before that.
    curveLayer.interpolationMode = 4;
    curveLayer.interpolate = true;

    plot.addLayer (&curveLayer);
    // Mouse events pass through the plot and its layer to the pad, which handles the dragging.
    plot.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (plot);
}

LowRelaxDisplay::~LowRelaxDisplay() = default;

void LowRelaxDisplay::resized()
{
    const float s = scale;
    plotArea = { (float) UiScale::truncPxPlusHalf (5.0f, s),
                 (float) UiScale::truncPxPlusHalf (1.0f, s),
                 (float) juce::jmax (0, getWidth() - UiScale::truncPxPlusHalf (9.0f, s)),
                 (float) juce::jmax (0, getHeight() - UiScale::truncPxPlusHalf (16.0f, s)) };
    plot.setBounds (enclosing (plotArea));

    curveLayer.resetLayout();
    // Set before setLine, whose recalculation uses it for the pixel rows. At scale 1 the cast
    // turns -8.5 into -8, and with the negated layer 0 dB then lands in row 7.
    curveLayer.yOffset = (float) (int) (0.5f - 9.0f * s);
    curveLayer.setLine (true, (float) UiScale::truncPxPlusHalf (2.2f, s), curveColour);
    curveLayer.repaint();
}

// The fractions are positions on the logarithmic axis: log(50 / 10) / log(1678 / 10) is about
// 0.314. The box is centred on that column and starts slightly above the bottom of the plot. An
// index outside 0..1 is clamped.
juce::Rectangle<int> LowRelaxDisplay::labelBox (int index) const
{
    const float s = scale;
    const int c = curveLabelColumn (plotArea.getWidth(), labelFractions[juce::jlimit (0, 1, index)]);
    return { (int) plotArea.getX() + c - UiScale::truncPxPlusHalf (20.0f, s),
             (int) plotArea.getBottom() - UiScale::truncPxPlusHalf (4.0f, s),
             UiScale::truncPxPlusHalf (40.0f, s),
             UiScale::truncPxPlusHalf (20.0f, s) };
}

void LowRelaxDisplay::paint (juce::Graphics& g)
{
    const float fontHeight = (float) UiScale::truncPxPlusHalf (15.0f, scale);
    const char* const texts[2] = { "50", "500" };

    for (int i = 0; i < 2; ++i)
    {
        const auto box = labelBox (i);
        drawCentredText (g, texts[i], box.getX(), box.getY(), box.getWidth(), box.getHeight(), fontHeight);
    }
}

//==============================================================================
FdrDisplay::FdrDisplay()
{
    curveLayer.setRanges (0.0f, 1.16f, 20.0f, 22387.21f);
    curveLayer.recalculate();
    curveLayer.centred = false;
    // Not negated, so a slope of 0 lies at the top and larger slopes run downwards. In a plot 116
    // pixels high a slope of 1 lands in row 100 + 1 + 1 = 102.
    curveLayer.negated = false;
    curveLayer.yOffset = 1.0f;
    curveLayer.interpolationMode = 4;
    curveLayer.interpolate = true;
    curveLayer.resetLayout();

    plot.addLayer (&curveLayer);
    plot.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (plot);

    setBufferedToImage (false);
}

FdrDisplay::~FdrDisplay() = default;

void FdrDisplay::resized()
{
    const float s = scale;
    plotArea = { (float) UiScale::truncPxPlusHalf (22.0f, s),
                 (float) UiScale::truncPxPlusHalf (6.0f, s),
                 (float) juce::jmax (0, getWidth() - UiScale::truncPxPlusHalf (25.0f, s)),
                 (float) juce::jmax (0, getHeight() - UiScale::truncPxPlusHalf (15.0f, s)) };

    curveLayer.setLine (true, (float) UiScale::truncPxPlusHalf (2.2f, s), curveColour);
    plot.setBounds (enclosing (plotArea));
    curveLayer.repaint();
}

void FdrDisplay::drawLabel (juce::Graphics& g,
                            const juce::String& text,
                            int x,
                            int y,
                            int w,
                            int h,
                            juce::Justification justification,
                            juce::Colour colour,
                            float fontHeight)
{
    g.setFont (makeRegularFont (fontHeight));
    g.setColour (colour);
    g.drawText (text, juce::Rectangle<float> ((float) x, (float) y, (float) w, (float) h), justification, true);
}

juce::String FdrDisplay::frequencyLabelText (int index)
{
    const float hz = frequencyLabelHz[juce::jlimit (0, 2, index)];
    if (index == 0)
        return juce::String ((int) hz);
    // Adding 0.5 before the cast rounds to whole kilohertz: 10000 Hz gives 10.5 and the text 10k.
    return juce::String ((int) (hz / 1000.0f + 0.5f)) + "k";
}

juce::Rectangle<int> FdrDisplay::frequencyLabelBox (int index) const
{
    const float s = scale;
    index = juce::jlimit (0, 2, index);
    // The constants are log10(20) and the width of the axis in decades, log10(22387.21 / 20), so
    // they must change together with the layer's frequency range. For 1000 Hz the fraction is (3 -
    // 1.30103) / 3.0489697, about 0.557.
    const float fraction = (std::log10 (frequencyLabelHz[index]) - 1.30103f) / 3.0489697f;
    const int c = curveLabelColumn (plotArea.getWidth(), fraction);
    // The first label uses a smaller shift than half its box, which moves it slightly to the
    // right.
    const int shift = index == 0 ? UiScale::truncPxPlusHalf (19.0f, s) : UiScale::truncPxPlusHalf (20.0f, s);
    return { (int) plotArea.getX() + c - shift,
             (int) plotArea.getBottom() - UiScale::truncPxPlusHalf (10.0f, s),
             UiScale::truncPxPlusHalf (40.0f, s),
             UiScale::truncPxPlusHalf (20.0f, s) };
}

juce::Rectangle<int> FdrDisplay::ratioLabelBox (int index) const
{
    const float s = scale;
    // Tops are measured from the pad's own top edge, not from the plot area, so the rows keep
    // their distance when the pad's height changes.
    const float tops[3] = { 1.0f, 15.0f, 29.0f };
    return { (int) plotArea.getX() - UiScale::truncPxPlusHalf (16.0f, s),
             UiScale::truncPxPlusHalf (tops[juce::jlimit (0, 2, index)], s),
             UiScale::truncPxPlusHalf (40.0f, s),
             UiScale::truncPxPlusHalf (20.0f, s) };
}

void FdrDisplay::paint (juce::Graphics& g)
{
    const float fontHeight = 15.0f * scale;

    for (int i = 0; i < 3; ++i)
    {
        const auto box = frequencyLabelBox (i);
        drawLabel (g,
                   frequencyLabelText (i),
                   box.getX(),
                   box.getY(),
                   box.getWidth(),
                   box.getHeight(),
                   juce::Justification::centred,
                   juce::Colour (0xffffffff),
                   fontHeight);
    }

    const char* const ratios[3] = { "1:1", "2:1", "7:1" };
    for (int i = 0; i < 3; ++i)
    {
        const auto box = ratioLabelBox (i);
        drawLabel (g,
                   ratios[i],
                   box.getX(),
                   box.getY(),
                   box.getWidth(),
                   box.getHeight(),
                   juce::Justification::left,
                   juce::Colour (0xccffffff),
                   fontHeight);
    }
}
