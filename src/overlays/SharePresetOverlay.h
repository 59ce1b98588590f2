#pragma once
// TEMP STUB
#include "overlays/WindowOverlay.h"
class SharePresetOverlay : public WindowOverlay
{
public:
    explicit SharePresetOverlay (const juce::String& t) : WindowOverlay (t) { setSize (440, 370); }
    void setStateText (const juce::String& s) { code = s; }
    juce::String code;
    static juce::String buildShareCode (const juce::String& c, const juce::String& n) { return c.replaceFirstOccurrenceOf (" ", " _preset_name=\"" + n + "\" "); }
};
