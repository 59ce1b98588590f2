#pragma once

#include "params/ParamList.h"
#include "params/StateRecord.h"

#include <atomic>
#include <set>
#include <vector>

// The product's parameter list together with the preset store: 38 preset slots
// (0 the default state, 1-17 the other factory presets, 18-37 user presets), each
// kept as a working record (follows edits, names and saves), a stored record (the
// slot as built at construction) and a loaded record (the slot as the settings file
// holds it, or as built when the file holds nothing); the comparison states A and
// B; the current slot and the marks the editor polls.
//
// No lock of its own: callers hold the preset manager's lock. The operations on
// the settings file take the process-wide preset-file lock themselves.
class ParamManager : public ParamList
{
public:
    explicit ParamManager (int count);
    ~ParamManager() override;

    //==============================================================================
    // State records and the state element

    // Captures the live values and extra attributes into r.
    void captureInto (StateRecord& r) const;

    // The live values into the current working record and into A and/or B.
    void captureCurrentState();

    // The host's bypass belongs to the host: no record, A/B state or history
    // step sets it, and it does not count as a difference from a record.
    static bool isHostOwned (const Parameter& p) { return (p.getFlags() & Parameter::hostBypass) != 0; }

    // The record's values and defaults into the parameters, skipping notRecalled
    // and host-owned parameters and, for a partial record, values it does not hold.
    void applyStateRecord (const StateRecord& record);

    // Every parameter but the host-owned ones forced to the record's value and
    // default (other flags not consulted; 0.0 for an index the record does not
    // hold); the extra attributes replaced by the record's. The rule of reverts,
    // reloads and A/B states.
    void applyRecordToAllParameters (const StateRecord& record);

    // Writes the state element: one attribute per stored parameter (its display
    // text), the extra attributes, and with withLogical a child "logical" holding
    // the plain numbers (exact, "." as separator). Other attributes of the element stay.
    void stateRecordToXml (const StateRecord& record, juce::XmlElement& element, bool withLogical) const;

    // Reads a state element into a record (the tag is not looked at): display text
    // under the id, number in "logical", then the same under the alternative id.
    // Texts that do not read, and non-finite numbers, are not taken. Sets saved.
    void xmlToStateRecord (StateRecord& record, const juce::XmlElement& element) const;

    //==============================================================================
    // Preset store

    // Gives every record its slot name ("Default", "PRST001".., "USER001"..) and the
    // live values with every value present, then settles them (see settleRecords).
    // Run once the parameters are installed; the factory bank is read after it.
    void nameAndFillRecords();

    // Clears every record's modified mark, sets its defaults to its values and
    // copies the working records into the stored and loaded ones; with
    // includeAB also copies slot 0 into A and B.
    void settleRecords (bool includeAB);

    // The current slot back to its stored record, applied to the parameters.
    void revertToStoredPreset();

    // Captures the live state and writes the current slot into the settings file.
    // The slot is marked saved only when the write succeeded; returns that.
    // A failure leaves its reason in writeError.
    bool saveCurrentPresetToFile (const juce::String& fileName);

    // Reverts the current slot, then reads it from the settings file when the file
    // holds it (not deleted). Returns true when it was read from the file.
    bool reloadCurrentPresetFromFile (const juce::String& fileName);

    // Marks every "preset" element with the slot's number deleted. True when the
    // file was written; a failure leaves its reason in writeError.
    bool deletePresetInFile (const juce::String& fileName, int slot);

    // Writes the working name of a stored slot into its element of the settings
    // file (values untouched). True when the file holds that name now; a failed
    // write leaves its reason in writeError.
    bool storeNameInFile (const juce::String& fileName, int slot);

    // The first user slot the file does not use, numFactory when the file is
    // missing or unreadable, -1 when all are used.
    int findFreeUserPresetSlot (const juce::String& fileName) const;

    // Finds a free user slot and creates the preset in it, both under one hold of
    // the preset-file lock: the live state goes into the slot under name, the
    // preset that was current drops its edits, the new slot becomes current and is
    // written to the file. Returns the slot, or -1 when none is free (nothing
    // changes then). The slot's working record is saved only when the write succeeded.
    int createUserPreset (const juce::String& fileName, const juce::String& name);

    // Reads the user presets and a saved default state from the settings file into
    // the working and loaded records (names, values, saved marks); applies the
    // default state when slot 0 is current. Run when an instance is built.
    // Returns how many presets were read.
    int loadPresetsFromFile (const juce::String& fileName);

    // The live state equals the inactive comparison state.
    bool abStatesEqual() const;

    // The live state or the current slot's name differs from the slot as loaded
    // (from the settings file, or as built when the file does not hold it).
    bool isCurrentPresetModified() const;

    // Back to the state a new instance starts in: working records = loaded
    // records, slot 0 current and applied, A and B = slot 0 and linked.
    void restoreConstructedState();

    // Makes slot s current (presetChanged when it changed; presetSelected always).
    void makeCurrent (int slot);

    int getNumSlots() const { return numFactory + numUser; }
    bool isValidSlot (int slot) const { return slot >= 0 && slot < getNumSlots(); }
    bool isUserSlot (int slot) const { return slot >= numFactory && slot < getNumSlots(); }

    // Numbers in the settings file: slot i is i + 1 for a factory slot and
    // i - numFactory + 1000 for a user slot; a number gives the slot back, or -1
    // for one outside the slots.
    int presetNumberForSlot (int slot) const;
    int slotForPresetNumber (int number) const;

    static constexpr const char* presetsTag = "presets";
    static constexpr const char* presetTag = "preset";
    static constexpr const char* logicalTag = "logical";
    static constexpr const char* numberAttribute = "_No_";
    static constexpr const char* nameAttribute = "_Name_";
    static constexpr const char* deletedAttribute = "_Deleted_";
    static constexpr const char* partialAttribute = "_Partial_";

    //==============================================================================
    std::set<juce::String> declaredExtraNames;
    StateRecord::AttributeMap extraAttributes;
    StateRecord::AttributeMap defaultExtraAttributes;
    std::vector<StateRecord> workingRecords;
    std::vector<StateRecord> storedRecords;
    std::vector<StateRecord> loadedRecords;
    int numFactory = 18;
    int numUser = 20;
    int currentIndex = 0;
    bool presetSelected = false;
    StateRecord recordA;
    StateRecord recordB;
    bool bActive = false;
    bool abLinked = true;
    // Read and cleared by the editor (namesChanged without the lock).
    std::atomic<bool> namesChanged { false };
    std::atomic<bool> presetChanged { true };
    // Why the last save or delete did not reach the settings file (a clause:
    // "the settings file ..."); empty after one that did.
    juce::String writeError;

private:
    struct FileDocument;
    bool valueEqualsRecord (const StateRecord& r) const;
    // Reads a preset element into its working slot, which then counts as loaded.
    void readPresetIntoSlot (int slot, const juce::XmlElement& preset);
};
