// Hostile outside text: host state blobs, pasted text, settings files on the
// real file system (FIFOs and device links included) and the user help file's
// JSON. Each table row must finish with the expected refusal or value and
// leave its file as it was; the seeded mutation loops check that whatever the
// pre-scan lets through stays within the nesting the kind allows.

#include "StateFixtures.h"
#include "TestSupport.h"
#include "params/ConfigStore.h"
#include "params/OutsideText.h"
#include "params/SettingsFile.h"

#include <cstring>
#include <random>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace std::string_literals;

const std::string stateTag = "VNXBrevastoCE";
const std::string goodState = "<VNXBrevastoCE thresholdParam=\"-30.0\" ratioParam=\"4.0\" modeParam=\"Stereo\"/>";

// n must not be negative: the cast would turn it into a huge size and reserve would throw. Zero
// gives an empty string.
std::string repeated (const std::string& s, int n)
{
    std::string r;
    r.reserve (s.size() * (size_t) n);
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

// The root counts as a level too, so depth 2 gives three levels of nesting.
std::string deepXml (const std::string& root, int depth)
{
    return "<" + root + ">" + repeated ("<a>", depth) + repeated ("</a>", depth) + "</" + root + ">";
}

// The 82 bytes that recursed JUCE's parser until the stack ended.
const std::string selfEntity = "<!DOCTYPE VNXBrevastoCE [<!ENTITY a \"x&a;\">]><VNXBrevastoCE thresholdParam=\"&a;\"/>";

// Each entity names the one before it ten times, so l9 stands for 10^9 copies of "lol", about 3
// GB, from a text of less than 1 KB.
std::string laughs (const std::string& root)
{
    std::string dtd = "<!DOCTYPE " + root + " [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i)
        dtd += "<!ENTITY l" + std::to_string (i) + " \"" + repeated ("&l" + std::to_string (i - 1) + ";", 10) + "\">";
    return dtd + "]><" + root + " v=\"&l9;\"/>";
}

// Tricks that once made a pre-scan and the parser disagree about what is a tag.
std::string illegalCharThenDeep (const std::string& root)
{
    // The quote after "x " stands where an attribute name belongs. A scan that took it for the
    // start of a value would skip the 20,000 open tags behind it and report a shallow text.
    return "<" + root + "><x \">" + repeated ("<a>", 20000) + "</" + root + ">";
}

std::string entityHidingTags (const std::string& root)
{
    // Read quote by quote, b is "&q" and c is a single-quoted value that contains the tags. Read
    // with the entity running on to the next ';', b only ends at the double quote after it, and
    // the 20,000 tags lie outside any value.
    return "<" + root + "><x b=\"&q\" c='; \"" + repeated ("<a>", 20000) + "'></x></" + root + ">";
}

// Builds the frame that parseStateBlob expects: four magic bytes, the text length as a
// little-endian int, the text and a closing zero byte. The length leaves out the zero byte, so a
// blob is nine bytes longer than its text.
juce::MemoryBlock blobOf (const std::string& xml)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) xml.size());
    out.write (xml.data(), xml.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Counts as the nesting limits do: a lone element is 1 and text nodes add nothing. It recurses
// once per level, so it is meant for trees that the parser has already accepted.
int elementDepth (const juce::XmlElement& e)
{
    int deepest = 0;
    for (auto* c : e.getChildIterator())
        if (! c->isTextElement())
            deepest = juce::jmax (deepest, elementDepth (*c));
    return deepest + 1;
}

// Counts containers only: a plain value is 0, an empty array is 1 and [1,{"a":2}] is 2.
int varDepth (const juce::var& v)
{
    int deepest = 0;
    if (auto* a = v.getArray())
        for (auto& x : *a)
            deepest = juce::jmax (deepest, varDepth (x));
    else if (auto* o = v.getDynamicObject())
        for (auto& p : o->getProperties())
            deepest = juce::jmax (deepest, varDepth (p.value));
    else
        return 0;
    return deepest + 1;
}

// A seeded mutation of a valid input: bytes changed, grammar pieces inserted,
// ranges cut or repeated (repeats build deep nests and long key lists).
std::string mutate (std::string s, std::mt19937& rng)
{
    // Besides XML and JSON punctuation the list holds cut-off UTF-8 sequences and a byte that
    // UTF-8 never uses, so insertions also break the encoding.
    static const char* const pieces[] = { "<",   ">",   "/>",    "</a>",     "<a>",  "\"", "'",  "=",
                                          "&",   ";",   "&amp;", "&#x",      "&#1",  "<!", "<?", "?>",
                                          "-->", "]]>", "{",     "}",        "[",    "]",  ":",  ",",
                                          "\\",  "-",   "\xc3",  "\xe2\x82", "\xff", " ",  "'[", "\"x\":1," };
    const auto n = 1 + rng() % 4;

    for (unsigned k = 0; k < n; ++k)
    {
        // Drawn anew for each edit because the previous one may have changed the length. The
        // position may equal the size, which insert and erase both accept as the end.
        const auto pos = s.empty() ? 0 : rng() % (s.size() + 1);

        switch (rng() % 5)
        {
            case 0:
                // Any byte value can come out, zero included. The check for an empty string
                // prevents a modulo by zero.
                if (! s.empty())
                    s[rng() % s.size()] = (char) (rng() % 256);
                break;
            case 1:
                s.insert (pos, pieces[rng() % std::size (pieces)]);
                break;
            case 2:
                // Removes 0 to 7 bytes, and erase stops at the end of the string by itself, so no
                // range check is needed.
                s.erase (pos, rng() % 8);
                break;
            case 3:
            {
                const auto length = 1 + rng() % 6;
                // Works only if the whole range fits. Up to 3000 copies of as many as 6 bytes add
                // at most 18,000 bytes; when the range happens to be "<a>", that is a nest
                // thousands of levels deep.
                if (pos + length <= s.size())
                    s.insert (pos, repeated (s.substr (pos, length), 1 + (int) (rng() % 3000)));
                break;
            }
            default:
                s.insert (pos, 1, (char) (rng() % 128));
                break;
        }
    }

    return s;
}

// lstat looks at the entry itself without following a link or opening it. Opening a FIFO to read
// could block until a writer came.
bool isFifo (const juce::File& f)
{
    struct stat info;
    return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
}

juce::String linkTarget (const juce::File& f)
{
    char buffer[256] = {};
    // readlink adds no terminator and returns -1 for anything that is not a link. An empty result
    // therefore means "not a link", which the settings file test relies on.
    const auto n = ::readlink (f.getFullPathName().toRawUTF8(), buffer, sizeof (buffer) - 1);
    return n > 0 ? juce::String (buffer, (size_t) n) : juce::String();
}
} // namespace

