// The engine's checks run in its tests whatever NDEBUG says (the tests link the checked engine).
#include "engine/CompressorEngine.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vnx::engine;

// A caller breaking what the engine relies on (a block longer than the engine or the detector
// takes, a frame longer than the detector's block) stops the process with the check's words.
TEST (EngineChecksDeathTest, ABrokenPreconditionStopsWithItsCheck)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    std::vector<double> left (8 * CompressorEngine::maxBlockFrames), right (left.size());
    const int tooLong = CompressorEngine::maxBlockFrames + 1;
    EXPECT_DEATH (
        {
            CompressorEngine e;
            e.prepare (48000.0);
            e.reset();
            e.processBlockStereo (left.data(), right.data(), nullptr, nullptr, tooLong);
        },
        "engine check failed: a block holds 0 to maxBlockFrames frames");
    EXPECT_DEATH (
        {
            CompressorEngine e;
            e.prepare (48000.0);
            e.reset();
            e.processBlockMono (left.data(), right.data(), nullptr, tooLong, false);
        },
        "engine check failed: a block holds 0 to maxBlockFrames frames");
    EXPECT_DEATH (
        {
            LevelDetector d;
            double gains[LevelDetector::maxBlockSamples + 1];
            d.processBlockMono (1, gains, left.data(), LevelDetector::maxBlockSamples + 1, 1);
        },
        "engine check failed: a block holds 0 to maxBlockSamples keys");
    EXPECT_DEATH (
        {
            LevelDetector d;
            d.primeMono (1, left.data(), 2 * (LevelDetector::maxBlockSamples + 1), LevelDetector::maxBlockSamples + 1);
        },
        "engine check failed: a frame fits a block");

    // within the limits nothing stops
    CompressorEngine e;
    e.prepare (48000.0);
    e.reset();
    e.processBlockStereo (left.data(), right.data(), nullptr, nullptr, CompressorEngine::maxBlockFrames);
    LevelDetector d;
    d.primeMono (1, left.data(), 2 * LevelDetector::maxBlockSamples, LevelDetector::maxBlockSamples);
}
