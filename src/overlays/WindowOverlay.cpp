#include "overlays/WindowOverlay.h"

WindowOverlay::WindowOverlay (const juce::String& windowTitle) : title (windowTitle)
{
    setSize ((int) baseWidth, (int) baseHeight);
}

WindowOverlay::~WindowOverlay() = default;

void WindowOverlay::setScale (float newScale)
{
    scale = newScale;
    overlayLookAndFeel.scale = newScale;
    setSize ((int) (baseWidth * newScale), (int) (baseHeight * newScale));
    resized();
    repaint();
}
