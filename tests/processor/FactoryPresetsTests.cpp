/*
 * Checks an embedded XML resource of presets against tables of expected texts. kParams gives the
 * attribute order and the texts of the first preset, presetRows gives what departs from them in
 * each preset, and kFactorySpelling adjusts the wording of some unchanged values. The second test
 * merges the three into one list of id and text pairs per preset and compares it with the parsed
 * attributes, position by position and as exact strings. The first test looks at the raw text and
 * at the address and size of the resource instead. Neither test changes shared data, so their
 * order does not matter.
 */
#include <gtest/gtest.h>

#include "processor/ResourceTestUtils.h"

#include <map>
#include <string>
#include <vector>

using ResourceTestUtils::parseResource;

namespace
{
// The 36 parameter ids in list order, with the "Default" preset's texts
// (nullptr: never stored in presets).
struct ParamText
{
    // Compared with the attribute name exactly, including case. It is also the key for the lookups
    // in PresetRow::differs and kFactorySpelling, so the spelling has to agree in all three
    // places.
    const char* id;
    // Kept as text and never converted to a number, so "80" and "80.0" count as different. It must
    // be tested for null before a std::string is made from it.
    const char* defaultText;
};

// The order of the rows is part of the expectation, because an attribute is compared with the id
// kept at the same position from this table. Moving, adding or removing a row therefore changes
// what each of the 18 presets must contain.
const ParamText kParams[] = {
    { "thresholdParam", "0.0" },
    { "peakCrestParam", "3.0" },
    { "softKneeParam", "1.0" },
    { "maxGRParam", "12.0" },
    { "maxGROnParam", "Off" },
    { "ratioParam", "2.0" },
    { "attackParam", "6.0" },
    { "releasePeakParam", "80" },
    { "releaseRMSParam", "220" },
    { "inertiaParam", "Off" },
    { "makeUpParam", "0.0" },
    { "dryMixParam", "off" },
    { "dryWetParam", "0.0" },
    { "dryMixModeParam", "Dry Mix" },
    { "outGainParam", "0.0" },
    { "keyHPFrequencyParam", "150" },
    { "keyHPSlopeParam", "3.0" },
    { "keyStereoDiffParam", "100" },
    { "keyStereoLinkParam", "Advanced" },
    { "keyStereoBalanceParam", "Center" },
    { "fdrVisibleParam", "Off" },
    { "fdrActiveParam", "Off" },
    { "fdrTypeParam", "Bell A" },
    { "fdrFrequencyParam", "1000" },
    { "fdrAmountParam", "0" },
    { "yingParam", "Off" },
    { "yangParam", "Off" },
    { "deltaParam", "Off" },
    { "bypassParam", "Off" },
    { "equalLoudParam", "Off" },
    { "qualityParam", "Precise" },
    { "modeParam", "Stereo" },
    { "grDispScaleParam", "0" },
    { "grDispModeParam", "Gain Reduction" },
    { "sidechainModeParam", "INT SC" },
    { "MasterBypass", nullptr },
};

// One expected preset, stored as differences. A parameter not listed here falls back to
// kFactorySpelling and then to ParamText::defaultText, so editing a default text also changes the
// expectation for the presets that do not list that parameter.
struct PresetRow
{
    // Compared by content with the _Name_ attribute, and used as the trace text when a check for
    // this preset fails.
    const char* name;
    // The map sorts its keys, so the order in which a row lists them has no effect; the attribute
    // order comes from kParams alone. A key written twice in one row would hold just one of the
    // two texts.
    std::map<std::string, std::string> differs; // values that differ from "Default"
};

// The position of a row is the position of the preset in the document. Row 0 has to stay the one
// without differences, because the test expects the plain default texts at index 0 and applies the
// overrides from index 1 on.
const std::vector<PresetRow>& presetRows()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls do not build the maps again.
    static const std::vector<PresetRow> rows = {
        { "Default", {} },
        { "Mastering - Tight",
          { { "thresholdParam", "-25.0" },
            { "peakCrestParam", "4.0" },
            { "softKneeParam", "2.5" },
            { "attackParam", "7.0" },
            { "releasePeakParam", "60" },
            { "releaseRMSParam", "200" },
            { "outGainParam", "2.0" },
            { "keyHPFrequencyParam", "200" },
            { "keyHPSlopeParam", "4.0" },
            { "keyStereoDiffParam", "40" } } },
        { "Mastering - Smooth",
          { { "thresholdParam", "-25.0" },
            { "peakCrestParam", "6.0" },
            { "softKneeParam", "4.0" },
            { "attackParam", "7.0" },
            { "releasePeakParam", "60" },
            { "releaseRMSParam", "400" },
            { "outGainParam", "2.0" },
            { "keyHPFrequencyParam", "100" },
            { "keyHPSlopeParam", "6.0" },
            { "keyStereoDiffParam", "0" } } },
        { "Mastering - Warm",
          { { "thresholdParam", "-25.0" },
            { "peakCrestParam", "4.0" },
            { "softKneeParam", "6.0" },
            { "attackParam", "7.0" },
            { "releasePeakParam", "60" },
            { "releaseRMSParam", "400" },
            { "outGainParam", "2.0" },
            { "keyHPFrequencyParam", "200" },
            { "keyStereoDiffParam", "0" },
            { "fdrActiveParam", "On" },
            { "fdrTypeParam", "Shelf A" },
            { "fdrFrequencyParam", "131" },
            { "fdrAmountParam", "81" },
            { "yingParam", "On" } } },
        { "Mastering - Upward inertia",
          { { "thresholdParam", "-30.0" },
            { "softKneeParam", "6.7" },
            { "attackParam", "2.5" },
            { "releasePeakParam", "50" },
            { "releaseRMSParam", "502" },
            { "inertiaParam", "Inv Inertia" },
            { "makeUpParam", "2.0" },
            { "dryWetParam", "100.0" },
            { "keyHPFrequencyParam", "500" } } },
        { "Mastering - Optical illusion",
          { { "thresholdParam", "-20.0" },
            { "peakCrestParam", "6.0" },
            { "softKneeParam", "8.0" },
            { "attackParam", "5.0" },
            { "releasePeakParam", "50" },
            { "releaseRMSParam", "502" },
            { "inertiaParam", "Intertia" },
            { "makeUpParam", "2.0" },
            { "dryWetParam", "100.0" },
            { "keyHPFrequencyParam", "92" },
            { "keyHPSlopeParam", "5.4" },
            { "keyStereoDiffParam", "0" },
            { "fdrActiveParam", "On" },
            { "fdrTypeParam", "Shelf B" },
            { "fdrFrequencyParam", "110" },
            { "fdrAmountParam", "40" },
            { "yingParam", "On" },
            { "grDispScaleParam", "1" } } },
        { "Mastering - Forward",
          { { "thresholdParam", "-18.0" },
            { "peakCrestParam", "1.0" },
            { "softKneeParam", "1.5" },
            { "ratioParam", "1.7" },
            { "attackParam", "12" },
            { "releasePeakParam", "70" },
            { "releaseRMSParam", "165" },
            { "makeUpParam", "1.5" },
            { "keyHPFrequencyParam", "90" },
            { "fdrTypeParam", "Bell B" },
            { "fdrFrequencyParam", "445" },
            { "grDispScaleParam", "1" } } },
        { "Mastering - Juicy",
          { { "thresholdParam", "-24.0" },
            { "ratioParam", "4.0" },
            { "attackParam", "10" },
            { "releasePeakParam", "50" },
            { "releaseRMSParam", "150" },
            { "dryMixParam", "-24.0" },
            { "keyHPFrequencyParam", "320" },
            { "fdrActiveParam", "On" },
            { "fdrTypeParam", "Bell B" },
            { "fdrFrequencyParam", "800" },
            { "fdrAmountParam", "-69" },
            { "qualityParam", "Insane" },
            { "grDispScaleParam", "1" } } },
        { "Drum Bus - Deep Control",
          { { "thresholdParam", "-25.0" },
            { "peakCrestParam", "1.0" },
            { "softKneeParam", "3.0" },
            { "ratioParam", "4.0" },
            { "attackParam", "1.0" },
            { "releasePeakParam", "40" },
            { "releaseRMSParam", "200" },
            { "outGainParam", "4.0" },
            { "keyHPFrequencyParam", "80" },
            { "keyHPSlopeParam", "9.0" },
            { "fdrActiveParam", "On" },
            { "fdrFrequencyParam", "1029" },
            { "fdrAmountParam", "71" } } },
        { "Drum Bus - Smasher",
          { { "thresholdParam", "-25.0" },
            { "peakCrestParam", "Peak" },
            { "ratioParam", "4.0" },
            { "attackParam", "0.50" },
            { "releasePeakParam", "50" },
            { "releaseRMSParam", "200" },
            { "outGainParam", "6.0" },
            { "keyHPFrequencyParam", "25" },
            { "keyHPSlopeParam", "18.0" },
            { "keyStereoDiffParam", "0" },
            { "yangParam", "On" } } },
        { "Drum Bus - Ger:Bra 2014",
          { { "thresholdParam", "-20.0" },
            { "peakCrestParam", "-2.0" },
            { "ratioParam", "7.0" },
            { "attackParam", "0.02" },
            { "releasePeakParam", "30" },
            { "releaseRMSParam", "2.0" },
            { "outGainParam", "6.0" },
            { "keyHPFrequencyParam", "50" },
            { "keyHPSlopeParam", "18.0" },
            { "keyStereoDiffParam", "0" },
            { "fdrActiveParam", "On" },
            { "fdrTypeParam", "Shelf A" },
            { "fdrFrequencyParam", "286" },
            { "fdrAmountParam", "82" } } },
        { "Vocal Bus - Tight",
          { { "thresholdParam", "-25.0" },
            { "peakCrestParam", "4.0" },
            { "softKneeParam", "2.0" },
            { "ratioParam", "2.5" },
            { "attackParam", "1.0" },
            { "releasePeakParam", "20" },
            { "releaseRMSParam", "180" },
            { "outGainParam", "3.0" },
            { "keyHPFrequencyParam", "250" },
            { "fdrTypeParam", "Shelf A" },
            { "yingParam", "On" } } },
        { "Vocal Bus - Warm",
          { { "thresholdParam", "-25.0" },
            { "peakCrestParam", "RMS" },
            { "softKneeParam", "6.0" },
            { "attackParam", "0.02" },
            { "releasePeakParam", "20" },
            { "releaseRMSParam", "250" },
            { "outGainParam", "4.0" },
            { "keyHPFrequencyParam", "200" },
            { "keyHPSlopeParam", "5.0" },
            { "keyStereoDiffParam", "80" },
            { "fdrActiveParam", "On" },
            { "fdrFrequencyParam", "300" },
            { "fdrAmountParam", "75" },
            { "yingParam", "On" },
            { "yangParam", "On" } } },
        { "Vocal Bus - Sibilance control",
          { { "thresholdParam", "-25.0" },
            { "peakCrestParam", "2.0" },
            { "softKneeParam", "6.0" },
            { "attackParam", "2.0" },
            { "releasePeakParam", "50" },
            { "releaseRMSParam", "200" },
            { "outGainParam", "2.0" },
            { "keyHPFrequencyParam", "500" },
            { "keyStereoDiffParam", "80" },
            { "fdrActiveParam", "On" },
            { "fdrTypeParam", "Bell B" },
            { "fdrFrequencyParam", "4005" },
            { "fdrAmountParam", "-60" } } },
        { "Creative - Pump up",
          { { "thresholdParam", "-35.0" },
            { "peakCrestParam", "Peak" },
            { "softKneeParam", "0.0" },
            { "ratioParam", "4.0" },
            { "attackParam", "30" },
            { "releasePeakParam", "35" },
            { "releaseRMSParam", "30" },
            { "dryMixParam", "-10.0" },
            { "keyHPFrequencyParam", "110" },
            { "keyHPSlopeParam", "4.0" },
            { "keyStereoDiffParam", "60" },
            { "yingParam", "On" } } },
        { "Creative - Glue",
          { { "thresholdParam", "-28.0" },
            { "peakCrestParam", "-0.1" },
            { "softKneeParam", "4.0" },
            { "ratioParam", "1.8" },
            { "attackParam", "30" },
            { "releasePeakParam", "40" },
            { "releaseRMSParam", "60" },
            { "keyHPFrequencyParam", "160" },
            { "keyStereoDiffParam", "60" },
            { "yingParam", "On" } } },
        { "Creative - Limiter",
          { { "thresholdParam", "-24.0" },
            { "peakCrestParam", "5.0" },
            { "softKneeParam", "8.0" },
            { "ratioParam", "7.0" },
            { "attackParam", "0.02" },
            { "releasePeakParam", "30" },
            { "releaseRMSParam", "100" },
            { "makeUpParam", "3.0" },
            { "dryMixParam", "-7.0" },
            { "outGainParam", "-4.4" },
            { "keyHPFrequencyParam", "160" },
            { "keyHPSlopeParam", "12.0" },
            { "fdrActiveParam", "On" },
            { "fdrTypeParam", "Bell B" },
            { "fdrFrequencyParam", "1500" },
            { "fdrAmountParam", "100" },
            { "yingParam", "On" },
            { "yangParam", "On" },
            { "qualityParam", "Insane" } } },
        { "Creative - Drama",
          { { "thresholdParam", "-32.0" },
            { "peakCrestParam", "RMS" },
            { "softKneeParam", "16.0" },
            { "ratioParam", "7.0" },
            { "attackParam", "0.02" },
            { "releasePeakParam", "10" },
            { "releaseRMSParam", "20" },
            { "makeUpParam", "3.0" },
            { "outGainParam", "-4.4" },
            { "keyHPFrequencyParam", "160" },
            { "keyHPSlopeParam", "12.0" },
            { "fdrVisibleParam", "On" },
            { "fdrActiveParam", "On" },
            { "fdrTypeParam", "Bell B" },
            { "fdrFrequencyParam", "1500" },
            { "fdrAmountParam", "100" },
            { "deltaParam", "On" },
            { "qualityParam", "Insane" } } },
    };
    return rows;
}

