#pragma once

#include "controls/UiScale.h"
#include "overlays/AbstractOverlay.h"

/** Base of the dialog overlays shown in the editor's dialog window under their
    title: a light window with a shadow band along its top edge and a layout
    grid from the UI scale. Subclasses set their own size in setScale. */
class WindowOverlay : public AbstractOverlay
{
public:
    explicit WindowOverlay (const juce::String& windowTitle);
    ~WindowOverlay() override;

    /** A press outside the window rectangle asks for the close; inside does nothing. */
    void mouseDown (const juce::MouseEvent&) override;
    /** paintWindow with the title. */
    void paint (juce::Graphics&) override;
    /** Recomputes the grid from the scale. */
    void resized() override;
    void buttonClicked (juce::Button*) override {}
    /** The base behaviour, then (on every call) the scale of buttonLookAndFeel. */
    void setScale (float newScale) override;

    /** Background 0xFFEEEEEE and the shadow band; the title is not drawn. */
    virtual void paintWindow (juce::Graphics&, const juce::String& windowTitle);

    /** v x scale truncated toward zero (UiScale::truncPx). */
    int truncPx (float v) const { return UiScale::truncPx (v, scale); }
    /** Sets the size to the base size times the scale, each side truncated. */
    void setScaledSize (float baseWidth, float baseHeight) { setSize (truncPx (baseWidth), truncPx (baseHeight)); }

    /** The name dialogs' window: title, one-line introduction and the field's caption. */
    void paintNameDialog (juce::Graphics&,
                          const juce::String& introduction,
                          const juce::String& fieldCaption,
                          juce::Colour textColour);
    /** The name dialogs' layout: name field, confirm and cancel buttons. */
    void layOutNameDialog (juce::TextEditor& nameField, juce::Button& confirm, juce::Button& cancel);

    int windowWidth = 0;
    int windowX = 0;
    int windowY = 0;
    int contentInset = 0;
    int contentWidth = 0;
    int contentX = 0;
    int contentY = 0;
    const juce::String title;
};
