#pragma once

#include "engine/CompressorEngine.h"

namespace vnx::engine
{

// Tests' way into the engine's and the detector's private state: internals(engine) and
// internals(detector) give references to every member, under the members' own names
// (internals(e).detector.peakCrest). The product has no such access.
struct EngineTestAccess
{
    // The engine's restarts on the running quality (for new signals) and its history.
    static bool requestRestart (CompressorEngine& e) { return e.requestRestart(); }
    static void cancelRestart (CompressorEngine& e) { e.cancelRestart(); }
    static bool restartPending (const CompressorEngine& e) { return e.restartPending(); }
    static int framesBeforeRestart (const CompressorEngine& e) { return e.framesBeforeRestart(); }
    // Every pair (a, b) of the dry history (and its band part) becomes (aa a + ab b, ba a + bb b).
    static void remapDryHistory (CompressorEngine& e, double aa, double ab, double ba, double bb)
    {
        e.transition.remapHistory (aa, ab, ba, bb);
    }

    struct Detector
    {
        explicit Detector (const LevelDetector& detector) : Detector (const_cast<LevelDetector&> (detector), 0) {}

        decltype (LevelDetector::peakLevel)& peakLevel;
        decltype (LevelDetector::rmsLevel)& rmsLevel;
        decltype (LevelDetector::crestFactor)& crestFactor;
        decltype (LevelDetector::rmsPathGain)& rmsPathGain;
        decltype (LevelDetector::peakPathGain)& peakPathGain;
        decltype (LevelDetector::peakPathGainRight)& peakPathGainRight;
        decltype (LevelDetector::peakCrest)& peakCrest;
        decltype (LevelDetector::attackTime)& attackTime;
        decltype (LevelDetector::releasePeakTime)& releasePeakTime;
        decltype (LevelDetector::releaseRmsTime)& releaseRmsTime;
        decltype (LevelDetector::inertiaMode)& inertiaMode;
        decltype (LevelDetector::kneeStart)& kneeStart;
        decltype (LevelDetector::gainSlope)& gainSlope;
        decltype (LevelDetector::knee)& knee;
        decltype (LevelDetector::limitKnee)& limitKnee;
        decltype (LevelDetector::maxGainReduction)& maxGainReduction;
        decltype (LevelDetector::maxGainReductionOn)& maxGainReductionOn;
        decltype (LevelDetector::yinActive)& yinActive;
        decltype (LevelDetector::yangActive)& yangActive;
        decltype (LevelDetector::stereoLinkAdvanced)& stereoLinkAdvanced;
        decltype (LevelDetector::detectorRate)& detectorRate;
        decltype (LevelDetector::peakCrossfadeScale)& peakCrossfadeScale;
        decltype (LevelDetector::rmsCrossfadeScale)& rmsCrossfadeScale;
        decltype (LevelDetector::meanSquareAverager)& meanSquareAverager;
        decltype (LevelDetector::bandSplitLow)& bandSplitLow;
        decltype (LevelDetector::bandSplitHigh)& bandSplitHigh;
        decltype (LevelDetector::fastAttack)& fastAttack;
        decltype (LevelDetector::attackCoef)& attackCoef;
        decltype (LevelDetector::rmsAttackCoef)& rmsAttackCoef;
        decltype (LevelDetector::rmsReleaseCoef)& rmsReleaseCoef;
        decltype (LevelDetector::inertiaAttackFastCoef)& inertiaAttackFastCoef;
        decltype (LevelDetector::inertiaAttackSlowCoef)& inertiaAttackSlowCoef;
        decltype (LevelDetector::inertiaRmsAttackFastCoef)& inertiaRmsAttackFastCoef;
        decltype (LevelDetector::inertiaRmsAttackSlowCoef)& inertiaRmsAttackSlowCoef;
        decltype (LevelDetector::inertiaRmsReleaseFastCoef)& inertiaRmsReleaseFastCoef;
        decltype (LevelDetector::rmsReleaseSlowCoef)& rmsReleaseSlowCoef;
        decltype (LevelDetector::peakSmoothed)& peakSmoothed;
        decltype (LevelDetector::peakSmoothedRight)& peakSmoothedRight;
        decltype (LevelDetector::rmsSmoothed)& rmsSmoothed;
        decltype (LevelDetector::peakFilter)& peakFilter;
        decltype (LevelDetector::peakFilterRight)& peakFilterRight;
        decltype (LevelDetector::rmsFilter)& rmsFilter;
        decltype (LevelDetector::quadraturePair)& quadraturePair;
        decltype (LevelDetector::stereoQuadraturePair)& stereoQuadraturePair;
        decltype (LevelDetector::ecoInterpolator)& ecoInterpolator;
        decltype (LevelDetector::ecoGainFilter)& ecoGainFilter;
        decltype (LevelDetector::stereoInterpolator4x)& stereoInterpolator4x;
        decltype (LevelDetector::interpolator4x)& interpolator4x;
        decltype (LevelDetector::gainFilter4x)& gainFilter4x;
        decltype (LevelDetector::stereoInterpolator8x)& stereoInterpolator8x;
        decltype (LevelDetector::interpolator8x)& interpolator8x;
        decltype (LevelDetector::gainFilter8x)& gainFilter8x;
        decltype (LevelDetector::liveStereoKeyFilter)& liveStereoKeyFilter;
        decltype (LevelDetector::liveKeyFilter)& liveKeyFilter;
        decltype (LevelDetector::liveGainFilter)& liveGainFilter;
        decltype (LevelDetector::frameLevels)& frameLevels;
        decltype (LevelDetector::gainOnesRun)& gainOnesRun;
        decltype (LevelDetector::ecoOnesOutput)& ecoOnesOutput;
        decltype (LevelDetector::onesOutput4x)& onesOutput4x;
        decltype (LevelDetector::onesOutput8x)& onesOutput8x;
        decltype (LevelDetector::changeLength)& changeLength;