//==============================================================================
TEST (OutsideTextXml, NestingAsTheParserReadsIt)
{
    // The number is the deepest level reached, 0 for a text without elements and -1 for a refusal.
    // A closing tag without an opening one does not push the level below zero: "</a><b><c/></b>"
    // still gives 2.
    const std::pair<const char*, int> rows[] = {
        { "<a/>", 1 },
        { "<a b=\"<x>\"></a>", 1 }, // quoted values are skipped
        { "<a b='/>'><c/></a>", 2 },
        { "<a><b><c/></b></a>", 3 },
        { "<?xml version=\"1.0\"?><a><?pi <b><b>?></a>", 1 },
        { "<a><!-- <b><b> --></a>", 1 },
        { "<a><![CDATA[<b><b>]]></a>", 1 },
        { "<a></b x='>'><b></b></a>", 1 }, // a closing tag ends at its first '>'
        { "< a\t x = \"1\" ><b/></a>", 2 },
        { "<a><b></a>", 2 }, // unbalanced: the deepest level still counts
        { "</a><b><c/></b>", 2 },
        { "<a", 1 },
        { "", 0 },
        // What the parser would read differently is refused.
        { "<a \"><b>", -1 }, // a quote where a name belongs
        { "<a b><c>", -1 }, // a name without '='
        { "<a b=c><d>", -1 }, // an unquoted value
        { "<a b=\"&x\" c='; \"<d>'>", -1 }, // an entity the parser reads to the next ';'
        { "<a>&#x\"</a>", -1 },
        { "<a>&#12345678901234;</a>", -1 },
        { "<a>&lt;&AMP;&#65;&#x41;</a>", 1 },
        { "<a <b>", -1 },
        { "<!DOCTYPE a><a/>", -1 },
        { "<a\xc3\xa9/>", -1 }, // names beyond ASCII
        { "<a b=\"\xc3\xa9\">\xc3\xa9</a>", 1 },
    };

    for (auto [xml, depth] : rows)
        EXPECT_EQ (OutsideText::xmlNesting (xml, std::strlen (xml)), depth) << xml;
}

