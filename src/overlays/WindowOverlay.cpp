#include "overlays/WindowOverlay.h"

#include "controls/SharedFonts.h"

WindowOverlay::WindowOverlay (const juce::String& windowTitle) : title (windowTitle) {}

WindowOverlay::~WindowOverlay() = default;

void WindowOverlay::resized()
{
    windowWidth = scaled (420.5f);
    windowX = 0;
    windowY = 0;
    contentInset = scaled (14.5f);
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
    const bool unscaled = scale == 1.0f;
    const float x0 = unscaled ? 0.0f : 1.0f;
    const int lines = unscaled ? 4 : 5;

    for (int i = 0; i < lines; ++i)
    {
        const float y = 0.5f + (float) i;
        g.setColour (juce::Colour (unscaled ? band4[i] : band5[i]));
        g.drawLine (x0, y, w - 0.5f, y);
    }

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
        g, introduction, contentX, contentY + scaled (30.5f), getWidth() - scaled (30.5f), textColour);
    drawFittedTextWithShadow (g,
                              fieldCaption,
                              contentX,
                              contentY + scaled (67.5f),
                              scaled (110.5f),
                              scaled (21.5f),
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

    nameField.setBounds (w - contentInset - scaled (232.5f), scaled (66.5f), scaled (230.5f), scaled (20.5f));
    confirm.setBounds (
        w - contentInset - scaled (120.5f), h - scaled (13.5f) - scaled (25.5f), scaled (120.5f), scaled (26.5f));
    cancel.setBounds (confirm.getX() - scaled (2.5f) - scaled (80.5f), confirm.getY(), scaled (80.5f), scaled (26.5f));

    overlayLookAndFeel.scale = scale;
    // setFont alone would leave a prefilled name at the old size.
    nameField.applyFontToAllText (makeRegularFont (14.0f * scale), true);
}