// Records 1 to 17 write some unchanged values in another spelling and leave out maxGROnParam.
const std::map<std::string, std::string> kFactorySpelling = { { "maxGRParam", "12" },
                                                              { "dryWetParam", "0" },
                                                              { "inertiaParam", "off" } };
} // namespace

// Works on the unparsed text because parsing would hide what matters here: an XML reader accepts a
// document with or without a declaration, and with either kind of line ending.
TEST (FactoryPresetDocument, IsPlainTextWithoutDeclaration)
{
    ResourceTestUtils::expectStoredTextForm ("factoryPresets_xml");
    // The match begins at the first character, so anything in front of the root tag fails. The
    // first line also has to end in a carriage return and a line feed.
    EXPECT_TRUE (ResourceTestUtils::resourceText ("factoryPresets_xml").startsWith ("<presets>\r\n"));

    // The same block is what direct references reach.
    int size = 0;
    // Both sides are char pointers, so EXPECT_EQ compares addresses, not characters, and an equal
    // copy elsewhere in memory would fail. The call also fills in size, so it has to come before
    // the check of size.
    EXPECT_EQ (EmbeddedResources::getNamedResource ("factoryPresets_xml", size), VnxBinaryData::factoryPresets_xml);
    EXPECT_EQ (size, VnxBinaryData::factoryPresets_xmlSize);
}

