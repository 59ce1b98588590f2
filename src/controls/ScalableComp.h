#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A component that sizes its drawing by a UI scale (1.0, 1.25 or 1.5). The
    dirty flag is set on every scale change and every layout; owners that read
    it clear it themselves. */
class ScalableComp : public juce::Component
{
public:
    ScalableComp() = default;
    ~ScalableComp() override = default;

    void paint (juce::Graphics&) override {}
    void resized() override { scaleDirty = true; }

    /** Stores a different scale, marks it dirty and lays the component out. */
    virtual void setScale (float newScale) { setScale (false, newScale); }

    /** As setScale (float); with force the steps also run for an unchanged scale. */
    virtual void setScale (bool force, float newScale)
    {
        if (! force && newScale == scale)
            return;

        scale = newScale;
        scaleDirty = true;
        resized();
    }

    bool scaleDirty = false;
    float scale = 1.0f;
};

/** The same scale and dirty flag over juce::Button. */
class ScalableButton : public juce::Button
{
public:
    explicit ScalableButton (const juce::String& name = {}) : juce::Button (name) {}

    /** Stores a different scale, marks it dirty and lays the button out. */
    void setScale (float newScale)
    {
        if (newScale == scale)
            return;

        scale = newScale;
        scaleDirty = true;
        resized();
    }

    bool scaleDirty = false;
    float scale = 1.0f;
};
