/*
 * Moves preset state between the live parameters, the in-memory records of each slot and the XML
 * settings file. Capturing copies live values into records and applying copies them back; the XML
 * routines turn a record into element attributes and the reverse. A working record follows the
 * edits, while its stored and loaded twins serve as the bases for reverting and for telling
 * whether something was modified. File operations that change the document parse it, alter one
 * preset and write the whole document back under the preset-file lock, so other content is kept.
 * Records are touched only after the file step succeeded where they mirror the file.
 */
#include "params/ParamManager.h"
#include "params/ConfigStore.h"
#include "params/NumberText.h"
#include "params/SettingsFile.h"

#include <cmath>

namespace
{
constexpr const char* cannotWriteSettings = "the settings file cannot be written";

int presetNumberOf (const juce::XmlElement& preset)
{
    return NumberText::readInt (preset.getStringAttribute (ParamManager::numberAttribute));
}

// A preset without the attribute counts as live; deleting only sets the mark, so the element and
// its values stay in the file.
bool isDeleted (const juce::XmlElement& preset)
{
    return preset.getBoolAttribute (ParamManager::deletedAttribute, false);
}

bool isPresetElement (const juce::XmlElement& e) { return e.getTagName().equalsIgnoreCase (ParamManager::presetTag); }

// First "preset" child with the number; deleted ones only when allowed.
juce::XmlElement* findPreset (const juce::XmlElement& presets, int number, bool includeDeleted)
{
    // Children are tried in document order, so with duplicate numbers the first acceptable one
    // wins.
    for (auto* child : presets.getChildIterator())
        if (isPresetElement (*child) && presetNumberOf (*child) == number && (includeDeleted || ! isDeleted (*child)))
            return child;

    return nullptr;
}

// The "presets" element of a readable settings document, or null.
juce::XmlElement* presetsOf (juce::XmlElement* root)
{
    // Accepts null so that a parse result can be passed straight in. The element returned belongs
    // to root, which must stay alive while it is used.
    if (root == nullptr || ! SettingsFile::hasSettingsRoot (*root) || root->getNumChildElements() == 0)
        return nullptr;

    return SettingsFile::findChild (*root, ParamManager::presetsTag);
}

// Ids become attribute names, so an empty or malformed one has to be left out for the written
// document to parse again.
bool isUsableName (const juce::String& name) { return juce::XmlElement::isValidXmlName (name); }

// Exact comparison without tolerance; NaN differs from everything, another NaN included.
bool differs (double a, double b) { return std::isnan (a) || std::isnan (b) || a != b; }

juce::File settingsFileFor (const juce::String& fileName) { return juce::File (ParamList::makeDataPath (fileName)); }
} // namespace

// The vectors are declared before numFactory and numUser and are therefore built first, so these
// initialisers must not call getNumSlots(). size() is usable because the base class is complete by
// then.
ParamManager::ParamManager (int numParams)
    : ParamList (numParams),
      workingRecords (makePresetRecordVector (size())),
      storedRecords (makePresetRecordVector (size())),
      loadedRecords (makePresetRecordVector (size())),
      recordA (size()),
      recordB (size())
{
    declaredExtraNames.clear();

    for (auto& e : extraAttributes)
        declaredExtraNames.insert (e.first);

    defaultExtraAttributes = extraAttributes;
}

// Members go in reverse order: B, A, the record vectors, the maps, then the parameters.
ParamManager::~ParamManager() = default;

//==============================================================================
void ParamManager::captureInto (StateRecord& r) const
{
    for (int i = 0; i < size(); ++i)
    {
        if (! r.holds (i))
            continue;

        r.storeValue (i, getParam (i).getValue());
        // The mark lets applyStateRecord take this value even from a partial record.
        r.present[(size_t) i] = true;
    }

    // Replaces the whole map, so a name that is no longer live vanishes from the record too.
    r.extraAttributes = extraAttributes;
}

void ParamManager::captureCurrentState()
{
    if (isValidSlot (currentIndex))
        captureInto (workingRecords[(size_t) currentIndex]);

    if (abLinked)
    {
        captureInto (recordA);
        captureInto (recordB);
    }
    else
    {
        // Only the active side follows the edits; the other keeps its state as the one to compare
        // against.
        captureInto (bActive ? recordB : recordA);
    }
}

