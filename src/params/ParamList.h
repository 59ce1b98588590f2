#pragma once

#include "params/Parameter.h"

#include <memory>
#include <vector>

// A fixed number of parameters owned by index. Every lookup by an index
// outside the list (or of an entry never set) gives InvalidParameter.
class ParamList
{
public:
    explicit ParamList (int count);
    // Deletes the entries from the last to the first.
    virtual ~ParamList();

    ParamList (const ParamList&) = delete;
    ParamList& operator= (const ParamList&) = delete;

    // For 0 <= index < count the list takes the parameter (deleting the one it
    // replaces) and returns null. Any other index hands the parameter back.
    virtual std::unique_ptr<Parameter> setParam (int index, std::unique_ptr<Parameter> parameter);

    Parameter& getParam (int index);
    const Parameter& getParam (int index) const;
    int size() const { return count; }

    // One element per stored parameter (named by its id, ignoring case) holding getText().
    void writeToXml (juce::XmlElement& root) const;

    // Writes the list into the file "name" of the maker data folder; true when written.
    // An existing file that does not parse or has a foreign root is moved aside to a
    // backup in the same folder first, never overwritten.
    bool saveToFile (const juce::String& name) const;

    // Reads the list from that file (creating the file when it is missing).
    // Returns true when values were read from the file.
    bool loadFromFile (const juce::String& name);

    // The maker data folder ("Vantrell Labs" in the user application data folder),
    // followed by "/" and name when name is not empty.
    static juce::String makeDataPath (const juce::String& name);

    // Creates the maker data folder when it is missing; false when there is none.
    static bool ensureDataFolder();

    // Makes makeDataPath use another folder (for tests); a default File restores the real one.
    static void setDataFolderOverride (const juce::File& folder);

    static constexpr const char* makerFolderName = "Vantrell Labs";

protected:
    std::vector<std::unique_ptr<Parameter>> params;
    juce::int32 count = 0;
};

// The maker-wide settings shared by all products, kept in "global.conf".
class GlobalParamList : public ParamList
{
public:
    explicit GlobalParamList (int count);
    ~GlobalParamList() override;

    // Loads the list from fileName, then binds file = makeDataPath (fileName)
    // and fileTimeMs = that file's modification time.
    void load();

    // saveToFile (fileName); on success fileTimeMs becomes the file's time.
    void save();

    // When the file's modification time differs from fileTimeMs: loads the list
    // from fileName and stores the new time. Returns true when it did.
    bool reloadIfChanged();

    juce::String fileName;
    juce::File file;
    juce::int64 fileTimeMs = 0;

    static constexpr const char* globalFileName = "global.conf";

    // Modification time in ms since 1970, 0 when it cannot be read.
    static juce::int64 fileTimeOf (const juce::File& f);
};
