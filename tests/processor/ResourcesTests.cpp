/*
 * Checks the embedded resources from three sides: lookup by name, the bytes of the blocks, and
 * what the decoded fonts and pictures contain. kTable drives the lookup and image header tests,
 * while the font and picture tests carry their own short case lists. getNamedResource returns a
 * pointer and writes the block size through its second argument. ASSERT checks guard the reads
 * that need a pointer or a valid image, since they leave the test at once; EXPECT lets the
 * remaining checks go on.
 */
#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include "processor/EmbeddedResources.h"
#include "processor/ResourceTestUtils.h"

#include <set>

using EmbeddedResources::getNamedResource;

namespace
{
struct TableEntry
{
    const char* name;
    int width, height; // 0 for documents and fonts
};

// Must stay in step with the embedded set: the first test compares the number of entries with the
// size of the generated list, so adding or removing a resource means editing this table too.
const TableEntry kTable[] = {
    { "openSansRegular_ttf", 0, 0 },
    { "openSansSemiBold_ttf", 0, 0 },
    { "background734_png", 734, 330 },
    { "background918_png", 918, 413 },
    { "background1101_png", 1101, 495 },
    { "backgroundOverlay280_png", 280, 70 },
    { "backgroundOverlay350_png", 350, 88 },
    { "backgroundOverlay420_png", 420, 105 },
    { "knob200_png", 200, 200 },
    { "knob800_png", 800, 800 },
    { "led26_png", 26, 156 },
    { "led32_png", 32, 192 },
    { "led39_png", 39, 234 },
    { "buttonOn56_png", 56, 26 },
    { "buttonOn70_png", 70, 33 },
    { "buttonOn84_png", 84, 39 },
    { "buttonOff56_png", 56, 26 },
    { "buttonOff70_png", 70, 33 },
    { "buttonOff84_png", 84, 39 },
    { "bigButtonOn56_png", 56, 49 },
    { "bigButtonOn70_png", 70, 61 },
    { "bigButtonOn84_png", 84, 74 },
    { "bigButtonOff56_png", 56, 49 },
    { "bigButtonOff70_png", 70, 61 },
    { "bigButtonOff84_png", 84, 74 },
    { "stereoSensitivity56_png", 56, 108 },
    { "stereoSensitivity70_png", 70, 135 },
    { "stereoSensitivity84_png", 84, 162 },
    { "valueBox55_png", 55, 21 },
    { "valueBox68_png", 68, 26 },
    { "valueBox82_png", 82, 31 },
    { "tile50_png", 50, 50 },
    { "commonHelp_xml", 0, 0 },
    { "productHelp_xml", 0, 0 },
    { "factoryPresets_xml", 0, 0 },
};

juce::uint32 bigEndian32 (const char* p)
{
    // The step through uint8 matters where char is signed: a byte such as 0xDE would otherwise
    // spread its sign over the upper bits. With it, 00 00 02 DE gives 2 * 256 + 222 = 734.
    auto b = [p] (int i) { return (juce::uint32) (juce::uint8) p[i]; };
    return (b (0) << 24) | (b (1) << 16) | (b (2) << 8) | b (3);
}

} // namespace

//==============================================================================
TEST (NamedResources, EveryTableEntryIsFoundWithItsOwnBlock)
{
    std::set<const char*> blocks;
    for (const auto& e : kTable)
    {
        SCOPED_TRACE (e.name);
        // Starts at -1 so that the check for a positive size passes only if the lookup has written
        // one.
        int size = -1;
        const char* data = getNamedResource (e.name, size);
        ASSERT_NE (data, nullptr);
        EXPECT_GT (size, 0);
        blocks.insert (data);
    }
    // The set holds addresses, so two names that lead to the same block would leave it smaller
    // than the table.
    EXPECT_EQ (blocks.size(), std::size (kTable));

    // The table covers exactly the blocks of the embedded set.
    ASSERT_EQ (VnxBinaryData::namedResourceListSize, (int) std::size (kTable));
    for (int i = 0; i < VnxBinaryData::namedResourceListSize; ++i)
    {
        const char* name = VnxBinaryData::namedResourceList[i];
        SCOPED_TRACE (name);
        int size = 0, embeddedSize = 0;
        // Both lookups must give the same address, not just equal bytes: the wrapper hands out the
        // generated block itself, not a copy.
        EXPECT_EQ (getNamedResource (name, size), VnxBinaryData::getNamedResource (name, embeddedSize));
        EXPECT_EQ (size, embeddedSize);
    }
}

