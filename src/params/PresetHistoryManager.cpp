/*
 * Wraps the parameter manager in an undo history, covering gestures, preset changes, A/B states,
 * names and pasted states. An editing call takes lock, pushes an entry holding what is about to be
 * lost, changes the state and then updates abEqual and presetModified. Undo and redo first build
 * the inverse of an entry from the present state, then apply the entry and put the inverse in its
 * place, so one list serves both directions. Work on the settings file also takes the preset file
 * mutex, after lock and never before it. Both locks are re-entrant, which the nested calls here
 * rely on.
 */
#include "params/PresetHistoryManager.h"

#include <cmath>

namespace
{
constexpr juce::juce_wchar quote = '"';

// Lists in descriptions name at most this many items, then end with " <...>".
constexpr int maxListedItems = 6;
// Attribute texts in descriptions are cut after this many characters.
constexpr int maxTextLength = 32;

juce::String quoted (const juce::String& s)
{
    return juce::String::charToString (quote) + s + juce::String::charToString (quote);
}

// Brings its own leading space, so callers can append it whether or not there is a unit.
juce::String unitPart (const Parameter& p)
{
    const auto unit = p.getUnit();
    return unit.isEmpty() ? juce::String() : " " + unit;
}

// Back to a recorded value: the real value when it is known and still
// belongs to the position (exact for values that came from presets).
void restoreParameter (Parameter& p, float normalised, double real)
{
    // A NaN means that no real value was recorded. The position check fails when the range has
    // changed since: 5 recorded at 0.5 in 0..10 maps to 0.25 in 0..20, so the position 0.5 is
    // restored instead.
    if (std::isfinite (real) && p.toNormalised (real) == normalised)
        p.setValue (true, real);
    else
        p.setNormalised (true, Parameter::allConsumers, normalised);
}

// A values step sets every parameter it holds but the host's own.
void restoreValue (Parameter& p, double value)
{
    if (! ParamManager::isHostOwned (p))
        p.setValue (true, value);
}

juce::String shortened (const juce::String& text)
{
    return text.length() > maxTextLength ? text.substring (0, maxTextLength) + "..." : text;
}
} // namespace

//==============================================================================
void ParameterRamp::setRate (double newRate)
{
    if (! std::isfinite (newRate) || ! (newRate > 0.0))
        return;

    rate = newRate;
    length = juce::jmax (1, (int) std::ceil (rampTime * rate));
    step = 1.0 / length;
    // A ramp in progress was counted in steps of the old length, so it is dropped.
    stop();
}

void ParameterRamp::stop()
{
    running = false;
    position = 0;
    current = target = increment = 0.0;
}

//==============================================================================
PresetHistoryManager::PresetHistoryManager (std::unique_ptr<ParamManager> p, const juce::String& name, Clock clock)
    : fileName (name),
      paramManager (p != nullptr ? std::move (p) : std::make_unique<ParamManager> (0)),
      config (name),
      gestureActive ((size_t) paramManager->size(), false),
      history (paramManager->size(), std::move (clock))
{
    ramps.assign ((size_t) paramManager->size(), ParameterRamp());

    const juce::ScopedLock sl (lock);
    paramManager->loadPresetsFromFile (fileName);
}

PresetHistoryManager::~PresetHistoryManager() = default;

bool PresetHistoryManager::isUndoable (int index) const
{
    return (paramManager->getParam (index).getFlags() & Parameter::notUndoable) == 0;
}

// Recomputes both cached marks by comparing states; needed after any change that may have altered
// the live state, the records or the current slot. The caller holds lock.
void PresetHistoryManager::refreshMarks()
{
    abEqual = paramManager->abStatesEqual();
    presetModified = paramManager->isCurrentPresetModified();
}

// Collects real values, not positions, so putting them back loses no digits to single precision.
std::vector<double> PresetHistoryManager::liveValues() const
{
    std::vector<double> v ((size_t) paramManager->size());

    for (int i = 0; i < paramManager->size(); ++i)
        v[(size_t) i] = paramManager->getParam (i).getValue();

    return v;
}

// The values of A or B; the live values when that state is the live one.
std::vector<double> PresetHistoryManager::recordValues (bool b) const
{
    auto& pm = *paramManager;

    // The live state's own record is brought up to date by captureCurrentState and may lag behind
    // until then, so the parameters are read directly.
    if (pm.abLinked || pm.bActive == b)
        return liveValues();

    const auto& r = b ? pm.recordB : pm.recordA;
    std::vector<double> v ((size_t) pm.size());

    for (int i = 0; i < pm.size(); ++i)
        v[(size_t) i] = r.valueAt (i);

    return v;
}

// Keeps two slots apart: slot is the one to return to with the live values, recordSlot is the one
// whose whole record is saved as well. Saving the default from slot 5 gives slot 5 and recordSlot
// 0. Without a valid current slot, slot is -1 and the name is empty.
HistoryEntry PresetHistoryManager::makePresetValuesEntry (int recordSlot) const
{
    auto& pm = *paramManager;
    const auto valid = pm.isValidSlot (pm.currentIndex);
    auto e = history.makeEntry (HistoryEntry::presetValues);
    e.name = valid ? pm.workingRecords[(size_t) pm.currentIndex].name : juce::String();
    e.values = liveValues();
    e.extraAttributes = pm.extraAttributes;
    e.slot = valid ? pm.currentIndex : -1;

    if (pm.isValidSlot (recordSlot))
    {
        e.recordSlot = recordSlot;
        e.record.emplace (pm.workingRecords[(size_t) recordSlot]);
    }

    return e;
}

