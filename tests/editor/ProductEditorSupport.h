#pragma once

// Support of the product editor tests: a processor whose display values can be
// scripted, the product editor with a scripted mouse position, a recorder of
// what the host hears, and a scripted millisecond clock.

#include "editor/EditorTestSupport.h"
#include "editor/VantrellLabsBrevastoCEAudioProcessorEditor.h"
#include "processor/ParameterTable.h"

#include <atomic>
#include <map>
#include <optional>
#include <vector>

namespace edtest
{
/** The real product processor; display ids given a script answer with it,
    the others as the processor does. */
class ScriptedProcessor : public VantrellLabsBrevastoCEAudioProcessor
{
public:
    void getDisplayValue (int id, DisplayValue& out) override
    {
        auto it = script.find (id);

        if (it == script.end())
        {
            VantrellLabsBrevastoCEAudioProcessor::getDisplayValue (id, out);
            return;
        }

        const auto& values = it->second;

        if (values.empty())
            return; // no answer

        if (values.size() == 1 && id < 9)
            out.setNumber (values[0]);
        else if (auto* points = out.setArray ((int) values.size()))
            std::copy (values.begin(), values.end(), points);
    }

    void setNumber (int id, double v) { script[id] = { v }; }
    /** An array answer; an empty one means the id is never answered. */
    void setCurve (int id, std::vector<double> v) { script[id] = std::move (v); }

    std::map<int, std::vector<double>> script;
};

/** The product editor with the mouse where the test puts it. */
class ProductEditor : public VantrellLabsBrevastoCEAudioProcessorEditor
{
public:
    using VantrellLabsBrevastoCEAudioProcessorEditor::VantrellLabsBrevastoCEAudioProcessorEditor;

    /** Mouse position in editor coordinates (the editor is not on the desktop). */
    std::optional<juce::Point<float>> mouse;

    void ticks (int n)
    {
        for (int i = 0; i < n; ++i)
            tick();
    }

protected:
    juce::Point<float> mouseScreenPosition() const override
    {
        if (mouse)
            return localPointToGlobal (*mouse);
        return { -10000.0f, -10000.0f };
    }
};

/** What the host hears, in order: "begin i", "value i", "end i", "changed". */
class HostRecorder : public juce::AudioProcessorListener
{
public:
    explicit HostRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        events.push_back ("value " + std::to_string (index));
        if (onValue)
            onValue();
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { events.push_back ("changed"); }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ("begin " + std::to_string (index));
        if (onGesture)
            onGesture (events.back());
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ("end " + std::to_string (index));
        if (onGesture)
            onGesture (events.back());
    }

    int count (const std::string& e) const { return (int) std::count (events.begin(), events.end(), e); }

    int indexOf (const std::string& e) const
    {
        auto it = std::find (events.begin(), events.end(), e);
        return it == events.end() ? -1 : (int) (it - events.begin());
    }

    juce::AudioProcessor& processor;
    std::vector<std::string> events;
    std::function<void (const std::string&)> onGesture;
    std::function<void()> onValue;
};

/** A millisecond counter the test moves. */
struct ScriptedClock
{
    /** Moved by the test, read by the tick thread too. */
    static inline std::atomic<juce::uint32> now { 1000000 };
    static juce::uint32 read() { return now.load(); }

    ScriptedClock() { EditorClock::setMillisecondCounter (&read); }
    ~ScriptedClock() { EditorClock::setMillisecondCounter (nullptr); }
};
} // namespace edtest
