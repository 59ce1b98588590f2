#include "StateFixtures.h"

#include <cmath>

namespace
{
struct StateElementTest : ::testing::Test
{
    std::unique_ptr<ParamManager> m = makeSmallManager();

    StateRecord read (const juce::String& xml, const StateRecord& start)
    {
        auto e = parseXml (xml);
        EXPECT_NE (e, nullptr) << xml;
        StateRecord r (start);
        if (e != nullptr)
            m->xmlToStateRecord (r, *e);
        return r;
    }
};
} // namespace

TEST_F (StateElementTest, WritesDisplayTextsForStoredParametersAndLogicalNumbers)
{
    StateRecord r (7);
    r.values = { -12.34, 16.0, 3.0, 3456.0, 1.0, 1.0, 2.0 };

    juce::XmlElement e ("VNXBrevastoCE");
    e.setAttribute ("foreign", "kept");
    m->stateRecordToXml (r, e, false);

    EXPECT_EQ (e.getStringAttribute ("gainParam"), "-12.3");
    EXPECT_EQ (e.getStringAttribute ("crestParam"), "RMS");
    EXPECT_EQ (e.getStringAttribute ("typeParam"), "Bell B");
    EXPECT_EQ (e.getStringAttribute ("freqParam"), "3500");
    EXPECT_EQ (e.getStringAttribute ("yinParam"), "On");
    EXPECT_EQ (e.getStringAttribute ("qualityParam"), "Insane");
    EXPECT_FALSE (e.hasAttribute ("hiddenParam"));
    EXPECT_FALSE (e.hasAttribute ("oldYin"));
    EXPECT_EQ (e.getStringAttribute ("foreign"), "kept");
    EXPECT_EQ (e.getNumChildElements(), 0);

    // Parameter attributes come in index order.
    EXPECT_EQ (e.getAttributeName (1), "gainParam");
    EXPECT_EQ (e.getAttributeName (6), "qualityParam");

    // An existing "logical" child (any case) is reused, its other attributes stay.
    e.createNewChildElement ("LOGICAL")->setAttribute ("stale", "1");
    m->stateRecordToXml (r, e, true);
    ASSERT_EQ (e.getNumChildElements(), 1);
    auto* logical = e.getFirstChildElement();
    EXPECT_EQ (logical->getStringAttribute ("stale"), "1");
    EXPECT_EQ (logical->getDoubleAttribute ("gainParam"), -12.34);
    EXPECT_EQ (logical->getDoubleAttribute ("freqParam"), 3456.0);
    EXPECT_FALSE (logical->hasAttribute ("hiddenParam"));
}

TEST_F (StateElementTest, RoundTripThroughTextAndLogicalNumbers)
{
    // Values that the display texts cannot carry exactly come back bit for bit
    // from the "logical" child once the texts are gone.
    StateRecord r (7);
    r.values = { -0.1 - 0.2, 1.0 / 3.0, 4.0, 1234.5678901234567, 1.0, 0.0, 3.0 };

    juce::XmlElement e ("preset");
    m->stateRecordToXml (r, e, true);

    const auto text = e.toString (juce::XmlElement::TextFormat().singleLine());

    auto viaText = read (text, StateRecord (7));
    EXPECT_NEAR (viaText.values[0], -0.3, 0.05);
    EXPECT_NEAR (viaText.values[1], 0.3, 0.05);
    EXPECT_EQ (viaText.values[2], 4.0);
    EXPECT_EQ (viaText.values[3], 1235.0);
    EXPECT_TRUE (viaText.saved);

    auto parsed = parseXml (text);
    for (auto* id : { "gainParam", "crestParam", "typeParam", "freqParam", "yinParam", "qualityParam" })
        parsed->removeAttribute (id);

    StateRecord viaLogical (7);
    m->xmlToStateRecord (viaLogical, *parsed);

    for (int i = 0; i < 7; ++i)
    {
        if (i != 5) // notStored: not written, keeps the record's value
        {
            EXPECT_EQ (viaLogical.values[(size_t) i], r.values[(size_t) i]) << i;
        }
    }
}

