// Pictures of the widgets at the three UI scales, kept in the test-artefacts
// folder for people to look at (not compared). Sizes are the editor's.

#include "controls/CurveDisplays.h"
#include "controls/LEDComponent.h"
#include "controls/ReductionMeter.h"
#include "controls/StereoSensitivityDisplay.h"
#include "controls/WidgetTestSupport.h"

#include <cmath>

namespace
{
using widgettest::scales;
const juce::Colour backdrop (0xff2a2d31);

using widgettest::scaled;

// The scale as a file name suffix: 1.25 becomes "125".
juce::String percent (float s) { return juce::String (juce::roundToInt (s * 100.0f)); }

/** A side-chain high-pass response in dB over the editor's 90 low-relax points. */
struct LowRelaxCurve
{
    LowRelaxCurve()
    {
        // Forty points per decade, from 10 Hz to about 1679 Hz. The fourth power gives a slope of
        // 12 dB per octave: about -3 dB at 120 Hz and -43.2 dB at 10 Hz. The frequency is never 0,
        // so the logarithm stays finite.
        for (int k = 0; k < 90; ++k)
        {
            hz[k] = 10.0 * std::pow (10.0, k / 40.0);
            const double ratio = hz[k] / 120.0;
            db[k] = 10.0 * std::log10 (std::pow (ratio, 4.0) / (1.0 + std::pow (ratio, 4.0)));
        }
    }
    double hz[90], db[90];
};

/** A frequency-dependent ratio rising from 2:1 to 4:1 over the editor's 123 points, as slopes. */
struct FdrCurve
{
    FdrCurve()
    {
        // Points run from about 20 Hz to 22.4 kHz, 40 per decade. The ratio is 3 at 800 Hz and
        // nears 2 far below and 4 far above; 1 - 1 / ratio turns that into a slope of 0.667,
        // between the limits 0.5 and 0.75.
        for (int k = 0; k < 123; ++k)
        {
            hz[k] = std::pow (10.0, 1.3 + k / 40.0);
            const double ratio = 2.0 + 2.0 / (1.0 + std::pow (800.0 / hz[k], 2.0));
            slope[k] = 1.0 - 1.0 / ratio;
        }
    }
    double hz[123], slope[123];
};

class WidgetArtefactsTest : public guitest::GuiTest
{
};
} // namespace

TEST_F (WidgetArtefactsTest, MeterInBothModes)
{
    for (float s : scales)
    {
        for (int mode : { 0, 1 })
        {
            ReductionMeterDisplay d;
            d.setScale (s);
            // At 1.25 the exact size is 102.5 x 356.25, which scaled turns into 103 x 356.
            d.setBounds (0, 0, scaled (82.0f, s), scaled (285.0f, s));
            d.makeupDb = 6.0f;
            d.dryMixDb = -60.0f;
            d.outGainDb = -2.0f;
            d.rangeIndex = 3;
            d.setMode (mode, false);
            // Levels are written straight into the meter, so the picture shows fixed readings
            // without any audio running.
            d.meter.level = 5.5f;
            d.meter.holdLow = 1.5f;
            d.meter.holdHigh = 8.0f;
            d.meter.maxGrDb = 12.0f;
            d.meter.showMaxGr = true;
            d.meter.hintHover = -1;

            const auto image = guitest::snapshot (d, backdrop);
            const auto name = juce::String ("meter_") + (mode == 0 ? "gainReduction_" : "totalGain_") + percent (s);
            guitest::saveArtefact (image, name);
            // Tests that the file exists, not what it shows; one such name is
            // "meter_totalGain_125.png".
            EXPECT_TRUE (guitest::artefactsFolder().getChildFile (name + ".png").existsAsFile());
        }
    }
}

TEST_F (WidgetArtefactsTest, CurveAndStereoDisplays)
{
    // Static, so the curves are computed once and shared by the three scales.
    static const LowRelaxCurve lowRelax;
    static const FdrCurve fdr;

    for (float s : scales)
    {
        LowRelaxDisplay low;
        low.setScale (s);
        low.setBounds (0, 0, scaled (99.0f, s), scaled (48.0f, s));
        // The count must not exceed the arrays of LowRelaxCurve, which hold 90 values.
        low.curveLayer.setCurveData (lowRelax.hz, lowRelax.db, 90);
        guitest::saveArtefact (guitest::snapshot (low, backdrop), "lowRelaxDisplay_" + percent (s));

        FdrDisplay f;
        f.setScale (s);
        f.setBounds (0, 0, scaled (269.0f, s), scaled (58.0f, s));
        f.curveLayer.setCurveData (fdr.hz, fdr.slope, 123);
        guitest::saveArtefact (guitest::snapshot (f, backdrop), "fdrDisplay_" + percent (s));

        StereoSensitivityDisplay stereo;
        stereo.setScale (s);
        stereo.setBounds (0, 0, scaled (99.0f, s), scaled (48.0f, s));
        int column = 0;
        // Pairs with ys by index: left glyph alone, mostly left, centre alone, all three, mostly
        // right, right alone. The strip width and the loop bound both rely on six entries.
        const float xs[] = { 0.0f, 0.25f, 0.5f, 0.5f, 0.75f, 1.0f };
        const float ys[] = { 0.5f, 0.5f, 0.0f, 1.0f, 0.5f, 0.5f };
        auto strip = guitest::blankImage (stereo.getWidth() * 6, stereo.getHeight(), backdrop);
        {
            // The inner scope ends the drawing context before the strip is saved.
            juce::Graphics g (strip);
            for (int i = 0; i < 6; ++i)
            {
                stereo.valueX = xs[i];
                stereo.valueY = ys[i];
                g.drawImageAt (guitest::snapshot (stereo, backdrop), column, 0);
                // At 1.25 the display is 124 pixels wide, so the columns start at 0, 124 and so on
                // up to 620.
                column += stereo.getWidth();
            }
        }
        guitest::saveArtefact (strip, "stereoSensitivityDisplay_" + percent (s));
        EXPECT_TRUE (guitest::artefactsFolder()
                         .getChildFile ("stereoSensitivityDisplay_" + percent (s) + ".png")
                         .existsAsFile());
    }
}

TEST_F (WidgetArtefactsTest, Lamps)
{
    for (float s : scales)
    {
        // The size comes from the component itself and not from scaled, so one square lamp exactly
        // fills a cell of the row.
        const int f = LEDComponent::frameSizeFor (s);
        auto row = guitest::blankImage (f * 7, f, backdrop);
        {
            juce::Graphics g (row);
            LEDComponent led;
            led.setScale (s);
            led.setBounds (0, 0, f, f);
            led.setVisible (true);

            // Unlit, the five colours, and blue at half level.
            const float levels[] = { 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f };
            const int colours[] = { 0, 0, 1, 2, 3, 4, 0 };
            for (int i = 0; i < 7; ++i)
            {
                // One lamp is reused, so level and colour must both be set before the snapshot;
                // cell i starts at i * f.
                led.level = levels[i];
                led.colourIndex = colours[i];
                g.drawImageAt (guitest::snapshot (led, backdrop), i * f, 0);
            }
        }
        guitest::saveArtefact (row, "leds_" + percent (s));
        EXPECT_TRUE (guitest::artefactsFolder().getChildFile ("leds_" + percent (s) + ".png").existsAsFile());
    }
}
