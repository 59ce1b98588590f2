#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A combo box that also works like a slider: a vertical drag steps through the
    items (51 pixels per step, down is the next item), the wheel steps one item
    per notch, Alt-click selects the default item, and a plain click opens the
    list on release. Every selection it makes is sent asynchronously, like a
    selection from the list. A disabled box ignores drag, wheel and Alt-click. */
class ComboSlider : public juce::ComboBox
{
public:
    static constexpr int pixelsPerStep = 51;

    ComboSlider();
    ~ComboSlider() override;

    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    /** Selects the item at the index among the items with non-zero ids (id 0,
        nothing selected, when there is none), notifying asynchronously. */
    void selectIndex (int index);

    juce::Point<int> dragStart;
    int defaultIndex = 0;
    bool dragged = false;
    bool popupShown = false;
    bool altResetDone = false;

private:
    /** One item on (+1) or back (-1) when there is one; true when it moved. */
    bool step (int direction);
};
