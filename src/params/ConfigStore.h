#pragma once

#include "params/ParamList.h"
#include "params/StepListStore.h"

#include <memory>

// The product's own settings in its settings file ("VNX Brevasto CE.conf"):
// sections are child elements of the root, keys their attributes. All stores in
// the process share one cached parse of the file, guarded by two process-wide
// recursive locks (presetFileMutex before configXmlMutex); a write changes the
// cache and rewrites the whole file at once, and the cache is loaded again when
// the file's modification time (or size) no longer matches the last load.
//
// A file that exists but does not parse, or has another root, is never
// overwritten: the first write moves it aside to a backup in the same folder
// and starts a fresh document.
class ConfigStore : public StepListStore
{
public:
    explicit ConfigStore (const juce::String& fileName = productSettingsFileName);
    ~ConfigStore() override;

    ConfigStore (const ConfigStore&) = delete;
    ConfigStore& operator= (const ConfigStore&) = delete;

    // The value of key in section, or of altKey when key is absent (pass an empty
    // altKey when there is none). False when neither is there or no document is loaded.
    bool getConfigValue (const juce::String& section,
                         const juce::String& key,
                         const juce::String& altKey,
                         juce::String& out);

    // Sets the value and rewrites the file when it differs. True when the file
    // holds the value afterwards; false when it could not be written (the cached
    // document and the change counter are then unchanged).
    bool setConfigValue (const juce::String& section, const juce::String& key, const juce::String& value);

    // Loads the file into the cache unless the cached copy is current.
    // True when the cache holds a document of this store's file afterwards.
    bool reloadConfigIfChanged();

    // Gives parameter index of the list its step list: the one stored in section
    // "snap" under its id when useStored and one is stored (and accepted), else defaultText.
    void loadSnapList (ParamList& list, int index, const juce::String& defaultText, bool useStored);

    // Stores into section "snap" the step list of every parameter that has one and
    // has none stored yet, and writes the file when anything was added.
    // False only when something had to be written and the write failed.
    bool saveSnapLists (const ParamList& list);

    // StepListStore over section "snap" of the cached document. Callers hold the locks.
    bool findStepList (const juce::String& key, juce::String& text) const override;
    void storeStepList (const juce::String& key, const juce::String& text) override;

    const juce::String fileName;
    // makeDataPath (fileName), refreshed at every load.
    juce::File settingsFile;
    // The value of the change counter this instance's editor acted on last.
    juce::int32 seenConfigChangeCount = 0;

    // Process-wide locks: presetFileMutex guards loading the file and the preset
    // operations on it, configXmlMutex the cached document. Take them in that order.
    static juce::CriticalSection& presetFileMutex();
    static juce::CriticalSection& configXmlMutex();

    // Moves on every successful load and every successful write (any store).
    static juce::int32 getConfigChangeCounter();

    // Tells the cache that the settings file was written behind its back (the
    // preset store writes the same file), so the next time check loads it again.
    static void settingsFileWritten();

    // Deletes the cached document (the last processor of the process does this).
    static void releaseCache();

    static constexpr const char* snapSectionName = "snap";
    static constexpr const char* productSettingsFileName = "VNX Brevasto CE.conf";

private:
    bool cacheIsForThisFile() const;
    std::unique_ptr<juce::XmlElement> documentForWrite() const;
    bool commit (std::unique_ptr<juce::XmlElement> document);

    // While saveSnapLists edits a copy of the document, the step-list calls use it.
    juce::XmlElement* editedDocument = nullptr;
};

// First child of root named section (ignoring case); false when there is none or it
// has no attributes; else the attribute key (exact), or else altKey when not empty.
bool findConfigAttribute (const juce::XmlElement& root,
                          const juce::String& section,
                          const juce::String& key,
                          const juce::String& altKey,
                          juce::String& out);

// Sets attribute key of the first child named section (ignoring case), appending a
// new section when there is none. New keys go after the existing ones.
void setConfigAttribute (juce::XmlElement& root,
                         const juce::String& section,
                         const juce::String& key,
                         const juce::String& value);