TEST (OutsideTextHostState, HostileBlobs)
{
    // Host state may start with a declaration, whereas the pasted text test expects the same kind
    // of line to be refused.
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

    struct Row
    {
        const char* what;
        std::string text;
        bool accepted;
    };

    // Several rows isolate one limit. 5,000 levels take about 35 KB, below the 64 KiB cap, so only
    // the nesting check can refuse them. The logical child is accepted with two levels while three
    // are refused, which pins the limit at two. In the last row the padding alone is 65,536 bytes.
    const Row rows[] = {
        { "as the plug-in writes it", declaration + goodState, true },
        { "with the logical child",
          "<VNXBrevastoCE thresholdParam=\"-30.0\"><logical thresholdParam=\"0.5\"/></VNXBrevastoCE>",
          true },
        { "escaped values", "<VNXBrevastoCE name=\"a&amp;b&lt;&#x41;&#65;&quot;\" thresholdParam=\"-30.0\"/>", true },
        { "single quotes hiding a double quote and brackets",
          "<VNXBrevastoCE x='\"<a><a>' thresholdParam='-30.0'/>",
          true },
        { "200,000 nested elements", deepXml (stateTag, 200000), false },
        { "5,000 nested elements within the size cap", deepXml (stateTag, 5000), false },
        { "three levels", deepXml (stateTag, 2), false },
        { "self-referencing entity", selfEntity, false },
        { "entity expansion", laughs (stateTag), false },
        { "illegal character in a tag, then a deep nest", illegalCharThenDeep (stateTag), false },
        { "entity reaching past a quote", entityHidingTags (stateTag), false },
        { "invalid UTF-8 at the end", goodState + "\xe2", false },
        { "invalid UTF-8 in the middle", "<VNXBrevastoCE name=\"\xc3\x28\" thresholdParam=\"-30.0\"/>", false },
        { "over 64 KiB", "<VNXBrevastoCE thresholdParam=\"-30.0\" x=\"" + std::string (65536, 'x') + "\"/>", false },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        const auto blob = blobOf (r.text);
        const auto element = OutsideText::parseStateBlob (blob.getData(), (int) blob.getSize());
        // ASSERT rather than EXPECT, because the checks below dereference the element. Accepted
        // rows all carry thresholdParam="-30.0" for that reason.
        ASSERT_EQ (element != nullptr, r.accepted);

        if (r.accepted)
        {
            EXPECT_EQ (element->getTagName(), juce::String (stateTag));
            EXPECT_EQ (element->getStringAttribute ("thresholdParam"), "-30.0");
        }
    }

    // The blob frame: short, other magic, length zero or negative, length beyond the data.
    auto good = blobOf (goodState);
    const auto parses = [] (const juce::MemoryBlock& b)
    { return OutsideText::parseStateBlob (b.getData(), (int) b.getSize()) != nullptr; };
    // Eight bytes are the magic and the length without any text.
    EXPECT_FALSE (parses (juce::MemoryBlock (good.getData(), 8)));
    auto other = good;
    other[0] = 'X';
    EXPECT_FALSE (parses (other));
    // The second value is -1 when read as a signed int. copyFrom puts it at offset 4, over the
    // length field, and leaves the magic intact.
    for (juce::uint32 length : { 0u, 0xffffffffu })
    {
        auto b = good;
        b.copyFrom (&length, 4, 4);
        EXPECT_FALSE (parses (b)) << length;
    }
    const juce::uint32 beyond = 100000;
    // This changes good itself, so it has to come after the cases that copy it.
    good.copyFrom (&beyond, 4, 4);
    EXPECT_TRUE (parses (good)) << "the text is cut at the zero byte";
}

