/*
 * Gives the settings pages a common look for headings, text blocks and sliders, and passes on the
 * dialog's scale. The bodies that use the dialog live here because the header only
 * forward-declares SettingsOverlay.
 */
#include "overlays/SettingsPage.h"

#include "controls/SharedFonts.h"
#include "overlays/SettingsOverlay.h"

int SettingsPage::truncPx (float v) const { return dialog.truncPx (v); }

float SettingsPage::scale() const { return dialog.scale; }

void SettingsPage::addHeading (juce::Label& label, const juce::String& text)
{
    label.setLookAndFeel (&dialog.buttonLookAndFeel);
    label.setBorderSize (juce::BorderSize<int> (0));
    label.setText (text, juce::dontSendNotification);
    addAndMakeVisible (label);
}

void SettingsPage::makeTextBlock (juce::TextEditor& editor, juce::LookAndFeel& look)
{
    editor.setLookAndFeel (&look);
    editor.setMultiLine (true, true);
    editor.setReadOnly (true);
    editor.setCaretVisible (false);
    editor.setSelectAllWhenFocused (false);
}

void SettingsPage::makeFlushTextBlock (juce::TextEditor& editor, juce::LookAndFeel& look)
{
    makeTextBlock (editor, look);
    editor.setBorder (juce::BorderSize<int> (0));
    editor.setIndents (0, 0);
}

void SettingsPage::makeValueSlider (juce::Slider& slider,
                                    double maximum,
                                    double returnValue,
                                    const juce::String& suffix,
                                    juce::LookAndFeel& look)
{
    slider.setLookAndFeel (&look);
    slider.setSliderStyle (juce::Slider::LinearBarVertical);
    // The step of 1 keeps the values whole, so the dialog's casts to int when it compares and
    // stores them lose nothing.
    slider.setRange (1.0, maximum, 1.0);
    slider.setDoubleClickReturnValue (true, returnValue);
    slider.setTextValueSuffix (suffix);
    slider.setColour (juce::Label::outlineColourId, juce::Colour (0xff444444));
}

void SettingsPage::applyTextFont (juce::TextEditor& editor) const
{
    // setFont() applies to text added later, and the second call restyles what is already there.
    // Pages call this from layOut() so that text follows the scale: 1.25 gives a height of 17.5,
    // which is not truncated as bounds are.
    editor.setFont (makeRegularFont (14.0f * scale()));
    editor.applyFontToAllText (makeRegularFont (14.0f * scale()));
}