TEST_F (StateElementTest, MissingAttributesAndPartialStates)
{
    StateRecord start (7);
    start.values = { -20.0, 5.0, 1.0, 200.0, 0.0, 0.0, 0.0 };

    // Without "_Partial_": a missing value keeps the record's and counts as present.
    auto full = read (R"(<s gainParam="-10.0"/>)", start);
    EXPECT_FALSE (full.partial);
    EXPECT_EQ (full.values[0], -10.0);
    EXPECT_EQ (full.values[1], 5.0);
    EXPECT_TRUE (full.present[1]);

    for (auto* notPartial : { "0", "no", "" })
        EXPECT_FALSE (
            read (juce::String (R"(<s _Partial_=")") + notPartial + R"(" gainParam="-10.0"/>)", start).partial)
            << notPartial;

    auto partial = read (R"(<s _Partial_="yes" gainParam="-10.0"/>)", start);
    EXPECT_TRUE (partial.partial);
    EXPECT_TRUE (partial.present[0]);
    EXPECT_FALSE (partial.present[1]);

    // Applying the partial record touches only the values it holds.
    m->getParam (1).setValue (true, 7.0);
    m->getParam (0).setValue (true, -30.0);
    m->applyStateRecord (partial);
    EXPECT_EQ (m->getParam (0).getValue(), -10.0);
    EXPECT_EQ (m->getParam (1).getValue(), 7.0);

    // Assignment keeps the target's partial and count; copying takes both.
    StateRecord complete (7);
    complete = partial;
    EXPECT_FALSE (complete.partial);
    EXPECT_TRUE (StateRecord (partial).partial);
}

TEST_F (StateElementTest, LookupRulesForIdsAltIdsAndLogical)
{
    StateRecord start (7);
    start.values = { -20.0, 5.0, 1.0, 200.0, 0.0, 0.0, 0.0 };

    // Unparsable text falls back to the number in "logical" (tag in any case).
    auto r = read (R"(<s crestParam="abc"><Logical crestParam="12.5"/></s>)", start);
    EXPECT_EQ (r.values[1], 12.5);

    // Attribute names are matched exactly: a capital first letter is not the id.
    r = read (R"(<s GainParam="-1.0"/>)", start);
    EXPECT_EQ (r.values[0], -20.0);

    // The alternative id is read when the id is absent; the id wins when both are there.
    EXPECT_EQ (read (R"(<s oldYin="On"/>)", start).values[4], 1.0);
    EXPECT_EQ (read (R"(<s yinParam="Off" oldYin="On"/>)", start).values[4], 0.0);

    // Unknown attributes are ignored; notStored parameters are still read.
    r = read (R"(<s whatever="1" hiddenParam="On" typeParam="bell a"/>)", start);
    EXPECT_EQ (r.values[5], 1.0);
    EXPECT_EQ (r.values[2], 2.0);
}

TEST_F (StateElementTest, DamagedValuesNeverGetIn)
{
    // A value that does not read gives the parameter's live value (as a failed
    // parse does), never a non-finite number; logical junk is not taken either.
    const juce::String hugeDigits = juce::String::repeatedString ("9", 5000);
    const juce::String junk = juce::String::fromUTF8 ("\xc3\xbf\xc3\xbe\x01\x02\x7f");

    const juce::String cases[] = { "nan", "NaN", "-nan", "inf", "-inf", "1e999", hugeDigits, junk, "", " " };

    for (auto& bad : cases)
    {
        m->getParam (0).setValue (true, -17.0);
        StateRecord start (7);
        start.values[0] = -25.0;

        juce::XmlElement e ("s");
        e.setAttribute ("gainParam", bad);
        e.createNewChildElement ("logical")->setAttribute ("gainParam", bad);

        StateRecord r (start);
        m->xmlToStateRecord (r, e);

        EXPECT_TRUE (std::isfinite (r.values[0])) << bad.substring (0, 20);
        EXPECT_EQ (r.values[0], -17.0) << bad.substring (0, 20);

        m->applyStateRecord (r);
        EXPECT_EQ (m->getParam (0).getValue(), -17.0);
    }

    // A huge but finite number is kept in the record and clamped by the parameter.
    StateRecord r (7);
    m->xmlToStateRecord (r, *parseXml (R"(<s gainParam="1e300"/>)"));
    m->applyStateRecord (r);
    EXPECT_EQ (m->getParam (0).getValue(), 0.0);
}

TEST_F (StateElementTest, ApplyRulesForNotRecalledAndWholeRecords)
{
    StateRecord r (7);
    r.values = { -5.0, 1.0, 0.0, 100.0, 1.0, 1.0, 3.0 };
    r.defaults = r.values;
    r.extraAttributes["note"] = "x";

    m->extraAttributes["other"] = "y";
    m->applyStateRecord (r);
    EXPECT_EQ (m->getParam (6).getValue(), 1.0); // notRecalled: untouched
    EXPECT_EQ (m->getParam (0).getValue(), -5.0);
    EXPECT_EQ (m->getParam (0).getDefault(), -5.0);
    EXPECT_EQ (m->extraAttributes, r.extraAttributes);

    m->applyRecordToAllParameters (r);
    EXPECT_EQ (m->getParam (6).getValue(), 3.0);
}

TEST_F (StateElementTest, CaptureMarksModifiedOnlyOnChange)
{
    StateRecord r (7);
    m->captureInto (r);
    r.modified = false;

    m->captureInto (r);
    EXPECT_FALSE (r.modified);

    m->getParam (3).setValue (true, 2000.0);
    m->captureInto (r);
    EXPECT_TRUE (r.modified);
    EXPECT_EQ (r.values[3], 2000.0);

    // A record shorter than the list is never written beyond its count.
    StateRecord shortRecord (2);
    m->captureInto (shortRecord);
    EXPECT_EQ (shortRecord.values.size(), 2u);
}

TEST (StateElementTag, OnlyTheProductsOwnTagIsAccepted)
{
    struct Case
    {
        const char* tag;
        bool accepted;
    };
    const Case cases[] = { { "VNXBrevastoCE", true },
                           { "vnxbrevastoce", true },
                           { "VantrellLabs", false },
                           { "VNXOtherProduct", false },
                           { "preset", false } };

    for (auto& c : cases)
        EXPECT_EQ (isStateElementOf (juce::XmlElement (c.tag), "VNX Brevasto CE"), c.accepted) << c.tag;
}
