#pragma once

// Support of the editor tests: a base editor on a real processor sized like
// the product's, over the fixture of platform/PlatformTestSupport.h (a fresh
// data folder per test, settings-file helpers, a loopback HTTP server).

#include "platform/PlatformTestSupport.h"
#include "editor/EditorStatics.h"
#include "editor/VantrellLabsEditor.h"

#include <atomic>
#include <functional>

namespace edtest
{
/** What reached an editor's update callbacks (outlives the editor). */
struct UrlRecord
{
    juce::StringArray texts, failures;
};

/** The base editor the way the product uses it: 734 x 330 at scale 1.0 plus the
    toolbar, scale applied at the end of construction, one tick run. */
class TestEditor : public VantrellLabsEditor
{
public:
    explicit TestEditor (VantrellLabsAudioProcessor& p, UrlRecord* record = nullptr)
        : VantrellLabsEditor (p), urlRecord (record)
    {
        baseWidth = 734;
        baseHeight = 330;
        setScale (uiScale);
    }

    void urlTextReceived (AsyncUrl* source, const juce::String& text) override
    {
        if (urlRecord != nullptr)
            urlRecord->texts.add (text);
        VantrellLabsEditor::urlTextReceived (source, text);
    }

    void urlFailed (AsyncUrl* source, const juce::String& status) override
    {
        if (urlRecord != nullptr)
            urlRecord->failures.add (status);
        VantrellLabsEditor::urlFailed (source, status);
    }

    void tick() override
    {
        ++ticksSeen;
        if (onTick)
            onTick();
        VantrellLabsEditor::tick();
    }

    /** Runs the tick n times directly. */
    void ticks (int n)
    {
        for (int i = 0; i < n; ++i)
            tick();
    }

    UrlRecord* urlRecord = nullptr;
    std::atomic<int> ticksSeen { 0 };
    std::function<void()> onTick;
};

} // namespace edtest
