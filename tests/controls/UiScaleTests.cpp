// The three pixel rules of the UI scale, each at the three scales and below zero,
// where the two rounding rules part.

#include "controls/UiScale.h"

#include <gtest/gtest.h>

namespace
{
struct PxCase
{
    float v, s;
    int round, trunc, truncPlusHalf;
};

const PxCase pxCases[] = {
    { 11.0f, 1.0f, 11, 11, 11 },  { 11.0f, 1.25f, 14, 13, 14 }, // 13.75
    { 11.0f, 1.5f, 17, 16, 17 }, // 16.5: halves go up
    { 10.5f, 1.25f, 13, 13, 13 }, // 13.125
    { 28.0f, 1.25f, 35, 35, 35 }, { 30.5f, 1.5f, 46, 45, 46 }, // 45.75
    { 0.0f, 1.5f, 0, 0, 0 },      { -1.2f, 1.0f, -1, -1, 0 }, // below -0.5 the half-then-truncate rule gives one more
    { -2.5f, 1.0f, -2, -2, -2 },  { -3.0f, 1.25f, -4, -3, -3 }, // -3.75
};
} // namespace

TEST (UiScale, EachHelperKeepsItsRule)
{
    for (const auto& c : pxCases)
    {
        SCOPED_TRACE (testing::Message() << c.v << " at " << c.s);
        EXPECT_EQ (UiScale::roundPx (c.v, c.s), c.round);
        EXPECT_EQ (UiScale::truncPx (c.v, c.s), c.trunc);
        EXPECT_EQ (UiScale::truncPxPlusHalf (c.v, c.s), c.truncPlusHalf);
    }
}

TEST (UiScale, TheRoundingRulesAgreeForSizesAtOrAboveZero)
{
    for (const float s : { 1.0f, 1.25f, 1.5f })
        for (int half = 0; half <= 4000; ++half)
        {
            const float v = 0.5f * (float) half;
            ASSERT_EQ (UiScale::truncPxPlusHalf (v, s), UiScale::roundPx (v, s)) << v << " at " << s;
        }
}
