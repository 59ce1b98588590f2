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
        if (! file.existsAsFile())
            return {};

        return juce::XmlDocument::parse (file);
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