// The usual entry before the current preset's values are overwritten: the current slot serves as
// both slot and recordSlot. The caller holds lock and must call this before the change.
void PresetHistoryManager::recordPresetValues()
{
    history.push (makePresetValuesEntry (paramManager->currentIndex));
    historyChanged = true;
}

void PresetHistoryManager::putBackRecord (const HistoryEntry& entry)
{
    auto& pm = *paramManager;

    if (! pm.isValidSlot (entry.recordSlot) || ! entry.record.has_value())
        return;

    auto& r = pm.workingRecords[(size_t) entry.recordSlot];
    const auto saved = r.saved; // the settings file, which undo does not change, decides it

    // Compared before the assignment below replaces the name along with the rest of the record.
    if (r.name != entry.record->name)
        pm.namesChanged = true;

    r = *entry.record;
    r.saved = saved;
}

// The slot a values or name entry belongs to: its own when it holds one, else the current one.
int PresetHistoryManager::slotOf (const HistoryEntry& entry) const
{
    const auto& pm = *paramManager;
    return pm.isValidSlot (entry.slot) ? entry.slot : pm.currentIndex;
}

// Slot 0 can be named only while presetSelected is set, the same rule renamePreset follows. An
// unchanged name marks nothing as modified.
void PresetHistoryManager::setNameOfSlot (int slot, const juce::String& name)
{
    auto& pm = *paramManager;

    if (! pm.isValidSlot (slot) || (slot == 0 && ! pm.presetSelected))
        return;

    auto& r = pm.workingRecords[(size_t) slot];

    if (r.name != name)
    {
        r.name = name;
        r.modified = true;
        pm.namesChanged = true;
    }
}

//==============================================================================
void PresetHistoryManager::beginGesture (int index)
{
    const juce::ScopedLock sl (lock);

    if (! isValidParameter (index))
        return;

    if (isUndoable (index))
    {
        const auto& p = paramManager->getParam (index);
        history.pushParameterValue (index, p.getNormalised(), p.getValue());
        historyChanged = true;
    }

    gestureActive[(size_t) index] = true;
}

void PresetHistoryManager::setParameterNormalised (int index, float normalised)
{
    const juce::ScopedLock sl (lock);

    if (! isValidParameter (index) || std::isnan (normalised))
        return;

    auto& p = paramManager->getParam (index);
    // Read before the write, since this is the position the undo entry has to hold.
    const auto before = p.getNormalised();

    const auto moved = std::isnan (before) || before != normalised;

    // Outside a gesture each real move is offered to the history; historyChanged follows the
    // answer of recordParameterChange.
    if (! gestureActive[(size_t) index] && isUndoable (index) && moved)
        if (history.recordParameterChange (index, before, p.getValue()))
            historyChanged = true;

    // The same position again keeps the exact value it stands for.
    if (moved)
        p.setNormalised (true, Parameter::allConsumers, normalised);
    else
        p.setValue (true, p.getValue());

    // Both marks are set without comparing any states. If a gesture ends where it began,
    // endGesture works out abEqual again.
    abEqual = false;
    presetModified = true;
}

void PresetHistoryManager::endGesture (int index)
{
    const juce::ScopedLock sl (lock);

    if (! isValidParameter (index))
        return;

    if (history.canUndo() && isUndoable (index))
    {
        const auto& e = history.newest();

        // Only the newest entry is looked at, and it must belong to this parameter. If another
        // step was pushed during the gesture, the entry of beginGesture lies deeper and stays,
        // even when the control came back to its start.
        if (e.kind == HistoryEntry::parameterValue && e.paramIndex == index
            && e.value == paramManager->getParam (index).getNormalised())
        {
            // The control ended where it started: no step to undo.
            history.popLast();
            abEqual = paramManager->abStatesEqual();
            historyChanged = true;
        }
    }

    gestureActive[(size_t) index] = false;
}

//==============================================================================
void PresetHistoryManager::selectFoundPreset (int slot)
{
    auto& pm = *paramManager;
    pm.captureCurrentState();
    pm.applyStateRecord (pm.workingRecords[(size_t) slot]);
    pm.makeCurrent (slot);
}

void PresetHistoryManager::selectPreset (int slot)
{
    const juce::ScopedLock sl (lock);
    auto& pm = *paramManager;

    if (! pm.isValidSlot (slot))
        return;

    // Choosing the current slot again adds no step, but its record is still captured and applied.
    if (slot != pm.currentIndex)
    {
        history.pushPresetChange (pm.currentIndex);
        historyChanged = true;
    }

    selectFoundPreset (slot);
    refreshMarks();
}

