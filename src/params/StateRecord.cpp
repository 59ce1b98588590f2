/*
 * Keeps snapshots of parameter values whose length is set at construction. Assignment copies the
 * contents but fits them to the target's count, while copy construction takes the count along, and
 * the list helpers below depend on that difference.
 */
#include "params/StateRecord.h"

#include <cmath>

StateRecord::StateRecord (int numParams)
    : values ((size_t) juce::jmax (0, numParams), 0.0),
      present ((size_t) juce::jmax (0, numParams), false),
      defaults ((size_t) juce::jmax (0, numParams), 0.0),
      count (juce::jmax (0, numParams))
{
}

StateRecord& StateRecord::operator= (const StateRecord& other)
{
    if (this == &other)
        return *this;

    extraAttributes = other.extraAttributes;
    name = other.name;
    values = other.values;
    present = other.present;
    defaults = other.defaults;
    modified = other.modified;
    saved = other.saved;

    // The vectors stay as long as count says, whatever the source held.
    values.resize ((size_t) count, 0.0);
    // A 36-value record given a 2-value source ends with 34 zero values, marked not present.
    present.resize ((size_t) count, false);
    defaults.resize ((size_t) count, 0.0);
    return *this;
}

void StateRecord::storeValue (int i, double v)
{
    // Nothing non-finite gets into a record.
    if (! holds (i) || ! std::isfinite (v))
        return;

    auto& slot = values[(size_t) i];

    // v is finite here, so a NaN already in the slot counts as different and is replaced.
    if (std::isnan (slot) || v != slot)
    {
        slot = v;
        modified = true;
    }
}

void assignRecords (std::vector<StateRecord>& target, const std::vector<StateRecord>& source)
{
    const auto common = juce::jmin (target.size(), source.size());

    for (size_t i = 0; i < common; ++i)
        target[i] = source[i];

    // A longer target keeps its surplus records; added ones take the source's count.
    for (size_t i = common; i < source.size(); ++i)
        target.push_back (source[i]);
}

std::vector<StateRecord> makePresetRecordVector (int numParams)
{
    return std::vector<StateRecord> (38, StateRecord (numParams));
}

bool isStateElementOf (const juce::XmlElement& element, const juce::String& productName)
{
    return element.getTagName().equalsIgnoreCase (productName.removeCharacters (" "));
}