TEST (OutsideTextHostState, MutatedBlobsStayWithinTheirNesting)
{
    // The raw generator output is fixed by the C++ standard, so the same seed gives the same 4000
    // inputs and a failure can be repeated.
    std::mt19937 rng (24);
    // The seed already has two levels, both kinds of quotes, an entity and a declaration, so small
    // edits hit each of these parts of the grammar.
    const std::string seed =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<VNXBrevastoCE thresholdParam=\"-30.0\" ratioParam='4.0'><logical a=\"&amp;1\"/></VNXBrevastoCE>";

    int accepted = 0;

    for (int i = 0; i < 4000; ++i)
    {
        const auto text = mutate (seed, rng);
        auto blob = blobOf (text);

        // The new size lies anywhere from 0 to the full size, so the cut can fall inside the eight
        // header bytes, in the text or just before the closing zero.
        if (i % 4 == 0) // a ragged frame now and then
            blob.setSize ((size_t) (rng() % (blob.getSize() + 1)));

        // A refusal is a valid outcome for a mutated input. Only trees that come back are measured
        // against the limit.
        if (auto e = OutsideText::parseStateBlob (blob.getData(), (int) blob.getSize()))
        {
            ASSERT_LE (elementDepth (*e), OutsideText::hostState.maxNesting) << text;
            ++accepted;
        }
    }

    // If everything were refused, the depth check would never run and the loop would pass without
    // testing anything. More than a tenth of the 4000 inputs must be accepted.
    EXPECT_GT (accepted, 400) << "the loop must reach the parser";
}

//==============================================================================
TEST (OutsideTextPaste, HostileTexts)
{
    struct Row
    {
        const char* what;
        std::string bytes; // as the X11 clipboard hands them over, unchecked
        bool accepted;
    };

    // The oversized row is a complete state text followed by 65,536 spaces, so its size is the
    // reason to refuse it, not its grammar.
    const Row rows[] = {
        { "a state text", goodState, true },
        { "a declaration", "<?xml version=\"1.0\"?>" + goodState, false },
        { "200,000 nested elements", deepXml (stateTag, 200000), false },
        { "self-referencing entity", selfEntity, false },
        { "entity expansion", laughs (stateTag), false },
        { "single quotes hiding brackets", "<VNXBrevastoCE x='\"<a><a><a>' thresholdParam=\"-30.0\"/>", true },
        { "illegal character in a tag, then a deep nest", illegalCharThenDeep (stateTag), false },
        { "invalid UTF-8 at the end", goodState + "\xf0", false },
        { "invalid UTF-8 in the middle", "<VNXBrevastoCE x=\"\xe2\x28\xa1\" thresholdParam=\"-30.0\"/>", false },
        { "over 64 KiB", goodState + std::string (65536, ' '), false },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        // A String made from two UTF-8 pointers keeps the bytes unchecked, like the clipboard's.
        const auto text = juce::String (juce::CharPointer_UTF8 (r.bytes.data()),
                                        juce::CharPointer_UTF8 (r.bytes.data() + r.bytes.size()));
        const bool valid = OutsideText::isValidUtf8 (text);
        // The overload for a String and the one for raw bytes must agree, for valid and invalid
        // input alike.
        EXPECT_EQ (valid, OutsideText::isValidUtf8 (r.bytes.data(), r.bytes.size()));
        // Text that is not UTF-8 does not reach parseXml and counts as refused. The mutation loop
        // below keeps the same order.
        const auto element =
            valid ? OutsideText::parseXml (text.toRawUTF8(), text.getNumBytesAsUTF8(), OutsideText::pastedText)
                  : nullptr;
        ASSERT_EQ (element != nullptr, r.accepted);
        if (r.accepted)
        {
            EXPECT_EQ (element->getStringAttribute ("thresholdParam"), "-30.0");
        }
    }
}

TEST (OutsideTextPaste, MutatedTextsStayWithinTheirNesting)
{
    std::mt19937 rng (2424);

    int accepted = 0;

    for (int i = 0; i < 4000; ++i)
    {
        const auto bytes = mutate (goodState, rng);
        const auto text =
            juce::String (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()));

        if (! OutsideText::isValidUtf8 (text))
            continue;

        if (auto e = OutsideText::parseXml (text.toRawUTF8(), text.getNumBytesAsUTF8(), OutsideText::pastedText))
        {
            ASSERT_LE (elementDepth (*e), OutsideText::pastedText.maxNesting) << bytes;
            ++accepted;
        }
    }

    EXPECT_GT (accepted, 400) << "the loop must reach the parser";
}