void ParamManager::applyStateRecord (const StateRecord& record)
{
    for (int i = 0; i < size(); ++i)
    {
        auto& p = getParam (i);

        // Unset entries all resolve to the one shared InvalidParameter, so writing through it
        // would affect every such lookup.
        if (&p == &InvalidParameter || (p.getFlags() & Parameter::notRecalled) != 0 || isHostOwned (p))
            continue;

        if (record.partial && ! record.isPresent (i))
            continue;

        p.setValue (true, record.valueAt (i));
        p.setDefault (record.defaultAt (i));
    }

    if (record.partial)
    {
        // A partial record merges: live {a=1, b=2} with record {b=3} gives {a=1, b=3}. A full
        // record would leave just {b=3}.
        for (auto& e : record.extraAttributes)
            extraAttributes[e.first] = e.second;
    }
    else
    {
        extraAttributes = record.extraAttributes;
    }
}

// Present marks are not consulted, so for a partial record the values it held before it was read
// are applied as well.
void ParamManager::applyRecordToAllParameters (const StateRecord& record)
{
    for (int i = 0; i < size(); ++i)
    {
        auto& p = getParam (i);

        if (&p == &InvalidParameter || isHostOwned (p))
            continue;

        p.setValue (true, record.valueAt (i));
        p.setDefault (record.defaultAt (i));
    }

    extraAttributes = record.extraAttributes;
}

void ParamManager::stateRecordToXml (const StateRecord& record, juce::XmlElement& element, bool withLogical) const
{
    // Shared by both loops below, so the display texts and the "logical" numbers cover the same
    // ids.
    auto isWritten = [] (const Parameter& p)
    { return &p != &InvalidParameter && (p.getFlags() & Parameter::notStored) == 0 && isUsableName (p.getId()); };

    for (int i = 0; i < size(); ++i)
    {
        const auto& p = getParam (i);

        if (isWritten (p))
            element.setAttribute (p.getId(), p.getTextForValue (record.valueAt (i)));
    }

    // Written after the parameters, so an extra attribute with the same name as a parameter id
    // replaces that parameter's text.
    for (auto& e : record.extraAttributes)
        if (isUsableName (e.first))
            element.setAttribute (e.first, e.second);

    if (! withLogical)
        return;

    // An existing child is reused; otherwise each save of a preset would add another "logical"
    // element.
    auto* logical = SettingsFile::findChild (element, logicalTag);

    if (logical == nullptr)
        logical = element.createNewChildElement (logicalTag);

    for (int i = 0; i < size(); ++i)
    {
        const auto& p = getParam (i);

        if (isWritten (p))
            logical->setAttribute (p.getId(), NumberText::formatExact (record.valueAt (i)));
    }
}

// The record's current content matters: a value that cannot be read from the element keeps what
// the record held before. Callers therefore choose the fallback by what they put in the record
// first.
void ParamManager::xmlToStateRecord (StateRecord& record, const juce::XmlElement& element) const
{
    const auto* logical = SettingsFile::findChild (element, logicalTag);
    record.partial = element.getBoolAttribute (partialAttribute, false);

    for (int i = 0; i < size(); ++i)
    {
        const auto& p = getParam (i);

        if (&p == &InvalidParameter)
            continue;

        double v = record.valueAt (i);
        bool ok = false;

        // Tries one name in both places. The display text has priority, and the plain number is
        // used only when the text is absent or does not parse.
        auto readUnder = [&] (const juce::String& name)
        {
            if (name.isEmpty())
                return;

            if (element.hasAttribute (name))
                ok = p.parseValue (element.getStringAttribute (name), v);

            double number = 0.0;

            if (! ok && logical != nullptr && logical->hasAttribute (name)
                && NumberText::read (logical->getStringAttribute (name), number))
            {
                v = number;
                ok = true;
            }
        };

        readUnder (p.getId());

        // The alternative id is a fallback for when neither form under the main id could be read.
        if (! ok && p.hasAltId())
            readUnder (p.getAltId());

        if (record.holds (i))
        {
            record.storeValue (i, v);
            // In a full record every value counts as present, even one kept from before; in a
            // partial record only those actually read do.
            record.present[(size_t) i] = ok || ! record.partial;
        }
    }

    // A partial record starts empty so that applying it merges just the names the element holds. A
    // full one starts from the defaults, which fill in for names the element lacks.
    if (record.partial)
        record.extraAttributes.clear();
    else
        record.extraAttributes = defaultExtraAttributes;

    // Only declared names are picked up; other unknown attributes are ignored.
    for (auto& name : declaredExtraNames)
        if (name.isNotEmpty() && element.hasAttribute (name))
            record.extraAttributes[name] = element.getStringAttribute (name);

    record.saved = true;
}

//==============================================================================
int ParamManager::presetNumberForSlot (int slot) const
{
    // With 18 factory slots, slot 0 gives 1, slot 17 gives 18, slot 18 gives 1000 and slot 37
    // gives 1019.
    return slot < numFactory ? slot + 1 : slot - numFactory + 1000;
}

