#include "overlays/WindowOverlay.h"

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