    private:
        Detector (LevelDetector& m, int)
            : peakLevel (m.peakLevel),
              rmsLevel (m.rmsLevel),
              crestFactor (m.crestFactor),
              rmsPathGain (m.rmsPathGain),
              peakPathGain (m.peakPathGain),
              peakPathGainRight (m.peakPathGainRight),
              peakCrest (m.peakCrest),
              attackTime (m.attackTime),
              releasePeakTime (m.releasePeakTime),
              releaseRmsTime (m.releaseRmsTime),
              inertiaMode (m.inertiaMode),
              kneeStart (m.kneeStart),
              gainSlope (m.gainSlope),
              knee (m.knee),
              limitKnee (m.limitKnee),
              maxGainReduction (m.maxGainReduction),
              maxGainReductionOn (m.maxGainReductionOn),
              yinActive (m.yinActive),
              yangActive (m.yangActive),
              stereoLinkAdvanced (m.stereoLinkAdvanced),
              detectorRate (m.detectorRate),
              peakCrossfadeScale (m.peakCrossfadeScale),
              rmsCrossfadeScale (m.rmsCrossfadeScale),
              meanSquareAverager (m.meanSquareAverager),
              bandSplitLow (m.bandSplitLow),
              bandSplitHigh (m.bandSplitHigh),
              fastAttack (m.fastAttack),
              attackCoef (m.attackCoef),
              rmsAttackCoef (m.rmsAttackCoef),
              rmsReleaseCoef (m.rmsReleaseCoef),
              inertiaAttackFastCoef (m.inertiaAttackFastCoef),
              inertiaAttackSlowCoef (m.inertiaAttackSlowCoef),
              inertiaRmsAttackFastCoef (m.inertiaRmsAttackFastCoef),
              inertiaRmsAttackSlowCoef (m.inertiaRmsAttackSlowCoef),
              inertiaRmsReleaseFastCoef (m.inertiaRmsReleaseFastCoef),
              rmsReleaseSlowCoef (m.rmsReleaseSlowCoef),
              peakSmoothed (m.peakSmoothed),
              peakSmoothedRight (m.peakSmoothedRight),
              rmsSmoothed (m.rmsSmoothed),
              peakFilter (m.peakFilter),
              peakFilterRight (m.peakFilterRight),
              rmsFilter (m.rmsFilter),
              quadraturePair (m.quadraturePair),
              stereoQuadraturePair (m.stereoQuadraturePair),
              ecoInterpolator (m.ecoInterpolator),
              ecoGainFilter (m.ecoGainFilter),
              stereoInterpolator4x (m.stereoInterpolator4x),
              interpolator4x (m.interpolator4x),
              gainFilter4x (m.gainFilter4x),
              stereoInterpolator8x (m.stereoInterpolator8x),
              interpolator8x (m.interpolator8x),
              gainFilter8x (m.gainFilter8x),
              liveStereoKeyFilter (m.liveStereoKeyFilter),
              liveKeyFilter (m.liveKeyFilter),
              liveGainFilter (m.liveGainFilter),
              frameLevels (m.frameLevels),
              gainOnesRun (m.gainOnesRun),
              ecoOnesOutput (m.ecoOnesOutput),
              onesOutput4x (m.onesOutput4x),
              onesOutput8x (m.onesOutput8x),
              changeLength (m.changeLength)
        {
        }
    };