// An ASSERT_ failure ends the whole test, for instance on a wrong child count before the children
// are indexed. After an EXPECT_ failure the loop carries on, so one run can report several
// presets.
TEST (FactoryPresetDocument, HoldsTheEighteenPresetsInBankOrder)
{
    // The parsed tree belongs to root. The preset and state pointers taken below point into it, so
    // root has to live as long as they are used.
    auto root = parseResource ("factoryPresets_xml");
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "presets");
    EXPECT_EQ (root->getNumAttributes(), 0);

    const auto& rows = presetRows();
    // Checks the expectation table itself before the document, since the loop indexes rows up to
    // 17 and a lost row would otherwise be read past the end.
    ASSERT_EQ (rows.size(), 18u);
    ASSERT_EQ (root->getNumChildElements(), 18);

    for (int index = 0; index < 18; ++index)
    {
        const auto& row = rows[(size_t) index];
        // Lasts until the end of this pass of the loop, so a failure is reported with the name of
        // the preset it belongs to.
        SCOPED_TRACE (row.name);
        const auto* preset = root->getChildElement (index);
        ASSERT_EQ (preset->getTagName(), "preset");
        // The name has to be the only attribute at this level; parameter values belong to the
        // child element.
        ASSERT_EQ (preset->getNumAttributes(), 1);
        EXPECT_EQ (preset->getStringAttribute ("_Name_"), row.name);

        // With exactly one child, getChildElement (0) cannot be null. Text nodes count as children
        // in JUCE, so stray text beside the state element would fail here as well.
        ASSERT_EQ (preset->getNumChildElements(), 1);
        const auto* state = preset->getChildElement (0);
        ASSERT_EQ (state->getTagName(), "VantrellLabs");
        EXPECT_EQ (state->getNumChildElements(), 0);

        // Attributes in parameter order, each with its display text.
        std::vector<std::pair<std::string, std::string>> expected;
        // Appending in table order makes the index in expected the index the attribute must have.
        // A skipped parameter leaves no gap: ratioParam is at index 5 in preset 0, but at index 4
        // in presets 1 to 17, where maxGROnParam is absent.
        for (const auto& p : kParams)
        {
            // The null test comes first for MasterBypass. The id is turned into a std::string
            // because == on two char pointers would compare addresses.
            if (p.defaultText == nullptr || (index > 0 && std::string (p.id) == "maxGROnParam"))
                continue;
            std::string text = p.defaultText;
            // Preset 0 keeps the texts of kParams untouched, so it must store "12.0", "0.0" and
            // "Off" where an unchanged value in a later preset reads "12", "0" and "off".
            if (index > 0)
            {
                // Has to run before the lookup in differs, so that a preset's own value wins. For
                // dryWetParam the text goes from "0.0" to "0" and stays there in preset 1, while
                // in preset 4 the next step makes it "100.0". In the reverse order preset 4 would
                // wrongly expect "0".
                if (auto it = kFactorySpelling.find (p.id); it != kFactorySpelling.end())
                    text = it->second;
                // An id in differs that is missing from kParams is never looked up here. The loop
                // at the end of the test catches it, since an absent attribute reads as an empty
                // string and no row expects an empty text.
                if (auto it = row.differs.find (p.id); it != row.differs.end())
                    text = it->second;
            }
            expected.emplace_back (p.id, text);
        }
        // Expects 35 attributes in preset 0 and 34 in the others. It has to precede the loop,
        // which runs over the attributes found: it keeps the index within expected, and it notices
        // attributes missing at the end, which the loop would not visit.
        ASSERT_EQ (state->getNumAttributes(), (int) expected.size());
        for (int a = 0; a < state->getNumAttributes(); ++a)
        {
            EXPECT_EQ (state->getAttributeName (a).toStdString(), expected[(size_t) a].first);
            // Name and value are checked apart, so a value under the wrong name and a wrong value
            // under the right name can be told apart in the report.
            EXPECT_EQ (state->getAttributeValue (a).toStdString(), expected[(size_t) a].second)
                << "attribute " << expected[(size_t) a].first;
        }

        // Every value that differs is one of the preset's attributes.
        for (const auto& [id, text] : row.differs)
            EXPECT_EQ (state->getStringAttribute (id).toStdString(), text) << id;
    }
}
