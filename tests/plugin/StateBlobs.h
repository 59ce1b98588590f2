#pragma once

// Host state blobs for tests: a blob around any text, and a table of damaged
// and hostile blobs made from a good one.
#include <juce_core/juce_core.h>

#include <vector>

namespace plugintest
{
// The framework's blob form around xml: magic, 32-bit length, the text and a zero byte.
inline juce::MemoryBlock makeBlob (const juce::String& xml)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    const auto text = xml.toStdString();
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// A state of 200,000 nested elements (about 1.4 MB).
inline juce::MemoryBlock deeplyNestedState()
{
    return makeBlob ("<VNXBrevastoCE>" + juce::String::repeatedString ("<a>", 200000)
                     + juce::String::repeatedString ("</a>", 200000) + "</VNXBrevastoCE>");
}

// 82 bytes whose entity refers to itself.
inline constexpr const char* selfReferencingEntityState =
    "<!DOCTYPE VNXBrevastoCE [<!ENTITY a \"x&a;\">]><VNXBrevastoCE thresholdParam=\"&a;\"/>";

struct HostileBlob
{
    const char* what;
    juce::MemoryBlock blob;
    bool accepted;
};

// accepted: the state is taken (value by value); otherwise the stored presets
// come back.
inline std::vector<HostileBlob> hostileBlobs (const juce::MemoryBlock& good)
{
    const auto cut = [&] (size_t n) { return juce::MemoryBlock (good.getData(), juce::jmin (n, good.getSize())); };
    const auto withLength = [&] (juce::uint32 length)
    {
        auto b = good;
        const auto le = juce::ByteOrder::swapIfBigEndian (length);
        b.copyFrom (&le, 4, 4);
        return b;
    };
    auto wrongMagic = good;
    wrongMagic[2] = '1';

    juce::MemoryBlock binary;
    binary.append ("VC2!", 4);
    const juce::uint32 len = 64;
    binary.append (&len, 4);
    for (int i = 0; i < 64; ++i)
        binary.append ("\xff\xfe\x80\xc0", 1 + (size_t) (i % 4));

    return {
        { "empty", {}, false },
        { "magic only", cut (4), false },
        { "header without text", cut (8), false },
        { "length zero", withLength (0), false },
        { "negative length", withLength (0xffffffffu), false },
        { "wrong magic", wrongMagic, false },
        { "truncated", cut (good.getSize() / 2), false },
        { "length beyond the data", withLength ((juce::uint32) good.getSize() + 1000), true },
        { "huge length", withLength (0x7fffffffu), true },
        { "another product's tag", makeBlob ("<VantrellLabs thresholdParam=\"-30.0\"/>"), false },
        { "tag in lower case", makeBlob ("<vnxbrevastoce thresholdParam=\"-30.0\"/>"), true },
        { "cut inside an attribute", makeBlob ("<VNXBrevastoCE thresholdParam=\"-30.0\" ratioParam=\"4."), false },
        { "unclosed child", makeBlob ("<VNXBrevastoCE thresholdParam=\"-30.0\"><logical>"), false },
        // The framework's parser takes a start tag cut before its '>': every
        // attribute in it is whole, the missing ones keep their values.
        { "start tag cut after an attribute", makeBlob ("<VNXBrevastoCE thresholdParam=\"-30.0\""), true },
        { "not xml", makeBlob ("threshold = -30"), false },
        { "invalid UTF-8", binary, false },
        // Both crashed the host inside the framework's XML parser (stack overflow).
        { "200,000 nested elements", deeplyNestedState(), false },
        { "self-referencing entity", makeBlob (selfReferencingEntityState), false },
        { "non-finite and huge values",
          makeBlob ("<VNXBrevastoCE thresholdParam=\"nan\" ratioParam=\"inf\" attackParam=\"1e999\" "
                    "makeUpParam=\"-1e308\" outGainParam=\"1e308\" softKneeParam=\"-nan\" modeParam=\"NaN\">"
                    "<logical thresholdParam=\"nan\" ratioParam=\"inf\"/></VNXBrevastoCE>"),
          true },
    };
}
} // namespace plugintest
