#pragma once

#include "overlays/SettingsPage.h"

/** The "About" page: the product's name and logo, the maker's links and the about text. */
class SettingsAboutPage : public SettingsPage
{
public:
    explicit SettingsAboutPage (SettingsOverlay&);
    ~SettingsAboutPage() override;

    void layOut (int w, int h) override;

    /** The maker's logo, built in code. */
    static juce::Path makeLogoPath();

    juce::Label productNameLabel;
    juce::ShapeButton logoButton { "logo", juce::Colours::black, juce::Colours::black, juce::Colours::black };
    juce::TextButton websiteButton;
    juce::TextButton facebookButton;
    juce::TextButton twitterButton;
    juce::TextEditor aboutTextEditor;
};
