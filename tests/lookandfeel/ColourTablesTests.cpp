// Every look's colours, id by id, against the full tables written out in
// ExpectedColourTables.h: the looks build theirs from a shared base plus
// differences, so a wrong or missing difference shows up here.

#include "platform/GuiTestSupport.h"
#include "lookandfeel/ExpectedColourTables.h"
#include "lookandfeel/LookAndFeelContextMenu.h"
#include "lookandfeel/LookAndFeelCustom.h"
#include "lookandfeel/LookAndFeelOverlay.h"
#include "lookandfeel/LookAndFeelOverlayButton.h"
#include "lookandfeel/LookAndFeelOverlayCheckbox.h"
#include "lookandfeel/LookAndFeelOverlaySymbol.h"
#include "lookandfeel/LookAndFeelToolbar.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace
{
using expectedcolours::ExpectedColour;

struct ExpectedTable
{
    const ExpectedColour* begin;
    std::size_t size;
};

template <std::size_t N>
ExpectedTable tableOf (const ExpectedColour (&t)[N])
{
    return { t, N };
}

/** A look, how to build it, and its table; a look built over the overlay look
    keeps the overlay's colour for the ids its own table does not name. */
struct LookRow
{
    const char* name;
    std::function<std::unique_ptr<juce::LookAndFeel>()> make;
    ExpectedTable table;
    bool overOverlay;
};

template <typename Look>
std::function<std::unique_ptr<juce::LookAndFeel>()> maker()
{
    return [] { return std::make_unique<Look>(); };
}

std::vector<LookRow> everyLook()
{
    using namespace expectedcolours;
    return {
        { "LookAndFeelCustom", maker<LookAndFeelCustom>(), tableOf (custom), false },
        { "LookAndFeelSmallSlider", maker<LookAndFeelSmallSlider>(), tableOf (custom), false },
        { "LookAndFeelCustom3", maker<LookAndFeelCustom3>(), tableOf (custom), false },
        { "LookAndFeelNakedButton", maker<LookAndFeelNakedButton>(), tableOf (custom), false },
        { "LookAndFeelBigButton", maker<LookAndFeelBigButton>(), tableOf (custom), false },
        { "LookAndFeelOverlay", maker<LookAndFeelOverlay>(), tableOf (overlay), false },
        { "LookAndFeelOverlaySymbol", maker<LookAndFeelOverlaySymbol>(), tableOf (overlay), false },
        { "LfTextEditor", maker<LfTextEditor>(), tableOf (textEditor), true },
        { "LfBubbleTextEditor", maker<LfBubbleTextEditor>(), tableOf (bubble), true },
        { "LookAndFeelOverlayCheckbox", maker<LookAndFeelOverlayCheckbox>(), tableOf (checkbox), true },
        { "LookAndFeelContextMenu", maker<LookAndFeelContextMenu>(), tableOf (contextMenu), false },
        { "LookAndFeelOverlayButton", maker<LookAndFeelOverlayButton>(), tableOf (overlayButton), false },
        { "LookAndFeelToolbar", maker<LookAndFeelToolbar>(), tableOf (toolbar), false },
        { "LookAndFeelToolbarSymbol", maker<LookAndFeelToolbarSymbol>(), tableOf (toolbar), false },
        { "LookAndFeelToolbarAB", maker<LookAndFeelToolbarAB>(), tableOf (toolbar), false },
        { "LookAndFeelToolbarBA", maker<LookAndFeelToolbarBA>(), tableOf (toolbar), false },
    };
}

std::map<int, juce::uint32> asMap (ExpectedTable t)
{
    std::map<int, juce::uint32> m;
    for (std::size_t i = 0; i < t.size; ++i)
        m[t.begin[i].id] = t.begin[i].argb;
    return m;
}

class ColourTables : public guitest::GuiTest
{
};
} // namespace

TEST_F (ColourTables, TheExpectedTablesNameTheSameIdsOnce)
{
    const auto overlayIds = asMap (tableOf (expectedcolours::overlay));
    ASSERT_EQ (overlayIds.size(), 98u) << "an id named twice";

    for (const auto& row : everyLook())
    {
        SCOPED_TRACE (row.name);
        const auto ids = asMap (row.table);
        EXPECT_EQ (ids.size(), row.table.size) << "an id named twice";
        EXPECT_EQ (row.table.size, row.overOverlay ? ids.size() : 98u);
        for (const auto& [id, argb] : ids)
            EXPECT_EQ (overlayIds.count (id), 1u) << juce::String::toHexString (id);
    }
}

TEST_F (ColourTables, EveryLookHoldsItsFullTable)
{
    const auto overlay = asMap (tableOf (expectedcolours::overlay));
    juce::LookAndFeel_V4 stock;

    for (const auto& row : everyLook())
    {
        SCOPED_TRACE (row.name);
        const auto look = row.make();
        const auto own = asMap (row.table);

        // Every id of the 98, from the look's own table or, for a look built over
        // the overlay look, from the overlay's.
        for (const auto& [id, overlayArgb] : overlay)
        {
            const auto it = own.find (id);
            ASSERT_TRUE (it != own.end() || row.overOverlay) << juce::String::toHexString (id);
            const auto expected = it != own.end() ? it->second : overlayArgb;
            EXPECT_TRUE (look->isColourSpecified (id)) << juce::String::toHexString (id);
            EXPECT_EQ (look->findColour (id).getARGB(), expected) << juce::String::toHexString (id);
        }

        // An id no table names keeps the framework's colour.
        for (const int id : { (int) juce::TableHeaderComponent::textColourId, 0x1005006 })
            EXPECT_EQ (look->findColour (id), stock.findColour (id)) << juce::String::toHexString (id);
    }
}
