/*
 * Fills the preset records of a ParamManager from an XML document, then brings the live state into
 * line with them. Reading changes only the records; settling, applying the current record and
 * setting the defaults follow in that order, because each later step uses the values the earlier
 * ones left.
 */
#include "processor/FactoryBank.h"
#include "processor/EmbeddedResources.h"
#include "params/NumberText.h"

namespace
{
constexpr const char* presetStateTag = "VantrellLabs";

const juce::XmlElement& stateElementOf (const juce::XmlElement& preset)
{
    for (auto* child : preset.getChildIterator())
        if (child->hasTagName (presetStateTag))
            return *child;

    return preset;
}

int readPresets (ParamManager& m, const juce::XmlElement& root)
{
    int running = 1;
    int numRead = 0;

    for (auto* preset : root.getChildIterator())
    {
        if (! preset->hasTagName (ParamManager::presetTag)
            || preset->getBoolAttribute (ParamManager::deletedAttribute, false))
            continue;

        // The running number counts presets actually read, numbered ones included: if the first
        // preset carries number 5 and the second has none, the second is placed as number 2.
        const auto number = preset->hasAttribute (ParamManager::numberAttribute)
                                ? NumberText::readInt (preset->getStringAttribute (ParamManager::numberAttribute))
                                : running;
        const auto slot = m.slotForPresetNumber (number);

        // A preset without a slot does not advance the running number.
        if (slot < 0)
            continue;

        auto& record = m.workingRecords[(size_t) slot];
        const auto name = preset->getStringAttribute (ParamManager::nameAttribute);

        // The change flags are raised only for a name that really differs, so rereading the same
        // names marks nothing.
        if (name != record.name)
        {
            record.name = name;
            record.modified = true;
            m.namesChanged = true;
        }

        m.xmlToStateRecord (record, stateElementOf (*preset));
        ++running;
        ++numRead;
    }

    return numRead;
}
} // namespace

namespace FactoryBank
{
bool loadPresetDocument (ParamManager& m, const juce::String& documentText, int& numRead)
{
    numRead = 0;
    const auto root = juce::XmlDocument (documentText).getDocumentElement();

    if (root != nullptr)
        numRead = readPresets (m, *root);

    m.settleRecords (false);

    if (m.isValidSlot (m.currentIndex))
    {
        const auto& current = m.workingRecords[(size_t) m.currentIndex];
        m.applyRecordToAllParameters (current);
        m.recordA = current;
        m.recordB = current;
    }

    if (! m.workingRecords.empty())
    {
        const auto& first = m.workingRecords.front();

        // Indices that yield the shared InvalidParameter object, recognised by address, get no
        // default.
        for (int i = 0; i < m.size(); ++i)
            if (&m.getParam (i) != &InvalidParameter)
                m.getParam (i).setDefault (first.defaultAt (i));
    }

    return root != nullptr;
}

bool loadFactoryPresets (ParamManager& m)
{
    int numRead = 0;
    const auto text = juce::String::fromUTF8 (VnxBinaryData::factoryPresets_xml, VnxBinaryData::factoryPresets_xmlSize);
    // The result tells only whether the text parsed; the preset count is dropped.
    return loadPresetDocument (m, text, numRead);
}
} // namespace FactoryBank
