/*
 * Builds the page for drag mode, sensitivity and mouse-wheel direction, and draws the mouse
 * picture that doubles as a toggle. The picture's path is built once in fixed units and fitted to
 * the button on each paint, so it needs no rebuilding when the scale changes. The controls report
 * to the dialog, which keeps the picture and the invert checkbox opposite to each other.
 */
#include "overlays/SettingsSlidersPage.h"

#include "controls/SharedFonts.h"
#include "overlays/SettingsOverlay.h"

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

/** An arc of the circle (cx, cy, r) joined to the current point; angles from
    12 o'clock, clockwise on screen. */
void arcTo (juce::Path& p, float cx, float cy, float r, float from, float to)
{
    // The final false continues the current sub-path, with a straight line to the arc's start if
    // the two differ. When from is greater than to, the arc runs anticlockwise.
    p.addCentredArc (cx, cy, r, r, 0.0f, from, to, false);
}
} // namespace

//==============================================================================
MouseToggleButton::MouseToggleButton() : mousePath (makeMousePath()) {}

MouseToggleButton::~MouseToggleButton() = default;

// The units are arbitrary, since painting rescales the path; only proportions matter. The shape
// spans x = 0.36 to 254.36 and y = 0 to 474.73, the lowest point being 347.73 + 127.
juce::Path MouseToggleButton::makeMousePath()
{
    juce::Path p;

    // Outline with the cable, clockwise.
    p.startNewSubPath (0.36f, 134.36f);
    // Starts at 9 o'clock, which is 60.36 - 60 = 0.36 and so meets the starting point, and ends at
    // 12 o'clock, at (60.36, 74.36).
    arcTo (p, 60.36f, 134.36f, 60.0f, 1.5f * pi, 2.0f * pi);
    p.lineTo (117.7f, 74.36f);
    p.lineTo (117.7f, 40.0f);
    arcTo (p, 157.7f, 40.0f, 40.0f, 1.5f * pi, 2.0f * pi);
    p.lineTo (183.0f, 0.0f);
    arcTo (p, 183.0f, 10.0f, 10.0f, 0.0f, pi);
    p.lineTo (157.7f, 20.0f);
    // The inner edge of the cable's bend shares its centre with the outer one; radii 40 and 20
    // make the cable 20 units thick.
    arcTo (p, 157.7f, 40.0f, 20.0f, 2.0f * pi, 1.5f * pi);
    p.lineTo (137.7f, 74.36f);
    p.lineTo (194.36f, 74.36f);
    arcTo (p, 194.36f, 134.36f, 60.0f, 0.0f, 0.5f * pi);
    p.lineTo (254.36f, 347.73f);
    arcTo (p, 127.36f, 347.73f, 127.0f, 0.5f * pi, 1.5f * pi);
    p.closeSubPath();

    // The holes run the other way round.
    // Wheel.
    p.startNewSubPath (116.36f, 134.36f);
    p.lineTo (116.36f, 177.36f);
    arcTo (p, 122.36f, 177.36f, 6.0f, 1.5f * pi, pi);
    p.lineTo (132.36f, 183.36f);
    arcTo (p, 132.36f, 177.36f, 6.0f, pi, 0.5f * pi);
    p.lineTo (138.36f, 134.36f);
    arcTo (p, 132.36f, 134.36f, 6.0f, 0.5f * pi, 0.0f);
    p.lineTo (122.36f, 128.36f);
    arcTo (p, 122.36f, 134.36f, 6.0f, 2.0f * pi, 1.5f * pi);
    p.closeSubPath();

    // Left button, notched around the wheel.
    p.startNewSubPath (117.36f, 94.36f);
    p.lineTo (60.36f, 94.36f);
    arcTo (p, 60.36f, 134.36f, 40.0f, 2.0f * pi, 1.5f * pi);
    p.lineTo (20.36f, 214.36f);
    p.lineTo (117.36f, 214.36f);
    p.lineTo (117.36f, 193.36f);
    // The notch stays 10 units clear of the wheel: its edge at 106.36 against the wheel's 116.36,
    // and its ends at 118.36 and 193.36 against 128.36 and 183.36.
    p.lineTo (106.36f, 193.36f);
    p.lineTo (106.36f, 118.36f);
    p.lineTo (117.36f, 118.36f);
    p.closeSubPath();

    // Lower body.
    p.startNewSubPath (20.36f, 234.36f);
    p.lineTo (20.36f, 347.73f);
    // Same centre as the outline's bottom arc, with radius 107 instead of 127, which leaves a wall
    // 20 units thick.
    arcTo (p, 127.36f, 347.73f, 107.0f, 1.5f * pi, 0.5f * pi);
    p.lineTo (234.36f, 234.36f);
    p.closeSubPath();

    // Right button, the mirror of the left one.
    p.startNewSubPath (234.36f, 134.36f);
    arcTo (p, 194.36f, 134.36f, 40.0f, 0.5f * pi, 0.0f);
    p.lineTo (137.36f, 94.36f);
    p.lineTo (137.36f, 118.36f);
    p.lineTo (148.36f, 118.36f);
    p.lineTo (148.36f, 193.36f);
    p.lineTo (137.36f, 193.36f);
    p.lineTo (137.36f, 214.36f);
    p.lineTo (234.36f, 214.36f);
    p.closeSubPath();

    // The clockwise outline counts 1 and an anticlockwise hole takes 1 away, so holes come to 0
    // and stay empty. A hole drawn clockwise would count 2 and be filled.
    p.setUsingNonZeroWinding (true);
    return p;
}

void MouseToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    const int w = getWidth();
    const int h = getHeight();
    g.setFont (makeRegularFont ((float) (h / 4)));

    const bool on = getToggleState();
    const juce::String left (on ? "Continuous" : "Stepped");
    const juce::String right (on ? "Stepped" : "Continuous");

    auto labels = [&] (int baseline)
    {
        // The left text ends at 30% of the width and the right one starts at 70%, leaving the
        // middle to the mouse.
        g.drawSingleLineText (left, (int) (0.3f * (float) w), baseline, juce::Justification::right);
        g.drawSingleLineText (right, (int) (0.7f * (float) w), baseline, juce::Justification::left);
    };

    // A white copy one pixel higher, drawn first, gives the black text a light upper edge.
    g.setColour (juce::Colours::white);
    labels (h / 3 - 1);
    g.setColour (juce::Colours::black);
    labels (h / 3);

    const juce::Rectangle<float> area (
        (float) (int) (0.2f * (float) w), 0.0f, (float) (int) (0.6f * (float) w), (float) h);
    g.setColour (juce::Colour (0xff202020));
    // The fit keeps the proportions. In a button of 192 by 56 the height decides: 56 / 474.73
    // makes the mouse about 30 pixels wide, centred between the labels.
    g.fillPath (mousePath, mousePath.getTransformToScaleToFit (area, true));
}

//==============================================================================
SettingsSlidersPage::SettingsSlidersPage (SettingsOverlay& owner) : SettingsPage (owner)
{
    addHeading (sliderModeLabel, "Continuous Drag");

    for (auto* toggle : { &linearToggle, &velocityToggle })
    {
        toggle->setLookAndFeel (&dialog.overlayLookAndFeel);
        // In a shared group, switching one toggle on switches the other off. The non-zero id is
        // also what buttonClicked() tests to ignore the click of the one going off.
        toggle->setRadioGroupId (1);
        toggle->addListener (&dialog);
        addAndMakeVisible (*toggle);
    }

    linearToggle.setTooltip ("Linear: Control movement proportional to mouse movement.");
    velocityToggle.setTooltip ("Velocity: Control movement depends on mouse speed.");

    addHeading (sensitivityLabel, "Drag Sensitivity");
    makeValueSlider (sensitivitySlider, 200.0, 100.0, "%", dialog.overlayLookAndFeel);
    sensitivitySlider.setTooltip ("Linear mode mouse sensivity.");
    sensitivitySlider.addListener (&dialog);
    addAndMakeVisible (sensitivitySlider);

    addHeading (mouseConfigLabel, "Mouse Configuration");
    mousePicture.setLookAndFeel (&dialog.overlayLookAndFeel);
    mousePicture.setRepaintsOnMouseActivity (true);
    mousePicture.addListener (&dialog);
    addAndMakeVisible (mousePicture);

    invertToggle.setLookAndFeel (&dialog.checkboxLookAndFeel);
    invertToggle.addListener (&dialog);
    addAndMakeVisible (invertToggle);
}

SettingsSlidersPage::~SettingsSlidersPage() = default;

void SettingsSlidersPage::layOut (int w, int)
{
    // Rows start at multiples of the truncated height, so they stay evenly spaced: at scale 1 the
    // fifth step is 5 * 34 = 170.
    const int r = truncPx (34.5f);
    const int h = truncPx (22.5f);

    sliderModeLabel.setBounds (0, 0, w, h);
    velocityToggle.setBounds (0, r, truncPx (110.5f), h);
    // Starts where velocityToggle ends, so that one must be placed first.
    linearToggle.setBounds (velocityToggle.getRight(), r, truncPx (64.5f), h);
    sensitivityLabel.setBounds (0, 2 * r, w, h);
    sensitivitySlider.setBounds (0, 3 * r, truncPx (60.5f), truncPx (18.5f));
    // The text box has its own pixel size, so it is set again on each layout to follow the scale.
    sensitivitySlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, truncPx (50.5f), truncPx (18.5f));
    mouseConfigLabel.setBounds (0, 4 * r, w, h);
    invertToggle.setBounds (0, 5 * r, w, h);
    mousePicture.setBounds (0, 6 * r, w / 2 + truncPx (30.5f), truncPx (56.5f));
}
