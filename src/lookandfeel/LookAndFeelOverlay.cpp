#include "lookandfeel/LookAndFeelOverlay.h"

#include "controls/SharedFonts.h"

juce::Typeface::Ptr LookAndFeelOverlay::getTypefaceForFont (const juce::Font&)
{
    return SharedFonts::getInstance()->regular;
}
