/*
 * Turns settings files and texts into XML trees and writes trees back to disk. The byte and string
 * readers both run OutsideText's parser with the settings-file limits and then check the root
 * name, so a non-null result has passed both. Writing takes the reverse path: the text is made in
 * memory, held against the same limits, and only then put in place through a temporary file.
 */
#include "params/SettingsFile.h"

#include "params/OutsideText.h"

#include <cstring>

const juce::XmlElement::TextFormat configTextFormat = []
{
    juce::XmlElement::TextFormat f;
    // A DOCTYPE here would put "<!" into the text, which the settings-file check refuses on the
    // next read.
    f.dtd = {};
    // Left empty so that addDefaultHeader supplies the declaration, which carries the encoding
    // named below.
    f.customHeader = {};
    f.customEncoding = "UTF-8";
    f.addDefaultHeader = true;
    f.lineWrapLength = 255;
    f.newLineChars = "\r\n";
    return f;
}();

namespace SettingsFile
{
std::unique_ptr<juce::XmlElement> parse (const juce::File& file)
{
    // Opened without blocking and read only when it is a regular file:
    // a FIFO or a link to a device reads as a damaged file.
    juce::MemoryBlock data;

    if (OutsideText::readFile (file.getFullPathName(), OutsideText::settingsFile.maxBytes, data)
        != OutsideText::FileStatus::ok)
        return {};

    return parseBytes (data.getData(), data.getSize());
}

std::unique_ptr<juce::XmlElement> parseBytes (const void* data, size_t size, juce::String* error)
{
    juce::String why;
    auto root = OutsideText::parseXml (static_cast<const char*> (data), size, OutsideText::settingsFile, &why);

    if (root != nullptr && ! hasSettingsRoot (*root))
    {
        // Clearing root marks the refusal for both the error text and the return value below.
        root.reset();
        why = "error: the root element is not \"" + juce::String (settingsRootName) + "\"";
    }

    // A success empties the caller's string, so a reason left from an earlier call does not
    // linger.
    if (error != nullptr)
        *error = root != nullptr ? juce::String() : why;

    return root;
}

std::unique_ptr<juce::XmlElement> parseText (const juce::String& text)
{
    // The string may hold unchecked bytes: check them before any walk.
    if (! OutsideText::isValidUtf8 (text))
        return {};

    const char* raw = text.toRawUTF8();
    auto root = OutsideText::parseXml (raw, std::strlen (raw), OutsideText::settingsFile);

    if (root == nullptr || ! hasSettingsRoot (*root))
        return {};

    return root;
}

bool hasSettingsRoot (const juce::XmlElement& root) { return root.getTagName().equalsIgnoreCase (settingsRootName); }

// Looks at direct children only; the returned element stays owned by parent.
juce::XmlElement* findChild (const juce::XmlElement& parent, const juce::String& tag)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;

    return nullptr;
}

juce::Result write (const juce::XmlElement& root, const juce::File& file)
{
    const auto cannotWrite = juce::Result::fail ("the settings file cannot be written");

    if (file == juce::File() || file.isDirectory())
        return cannotWrite;

    // Room for a text of the present file's size and some more: a stream that
    // grows in steps would copy a large file many times over.
    juce::MemoryOutputStream text ((size_t) juce::jmax ((juce::int64) 0, file.getSize()) + 64 * 1024);
    root.writeTo (text, configTextFormat);
    const auto* bytes = static_cast<const char*> (text.getData());
    const auto size = text.getDataSize();

    if ((juce::int64) size > OutsideText::settingsFile.maxBytes)
        return juce::Result::fail ("the settings file would grow past "
                                   + juce::String (OutsideText::settingsFile.maxBytes / (1024 * 1024))
                                   + " MiB, the most the plug-in reads; the file was left unchanged");

    if (OutsideText::check (bytes, size, OutsideText::settingsFile).failed())
        return juce::Result::fail ("the settings file would hold text the plug-in cannot read back; the file was "
                                   "left unchanged");

    // Early returns leave the target alone, and the destructor of temp deletes the temporary file.
    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);

    {
        // The stream lives in its own scope so that it is closed before the rename; Windows can
        // refuse to move a file that is still open.
        juce::FileOutputStream out (temp.getFile());

        if (! out.openedOk() || ! out.write (bytes, size))
            return cannotWrite;

        // Bytes may wait in the stream's buffer after write succeeds, so a full disk may show only
        // once they are flushed.
        out.flush();

        if (out.getStatus().failed())
            return cannotWrite;
    }

    return temp.overwriteTargetFileWithTemporary() ? juce::Result::ok() : cannotWrite;
}

juce::File moveAside (const juce::File& file)
{
    auto backup = file.getSiblingFile (file.getFileName() + ".bak").getNonexistentSibling (true);

    if (file.moveFileTo (backup))
        return backup;

    return {};
}
} // namespace SettingsFile
