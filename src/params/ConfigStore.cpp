/*
 * Reads and writes named values in an XML settings file through one cached document that all
 * stores in the process share. A read is answered from the cache if it belongs to the store's
 * file; reloadConfigIfChanged compares it with the disk and loads it anew when needed. A write
 * edits a copy, saves that and then makes it the cache, so a failed save leaves the cached values
 * alone. Where both mutexes are needed, presetFileMutex is taken before configXmlMutex; keep that
 * order, or two threads can block each other.
 */
#include "params/ConfigStore.h"
#include "params/SettingsFile.h"

#include <atomic>

namespace
{
// Marks the cache as needing a load at the next time check.
constexpr juce::int64 staleTime = -1;

// The fields describe the last file looked at, named by cacheFile. They change together under
// configXmlMutex; changeCounter is atomic so that it can be read without a lock.
struct SharedConfig
{
    juce::CriticalSection presetFileMutex;
    juce::CriticalSection configXmlMutex;
    std::unique_ptr<juce::XmlElement> cache;
    juce::File cacheFile;
    juce::int64 fileTimeMs = 0;
    juce::int64 fileSize = 0;
    // The file exists but does not parse or has another root.
    bool damaged = false;
    // The cache is the empty document of a missing file.
    bool fromMissingFile = false;
    std::atomic<juce::int32> changeCounter { 0 };
};

SharedConfig& shared()
{
    static SharedConfig s;
    return s;
}

bool isWritableName (const juce::String& name) { return juce::XmlElement::isValidXmlName (name); }
} // namespace

bool findConfigAttribute (const juce::XmlElement& root,
                          const juce::String& section,
                          const juce::String& key,
                          const juce::String& altKey,
                          juce::String& out)
{
    auto* element = SettingsFile::findChild (root, section);

    if (element == nullptr || element->getNumAttributes() == 0)
        return false;

    // key wins over altKey, and an empty altKey switches the fallback off. When neither is found,
    // out keeps its old content.
    if (element->hasAttribute (key))
    {
        out = element->getStringAttribute (key);
        return true;
    }

    if (altKey.isNotEmpty() && element->hasAttribute (altKey))
    {
        out = element->getStringAttribute (altKey);
        return true;
    }

    return false;
}

void setConfigAttribute (juce::XmlElement& root,
                         const juce::String& section,
                         const juce::String& key,
                         const juce::String& value)
{
    auto* element = SettingsFile::findChild (root, section);

    if (element == nullptr)
        element = root.createNewChildElement (section);

    element->setAttribute (key, value);
}

//==============================================================================
ConfigStore::ConfigStore (const juce::String& name) : fileName (name), settingsFile (ParamList::makeDataPath (name)) {}

ConfigStore::~ConfigStore() = default;

juce::CriticalSection& ConfigStore::presetFileMutex() { return shared().presetFileMutex; }
juce::CriticalSection& ConfigStore::configXmlMutex() { return shared().configXmlMutex; }
juce::int32 ConfigStore::getConfigChangeCounter() { return shared().changeCounter.load(); }

void ConfigStore::settingsFileWritten()
{
    const juce::ScopedLock cl (configXmlMutex());
    // The cached document stays and still answers getConfigValue; just the next
    // reloadConfigIfChanged finds the time different and loads the file.
    shared().fileTimeMs = staleTime;
}

void ConfigStore::releaseCache()
{
    const juce::ScopedLock cl (configXmlMutex());
    auto& s = shared();
    s.cache.reset();
    s.cacheFile = juce::File();
    s.fileTimeMs = 0;
    s.fileSize = 0;
    s.damaged = false;
    s.fromMissingFile = false;
}

bool ConfigStore::cacheIsForThisFile() const
{
    const auto& s = shared();
    // The path is built anew on each call, so the cache stops matching as soon as the data path or
    // the store differs.
    return s.cache != nullptr && s.cacheFile == juce::File (ParamList::makeDataPath (fileName));
}

bool ConfigStore::reloadConfigIfChanged()
{
    // Callers may already hold both locks, which works because a CriticalSection can be entered
    // again by the same thread.
    const juce::ScopedLock pl (presetFileMutex());
    const juce::ScopedLock cl (configXmlMutex());
    auto& s = shared();
    settingsFile = juce::File (ParamList::makeDataPath (fileName));

    // The cache is current if the file still has the same time and size, or if it was missing and
    // still is. The size catches a change within one time step, such as 40 bytes growing to 41.
    if (cacheIsForThisFile()
        && (settingsFile.existsAsFile()
                ? (! s.fromMissingFile && GlobalParamList::fileTimeOf (settingsFile) == s.fileTimeMs
                   && settingsFile.getSize() == s.fileSize)
                : (s.fromMissingFile && ! settingsFile.exists())))
        return true;

    // Without a data folder nothing can be loaded, so an older cache for this file stays in use.
    if (! ParamList::ensureDataFolder())
        return cacheIsForThisFile();

    // Set before the outcome is known, so that a damaged mark is tied to this file and
    // documentForWrite can check it.
    s.cacheFile = settingsFile;
    s.damaged = false;
    s.fromMissingFile = false;

    if (settingsFile.isDirectory())
    {
        // A directory in the file's place leaves no cache and no damaged mark, so documentForWrite
        // returns null and writing is refused.
        s.cache.reset();
        return false;
    }

    if (! settingsFile.exists())
    {
        // An empty root lets reads work and find nothing, and gives the first write a document to
        // start from.
        s.cache = std::make_unique<juce::XmlElement> (settingsRootName);
        s.fromMissingFile = true;
    }
    else
    {
        s.cache = SettingsFile::parse (settingsFile);

        if (s.cache == nullptr || ! SettingsFile::hasSettingsRoot (*s.cache))
        {
            // Read nothing from it and write nothing into it: the first write
            // moves it aside.
            s.cache.reset();
            s.damaged = true;
            return false;
        }
    }

    s.fileTimeMs = GlobalParamList::fileTimeOf (settingsFile);
    s.fileSize = settingsFile.existsAsFile() ? settingsFile.getSize() : 0;
    ++s.changeCounter;
    return true;
}

