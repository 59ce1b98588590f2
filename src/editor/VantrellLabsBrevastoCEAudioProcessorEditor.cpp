/*
 * Builds and tears down the compressor's editor on top of the shared base editor, and turns
 * double-clicks and meter messages into parameter changes. The constructor fills the x values of
 * both curves, adds the controls, asks the processor for both curves, then sets the size and runs
 * a first tick. Changes made here go out as normalised values through setParameterFromUi, while
 * display values come back through the reply slots that displayNumber and displayFlag read.
 */
#include "editor/VantrellLabsBrevastoCEAudioProcessorEditor.h"

#include "editor/EditorStatics.h"
#include "editor/ProductEditorHelpers.h"
#include "processor/ParameterTable.h"

using namespace ParameterTable;
using Editor = VantrellLabsBrevastoCEAudioProcessorEditor;

//==============================================================================
Editor::VantrellLabsBrevastoCEAudioProcessorEditor (VantrellLabsBrevastoCEAudioProcessor& p)
    : VantrellLabsEditor (p), productProcessor (p)
{
    for (int k = 0; k < numLowRelaxPoints; ++k)
        lowRelaxFrequencies[(size_t) k] = VantrellLabsBrevastoCEAudioProcessor::keyFilterFrequency (k);

    for (int k = 0; k < numFdrPoints; ++k)
        fdrFrequencies[(size_t) k] = VantrellLabsBrevastoCEAudioProcessor::fdrFrequency (k);

    stereoSensitivityDisplay.xEnabled = false;

    // Added before the controls so that it lies beneath them. Clicks pass through it to the
    // editor, whose mouse handlers open the context menu and switch the dry mix mode.
    background.setOpaque (true);
    background.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (background);

    // Every row of the control table, then the captions.
    addControls();

    // Shown by the refresh only while the mouse is over TRIM.
    loudnessButton.setLookAndFeel (&valueBoxLookAndFeel);
    loudnessButton.setWantsKeyboardFocus (false);
    loudnessButton.setMouseClickGrabsKeyboardFocus (false);
    loudnessButton.setButtonText ("0.0 dB");
    loudnessButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff0582ff));
    loudnessButton.setBufferedToImage (true);

    releasePeakLEDLevel = releaseRMSLEDLevel = 0.0f;
    previousLoudness = latestLoudness = 0.0;
    lastLoudnessCheckMs = EditorClock::millisecondCounter();
    equalLoudState = 0;

    // Both curves are computed afresh for the first requests.
    productProcessor.sendControl (keyFilterCurveControl, {});
    productProcessor.sendControl (fdrCurveControl, {});

    // Replaces the 400 by 300 of the base constructor, and so has to come before setScale.
    baseWidth = 734;
    baseHeight = 330;
    setScale (uiScale);
    // Run by hand so that the display is filled without waiting for the timer thread's first
    // message.
    tick();
}

Editor::~VantrellLabsBrevastoCEAudioProcessorEditor()
{
    // No tick of this editor is posted while its members go.
    timerThread.stopThread (5000);

    removeChildComponent (&loudnessButton);
    // No longer a child at this point, so the loop below does not reach it.
    loudnessButton.setLookAndFeel (nullptr);

    // The looks are members of this class and are gone before the base destructor runs its own
    // loop, so the children let go of them here.
    for (auto* c : getChildren())
        c->setLookAndFeel (nullptr);
}

//==============================================================================
Parameter& Editor::param (int index) { return presetManager->getParamManager().getParam (index); }

// A void slot, one that holds no reply, reads as 0.
double Editor::displayNumber (int id) const
{
    const auto v = productProcessor.getReplySlot (id);
    return v.isVoid() ? 0.0 : (double) v;
}

bool Editor::displayFlag (int id) const
{
    const auto v = productProcessor.getReplySlot (id);
    return v.isVoid() ? false : (bool) v;
}

//==============================================================================
void Editor::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xff000000)); }

void Editor::mouseDown (const juce::MouseEvent& e) { VantrellLabsEditor::mouseDown (e); }

void Editor::mouseDoubleClick (const juce::MouseEvent& e)
{
    VantrellLabsEditor::mouseDown (e);

    const float s = uiScale;
    // At scale 1 the area covers x from 674 up to 696 and y from 46 up to 66, right and bottom
    // edges excluded.
    const juce::Rectangle<int> area (UiScale::roundPx (674.0f, s),
                                     UiScale::roundPx (46.0f, s),
                                     UiScale::roundPx (22.0f, s),
                                     UiScale::roundPx (20.0f, s));

    if (area.contains (e.getPosition()))
    {
        auto& mode = param (dryMixModeParam);
        // Toggles between two values: 0 becomes 1, and anything else becomes 0.
        ownerProcessor.setParameterFromUi (dryMixModeParam, mode.toNormalised (mode.getIntValue() != 0 ? 0.0 : 1.0));
        repaint();
    }
}

void Editor::actionListenerCallback (const juce::String& message)
{
    VantrellLabsEditor::actionListenerCallback (message);

    if (message == ReductionMeterDisplay::changeMessage)
    {
        // The message does not say whether range or mode changed, so both are written.
        ownerProcessor.setParameterFromUi (grDispScaleParam,
                                           param (grDispScaleParam).toNormalised (reductionMeterDisplay.rangeIndex));
        ownerProcessor.setParameterFromUi (grDispModeParam,
                                           param (grDispModeParam).toNormalised (reductionMeterDisplay.displayMode));
    }
}
