// Every control of the editor drawn by its look at the three UI scales, saved
// as PNG files in the test-artefacts folder for people to look at (not compared).

#include "lookandfeel/LooksTestSupport.h"

#include "controls/BetterSlider.h"
#include "controls/RotaryVUSlider.h"
#include "processor/ParameterTable.h"

using namespace looktest;

namespace
{
using juce::Colour;
using Index = ParameterTable::Index;

/** A dark panel holding one of each control with the editor's looks. */
struct ControlsPanel : juce::Component
{
    explicit ControlsPanel (float scaleToUse) : s (scaleToUse)
    {
        // The looks get the panel's scale before they are attached below, so no control is laid
        // out through a look that is still at its default scale.
        for (auto* lf :
             std::initializer_list<juce::ScalableLookAndFeel*> { &custom, &small, &big, &readoutLook, &naked })
            lf->scale = s;

        // At scale 1.25 the size is 587.5 by 287.5 before rounding and becomes 588 by 288.
        // Coordinates handed to place() stay unscaled, because it applies px() itself.
        setSize (px (470), px (230));

        knob (threshold, custom, Index::thresholdParam, 10, 10, 70, 92);
        knob (attack, small, Index::attackParam, 90, 20, 56, 82);
        knob (bar, custom, Index::dryWetParam, 160, 70, 70, 22);
        // Must follow knob(), which has just made the slider rotary with its text box below. These
        // two calls replace both settings, and the box gets the slider's full 70 by 22, scaled
        // with px() like the bounds.
        bar.setSliderStyle (juce::Slider::LinearBar);
        bar.setTextBoxStyle (juce::Slider::TextBoxLeft, false, px (70), px (22));

        meter.setLookAndFeel (&custom);
        meter.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        meter.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        meter.setScale (s);
        meter.addAndMakeVisible (meter.ruler);
        // The meter has no parameter attached here, so its position is given by hand, without
        // telling listeners.
        meter.setValue (0.55, juce::dontSendNotification);
        place (meter, 160, 0, 70, 70);
        meter.levelStart = 0.3f;
        meter.levelEnd = 0.8f;
        // Runs after both level ends are written and the meter has its bounds, so nothing it could
        // read changes afterwards.
        meter.updateLevelArc();

        readout.setLookAndFeel (&readoutLook);
        // Set on the button itself, so the button's findColour() returns this blue ahead of the
        // look's own entry.
        readout.setColour (juce::TextButton::textColourOnId, Colour (0xff0582ff));
        place (readout, 250, 10, 60, 22);

        combo.setLookAndFeel (&custom);
        combo.addItemList ({ "Eco", "Precise", "Insane", "Live" }, 1);
        // The ids count up from 1, since JUCE keeps 0 for "nothing selected", so id 2 is
        // "Precise".
        combo.setSelectedId (2, juce::dontSendNotification);
        place (combo, 250, 45, 80, 21);

        for (auto* c : { &thresholdCaption, &ready, &estimate })
            c->setLookAndFeel (&naked);
        thresholdCaption.setColour (juce::Label::textColourId, Colour (0xffd0d0d0));
        thresholdCaption.setJustificationType (juce::Justification::centred);
        ready.setJustificationType (juce::Justification::centredLeft);
        place (thresholdCaption, 10, 105, 70, 18);
        place (estimate, 340, 10, 70, 50);
        place (ready, 340, 65, 70, 18);

        for (auto* b : { &released, &pressed })
            b->setLookAndFeel (&custom);
        place (released, 10, 135, 56, 26);
        place (pressed, 75, 135, 56, 26);
        // place() makes the button visible, and a JUCE button then works out its state afresh from
        // the mouse. A down state forced before that would be lost.
        pressed.setState (juce::Button::buttonDown);

        for (auto* t : { &stereo, &mono, &link })
            t->setLookAndFeel (&custom);
        // The toggles show three states side by side: on, off, and on but disabled.
        stereo.setToggleState (true, juce::dontSendNotification);
        link.setToggleState (true, juce::dontSendNotification);
        link.setEnabled (false);
        place (stereo, 140, 135, 56, 26);
        place (mono, 205, 135, 56, 26);
        place (link, 270, 135, 56, 26);

        for (auto* t : { &delta, &bypass })
            t->setLookAndFeel (&big);
        delta.setToggleState (true, juce::dontSendNotification);
        place (delta, 10, 170, 56, 49);
        place (bypass, 75, 170, 56, 49);
    }