std::unique_ptr<juce::XmlElement> ConfigStore::documentForWrite() const
{
    const auto& s = shared();

    if (cacheIsForThisFile())
        return std::make_unique<juce::XmlElement> (*s.cache);

    // A damaged file has no cache to copy, so writing starts from an empty root.
    if (s.damaged && s.cacheFile == settingsFile)
        return std::make_unique<juce::XmlElement> (settingsRootName);

    return {};
}

bool ConfigStore::commit (std::unique_ptr<juce::XmlElement> document)
{
    auto& s = shared();

    // The damaged file has to be out of the way before the new one is written. If it can't be
    // moved, the write stops here and its content is kept.
    if (s.damaged && settingsFile.exists() && SettingsFile::moveAside (settingsFile) == juce::File())
        return false;

    if (! SettingsFile::write (*document, settingsFile))
        return false;

    s.damaged = false;
    s.fromMissingFile = false;
    s.cache = std::move (document);
    s.cacheFile = settingsFile;
    // The next time check loads the file just written.
    s.fileTimeMs = staleTime;
    ++s.changeCounter;
    return true;
}

bool ConfigStore::getConfigValue (const juce::String& section,
                                  const juce::String& key,
                                  const juce::String& altKey,
                                  juce::String& out)
{
    const juce::ScopedLock pl (presetFileMutex());
    const juce::ScopedLock cl (configXmlMutex());

    // No time check happens while the cache fits, so a change made on disk shows up after the next
    // reload.
    if (! cacheIsForThisFile() && ! reloadConfigIfChanged())
        return false;

    return findConfigAttribute (*shared().cache, section, key, altKey, out);
}

bool ConfigStore::setConfigValue (const juce::String& section, const juce::String& key, const juce::String& value)
{
    // Both become XML names in the file, so a key such as "my key", with its space, is refused
    // before anything is touched.
    if (! isWritableName (section) || ! isWritableName (key))
        return false;

    const juce::ScopedLock pl (presetFileMutex());
    const juce::ScopedLock cl (configXmlMutex());

    juce::String current;

    // An unchanged value counts as success without a write or a step of the change counter.
    if (cacheIsForThisFile() && findConfigAttribute (*shared().cache, section, key, {}, current) && current == value)
        return true;

    // Loading first keeps values that were changed on disk in the meantime. The result is ignored
    // because a damaged file returns false here but can still be replaced.
    reloadConfigIfChanged();

    auto document = documentForWrite();

    if (document == nullptr)
        return false;

    setConfigAttribute (*document, section, key, value);
    return commit (std::move (document));
}

bool ConfigStore::findStepList (const juce::String& key, juce::String& text) const
{
    // While saveSnapLists runs, lookups see the copy being edited, including lists stored a moment
    // ago; otherwise they see the cache.
    const juce::XmlElement* document = editedDocument;

    if (document == nullptr && cacheIsForThisFile())
        document = shared().cache.get();

    return document != nullptr && findConfigAttribute (*document, snapSectionName, key, {}, text);
}

void ConfigStore::storeStepList (const juce::String& key, const juce::String& text)
{
    // Outside saveSnapLists there is no edited document, and the call does nothing.
    if (editedDocument != nullptr && isWritableName (key))
        setConfigAttribute (*editedDocument, snapSectionName, key, text);
}

void ConfigStore::loadSnapList (ParamList& list, int index, const juce::String& defaultText, bool useStored)
{
    auto& parameter = list.getParam (index);

    if (&parameter == &InvalidParameter)
        return;

    const juce::ScopedLock pl (presetFileMutex());
    const juce::ScopedLock cl (configXmlMutex());

    if (useStored)
        reloadConfigIfChanged();

    loadStepList (parameter, defaultText, this, useStored);
}

bool ConfigStore::saveSnapLists (const ParamList& list)
{
    const juce::ScopedLock pl (presetFileMutex());
    const juce::ScopedLock cl (configXmlMutex());

    reloadConfigIfChanged();

    auto document = documentForWrite();

    if (document == nullptr)
        return false;

    // A borrowed pointer that lets findStepList and storeStepList reach the copy. It must be
    // cleared before commit moves the document into the cache, or later calls would edit the cache
    // directly.
    editedDocument = document.get();
    const int added = saveStepLists (list, *this);
    editedDocument = nullptr;

    // With nothing added, the copy is dropped and the file stays untouched, which still counts as
    // success.
    return added == 0 || commit (std::move (document));
}
