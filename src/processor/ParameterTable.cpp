/*
 * Builds the complete parameter list in stages whose order matters. The parameters are created and
 * placed by index, the continuous ones get snap lists, the records are filled from the constructor
 * values, and the factory bank then overwrites the records it has presets for. Filling the records
 * earlier would miss parameters not yet added, and loading the bank earlier would let the
 * constructor values replace the presets.
 */
#include "processor/ParameterTable.h"
#include "processor/FactoryBank.h"
#include "params/ValueLaws.h"

namespace ParameterTable
{
std::unique_ptr<ParamManager> createParameterList()
{
    // Short names for the flag bits used below, combined with |. Only the threshold and dry/wet
    // parameters are inverted, and only quality is notRecalled.
    constexpr auto inverted = Parameter::inverted;
    constexpr auto notUndoable = Parameter::notUndoable;
    constexpr auto notRecalled = Parameter::notRecalled;
    constexpr auto notStored = Parameter::notStored;
    constexpr auto inResetGroup = Parameter::inResetGroup;
    constexpr auto hostBypass = Parameter::hostBypass;

    // Sized by the enum's closing entry, so a new parameter needs both an enum entry before
    // numParameters and an add call here.
    auto manager = std::make_unique<ParamManager> (numParameters);
    auto& m = *manager;

    // The index decides the place in the list, not the order of the calls. Ownership of the
    // parameter moves into the manager.
    auto add = [&m] (Index index, std::unique_ptr<Parameter> p) { m.setParam (index, std::move (p)); };

    auto toggle = [] (const char* id, const char* name, juce::uint32 flags)
    { return std::make_unique<BooleanParameter> (id, name, "", 0, "Off|On", flags, 0.0, 1.0, 0.0); };

    // The maximum is the index of the last choice, one less than the number of texts: Inertia has
    // three texts and a maximum of 2. The default is an index too, so reordering the texts changes
    // what a stored or default number means.
    auto choice =
        [] (const char* id, const char* name, int maximum, int defaultValue, const char* texts, juce::uint32 flags)
    { return std::make_unique<DiscreteParameter> (id, name, "", 0, maximum, defaultValue, texts, flags); };

    // The five parameters in the reset group are this one, makeup, dry mix, dry/wet and output
    // gain.
    add (thresholdParam,
         std::make_unique<Parameter> (
             "thresholdParam", "Threshold", "dB", 1, "", inverted | inResetGroup, -50.0, 0.0, 0.0));
    add (peakCrestParam,
         std::make_unique<Parameter> ("peakCrestParam", "Peak Crest", "dB", 1, "Peak|RMS", 0, -6.0, 16.0, 3.0));
    add (softKneeParam, std::make_unique<Parameter> ("softKneeParam", "Soft Knee", "dB", 1, "", 0, 0.0, 16.0, 1.0));
    add (maxGRParam, std::make_unique<Parameter> ("maxGRParam", "Max GR", "dB", 1, "", 0, 0.1, 30.0, 12.0));
    add (maxGROnParam, choice ("maxGROnParam", "Max GR Enabled", 1, 0, "Off|On", 0));
    add (ratioParam, std::make_unique<RatioParameter> ("ratioParam", "Ratio", 1.1));
    add (attackParam, std::make_unique<PowerTimeParameter> ("attackParam", "Attack", "", 0.02, 250.0, 10.0, 4.0));
    add (releasePeakParam, std::make_unique<LogTimeParameter> ("releasePeakParam", "Release Peak", "", 10.0, 80.0));
    add (releaseRMSParam, std::make_unique<LogTimeParameter> ("releaseRMSParam", "Release RMS", "", 20.0, 220.0));
    add (inertiaParam, choice ("inertiaParam", "Inertia", 2, 0, "Off|Intertia|Inv Inertia", 0));
    add (makeUpParam,
         std::make_unique<MakeupParameter> ("makeUpParam", "Makeup", "dB", 1, "", inResetGroup, -60.0, 18.0, 0.0, 0.0));
    // The default equals the lower end of the range, -60 dB, so the constructor value adds the
    // least dry signal.
    add (
        dryMixParam,
        std::make_unique<DecibelParameter> ("dryMixParam", "Dry Mix", "dB", 1, "off", inResetGroup, -60.0, 0.0, -60.0));
    add (
        dryWetParam,
        std::make_unique<Parameter> ("dryWetParam", "Dry Wet", "%", 1, "", inverted | inResetGroup, 0.0, 100.0, 100.0));
    add (dryMixModeParam, choice ("dryMixModeParam", "Dry Mix Mode", 1, 0, "Dry Mix|Dry Wet", 0));
    add (outGainParam,
         std::make_unique<DecibelParameter> ("outGainParam", "Out Gain", "dB", 1, "", inResetGroup, -20.0, 20.0, 0.0));
    add (keyHPFrequencyParam,
         std::make_unique<FrequencyParameter> ("keyHPFrequencyParam", "SC HP Freq", "", 25.0, 500.0, 90.0));
    add (
        keyHPSlopeParam,
        std::make_unique<DecibelParameter> ("keyHPSlopeParam", "SC HP Slope", "dB/oct", 1, "Flat|", 0, 0.0, 18.0, 6.0));
    add (keyStereoDiffParam,
         std::make_unique<Parameter> ("keyStereoDiffParam", "SC Stereo Diff", "%", 0, "", 0, 0.0, 100.0, 60.0));
    add (keyStereoLinkParam, choice ("keyStereoLinkParam", "Stereo Link Mode", 1, 0, "Basic|Advanced", 0));
    add (keyStereoBalanceParam,
         std::make_unique<Parameter> (
             "keyStereoBalanceParam", "SC Stereo Bal", "", 1, "Left|Center|Right", 0, -100.0, 100.0, 0.0));
    // Showing the section is kept out of undo, while switching it active on the next line is an
    // ordinary undoable change.
    add (fdrVisibleParam, toggle ("fdrVisibleParam", "FDR Visible", notUndoable));
    add (fdrActiveParam, toggle ("fdrActiveParam", "FDR Active", 0));
    // Default index 2 selects "Bell A".
    add (fdrTypeParam, choice ("fdrTypeParam", "FDR Type", 4, 2, "Shelf A|Shelf B|Bell A|Bell B|EL Curve", 0));
    add (fdrFrequencyParam,
         std::make_unique<FrequencyParameter> ("fdrFrequencyParam", "FDR Freq", "", 50.0, 10000.0, 1000.0));
    add (fdrAmountParam,
         std::make_unique<Parameter> ("fdrAmountParam", "FDR Amount", "%", 0, "", 0, -100.0, 100.0, 0.0));
    // The id and the displayed name differ here, so a lookup by one will not find the other.
    add (yingParam, toggle ("yingParam", "Yin Active", 0));
    add (yangParam, toggle ("yangParam", "Yang Active", 0));
    add (deltaParam, toggle ("deltaParam", "Delta", notUndoable));
    add (bypassParam, toggle ("bypassParam", "Bypass", notUndoable));
    add (equalLoudParam, toggle ("equalLoudParam", "Equal loud.", notUndoable | notStored));
    // Default index 1 selects "Precise".
    add (qualityParam, choice ("qualityParam", "Quality", 3, 1, "Eco|Precise|Insane|Live", notRecalled));
    add (modeParam, choice ("modeParam", "Mode", 5, 1, "Mono|Stereo|Sum|Diff|Left|Right", 0));
    // No texts are given for the seven steps 0 to 6, unlike the other choices.
    add (grDispScaleParam, choice ("grDispScaleParam", "GR Disp Scale", 6, 0, "", notUndoable));
    add (grDispModeParam, choice ("grDispModeParam", "GR Disp Mode", 1, 0, "Gain Reduction|Total Gain", notUndoable));
    add (sidechainModeParam, choice ("sidechainModeParam", "Sidechain Mode", 1, 0, "INT SC|EXT SC", 0));
    // Separate from bypassParam above: this is the one entry flagged as the host's bypass, and
    // like equalLoudParam it is also marked notStored.
    add (MasterBypass, toggle ("MasterBypass", "MasterBypass", notUndoable | notStored | hostBypass));

    // Continuous parameters get their default snap lists; the product
    // constructor replaces them with its own later.
    for (int i = 0; i < m.size(); ++i)
        if (m.getParam (i).getNumSteps() == 0)
            m.getParam (i).buildDefaultSnapList();

    // Every preset record gets its slot name and the constructor values.
    m.nameAndFillRecords();

    // The factory bank fills the factory slots; its "Default" preset becomes
    // every parameter's value and default.
    FactoryBank::loadFactoryPresets (m);

    // The reference m points into this object, and moving the unique_ptr out leaves the object
    // where it is.
    return manager;
}
} // namespace ParameterTable
