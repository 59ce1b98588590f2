#pragma once

#include "params/ParamManager.h"

// The factory preset bank: a "presets" document whose "preset" elements fill the
// preset records of a ParamManager. Run once the records are named and filled
// with the constructor values (ParamManager::nameAndFillRecords).
namespace FactoryBank
{
// Reads the document into the records (placed by "_No_" or by position,
// "_Deleted_" ones skipped, named by "_Name_", values from the first
// "VantrellLabs" child or the "preset" element itself), settles the records,
// applies the current record to the parameters and to A and B, and makes
// slot 0's values every parameter's default.
//
// A text that does not parse reads nothing: the records keep what they held
// and are settled and applied all the same. Returns false then. numRead is
// the number of presets read into records.
bool loadPresetDocument (ParamManager& manager, const juce::String& documentText, int& numRead);

// The same with the embedded factory document.
bool loadFactoryPresets (ParamManager& manager);
} // namespace FactoryBank