    struct Key
    {
        explicit Key (const KeyPath& path) : Key (const_cast<KeyPath&> (path), 0) {}

        decltype (KeyPath::wanted)& wanted;
        decltype (KeyPath::running)& running;
        decltype (KeyPath::departing)& departing;
        decltype (KeyPath::rate)& rate;
        decltype (KeyPath::changeLength)& changeLength;
        decltype (KeyPath::changeLeft)& changeLeft;

    private:
        Key (KeyPath& m, int)
            : wanted (m.wanted),
              running (m.running),
              departing (m.departing),
              rate (m.rate),
              changeLength (m.changeLength),
              changeLeft (m.changeLeft)
        {
        }
    };

    struct Engine
    {
        explicit Engine (const CompressorEngine& engine) : Engine (const_cast<CompressorEngine&> (engine), 0) {}

        Detector detector;
        decltype (CompressorEngine::keyPath)& keyPath;
        decltype (CompressorEngine::fdrSectionCount)& fdrSectionCount;
        decltype (CompressorEngine::fdrSections)& fdrSections;
        decltype (CompressorEngine::fdrExponent)& fdrExponent;
        decltype (CompressorEngine::fdrNormalisation)& fdrNormalisation;
        decltype (CompressorEngine::latencyRing)& latencyRing;
        decltype (CompressorEngine::latencyRingHighRate)& latencyRingHighRate;
        decltype (CompressorEngine::lookaheadRing)& lookaheadRing;
        decltype (CompressorEngine::ecoMainUpLeft)& ecoMainUpLeft;
        decltype (CompressorEngine::ecoMainUpRight)& ecoMainUpRight;
        decltype (CompressorEngine::ecoKeyUpLeft)& ecoKeyUpLeft;
        decltype (CompressorEngine::ecoKeyUpRight)& ecoKeyUpRight;
        decltype (CompressorEngine::ecoMainDownLeft)& ecoMainDownLeft;
        decltype (CompressorEngine::ecoMainDownRight)& ecoMainDownRight;
        decltype (CompressorEngine::mainUp)& mainUp;
        decltype (CompressorEngine::keyUp)& keyUp;
        decltype (CompressorEngine::mainDown)& mainDown;
        decltype (CompressorEngine::mainDownCentre)& mainDownCentre;
        decltype (CompressorEngine::monoMainUp)& monoMainUp;
        decltype (CompressorEngine::monoKeyUp)& monoKeyUp;
        decltype (CompressorEngine::monoMainDown)& monoMainDown;
        decltype (CompressorEngine::monoMainDownCentre)& monoMainDownCentre;
        decltype (CompressorEngine::dryLoudnessLeft)& dryLoudnessLeft;
        decltype (CompressorEngine::dryLoudnessRight)& dryLoudnessRight;
        decltype (CompressorEngine::wetLoudnessLeft)& wetLoudnessLeft;
        decltype (CompressorEngine::wetLoudnessRight)& wetLoudnessRight;
        decltype (CompressorEngine::loudnessRatio)& loudnessRatio;
        decltype (CompressorEngine::fdrDryLevelMono)& fdrDryLevelMono;
        decltype (CompressorEngine::fdrDryLevelStereo)& fdrDryLevelStereo;
        decltype (CompressorEngine::fdrWetLevelMono)& fdrWetLevelMono;
        decltype (CompressorEngine::fdrWetLevelStereo)& fdrWetLevelStereo;
        decltype (CompressorEngine::fdrGainRatio)& fdrGainRatio;
        decltype (CompressorEngine::fdrGainMeter)& fdrGainMeter;
        decltype (CompressorEngine::peakGainMeter)& peakGainMeter;
        decltype (CompressorEngine::rmsGainMeter)& rmsGainMeter;
        decltype (CompressorEngine::peakLevelMeter)& peakLevelMeter;
        decltype (CompressorEngine::rmsLevelMeter)& rmsLevelMeter;
        decltype (CompressorEngine::hostRate)& hostRate;
        decltype (CompressorEngine::processingRate)& processingRate;
        decltype (CompressorEngine::quality)& quality;
        decltype (CompressorEngine::delta)& delta;
        decltype (CompressorEngine::bypass)& bypass;
        decltype (CompressorEngine::thresholdDb)& thresholdDb;
        decltype (CompressorEngine::slope)& slope;
        decltype (CompressorEngine::ratio)& ratio;
        decltype (CompressorEngine::kneeDb)& kneeDb;
        decltype (CompressorEngine::makeupGain)& makeupGain;
        decltype (CompressorEngine::dryMixGain)& dryMixGain;
        decltype (CompressorEngine::dryWet)& dryWet;
        decltype (CompressorEngine::outGain)& outGain;
        decltype (CompressorEngine::bypassOutGain)& bypassOutGain;
        decltype (CompressorEngine::dryMixMode)& dryMixMode;
        decltype (CompressorEngine::externalKey)& externalKey;
        decltype (CompressorEngine::sidechainMono)& sidechainMono;
        decltype (CompressorEngine::fdrActive)& fdrActive;
        decltype (CompressorEngine::fdrType)& fdrType;
        decltype (CompressorEngine::fdrFrequency)& fdrFrequency;
        decltype (CompressorEngine::fdrAmount)& fdrAmount;
        decltype (CompressorEngine::fdrCurveChanged)& fdrCurveChanged;

