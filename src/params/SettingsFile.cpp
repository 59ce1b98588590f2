#include "params/SettingsFile.h"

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
        if (! file.existsAsFile() || file.getSize() > maxFileBytes)
            return {};

        return parseText (file.loadFileAsString());
    }

    int nestingDepth (const juce::String& text)
    {
        int depth = 0, deepest = 0;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            if (p.getAndAdvance() != '<')
                continue;

            const auto first = *p;
            juce::juce_wchar previous = 0, quote = 0;

            // To the end of the tag; a ">" inside a quoted value does not end it.
            for (;;)
            {
                if (p.isEmpty())
                    return -1;

                const auto c = p.getAndAdvance();

                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    break;
                }

                previous = c;
            }

            if (first == '/')
                --depth;
            else if (first != '?' && first != '!' && previous != '/')
                deepest = juce::jmax (deepest, ++depth);
        }

        return deepest;
    }

    std::unique_ptr<juce::XmlElement> parseText (const juce::String& text)
    {
        // A DOCTYPE could declare entities; a deep nest overflows the parser's stack.
        if (text.contains ("<!"))
            return {};

        const auto depth = nestingDepth (text);

        if (depth < 0 || depth > maxNesting)
            return {};

        juce::XmlDocument document (text);
        auto root = document.getDocumentElement();

        if (root == nullptr || ! hasSettingsRoot (*root))
            return {};

        return root;
    }

    bool hasSettingsRoot (const juce::XmlElement& root)
    {
        return root.getTagName().equalsIgnoreCase (settingsRootName);
    }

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
}
