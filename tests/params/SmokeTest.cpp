/*
 * Proves that JUCE links and formats a number under GoogleTest.
 */
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

TEST(Smoke, JuceStringsWork)
{
    EXPECT_EQ(juce::String(1.5, 1), "1.5");
}