    ~ControlsPanel() override
    {
        // Detaches the looks while they still exist. Only direct children are visited, which
        // covers every control that was given a look above; the rulers sit inside their sliders
        // and were given none.
        for (auto* c : getChildren())
            c->setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override { g.fillAll (Colour (0xff2a2d31)); }

    // Rounds to the nearest pixel, separately for position and size: an item at y 45 and 21 high
    // lands at 56 and is 26 high at scale 1.25.
    int px (int n) const { return juce::roundToInt ((float) n * s); }

    void place (juce::Component& c, int x, int y, int w, int h)
    {
        addAndMakeVisible (c);
        c.setBounds (px (x), px (y), px (w), px (h));
    }

    // Style, text box, scale, ruler and parameter are set before place() gives the bounds, so the
    // slider's first real layout already has them. The bar overrides some of these settings
    // afterwards.
    void knob (BetterSlider& k, juce::LookAndFeel& lf, Index index, int x, int y, int w, int h)
    {
        k.setLookAndFeel (&lf);
        k.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        k.setTextBoxStyle (juce::Slider::TextBoxBelow, false, UiScale::truncPx (50.5f, s), UiScale::truncPx (20.5f, s));
        k.setScale (s);
        k.addAndMakeVisible (k.ruler);
        k.attachParameter (&params->getParam (index), index);
        place (k, x, y, w, h);
    }

    float s;
    // Declared ahead of the sliders attached to its parameters, and so destroyed after them, as
    // members go in reverse order. The looks below also outlive the controls this way.
    std::unique_ptr<ParamManager> params = ParameterTable::createParameterList();

    LookAndFeelCustom custom;
    LookAndFeelSmallSlider small;
    LookAndFeelBigButton big;
    LookAndFeelCustom3 readoutLook;
    LookAndFeelNakedButton naked;

    BetterSlider threshold, attack, bar;
    RotaryVUSlider meter;
    juce::TextButton readout { "-3.5 dB" };
    juce::ComboBox combo;
    juce::Label thresholdCaption { {}, "THRESHOLD" }, ready { {}, "READY" }, estimate { {}, "EQUAL\nLOUD.\nESTIMATE" };
    juce::TextButton released { "RESET" }, pressed { "RESET" };
    juce::ToggleButton stereo { "STEREO" }, mono { "MONO" }, link { "LINK" };
    juce::ToggleButton delta { "DELTA" }, bypass { "EQUAL\nLOUD.\nBYPASS" };
};

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class LooksPicturesTest : public LooksTest
{
};
} // namespace

TEST_F (LooksPicturesTest, EveryControlAtTheThreeScales)
{
    for (float scale : { 1.0f, 1.25f, 1.5f })
    {
        // A new panel is built for each scale, because the constructor is where the scale reaches
        // the looks and the bounds.
        ControlsPanel panel (scale);
        const auto name = "controls-" + juce::String (juce::roundToInt (scale * 100.0f));
        guitest::saveArtefact (guitest::snapshot (panel), name);
        // The name is passed on without an extension, while the file is looked up with ".png".
        // EXPECT lets the remaining scales be drawn when one file is absent.
        EXPECT_TRUE (guitest::artefactsFolder().getChildFile (name + ".png").existsAsFile()) << name;
    }
}

TEST_F (LooksPicturesTest, ComboBoxMenuAtTheThreeScales)
{
    struct Item
    {
        const char* text;
        bool separator, ticked, highlighted;
    };
    // One row per state: plain, ticked, highlighted, a separator, then a plain item below the
    // separator.
    const Item items[] = { { "Eco", false, false, false },
                           { "Precise", false, true, false },
                           { "Insane", false, false, true },
                           { "", true, false, false },
                           { "Live", false, false, false } };

    for (float scale : { 1.0f, 1.25f, 1.5f })
    {
        LookAndFeelCustom lf;
        lf.scale = scale;

        int width = 0, height = 0;
        std::vector<int> heights;
        // The menu is measured before it is drawn, because the image needs its final size: the
        // widest item gives the width and the sum of the heights gives the height. At scale 1.0
        // that is four items of 21 and a separator of 10, so 94.
        for (const auto& item : items)
        {
            int w = 0, h = 0;
            lf.getIdealPopupMenuItemSize (item.text, item.separator, 0, w, h);
            width = juce::jmax (width, w);
            heights.push_back (h);
            height += h;
        }

        const auto image = guitest::drawn (width,
                                           height,
                                           [&] (juce::Graphics& g)
                                           {
                                               lf.drawPopupMenuBackground (g, width, height);
                                               int y = 0;
                                               for (size_t i = 0; i < std::size (items); ++i)
                                               {
                                                   const auto& item = items[i];
                                                   // The highlighted flag goes in before the ticked
                                                   // one, the reverse of their order in Item. The fixed
                                                   // true and false mean active and without a submenu;
                                                   // shortcut text, icon and text colour are left
                                                   // empty.
                                                   lf.drawPopupMenuItem (g,
                                                                         { 0, y, width, heights[i] },
                                                                         item.separator,
                                                                         true,
                                                                         item.highlighted,
                                                                         item.ticked,
                                                                         false,
                                                                         item.text,
                                                                         {},
                                                                         nullptr,
                                                                         nullptr);
                                                   // Uses the measured heights again, so at scale 1.0
                                                   // the rows start at 0, 21, 42, 63 and 73.
                                                   y += heights[i];
                                               }
                                           });

        const auto name = "combo-menu-" + juce::String (juce::roundToInt (scale * 100.0f));
        guitest::saveArtefact (image, name);
        EXPECT_TRUE (guitest::artefactsFolder().getChildFile (name + ".png").existsAsFile()) << name;
    }
}
