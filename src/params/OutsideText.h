#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Every text that comes from outside the plug-in (host state, pasted text,
    settings and preset files, the user help file) passes through here before
    any juce::String operation or parser sees it: files are opened without
    blocking and read only when the opened descriptor is a regular file, each
    kind has a size cap, the bytes must be UTF-8 without zero bytes, XML may
    hold no "<!" (DTDs, entities), and nesting is limited before parsing. */
namespace OutsideText
{
enum class Syntax
{
    xml,
    json
};

/** What one kind of text may be. */
struct Kind
{
    Syntax syntax;
    juce::int64 maxBytes;
    int maxNesting;
    bool allowProcessingInstructions = true; // XML: "<?xml ...?>"
    int maxKeysPerObject = 0; // JSON, 0: no limit
    int maxEntries = 0; // JSON: values in all containers together, 0: no limit
};

/** The host's state blob text: the state element and its "logical" child. */
inline constexpr Kind hostState { Syntax::xml, 64 * 1024, 2 };
/** Pasted text and share codes: the state element alone, no declaration. */
inline constexpr Kind pastedText { Syntax::xml, 64 * 1024, 2, false };
/** global.conf and the product's settings file (sections, step lists, presets). */
inline constexpr Kind settingsFile { Syntax::xml, 16 * 1024 * 1024, 8 };
/** The user help file. */
inline constexpr Kind helpFile { Syntax::json, 1024 * 1024, 32, true, 1000, 20000 };

enum class FileStatus
{
    ok,
    missing,
    notRegular, // a folder, FIFO, device or socket (also through a link)
    tooLarge,
    unreadable
};

/** Reads a file of at most maxBytes. The file is opened with O_NONBLOCK (a FIFO
    never blocks) and read only when fstat of the opened descriptor shows a
    regular file; a file that grows or shrinks while read is unreadable. With
    followLinks false, a symbolic link is refused (O_NOFOLLOW). */
FileStatus readFile (const juce::String& path, juce::int64 maxBytes, juce::MemoryBlock& data, bool followLinks = true);

/** True for UTF-8 that the walks of juce::String stay inside: every sequence
    complete, no zero byte within size. */
bool isValidUtf8 (const char* bytes, size_t size);

/** The same for a string that may hold unchecked bytes (String::fromUTF8 of
    outside data, as the X11 clipboard makes it). Reads only up to its terminator. */
bool isValidUtf8 (const juce::String& text);

/** The deepest element nesting of an XML text as JUCE's parser reads it:
    quoted attribute values of both quote kinds, comments, CDATA sections and
    processing instructions are skipped. -1 when a tag, comment, section or
    value is not closed, a '<' stands inside a tag, or the closing tags outnumber
    the opening ones. DOCTYPEs count as an unclosed construct (-1). */
int xmlNesting (const char* bytes, size_t size);

/** Checks text of the given kind before parsing: size, UTF-8, "<!" (XML),
    processing instructions (when the kind has none), nesting, keys per object
    and entries (JSON). The message of a refusal names the limit. */
juce::Result check (const char* bytes, size_t size, const Kind& kind);

/** check, then JUCE's XML parser. Null with error set when refused or unparsable. */
std::unique_ptr<juce::XmlElement>
    parseXml (const char* bytes, size_t size, const Kind& kind, juce::String* error = nullptr);

/** check, then JSON::parse. The parser's error (line, column, reason) on failure. */
juce::Result parseJson (const char* bytes, size_t size, const Kind& kind, juce::var& result);

/** The XML of a host state blob as the framework writes it (copyXmlToBinary:
    magic "VC2!", little-endian 32-bit length L, the text, a zero byte), checked
    as hostState and parsed. The text is the first min(size - 8, L) bytes, up
    to a zero byte. Null for a blob under 9 bytes, another magic, L <= 0, or a
    refused or unparsable text. */
std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int size);

/** readFile with kind.maxBytes, then parseXml. Null when the file is missing,
    not a regular file, too large, unreadable or refused. The file is only read. */
std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, const Kind& kind, FileStatus* status = nullptr);
} // namespace OutsideText
