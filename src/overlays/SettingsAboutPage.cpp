/*
 * Shows the product name, a logo drawn from a path, three link buttons and a scrollable text. The
 * constructor styles the controls and makes the settings dialog listen to the link buttons; layOut
 * puts name, logo and links in one row with the text below.
 */
#include "overlays/SettingsAboutPage.h"

#include "platform/UpdateCheck.h"
#include "overlays/SettingsOverlay.h"

juce::Path SettingsAboutPage::makeLogoPath()
{
    // A ring around a "V" whose right arm ends in the foot of an "L".
    juce::Path p;
    p.addEllipse (0.0f, 0.0f, 100.0f, 100.0f);
    p.addEllipse (9.0f, 9.0f, 82.0f, 82.0f);

    p.startNewSubPath (24.0f, 26.0f);
    p.lineTo (37.0f, 26.0f);
    p.lineTo (50.0f, 58.0f);
    p.lineTo (63.0f, 26.0f);
    p.lineTo (76.0f, 26.0f);
    p.lineTo (61.0f, 64.0f);
    p.lineTo (78.0f, 64.0f);
    p.lineTo (78.0f, 75.0f);
    p.lineTo (44.0f, 75.0f);
    p.closeSubPath();

    // Even-odd filling turns the inner ellipse into a hole, leaving a ring (100 - 82) / 2 = 9
    // units wide, and fills the letters inside that hole again. With non-zero winding the two
    // ellipses would merge into one solid disc.
    p.setUsingNonZeroWinding (false);
    return p;
}

SettingsAboutPage::SettingsAboutPage (SettingsOverlay& owner) : SettingsPage (owner)
{
    productNameLabel.setLookAndFeel (&dialog.bigLabelLookAndFeel);
    productNameLabel.setBorderSize (juce::BorderSize<int> (0));
    productNameLabel.setText (UpdateCheck::productName, juce::dontSendNotification);
    addAndMakeVisible (productNameLabel);

    // Keeping the proportions leaves the ring round although layOut gives the button a box that is
    // not quite square.
    logoButton.setShape (makeLogoPath(), true, true, false);
    addAndMakeVisible (logoButton);

    for (auto [button, code, tip] : { std::tuple { &websiteButton, 0xf0ac, "Vantrell Labs website" },
                                      std::tuple { &facebookButton, 0xf09a, "Vantrell Labs Facebook page" },
                                      std::tuple { &twitterButton, 0xf099, "Vantrell Labs @ Twitter" } })
    {
        button->setLookAndFeel (&dialog.symbolLookAndFeel);
        button->setButtonText (glyph ((juce::juce_wchar) code));
        button->setTooltip (tip);
        button->addListener (&dialog);
        addAndMakeVisible (*button);
    }

    makeTextBlock (aboutTextEditor, dialog.textEditorLookAndFeel);
    aboutTextEditor.setScrollbarsShown (true);
    // Set while the scale is still 1.0: 2 pixels at every scale.
    aboutTextEditor.setBorder (juce::BorderSize<int> ((int) (scale() * 2.5f)));
    addAndMakeVisible (aboutTextEditor);
}

SettingsAboutPage::~SettingsAboutPage() = default;

void SettingsAboutPage::layOut (int w, int pageHeight)
{
    const int d = truncPx (10.5f) + truncPx (24.5f);
    const int h = truncPx (22.5f);

    productNameLabel.setBounds (truncPx (32.5f), 1, w - truncPx (84.5f), h);
    logoButton.setBounds (0, 0, truncPx (26.5f), truncPx (25.5f));
    // The text ends 5 pixels below the page at every scale: d + (pageHeight - d + 5) = pageHeight
    // + 5.
    aboutTextEditor.setBounds (0, d, w, pageHeight - d + 5);
    // The link buttons are counted from the right edge in steps of 28 units; at 26.5 wide they
    // leave gaps of about 1.5.
    websiteButton.setBounds (w - truncPx (84.5f), 0, truncPx (26.5f), h);
    facebookButton.setBounds (w - truncPx (56.5f), 0, truncPx (26.5f), h);
    twitterButton.setBounds (w - truncPx (28.5f), 0, truncPx (26.5f), h);

    applyTextFont (aboutTextEditor);
    aboutTextEditor.setScrollBarThickness (truncPx (8.5f));
}