//==============================================================================
// Settings files on the real file system: the product's file through the
// configuration store, global.conf through the global list.
TEST (OutsideTextSettingsFiles, HostileFilesAreRefusedAndLeftAsTheyAre)
{
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    const std::string good =
        header + "<VantrellLabs><ui_scale scale=\"1.25\"/><snap thresholdParam=\":0:100:10.0\"/></VantrellLabs>";

    struct Row
    {
        const char* what;
        // Puts the row's object at the given path, which can be a regular file, a FIFO, a link or
        // a folder.
        std::function<void (const juce::File&)> make;
        bool read; // the value "1.25" is read
    };

    // The inner lambda captures its own copy of the text. A reference would dangle, because the
    // parameter is gone by the time a row's make is called.
    const auto bytes = [] (std::string text)
    { return [text] (const juce::File& f) { f.replaceWithData (text.data(), text.size()); }; };

    // The oversized row is the valid document plus 16 MiB of spaces, so only the size cap can
    // refuse it. Reading the FIFO without care would hang the test, and reading /dev/zero would
    // never reach an end.
    const Row rows[] = {
        { "valid file", bytes (good), true },
        { "single quotes hiding brackets",
          bytes (header + "<VantrellLabs><a v='\"<b><b>'/><ui_scale scale='1.25'/></VantrellLabs>"),
          true },
        { "200,000 nested elements", bytes (deepXml ("VantrellLabs", 200000)), false },
        { "self-referencing entity",
          bytes (
              "<!DOCTYPE VantrellLabs [<!ENTITY a \"x&a;\">]><VantrellLabs><ui_scale scale=\"&a;\"/></VantrellLabs>"),
          false },
        { "entity expansion", bytes (laughs ("VantrellLabs")), false },
        { "illegal character in a tag, then a deep nest", bytes (illegalCharThenDeep ("VantrellLabs")), false },
        { "entity reaching past a quote", bytes (entityHidingTags ("VantrellLabs")), false },
        { "invalid UTF-8 at the end", bytes (good + "\xc3"), false },
        { "invalid UTF-8 in the middle",
          bytes (header + "<VantrellLabs><ui_scale scale=\"1.25\" x=\"\xed\xa0\"/></VantrellLabs>"),
          false },
        { "over 16 MiB", bytes (good + std::string (16 * 1024 * 1024, ' ')), false },
        { "FIFO",
          [] (const juce::File& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); },
          false },
        { "link to /dev/zero",
          [] (const juce::File& f) { ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (f, true)); },
          false },
        { "folder", [] (const juce::File& f) { f.createDirectory(); }, false },
    };

    // All 13 rows run against both files, 26 cases in total, since the two are read through
    // different classes.
    for (const auto* name : { ConfigStore::productSettingsFileName, GlobalParamList::globalFileName })
    {
        for (const auto& r : rows)
        {
            SCOPED_TRACE (juce::String (name) + ": " + r.what);
            // A new folder for each case, so that nothing left by one row can be read in the next.
            TempDataFolder temp;
            temp.dataFolder().createDirectory();
            const auto file = temp.file (name);
            r.make (file);

            const bool fifo = isFifo (file);
            const auto target = linkTarget (file);
            juce::MemoryBlock before;
            // Only a regular file is loaded for comparison. Loading the FIFO or the link here
            // would block or never finish, before the code under test had even run.
            if (! fifo && target.isEmpty() && file.existsAsFile())
                file.loadFileAsData (before);

            if (juce::String (name) == GlobalParamList::globalFileName)
            {
                ParamList list (1);
                list.setParam (0, std::make_unique<Parameter> ("ui_scale", "", "", 2, "", 0, 0.5, 4.0, 1.0));
                EXPECT_EQ (list.loadFromFile (name), r.read);
            }
            else
            {
                // The cache is dropped before the store is made, so the value has to come from
                // this row's file and not from an earlier case.
                ConfigStore::releaseCache();
                ConfigStore store;
                // Starts with a marker value, so the check below also shows that a refused read
                // leaves the caller's variable untouched.
                juce::String value = "none";
                EXPECT_EQ (store.getConfigValue ("ui_scale", "scale", {}, value), r.read);
                EXPECT_EQ (value, r.read ? "1.25" : "none");
                ConfigStore::releaseCache();
            }

            // Reading never changes the file.
            EXPECT_EQ (isFifo (file), fifo);
            EXPECT_EQ (linkTarget (file), target);
            // before stays empty for the FIFO, the link and the folder. For those the two checks
            // above have to do.
            if (! before.isEmpty())
            {
                juce::MemoryBlock after;
                file.loadFileAsData (after);
                EXPECT_TRUE (after == before);
            }
        }
    }
}