TEST (NamedResources, ImagesAre8BitRgbaPngsOfTheListedSize)
{
    for (const auto& e : kTable)
    {
        // Zero width marks the entries that are not images.
        if (e.width == 0)
            continue;
        SCOPED_TRACE (e.name);
        int size = 0;
        const char* data = getNamedResource (e.name, size);
        ASSERT_NE (data, nullptr);
        // 33 bytes are the 8 byte signature and the whole IHDR chunk: 4 for the length, 4 for the
        // type, 13 of data and 4 of checksum. With more than that, the fixed offsets below stay
        // inside the block.
        ASSERT_GT (size, 33);

        // PNG signature, then the IHDR chunk: width, height, bit depth 8, colour type 6 (RGBA).
        ASSERT_EQ (juce::String::fromUTF8 (data + 1, 3), "PNG");
        // The type follows 8 signature bytes and 4 length bytes. The chunk data then begins at 16,
        // which puts the width at 16, the height at 20, the bit depth at 24 and the colour type at
        // 25.
        ASSERT_EQ (juce::String::fromUTF8 (data + 12, 4), "IHDR");
        EXPECT_EQ (bigEndian32 (data + 16), (juce::uint32) e.width);
        EXPECT_EQ (bigEndian32 (data + 20), (juce::uint32) e.height);
        EXPECT_EQ ((int) data[24], 8);
        EXPECT_EQ ((int) data[25], 6);

        // A correct header says nothing about the pixel data, so the block is also decoded in
        // full.
        const auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), e.width);
        EXPECT_EQ (image.getHeight(), e.height);
    }
}