// Factory slots always count; a user slot counts only once it is saved, so stepping passes over
// empty ones.
bool PresetHistoryManager::isSelectable (int slot) const
{
    const auto& pm = *paramManager;

    if (slot >= 0 && slot < pm.numFactory)
        return true;

    return pm.isUserSlot (slot) && pm.workingRecords[(size_t) slot].saved;
}

// Walks until a selectable slot turns up and gives -1 at either end, with no wrap-around. With
// four factory slots, slot 4 unsaved and slot 5 saved, a search from 4 with direction 1 gives 5.
// The direction must not be 0, or the loop would stay on one unselectable slot.
int PresetHistoryManager::findPresetFrom (int slot, int direction) const
{
    for (; slot >= 0 && slot < paramManager->getNumSlots(); slot += direction)
        if (isSelectable (slot))
            return slot;

    return -1;
}

bool PresetHistoryManager::selectNextPreset() { return stepPreset (1); }
bool PresetHistoryManager::selectPreviousPreset() { return stepPreset (-1); }

bool PresetHistoryManager::stepPreset (int direction)
{
    const juce::ScopedLock sl (lock);
    auto& pm = *paramManager;
    // Starts one past the current slot, so the current preset is never its own neighbour. The
    // history is touched only when a slot was found.
    const auto slot = findPresetFrom (pm.currentIndex + direction, direction);

    if (slot >= 0)
    {
        history.pushPresetChange (pm.currentIndex);
        historyChanged = true;
        selectFoundPreset (slot);
    }

    refreshMarks();
    return slot >= 0;
}

// Pushes the edited values first, so the revert itself can be undone. Factory slots and a default
// that was never saved go back to the stored preset; a saved default and user slots are read again
// from the settings file.
void PresetHistoryManager::revertCurrentPreset()
{
    const juce::ScopedLock sl (lock);
    auto& pm = *paramManager;

    if (! pm.isValidSlot (pm.currentIndex))
        return;

    recordPresetValues();

    const auto current = pm.currentIndex;

    if ((current > 0 && current < pm.numFactory) || (current == 0 && ! pm.workingRecords.front().saved))
    {
        pm.revertToStoredPreset();
    }
    else
    {
        const juce::ScopedLock pl (ConfigStore::presetFileMutex());
        pm.reloadCurrentPresetFromFile (fileName);
    }

    abEqual = pm.abStatesEqual();
    // The values have just come from the stored form, so the mark is cleared without a comparison.
    presetModified = false;
}

// Adds no undo step. The mark is worked out again rather than cleared, because the save can fail.
bool PresetHistoryManager::saveCurrentPreset()
{
    const juce::ScopedLock sl (lock);
    const juce::ScopedLock pl (ConfigStore::presetFileMutex());
    const auto saved = paramManager->saveCurrentPresetToFile (fileName);
    presetModified = paramManager->isCurrentPresetModified();
    return saved;
}

// The entry is made before the new preset becomes current but pushed only after success, so a
// failed creation leaves the history as it was. Without recordStep the creation cannot be undone
// as a step of its own.
int PresetHistoryManager::createUserPreset (const juce::String& name, bool recordStep)
{
    const juce::ScopedLock sl (lock);
    const juce::ScopedLock pl (ConfigStore::presetFileMutex());

    // The step back returns to the preset current before, with its values then:
    // the new preset becomes current, and the old one drops its edits.
    const auto before = makePresetValuesEntry (paramManager->currentIndex);
    const auto slot = paramManager->createUserPreset (fileName, name);

    if (slot >= 0 && recordStep)
    {
        history.push (before);
        historyChanged = true;
    }

    refreshMarks();
    return slot;
}

juce::String PresetHistoryManager::getWriteError()
{
    const juce::ScopedLock sl (lock);
    return paramManager->writeError;
}

int PresetHistoryManager::findFreeUserPresetSlot()
{
    const juce::ScopedLock sl (lock);
    const juce::ScopedLock pl (ConfigStore::presetFileMutex());
    return paramManager->findFreeUserPresetSlot (fileName);
}

// Copies the live state into the default slot, makes that slot current and writes it to the file.
// The entry is pushed before the capture, because it has to hold the default record that is about
// to be overwritten.
bool PresetHistoryManager::saveDefaultPreset()
{
    const juce::ScopedLock sl (lock);
    const juce::ScopedLock pl (ConfigStore::presetFileMutex());
    auto& pm = *paramManager;

    if (pm.workingRecords.empty())
        return false;

    // From another slot the default becomes current: the step back returns to
    // that slot with its values, and the slot keeps its edits (captured below).
    if (pm.currentIndex != 0)
    {
        history.push (makePresetValuesEntry (0));
        historyChanged = true;
    }

    pm.captureInto (pm.workingRecords.front());
    // Runs while the old slot is still current, so that slot's edits are kept in its own record;
    // makeCurrent (0) has to come after it.
    pm.captureCurrentState();
    pm.applyRecordToAllParameters (pm.workingRecords.front());
    pm.makeCurrent (0);

    // Saves whichever slot is current, which is why slot 0 was made current first.
    const auto saved = pm.saveCurrentPresetToFile (fileName);
    refreshMarks();
    return saved;
}