// A settings file a little under the read cap, written as the plug-in writes
// it (so a rewrite of the same document gives the same bytes): a setting, a
// user preset and a padding text. Each write either leaves a file that the
// reader takes, with everything that was in it, or is refused with a message
// and leaves the file byte for byte as it was.
TEST (OutsideTextSettingsFiles, WritesNearTheCapStayReadableOrLeaveTheFileAsItWas)
{
    const auto cap = OutsideText::settingsFile.maxBytes;
    const juce::String product (ConfigStore::productSettingsFileName), global (GlobalParamList::globalFileName);

    // Writes a file of exactly cap - margin bytes. The document is measured with a padding of one
    // "x", then the padding is lengthened to fill the gap. With a cap of 1000, a margin of 100 and
    // a measured size of 300, the padding becomes 601 characters and the file 299 + 601 = 900
    // bytes.
    const auto writeNearTheCap = [cap] (const juce::File& file, juce::int64 margin)
    {
        juce::XmlElement root ("VantrellLabs");
        root.createNewChildElement ("ui_scale")->setAttribute ("scale", "1.25");
        auto* preset = root.createNewChildElement ("presets")->createNewChildElement ("preset");
        preset->setAttribute ("_No_", 1000);
        preset->setAttribute ("_Name_", "Mine");
        preset->setAttribute ("gainParam", "-9.0");
        auto* padding = root.createNewChildElement ("padding");
        padding->setAttribute ("text", "x");

        juce::MemoryOutputStream text;
        // The measuring must use the same text format as SettingsFile::write, or the computed
        // padding would miss the target size that is asserted below.
        root.writeTo (text, configTextFormat);
        padding->setAttribute (
            "text", juce::String::repeatedString ("x", (int) (cap - margin - (juce::int64) text.getDataSize() + 1)));
        // A failed ASSERT leaves only this lambda. The calling test carries on, with the failure
        // recorded.
        ASSERT_TRUE (SettingsFile::write (root, file).wasOk());
        ASSERT_EQ (file.getSize(), cap - margin);
    };

    // A write: true when it went through, with its message otherwise.
    using Write = std::function<bool (juce::String & error)>;

    const auto presetSave = [product] (juce::String& error)
    {
        auto m = makeSmallManager();
        m->makeCurrent (19);
        m->getParam (0).setValue (true, -12.0);
        const auto written = m->saveCurrentPresetToFile (product);
        error = m->writeError;
        // The record's saved flag has to agree with the result, so a refused write must not mark
        // the preset as saved.
        EXPECT_EQ (m->workingRecords[19].saved, written);
        return written;
    };

    const auto presetCreate = [product] (juce::String& error)
    {
        auto m = makeSmallManager();
        // The preset gets index 19 even when the file cannot take it. Whether it reached the file
        // shows only in the record's saved flag.
        EXPECT_EQ (m->createUserPreset (product, "New"), 19);
        error = m->writeError;
        return m->workingRecords[19].saved;
    };

    const auto presetDelete = [product] (juce::String& error)
    {
        auto m = makeSmallManager();
        // A deletion is expected to be refused as well with 5 bytes left, so it too can make the
        // file longer.
        const auto written = m->deletePresetInFile (product, 18);
        error = m->writeError;
        return written;
    };

    const auto configValue = [] (juce::String& error)
    {
        ConfigStore store;
        const auto written = store.setConfigValue ("refreshRate", "fps", "25");
        juce::String value;
        // The value must be readable exactly when it was written: a refused setting may not linger
        // in the store.
        EXPECT_EQ (store.getConfigValue ("refreshRate", "fps", {}, value), written);
        // setConfigValue gives only a bool here, so the lambda supplies the word "refused", which
        // tells the check below that there is no message to examine.
        error = written ? juce::String() : juce::String ("refused");
        return written;
    };

    const auto globalSave = [global] (juce::String& error)
    {
        ParamList list (7);
        fillGlobalSettings (list);
        const auto written = list.saveToFile (global);
        error = written ? juce::String() : juce::String ("refused");
        return written;
    };

    struct Row
    {
        const char* what;
        // A reference to one of the two names declared at the top of the test, which outlive the
        // table.
        const juce::String& file;
        juce::int64 margin;
        Write write;
        bool written;
    };

    // The first two rows do the same save and differ only in the room left, 3 KiB against 100
    // bytes. The outcome must therefore depend on the resulting size and not on the operation.
    const Row rows[] = {
        { "preset save, 3 KiB under the cap", product, 3 * 1024, presetSave, true },
        { "preset save, 100 bytes under the cap", product, 100, presetSave, false },
        { "preset created, 100 bytes under the cap", product, 100, presetCreate, false },
        { "preset deleted, 5 bytes under the cap", product, 5, presetDelete, false },
        { "setting, 10 bytes under the cap", product, 10, configValue, false },
        { "global settings, 100 bytes under the cap", global, 100, globalSave, false },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        TempDataFolder temp;
        temp.dataFolder().createDirectory();
        // Released before the file is written, so the operation starts from this row's file, and
        // once more after it, so nothing cached carries over into the next row.
        ConfigStore::releaseCache();
        const auto file = temp.file (r.file);
        writeNearTheCap (file, r.margin);

        juce::MemoryBlock before;
        file.loadFileAsData (before);

        juce::String error;
        EXPECT_EQ (r.write (error), r.written) << error;
        ConfigStore::releaseCache();

        if (r.written)
        {
            EXPECT_EQ (error, "");
            EXPECT_LE (file.getSize(), cap);
        }
        else
        {
            if (error != "refused")
            {
                EXPECT_TRUE (error.contains ("would grow past 16 MiB")) << error;
            }

            juce::MemoryBlock after;
            file.loadFileAsData (after);
            EXPECT_TRUE (after == before);
        }

        // The reader takes the file, and what was in it is still there.
        const auto root = SettingsFile::parse (file);
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (root->getChildByName ("ui_scale")->getStringAttribute ("scale"), "1.25");
        const auto* presets = root->getChildByName ("presets");
        ASSERT_NE (presets, nullptr);
        // The preset written at the start must still be the first child, after a successful save
        // as well as after a refusal.
        EXPECT_EQ (presets->getChildElement (0)->getStringAttribute ("_Name_"), "Mine");
        // No backup and no temporary file beside it.
        EXPECT_EQ (temp.dataFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
    }
}

TEST (OutsideTextSettingsFiles, MutatedTextsStayWithinTheirNesting)
{
    std::mt19937 rng (24240);
    const std::string seed =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VantrellLabs><ui_scale scale=\"1.25\"/>"
        "<presets><p name='a&amp;b'><logical x=\"1\"/></p></presets><snap t=\":0:100:10.0\"/></VantrellLabs>";

    int accepted = 0;

    for (int i = 0; i < 4000; ++i)
    {
        const auto bytes = mutate (seed, rng);
        const auto text =
            juce::String (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()));

        // No UTF-8 check comes first here, unlike in the paste test, so parseText has to deal with
        // broken encoding by itself.
        if (auto e = SettingsFile::parseText (text))
        {
            ASSERT_LE (elementDepth (*e), OutsideText::settingsFile.maxNesting) << bytes;
            ++accepted;
        }
    }

    EXPECT_GT (accepted, 400) << "the loop must reach the parser";
}

