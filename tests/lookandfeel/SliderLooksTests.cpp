/*
 * Checks how the custom looks draw sliders and build their value boxes. Labels made by
 * createSliderTextBox() are compared with tables by scale and style, while live sliders are used
 * to open the box's editor and to send it a wheel event. The painting tests call the look's draw
 * methods directly and compare the recorded fills or the whole picture with what is expected. A
 * look given to a slider is declared before it and taken off again at the end of the row, so it
 * outlives its use.
 */
#include "lookandfeel/LooksTestSupport.h"

#include "controls/BetterSlider.h"
#include "processor/ParameterTable.h"

using namespace looktest;

namespace
{
using juce::Colour;
namespace Colours = juce::Colours;

class SliderLooksTest : public LooksTest
{
};
} // namespace

TEST_F (SliderLooksTest, ValueBoxSizeFontAndColoursByScaleAndStyle)
{
    struct Size
    {
        float scale;
        int w, h;
    };
    // The box is 50 x 20 times the scale, rounded to whole pixels with the half going up: 50 x
    // 1.25 = 62.5 gives 63.
    const Size sizes[] = { { 1.0f, 50, 20 }, { 1.25f, 63, 25 }, { 1.5f, 75, 30 }, { 1.3f, 65, 26 } };

    struct Style
    {
        juce::Slider::SliderStyle style;
        juce::uint32 background, editingBackground;
    };
    // Of these styles the horizontal bar alone has a see-through label, and its editor is white at
    // alpha 0xb3, about 70 per cent. The other two are solid white in both states.
    const Style styles[] = {
        { juce::Slider::LinearBar, 0x00000000, 0xb3ffffff },
        { juce::Slider::LinearBarVertical, 0xffffffff, 0xffffffff },
        { juce::Slider::RotaryHorizontalVerticalDrag, 0xffffffff, 0xffffffff },
    };

    for (const auto& size : sizes)
    {
        for (const auto& style : styles)
        {
            LookAndFeelCustom lf;
            lf.scale = size.scale;

            juce::Slider slider;
            slider.setSliderStyle (style.style);
            slider.setLookAndFeel (&lf);
            const auto where = juce::String (size.scale) + " style " + juce::String ((int) style.style);

            // The caller owns the returned label. Declared after the slider and the look, it is
            // destroyed before them.
            std::unique_ptr<juce::Label> box (lf.createSliderTextBox (slider));
            EXPECT_EQ (box->getWidth(), size.w) << where;
            EXPECT_EQ (box->getHeight(), size.h) << where;
            EXPECT_TRUE (fontIs (box->getFont(), fonts->regular, 14.0f * size.scale)) << where;
            EXPECT_EQ (box->getJustificationType(), juce::Justification::centred);

            // White text from the label colour, not the black text-box text colour.
            EXPECT_EQ (box->findColour (juce::Label::textColourId), Colours::white) << where;
            EXPECT_EQ (box->findColour (juce::Label::backgroundColourId).getARGB(), style.background) << where;
            EXPECT_EQ (box->findColour (juce::Label::outlineColourId), Colour (0xb2808080)) << where;
            EXPECT_EQ (box->findColour (juce::TextEditor::textColourId), Colours::black) << where;
            EXPECT_EQ (box->findColour (juce::TextEditor::backgroundColourId).getARGB(), style.editingBackground)
                << where;
            // isColourSpecified() asks the label itself and not its look, so the label must leave
            // the selection colour unset.
            EXPECT_FALSE (box->isColourSpecified (juce::TextEditor::highlightColourId)) << where;
            slider.setLookAndFeel (nullptr);
        }
    }
}

TEST_F (SliderLooksTest, EditedBarValueBoxShowsBlackTextOnItsEditingBackground)
{
    struct Row
    {
        juce::Slider::SliderStyle style;
        Colour editingBackground;
    };
    const Row rows[] = { { juce::Slider::LinearBar, Colour (0xb3ffffff) },
                         { juce::Slider::LinearBarVertical, Colours::white } };

    for (const auto& row : rows)
    {
        LookAndFeelCustom lf;
        juce::Slider slider (row.style, juce::Slider::TextBoxLeft);
        slider.setLookAndFeel (&lf);
        slider.setRange (0.0, 1.0);
        slider.setValue (0.5);
        slider.setBounds (0, 0, 90, 24);

        slider.showTextBox();
        auto* box = dynamic_cast<juce::Label*> (slider.getChildComponent (0));
        ASSERT_NE (box, nullptr);
        auto* editor = box->getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);

        EXPECT_EQ (editor->findColour (juce::TextEditor::textColourId), Colours::black);
        const auto image = guitest::snapshot (*editor, Colours::black);
        // Over black a translucent background shows up in the result: white at alpha 0xb3 gives a
        // grey of about 0xb3, while solid white stays white.
        const auto expected = Colours::black.overlaidWith (row.editingBackground);
        EXPECT_TRUE (guitest::near (image.getPixelAt (2, editor->getHeight() / 2), expected))
            << guitest::describe (image.getPixelAt (2, editor->getHeight() / 2));
        EXPECT_TRUE (guitest::near (image.getPixelAt (0, 0), expected)) << "no outline";

        // Passing true discards the edit. The editor is closed while the slider still has its
        // look.
        slider.hideTextBox (true);
        slider.setLookAndFeel (nullptr);
    }
}

