#pragma once

#include "params/ParamManager.h"

#include <memory>

// The product's 36 parameters. The index of a parameter in the list is its
// identity everywhere: list index, DSP application case, host parameter index
// and position in every state record.
namespace ParameterTable
{
enum Index
{
    thresholdParam = 0,
    peakCrestParam,
    softKneeParam,
    maxGRParam,
    maxGROnParam,
    ratioParam,
    attackParam,
    releasePeakParam,
    releaseRMSParam,
    inertiaParam,
    makeUpParam,
    dryMixParam,
    dryWetParam,
    dryMixModeParam,
    outGainParam,
    keyHPFrequencyParam,
    keyHPSlopeParam,
    keyStereoDiffParam,
    keyStereoLinkParam,
    keyStereoBalanceParam,
    fdrVisibleParam,
    fdrActiveParam,
    fdrTypeParam,
    fdrFrequencyParam,
    fdrAmountParam,
    yingParam,
    yangParam,
    deltaParam,
    bypassParam,
    equalLoudParam,
    qualityParam,
    modeParam,
    grDispScaleParam,
    grDispModeParam,
    sidechainModeParam,
    MasterBypass,
    numParameters
};

// A new ParamManager (owned by the caller) with the 36 parameters, the default
// snap lists of the continuous ones and the factory bank loaded, with the
// "Default" preset applied as every parameter's value and default. The
// product processor's createParameterList builds on this.
std::unique_ptr<ParamManager> createParameterList();
} // namespace ParameterTable
