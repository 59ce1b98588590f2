// Settings files are parsed from their text as a string, only with the maker's
// root, without any "<!" construct and at most eight elements deep.

#include "TestSupport.h"
#include "params/ConfigStore.h"
#include "params/OutsideText.h"
#include "params/SettingsFile.h"

namespace
{
// The root counts as the first level, so nest (8) is the root with seven "a" elements inside it.
// Depth must be at least 1.
juce::String nest (int depth)
{
    return "<VantrellLabs>" + juce::String::repeatedString ("<a>", depth - 1)
           + juce::String::repeatedString ("</a>", depth - 1) + "</VantrellLabs>";
}

TEST (SettingsFileParse, RefusesWhatCouldReadOtherFilesOrExhaustTheParser)
{
    const juce::String header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

    struct Case
    {
        const char* what;
        juce::String text;
        bool parses;
    };

    const Case cases[] = {
        { "plain", header + "<VantrellLabs><sliderMode>1</sliderMode></VantrellLabs>", true },
        { "root in other case", "<vantrelllabs/>", true },
        { "other root", "<OtherMaker/>", false },
        { "DOCTYPE",
          header + "<!DOCTYPE VantrellLabs [<!ENTITY e SYSTEM \"/etc/hostname\">]><VantrellLabs>&e;</VantrellLabs>",
          false },
        { "comment", "<VantrellLabs><!-- note --></VantrellLabs>", false },
        { "CDATA", "<VantrellLabs><![CDATA[x]]></VantrellLabs>", false },
        { "eight deep", nest (8), true },
        { "nine deep", nest (9), false },
        { "50,000 deep", nest (50000), false },
        { "self-closed tags do not nest",
          "<VantrellLabs>" + juce::String::repeatedString ("<a><b/><c x=\"/\"/></a>", 20) + "</VantrellLabs>",
          true },
        { "'>' and '/' inside a value", "<VantrellLabs><a v=\"x/>y\"><b/></a></VantrellLabs>", true },
        { "tag never closed", "<VantrellLabs><a v=\"x", false },
        { "not XML", "just text", false },
        { "empty", "", false },
    };

    // A refused text gives a null pointer, and the label names the failing case.
    for (auto& c : cases)
        EXPECT_EQ (SettingsFile::parseText (c.text) != nullptr, c.parses) << c.what;

    // Takes the UTF-8 bytes and their count without the terminator. The pointer stays valid
    // because t outlives the call.
    const auto depth = [] (const juce::String& t)
    { return OutsideText::xmlNesting (t.toRawUTF8(), t.getNumBytesAsUTF8()); };
    EXPECT_EQ (depth (nest (8)), 8);
    // The deepest path is root, b, c. The header and the self-closed "a" add no level, and the
    // quoted '>' does not end its tag.
    EXPECT_EQ (depth (header + "<VantrellLabs><a/><b x='>'><c></c></b></VantrellLabs>"), 3);
}

TEST (SettingsFileParse, FilesWithAnEntityAreNeitherReadNorOverwritten)
{
    TempDataFolder temp;
    temp.dataFolder().createDirectory();
    const auto secret = temp.root.getChildFile ("secret.txt");
    secret.replaceWithText ("secret");
    const auto conf = temp.file (ConfigStore::productSettingsFileName);
    // The entity points at a file that really exists, so a null result cannot be put down to a
    // missing target.
    const juce::String hostile = "<?xml version=\"1.0\"?><!DOCTYPE VantrellLabs [<!ENTITY e SYSTEM \""
                                 + secret.getFullPathName() + "\">]><VantrellLabs><on_load v=\"&e;\"/></VantrellLabs>";
    conf.replaceWithText (hostile);

    EXPECT_EQ (SettingsFile::parse (conf), nullptr);
    // A missing file gives null as well, so null alone does not tell absent from refused.
    EXPECT_EQ (SettingsFile::parse (temp.file ("missing.conf")), nullptr);

    // The store takes it as damaged: nothing read, and the first write keeps it aside.
    ConfigStore::releaseCache();
    // Built without a name, the store works on the product settings file written above. The cache
    // is dropped first so that it reads this text.
    ConfigStore store;
    juce::String value = "default";
    EXPECT_FALSE (store.getConfigValue ("on_load", "v", {}, value));
    // A failed read leaves the caller's value untouched, so a default set beforehand survives.
    EXPECT_EQ (value, "default");
    EXPECT_TRUE (store.setConfigValue ("on_load", "v", "1"));
    const auto backups = temp.dataFolder().findChildFiles (juce::File::findFiles, false, "*.bak");
    ASSERT_EQ (backups.size(), 1);
    // The backup must hold the refused text unchanged, with the entity still unexpanded.
    EXPECT_EQ (backups[0].loadFileAsString(), hostile);
    // There is no fixture here, so the test drops the static cache itself and later tests do not
    // see this folder's settings.
    ConfigStore::releaseCache();
}
} // namespace
