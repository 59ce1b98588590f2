/*
 * Test helpers that fetch an embedded block by name, as text or as parsed XML, and check the byte
 * form of stored text. An absent name yields an empty string, which the XML parser turns into a
 * null pointer.
 */
#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include "processor/EmbeddedResources.h"

#include <memory>

namespace ResourceTestUtils
{
inline juce::String resourceText (const char* name)
{
    int size = 0;
    const char* data = EmbeddedResources::getNamedResource (name, size);
    return data == nullptr ? juce::String() : juce::String::fromUTF8 (data, size);
}

inline std::unique_ptr<juce::XmlElement> parseResource (const char* name)
{
    return juce::XmlDocument::parse (resourceText (name));
}

// Stored text form: ASCII, CR LF line ends only, and a zero byte after the block.
inline void expectStoredTextForm (const char* name)
{
    SCOPED_TRACE (name);
    int size = 0;
    const char* data = EmbeddedResources::getNamedResource (name, size);
    ASSERT_NE (data, nullptr);
    // Looks one byte beyond size, which does not count the terminator.
    EXPECT_EQ (data[size], 0) << "no zero byte after the block";
    for (int i = 0; i < size; ++i)
    {
        const auto c = (unsigned char) data[i];
        ASSERT_LT (c, 0x80) << "non-ASCII byte at " << i;
        if (c == '\n')
        {
            // The bounds tests make a leading LF or a trailing CR fail without looking outside the
            // block.
            ASSERT_TRUE (i > 0 && data[i - 1] == '\r') << "bare LF at " << i;
        }
        if (c == '\r')
        {
            ASSERT_TRUE (i + 1 < size && data[i + 1] == '\n') << "bare CR at " << i;
        }
    }
}
} // namespace ResourceTestUtils