TEST (NamedResources, NamesOutsideTheTableFindNothing)
{
    // The first three are what the editor asks for; the icon font is reached only directly.
    const char* names[] = { "help_json",       "defaultHelp_json",   "authors_txt",        "",
                            "fontAwesome_otf", "factoryPresets.xml", "FACTORYPRESETS_XML", "help_xml",
                            "defaultHelp_xml" };
    for (const char* name : names)
    {
        SCOPED_TRACE (name);
        // Any non-zero start value will do; it shows that a failed lookup resets the size instead
        // of leaving it alone.
        int size = 1234;
        EXPECT_EQ (getNamedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
    }

    int size = 1234;
    // A null name must end like an unknown one: null result, size zero.
    EXPECT_EQ (getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (NamedResources, LookupComparesSignedByteHashesNotNames)
{
    EXPECT_EQ (EmbeddedResources::hashName (""), 0u);
    // The hash starts at 0 and, for each byte, multiplies by 31 and adds the byte: 'a' is 97 and
    // 'b' is 98, which gives 3105.
    EXPECT_EQ (EmbeddedResources::hashName ("ab"), 97u * 31u + 98u);
    // As a signed byte 0xff is -1, which wraps to 0xffffffff in 32 bits; an unsigned reading would
    // give 255.
    EXPECT_EQ (EmbeddedResources::hashName ("\xff"), 0xffffffffu);

    int size = 0;
    const char* tile = getNamedResource ("tile50_png", size);
    ASSERT_NE (tile, nullptr);

    // "poH" and "png" hash alike; so do "pr\xEB" and "png" when bytes count as signed.
    int other = 0;
    // After the same prefix, only the last two characters matter: "ng" gives 110 * 31 + 103 =
    // 3513, and "oH" gives 111 * 31 + 72 = 3513.
    EXPECT_EQ (getNamedResource ("tile50_poH", other), tile);
    EXPECT_EQ (other, size);
    // 0xEB is -21 when signed, so 'r' followed by it gives 114 * 31 - 21 = 3513 again.
    EXPECT_EQ (getNamedResource ("tile50_pr\xEB", other), tile);
    // The same collision under an unsigned reading of the byte must not match.
    EXPECT_EQ (getNamedResource ("tile50_pm\x86", other), nullptr);
}

//==============================================================================
TEST (EmbeddedFonts, TypefacesLoadFromTheBlocks)
{
    struct Case
    {
        const char* data;
        int size;
        const char* family;
        const char* style;
    };
    const Case cases[] = {
        { VnxBinaryData::openSansRegular_ttf, VnxBinaryData::openSansRegular_ttfSize, "Open Sans", "Regular" },
        { VnxBinaryData::openSansSemiBold_ttf, VnxBinaryData::openSansSemiBold_ttfSize, "Open Sans", "Semibold" },
        { VnxIconFont::fontAwesome_otf, VnxIconFont::fontAwesome_otfSize, "FontAwesome", "Regular" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.family);
        auto typeface = juce::Typeface::createSystemTypefaceFor (c.data, (size_t) c.size);
        ASSERT_NE (typeface, nullptr);
        // Family and style are read from the font data itself, so blocks that were swapped or
        // replaced by another font show up here.
        EXPECT_EQ (typeface->getName(), juce::String (c.family));
        EXPECT_EQ (typeface->getStyle(), juce::String (c.style));
    }

    // The table's two text fonts are these blocks.
    int size = 0;
    EXPECT_EQ (getNamedResource ("openSansRegular_ttf", size), VnxBinaryData::openSansRegular_ttf);
    EXPECT_EQ (getNamedResource ("openSansSemiBold_ttf", size), VnxBinaryData::openSansSemiBold_ttf);
}

TEST (EmbeddedFonts, IconFontHasEveryGlyphTheEditorUses)
{
    auto typeface = juce::Typeface::createSystemTypefaceFor (VnxIconFont::fontAwesome_otf,
                                                             (size_t) VnxIconFont::fontAwesome_otfSize);
    ASSERT_NE (typeface, nullptr);

    // These are private use code points, whose meaning is set by the font alone, so a different
    // icon font could lack some of them or draw other shapes.
    const juce::juce_wchar codePoints[] = { 0xf004, 0xf00c, 0xf00d, 0xf013, 0xf060, 0xf061, 0xf062,
                                            0xf063, 0xf07c, 0xf099, 0xf09a, 0xf0ac, 0xf0d7, 0xf0d8,
                                            0xf128, 0xf12a, 0xf13e, 0xf1f8, 0xf27e };
    // A code point the font lacks draws its fallback outline; every used one must differ from it.
    auto outlineOf = [&typeface] (juce::juce_wchar cp)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        typeface->getGlyphPositions (juce::String::charToString (cp), glyphs, offsets);
        juce::Path outline;
        // Any other glyph count leaves the path empty, which the loop below reports as a failure.
        if (glyphs.size() == 1)
            typeface->getOutlineForGlyph (glyphs[0], outline);
        return outline;
    };
    // 0xe000 stands for a code point that the font lacks. The text form of a path holds its whole
    // geometry, so comparing strings compares shapes.
    const auto missing = outlineOf (0xe000).toString();

    for (auto cp : codePoints)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) cp).toStdString());
        const auto outline = outlineOf (cp);
        EXPECT_FALSE (outline.isEmpty());
        EXPECT_NE (outline.toString(), missing);
    }
}

//==============================================================================
namespace
{
juce::Image loadImage (const char* name)
{
    // An unknown name and data that cannot be decoded both end in an invalid image, so callers
    // test isValid before they read pixels.
    int size = 0;
    const char* data = getNamedResource (name, size);
    return data == nullptr ? juce::Image() : juce::ImageFileFormat::loadFrom (data, (size_t) size);
}
} // namespace

