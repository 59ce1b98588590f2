#pragma once

#include <cstdint>

namespace vnx::engine
{

// Every control of the engine in the units its setters take; the defaults are the engine's
// state after construction.
struct EngineSettings
{
    double thresholdDb = 0.0;
    double peakCrestDb = 0.0;
    double softKneeDb = 0.0;
    double maxGainReductionDb = 60.0;
    bool maxGainReductionOn = false;
    double ratio = 1.1;
    double slope = 1.0; // 1 - the ratio's normalised position
    double attackMs = 20.0;
    double releasePeakMs = 20.0;
    double releaseRmsMs = 40.0;
    int32_t inertia = 0;
    double makeupGain = 1.0;
    double dryMixGain = 0.0;
    double dryWet = 0.0;
    int32_t dryMixMode = 0;
    double outGain = 1.0;
    double keyHPFrequency = 30.0;
    double keyHPSlopeGain = 3.0;
    double keyStereoDiff = 0.0;
    bool stereoLinkAdvanced = false;
    double keyBalance = 0.5; // normalised position, 0.5 centre
    bool fdrActive = false;
    int32_t fdrType = 0;
    double fdrFrequency = 0.0;
    double fdrAmount = 0.0;
    bool yin = false;
    bool yang = false;
    bool delta = false;
    bool bypass = false;
    bool externalKey = false;
    bool sidechainMono = false;
};

inline bool operator== (const EngineSettings& a, const EngineSettings& b)
{
    return a.thresholdDb == b.thresholdDb && a.peakCrestDb == b.peakCrestDb && a.softKneeDb == b.softKneeDb
           && a.maxGainReductionDb == b.maxGainReductionDb && a.maxGainReductionOn == b.maxGainReductionOn
           && a.ratio == b.ratio && a.slope == b.slope && a.attackMs == b.attackMs && a.releasePeakMs == b.releasePeakMs
           && a.releaseRmsMs == b.releaseRmsMs && a.inertia == b.inertia && a.makeupGain == b.makeupGain
           && a.dryMixGain == b.dryMixGain && a.dryWet == b.dryWet && a.dryMixMode == b.dryMixMode
           && a.outGain == b.outGain && a.keyHPFrequency == b.keyHPFrequency && a.keyHPSlopeGain == b.keyHPSlopeGain
           && a.keyStereoDiff == b.keyStereoDiff && a.stereoLinkAdvanced == b.stereoLinkAdvanced
           && a.keyBalance == b.keyBalance && a.fdrActive == b.fdrActive && a.fdrType == b.fdrType
           && a.fdrFrequency == b.fdrFrequency && a.fdrAmount == b.fdrAmount && a.yin == b.yin && a.yang == b.yang
           && a.delta == b.delta && a.bypass == b.bypass && a.externalKey == b.externalKey
           && a.sidechainMono == b.sidechainMono;
}
inline bool operator!= (const EngineSettings& a, const EngineSettings& b) { return ! (a == b); }

// What the meters show after the last processed frame.
struct EngineMeters
{
    double loudnessRatio = 1.0; // wet over dry loudness, for the loudness-matched bypass
    double fdrGain = 1.0; // linear gain of the frequency-dependent ratio's path
    double peakGain = 0.0; // dB, the peak path's gain
    double rmsGain = 0.0; // dB, the RMS path's gain
    double peakLevel = 0.0; // dB
    double rmsLevel = 0.0; // dB
    bool fdrActive = false;
    double fdrNormalisation = 1.0; // scale of the path gains on the display while FDR is on

    // The gains as displayed: scaled by fdrNormalisation while FDR is on.
    double displayedPeakGain() const { return fdrActive ? peakGain * fdrNormalisation : peakGain; }
    double displayedRmsGain() const { return fdrActive ? rmsGain * fdrNormalisation : rmsGain; }
    // The linear gain the compressor applies now: the FDR path's, else the smaller path's.
    double linearGain() const;
};

} // namespace vnx::engine
