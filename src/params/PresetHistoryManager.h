#pragma once

#include "params/ConfigStore.h"
#include "params/ParamManager.h"
#include "params/UndoHistory.h"

#include <atomic>
#include <memory>
#include <vector>

// Per-parameter ramp record, set up for the sample rate the processor is prepared at.
struct ParameterRamp
{
    double rampTime = 0.1; // seconds
    double rate = 44100.0; // Hz
    int length = 4410; // samples: ceil (rampTime * rate)
    double step = 1.0 / 4410; // 1 / length

    bool running = false;
    int position = 0;
    double current = 0.0, target = 0.0, increment = 0.0;

    // New rate, length and step; stops the ramp.
    void setRate (double newRate);
    // Stops the ramp and clears its progress.
    void stop();
};

// The per-instance front of the parameter and preset model: every change the
// user makes to parameters, presets and the A/B states goes through here, under
// one recursive lock, and leaves an entry in the undo history.
//
// Lock order: lock, then ConfigStore::presetFileMutex, then ConfigStore::configXmlMutex.
// Every public operation that reads or changes the records, the parameters'
// values or the history takes lock (the history reads and undo/redo included).
class PresetHistoryManager
{
public:
    using Clock = UndoHistory::Clock;

    // Takes ownership of the list and reads the user presets and a saved default
    // state from the settings file. The clock stamps history entries (default:
    // juce::Time::getMillisecondCounter).
    explicit PresetHistoryManager (std::unique_ptr<ParamManager> paramManager,
                                   const juce::String& fileName = ConfigStore::productSettingsFileName,
                                   Clock clock = {});
    ~PresetHistoryManager();

    PresetHistoryManager (const PresetHistoryManager&) = delete;
    PresetHistoryManager& operator= (const PresetHistoryManager&) = delete;

    // The parameters and the preset store. Hold getLock() while reading or
    // changing records, A/B states or the current slot.
    ParamManager& getParamManager() { return *paramManager; }
    juce::CriticalSection& getLock() { return lock; }
    int getNumParameters() const { return paramManager->size(); }

    //==============================================================================
    // Parameter changes from the editor and the host

    void beginGesture (int index);
    void setParameterNormalised (int index, float normalised);
    void endGesture (int index);

    //==============================================================================
    // Presets

    // Selects slot s (capturing the edits of the current one). An invalid slot
    // does nothing; reselecting the current slot records nothing.
    void selectPreset (int slot);
    // Next/previous factory slot or saved user slot, no wrap-around. False (and
    // nothing recorded) when there is none.
    bool selectNextPreset();
    bool selectPreviousPreset();

    void revertCurrentPreset();
    // False when the settings file could not be written (getWriteError says why).
    bool saveCurrentPreset();
    // Creates a user preset under name in the first free user slot (found and
    // used under one hold of the preset-file lock). Returns the slot, -1 when none is free.
    // When the settings file could not be written the slot is not marked saved.
    // With recordStep, one undo step returns to the preset current before, with
    // its values and name then; without, the caller has recorded that step (a
    // paste records the values before it, and the slot they belong to).
    int createUserPreset (const juce::String& name, bool recordStep = true);
    int findFreeUserPresetSlot();
    // The live state saved as the default state, slot 0 made current; from another
    // slot one undo step returns there. False when the settings file could not be written.
    bool saveDefaultPreset();
    // Why the last preset save or delete did not reach the settings file, as a
    // clause ("the settings file ..."); empty after one that did.
    juce::String getWriteError();
    void revertDefaultPreset();
    void deleteCurrentUserPreset();
    void renamePreset (int slot, const juce::String& name);

    // The working name of slot s, "N/A" when it is empty or s is not a slot.
    juce::String getPresetName (int slot);
    bool presetNameExists (const juce::String& name, bool ignoreCase);
    int getCurrentPresetIndex();

    // Writes the live state into element (parameter attributes, no "logical" child).
    void writeCurrentState (juce::XmlElement& element);

    // Host state: reads a state element and applies it to the parameters
    // (attributes it lacks keep their values). Records nothing.
    void applyStateElement (const juce::XmlElement& element);
    // Pasted state: one undo entry of the values before and the slot they belong
    // to (as a revert makes), then the element read as host state is.
    void pasteStateElement (const juce::XmlElement& element);
    // Host state that cannot be read: back to the presets a new instance starts
    // with, slot 0 current, A and B linked. Records nothing.
    void restoreConstructedState();

