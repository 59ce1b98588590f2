/*
 * Checks two embedded XML help documents against lists of ids and titles. One test reads the raw
 * text, one compares each document with its list entry by entry, one looks up the ids in
 * kRequestedIds across both documents, and one compares two descriptions word for word. The parsed
 * tests share the description helper, which turns an entry into its text. A new help entry needs a
 * row at the matching place in its list, and an id that is asked for also belongs in
 * kRequestedIds.
 */
#include <gtest/gtest.h>

#include "processor/ResourceTestUtils.h"

#include <utility>
#include <vector>

using ResourceTestUtils::parseResource;

namespace
{
using IdAndTitle = std::pair<const char*, const char*>;

// Entries of the two documents in document order, with their titles.
const std::vector<IdAndTitle> kProductEntries = {
    { "threshold", "Threshold" },
    { "peakCrest", "Peak Crest" },
    { "knee", "Soft Knee" },
    { "maxGR", "Gain Reduction Limit" },
    { "maxGROn", "GR Limit On/Off" },
    { "ratio", "Ratio" },
    { "attack", "Attack" },
    { "releasePeak", "Release peak" },
    { "releaseRMS", "Release RMS" },
    { "makeup", "Makeup gain" },
    { "outGain", "Output gain" },
    { "dryMix", "Dry mix" },
    { "dryWet", "Dry/wet" },
    { "scHPFreq", "Sidechain highpass filter frequency" },
    { "scHPSlope", "Sidechain filter slope" },
    { "scStereoDiff", "Sidechain stereo difference" },
    { "scStereoBalance", "Sidechain stereo balance" },
    { "scStereoLink", "Sidechain stereo link mode" },
    { "bypass", "Equal loudness bypass" },
    { "delta", "Delta" },
    { "fdrActive", "Frequency dependent ratio" },
    { "fdrEdit", "FDR edit mode" },
    { "fdrFreq", "FDR frequency" },
    { "fdrShape", "FDR shape" },
    { "fdrAmount", "FDR amount" },
    { "fdrDisplay", "FDR display" },
    { "lowRelaxDisplay", "Low freq relax display" },
    { "stereoSensitivityDisplay", "Stereo sensitivity display" },
    { "gainReduction", "Gain reduction meter" },
    { "releaseState", "Release state indicators" },
    { "quality", "Process quality" },
    { "yin", "Yin" },
    { "yang", "Yang" },
    { "inertia", "Inertia" },
    { "elTrim", "Trim to equal loudness" },
    { "elLED", "Equal loudness estimation state" },
    { "stereoMode", "Process mode" },
    { "sidechainModeCombo", "Sidechain Mode" },
};

// Kept apart from kProductEntries because each list is compared with its own document by position.
// Not every entry has to be requested: otherEdition here and scStereoBalance in the other list do
// not occur in kRequestedIds.
const std::vector<IdAndTitle> kCommonEntries = {
    { "ceEdition", "Curator's Edition" }, { "otherEdition", "Other edition" },         { "abStates", "A/B States" },
    { "help", "Dynamic help mode" },      { "presetManagement", "Preset management" }, { "settings", "Settings" },
    { "undoRedo", "Undo/Redo" },
};

// Every id that a help area of the editors asks for.
const char* const kRequestedIds[] = {
    "undoRedo",
    "presetManagement",
    "abStates",
    "settings",
    "ceEdition",
    "help",
    "threshold",
    "ratio",
    "peakCrest",
    "knee",
    "maxGR",
    "maxGROn",
    "makeup",
    "dryMix",
    "dryWet",
    "outGain",
    "scHPSlope",
    "scHPFreq",
    "scStereoDiff",
    "scStereoLink",
    "bypass",
    "delta",
    "quality",
    "gainReduction",
    "inertia",
    "yin",
    "yang",
    "fdrActive",
    "fdrEdit",
    "attack",
    "releasePeak",
    "releaseRMS",
    "releaseState",
    "fdrShape",
    "fdrFreq",
    "fdrAmount",
    "fdrDisplay",
    "lowRelaxDisplay",
    "stereoSensitivityDisplay",
    "elTrim",
    "elLED",
    "stereoMode",
    "sidechainModeCombo",
};

// The description of an entry: its first child, a CDATA text node.
juce::String description (const juce::XmlElement& entry)
{
    // JUCE represents text, CDATA included, as a child element, which is why the first child can
    // be the text itself.
    const auto* first = entry.getFirstChildElement();
    // A missing child and a child that is a normal element both give an empty string, so the
    // callers' isNotEmpty checks fail instead of reading through a null pointer.
    return first != nullptr && first->isTextElement() ? first->getText() : juce::String();
}
} // namespace