void PresetHistoryManager::revertDefaultPreset()
{
    const juce::ScopedLock sl (lock);
    auto& pm = *paramManager;

    if (pm.workingRecords.empty())
        return;

    // The step back returns to the current slot with its values, and gives the
    // default slot its record back (from another slot it is not the current one).
    history.push (makePresetValuesEntry (0));
    historyChanged = true;

    const juce::ScopedLock pl (ConfigStore::presetFileMutex());
    pm.captureCurrentState();
    pm.applyRecordToAllParameters (pm.workingRecords.front());
    // Slot 0 must be current before revertToStoredPreset, which takes no slot and works on the
    // current one.
    pm.makeCurrent (0);
    pm.deletePresetInFile (fileName, 0);
    pm.revertToStoredPreset();
    refreshMarks();
}

// Removes the preset from the file, reverts its slot, then moves to the slot that cleaning the
// history returns, or to slot 0 if that one is not valid.
void PresetHistoryManager::deleteCurrentUserPreset()
{
    const juce::ScopedLock sl (lock);
    auto& pm = *paramManager;
    // Kept in a local, because currentIndex changes when another preset is selected below.
    const auto deleted = pm.currentIndex;

    if (! pm.isUserSlot (deleted))
        return;

    {
        const juce::ScopedLock pl (ConfigStore::presetFileMutex());
        pm.deletePresetInFile (fileName, deleted);
        // Takes lock and the file mutex a second time on this thread, and pushes an entry of its
        // own. The history is therefore cleaned after this call, not before it.
        revertCurrentPreset();
    }

    auto slot = history.cleanForDeletedPreset (deleted);

    if (! pm.isValidSlot (slot))
        slot = 0;

    selectFoundPreset (slot);
    pm.namesChanged = true;
    historyChanged = true;
    refreshMarks();
}

// Renames the working record and marks it as modified. An undo step is made only for the current
// slot; the entry stores the slot, so a later undo finds the right preset even when another one is
// current by then.
void PresetHistoryManager::renamePreset (int slot, const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    auto& pm = *paramManager;

    if (! pm.isValidSlot (slot) || (slot == 0 && ! pm.presetSelected))
        return;

    auto& r = pm.workingRecords[(size_t) slot];

    if (r.name == name)
        return;

    if (slot == pm.currentIndex)
    {
        auto e = history.makeEntry (HistoryEntry::presetName);
        // The old name, taken before the record is changed below.
        e.name = r.name;
        e.slot = slot;
        history.push (e);
        historyChanged = true;
    }

    r.name = name;
    r.modified = true;
    pm.namesChanged = true;
    presetModified = true;
}

// Invalid slots and empty names both read as "N/A", so callers can show the result as it is.
juce::String PresetHistoryManager::getPresetName (int slot)
{
    const juce::ScopedLock sl (lock);
    auto& pm = *paramManager;

    if (! pm.isValidSlot (slot) || pm.workingRecords[(size_t) slot].name.isEmpty())
        return "N/A";

    return pm.workingRecords[(size_t) slot].name;
}

bool PresetHistoryManager::presetNameExists (const juce::String& name, bool ignoreCase)
{
    const juce::ScopedLock sl (lock);
    const auto lowerName = name.toLowerCase();

    for (auto& r : paramManager->workingRecords)
        if (r.name == name || (ignoreCase && r.name.toLowerCase() == lowerName))
            return true;

    return false;
}

int PresetHistoryManager::getCurrentPresetIndex()
{
    const juce::ScopedLock sl (lock);
    return paramManager->currentIndex;
}

void PresetHistoryManager::writeCurrentState (juce::XmlElement& element)
{
    const juce::ScopedLock sl (lock);
    // A temporary record takes the live state, so writing it out leaves the slot and A/B records
    // untouched.
    StateRecord r (paramManager->size());
    paramManager->captureInto (r);
    paramManager->stateRecordToXml (r, element, false);
}

// Adds no undo step; pasteStateElement is the variant that does.
void PresetHistoryManager::applyStateElement (const juce::XmlElement& element)
{
    const juce::ScopedLock sl (lock);
    auto& pm = *paramManager;
    StateRecord r (pm.size());
    // The record starts as the live state with the present defaults, so whatever xmlToStateRecord
    // leaves alone holds today's values.
    pm.captureInto (r);

    for (int i = 0; i < pm.size(); ++i)
        r.defaults[(size_t) i] = pm.getParam (i).getDefault();

    pm.xmlToStateRecord (r, element);
    pm.applyStateRecord (r);
    refreshMarks();
}

void PresetHistoryManager::pasteStateElement (const juce::XmlElement& element)
{
    const juce::ScopedLock sl (lock);
    // Must run before the element is applied, as it records the values about to be replaced.
    recordPresetValues();
    applyStateElement (element);
}

void PresetHistoryManager::restoreConstructedState()
{
    const juce::ScopedLock sl (lock);
    paramManager->restoreConstructedState();
    refreshMarks();
}

bool PresetHistoryManager::consumePresetChanged()
{
    const juce::ScopedLock sl (lock);
    // Reads and clears in one step, so each raised flag is reported to one caller only.
    return paramManager->presetChanged.exchange (false);
}

