/*
 * Routes both queries through one range-checked parameter lookup; the text query reuses the host's
 * buffer for question and answer, so the text is copied into a String before the result overwrites
 * it.
 */
#include "processor/VstVendorCalls.h"

#include <cstdio>
#include <cstring>

namespace
{
constexpr juce::pointer_sized_int answered = 0xbeef;
constexpr size_t textBufferSize = 256;

const Parameter& parameterAt (const ParamList& params, juce::pointer_sized_int value)
{
    // An index that does not fit an int must not wrap onto a real parameter.
    const bool fits = value >= 0 && value <= (juce::pointer_sized_int) std::numeric_limits<int>::max();
    return params.getParam (fits ? (int) value : -1);
}
} // namespace

juce::pointer_sized_int
    answerVstVendorCall (const ParamList& params, juce::int32 index, juce::pointer_sized_int value, void* ptr, float)
{
    if (index == 8)
        return parameterAt (params, value).getNumSteps() > 0 ? answered : 0;

    if (index != 27)
        return 0;

    auto* text = static_cast<char*> (ptr);
    juce::String input;

    // Reads at most 255 bytes, so a text without a terminator cannot run the scan past the buffer
    // size; a null pointer leaves the input empty.
    if (text != nullptr)
        input = juce::String::fromUTF8 (text, (int) strnlen (text, textBufferSize - 1));

    float position = 0.0f;

    if (parameterAt (params, value).parseNormalised (input, position))
    {
        if (text != nullptr)
            std::snprintf (text, textBufferSize, "%f", (double) position);
    }
    else if (text != nullptr)
    {
        text[0] = 0;
    }

    return answered;
}
