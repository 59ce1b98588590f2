#include "params/SettingsFile.h"

#include "params/OutsideText.h"

#include <cstring>

const juce::XmlElement::TextFormat configTextFormat = []
{
    juce::XmlElement::TextFormat f;
    f.dtd = {};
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
        root.reset();
        why = "error: the root element is not \"" + juce::String (settingsRootName) + "\"";
    }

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

juce::XmlElement* findChild (const juce::XmlElement& parent, const juce::String& tag)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;

    return nullptr;
}

bool write (const juce::XmlElement& root, const juce::File& file)
{
    if (file == juce::File() || file.isDirectory())
        return false;

    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temp.getFile());

        if (! out.openedOk())
            return false;

        root.writeTo (out, configTextFormat);
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temp.overwriteTargetFileWithTemporary();
}

juce::File moveAside (const juce::File& file)
{
    auto backup = file.getSiblingFile (file.getFileName() + ".bak").getNonexistentSibling (true);

    if (file.moveFileTo (backup))
        return backup;

    return {};
}
} // namespace SettingsFile
