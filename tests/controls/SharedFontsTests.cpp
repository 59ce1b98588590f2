/*
 * Checks the lifetime of the shared font holder and the fonts made from it. The holder is a
 * singleton that comes into being on demand, can be deleted by hand, and goes away with the last
 * living processor. Fonts already handed out must go on drawing after that, which the tests check
 * by rendering text and looking for bright pixels. The last test needs a process in which no other
 * processor is alive.
 */
#include "platform/GuiTestSupport.h"
#include "controls/SharedFonts.h"
#include "processor/VantrellLabsBrevastoCEAudioProcessor.h"

namespace
{
class SharedFontsTest : public guitest::GuiTest
{
};

bool drawsText (const juce::Font& font)
{
    const auto image = guitest::drawn (60,
                                       40,
                                       [&] (juce::Graphics& g)
                                       {
                                           g.setColour (juce::Colours::white);
                                           g.setFont (font);
                                           g.drawText ("Mg", 0, 0, 60, 40, juce::Justification::centred);
                                       });

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (guitest::brightness (image, x, y) > 128.0f)
                return true;
    return false;
}
} // namespace

TEST_F (SharedFontsTest, OneInstanceWithBothEmbeddedTypefaces)
{
    auto* first = SharedFonts::getInstance();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first, SharedFonts::getInstance());

    ASSERT_NE (first->regular, nullptr);
    ASSERT_NE (first->semiBold, nullptr);
    EXPECT_EQ (first->regular->getName(), "Open Sans");
    EXPECT_NE (first->regular.get(), first->semiBold.get());

    // Pointer equality shows that a font uses the holder's own typeface, not another one of the
    // same name.
    EXPECT_EQ (makeRegularFont (12.0f).getTypefacePtr(), first->regular);
    EXPECT_EQ (makeSemiBoldFont (12.0f).getTypefacePtr(), first->semiBold);
}

TEST_F (SharedFontsTest, HeightsAreLimited)
{
    // Heights are held between 0.1 and 10000: 0 becomes 0.1, 20000 becomes 10000, and 12.5 passes
    // unchanged.
    EXPECT_FLOAT_EQ (makeRegularFont (0.0f).getHeight(), 0.1f);
    EXPECT_FLOAT_EQ (makeSemiBoldFont (20000.0f).getHeight(), 10000.0f);
    EXPECT_FLOAT_EQ (makeRegularFont (12.5f).getHeight(), 12.5f);
}

TEST_F (SharedFontsTest, UsableAfterDeleteInstance)
{
    SharedFonts::getInstance();
    SharedFonts::deleteInstance();
    EXPECT_FALSE (SharedFonts::hasInstance());

    // Making a font creates the holder anew after its deletion.
    const auto font = makeRegularFont (20.0f);
    EXPECT_TRUE (SharedFonts::hasInstance());
    EXPECT_TRUE (drawsText (font));
}

TEST_F (SharedFontsTest, LastProcessorFreesThemWhileHandedOutFontsStillDraw)
{
    auto first = std::make_unique<VantrellLabsBrevastoCEAudioProcessor>();
    auto second = std::make_unique<VantrellLabsBrevastoCEAudioProcessor>();

    // The font holds a counted reference to its typeface, so the typeface outlives the holder.
    const auto font = makeSemiBoldFont (24.0f);
    ASSERT_TRUE (SharedFonts::hasInstance());

    first.reset();
    EXPECT_TRUE (SharedFonts::hasInstance()) << "another processor still lives";

    second.reset();
    EXPECT_FALSE (SharedFonts::hasInstance());
    EXPECT_TRUE (drawsText (font));
}
