#pragma once

// Support of the hover-help tests: scripted mouse and focus, a fixed display
// list, and an overlay whose sources can be swapped for small documents.

#include "overlays/DynamicHelpOverlay.h"

#include <initializer_list>

namespace helptest
{
/** Mouse, counters, drag and focus as a test sets them. */
struct FakeHoverInput : HelpHoverInput
{
    juce::Point<int> mousePosition() override { return position; }
    int clickCount() override { return clicks; }
    int wheelCount() override { return wheels; }
    bool isDragging() override { return dragging; }
    bool isFocused (juce::Component&) override { return focused; }

    juce::Point<int> position { -1000, -1000 };
    int clicks = 0;
    int wheels = 0;
    bool dragging = false;
    bool focused = true;
};

/** A fixed list of display user areas. */
struct FixedDisplays : HelpDisplayAreas
{
    FixedDisplays (std::initializer_list<juce::Rectangle<int>> areas)
    {
        for (auto& a : areas)
            list.add (a);
    }

    juce::RectangleList<int> userAreas() const override { return list; }

    juce::RectangleList<int> list;
};

/** Parses a document into a root element (null for an empty text). */
inline std::unique_ptr<juce::XmlElement> xmlRoot (const juce::String& entries)
{
    if (entries.isEmpty())
        return nullptr;

    return juce::XmlDocument::parse ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><helpResources>" + entries
                                     + "</helpResources>");
}

inline juce::var json (const juce::String& text)
{
    juce::var v;
    if (text.isNotEmpty())
        juce::JSON::parse (text, v);
    return v;
}
} // namespace helptest