//==============================================================================
// The user help file's text (the overlay's own table reads real files).
TEST (OutsideTextHelpFile, HostileJson)
{
    const std::string entry = R"({"title":"T","description":"D"})";
    // Builds an object with n distinct keys: keys (2, "1") is {"k0":1,"k1":1}.
    const auto keys = [] (int n, const std::string& value)
    {
        std::string s = "{";
        for (int i = 0; i < n; ++i)
            s += (i > 0 ? ",\"k" : "\"k") + std::to_string (i) + "\":" + value;
        return s + "}";
    };

    struct Row
    {
        const char* what;
        std::string text;
        const char* refusal; // nullptr: parsed
    };

    // Rows on both sides of a limit pin it down: 1,000 keys pass and 1,001 do not. Twenty-three
    // objects of 900 keys make 20,700 entries while each stays below the key limit, so only the
    // total can refuse them. In the escaped quotes row the 40 brackets sit inside a string and
    // must not count as nesting.
    const Row rows[] = {
        { "valid", R"({"help":{"threshold":)" + entry + "}}", nullptr },
        { "200,000 nested brackets", repeated ("[", 200000) + repeated ("]", 200000), "nested deeper than 32 levels" },
        { "single quotes hiding a double quote",
          "['\"'," + repeated ("[", 100000) + "]",
          "nested deeper than 32 levels" },
        { "escaped quotes", R"(["\"\\", ")" + repeated ("[", 40) + "\"]", nullptr },
        { "a '-' swallowing a quote", "[-\"," + repeated ("[", 100000) + "]", "a '-' not followed by a digit" },
        { "invalid UTF-8 at the end",
          R"({"help":{}})"
          "\xe2\x82",
          "not UTF-8" },
        { "invalid UTF-8 in the middle", "{\"help\":{\"a\xc3\":1}}", "not UTF-8" },
        { "1,000 keys in one object", keys (1000, "1"), nullptr },
        { "1,001 keys in one object", keys (1001, "1"), "more than 1000 keys in one object" },
        { "more than 20,000 entries",
          "[" + repeated (keys (900, "1") + ",", 23) + "1]",
          "more than 20000 entries in all" },
        { "over 1 MiB", "[\"" + std::string (1024 * 1024, 'x') + "\"]", "larger than 1048576 bytes" },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        juce::var parsed;
        const auto result = OutsideText::parseJson (r.text.data(), r.text.size(), OutsideText::helpFile, parsed);

        if (r.refusal == nullptr)
        {
            EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        }
        else
        {
            EXPECT_TRUE (result.getErrorMessage().contains (r.refusal)) << result.getErrorMessage();
            // The output must still be void after a refusal, so a caller cannot pick up half a
            // document.
            EXPECT_TRUE (parsed.isVoid());
        }
    }
}