//==============================================================================
void PresetHistoryManager::selectStateAB (bool b)
{
    const juce::ScopedLock sl (lock);
    auto& pm = *paramManager;

    if (pm.bActive == b)
        return;

    history.pushABSwitch (pm.bActive);
    historyChanged = true;

    // Saves the state being left while bActive still names it; after the switch the live values
    // would go into the wrong record.
    pm.captureCurrentState();
    const auto& r = b ? pm.recordB : pm.recordA;

    for (int i = 0; i < pm.size(); ++i)
    {
        auto& p = pm.getParam (i);

        if (ParamManager::isHostOwned (p))
            continue;

        // Not forced, so a parameter that has the same value in both states raises no change
        // flags. The host's own parameters keep value and default.
        p.setValue (false, r.valueAt (i));
        p.setDefault (r.defaultAt (i));
    }

    pm.extraAttributes = r.extraAttributes;
    pm.bActive = b;
    refreshMarks();
}

void PresetHistoryManager::selectStateA() { selectStateAB (false); }
void PresetHistoryManager::selectStateB() { selectStateAB (true); }

// Overwrites one state with the other. The entry holds the target's old content, or just the fact
// that the states were linked, since linked states are equal and linking them again is all the
// undo needs.
void PresetHistoryManager::copyAB (bool aToB)
{
    const juce::ScopedLock sl (lock);
    auto& pm = *paramManager;

    // Capture first, so the entry holds the live values when the target is live.
    pm.captureCurrentState();

    auto& target = aToB ? pm.recordB : pm.recordA;
    const auto& source = aToB ? pm.recordA : pm.recordB;

    auto e = history.makeEntry (aToB ? HistoryEntry::copyAToB : HistoryEntry::copyBToA);
    e.abLinked = pm.abLinked;

    if (! pm.abLinked)
    {
        e.values = recordValues (aToB);
        e.extraAttributes = target.extraAttributes;
    }

    history.push (e);
    historyChanged = true;

    // Comes after the entry is complete, because it destroys the content the entry saves.
    target = source;

    // When the overwritten state is the live one, the parameters have to take the copied values as
    // well.
    if (pm.bActive == aToB)
        pm.applyRecordToAllParameters (target);

    // From here on A and B go separate ways; the next edit changes just the live one.
    pm.abLinked = false;
    abEqual = true;
    presetModified = pm.isCurrentPresetModified();
}

void PresetHistoryManager::copyAToB() { copyAB (true); }
void PresetHistoryManager::copyBToA() { copyAB (false); }

//==============================================================================
bool PresetHistoryManager::undo()
{
    const juce::ScopedLock sl (lock);
    nameNotice = {};

    if (! history.canUndo())
        return false;

    // A copy, not a reference, because the history is changed further down.
    const auto entry = history.newest();
    HistoryEntry inverse;
    // Has to run before the entry is applied, as it reads the state that is about to vanish. The
    // names are noted before that point for the same reason.
    makeInverseEntry (entry, inverse);
    const auto namesBefore = slotNames();
    applyHistoryEntry (entry);
    followLiveState();
    settleRestoredNames (namesBefore);
    history.stepBackStoring (std::move (inverse));

    refreshMarks();
    historyChanged = true;
    return true;
}

// Mirrors undo with the entry at the cursor: the inverse replaces it and the cursor moves on, so
// the step can be undone again.
bool PresetHistoryManager::redo()
{
    const juce::ScopedLock sl (lock);
    nameNotice = {};

    if (! history.canRedo())
        return false;

    const auto entry = history.atCursor();
    HistoryEntry inverse;
    makeInverseEntry (entry, inverse);
    const auto namesBefore = slotNames();
    applyHistoryEntry (entry);
    followLiveState();
    settleRestoredNames (namesBefore);
    history.storeAtCursorAndAdvance (std::move (inverse));

    refreshMarks();
    historyChanged = true;
    return true;
}

juce::StringArray PresetHistoryManager::slotNames() const
{
    juce::StringArray names;

    for (auto& r : paramManager->workingRecords)
        names.add (r.name);

    return names;
}

// A name an undo or redo gives back is kept only when no other preset holds it
// now (the naming rule of new presets); a stored preset's name goes into the
// settings file, so that the file and a next instance hold the same name.
void PresetHistoryManager::settleRestoredNames (const juce::StringArray& before)
{
    auto& pm = *paramManager;

    for (int slot = 0; slot < before.size() && slot < pm.getNumSlots(); ++slot)
    {
        auto& r = pm.workingRecords[(size_t) slot];

        // Only slots whose name this step changed are looked at.
        if (r.name == before[slot])
            continue;

        bool taken = false;

        // Compares without regard to case. Say slot 3 went from "Pad" to "Bass" and another preset
        // has since been named "pad": an undo brings "Pad" back, finds it taken, and slot 3 stays
        // "Bass" with a notice.
        for (int other = 0; other < pm.getNumSlots() && ! taken; ++other)
            taken = other != slot && pm.workingRecords[(size_t) other].name.equalsIgnoreCase (r.name);

        if (taken)
        {
            nameNotice =
                "The preset \"" + before[slot] + "\" keeps its name: another preset is named \"" + r.name + "\" now.";
            r.name = before[slot];
            pm.namesChanged = true;
            continue;
        }

        pm.storeNameInFile (fileName, slot);
    }
}

