#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

// One complete snapshot of the product's parameters: a value and a default per
// parameter, a name, the extra string attributes of the state and a few marks.
// Preset slots, the A/B states and temporary snapshots are all StateRecords.
struct StateRecord
{
    using AttributeMap = std::map<juce::String, juce::String>;

    StateRecord() = default;
    explicit StateRecord (int numParams);
    StateRecord (const StateRecord&) = default;

    // Copies everything but count and partial, which stay the target's.
    StateRecord& operator= (const StateRecord& other);

    // True when the record holds parameter i.
    bool holds (int i) const { return i >= 0 && i < count; }
    // Value i, or 0.0 for an index the record does not hold.
    double valueAt (int i) const { return holds (i) ? values[(size_t) i] : 0.0; }
    double defaultAt (int i) const { return holds (i) ? defaults[(size_t) i] : 0.0; }
    bool isPresent (int i) const { return holds (i) && present[(size_t) i]; }

    // Stores v as value i when it differs and sets modified then. Does nothing
    // for an index not held or a non-finite v.
    void storeValue (int i, double v);

    AttributeMap extraAttributes;
    juce::String name;
    std::vector<double> values;
    std::vector<bool> present;
    std::vector<double> defaults;
    int count = 0;
    bool modified = false;
    bool saved = false;
    bool partial = false;
};

// Assigns record by record (StateRecord assignment), copy-constructing added ones.
void assignRecords (std::vector<StateRecord>& target, const std::vector<StateRecord>& source);

// The preset slots of the product: 38 records (18 factory, 20 user) of numParams values.
std::vector<StateRecord> makePresetRecordVector (int numParams = 36);

// True for an element whose tag is the product name without spaces ("VNX Brevasto CE"
// gives "VNXBrevastoCE"), compared ignoring case. Host state and pasted state texts
// are checked with this before they are read; the reader itself ignores the tag.
bool isStateElementOf (const juce::XmlElement& element, const juce::String& productName);
