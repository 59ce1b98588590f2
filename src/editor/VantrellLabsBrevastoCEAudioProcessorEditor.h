#pragma once

#include "controls/ComboSlider.h"
#include "controls/CurveDisplays.h"
#include "controls/LEDComponent.h"
#include "controls/ReductionMeter.h"
#include "controls/RotaryVUSlider.h"
#include "controls/StereoSensitivityDisplay.h"
#include "editor/ControlBinding.h"
#include "editor/VantrellLabsEditor.h"
#include "lookandfeel/LookAndFeelCustom.h"
#include "processor/VantrellLabsBrevastoCEAudioProcessor.h"

#include <array>
#include <vector>

/** The compressor's own editor: one page of knobs, switches, selectors, the
    gain-reduction meter, the three curve and XY displays and three lamps below
    the toolbar, bound to the 36 parameters and refreshed once per tick.

    Every control is declared once, as a row of the control table (see
    ControlBinding and ProductControls.cpp); the layout is a table of rectangles
    per scale (ProductLayout.cpp). The code is split by role: the table and its
    handlers, layout, the per-tick refresh, dim rules and help areas, menus. */
class VantrellLabsBrevastoCEAudioProcessorEditor :
    public VantrellLabsEditor,
    public XYSlider::Listener,
    public ProductDataIds
{
public:
    /** The page artwork below the toolbar, with the FDR display's frame on demand. */
    class Background : public ScalableComp
    {
    public:
        Background() = default;
        ~Background() override = default;

        void paint (juce::Graphics&) override;

        bool fdrFrameVisible = false;
    };

    /** The caption of one control; follows the control's bounds, alpha and visibility. */
    class ControlLabel : public juce::Label
    {
    public:
        ControlLabel() = default;
        ~ControlLabel() override = default;

        float scale = 1.0f;
        bool sideCaption = false;
        int margin = 10;
        juce::Component* control = nullptr;
    };

    static constexpr int numLowRelaxPoints = VantrellLabsBrevastoCEAudioProcessor::numKeyFilterPoints;
    static constexpr int numFdrPoints = VantrellLabsBrevastoCEAudioProcessor::numFdrPoints;

    explicit VantrellLabsBrevastoCEAudioProcessorEditor (VantrellLabsBrevastoCEAudioProcessor&);
    ~VantrellLabsBrevastoCEAudioProcessorEditor() override;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    /** Context menu as on mouse-down; a double-click on the small area right of
        the dry knob's caption switches the dry mix mode. */
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The per-frame refresh: display values, parameter pushes, meter, curves,
        arcs, lamps and loudness readout, the next requests, then the base's work. */
    void tick() override;

    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void actionListenerCallback (const juce::String&) override;

    /** Snaps the scale and sizes the window by the product's table. */
    void setScale (float scale) override;
    void rescaleControls() override;

    /** Dims the controls that have no effect in the current situation. */
    void updateControlStates() override;

    /** The toolbar's areas, then one per product control. */
    void registerHelpAreas (DynamicHelpOverlay*) override;

    void xySliderValueChanged (XYSlider*) override;
    void xySliderDragStarted (XYSlider*) override;
    void xySliderDragEnded (XYSlider*) override;

    /** The quality menu's result: 1..4 a quality, 10 this quality for every instance. */
    static void onQualityMenuResult (int result, VantrellLabsBrevastoCEAudioProcessorEditor* editor);

    /** Gives every live processor quality q, each through its own parameter path. */
    static void setQualityForAllInstances (int q);

    /** The quality menu as the quality button shows it (current mode ticked). */
    juce::PopupMenu buildQualityMenu();

    /** The TRIM button's output gain for a loudness ratio, and whether the
        ratio is usable (finite and above 0). */
    static bool trimGainFor (double ratio, double& gainDb);

    /** The control table, one row per control in child order. */
    const std::vector<ControlBinding>& controlTable() const { return controls; }

    //==============================================================================
    VantrellLabsBrevastoCEAudioProcessor& productProcessor;

    LookAndFeelCustom customLookAndFeel;
    LookAndFeelSmallSlider smallSliderLookAndFeel;
    LookAndFeelBigButton bigButtonLookAndFeel;
    LookAndFeelCustom3 valueBoxLookAndFeel;
    LookAndFeelNakedButton captionLookAndFeel;
    juce::OwnedArray<ControlLabel> controlLabels;
    Background background;
    RotaryVUSlider thresholdSlider;
    RotaryVUSlider peakCrestSlider;
    BetterSlider kneeSlider;
    BetterSlider maxGRSlider;
    juce::ToggleButton maxGROnButton;
    BetterSlider ratioSlider;
    BetterSlider attackSlider;
    BetterSlider releasePeakSlider;
    BetterSlider releaseRMSSlider;
    RotaryVUSlider makeupSlider;
    BetterSlider dryMixSlider;
    BetterSlider dryWetSlider;
    BetterSlider scHPFreqSlider;
    BetterSlider scHPSlopeSlider;
    BetterSlider outGainSlider;
    BetterSlider scStereoDiffSlider;
    ComboSlider scStereoLinkCombo;
    juce::TextButton loudnessButton;
    juce::ToggleButton inertiaButton;
    juce::ToggleButton invInertiaButton;
    ComboSlider fdrShapeCombo;
    BetterSlider fdrAmountSlider;
    BetterSlider fdrFreqSlider;
    juce::TextButton qualityButton;
    juce::ComboBox stereoModeCombo;
    juce::ToggleButton yinButton;
    juce::ToggleButton yangButton;
    juce::ToggleButton fdrActiveButton;
    juce::ToggleButton fdrEditButton;
    juce::TextButton trimButton;
    juce::ToggleButton deltaButton;
    juce::ToggleButton bypassButton;
    ReductionMeterDisplay reductionMeterDisplay;
    StereoSensitivityDisplay stereoSensitivityDisplay;
    LowRelaxDisplay lowRelaxDisplay;
    FdrDisplay fdrDisplay;
    juce::ComboBox sidechainModeCombo;
    juce::Label loudnessCaption;
    juce::Label readyLabel;
    LEDComponent releasePeakLED;
    LEDComponent releaseRMSLED;
    LEDComponent equalLoudLED;
    float releasePeakLEDLevel = 0.0f;
    float releaseRMSLEDLevel = 0.0f;
    std::array<double, numLowRelaxPoints> lowRelaxCurve {};
    std::array<double, numFdrPoints> fdrCurve {};
    double previousLoudness = 0.0;
    double latestLoudness = 0.0;
    juce::uint32 lastLoudnessCheckMs = 0;
    int equalLoudState = 0;

    /** The x values of the two curves (Hz), as the processor computes them. */
    std::array<double, numLowRelaxPoints> lowRelaxFrequencies {};
    std::array<double, numFdrPoints> fdrFrequencies {};

protected:
    /** The mouse position on the screen; the loudness readout follows it. */
    virtual juce::Point<float> mouseScreenPosition() const;

private:
    Parameter& param (int index);
    double displayNumber (int id) const;
    bool displayFlag (int id) const;

    /** The control table, in child order (ProductControls.cpp). */
    std::vector<ControlBinding> makeControlTable();
    /** Adds every row's control as a child, bound to its parameter. */
    void addControls();
    void addKnob (const ControlBinding&);
    void addSwitch (const ControlBinding&);
    void addSelector (const ControlBinding&);
    void addXYDisplay (const ControlBinding&);
    /** The rows wired by hand: TRIM, the captions of the loudness lamp, the
        quality button, the meter and the lamps. */
    void addOtherControl (const ControlBinding&);
    void addCaptions();

    /** The pushes of the bound rows, then those done by hand. */
    void pushParameters();
    float updateMaxGR();
    void updateMeter (float level, float maxGrDb, bool showMaxGr);
    void updateReleaseLEDs();
    void updateCurves();
    void updateArcs (float level);
    void updateLoudness();
    void requestNextDisplayValues();

    /** The pad's row; nullptr for a pad of another editor. */
    const ControlBinding* padBinding (XYSlider*) const;

    /** The rows, in child order, and the rows with a help area, in help order. */
    std::vector<ControlBinding> controls;
    std::vector<const ControlBinding*> helpRows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantrellLabsBrevastoCEAudioProcessorEditor)
};