int ParamManager::slotForPresetNumber (int number) const
{
    // 1000 maps to slot 18 and 1019 to slot 37; 1020 would be slot 38 and 0 would be slot -1, so
    // both give -1.
    const auto slot = number >= 1000 ? number - 1000 + numFactory : number - 1;
    return isValidSlot (slot) ? slot : -1;
}

void ParamManager::makeCurrent (int slot)
{
    if (currentIndex != slot)
    {
        currentIndex = slot;
        presetChanged = true;
    }

    // Set even when the slot stays the same, so choosing the current preset again is still
    // noticed.
    presetSelected = true;
}

void ParamManager::nameAndFillRecords()
{
    for (int r = 0; r < (int) workingRecords.size(); ++r)
    {
        auto& record = workingRecords[(size_t) r];

        // Slot 1 becomes PRST001, slot 17 PRST017, slot 18 USER001 and slot 37 USER020.
        const auto name = r == 0           ? juce::String ("Default")
                          : r < numFactory ? juce::String::formatted ("PRST%03d", r)
                                           : juce::String::formatted ("USER%03d", r - numFactory + 1);

        if (record.name != name)
        {
            record.name = name;
            record.modified = true;
        }

        captureInto (record);
    }

    // Clears the modified marks set by the renaming above and copies the result to the other
    // records.
    settleRecords (true);
}

void ParamManager::settleRecords (bool includeAB)
{
    for (auto& record : workingRecords)
    {
        record.modified = false;
        record.defaults = record.values;
    }

    // Copied only after the loop, so both copies carry the cleared marks and the new defaults.
    assignRecords (storedRecords, workingRecords);
    assignRecords (loadedRecords, workingRecords);

    if (includeAB && ! workingRecords.empty())
    {
        recordA = workingRecords.front();
        recordB = workingRecords.front();
    }
}

void ParamManager::revertToStoredPreset()
{
    if (! isValidSlot (currentIndex))
        return;

    const auto slot = (size_t) currentIndex;
    auto& working = workingRecords[slot];
    // Remembered because the assignment below replaces the name along with the values.
    const auto oldName = working.name;

    working = storedRecords[slot];

    if (working.name != oldName)
        namesChanged = true;

    applyRecordToAllParameters (working);

    // For the default and user slots the saved mark stands for an entry in the file, which the
    // stored record does not come from.
    if (currentIndex == 0 || isUserSlot (currentIndex))
    {
        working.modified = false;
        working.saved = false;
    }

    // The reverted state becomes the base for comparison, so the name and values just dropped no
    // longer count as a modification.
    loadedRecords[slot] = working;
}

bool ParamManager::saveCurrentPresetToFile (const juce::String& fileName)
{
    // Set up front so that every early return leaves a reason; a failed write replaces it and a
    // successful one clears it.
    writeError = cannotWriteSettings;

    if (! isValidSlot (currentIndex))
        return false;

    if (fileName.isEmpty() || ! ensureDataFolder())
        return false;

    const auto file = settingsFileFor (fileName);

    if (file.isDirectory())
        return false;

    captureCurrentState();

    // Held from parsing to writing, so a save by another instance in between cannot be overwritten
    // with older content.
    const juce::ScopedLock pl (ConfigStore::presetFileMutex());
    auto& working = workingRecords[(size_t) currentIndex];
    auto root = SettingsFile::parse (file);

    if (file.exists() && (root == nullptr || ! SettingsFile::hasSettingsRoot (*root)))
    {
        // Never overwrite a file we cannot read: keep it beside the new one.
        if (SettingsFile::moveAside (file) == juce::File())
            return false;

        // Drops a document with a foreign root, so that a new one is started below.
        root.reset();
    }

    if (root == nullptr)
        root = std::make_unique<juce::XmlElement> (settingsRootName);

    auto* presets = SettingsFile::findChild (*root, presetsTag);

    if (presets == nullptr)
        presets = root->createNewChildElement (presetsTag);

    const auto number = presetNumberForSlot (currentIndex);
    // Deleted elements are included so that one is revived rather than joined by a second element
    // with the same number.
    auto* preset = findPreset (*presets, number, true);

    if (preset != nullptr)
    {
        if (isDeleted (*preset))
            preset->setAttribute (deletedAttribute, 0);
    }
    else
    {
        preset = presets->createNewChildElement (presetTag);
        preset->setAttribute (numberAttribute, number);
    }

    preset->setAttribute (nameAttribute, working.name);
    stateRecordToXml (working, *preset, true);

    if (const auto written = SettingsFile::write (*root, file); written.failed())
    {
        writeError = written.getErrorMessage();
        return false;
    }

    writeError = {};
    ConfigStore::settingsFileWritten();

    if (! working.saved)
    {
        working.saved = true;
        namesChanged = true;
    }

    // Copied after saved is set, so the loaded record carries the mark and the preset counts as
    // unmodified.
    loadedRecords[(size_t) currentIndex] = working;
    return true;
}