TEST (HelpDocuments, AreXmlTextWithDeclaration)
{
    for (const char* name : { "productHelp_xml", "commonHelp_xml" })
    {
        SCOPED_TRACE (name);
        ResourceTestUtils::expectStoredTextForm (name);
        // Has to be tested on the raw text, since the declaration and the line ending after it are
        // no longer visible in the parsed elements.
        EXPECT_TRUE (
            ResourceTestUtils::resourceText (name).startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    }
}

TEST (HelpDocuments, HoldTheirEntriesInOrderWithTitleAndText)
{
    // Holds pointers to the lists, so they are not copied, and pairs each resource with the list
    // it is checked against.
    const std::pair<const char*, const std::vector<IdAndTitle>*> documents[] = {
        { "productHelp_xml", &kProductEntries },
        { "commonHelp_xml", &kCommonEntries },
    };
    for (const auto& [name, entries] : documents)
    {
        SCOPED_TRACE (name);
        auto root = parseResource (name);
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (root->getTagName(), "helpResources");
        // Stops the test on a different count, because the loop below uses the child index for the
        // list as well.
        ASSERT_EQ (root->getNumChildElements(), (int) entries->size());

        for (int i = 0; i < root->getNumChildElements(); ++i)
        {
            const auto* entry = root->getChildElement (i);
            const auto& [id, title] = (*entries)[(size_t) i];
            SCOPED_TRACE (id);
            // The id is the tag name itself, not an attribute, so both a renamed and a misplaced
            // entry fail here.
            EXPECT_EQ (entry->getTagName(), juce::String (id));
            EXPECT_EQ (entry->getStringAttribute ("title"), juce::String (title));
            // Exactly one child is allowed, so a description split into several text nodes or
            // mixed with markup elements is rejected.
            ASSERT_EQ (entry->getNumChildElements(), 1);
            // Trimmed first, so a description made of blanks or line breaks counts as missing.
            EXPECT_TRUE (description (*entry).trim().isNotEmpty());
        }
    }
}

TEST (HelpDocuments, EveryRequestedIdHasAnEntry)
{
    auto product = parseResource ("productHelp_xml");
    auto common = parseResource ("commonHelp_xml");
    ASSERT_NE (product, nullptr);
    ASSERT_NE (common, nullptr);

    // Order plays no part here, unlike in the test above; an id only has to be found in one of the
    // documents.
    for (const char* id : kRequestedIds)
    {
        SCOPED_TRACE (id);
        const auto* entry = product->getChildByName (id);
        // The product document is asked first, so its entry would win if both held the same id.
        // For undoRedo it has none, and the common document supplies it.
        if (entry == nullptr)
            entry = common->getChildByName (id);
        ASSERT_NE (entry, nullptr);
        EXPECT_TRUE (entry->getStringAttribute ("title").isNotEmpty());
        EXPECT_TRUE (description (*entry).trim().isNotEmpty());
    }
}

TEST (HelpDocuments, QuotedDescriptionsAreStoredExactly)
{
    auto product = parseResource ("productHelp_xml");
    auto common = parseResource ("commonHelp_xml");
    ASSERT_NE (product, nullptr);
    ASSERT_NE (common, nullptr);

    // Compared without trimming, so even a blank or line break around the stored text would fail.
    EXPECT_EQ (
        description (*product->getChildByName ("outGain")),
        "Controls the compressor's output gain without affecting the balance between compressed and dry mix signals.");
    // The blank line inside the text is expected as two CR LF pairs, so the carriage returns have
    // to survive parsing.
    EXPECT_EQ (description (*common->getChildByName ("abStates")),
               "A/B allows to switch between two parameter states, i.e. quickly compare alternative control settings."
               "\r\n\r\nA>B or B<A copies one state to another.");
}
