#pragma once

#include "lookandfeel/LookAndFeelOverlay.h"

/** The overlay look for the settings dialog's check boxes and action buttons:
    the tick box is the raised button body with a tick glyph of the icon font on
    it; everything else is drawn as the overlay look draws it. */
class LookAndFeelOverlayCheckbox : public LookAndFeelOverlay
{
public:
    LookAndFeelOverlayCheckbox();
    ~LookAndFeelOverlayCheckbox() override;

    /** The button body at (x, y + 3, w, h), enabled as the component is (parents
        included); when ticked, U+F00C at 13 x scale centred in the body grown by
        10 x scale, a 0x22000000 copy moved by (+2, -1) under a black one moved
        by (+1, -2). The isEnabled argument is not read. */
    void drawTickBox (juce::Graphics&,
                      juce::Component&,
                      float x,
                      float y,
                      float w,
                      float h,
                      bool ticked,
                      bool isEnabled,
                      bool highlighted,
                      bool down) override;

    /** The tick glyph of the check box. */
    static constexpr juce::juce_wchar tickGlyph = 0xf00c;
};
