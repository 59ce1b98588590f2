#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// A host parameter that only carries a meter reading between 0 and 1 and a
// fixed category (the gain-reduction meter AAX hosts show).
class NormalizedMeter : public juce::AudioProcessorParameter
{
public:
    explicit NormalizedMeter (Category category, float initialValue = 0.0f);

    float getValue() const override { return value.load (std::memory_order_relaxed); }
    void setValue (float newValue) override { value.store (newValue, std::memory_order_relaxed); }
    float getDefaultValue() const override { return 0.0f; }
    juce::String getName (int) const override { return {}; }
    juce::String getLabel() const override { return {}; }
    float getValueForText (const juce::String&) const override { return 0.0f; }
    Category getCategory() const override { return category; }

private:
    const Category category;
    std::atomic<float> value;
};
