/*
 * Gives tests live references to private members of a running engine without copying any state. A
 * call to internals() builds a small struct whose reference members are bound, once, to the
 * members of the object passed in; a read then shows the current value and a write changes the
 * engine itself. The detector's view also flattens several owners (the written settings, the
 * running instance with its interpolators, and the detector) into one list of names, and the
 * engine's view contains a detector's view. Private functions go through static forwarders
 * instead, since a reference cannot stand for them. A view owns nothing, so the engine or detector
 * must outlive it.
 */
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
    // The two calls that change the restart take a mutable engine, while the two queries below
    // take a const one, so a helper that holds only a const reference can still ask. The
    // forwarders add no checks or state: whatever order of calls the engine needs holds here too.
    static void cancelRestart (CompressorEngine& e) { e.cancelRestart(); }
    static bool restartPending (const CompressorEngine& e) { return e.restartPending(); }
    static int framesBeforeRestart (const CompressorEngine& e) { return e.framesBeforeRestart(); }
    // Every pair (a, b) of the dry history (and its band part) becomes (aa a + ab b, ba a + bb b).
    static void remapDryHistory (CompressorEngine& e, double aa, double ab, double ba, double bb)
    {
        // The four factors are a 2 by 2 matrix given row by row, and both results come from the
        // old pair. With 0.5, 0.5, 0.5, -0.5 the pair (0.8, 0.2) becomes (0.5, 0.3); with 1, 0, 0,
        // 1 it stays as it is. Swapping ab and ba transposes the matrix, which a symmetric one
        // such as this would not reveal.
        e.transition.remapHistory (aa, ab, ba, bb);
    }

    // The settings as written (the running instance takes them at its next sub-sample), the running
    // instance's values and state, and the detector's own members.
    struct Detector
    {
        // Takes a const detector so that tests can look into one they only hold by const
        // reference, then casts the const away because the members are plain references. Writing
        // through the view is defined only if the detector itself was not declared const. The
        // extra 0 selects the private constructor below, which does the binding.
        explicit Detector (const LevelDetector& detector) : Detector (const_cast<LevelDetector&> (detector), 0) {}

        // From here to stereoLinkAdvanced the names are aliases of fields in `settings`, not
        // copies: peakCrest and settings.peakCrest are one object. Taking each type by decltype
        // keeps the reference exact when a field changes type; a type written by hand could bind a
        // const reference to a converted temporary, or fail to compile. Settings without a short
        // name here, such as keyStereoDiff or keyHighPassFrequency, are reached through
        // `settings`.
        decltype (DetectorSettings::peakCrest)& peakCrest;
        decltype (DetectorSettings::attackTime)& attackTime;
        decltype (DetectorSettings::releasePeakTime)& releasePeakTime;
        decltype (DetectorSettings::releaseRmsTime)& releaseRmsTime;
        decltype (DetectorSettings::inertiaMode)& inertiaMode;
        decltype (DetectorSettings::kneeStart)& kneeStart;
        decltype (DetectorSettings::gainSlope)& gainSlope;
        decltype (DetectorSettings::knee)& knee;
        decltype (DetectorSettings::limitKnee)& limitKnee;
        decltype (DetectorSettings::maxGainReduction)& maxGainReduction;
        decltype (DetectorSettings::maxGainReductionOn)& maxGainReductionOn;
        decltype (DetectorSettings::yinActive)& yinActive;
        decltype (DetectorSettings::yangActive)& yangActive;
        decltype (DetectorSettings::stereoLinkAdvanced)& stereoLinkAdvanced;
        // From here to stereoQuadraturePair the names refer to the running instance only. The
        // departing instance has members of the same names but no aliases, so a test comparing the
        // two during a crossfade writes departing.peakPathGain against running.peakPathGain.
        decltype (LevelDetector::Instance::peakLevel)& peakLevel;
        decltype (LevelDetector::Instance::rmsLevel)& rmsLevel;
        decltype (LevelDetector::Instance::crestFactor)& crestFactor;
        decltype (LevelDetector::Instance::rmsPathGain)& rmsPathGain;
        decltype (LevelDetector::Instance::peakPathGain)& peakPathGain;
        decltype (LevelDetector::Instance::peakPathGainRight)& peakPathGainRight;
        decltype (LevelDetector::Instance::meanSquareAverager)& meanSquareAverager;
        decltype (LevelDetector::Instance::bandSplitLow)& bandSplitLow;
        decltype (LevelDetector::Instance::bandSplitHigh)& bandSplitHigh;
        decltype (LevelDetector::Instance::fastAttack)& fastAttack;
        decltype (LevelDetector::Instance::attackCoef)& attackCoef;
        decltype (LevelDetector::Instance::rmsAttackCoef)& rmsAttackCoef;
        decltype (LevelDetector::Instance::rmsReleaseCoef)& rmsReleaseCoef;
        decltype (LevelDetector::Instance::inertiaAttackFastCoef)& inertiaAttackFastCoef;
        decltype (LevelDetector::Instance::inertiaAttackSlowCoef)& inertiaAttackSlowCoef;
        decltype (LevelDetector::Instance::inertiaRmsAttackFastCoef)& inertiaRmsAttackFastCoef;
        decltype (LevelDetector::Instance::inertiaRmsAttackSlowCoef)& inertiaRmsAttackSlowCoef;
        decltype (LevelDetector::Instance::inertiaRmsReleaseFastCoef)& inertiaRmsReleaseFastCoef;
        decltype (LevelDetector::Instance::rmsReleaseSlowCoef)& rmsReleaseSlowCoef;
        decltype (LevelDetector::Instance::peakSmoothed)& peakSmoothed;
        decltype (LevelDetector::Instance::peakSmoothedRight)& peakSmoothedRight;
        decltype (LevelDetector::Instance::rmsSmoothed)& rmsSmoothed;
        decltype (LevelDetector::Instance::peakFilter)& peakFilter;
        decltype (LevelDetector::Instance::peakFilterRight)& peakFilterRight;
        decltype (LevelDetector::Instance::rmsFilter)& rmsFilter;
        decltype (LevelDetector::Instance::quadraturePair)& quadraturePair;
        decltype (LevelDetector::Instance::stereoQuadraturePair)& stereoQuadraturePair;
        // These three belong to the detector as a whole and not to an instance, so there is no
        // second set of them under `departing`.
        decltype (LevelDetector::detectorRate)& detectorRate;
        decltype (LevelDetector::peakCrossfadeScale)& peakCrossfadeScale;
        decltype (LevelDetector::rmsCrossfadeScale)& rmsCrossfadeScale;
        // the running instance's key interpolators
        decltype (KeyInterpolators::eco)& ecoInterpolator;
        // The gain filters are bound to the detector itself, while the key interpolators listed
        // between them sit in the running instance's `up`. The two kinds alternate here by
        // quality, so check the constructor for the owner before moving or adding one.
        decltype (LevelDetector::ecoGainFilter)& ecoGainFilter;
        // The interpolators do not carry their members' own names: stereoInterpolator4x is
        // running.up.stereo4x and interpolator4x, without a prefix, is running.up.mono4x. The 8x
        // pair follows the same pattern, and liveStereoKeyFilter and liveKeyFilter are
        // up.liveStereo and up.live.
        decltype (KeyInterpolators::stereo4x)& stereoInterpolator4x;
        decltype (KeyInterpolators::mono4x)& interpolator4x;
        decltype (LevelDetector::gainFilter4x)& gainFilter4x;
        decltype (KeyInterpolators::stereo8x)& stereoInterpolator8x;
        decltype (KeyInterpolators::mono8x)& interpolator8x;
        decltype (LevelDetector::gainFilter8x)& gainFilter8x;
        decltype (KeyInterpolators::liveStereo)& liveStereoKeyFilter;
        decltype (KeyInterpolators::live)& liveKeyFilter;
        decltype (LevelDetector::liveGainFilter)& liveGainFilter;
        decltype (LevelDetector::frameLevels)& frameLevels;
        decltype (LevelDetector::gainOnesRun)& gainOnesRun;
        decltype (LevelDetector::ecoOnesOutput)& ecoOnesOutput;
        decltype (LevelDetector::onesOutput4x)& onesOutput4x;
        decltype (LevelDetector::onesOutput8x)& onesOutput8x;
        // Writing 0 here makes a change of settings take effect at once instead of as a crossfade.
        // The gain computer's tests do so after reset() and before the change, to get the output
        // that the crossfaded one is compared with.
        decltype (LevelDetector::changeLength)& changeLength;
        // The settings as a whole, for tests that hand them to a function or write fields without
        // a short name. A reference taken once stays good for later writes while the engine lives,
        // even though the view it came from was a temporary, because it refers to the detector's
        // own member.
        decltype (LevelDetector::settings)& settings;
        // The running instance carries its own copy of the settings, which can differ from
        // `settings` between a write and the next sub-sample. To interpret its levels, read
        // running.settings: undoing a negative Peak Crest's shift with a value just written, but
        // not yet taken, would give a wrong level.
        decltype (LevelDetector::running)& running;
        // The instance that goes on with the old settings while a change crossfades. Its values
        // are meaningful for comparison only while changeLeft is above 0, so tests assert that
        // first.
        decltype (LevelDetector::departing)& departing;
        // Above 0 while a crossfade is under way. A test that looks at `departing` too late after
        // the change finds 0 here.
        decltype (LevelDetector::changeLeft)& changeLeft;

    private:
        // Binds every reference, as it must: a reference member left out of the list does not
        // compile. The unused int keeps this overload apart from the public one. Without it, a
        // detector that is not const would match this private constructor better, and internals()
        // or Engine could not build the view. Members are bound in the order of their declaration
        // whatever the order here, so keep both lists alike to avoid reorder warnings.
        Detector (LevelDetector& m, int)
            : peakCrest (m.settings.peakCrest),
              attackTime (m.settings.attackTime),
              releasePeakTime (m.settings.releasePeakTime),
              releaseRmsTime (m.settings.releaseRmsTime),
              inertiaMode (m.settings.inertiaMode),
              kneeStart (m.settings.kneeStart),
              gainSlope (m.settings.gainSlope),
              knee (m.settings.knee),
              limitKnee (m.settings.limitKnee),
              maxGainReduction (m.settings.maxGainReduction),
              maxGainReductionOn (m.settings.maxGainReductionOn),
              yinActive (m.settings.yinActive),
              yangActive (m.settings.yangActive),
              stereoLinkAdvanced (m.settings.stereoLinkAdvanced),
              peakLevel (m.running.peakLevel),
              rmsLevel (m.running.rmsLevel),
              crestFactor (m.running.crestFactor),
              rmsPathGain (m.running.rmsPathGain),
              peakPathGain (m.running.peakPathGain),
              peakPathGainRight (m.running.peakPathGainRight),
              meanSquareAverager (m.running.meanSquareAverager),
              bandSplitLow (m.running.bandSplitLow),
              bandSplitHigh (m.running.bandSplitHigh),
              fastAttack (m.running.fastAttack),
              attackCoef (m.running.attackCoef),
              rmsAttackCoef (m.running.rmsAttackCoef),
              rmsReleaseCoef (m.running.rmsReleaseCoef),
              inertiaAttackFastCoef (m.running.inertiaAttackFastCoef),
              inertiaAttackSlowCoef (m.running.inertiaAttackSlowCoef),
              inertiaRmsAttackFastCoef (m.running.inertiaRmsAttackFastCoef),
              inertiaRmsAttackSlowCoef (m.running.inertiaRmsAttackSlowCoef),
              inertiaRmsReleaseFastCoef (m.running.inertiaRmsReleaseFastCoef),
              rmsReleaseSlowCoef (m.running.rmsReleaseSlowCoef),
              peakSmoothed (m.running.peakSmoothed),
              peakSmoothedRight (m.running.peakSmoothedRight),
              rmsSmoothed (m.running.rmsSmoothed),
              peakFilter (m.running.peakFilter),
              peakFilterRight (m.running.peakFilterRight),
              rmsFilter (m.running.rmsFilter),
              quadraturePair (m.running.quadraturePair),
              stereoQuadraturePair (m.running.stereoQuadraturePair),
              detectorRate (m.detectorRate),
              peakCrossfadeScale (m.peakCrossfadeScale),
              rmsCrossfadeScale (m.rmsCrossfadeScale),
              ecoInterpolator (m.running.up.eco),
              ecoGainFilter (m.ecoGainFilter),
              stereoInterpolator4x (m.running.up.stereo4x),
              interpolator4x (m.running.up.mono4x),
              gainFilter4x (m.gainFilter4x),
              stereoInterpolator8x (m.running.up.stereo8x),
              interpolator8x (m.running.up.mono8x),
              gainFilter8x (m.gainFilter8x),
              liveStereoKeyFilter (m.running.up.liveStereo),
              liveKeyFilter (m.running.up.live),
              liveGainFilter (m.liveGainFilter),
              frameLevels (m.frameLevels),
              gainOnesRun (m.gainOnesRun),
              ecoOnesOutput (m.ecoOnesOutput),
              onesOutput4x (m.onesOutput4x),
              onesOutput8x (m.onesOutput8x),
              changeLength (m.changeLength),
              settings (m.settings),
              running (m.running),
              departing (m.departing),
              changeLeft (m.changeLeft)
        {
        }
    };

    // The engine's counterpart of Detector, bound in the same way. Its reference members mean that
    // a view can be copied, the copy showing the same engine, but not assigned to show another
    // one; call internals() again for that.
    struct Engine
    {
        // Casts const away under the same condition as Detector does: reading is fine for any
        // engine, but writing needs one that was not declared const.
        explicit Engine (const CompressorEngine& engine) : Engine (const_cast<CompressorEngine&> (engine), 0) {}

        // Held by value, though it is itself only a bundle of references, so
        // internals(e).detector.settings still reaches the engine's own detector. It is built
        // through Detector's public constructor, since the binding one is private to Detector and
        // not open to Engine.
        Detector detector;
        // If one of the members below is an array, decltype gives the array type with its length,
        // so the reference keeps its bounds and works with sizeof and range loops where a pointer
        // would not.
        decltype (CompressorEngine::keyCurve)& keyCurve;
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
        // Written directly by tests that run through the qualities. They do it before prepare()
        // and reset(), so that both already see the chosen quality; a write here is a bare
        // assignment and sets up nothing by itself.
        decltype (CompressorEngine::quality)& quality;
        decltype (CompressorEngine::delta)& delta;
        decltype (CompressorEngine::bypass)& bypass;
        // The settings from here on can also be changed through the engine's setters or
        // applySettings(). A write through these references skips whatever else those do, so use
        // them to inspect a value or to force a state, and the public calls to test how a change
        // behaves.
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
        // The same pattern as Detector's private constructor, with the int again keeping it apart
        // from the public one. A new engine member needs two entries, a declaration above and a
        // binding here; two members of the same type bound crosswise would compile without
        // complaint, so check that the names on each line agree.
        Engine (CompressorEngine& m, int)
            : detector (m.detector),
              keyCurve (m.keyCurve),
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

// Returns the view by value, which is cheap and leaves its references bound to the engine. The
// const parameter also accepts a temporary engine, but then the view dangles once the full
// expression ends, so give the engine a name first.
inline EngineTestAccess::Engine internals (const CompressorEngine& engine) { return EngineTestAccess::Engine (engine); }
// Overload for a detector used without an engine. It gives the same kind of view as
// internals(engine).detector, so a helper written for one works with the other.
inline EngineTestAccess::Detector internals (const LevelDetector& detector)
{
    // The explicit constructor has to be named here; returning the detector alone would not
    // convert to a view.
    return EngineTestAccess::Detector (detector);
}

} // namespace vnx::engine
