/*
 * Holds parameters in a fixed number of slots and keeps their texts in an XML settings file, one
 * child element per parameter id. Saving merges into the document already on disk, so elements
 * that belong to no parameter of this list survive. GlobalParamList adds a remembered modification
 * time, by which reloadIfChanged notices writes from elsewhere; load has to run first, since it
 * sets the file that is watched. The data folder override is shared by the whole process and
 * guarded by its own mutex.
 */
#include "params/ParamList.h"
#include "params/SettingsFile.h"

#include <mutex>
#include <sys/stat.h>

namespace
{
std::mutex dataFolderMutex;
juce::File dataFolderOverride;

// Settings whose id cannot be an element name are neither written nor read.
bool isStorableId (const juce::String& id) { return juce::XmlElement::isValidXmlName (id); }
} // namespace

ParamList::ParamList (int numParams) : count (juce::jmax (0, numParams)) { params.resize ((size_t) count); }

// Destroys the parameters from the last index to the first, an order the container itself does not
// promise.
ParamList::~ParamList()
{
    for (auto i = params.size(); i > 0; --i)
        params[i - 1].reset();
}

// Null means the parameter was taken; an index out of range hands it back to the caller. A
// parameter already in the slot is destroyed, which ends any reference getParam gave out for it.
std::unique_ptr<Parameter> ParamList::setParam (int index, std::unique_ptr<Parameter> parameter)
{
    if (index < 0 || index >= count)
        return parameter;

    params[(size_t) index] = std::move (parameter);
    return {};
}

Parameter& ParamList::getParam (int index)
{
    if (index < 0 || index >= count || params[(size_t) index] == nullptr)
        return InvalidParameter;

    return *params[(size_t) index];
}

const Parameter& ParamList::getParam (int index) const
{
    if (index < 0 || index >= count || params[(size_t) index] == nullptr)
        return InvalidParameter;

    return *params[(size_t) index];
}

void ParamList::writeToXml (juce::XmlElement& root) const
{
    for (auto& p : params)
    {
        if (p == nullptr || (p->getFlags() & Parameter::notStored) != 0 || ! isStorableId (p->getId()))
            continue;

        auto* element = SettingsFile::findChild (root, p->getId());

        if (element == nullptr)
        {
            element = root.createNewChildElement (p->getId());
        }
        else
        {
            // Only the old text nodes go, so attributes and nested elements stay. The next sibling
            // is fetched first because removing a child deletes it.
            for (auto* child = element->getFirstChildElement(); child != nullptr;)
            {
                auto* next = child->getNextElement();

                if (child->isTextElement())
                    element->removeChildElement (child, true);

                child = next;
            }
        }

        element->addTextElement (p->getText());
    }
}

bool ParamList::saveToFile (const juce::String& name) const
{
    if (name.isEmpty() || ! ensureDataFolder())
        return false;

    const juce::File target (makeDataPath (name));

    if (target.isDirectory())
        return false;

    auto doc = SettingsFile::parse (target);

    if (doc == nullptr || ! SettingsFile::hasSettingsRoot (*doc))
    {
        // Never overwrite a file we cannot read: it may be another product's data.
        if (target.exists() && SettingsFile::moveAside (target) == juce::File())
            return false;

        doc = std::make_unique<juce::XmlElement> (settingsRootName);
    }

    writeToXml (*doc);
    return SettingsFile::write (*doc, target).wasOk();
}

bool ParamList::loadFromFile (const juce::String& name)
{
    const auto path = makeDataPath (name);

    // A missing file is created from the current values, yet the result is false because nothing
    // was loaded. With an empty name saveToFile refuses as well, so nothing is written.
    if (path.isEmpty() || name.isEmpty() || ! juce::File (path).existsAsFile())
    {
        saveToFile (name);
        return false;
    }

    auto doc = SettingsFile::parse (juce::File (path));

    if (doc == nullptr || ! SettingsFile::hasSettingsRoot (*doc))
        return false;

    // A parameter without an element in the file keeps its current value. The notStored flag is
    // not consulted here, only when writing.
    for (auto& p : params)
    {
        if (p == nullptr || ! isStorableId (p->getId()))
            continue;

        if (auto* element = SettingsFile::findChild (*doc, p->getId()))
            p->setFromText (element->getAllSubText());
    }

    return true;
}

juce::String ParamList::makeDataPath (const juce::String& name)
{
    juce::File folder;

    {
        const std::lock_guard<std::mutex> lock (dataFolderMutex);
        folder = dataFolderOverride;
    }

    juce::String path;

    if (folder != juce::File())
        path = folder.getFullPathName();
    else
        path = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName() + "/"
               + makerFolderName;

    // An empty name gives the folder itself, which ensureDataFolder relies on.
    return name.isNotEmpty() ? path + "/" + name : path;
}

bool ParamList::ensureDataFolder()
{
    const auto folderPath = makeDataPath ({});

    if (folderPath.isEmpty())
        return false;

    const juce::File folder (folderPath);

    if (! folder.isDirectory())
        folder.createDirectory();

    // The folder's presence decides, not the result of creating it, so a folder made by another
    // process at the same moment counts as success.
    return folder.isDirectory();
}

void ParamList::setDataFolderOverride (const juce::File& folder)
{
    const std::lock_guard<std::mutex> lock (dataFolderMutex);
    dataFolderOverride = folder;
}

//==============================================================================
GlobalParamList::GlobalParamList (int numParams) : ParamList (numParams) {}

GlobalParamList::~GlobalParamList() = default;

juce::int64 GlobalParamList::fileTimeOf (const juce::File& f)
{
    // JUCE's file times on Linux drop the sub-second part; stat keeps it.
    struct stat info;

    if (f == juce::File() || ::stat (f.getFullPathName().toRawUTF8(), &info) != 0)
        return 0;

#if JUCE_MAC
    const auto& t = info.st_mtimespec;
#else
    const auto& t = info.st_mtim;
#endif
    // Milliseconds: 5 s and 250000000 ns give 5250. A file that cannot be examined gives 0 above.
    return (juce::int64) t.tv_sec * 1000 + (juce::int64) t.tv_nsec / 1000000;
}

void GlobalParamList::load()
{
    loadFromFile (fileName);
    file = juce::File (makeDataPath (fileName));
    // Taken after loading, because loadFromFile may just have created the file.
    fileTimeMs = fileTimeOf (file);
}

void GlobalParamList::save()
{
    // Remembering the time of our own write keeps reloadIfChanged from taking it for a change from
    // outside.
    if (saveToFile (fileName))
        fileTimeMs = fileTimeOf (juce::File (makeDataPath (fileName)));
}

bool GlobalParamList::reloadIfChanged()
{
    const auto t = fileTimeOf (file);

    // Any difference counts, including an older time, as when a backup is put back.
    if (t == fileTimeMs)
        return false;

    loadFromFile (fileName);
    // This is the time from before the load, so a write that lands during it still differs at the
    // next call.
    fileTimeMs = t;
    return true;
}