TEST_F (SliderLooksTest, WheelOverTheValueBoxReachesTheSlider)
{
    auto params = ParameterTable::createParameterList();
    auto& ratio = params->getParam (ParameterTable::ratioParam);

    LookAndFeelCustom custom;
    juce::LookAndFeel_V4 stock;

    struct Row
    {
        const char* name;
        juce::LookAndFeel* look;
        bool moves;
    };
    // The stock row is the contrast: JUCE's own slider label swallows wheel events, so the
    // movement in the first row has to come from the label the custom look builds.
    const Row rows[] = { { "custom", &custom, true }, { "stock slider label", &stock, false } };

    for (const auto& row : rows)
    {
        BetterSlider slider;
        slider.setLookAndFeel (row.look);
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 20);
        slider.attachParameter (&ratio, ParameterTable::ratioParam);
        slider.setBounds (0, 0, 70, 92);

        // Fetched after the look and the styles are set, because the slider builds a new label on
        // such changes and an earlier pointer would dangle.
        auto* box = dynamic_cast<juce::Label*> (slider.getChildComponent (0));
        ASSERT_NE (box, nullptr) << row.name;

        const double before = slider.getValue();
        box->mouseWheelMove (guitest::mouseEvent (*box, { 10.0f, 10.0f }, {}, { 10.0f, 10.0f }), guitest::wheel (1.0f));
        EXPECT_EQ (slider.getValue() != before, row.moves) << row.name;

        slider.setLookAndFeel (nullptr);
    }
}

TEST_F (SliderLooksTest, BarSlidersShowOnlyTheirBackground)
{
    LookAndFeelSmallSlider lf;

    for (auto style : { juce::Slider::LinearBar, juce::Slider::LinearBarVertical, juce::Slider::LinearHorizontal })
    {
        juce::Slider slider (style, juce::Slider::NoTextBox);
        slider.setBounds (0, 0, 100, 30);
        slider.setColour (juce::Slider::backgroundColourId, Colour (0xff203040));

        // The position is halfway between 0 and 100, so a bar that drew its value would add a
        // second fill. The plain horizontal style does add fills, which shows that the recorder
        // catches a track and thumb when they are drawn.
        const auto rec = guitest::record (
            100,
            30,
            [&] (juce::Graphics& g) { lf.drawLinearSlider (g, 0, 0, 100, 30, 50.0f, 0.0f, 100.0f, style, slider); });

        ASSERT_FALSE (rec.fills.empty());
        EXPECT_EQ (rec.fills[0].colour, Colour (0xff203040));
        EXPECT_EQ (rec.fills[0].bounds, juce::Rectangle<float> (0, 0, 100, 30));
        if (style == juce::Slider::LinearHorizontal)
            EXPECT_GT (rec.fills.size(), 1u) << "track and thumb";
        else
            EXPECT_EQ (rec.fills.size(), 1u) << "bar " << (int) style;
    }
}

TEST_F (SliderLooksTest, KnobsComeFromTheKnobRendererWhateverTheRotaryAngles)
{
    std::vector<std::unique_ptr<LookAndFeelCustom>> looks;
    looks.push_back (std::make_unique<LookAndFeelCustom>());
    looks.push_back (std::make_unique<LookAndFeelSmallSlider>());
    looks.push_back (std::make_unique<LookAndFeelCustom3>());

    for (auto& lf : looks)
    {
        for (const auto& s : scales)
        {
            lf->scale = s.scale;

            juce::Slider slider;
            slider.setRange (0.0, 1.0);
            slider.setValue (0.3);
            slider.setRotaryParameters (0.0f, juce::MathConstants<float>::pi, true);

            // The position passed is 0.9 while the slider's value is 0.3. drawRotaryKnob()
            // receives neither this position nor the angles, so equal pixels mean that the look
            // ignores them and goes by the slider.
            const auto actual = guitest::drawn (80,
                                                100,
                                                [&] (juce::Graphics& g)
                                                { lf->drawRotarySlider (g, 5, 3, 70, 92, 0.9f, 0.0f, 3.14f, slider); });
            const auto expected = guitest::drawn (
                80, 100, [&] (juce::Graphics& g) { drawRotaryKnob (g, 5, 3, 70, 92, slider, s.scale); });
            EXPECT_EQ (differingPixels (actual, expected, 0), 0) << describe (s);

            // The radius stays 8 at each scale tested.
            EXPECT_EQ (lf->getSliderThumbRadius (slider), 8);
        }
    }
}
