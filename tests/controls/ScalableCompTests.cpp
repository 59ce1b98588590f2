/*
 * Checks when a change of UI scale triggers a new layout. Small subclasses count the calls of
 * resized while setScale runs, and the tests then read the count, the stored scale and the dirty
 * flag. No bounds are set, so the counts come from setScale alone.
 */
#include "platform/GuiTestSupport.h"
#include "controls/ScalableComp.h"

namespace
{
struct CountingComp : ScalableComp
{
    void resized() override
    {
        ScalableComp::resized();
        ++layouts;
    }
    int layouts = 0;
};

struct CountingButton : ScalableButton
{
    void paintButton (juce::Graphics&, bool, bool) override {}
    void resized() override { ++layouts; }
    int layouts = 0;
};

class ScalableCompTest : public guitest::GuiTest
{
};
} // namespace

TEST_F (ScalableCompTest, LaysOutOnlyOnChangeOrForce)
{
    struct Row
    {
        const char* name;
        std::vector<std::pair<bool, float>> calls; // (force, scale)
        int layouts;
        bool dirty;
    };

    // A repeated value adds no layout: after 1.25 twice the count stays at 1. The force flag lays
    // out even for the unchanged starting scale 1.0.
    const Row rows[] = {
        { "same value", { { false, 1.0f } }, 0, false },
        { "forced same value", { { true, 1.0f } }, 1, true },
        { "1.25 twice", { { false, 1.25f }, { false, 1.25f } }, 1, true },
        { "1.25 then 1.5", { { false, 1.25f }, { false, 1.5f } }, 2, true },
    };

    for (const auto& row : rows)
    {
        CountingComp c;
        for (auto [force, s] : row.calls)
            c.setScale (force, s);

        EXPECT_EQ (c.layouts, row.layouts) << row.name;
        EXPECT_EQ (c.scaleDirty, row.dirty) << row.name;
        EXPECT_EQ (c.scale, row.calls.back().second) << row.name;
    }
}

TEST_F (ScalableCompTest, ButtonLaysOutOnlyOnChange)
{
    CountingButton b;
    b.setScale (1.0f);
    EXPECT_EQ (b.layouts, 0);
    EXPECT_FALSE (b.scaleDirty);

    b.setScale (1.5f);
    b.setScale (1.5f);
    EXPECT_EQ (b.layouts, 1);
    EXPECT_TRUE (b.scaleDirty);
}
