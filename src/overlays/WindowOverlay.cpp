/*
 * Gives the dialog overlays their shared frame: a grid computed from the scale, a painted
 * background and the layout of the name dialogs. resized fills the grid members that the painting,
 * layout and mouse code read, so a subclass that overrides it has to call it before using them. A
 * press outside the window is passed on as a change message, and whoever listens decides about
 * closing.
 */
#include "overlays/WindowOverlay.h"

#include "controls/SharedFonts.h"

WindowOverlay::WindowOverlay (const juce::String& windowTitle) : title (windowTitle) {}

WindowOverlay::~WindowOverlay() = default;

void WindowOverlay::resized()
{
    // The grid width comes from the scale alone, not from the component's real width, which
    // painting and hit testing ask for themselves. At scale 1 it is 420, with an inset of 14 and
    // 420 - 28 = 392 for the content.
    windowWidth = truncPx (420.5f);
    windowX = 0;
    windowY = 0;
    contentInset = truncPx (14.5f);
    contentWidth = windowWidth - 2 * contentInset;
    contentX = contentInset;
    contentY = 0;
}

void WindowOverlay::setScale (float newScale)
{
    AbstractOverlay::setScale (newScale);
    buttonLookAndFeel.scale = newScale;
}

void WindowOverlay::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // The far edges count as inside. With windowX and windowY at 0, the rectangle is the
    // component's own area.
    const bool inside = windowX <= p.x && p.x <= getWidth() - windowX && windowY <= p.y && p.y <= getHeight() - windowY;

    if (! inside)
        sendChangeMessage();
}

void WindowOverlay::paint (juce::Graphics& g) { paintWindow (g, title); }

void WindowOverlay::paintWindow (juce::Graphics& g, const juce::String&)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();

    g.setColour (juce::Colour (0xffeeeeee));
    g.fillRect (juce::Rectangle<float> (0.0f, -10.0f, w, h + 10.0f));

    static const juce::uint32 band4[] = { 0x99000000, 0x55000000, 0x22000000, 0x11000000 };
    static const juce::uint32 band5[] = { 0x99000000, 0x50000000, 0x20000000, 0x10000000, 0x09000000 };
    // Exactly scale 1 gets four lines from the left edge; any other scale gets five, starting one
    // pixel in. The line count must match the length of the chosen table.
    const bool unscaled = scale == 1.0f;
    const float x0 = unscaled ? 0.0f : 1.0f;
    const int lines = unscaled ? 4 : 5;

    for (int i = 0; i < lines; ++i)
    {
        // The half pixel centres a one-pixel line on its row, so it stays sharp: i = 2 gives y =
        // 2.5, which fills row 2.
        const float y = 0.5f + (float) i;
        g.setColour (juce::Colour (unscaled ? band4[i] : band5[i]));
        g.drawLine (x0, y, w - 0.5f, y);
    }

    // Drawn last, this nearly opaque white covers the darkest line in row 0, so the visible shadow
    // starts in row 1.
    g.setColour (juce::Colour (0xeeffffff));
    g.drawLine (0.0f, 0.5f, w, 0.5f);
}

void WindowOverlay::paintNameDialog (juce::Graphics& g,
                                     const juce::String& introduction,
                                     const juce::String& fieldCaption,
                                     juce::Colour textColour)
{
    paintWindow (g, title);
    drawSingleLineTextWithShadow (
        g, introduction, contentX, contentY + truncPx (30.5f), getWidth() - truncPx (30.5f), textColour);
    drawFittedTextWithShadow (g,
                              fieldCaption,
                              contentX,
                              contentY + truncPx (67.5f),
                              truncPx (110.5f),
                              truncPx (21.5f),
                              false,
                              juce::Justification::centredLeft,
                              true,
                              textColour,
                              14.0f * scale);
}

void WindowOverlay::layOutNameDialog (juce::TextEditor& nameField, juce::Button& confirm, juce::Button& cancel)
{
    const int w = getWidth();
    const int h = getHeight();

    // Everything is measured from the right edge. For a width of 420 at scale 1, the field spans
    // 174 to 404, confirm starts at 420 - 14 - 120 = 286 and cancel at 286 - 2 - 80 = 204.
    nameField.setBounds (w - contentInset - truncPx (232.5f), truncPx (66.5f), truncPx (230.5f), truncPx (20.5f));
    confirm.setBounds (
        w - contentInset - truncPx (120.5f), h - truncPx (13.5f) - truncPx (25.5f), truncPx (120.5f), truncPx (26.5f));
    cancel.setBounds (
        confirm.getX() - truncPx (2.5f) - truncPx (80.5f), confirm.getY(), truncPx (80.5f), truncPx (26.5f));

    overlayLookAndFeel.scale = scale;
    // setFont alone would leave a prefilled name at the old size.
    nameField.applyFontToAllText (makeRegularFont (14.0f * scale), true);
}