TEST (EmbeddedImages, ThreeSliceImagesHaveAUniformMiddle)
{
    // Everything between the end caps is stretched, so those columns must all be alike.
    struct Case
    {
        const char* name;
        int cap;
    };
    // The caps follow the three picture scales: 10 at 1.0, 12.5 taken as 13 at 1.25, and 15 at
    // 1.5.
    const Case cases[] = {
        { "buttonOn56_png", 10 },     { "buttonOn70_png", 13 },     { "buttonOn84_png", 15 },
        { "buttonOff56_png", 10 },    { "buttonOff70_png", 13 },    { "buttonOff84_png", 15 },
        { "bigButtonOn56_png", 10 },  { "bigButtonOn70_png", 13 },  { "bigButtonOn84_png", 15 },
        { "bigButtonOff56_png", 10 }, { "bigButtonOff70_png", 13 }, { "bigButtonOff84_png", 15 },
        { "valueBox55_png", 10 },     { "valueBox68_png", 13 },     { "valueBox82_png", 15 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = loadImage (c.name);
        ASSERT_TRUE (image.isValid());
        // Column cap is the reference for the rest of the middle. For buttonOn56 with cap 10,
        // columns 11 to 45 are compared with column 10, and the last 10 columns are left out.
        for (int x = c.cap + 1; x < image.getWidth() - c.cap; ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                ASSERT_EQ (image.getPixelAt (x, y).getARGB(), image.getPixelAt (c.cap, y).getARGB())
                    << "column " << x << " row " << y;

        // A transparent margin around an opaque body.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2).getAlpha(), 255);
    }
}

TEST (EmbeddedImages, LedFramesShowTheirLampColours)
{
    // Indexed by frame, so the order must match the strip: the unlit lamp comes first.
    const juce::Colour centres[] = { { 40, 40, 40 },    { 170, 213, 251 }, { 251, 170, 190 },
                                     { 202, 251, 170 }, { 251, 208, 170 }, { 254, 248, 243 } };
    for (const auto* name : { "led26_png", "led32_png", "led39_png" })
    {
        SCOPED_TRACE (name);
        const auto strip = loadImage (name);
        ASSERT_TRUE (strip.isValid());
        // Frames are square, so the width of the strip is also the height of one frame.
        const int f = strip.getWidth();
        for (int frame = 0; frame < 6; ++frame)
        {
            SCOPED_TRACE (frame);
            // For led26 and frame 2 this reads x = 13, y = 2 * 26 + 13 = 65.
            const auto centre = strip.getPixelAt (f / 2, frame * f + f / 2);
            EXPECT_EQ (centre.getAlpha(), 255);
            // The lamp is shaded from its centre outwards, so each channel may differ a little
            // from the nominal colour.
            EXPECT_NEAR (centre.getRed(), centres[frame].getRed(), 12);
            EXPECT_NEAR (centre.getGreen(), centres[frame].getGreen(), 12);
            EXPECT_NEAR (centre.getBlue(), centres[frame].getBlue(), 12);
            // Opposite corners of every frame must be clear, which also catches a lamp that spills
            // into the frame above or below.
            EXPECT_EQ (strip.getPixelAt (0, frame * f).getAlpha(), 0);
            EXPECT_EQ (strip.getPixelAt (f - 1, frame * f + f - 1).getAlpha(), 0);
        }
    }
}

TEST (EmbeddedImages, KnobImagesMatchTheirDescription)
{
    // Sheen: white, opaque towards 135 and 315 degrees (clockwise from 12 o'clock),
    // clear towards 45 and 225 degrees.
    const auto sheen = loadImage ("knob200_png");
    ASSERT_TRUE (sheen.isValid());
    // The centre is at (100, 100) and y grows downwards, so (170, 170) lies to the lower right,
    // which is 135 degrees when counted clockwise from the top.
    EXPECT_GE (sheen.getPixelAt (170, 170).getAlpha(), 250); // 135 degrees
    EXPECT_GE (sheen.getPixelAt (30, 30).getAlpha(), 250); // 315 degrees
    EXPECT_LE (sheen.getPixelAt (170, 30).getAlpha(), 5); // 45 degrees
    EXPECT_LE (sheen.getPixelAt (30, 170).getAlpha(), 5); // 225 degrees
    EXPECT_NEAR (sheen.getPixelAt (190, 100).getAlpha(), 128, 8); // 90 degrees: half way
    // The mask drops alpha, leaving red, green and blue, which must all be 255.
    EXPECT_EQ (sheen.getPixelAt (170, 170).getARGB() & 0xffffffu, 0xffffffu);

    // Texture: opaque colourless noise between about 72 and 132.
    const auto texture = loadImage ("knob800_png");
    ASSERT_TRUE (texture.isValid());
    // The limits start at the wrong ends, so the first sample sets both of them.
    int lowest = 255, highest = 0;
    // Steps of 7 rows and 3 columns read 115 * 267 = 30705 of the 640000 pixels, which keeps the
    // test quick while covering the whole picture.
    for (int y = 0; y < texture.getHeight(); y += 7)
        for (int x = 0; x < texture.getWidth(); x += 3)
        {
            const auto c = texture.getPixelAt (x, y);
            ASSERT_EQ (c.getAlpha(), 255);
            ASSERT_EQ (c.getRed(), c.getGreen());
            ASSERT_EQ (c.getGreen(), c.getBlue());
            lowest = std::min (lowest, (int) c.getRed());
            highest = std::max (highest, (int) c.getRed());
        }
    EXPECT_GE (lowest, 72);
    EXPECT_LE (highest, 132);
    // A flat grey would pass both limits above; the spread shows that there really is noise.
    EXPECT_GT (highest - lowest, 40);
}

TEST (EmbeddedImages, StereoStripsHoldThreeBlueGlyphsOnClearGround)
{
    struct Case
    {
        const char* name;
        int rows[3]; // a row through each glyph's middle
    };
    // The rows are the middles of the cells the glyphs are drawn in. In the 56 wide strip the
    // second cell starts at 36 and is 35 high, so its middle is 53.5, read as row 53.
    const Case cases[] = {
        { "stereoSensitivity56_png", { 18, 53, 90 } },
        { "stereoSensitivity70_png", { 22, 67, 112 } },
        { "stereoSensitivity84_png", { 27, 81, 136 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto strip = loadImage (c.name);
        ASSERT_TRUE (strip.isValid());
        EXPECT_EQ (strip.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_EQ (strip.getPixelAt (strip.getWidth() - 1, strip.getHeight() - 1).getAlpha(), 0);

        for (int glyph = 0; glyph < 3; ++glyph)
        {
            SCOPED_TRACE (glyph);
            // Opaque pixels of the glyph's middle row, and where they lie.
            int first = -1, last = -1;
            for (int x = 0; x < strip.getWidth(); ++x)
            {
                const auto p = strip.getPixelAt (x, c.rows[glyph]);
                // Smoothed edge pixels have a lower alpha and are skipped, so first and last bound
                // the solid body of the glyph.
                if (p.getAlpha() == 255)
                {
                    EXPECT_GT (p.getBlue(), p.getRed());
                    if (first < 0)
                        first = x;
                    last = x;
                }
            }
            // Still -1 if the row holds no opaque pixel, which means that the glyph is absent or
            // lies elsewhere.
            ASSERT_GE (first, 0);
            // For the 56 wide strip this is 28: the left crescent must end before column 26 and
            // the right one must start after it.
            const int middle = strip.getWidth() / 2;
            if (glyph == 0)
            {
                EXPECT_LT (last, middle - 2); // left crescent: its body lies left, open to the right
            }
            else if (glyph == 1)
            {
                EXPECT_TRUE (first < middle && last > strip.getWidth() / 3); // centre disc
            }
            else
            {
                EXPECT_GT (first, middle - 2); // right crescent
            }
        }
    }
}