    // presetChanged of the store, read and cleared under the lock.
    bool consumePresetChanged();

    //==============================================================================
    // A/B states

    void selectStateA();
    void selectStateB();
    void copyAToB();
    void copyBToA();

    //==============================================================================
    // Undo history

    // Undo and redo never give a preset a name another preset holds (it keeps
    // its own then, and getNameNotice says so); a stored preset's name they give
    // back is written into the settings file.
    bool undo();
    bool redo();
    // Why the last undo or redo left a preset's name as it was; empty when it did not.
    juce::String getNameNotice();
    bool canUndo();
    bool canRedo();
    // Descriptions of the entry undo and redo would apply next; empty when there is none.
    juce::String getUndoDescription();
    juce::String getRedoDescription();

    // The entry that undoes entry, built from the present state.
    void makeInverseEntry (const HistoryEntry& entry, HistoryEntry& inverse);
    // Restores what the entry holds; records nothing.
    void applyHistoryEntry (const HistoryEntry& entry);
    juce::String describeHistoryEntry (const HistoryEntry& entry);

    // Read and cleared by the editor.
    bool consumeHistoryChanged() { return historyChanged.exchange (false); }

    // The history itself; hold getLock() while using it.
    const UndoHistory& getHistory() const { return history; }
    UndoHistory& getHistory() { return history; }

    //==============================================================================
    // Host parameter order

    // order[j] is the parameter at host position j. Refused (false, nothing
    // changes) unless it holds every parameter index exactly once.
    bool setHostParameterOrder (const std::vector<int>& order);
    // Host position of parameter i (i itself without an order); -1 for an invalid i.
    int getHostIndex (int parameterIndex);
    // Parameter at host position j; -1 for an invalid j.
    int getParameterIndexForHost (int hostPosition);
    bool isHostOrderActive();

    //==============================================================================
    // Configuration store (product settings file)

    bool getConfigValue (const juce::String& section,
                         const juce::String& key,
                         const juce::String& altKey,
                         juce::String& out);
    bool setConfigValue (const juce::String& section, const juce::String& key, const juce::String& value);
    bool reloadConfigIfChanged();
    void loadSnapList (int index, const juce::String& defaultText, bool useStored);
    bool saveSnapLists();
    ConfigStore& getConfigStore() { return config; }

    //==============================================================================
    // Flags the editor polls without the lock.
    std::atomic<bool> abEqual { false };
    std::atomic<bool> presetModified { false };
    std::atomic<bool> historyChanged { false };

    // The settings change count the editor acted on last (editor's thread only).
    juce::uint32 configChangeSeen = 0;

    const juce::String fileName;

    // Set up by the processor's preparation; nothing else reads them. Hold getLock().
    double sampleRate = 0.0;
    std::vector<ParameterRamp> ramps;

private:
    bool isValidParameter (int index) const { return index >= 0 && index < paramManager->size(); }
    bool isUndoable (int index) const;
    void refreshMarks();
    // A values entry of the current slot (kind 3), holding the working record of
    // recordSlot (none for an invalid one).
    HistoryEntry makePresetValuesEntry (int recordSlot) const;
    void putBackRecord (const HistoryEntry& entry);
    void recordPresetValues();
    int slotOf (const HistoryEntry& entry) const;
    void followLiveState();
    int findPresetFrom (int slot, int direction) const;
    bool isSelectable (int slot) const;
    void selectFoundPreset (int slot);
    bool stepPreset (int direction);
    void selectStateAB (bool b);
    void copyAB (bool aToB);
    std::vector<double> recordValues (bool b) const;
    std::vector<double> liveValues() const;
    void setNameOfSlot (int slot, const juce::String& name);
    juce::StringArray slotNames() const;
    void settleRestoredNames (const juce::StringArray& before);

    std::unique_ptr<ParamManager> paramManager;
    juce::CriticalSection lock;
    ConfigStore config;
    std::vector<bool> gestureActive;
    UndoHistory history;
    bool hostOrderActive = false;
    std::vector<int> hostOrder;
    std::vector<int> hostIndexOf;
    juce::String nameNotice;
};
