#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SettingsOverlay;

/** One page of the settings dialog: it builds its controls, owns them and lays
    them out at the dialog's scale. The dialog listens to every control and
    handles the clicks; the dialog's resized() calls layOut for the page width. */
class SettingsPage : public juce::Component
{
public:
    explicit SettingsPage (SettingsOverlay& owner) : dialog (owner) {}
    ~SettingsPage() override = default;

    /** Places the page's controls for a page of w by h pixels. */
    virtual void layOut (int w, int h) = 0;

protected:
    /** The dialog's rule: v x scale, truncated toward zero (UiScale::truncPx). */
    int truncPx (float v) const;
    /** The dialog's scale. */
    float scale() const;

    /** One character of the icon font, as a button text. */
    static juce::String glyph (juce::juce_wchar c) { return juce::String::charToString (c); }
    /** A heading of the page. */
    void addHeading (juce::Label&, const juce::String& text);
    /** A read-only, word-wrapped text block without caret. */
    static void makeTextBlock (juce::TextEditor&, juce::LookAndFeel&);
    /** A text block flush with its bounds: no border, no indents. */
    static void makeFlushTextBlock (juce::TextEditor&, juce::LookAndFeel&);
    /** A whole-number bar slider from 1 to maximum with its suffix; a double-click returns to returnValue. */
    static void makeValueSlider (juce::Slider&,
                                 double maximum,
                                 double returnValue,
                                 const juce::String& suffix,
                                 juce::LookAndFeel&);
    /** The page's text font, Regular 14 at the scale, for text set before and after. */
    void applyTextFont (juce::TextEditor&) const;

    SettingsOverlay& dialog;

    JUCE_DECLARE_NON_COPYABLE (SettingsPage)
};
