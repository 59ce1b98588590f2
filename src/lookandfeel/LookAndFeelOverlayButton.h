#pragma once

#include "lookandfeel/ScalableLookAndFeel.h"

/** Engraved text-only looks of overlays: tabs, headings and button texts in
    SemiBold, dark over a white copy one pixel lower. */
class LookAndFeelOverlayButton : public juce::ScalableLookAndFeel
{
public:
    LookAndFeelOverlayButton();
    ~LookAndFeelOverlayButton() override;

    /** Draws nothing. */
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    /** SemiBold 14 x scale in 0xff111111 over a white copy, centred, at most 2 lines. */
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    /** A tab: SemiBold 16 x scale, black when on or under the mouse, else 0xff999999; no tick box. */
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    /** Background, then SemiBold 16 x scale text over a white copy; nothing more while edited. */
    void drawLabel (juce::Graphics&, juce::Label&) override;
};

/** Large captions: SemiBold 24 x scale in 0xff111111 over a white copy. */
class LookAndFeelBigLabel : public juce::ScalableLookAndFeel
{
public:
    LookAndFeelBigLabel();
    ~LookAndFeelBigLabel() override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
};