bool ParamManager::reloadCurrentPresetFromFile (const juce::String& fileName)
{
    // Must come first: the stored record supplies the values the file does not give, and it
    // remains in force when the file lacks the preset.
    revertToStoredPreset();

    if (! isValidSlot (currentIndex))
        return false;

    const juce::ScopedLock pl (ConfigStore::presetFileMutex());
    auto root = SettingsFile::parse (settingsFileFor (fileName));
    auto* presets = presetsOf (root.get());

    if (presets == nullptr)
        return false;

    auto& working = workingRecords[(size_t) currentIndex];
    auto* preset = findPreset (*presets, presetNumberForSlot (currentIndex), false);

    if (preset != nullptr)
        readPresetIntoSlot (currentIndex, *preset);

    // Needed after a read because readPresetIntoSlot changes only records, not the live
    // parameters.
    applyRecordToAllParameters (working);
    return preset != nullptr;
}

void ParamManager::readPresetIntoSlot (int slot, const juce::XmlElement& preset)
{
    auto& working = workingRecords[(size_t) slot];
    const auto name = preset.getStringAttribute (nameAttribute);

    if (name != working.name)
    {
        working.name = name;
        namesChanged = true;
    }

    xmlToStateRecord (working, preset);
    working.modified = false;
    loadedRecords[(size_t) slot] = working;
}

bool ParamManager::deletePresetInFile (const juce::String& fileName, int slot)
{
    writeError = cannotWriteSettings;

    if (! isValidSlot (slot))
        return false;

    const juce::ScopedLock pl (ConfigStore::presetFileMutex());
    const auto file = settingsFileFor (fileName);
    auto root = SettingsFile::parse (file);
    auto* presets = presetsOf (root.get());

    if (presets == nullptr)
        return false;

    const auto number = presetNumberForSlot (slot);

    // Marks duplicates too; otherwise findPreset would skip the first one and bring up the next.
    for (auto* child : presets->getChildIterator())
        if (isPresetElement (*child) && presetNumberOf (*child) == number)
            child->setAttribute (deletedAttribute, 1);

    if (const auto written = SettingsFile::write (*root, file); written.failed())
    {
        writeError = written.getErrorMessage();
        return false;
    }

    writeError = {};
    ConfigStore::settingsFileWritten();
    // The slot now compares against its built-in state. The working record and the live values are
    // left as they are.
    loadedRecords[(size_t) slot] = storedRecords[(size_t) slot];
    return true;
}

bool ParamManager::storeNameInFile (const juce::String& fileName, int slot)
{
    // A slot that was never saved has no element in the file to rename.
    if (! isValidSlot (slot) || ! workingRecords[(size_t) slot].saved)
        return false;

    const juce::ScopedLock pl (ConfigStore::presetFileMutex());
    const auto file = settingsFileFor (fileName);
    auto root = SettingsFile::parse (file);
    auto* presets = presetsOf (root.get());
    auto* preset = presets != nullptr ? findPreset (*presets, presetNumberForSlot (slot), false) : nullptr;

    if (preset == nullptr)
        return false;

    const auto& name = workingRecords[(size_t) slot].name;

    if (preset->getStringAttribute (nameAttribute) != name)
    {
        preset->setAttribute (nameAttribute, name);

        if (const auto written = SettingsFile::write (*root, file); written.failed())
        {
            writeError = written.getErrorMessage();
            return false;
        }

        writeError = {};
        ConfigStore::settingsFileWritten();
    }

    // Only the name is taken over, so unsaved value edits still count as modifications.
    loadedRecords[(size_t) slot].name = name;
    return true;
}

int ParamManager::findFreeUserPresetSlot (const juce::String& fileName) const
{
    const juce::ScopedLock pl (ConfigStore::presetFileMutex());
    auto root = SettingsFile::parse (settingsFileFor (fileName));
    auto* presets = presetsOf (root.get());

    if (presets == nullptr)
        return numFactory;

    std::vector<bool> used ((size_t) getNumSlots(), false);

    for (auto* child : presets->getChildIterator())
    {
        // A deleted preset leaves its slot free for reuse.
        if (! isPresetElement (*child) || isDeleted (*child))
            continue;

        const auto slot = slotForPresetNumber (presetNumberOf (*child));

        // Numbers outside the slots give -1 and must not be used as an index.
        if (slot >= 0)
            used[(size_t) slot] = true;
    }

    for (int slot = numFactory; slot < getNumSlots(); ++slot)
        if (! used[(size_t) slot])
            return slot;

    return -1;
}