juce::String PresetHistoryManager::getNameNotice()
{
    const juce::ScopedLock sl (lock);
    return nameNotice;
}

// After an undo or redo the current slot's record and the A/B states (both while
// linked) hold the live state, as after any other step.
void PresetHistoryManager::followLiveState() { paramManager->captureCurrentState(); }

bool PresetHistoryManager::canUndo()
{
    const juce::ScopedLock sl (lock);
    return history.canUndo();
}

bool PresetHistoryManager::canRedo()
{
    const juce::ScopedLock sl (lock);
    return history.canRedo();
}

juce::String PresetHistoryManager::getUndoDescription()
{
    const juce::ScopedLock sl (lock);
    return history.canUndo() ? describeHistoryEntry (history.newest()) : juce::String();
}

juce::String PresetHistoryManager::getRedoDescription()
{
    const juce::ScopedLock sl (lock);
    return history.canRedo() ? describeHistoryEntry (history.atCursor()) : juce::String();
}

// Records, for each kind of entry, exactly the state that applyHistoryEntry will overwrite, so a
// case added to one needs its partner in the other. The inverse has the same kind as the entry.
void PresetHistoryManager::makeInverseEntry (const HistoryEntry& entry, HistoryEntry& inverse)
{
    const juce::ScopedLock sl (lock);
    auto& pm = *paramManager;
    const auto currentName =
        pm.isValidSlot (pm.currentIndex) ? pm.workingRecords[(size_t) pm.currentIndex].name : juce::String();
    inverse = history.makeEntry (entry.kind);

    switch (entry.kind)
    {
        case HistoryEntry::parameterValue:
            inverse.paramIndex = entry.paramIndex;
            inverse.value = pm.getParam (entry.paramIndex).getNormalised();
            inverse.realValue = pm.getParam (entry.paramIndex).getValue();
            break;

        case HistoryEntry::presetChange:
            inverse.presetIndex = pm.currentIndex;
            break;

        case HistoryEntry::presetValues:
            inverse.values = liveValues();
            inverse.name = currentName;
            inverse.extraAttributes = pm.extraAttributes;
            // The slot current now, not the one in the entry. After a preset made from slot 3
            // became slot 8, the entry names 3 and the inverse names 8, so a redo returns to 8.
            inverse.slot = pm.isValidSlot (pm.currentIndex) ? pm.currentIndex : -1;

            if (pm.isValidSlot (entry.recordSlot))
            {
                inverse.recordSlot = entry.recordSlot;
                inverse.record.emplace (pm.workingRecords[(size_t) entry.recordSlot]);
            }
            break;

        case HistoryEntry::abSwitch:
            inverse.bActive = pm.bActive;
            break;

        case HistoryEntry::copyAToB:
        case HistoryEntry::copyBToA:
        {
            const bool b = entry.kind == HistoryEntry::copyAToB;
            inverse.abLinked = pm.abLinked;

            if (! pm.abLinked)
            {
                inverse.values = recordValues (b);
                // For the live state the attributes are in the manager itself, and its record may
                // lag behind.
                inverse.extraAttributes =
                    pm.bActive == b ? pm.extraAttributes : (b ? pm.recordB : pm.recordA).extraAttributes;

                // Linking the states overwrites the source when it is not the live one.
                if (entry.abLinked && pm.bActive == b)
                {
                    inverse.sourceValues = recordValues (! b);
                    inverse.sourceAttributes = (b ? pm.recordA : pm.recordB).extraAttributes;
                }
            }
            break;
        }

        case HistoryEntry::presetName:
        {
            const auto slot = slotOf (entry);
            inverse.slot = pm.isValidSlot (slot) ? slot : -1;
            inverse.name = pm.isValidSlot (slot) ? pm.workingRecords[(size_t) slot].name : juce::String();
            break;
        }

        case HistoryEntry::severalParameters:
            // Covers just the parameters the entry touches; others are not part of the step.
            for (auto& iv : entry.paramValues)
            {
                inverse.paramValues[iv.first] = pm.getParam (iv.first).getNormalised();
                inverse.paramRealValues[iv.first] = pm.getParam (iv.first).getValue();
            }
            break;

        case HistoryEntry::extraAttributeTexts:
            for (auto& a : entry.extraAttributes)
            {
                auto it = pm.extraAttributes.find (a.first);
                // An absent attribute is noted as an empty text, which applyHistoryEntry turns
                // back into a removal.
                inverse.extraAttributes[a.first] = it != pm.extraAttributes.end() ? it->second : juce::String();
            }
            break;

        default:
            break;
    }
}