TEST (OutsideTextHelpFile, MutatedTextsStayWithinTheirLimits)
{
    std::mt19937 rng (242424);
    // Includes a single-quoted string, escaped quotes, brackets inside a string and a number with
    // an exponent, so mutations reach the places where a scan can lose track of strings.
    const std::string seed =
        R"({"help":{"threshold":{"title":"T","description":"a \"b\" 'c' [d]"},"x":[1,-2.5e3,'s',true,null]}})";

    int accepted = 0;

    for (int i = 0; i < 4000; ++i)
    {
        const auto text = mutate (seed, rng);
        juce::var parsed;

        if (OutsideText::parseJson (text.data(), text.size(), OutsideText::helpFile, parsed).wasOk())
        {
            // varDepth gives 0 for plain values, so the unmodified seed measures 3: the outer
            // object, help and threshold.
            ASSERT_LE (varDepth (parsed), OutsideText::helpFile.maxNesting) << text;
            ++accepted;
        }
    }

    EXPECT_GT (accepted, 400) << "the loop must reach the parser";
}

//==============================================================================
TEST (OutsideTextFiles, ReadOnlyRegularFilesWithoutBlocking)
{
    TempDataFolder temp;
    temp.dataFolder().createDirectory();
    const auto regular = temp.file ("a.txt");
    regular.replaceWithText ("abc");
    const auto fifo = temp.file ("fifo");
    // Nothing ever opens this FIFO for writing, so a blocking open in readFile would hang the test
    // instead of failing it.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto zero = temp.file ("zero");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, true));
    const auto toRegular = temp.file ("link");
    ASSERT_TRUE (regular.createSymbolicLink (toRegular, true));

    using S = OutsideText::FileStatus;
    // The cap is inclusive: "abc" passes with a cap of 3 and is too large with 2. The link to the
    // regular file reads well when links are followed and is unreadable when they are not, while
    // the link to /dev/zero is followed and then rejected for its kind.
    const std::tuple<juce::File, juce::int64, bool, S> rows[] = {
        { regular, 3, true, S::ok },
        { regular, 2, true, S::tooLarge },
        { fifo, 100, true, S::notRegular },
        { zero, 100, true, S::notRegular },
        { temp.dataFolder(), 100, true, S::notRegular },
        { temp.file ("missing"), 100, true, S::missing },
        { toRegular, 100, true, S::ok },
        { toRegular, 100, false, S::unreadable }, // O_NOFOLLOW
    };

    for (const auto& [file, cap, follow, expected] : rows)
    {
        juce::MemoryBlock data;
        EXPECT_EQ (OutsideText::readFile (file.getFullPathName(), cap, data, follow), expected) << file.getFileName();
        // Anything but ok must leave the block empty. That includes the file that is too large, of
        // which no partial content may be returned.
        EXPECT_EQ (data.getSize(), expected == S::ok ? 3u : 0u);
    }
}