    private:
        Engine (CompressorEngine& m, int)
            : detector (m.detector),
              keyPath (m.keyPath),
              fdrSectionCount (m.fdrSectionCount),
              fdrSections (m.fdrSections),
              fdrExponent (m.fdrExponent),
              fdrNormalisation (m.fdrNormalisation),
              latencyRing (m.latencyRing),
              latencyRingHighRate (m.latencyRingHighRate),
              lookaheadRing (m.lookaheadRing),
              ecoMainUpLeft (m.ecoMainUpLeft),
              ecoMainUpRight (m.ecoMainUpRight),
              ecoKeyUpLeft (m.ecoKeyUpLeft),
              ecoKeyUpRight (m.ecoKeyUpRight),
              ecoMainDownLeft (m.ecoMainDownLeft),
              ecoMainDownRight (m.ecoMainDownRight),
              mainUp (m.mainUp),
              keyUp (m.keyUp),
              mainDown (m.mainDown),
              mainDownCentre (m.mainDownCentre),
              monoMainUp (m.monoMainUp),
              monoKeyUp (m.monoKeyUp),
              monoMainDown (m.monoMainDown),
              monoMainDownCentre (m.monoMainDownCentre),
              dryLoudnessLeft (m.dryLoudnessLeft),
              dryLoudnessRight (m.dryLoudnessRight),
              wetLoudnessLeft (m.wetLoudnessLeft),
              wetLoudnessRight (m.wetLoudnessRight),
              loudnessRatio (m.loudnessRatio),
              fdrDryLevelMono (m.fdrDryLevelMono),
              fdrDryLevelStereo (m.fdrDryLevelStereo),
              fdrWetLevelMono (m.fdrWetLevelMono),
              fdrWetLevelStereo (m.fdrWetLevelStereo),
              fdrGainRatio (m.fdrGainRatio),
              fdrGainMeter (m.fdrGainMeter),
              peakGainMeter (m.peakGainMeter),
              rmsGainMeter (m.rmsGainMeter),
              peakLevelMeter (m.peakLevelMeter),
              rmsLevelMeter (m.rmsLevelMeter),
              hostRate (m.hostRate),
              processingRate (m.processingRate),
              quality (m.quality),
              delta (m.delta),
              bypass (m.bypass),
              thresholdDb (m.thresholdDb),
              slope (m.slope),
              ratio (m.ratio),
              kneeDb (m.kneeDb),
              makeupGain (m.makeupGain),
              dryMixGain (m.dryMixGain),
              dryWet (m.dryWet),
              outGain (m.outGain),
              bypassOutGain (m.bypassOutGain),
              dryMixMode (m.dryMixMode),
              externalKey (m.externalKey),
              sidechainMono (m.sidechainMono),
              fdrActive (m.fdrActive),
              fdrType (m.fdrType),
              fdrFrequency (m.fdrFrequency),
              fdrAmount (m.fdrAmount),
              fdrCurveChanged (m.fdrCurveChanged)
        {
        }
    };
};

inline EngineTestAccess::Engine internals (const CompressorEngine& engine) { return EngineTestAccess::Engine (engine); }
inline EngineTestAccess::Detector internals (const LevelDetector& detector)
{
    return EngineTestAccess::Detector (detector);
}
inline EngineTestAccess::Key internals (const KeyPath& path) { return EngineTestAccess::Key (path); }

} // namespace vnx::engine