// Puts an entry's content into the live state and records. It writes no history and leaves the
// marks alone; undo and redo do both around it.
void PresetHistoryManager::applyHistoryEntry (const HistoryEntry& entry)
{
    const juce::ScopedLock sl (lock);
    auto& pm = *paramManager;
    // Entries may hold fewer values than there are parameters; reading stops at the shorter of the
    // two.
    const auto numValues = juce::jmin (pm.size(), (int) entry.values.size());

    const auto writeAttributes = [&pm] (const StateRecord::AttributeMap& attributes)
    {
        for (auto& a : attributes)
            pm.extraAttributes[a.first] = a.second;
    };

    switch (entry.kind)
    {
        case HistoryEntry::parameterValue:
            if (isValidParameter (entry.paramIndex))
                restoreParameter (pm.getParam (entry.paramIndex), entry.value, entry.realValue);
            break;

        case HistoryEntry::presetChange:
            if (pm.isValidSlot (entry.presetIndex))
                selectFoundPreset (entry.presetIndex);
            break;

        case HistoryEntry::presetValues:
            // Values of another slot: that slot becomes current again first (a
            // preset made from it became current after the entry was made).
            if (pm.isValidSlot (entry.slot) && entry.slot != pm.currentIndex)
                selectFoundPreset (entry.slot);

            // Must follow the slot change above, which captures the live state into the slot being
            // left. Undoing a default save made from slot 5 first captures into slot 0 and goes to
            // 5, and only then gives slot 0 its old record back.
            putBackRecord (entry);

            for (int i = 0; i < numValues; ++i)
                restoreValue (pm.getParam (i), entry.values[(size_t) i]);

            setNameOfSlot (pm.currentIndex, entry.name);
            writeAttributes (entry.extraAttributes);
            break;

        case HistoryEntry::abSwitch:
        {
            // Same steps as selectStateAB, without a new entry: the state being left is captured
            // before bActive changes.
            pm.captureCurrentState();
            const auto& r = entry.bActive ? pm.recordB : pm.recordA;

            for (int i = 0; i < pm.size(); ++i)
            {
                auto& p = pm.getParam (i);

                if (ParamManager::isHostOwned (p))
                    continue;

                p.setValue (false, r.valueAt (i));
                p.setDefault (r.defaultAt (i));
            }

            pm.extraAttributes = r.extraAttributes;
            pm.bActive = entry.bActive;
            break;
        }

        case HistoryEntry::copyAToB:
        case HistoryEntry::copyBToA:
        {
            // While linked both states follow the live one: take it into both
            // before they part, as the copy itself did.
            pm.captureCurrentState();
            pm.abLinked = entry.abLinked;

            // The states are linked again and the capture above has filled both, so there are no
            // values to put back.
            if (entry.abLinked)
                break;

            const bool b = entry.kind == HistoryEntry::copyAToB;

            // A live target is restored through the parameters, as a later capture would overwrite
            // its record; a target that is not live is restored in its record.
            if (pm.bActive == b)
            {
                for (int i = 0; i < numValues; ++i)
                    restoreValue (pm.getParam (i), entry.values[(size_t) i]);

                writeAttributes (entry.extraAttributes);
            }
            else
            {
                auto& r = b ? pm.recordB : pm.recordA;

                for (int i = 0; i < r.count; ++i)
                {
                    if (i < (int) entry.values.size())
                        r.storeValue (i, entry.values[(size_t) i]);

                    // Marked present for each parameter, since the record now stands for a
                    // complete state.
                    r.present[(size_t) i] = true;
                }

                r.extraAttributes = entry.extraAttributes;
            }

            // Filled only by an inverse entry whose step linked the states while the target was
            // live. Linking had overwritten the source record, so a redo has to restore that side
            // too.
            if (! entry.sourceValues.empty() && pm.bActive == b)
            {
                auto& source = b ? pm.recordA : pm.recordB;

                for (int i = 0; i < source.count; ++i)
                {
                    if (i < (int) entry.sourceValues.size())
                        source.storeValue (i, entry.sourceValues[(size_t) i]);

                    source.present[(size_t) i] = true;
                }

                source.extraAttributes = entry.sourceAttributes;
            }
            break;
        }

        case HistoryEntry::presetName:
            setNameOfSlot (slotOf (entry), entry.name);
            break;

        case HistoryEntry::severalParameters:
            for (auto& iv : entry.paramValues)
            {
                if (! isValidParameter (iv.first))
                    continue;

                const auto real = entry.paramRealValues.find (iv.first);
                // Without a recorded real value a NaN is passed, which makes restoreParameter use
                // the position.
                restoreParameter (pm.getParam (iv.first),
                                  iv.second,
                                  real != entry.paramRealValues.end() ? real->second : std::nan (""));
            }
            break;

        case HistoryEntry::extraAttributeTexts:
            // An empty text stands for an attribute that was absent.
            for (auto& a : entry.extraAttributes)
            {
                if (a.second.isEmpty())
                    pm.extraAttributes.erase (a.first);
                else
                    pm.extraAttributes[a.first] = a.second;
            }
            break;

        default:
            break;
    }
}

