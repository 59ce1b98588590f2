#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One control of the product editor, declared once: the component, the
    parameter it is bound to, its kind, its caption, its dim rule and its help
    area. The editor keeps one row per control in child order; construction,
    layout, the per-tick push, the click and change handlers, the dim rules and
    the help areas are loops over the rows.

    A bound control writes its parameter through the processor's UI path; a
    knob or pad opens the host gesture on drag start and closes it on drag end.
    The per-tick push sets the control without notification, so a value coming
    from the host never feeds back into the parameter. */
struct ControlBinding
{
    /** How the control is bound. `other` controls are wired by hand. */
    enum class Kind
    {
        knob, ///< a slider of one parameter; the base editor's slider listener writes it
        xyPad, ///< two parameters: x axis `param`, y axis `paramY`
        toggle, ///< a switch of one parameter (0 or 1)
        selector, ///< a combo box whose item index is the parameter's value
        other ///< buttons, labels, displays and lamps wired by hand
    };

    /** Where the caption of a knob, selector or pad sits. */
    enum class Caption
    {
        none,
        above, ///< centred above the control
        left, ///< beside it on the left, text flush left
        right, ///< beside it on the left, text flush right
        aboveTop, ///< above, the text at the top
        padTitle ///< above, flush left, with a 4 pixel margin
    };

    /** The dim rule: when the control is drawn at low alpha. */
    enum class Dim
    {
        none,
        bypass, ///< while bypassed (own switch or host)
        lamp, ///< back to full alpha whenever not bypassed
        maxGR, ///< the max-GR pair: by hand
        releaseRms, ///< the peak-crest knob at 0, or bypassed
        releasePeak, ///< the peak-crest knob at 1, or bypassed
        fdr, ///< FDR off, ratio 1:1 or bypassed
        fdrFrequency, ///< as fdr, and with the "EL Curve" shape
        output, ///< delta on, or bypassed
        keyFilterFrequency, ///< the slope at 0, or bypassed
        stereoKey, ///< external side chain, mono main input or bypassed
        stereoDiff, ///< as stereoKey, and in advanced link with pure RMS
        monoInput, ///< the main input is mono
        noSidechain ///< no side-chain input is connected
    };

    /** When the help area is registered. */
    enum class Shown
    {
        always,
        dryMix, ///< the dry mode is "Dry Mix"
        dryWet, ///< the dry mode is "Dry Wet"
        releasePage, ///< EDIT is off
        fdrPage ///< EDIT is on
    };

    /** The slider's text box. */
    enum class TextBox
    {
        none,
        above,
        below
    };

    ControlBinding (juce::Component& c, const char* memberName, Kind k) : control (&c), name (memberName), kind (k) {}

    //==============================================================================
    /** The parameter (the x axis of a pad) and the y axis of a pad. */
    ControlBinding& bind (int index, int yIndex = -1)
    {
        param = index;
        paramY = yIndex;
        return *this;
    }

    /** The caption of a knob, selector or pad, or the text of a button. */
    ControlBinding& withText (const char* t, Caption where = Caption::none)
    {
        text = t;
        caption = where;
        return *this;
    }

    ControlBinding& withLook (juce::LookAndFeel& l)
    {
        look = &l;
        return *this;
    }

    /** A knob's style; a rotary knob with ticks gets a ruler, marked at the
        parameter's reset value when asked. */
    ControlBinding& withStyle (juce::Slider::SliderStyle s, int ticks = 0, bool origin = false)
    {
        style = s;
        rulerTicks = ticks;
        originMark = origin;
        return *this;
    }

    /** The slider's text box and its width at 100 % (21 pixels high there). */
    ControlBinding& withTextBox (TextBox where, float width)
    {
        textBox = where;
        textBoxWidth = width;
        return *this;
    }

    ControlBinding& dims (Dim rule)
    {
        dim = rule;
        return *this;
    }

    /** Pixels added to a control's bounds for its help area, at every scale. */
    struct Grow
    {
        int dx, dy, dw, dh;
    };

    /** The help area: the help id, its rank among the areas (the first area
        registered wins where two overlap), when it is shown, where the tip
        goes, and the pixels the area grows by at every scale. */
    ControlBinding& help (const char* id, int rank, int placement = -1, Grow grow = {}, Shown shown = Shown::always)
    {
        helpId = id;
        helpRank = rank;
        helpPlacement = placement;
        helpGrow = grow;
        helpShown = shown;
        return *this;
    }

    /** The control's bounds grown by the help margins. */
    juce::Rectangle<int> helpArea() const
    {
        const auto r = control->getBounds();
        return { r.getX() + helpGrow.dx,
                 r.getY() + helpGrow.dy,
                 juce::jmax (0, r.getWidth() + helpGrow.dw),
                 juce::jmax (0, r.getHeight() + helpGrow.dh) };
    }

    //==============================================================================
    juce::Component* control;
    /** The member's name; the layout table is keyed by it. */
    const char* name;
    Kind kind;
    int param = -1;
    int paramY = -1;
    const char* text = "";
    Caption caption = Caption::none;
    juce::LookAndFeel* look = nullptr;

    juce::Slider::SliderStyle style = juce::Slider::RotaryVerticalDrag;
    int rulerTicks = 0;
    bool originMark = false;
    TextBox textBox = TextBox::none;
    float textBoxWidth = 0.0f;

    Dim dim = Dim::none;

    const char* helpId = nullptr;
    int helpRank = 0;
    int helpPlacement = -1;
    Grow helpGrow {};
    Shown helpShown = Shown::always;
};