int ParamManager::createUserPreset (const juce::String& fileName, const juce::String& name)
{
    // The calls below take this lock again, which works because a juce::CriticalSection is
    // re-entrant. Holding it throughout keeps another instance from claiming the same slot.
    const juce::ScopedLock pl (ConfigStore::presetFileMutex());
    const auto slot = findFreeUserPresetSlot (fileName);

    if (slot < 0)
        return -1;

    auto& target = workingRecords[(size_t) slot];
    // The live state must be captured before the old preset is reverted, since that overwrites the
    // parameters.
    captureInto (target);

    if (target.name != name)
    {
        target.name = name;
        target.modified = true;
    }

    // The preset that was current drops its edits; a saved default state is read
    // back from the file rather than replaced by the factory one.
    if (currentIndex != slot)
    {
        // Factory presets and an unsaved default go back to their stored record; user presets and
        // a saved default are read from the file.
        if (currentIndex < numFactory && ! (currentIndex == 0 && workingRecords.front().saved))
            revertToStoredPreset();
        else
            reloadCurrentPresetFromFile (fileName);
    }

    captureCurrentState();
    // Brings the captured state back to the parameters. makeCurrent must follow before the save,
    // because saving captures the live values into the current slot and writes that one.
    applyRecordToAllParameters (workingRecords[(size_t) slot]);
    makeCurrent (slot);

    if (saveCurrentPresetToFile (fileName))
    {
        workingRecords[(size_t) slot].saved = true;
        namesChanged = true;
    }

    // Returned even when the write failed: the preset then exists in memory as the current slot,
    // with the reason in writeError.
    return slot;
}

int ParamManager::loadPresetsFromFile (const juce::String& fileName)
{
    const juce::ScopedLock pl (ConfigStore::presetFileMutex());
    auto root = SettingsFile::parse (settingsFileFor (fileName));
    auto* presets = presetsOf (root.get());

    if (presets == nullptr)
        return 0;

    int numRead = 0;

    for (int slot = 0; slot < getNumSlots(); ++slot)
    {
        // Factory slots 1 to 17 are not read here, even if the file has entries for them.
        if (slot != 0 && ! isUserSlot (slot))
            continue;

        auto* preset = findPreset (*presets, presetNumberForSlot (slot), false);

        if (preset == nullptr)
            continue;

        readPresetIntoSlot (slot, *preset);
        ++numRead;
    }

    // Without a saved default in the file, the live parameters and A and B stay untouched.
    if (currentIndex == 0 && workingRecords.front().saved)
    {
        applyRecordToAllParameters (workingRecords.front());
        recordA = workingRecords.front();
        recordB = workingRecords.front();
    }

    return numRead;
}

bool ParamManager::valueEqualsRecord (const StateRecord& r) const
{
    // Parameters flagged notRecalled are compared too, in line with applyRecordToAllParameters,
    // which also sets them.
    for (int i = 0; i < size(); ++i)
        if (! isHostOwned (getParam (i)) && differs (getParam (i).getValue(), r.valueAt (i)))
            return false;

    return extraAttributes == r.extraAttributes;
}

// The active side is the live state itself, so the comparison is with the other one: A while B is
// active.
bool ParamManager::abStatesEqual() const { return valueEqualsRecord (bActive ? recordA : recordB); }

bool ParamManager::isCurrentPresetModified() const
{
    if (! isValidSlot (currentIndex))
        return false;

    const auto& loaded = loadedRecords[(size_t) currentIndex];

    if (workingRecords[(size_t) currentIndex].name != loaded.name)
        return true;

    return ! valueEqualsRecord (loaded);
}

void ParamManager::restoreConstructedState()
{
    // Drops unsaved edits and renames in every slot, not only the current one.
    assignRecords (workingRecords, loadedRecords);

    if (currentIndex != 0)
    {
        currentIndex = 0;
        presetChanged = true;
    }

    bActive = false;

    // front() on an empty vector is undefined, so nothing below may run without records.
    if (workingRecords.empty())
        return;

    applyRecordToAllParameters (workingRecords.front());
    recordA = workingRecords.front();
    recordB = workingRecords.front();
    abLinked = true;
}