// Words the entry as what applying it would do, so the same texts serve undo and redo. Parameter
// values are formatted with the present range and decimals.
juce::String PresetHistoryManager::describeHistoryEntry (const HistoryEntry& entry)
{
    const juce::ScopedLock sl (lock);
    auto& pm = *paramManager;

    switch (entry.kind)
    {
        case HistoryEntry::parameterValue:
        {
            const auto& p = pm.getParam (entry.paramIndex);
            return "Change " + quoted (p.getName()) + " parameter value back to " + p.getTextForNormalised (entry.value)
                   + unitPart (p);
        }

        case HistoryEntry::presetChange:
            return "Change the current preset back to " + quoted (getPresetName (entry.presetIndex));

        case HistoryEntry::presetValues:
            return "Restore " + quoted (entry.name) + " preset values";

        case HistoryEntry::abSwitch:
            return juce::String ("Restore A/B back to ") + (entry.bActive ? "B" : "A");

        case HistoryEntry::copyAToB:
            return entry.abLinked ? "Revert A>B to initial state" : "Restore overwritten values by copy A>B operation";

        case HistoryEntry::copyBToA:
            return entry.abLinked ? "Revert B>A to initial state" : "Restore overwritten values by copy B>A operation";

        case HistoryEntry::presetName:
            return "Restore the preset name back to " + quoted (entry.name);

        case HistoryEntry::severalParameters:
        {
            juce::String s;
            int n = 0;

            for (auto& iv : entry.paramValues)
            {
                // Checked before an item is added, so six items are listed in full and a seventh
                // turns into the closing mark.
                if (n == maxListedItems)
                    return s + " <...>";

                const auto& p = pm.getParam (iv.first);
                // The first item opens the sentence and later ones are joined to it, as in: Change
                // "Gain" to 3.0 dB and "Pan" to 0.
                s << (n++ == 0 ? "Change " : " and ") << quoted (p.getName()) << " to "
                  << p.getTextForNormalised (iv.second) << unitPart (p);
            }

            return s;
        }

        case HistoryEntry::extraAttributeTexts:
        {
            juce::String s;
            int n = 0;

            for (auto& a : entry.extraAttributes)
            {
                if (n == maxListedItems)
                    return s + " <...>";

                // Stored first, because both branches below need it and n must be counted once per
                // item.
                const bool first = n++ == 0;

                if (a.second.isNotEmpty())
                    s << (first ? "Set " : " and set ") << quoted (a.first) << " parameter value back to "
                      << quoted (shortened (a.second));
                else
                    s << (first ? "Remove " : " and remove ") << quoted (a.first) << " parameter value";
            }

            return s;
        }

        default:
            return {};
    }
}

//==============================================================================
bool PresetHistoryManager::setHostParameterOrder (const std::vector<int>& order)
{
    const juce::ScopedLock sl (lock);
    const auto n = (size_t) paramManager->size();

    if (order.size() != n)
        return false;

    // Built in a local table, so a refused order leaves the one in use unchanged.
    std::vector<int> indexOf (n, -1);

    for (size_t j = 0; j < n; ++j)
    {
        const auto i = order[j];

        if (! isValidParameter (i) || indexOf[(size_t) i] >= 0)
            return false;

        indexOf[(size_t) i] = (int) j;
    }

    hostOrder = order;
    hostIndexOf = std::move (indexOf);
    hostOrderActive = true;
    return true;
}

// Parameter index to host position, -1 when invalid; the two are equal until an order is set. With
// the order 2, 0, 1 parameter 2 gives 0.
int PresetHistoryManager::getHostIndex (int parameterIndex)
{
    const juce::ScopedLock sl (lock);

    if (! isValidParameter (parameterIndex))
        return -1;

    return hostOrderActive ? hostIndexOf[(size_t) parameterIndex] : parameterIndex;
}

// The opposite direction: with the order 2, 0, 1 host position 0 gives parameter 2. Positions and
// indices share one range, so the same validity check serves both.
int PresetHistoryManager::getParameterIndexForHost (int hostPosition)
{
    const juce::ScopedLock sl (lock);

    if (! isValidParameter (hostPosition))
        return -1;

    return hostOrderActive ? hostOrder[(size_t) hostPosition] : hostPosition;
}

bool PresetHistoryManager::isHostOrderActive()
{
    const juce::ScopedLock sl (lock);
    return hostOrderActive;
}

//==============================================================================
bool PresetHistoryManager::getConfigValue (const juce::String& section,
                                           const juce::String& key,
                                           const juce::String& altKey,
                                           juce::String& out)
{
    // The config calls go straight to config without taking lock. The snap list calls further down
    // do take it, because they hand over the parameter manager.
    return config.getConfigValue (section, key, altKey, out);
}

bool PresetHistoryManager::setConfigValue (const juce::String& section,
                                           const juce::String& key,
                                           const juce::String& value)
{
    return config.setConfigValue (section, key, value);
}

bool PresetHistoryManager::reloadConfigIfChanged() { return config.reloadConfigIfChanged(); }

void PresetHistoryManager::loadSnapList (int index, const juce::String& defaultText, bool useStored)
{
    const juce::ScopedLock sl (lock);

    // An invalid index is ignored, and no snap list is loaded.
    if (isValidParameter (index))
        config.loadSnapList (*paramManager, index, defaultText, useStored);
}

bool PresetHistoryManager::saveSnapLists()
{
    const juce::ScopedLock sl (lock);
    return config.saveSnapLists (*paramManager);
}
