#pragma once

#include "engine/BridgeLevel.h"
#include "engine/DelayRing.h"
#include "engine/EngineSettings.h"
#include "engine/FilterSections.h"
#include "engine/FirKernels.h"
#include "engine/KeyPath.h"
#include "engine/LevelDetector.h"
#include "engine/MeterSmoother.h"
#include "engine/OutputGlide.h"
#include "engine/OutputRule.h"
#include "engine/Resamplers.h"
#include "engine/Transition.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace vnx::engine
{

// 10^(-60/20) and 10^(-80/20)
extern const double loudnessGate;
extern const double fdrLevelGate;

// The whole compressor: key filters, detector, FDR, resamplers, delays, output stage and meters.
struct CompressorEngine
{
    using Settings = EngineSettings;

    CompressorEngine();
    ~CompressorEngine();
    CompressorEngine (const CompressorEngine&) = delete;
    CompressorEngine& operator= (const CompressorEngine&) = delete;

    // ---- preparation
    // Derives rates and designs every rate-dependent filter; states are untouched (follow with reset()).
    // A rate that is not finite or not positive keeps the last good preparation and returns false;
    // finite rates are clamped to [minimumRate, maximumRate].
    static constexpr double minimumRate = 1000.0;
    static constexpr double maximumRate = 4000000.0;
    bool prepare (double sampleRate);
    void reset();

    // The FIR kernels' instruction set: the best the processor has unless a caller forces one
    // (all sets give identical results).
    void setKernelSet (KernelSet set);
    KernelSet kernelSet() const { return kernelSetInUse; }

    // The block loop uses the doubled-rate ticks exactly when this is true.
    bool runsAtDoubledRate() const { return processingRate == 2.0 * hostRate; }
    // Delay of every output path in host frames: 184 doubled, 8 at the host rate, 0 in Live; for the
    // quality a switch is heading for.
    int32_t latencySamples() const { return latencyOf (targetQuality()); }

    // ---- per-frame ticks: the reference the block path matches bit for bit. Defined in library
    // vnx_engine_reference, which only tests and benchmarks link.
    void processStereo (double* left, double* right, double* gainOut, double keyLeft, double keyRight);
    void processMono (double* sample, double* companion, double* gainOut, double key);
    void processStereoOversampled (double* left, double* right, double* gainOut, double keyLeft, double keyRight);
    void processMonoOversampled (double* sample, double* companion, double* gainOut, double key);
    void processStereoKey (double* left, double* right, double* gainOut, double keyLeft, double keyRight);

    // ---- block processing: up to maxBlockFrames host frames on planar buffers, the same results as
    // one tick per frame. Keys are read only while externalKey is set (they may be null otherwise).
    static constexpr int maxBlockFrames = 32;
    void processBlockStereo (double* left, double* right, const double* keyLeft, const double* keyRight, int n);
    // chainCompanion: each frame's companion input is the previous frame's companion output (the
    // first frame takes companion[0]), as when one scratch value is handed to every tick.
    // keyOther: the key's second lane (routes::keysOf), kept for a new routing; null: the key.
    void processBlockMono (double* sample,
                           double* companion,
                           const double* key,
                           int n,
                           bool chainCompanion,
                           const double* keyOther = nullptr);

    // ---- bypass crossfades
    // Both bypass switches crossfade linearly over this time, at every rate; the output's gains and
    // switches glide over it too.
    static constexpr double bypassRampSeconds = 0.01;
    // Host bypass: the ticks and blocks keep running the whole chain and crossfade their output to
    // the dry input, delayed by latencySamples() as the processed signal is (mono ticks: the
    // companion too). The first call after a reset switches at once.
    void setHostBypass (bool on);
    bool hostBypassed() const { return hostBypass; }
    int32_t bypassRampFrames() const { return bypassRamp.length; }

    // ---- meters and curves for displays
    // The meters as the last processed frame left them.
    EngineMeters meters() const;
    // True once after each change of the key filter's curve (or a call of resendKeyFilterCurve()); the
    // call clears it. keyFilterMagnitudeAt() gives the curve.
    bool takeKeyFilterCurve();
    // The same for the frequency-dependent ratio's curve (or resendFdrCurve()); fdrRatioAt() gives it.
    bool takeFdrCurve();
    // Make the next takeKeyFilterCurve() or takeFdrCurve() return true.
    void resendKeyFilterCurve();
    void resendFdrCurve();
    // Magnitude of the key high-pass (mid channel) at a frequency in Hz.
    double keyFilterMagnitudeAt (double frequencyHz) const;
    // The frequency-dependent ratio at a frequency, at the processing rate or a given one.
    double fdrRatioAt (double frequencyHz) const { return fdrRatioAt (frequencyHz, processingRate); }
    double fdrRatioAt (double frequencyHz, double sampleRate) const;

    // ---- what preparation and the settings made of the engine
    // The quality set last (a switch to it may still be under way).
    int32_t qualityMode() const { return targetQuality(); }
    // True while a quality switch or a restart crossfades.
    bool switchingQuality() const { return transition.active(); }
    double hostSampleRate() const { return hostRate; }
    double processingSampleRate() const { return processingRate; }

    // ---- settings
    // Applies every control that differs from settings(), through the setters below in the order
    // of the fields (an unchanged control is not applied again). Allocates and locks nothing.
    void applySettings (const Settings& s);
    // The controls as the setters and applySettings() last set them.
    const Settings& settings() const { return settingsDeferred ? deferredSettings : current; }

    // ---- settings with their follow-up redesigns, one control at a time
    void setThreshold (double db);
    void setSoftKnee (double db);
    void setRatio (double ratioValue, double slopeValue); // slope = 1 - normalised ratio position
    void setMaxGainReduction (double db);
    void setAttack (double ms);
    void setReleasePeak (double ms);
    void setReleaseRms (double ms);
    void setKeyHighPass (double frequencyHz, double slopeGain);
    void setKeyBalance (double normalisedPosition);
    void setBypass (bool on);
    void setFdr (bool active, int32_t type, double frequencyHz, double amount);
    // Changes the quality; false when unchanged. Right after a reset it switches at once (prepare at
    // the stored host rate and reset). Otherwise the output crossfades to a bridge: the dry signal at
    // the gain the output stage would give it, frame by frame from the detector's gain (in delta
    // listening, the gain change). Then the chain restarts on the new quality and runs under the
    // bridge until it has filled, and the output crossfades back. The dry signal crossfades from the
    // old latency to the new one while bridged. Every ramp takes bypassRampSeconds.
    bool setQuality (int32_t q);
    // The quality the next prepare() designs for; drops a switch under way.
    void chooseQuality (int32_t q)
    {
        quality = q;
        transition.dropQuality();
    }
    // ---- the routing of the lanes (a channel mode, see ChannelRoutes.h) for a caller that feeds
    // the lanes from two channels and rebuilds its output from them. A new routing restarts the
    // chain: the output crossfades to the bridge, which then plays the mono ticks' companion at the
    // main lane's gain too, so that both lanes carry the dry signal at one gain; the chain restarts
    // between two frames once bridged, the engine turns its history into the new lanes there, and
    // the caller's output then fades from the old routing's bridge to the new one's (RouteFrames).
    // A routing asked for during that fade waits for its end; right after a reset it takes effect
    // at once.
    void setRoute (int32_t route)
    {
        transition.wantRoute (route);
        steerRoute();
    }
    // Before each run of frames: a routing that waited is asked for; returns how many of the
    // frames run on one routing (the caller feeds the next ones by the routing then in force),
    // at least one.
    int routeSegment (int frames);
    // The routing the lanes carry, and where the output's fade from the old one stands before the
    // next block: frame i of it plays shareAt(i) of the new routing's output, eased in and out so
    // that the two routings' outputs (far apart on the same bridge) turn no corner at its ends.
    struct RouteFrames
    {
        int32_t route = routes::stereo;
        int32_t fadingFrom = -1; // -1: no fade
        int32_t position = 0, length = 1;
        double shareAt (int i) const
        {
            const int32_t p = std::min (position + 1 + i, length);
            return p == length ? 1.0 : LinearRamp::eased (std::max (p, 0) / (double) length);
        }
    };
    RouteFrames routeFrames() const
    {
        const auto r = transition.routesNow();
        return { r.running, r.fadingFrom, r.position, r.length };
    }
    // The output plays one routing's rule only (a single channel): a fade is dropped.
    void dropRouteFade() { transition.dropRouteFade(); }
    // The side chain's channel count (0: none), which says how the external key's lanes turn into
    // another routing's (routes::keysOf); set by the caller with each block.
    void setSidechainChannels (int32_t channels) { sidechainChannels = channels; }
    void setPeakCrest (double db);
    void setMaxGainReductionOn (bool on);
    void setInertia (int32_t mode);
    void setStereoLinkAdvanced (bool on);
    void setYin (bool on);
    void setYang (bool on);
    // The output's gains and switches glide (see glideToSettings()).
    void setMakeup (double gain)
    {
        makeupGain = current.makeupGain = gain;
        glideToSettings();
    }
    void setDryMix (double gain)
    {
        dryMixGain = current.dryMixGain = gain;
        glideToSettings();
    }
    void setDryWet (double amount)
    {
        dryWet = current.dryWet = amount;
        glideToSettings();
    }
    void setDryMixMode (int32_t mode)
    {
        dryMixMode = current.dryMixMode = mode;
        glideToSettings();
    }
    void setOutGain (double gain)
    {
        outGain = current.outGain = gain;
        glideToSettings();
    }
    void setKeyStereoDiff (double amount);
    void setDelta (bool on)
    {
        delta = current.delta = on;
        glideToSettings();
    }
    void setExternalKey (bool on) { externalKey = current.externalKey = on; }
    void setSidechainMono (bool on) { sidechainMono = current.sidechainMono = on; }

private:
    friend struct EngineTestAccess; // tests only

    // ---- restarts of the chain on the running quality, for new signals (a new routing)
    // False when the restart happens at once, right after a reset. Otherwise the output
    // crossfades to the bridge (with the companion lane) and the chain restarts between two frames
    // once bridged (framesBeforeRestart() frames on), then the output crossfades back once the
    // chain has filled.
    bool requestRestart();
    // Drops a restart that has not run yet, and a routing waiting for it; the ramp returns unless
    // a quality switch goes on.
    void cancelRestart();
    bool restartPending() const { return transition.rerouting(); }
    // Frames the chain runs before a pending restart (a large number without one).
    int framesBeforeRestart() const { return transition.framesBeforeRestart(); }
    int32_t sidechainChannels = 2;

    // ---- state
    LevelDetector detector;
    // A change of the detector's settings as written (the detector takes them at its next sample).
    template <typename Change>
    void changeDetector (Change&& change)
    {
        DetectorSettings s = detector.writtenSettings();
        change (s);
        detector.writeSettings (s);
    }
    // The key high-pass as set, for display (the detector's instances run their own).
    ShelfCascade keyCurve;
    void designKeyCurve();
    int32_t fdrSectionCount = 1;
    std::array<StereoBiquadSection, 3> fdrSections; // room for the largest type from construction
    double fdrExponent = 1.0;
    double fdrNormalisation = 1.0;
    DelayRing latencyRing { 184 };
    DelayRing latencyRingHighRate { 8 };
    DelayRing lookaheadRing { 16 };
    PolyphaseResampler ecoMainUpLeft, ecoMainUpRight, ecoKeyUpLeft, ecoKeyUpRight, ecoMainDownLeft, ecoMainDownRight;
    StereoHalfbandResampler mainUp, keyUp, mainDown;
    StereoCentreTapDelay mainDownCentre;
    HalfbandResampler monoMainUp, monoKeyUp, monoMainDown;
    CentreTapDelay monoMainDownCentre;
    LoudnessWeightingFilter dryLoudnessLeft, dryLoudnessRight, wetLoudnessLeft, wetLoudnessRight;
    double loudnessRatio = 1.0;
    BiquadSection fdrDryLevelMono;
    StereoBiquadSection fdrDryLevelStereo;
    BiquadSection fdrWetLevelMono;
    StereoBiquadSection fdrWetLevelStereo;
    double fdrGainRatio = 1.0;
    MeterSmoother fdrGainMeter, peakGainMeter, rmsGainMeter, peakLevelMeter, rmsLevelMeter;
    double hostRate = 44100.0;
    double processingRate = 88200.0;

    // ---- settings (written between blocks, see the setters below)
    int32_t quality = 1;
    bool delta = false;
    bool bypass = false;
    double thresholdDb = 0.0;
    double slope = 1.0;
    double ratio = 1.1;
    double kneeDb = 0.0;
    double makeupGain = 1.0;
    double dryMixGain = 0.0;
    double dryWet = 0.0;
    double outGain = 1.0;
    double bypassOutGain = 1.0;
    int32_t dryMixMode = 0;
    bool externalKey = false;
    bool sidechainMono = false;
    bool fdrActive = false;
    int32_t fdrType = 0;
    double fdrFrequency = 0.0;
    double fdrAmount = 0.0;
    bool fdrCurveChanged = false;
    bool hostBypass = false;

    // The bypass switches' crossfades; the bypassed share of the internal one plays the dry
    // signal at this gain, set when bypass switches on (the loudness ratio is frozen while it is
    // on) and held through the ramp back.
    LinearRamp bypassRamp, hostRamp;
    double bypassedGain = 1.0;
    bool hostRampSettles = true; // the next setHostBypass() switches at once

    // Quality switches and restarts for new signals, with the dry history their bridge plays.
    // The bridge's gain follows the detector's gain frame by frame (trackBridgeGain()).
    Transition transition;
    double bridgeCompressorGain = 1.0; // the compressor's linear gain for the frame being bridged
    // It follows the detector through a restart too: another quality's gain filter starts where
    // the old one's stood, and a new routing's detection from its history's keys.
    BridgeGainSmoother bridgeSmoother;
    // After a restart that cleared the key path: its up-samplers (and its filters, when they were
    // cleared too) run over the history before the next frame, so that the detector finds the
    // signal going on rather than silence while the path refills (the history holds the new
    // lanes by then). After a new routing the detector runs over the history's keys too and its
    // smoothers start where the new keys hold them.
    bool primeKeyPath = false, primeKeyFilters = false, primeDetector = false;
    void primeKeyPathFromHistory (bool mono);
    // The detector's run over the history's keys is spread over the frames after the restart:
    // their keys queue behind the history's, and each frame runs up to lagStep processing samples
    // of the queue (its own last) until the queue is empty; the history's settle the smoothers
    // once run. Meanwhile a frame's gain and levels are those of the last sample run by its end
    // (the warm-up does not play them, and the bridge follows them only past lagHeld).
    int32_t lagQueued = 0; // processing samples queued (BlockBuffers::primeLeft/Right)
    int32_t lagHistory = 0; // of them, the history's
    int32_t lagStep = 0;
    // Of the queue, the history's older half: its gains come from smoothers still far from the new
    // keys, so the bridge holds its gain over the frames whose run ends in it (heldFrames, leading
    // frames of the last run) and from there on follows the catch-up's gains rather than hold the
    // old routing's gain until the queue is empty.
    int32_t lagHeld = 0;
    int heldFrames = 0;
    // Those gains still come from keys as old as the queue left unrun by the frame's end (half the
    // history, 10 ms and more, where the bridge starts to follow), which in a signal that swells
    // or fades meanwhile stand off the gain of the frame's own keys: the bridge weighs a gain (in
    // dB) against the one it held at the restart by the share of the history's length that queue
    // no longer holds (catchUpGain()).
    double lagFromGain = 1.0; // the bridge's gain at the restart
    int32_t lagPrimed = 1; // processing samples of the history's keys
    int32_t lagBlockQueued = 0; // processing samples queued before the block's own
    int lagBlockFrames = 0; // frames the catch-up ran in the block (0: none)
    static constexpr int lagRuns = 2, lagRunsMost = 16; // frames of keys a frame runs, its own included
    static constexpr double keyPrimingSeconds = 0.02; // of an external key's history, at most
    // n frames' keys at the processing rate (right: null for one lane) while the detector lags:
    // false when it does not; gains gets a gain per processing sample and the detector's frame levels a
    // frame's levels each.
    inline bool detectLagging (const double* keyLeft, const double* keyRight, int n, double* gains)
    {
        heldFrames = lagBlockFrames = 0;
        return lagQueued != 0 && catchUpDetector (keyLeft, keyRight, n, gains);
    }
    // The gain the bridge follows for the compressor's gain g of the i-th frame of a block.
    inline double catchUpGain (double g, int i) const
    {
        if (i >= lagBlockFrames)
            return g;
        const int32_t perFrame = runsAtDoubledRate() ? 2 : 1;
        const int32_t unrun = std::max<int32_t> (0, lagBlockQueued + (i + 1) * (perFrame - lagStep));
        if (unrun == 0 || ! (g > 0.0) || ! (lagFromGain > 0.0))
            return g;
        const double t = 1.0 - std::min (1.0, (double) unrun / (double) lagPrimed);
        return std::exp ((1.0 - t) * std::log (lagFromGain) + t * std::log (g));
    }
    bool catchUpDetector (const double* keyLeft, const double* keyRight, int n, double* gains);
    // In Live the controls meet the bridge with no lag: settings landing at a new routing's
    // restart would glide in on the old detection's gain while the new one still catches up, so
    // that catch-up runs at lagRunsMost a frame; so does one into Stereo or Mono (restartChain()).
    bool quickCatchUp = false;
    bool lagStereo = false; // the queued keys are stereo frames
    // Before a restart for another quality: the detector runs the rest of its queue at once, so
    // that its levels and smoothers stand where the catch-up would have left them.
    void finishCatchUp();
    inline void primeIfRestarted (bool mono)
    {
        if (primeKeyPath)
            primeKeyPathFromHistory (mono);
    }

    int32_t targetQuality() const { return transition.nextQuality() >= 0 ? transition.nextQuality() : quality; }
    int32_t latencyOf (int32_t q) const;
    // Host frames from a change of the detector's gain computer to the output: its gain decimator's
    // delay (processing samples) and, when the chain runs doubled, the down-sampler's.
    static constexpr int32_t detectorGainDelay = 8;
    static constexpr int32_t downSamplerDelay = (int32_t) (halfbandTaps + 1) / 2;
    int32_t gainToOutputFrames() const;
    // Host frames from such a change to the FDR, which acts before the down-sampler.
    int32_t gainToFdrFrames() const;
    bool switching() const { return transition.active(); }
    // Between two frames, with the output resting on the bridge: the chain starts again.
    void restartChain();
    // Asks for the routing wanted unless one waits or fades.
    void steerRoute();
    void steerRouteWithSettingsWaiting();
    // Clears the Eco resamplers or the double-precision ones, with their down-samplers' zero runs.
    void resetResamplers (bool eco);
    // After a tick or a block segment of k frames: a restart that has come due runs before the
    // next frame.
    inline void finishFrames (int k)
    {
        glide.advance (k);
        transition.framesRan (k);
        if (transition.restartDue())
            restartChain();
    }
    // What the dry signal is multiplied by to bridge a transition in a frame whose output controls
    // are v (where the glide stands, or the controls at rest): the output rule's gain for a signal
    // compressed by g.
    static double bridgeGain (const OutputFrame& v, double g) { return outputRule::gainOf (v, g); }
    // While a switch runs, before each frame's output: the compressor's gain for the frame, the
    // power mean of the gains the detector gave its processing samples, so that the bridge follows
    // the gain in force, rounded by bridgeSmoother; the FDR moves it in bridgeFdr().
    static inline double frameGain (const double* gains, int perFrame)
    {
        return perFrame == 1 ? gains[0] : std::sqrt ((gains[0] * gains[0] + gains[1] * gains[1]) * 0.5);
    }
    // g: the detector's gain for the i-th frame of a block, which the bridge follows through the
    // catch-up; detectionGain follows it as it is. A gain reaches the output bridgeGainLag() frames
    // after the detector gives it, on the dry frame the bridge plays then: under a quality switch
    // the bridge takes each gain that much later (the first one since the switch began stands
    // until then).
    inline void trackBridgeGain (double g, int i)
    {
        if (bridgeLagged)
        {
            trackLaggedBridgeGain (g, i);
            return;
        }
        bridgeCompressorGain = bridgeSmoother.step (catchUpGain (g, i));
        detectionGain = detectionSmoother.step (g);
        // a new routing joining the warm-up takes the lead's gain on to its end
        if (leadAt < leadFrames)
            bridgeCompressorGain *= leadGain();
    }
    void trackLaggedBridgeGain (double g, int i);
    // Host frames from the detector's gain to the output frame it multiplies: the gain decimator's
    // and, doubled, the down-sampler's delays at the processing rate; none in Live.
    int32_t bridgeGainLag() const
    {
        if (quality == 3)
            return 0;
        const int32_t delay = runsAtDoubledRate() ? downSamplerDelay + detectorGainDelay : detectorGainDelay;
        return delay / (int32_t) std::lround (processingRate / hostRate);
    }
    static constexpr int32_t bridgeLagSize = 128;
    static_assert (bridgeLagSize > downSamplerDelay + detectorGainDelay, "holds the longest lag");
    std::array<std::array<double, 2>, bridgeLagSize> bridgeLagGains {};
    int32_t bridgeLagAt = 0, bridgeLagCount = 0;
    int32_t bridgeLagNow = 0; // the lag the last frame took its gain at
    bool bridgeLagged = false; // a quality switch began the transition and no new routing joined it
    // A lone switch out of Live moves the dry signal to the new latency before the restart. The
    // new quality's detection carries Live's state on but meets each key a latency less the gain's
    // way to the output later than Live did: where Live's gain rose over that lead (a release),
    // the bridge takes its gain back by as much over the warm-up (leadGain()), from Live's last
    // gains.
    bool movedAhead = false;
    // After a switch's restart into Live the bridge takes Live's gain less rounded as the dry
    // signal comes to no delay: Live's output takes each gain at once, and the rounding trailed an
    // attack by a fraction of a millisecond, over Live's output.
    bool liveFollows = false;
    double followLiveGain (double g);
    static constexpr int32_t liveGainsSize = 256;
    std::array<double, liveGainsSize> liveGains {};
    int32_t liveGainAt = 0, liveGainCount = 0;
    double leadLog = 0.0; // the lead's gain (log)
    int32_t leadAt = 0, leadIn = 1, leadFrames = 0; // where it stands, its way in, its whole span
    double leadGain();
    // The new routing's detection's own gain since its restart, without the catch-up's weight of
    // the gain held there (-1: none yet, while the bridge holds that gain).
    double detectionGain = -1.0;
    BridgeGainSmoother detectionSmoother;
    // Settings that waited for a new routing and land at its restart while the bridge plays an FDR
    // band, which no held gain can stand for: the detection primes anew on them while the output's
    // controls glide from the old ones. The old controls must not meet the new detection's gain,
    // so the bridge plays the compressor's gain that moves its dry gain in a straight line, by the
    // controls' share, from the one the old controls gave the gain it played before the restart
    // (landingGain) to the one the new controls give the gain it follows. -1: none.
    double landingGain = -1.0;
    bool landingCapped = false; // the line began at a restart in a program's straight ramp
    // A program that lands at once as the routing leaves Mono for Stereo: until the routing's fade
    // after the restart the output's rule plays the left lane on both sides, and the bridge, which
    // follows the new detection from the change on, keeps the level of the channels as they are,
    // where the new program's output stands, rather than the left one's on both sides.
    bool stereoLevelKept = false;
    // Settings that land at once as the routing leaves Stereo for Mono: the bridge follows their
    // detection on the channels as they are, where their own output plays the left lane on both
    // sides; it comes to that level as their controls glide in, and keeps it while the rule turns.
    bool monoLevelKept = false;
    // Where its way in stood when the controls' glide started again (it goes on from there), and
    // where it heads (1: Mono's rule; 0: back to the channels as they are).
    double monoKeptInFrom = 0.0, monoKeptAim = 1.0;
    // Mono dropped before its restart while that level was kept: the bridge's share then (-1:
    // none) and its gain over the one it plays without the kept level (-1: not yet taken), which
    // eases out with the bridge's share; the last frame's bridge gain and share.
    double droppedKeptFrom = -1.0, droppedKeptGain = -1.0;
    double lastBridgeGain = 1.0, lastBridgeShare = 0.0, priorBridgeGain = 1.0;
    // At a restart that takes the short hold the bridge's dry gain leaves the gain it followed for
    // another way at once: it goes on at the slope it had and bends onto the new way over
    // holdBendFrames (holdBend: the bend's frame, -1: none; holdBendStep: the turn of slope its
    // first frame found).
    int32_t holdBend = -1, holdBendFrames = 1;
    double holdBendStep = 0.0;
    VNX_NOINLINE void bendHold (FrameRamps& r);
    VNX_NOINLINE void dropKeptMonoLevel();
    VNX_NOINLINE void letGoOfDroppedKeptLevel (FrameRamps& r);
    // They landed while an earlier change's detection still crossfaded: theirs waits for it, and
    // meanwhile the gains undo the controls' glide, so the new end plays no gain of its own.
    bool monoLevelOnWait = false;
    // The next routing's restart ended that level during a band fade: the fade weighs its ends at
    // their own controls to its end, as it began to (dropped mid-fade, its lift stepped).
    bool bandEndsOwnControls = false;
    // The scale that level gave the last frame, and where the next routing's restart ended it, the
    // scale the bridge lets go of over that routing's fade (dropped at once, the bridge stepped).
    double monoLevelScale = 1.0, monoLevelLetGo = 1.0;
    // Settings that waited for a restart out of Stereo into Mono land there while the rule turns
    // to Mono's (the left lane on both sides): the bridge keeps the level of the channels as they
    // are until their controls glide in, and comes to the level of Mono's rule with them. Settings
    // that land once the turn is under way keep the level of the share it had reached
    // (intoMonoFrom), where the bridge stood.
    bool stereoLevelIntoMono = false;
    double intoMonoFrom = 0.0;
    // Settings that waited for a restart out of Mono into Stereo land there while the rule turns to
    // the channels as they are: the bridge, on the line from the old controls' gain, plays the old
    // gain on both channels where the old output played the left lane on both sides. It stays no
    // louder than the level of Mono's rule until their controls glide in. Where the glide starts
    // again its way goes on from where it stood (monoIntoStereoFrom, monoIntoStereoAt); where the
    // routing heads elsewhere the bridge lets go of the last scale (monoIntoStereoScale) over the
    // next routing's fade.
    bool monoLevelIntoStereo = false;
    double monoIntoStereoFrom = 0.0, monoIntoStereoAt = 0.0, monoIntoStereoScale = 1.0;
    VNX_NOINLINE void
        keepMonoLevelIntoStereo (double monoShare, int i, int32_t age, int32_t delay, bool& tracked, FrameRamps& r);
    void keepStereoLevelIntoMono (double monoShare,
                                  int i,
                                  int32_t age,
                                  int32_t delay,
                                  bool& tracked,
                                  FrameRamps& r,
                                  double h);
    // Scales the bridge to keep the level of a share of Mono's rule that moves with the settings'
    // glide, from `startShare` to all of it, where the output plays `monoShare` of the rule.
    // Where the bridge plays a band part (at h), the two rules' levels are those of the dry
    // signal and its band part as played (bandPower), not of the dry lanes alone.
    double glideToMonosRuleLevel (double startShare,
                                  double monoShare,
                                  int i,
                                  int32_t age,
                                  int32_t delay,
                                  bool& tracked,
                                  FrameRamps& r,
                                  double h,
                                  double inFrom = 0.0,
                                  double aim = 1.0);
    // The products of the dry lanes and their band parts over localPower's frames.
    struct BandPower
    {
        double db[2] = {}, bb[2] = {};
        int64_t first = 0, last = -1;
        int32_t route = -1;
        uint32_t runs = 0;
    };
    BandPower bandPower;
    void trackBandPower();
    // The level at unit gain of the rules' outputs as ruleLevel gives it, each lane played at dry
    // gain g and band gain h.
    double bandRuleLevel (double m, double g, double h) const
    {
        const auto& p = localPower;
        const double l = g * g * p.ll + 2.0 * g * h * bandPower.db[0] + h * h * bandPower.bb[0];
        const double r = g * g * p.rr + 2.0 * g * h * bandPower.db[1] + h * h * bandPower.bb[1];
        return (1.0 - m) * (std::max (l, 0.0) + std::max (r, 0.0)) + m * 2.0 * std::max (l, 0.0);
    }
    static OutputFrame frameOf (const OutputGlide::Values& c)
    {
        return { c[OutputGlide::makeup],       c[OutputGlide::outGain], c[OutputGlide::dryMix], c[OutputGlide::dryWet],
                 c[OutputGlide::bypassedGain], c[OutputGlide::wetMode], c[OutputGlide::delta] };
    }
    // The bridge's dry gain on that line at the output stage's share s. In a program's straight
    // ramp the new detection's gain reaches the new program's only over its catch-up, and the new
    // controls at a gain it has not reached yet stand off their own output: on a line that began
    // there the old controls play the gain followed unless that puts them over both ends of it.
    double landingDryGain (double s) const
    {
        const OutputFrame from = frameOf (glide.from);
        const double to = bridgeGain (frameOf (glide.to), bridgeCompressorGain);
        double start = bridgeGain (from, landingGain);
        if (landingCapped)
            start = std::min (bridgeGain (from, bridgeCompressorGain), roundedMax (start, to, landingRounding * s));
        return LinearRamp::mix (start, to, s);
    }
    // The larger of two gains, rounded where they meet (within `width` of the larger): as the gains
    // move across each other the line bends over some frames rather than turning a corner. The
    // rounding grows with the line's share, so that it starts where the bridge stood.
    static constexpr double landingRounding = 0.25;
    static double roundedMax (double a, double b, double width)
    {
        const double w = width * std::max (a, b), d = std::abs (a - b);
        return d >= w ? std::max (a, b) : std::max (a, b) + (w - d) * (w - d) / (4.0 * w);
    }
    // The compressor's gain the bridge plays in the i-th frame from the next one on, whose
    // controls are v.
    inline double bridgeCompressorAt (const OutputFrame& v, bool gliding, int i) const
    {
        if (landingGain < 0.0 || ! gliding)
            return bridgeCompressorGain;
        const double unit = bridgeGain (v, 1.0) - bridgeGain (v, 0.0);
        if (! (std::abs (unit) > 1.0e-9))
            return bridgeCompressorGain;
        return std::max (0.0, (landingDryGain (glide.stageShareAt (i)) - bridgeGain (v, 0.0)) / unit);
    }
    // A line that runs while the routing fades out of Left or Right into Mono: the companion's
    // weight (the other channel), which lifted the old end, leaves with the routing's fade, while the
    // main lane comes up only with the controls' glide, so the bridge passed under both ends.
    // It plays no lower than the gain where that fade began (landingFloorFrom, -1: none) mixed
    // with the line's end by the controls' share, until the line ends, the routing leaves Mono or
    // the glide starts again; the lift that floor gave (landingLift) then lets go over a ramp. While
    // another routing waits (for the restart or the fade's end) the line lands there: the floor
    // lets go and is not taken again on that line.
    double landingFloorFrom = -1.0, landingLift = 1.0, landingLiftStep = 0.0;
    bool landingFloorTaken = false;
    VNX_NOINLINE void floorLanding (FrameRamps& r, bool on, bool fadesIn, int i);
    // The bridge's dry gain on the line where the last frame left it (-1: no line).
    double landingNow() const
    {
        return landingGain >= 0.0 && glide.moving() ? landingDryGain (glide.stageShareAt (-1)) : -1.0;
    }
    // After the glide changed between two frames (it started again from where it stood, or its
    // lag or length changed) with the bridge's dry gain at `here` on the line: the line goes on
    // from there.
    void keepLanding (double here)
    {
        landingCapped = false; // the line goes on from where it stands
        landingFloorFrom = -1.0; // its floor lets go
        if (here < 0.0) // no line, or the glide it moved with has ended: a new glide starts none
        {
            landingGain = -1.0;
            return;
        }
        const double s = glide.moving() ? glide.stageShareAt (-1) : 1.0;
        const OutputFrame from = frameOf (glide.from);
        const double unit = bridgeGain (from, 1.0) - bridgeGain (from, 0.0);
        if (s >= 1.0 || ! (std::abs (unit) > 1.0e-9))
        {
            landingGain = -1.0;
            return;
        }
        const double start = (here - s * bridgeGain (frameOf (glide.to), bridgeCompressorGain)) / (1.0 - s);
        landingGain = std::max (0.0, (start - bridgeGain (from, 0.0)) / unit);
    }
    // The bridge's gains of the i-th frame from the next one on for the compressor's gain g: the
    // FDR where its glide stands moves it inside or outside its band.
    inline BridgeGains bridgeFdr (double gain, bool gliding, int i) const
    {
        const double s = gliding ? glide.shareAt (i) : 1.0;
        if (s == 1.0) // the exponent as set, which the glide's shape holds rounded
            return fdrBridgeGains (gain, fdrActive ? 1.0 : 0.0, fdrExponent, fdrAmount < 0.0);
        const double on = glide.value (OutputGlide::fdrOn, fdrOnShare (s));
        const double from = glide.from[OutputGlide::fdrShape], to = glide.to[OutputGlide::fdrShape];
        if ((from < 0.0 && to > 0.0) || (from > 0.0 && to < 0.0)) // as glideFdr: the two amounts crossfade
        {
            const auto f = fdrBridgeGains (gain, on, 1.0 - std::abs (from), from < 0.0);
            const auto t = fdrBridgeGains (gain, on, 1.0 - std::abs (to), to < 0.0);
            return { LinearRamp::mix (f.dry, t.dry, s), LinearRamp::mix (f.band, t.band, s) };
        }
        const double shape = glide.value (OutputGlide::fdrShape, s);
        return fdrBridgeGains (gain, on, 1.0 - std::abs (shape), shape < 0.0);
    }
    // Each lane's dry power and its dry signal against its part in the FDR's band (d d, d b and
    // b b, main lane first), from the history at a restart and then frame by frame as the bridge
    // plays them: over about bandTrackSeconds, or at the high rates, whose latency gives the
    // companion's weight no look-ahead (it sums the frames up to the one played), as the mean over
    // the last bandTrackSeconds played.
    struct LaneBands
    {
        double dd[2] = {}, db[2] = {}, bb[2] = {};

        inline void track (double pole, int k, double d, double b)
        {
            dd[k] = d * d + pole * (dd[k] - d * d);
            db[k] = d * b + pole * (db[k] - d * b);
            bb[k] = b * b + pole * (bb[k] - b * b);
        }
        // A lane at dry gain g and band gain h plays g g + 2 g h cross + h h band times its dry power.
        inline double cross (int k) const { return dd[k] > 0.0 ? db[k] / dd[k] : 0.0; }
        inline double band (int k) const { return dd[k] > 0.0 ? bb[k] / dd[k] : 0.0; }
    };
    LaneBands bridgeBands, bridgeBandsFrom;
    // During a band fade the bridge plays the two bands' parts as one part at the sum of their
    // gains, which nearly cancel where the amounts have opposite signs while the parts (other
    // bands) do not: the figures per unit gain stand still there and the pair plays louder than
    // the dry gain was solved for. In such a fade begun between two one-lane routings (not in
    // Live, whose figures trail the frame played) the lanes' figures of the part as played are
    // tracked from the fade's first frame on (from the figures at unit gain scaled by its gains
    // there), and the dry gain is solved against them (c: the cross terms, q: the band terms).
    LaneBands fadeBands;
    bool fadeBandsOn = false; // fadeBands follow the fades in flight (a fade begun during one goes on from them)
    bool fadeSignsCross = false; // the fade's new band and a departing one have opposite signs
    // Past the fade (`fading` false) the figures at unit gain go on from them.
    void trackFadeBands (double dL, double dR, double bL, double bR, double h, bool fading, double* c, double* q);
    // after a band departed during the routing's fade, the share of bridgeBands in the lanes'
    // figures (bridgeBandsFrom is of a band no longer played); -1: none departed
    double fromBandsShare = -1.0;
    double newBandShare = 1.0; // the new band's part of the gains of the band part the bridge plays
    static constexpr double bandTrackSeconds = 0.002;
    // The span over which the dry signal's move between two delays keeps its power (weighMove).
    static constexpr double moveWindowSeconds = 0.0025;
    double bandTrackPole = 0.0;
    bool bandsOverPlayed = false; // the mean over the frames played rather than the pole's
    // At the high rates a fade's corner stands out against the signal's own curvature: the bridge's
    // band fade and its lanes' weights during a routing's fade move on eased shares there.
    bool easedFades = false;
    LaneBands laneBands() const;
    // The products of the last frames the bridge played, over which bridgeBands is the mean once
    // the window is full; until then the frames not played yet count at the estimate it started
    // from.
    struct PlayedBands
    {
        static constexpr int32_t size = 1024;
        std::array<std::array<double, 6>, size> frames {};
        std::array<double, 6> start {};
        int32_t newest = 0, count = 0, length = 1;
        // Takes another window's place: its figures and the frames it still reads (its newest
        // `count`; older ones are never read again).
        void copyFrom (const PlayedBands& w)
        {
            start = w.start;
            newest = w.newest;
            count = w.count;
            length = w.length;
            for (int32_t i = 0; i < w.count; ++i)
            {
                const auto k = (size_t) ((w.newest - i) & (size - 1));
                frames[k] = w.frames[k];
            }
        }
    };
    // bridgeBandsFrom's, while the old routing's figures go on over the frames played in its lanes
    PlayedBands playedBands, playedBandsFrom;
    double moveGain[2] = { 1.0, 1.0 }; // the frame's dry pair's gain from the delay's move (weighMove)
    // bridgeBands from an estimate, tracked on from there.
    void startBands (const LaneBands& m)
    {
        bridgeBands = m;
        playedBands.start = { m.dd[0], m.db[0], m.bb[0], m.dd[1], m.db[1], m.bb[1] };
        playedBands.count = 0;
    }
    inline void trackBands (double d0, double b0, double d1, double b1, double trust)
    {
        trackBands (bridgeBands, playedBands, d0, b0, d1, b1, trust);
    }
    // One frame the bridge plays: each lane's dry d and band part b (at unit gain) move the
    // figures' window on. With `trust` below 1 the frame counts that much, the window's figures
    // the rest (0: the figures so far, for a frame that says nothing of the band).
    static inline void
        trackBands (LaneBands& bands, PlayedBands& w, double d0, double b0, double d1, double b1, double trust)
    {
        constexpr int32_t mask = PlayedBands::size - 1;
        double* const m[6] = { &bands.dd[0], &bands.db[0], &bands.bb[0], &bands.dd[1], &bands.db[1], &bands.bb[1] };
        std::array<double, 6> now { *m[0], *m[1], *m[2], *m[3], *m[4], *m[5] };
        if (trust != 0.0)
        {
            const std::array<double, 6> frame { d0 * d0, d0 * b0, b0 * b0, d1 * d1, d1 * b1, b1 * b1 };
            for (size_t j = 0; j < 6; ++j)
                now[j] = LinearRamp::mix (now[j], frame[j], trust);
        }
        const auto& gone = w.count >= w.length ? w.frames[(size_t) ((w.newest + 1 - w.length) & mask)] : w.start;
        for (size_t j = 0; j < 6; ++j)
            *m[j] += (now[j] - gone[j]) / w.length;
        w.newest = (w.newest + 1) & mask;
        w.frames[(size_t) w.newest] = now;
        w.count = std::min (w.count + 1, w.length);
    }
    // The newest frames of the dry history a new routing weighs its lanes' bands over and primes
    // from: about 21 ms, at least 1,023 frames.
    int32_t historySpan() const
    {
        return std::clamp<int32_t> ((int32_t) (0.021 * hostRate), 1023, Transition::historySize - 1);
    }
    // The channels' l², r² and l·r summed over 5 ms of the dry history around the frame the bridge
    // plays (as far ahead of it as the latency lets; without latency over the 2 ms up to it), kept
    // frame by frame.
    struct LocalPower
    {
        double ll = 0.0, rr = 0.0, lr = 0.0;
        int64_t first = 0, last = -1; // the window's frames, counted as the history pushed them
        int32_t lead = 0; // frames from the window's end to the history's newest
        int32_t span = 0; // frames in the window (0: none yet)
        int32_t route = -1; // the routing whose lanes the sums were read by
    };
    LocalPower localPower;
    // The same over a window fitted to the latency, for the weights of a bridge's lanes: with
    // little latency (8 frames at 192 kHz) a 5 ms window trails the frame played by 2.5 ms and
    // weighs lanes that have moved on since.
    LocalPower lanePower;
    // Settings that landed at once with the routing's change from Mono to Stereo, no fade running
    // (see stereoLevelKept): the bridge comes from the level of Mono's rule to that of the
    // channels as they are as their controls glide in, rather than stand at the channels' level
    // while the controls still play the old program's gains. During a fade into Mono from a
    // one-lane routing it keeps the channels' level from the change on (see keptFromShare).
    bool keptFromRule = false;
    // A fade into Mono already under way plays a share of Mono's rule where the settings land
    // (keptFromShare): the kept level comes from the level of that share to the channels' over the
    // first 1 / keptInSpeed of the controls' glide rather than at once.
    double keptFromShare = 0.0;
    // How far the kept level has come in, at the i-th frame from the next one on: with the
    // controls' glide, from keptInFrom where settings that came meanwhile started it again.
    double keptInFrom = 0.0;
    double keptShareIn (int i) const { return LinearRamp::mix (keptInFrom, 1.0, glideShareNow (i)); }
    // The bridge played the kept level at the last frame (no hold over it, a share of Mono's rule).
    bool keptTurnPlayed = false;
    static constexpr double keptInSpeed = 4.0;
    // The gain that keeps that level where the output plays a share monoShare of Mono's rule, at
    // the i-th frame from the next one on.
    double keptStereoTurn (double monoShare, int i) const;
    // The same scale on the bridge's own gains under a hold (the side it comes from or lets go to),
    // its windows moved on with the frame.
    VNX_NOINLINE void keepStereoLevelUnderHold (double monoShare,
                                                int i,
                                                int32_t age,
                                                int32_t delay,
                                                double dL,
                                                double dR,
                                                double bL,
                                                double bR,
                                                FrameRamps& r);
    // The level kept into Stereo rests on the channels' power over keptWindowSeconds around the
    // frame played (keptPower): a lane that swells for a millisecond or two while the right side
    // still plays mostly the left lane is missed by a longer window, which spreads the make-up
    // over frames the fade plays with less of Mono's rule. Each lane's power as the bridge plays
    // it (its dry part and its part in the FDR's band at the bridge's gains) over its dry power is
    // tracked over the frames played (keptLanes): the band plays each channel at its own share,
    // which the dry power misses.
    struct KeptLanes
    {
        double dd[2] = {}, pp[2] = {};
        double factor (int k) const { return dd[k] > 0.0 && pp[k] > 0.0 ? pp[k] / dd[k] : 1.0; }
    };
    KeptLanes keptLanes;
    LocalPower keptPower;
    static constexpr double keptWindowSeconds = 0.002;
    void trackKeptLanes (int32_t age, int32_t delay, double dL, double dR, double bL, double bR, const FrameRamps& r);
    // Moves a window on for the frame played at a delay, age frames before the history's newest
    // (`fitted`: over a span fitted to the latency; a fixedSpan above 0: over that many frames).
    void trackLocalPower (LocalPower& p, int32_t age, int32_t delay, bool fitted, int32_t fixedSpan = 0);
    void trackLocalPower (int32_t age, int32_t delay) { trackLocalPower (localPower, age, delay, false); }
    // The window a routing's lanes are weighed over: a channel's lanes over the fitted one; a sum's
    // and a difference's rest on the channels' cross term, which a window shorter than a period of
    // the low content does not hold (on a sine it swings with the signal's own power), so over 5 ms.
    const LocalPower& weighing (int32_t route) const
    {
        return route == routes::left || route == routes::right ? lanePower : localPower;
    }
    // The companion's share of a routing's lanes' power in the window (0 for a two-lane one).
    static double companionWeightOf (int32_t route, const LocalPower& p);
    // The companion's weight the bridge plays a routing's lanes at. At the high rates, with little
    // latency, the 5 ms window of a sum's or a difference's lanes trails the frame played by up to
    // 2.5 ms, and where the companion's share fell away since, the one gain on both lanes stood
    // over both outputs of a fade into that routing: there the weight is the lower of that
    // window's and the fitted one's (which trails less), rounded where the two cross so that it
    // turns no corner. It comes in with the fade from a two-lane routing (loweredRoute) and holds
    // while that routing plays or fades out, so that the weight does not step.
    double laneWeight (int32_t route, bool lowered) const
    {
        const double w = companionWeightOf (route, weighing (route));
        if (! lowered)
            return w;
        const double f = companionWeightOf (route, lanePower), d = w - f;
        return std::max (0.0, 0.5 * (w + f - std::sqrt (d * d + laneWeightRounding * laneWeightRounding)));
    }
    double laneWeight (int32_t route) const { return laneWeight (route, route >= 0 && route == loweredRoute); }
    int32_t loweredRoute = -1; // the routing whose weight is lowered (-1: none)
    bool heldLowered = false; // the held gain's weight was lowered where the hold began
    static constexpr double laneWeightRounding = 0.05;
    static bool oneLane (int32_t route)
    {
        return route == routes::sum || route == routes::diff || route == routes::left || route == routes::right;
    }
    // While the companion lane joins a restart's bridge: in a one-lane routing it passes at unity
    // outside the bridge, so the bridge's one gain on both lanes is the one that keeps the power of
    // the two lanes (weighted by their share of the power around the frame played) where the main
    // lane's gain b and the companion's unity put it. During the routing's fade the old routing's
    // weight crossfades to the new one's. With the band part (bL, bR) at gain h (r.bandGain, or
    // when `scaled` the sum of the gains the parts carry already) the dry gain is the one that keeps
    // the lanes' power where the main lane's at the bridge's gains and the companion's at its own
    // put it.
    inline void withCompanion (const OutputFrame& v,
                               double joined,
                               int i,
                               double h,
                               bool scaled,
                               double dL,
                               double dR,
                               double bL,
                               double bR,
                               int32_t age,
                               int32_t delay,
                               FrameRamps& r)
    {
        trackLocalPower (age, delay);
        trackLocalPower (lanePower, age, delay, true);
        const auto routes = transition.routesNow();
        if (bandsOverPlayed && (routes.running == routes::sum || routes.running == routes::diff)
            && (routes.fadingFrom == routes::stereo || routes.fadingFrom == routes::mono))
            loweredRoute = routes.running;
        else if (routes.running != loweredRoute && routes.fadingFrom != loweredRoute)
            loweredRoute = -1;
        double w = laneWeight (routes.running);
        double s = 1.0;
        // between two one-lane routings each keeps its own weight (see bridgeGainBetweenLanes)
        double wTo = w, wFrom = 0.0;
        if (routes.fadingFrom >= 0)
        {
            s = routeFadeShare (routes, i);
            if (easedFades)
                s = LinearRamp::eased (s);
            wFrom = laneWeight (routes.fadingFrom);
            w = LinearRamp::mix (wFrom, w, s);
        }
        const bool betweenLanes = oneLane (routes.fadingFrom) && oneLane (routes.running) && ! companionWithSettings;
        // where the companion enters slower: the weight at the routing's pace and at a whole entry
        double paced = -1.0, whole = 0.0;
        if (companionWithSettings)
        {
            if (routes.running == companionRoute && (routes.fadingFrom < 0 || routes.fadingFrom == routes::stereo))
            {
                companionEntry = std::max (companionEntry, std::min (s, glideShareNow (i)));
                paced = w * joined;
                whole = laneWeight (routes.running);
                w = whole * companionEntry;
                whole *= joined;
            }
            else if (routes.fadingFrom == companionRoute) // a routing after it fades from the weight it reached
                w = LinearRamp::mix (laneWeight (routes.fadingFrom) * companionEntry, laneWeight (routes.running), s);
            else
                companionWithSettings = false;
        }
        w *= joined;
        const double companion = 1.0 - v.delta; // the companion's own gain outside the bridge
        const double b = r.bridgeGain;
        // out of Mono the old rule's share (from) keeps the main lane at no more than the gain it played
        // where the fade began (see fromMonoGain), unless settings glide in from there
        double from = 0.0;
        if (routes.fadingFrom != routes::mono)
            fromMonoGain = -1.0;
        else if (fromMonoGain == -1.0)
            fromMonoGain = b >= 0.0 && ! glide.moving() ? b : -2.0;
        if (fromMonoGain >= 0.0 && b >= 0.0)
            from = 1.0 - s;
        const double fromGain = std::min (fromMonoGain, b);
        if (h != 0.0 && b >= 0.0)
        {
            const double unit = scaled ? h : 1.0;
            // the bands are tracked on the pair as the history holds it, without the move's gain
            dL /= moveGain[0], bL /= moveGain[0], dR /= moveGain[1], bR /= moveGain[1];
            // bands whose gains nearly cancel (amounts of either sign mid-fade) say nothing of the
            // band at unit gain: the figures stand as they are (over the frames played, the frames
            // count less as the gains near that, so that the figures turn no corner there)
            // while the routing fades from a one-lane one, the old routing's figures go on too, on
            // the same frames in its lanes (held from the restart, they missed a band that swells
            // under the fade)
            const bool fromGoesOn = oneLane (routes.fadingFrom) && fromBandsShare < 0.0;
            double fL = 0.0, fR = 0.0, gL = 0.0, gR = 0.0;
            if (fromGoesOn)
            {
                double l, r;
                routes::inputsOf (routes.running, dL, dR, l, r);
                routes::lanesOf (routes.fadingFrom, l, r, fL, fR);
                routes::inputsOf (routes.running, bL / unit, bR / unit, l, r);
                routes::lanesOf (routes.fadingFrom, l, r, gL, gR);
            }
            if (bandsOverPlayed)
            {
                const double trust = std::clamp ((std::abs (unit) - 0.05) / 0.05, 0.0, 1.0);
                if (trust != 0.0)
                    trackBands (dL, bL / unit, dR, bR / unit, trust);
                else
                    trackBands (0.0, 0.0, 0.0, 0.0, 0.0);
                if (fromGoesOn)
                    trackBands (bridgeBandsFrom, playedBandsFrom, fL, gL, fR, gR, trust);
            }
            else if (std::abs (unit) > 0.05)
            {
                bridgeBands.track (bandTrackPole, 0, dL, bL / unit);
                bridgeBands.track (bandTrackPole, 1, dR, bR / unit);
                if (fromGoesOn)
                {
                    bridgeBandsFrom.track (bandTrackPole, 0, fL, gL);
                    bridgeBandsFrom.track (bandTrackPole, 1, fR, gR);
                }
            }
            // the lanes at dry gain x play x x + 2 x c + q times their dry power
            double c[2], q[2];
            // once a band departs during the routing's fade the old routing's figures stand for
            // less and less of what plays: they give way as the new band's part grows, never back
            double sb = s;
            if (fromBandsShare >= 0.0)
                sb = fromBandsShare = std::max ({ s, fromBandsShare, scaled ? newBandShare : 0.0 });
            for (int k = 0; k < 2; ++k)
            {
                c[k] = h * LinearRamp::mix (bridgeBandsFrom.cross (k), bridgeBands.cross (k), sb);
                q[k] = h * h * LinearRamp::mix (bridgeBandsFrom.band (k), bridgeBands.band (k), sb);
            }
            // settings that bring a band in while each lane plays at its own gain: the lanes come
            // to one gain over the ramp, from where they stand
            const double own = ownGainShare != 0.0 ? stepOwnGains (false, routes, i) : 0.0;
            // during a band fade the figures come from the band part as played
            if (((scaled && fadeSignsCross && fadeBetweenLanes && quality != 3) || fadeBandsOn) && ! bandsOverPlayed)
                trackFadeBands (dL, dR, bL, bR, h, scaled, c, q);
            if (betweenLanes && fromBandsShare < 0.0)
            {
                r.bridgeGain = bridgeGainBetweenLanes (b, h, companion, wFrom * joined, wTo * joined, s);
                mixOwnGains (r, b, companion, own);
                return;
            }
            const auto kept = [&] (double x)
            {
                const double old = fromGain * fromGain + 2.0 * fromGain * c[0] + q[0];
                return (b * b + 2.0 * b * c[0] + q[0]) * (1.0 - from - x) + (from != 0.0 ? old * from : 0.0)
                       + companion * companion * x;
            };
            const auto gainFor = [&] (double x)
            {
                const double cBoth = LinearRamp::mix (c[0], c[1], x), qBoth = LinearRamp::mix (q[0], q[1], x);
                return std::max (0.0, std::sqrt (std::max (cBoth * cBoth - qBoth + kept (x), 0.0)) - cBoth);
            };
            r.bridgeGain = gainFor (w);
            if (paced >= 0.0)
                enterNoLower (r.bridgeGain, w, paced, whole, gainFor, kept);
            mixOwnGains (r, b, companion, own);
            return;
        }
        const auto kept = [&] (double x) {
            return b * b * (1.0 - from - x) + (from != 0.0 ? fromGain * fromGain * from : 0.0)
                   + companion * companion * x;
        };
        const auto gainFor = [&] (double x) { return std::sqrt (kept (x)); };
        double t = gainFor (w);
        if (paced >= 0.0 && b >= 0.0)
            enterNoLower (t, w, paced, whole, gainFor, kept);
        r.bridgeGain = b < 0.0 ? -t : t;
        // at Live, on a one-lane routing's own lanes, each lane at its own gain (see ownGainShare)
        if (b < 0.0 || ! oneLane (routes.running))
            ownGainShare = 0.0;
        else if (stepOwnGains (quality == 3 && ! easedFades && paced < 0.0 && ! glide.moving()
                                   && ! (settingsDeferred && deferredMoves) && ! holdBridge,
                               routes,
                               i)
                 != 0.0)
        {
            r.bridgeGain = LinearRamp::mix (t, b, ownGainShare);
            r.companionGain = LinearRamp::mix (t, companion, ownGainShare);
        }
    }
    // At Live (no latency) at 44.1 and 48 kHz the window that weighs the companion trails the frame
    // played (at the high rates, where a share's corner stands out, the lanes keep one gain), and the
    // one gain on both lanes rose over both outputs where the companion's share fell away after a
    // swell. While the routing fades into a one-lane one and no settings wait for a restart or
    // land (whose holds and glides take one gain on the pair), the bridge plays its main lane at
    // the main lane's gain and the companion at its own, coming to that over a ramp. Any later
    // restart lays the pair in other lanes, where only one gain on both stands for them: over the
    // last eighth of a ramp before the fade's end (or an asked restart) the share comes down on an
    // eased curve to 0 there. It is 0 while the bridge plays nothing or the lanes carry another
    // routing.
    double ownGainShare = 0.0;
    // The share `own` left of each lane at its own gain (main, companion) over a bridge gain on both.
    static void mixOwnGains (FrameRamps& r, double main, double companion, double own)
    {
        if (own == 0.0)
            return;
        r.companionGain = LinearRamp::mix (r.bridgeGain, companion, own);
        r.bridgeGain = LinearRamp::mix (r.bridgeGain, main, own);
    }
    // The main lane's gain where a fade out of Mono into a one-lane routing began (-1: none; -2: none
    // for this fade, which began with settings gliding in). The new detection catches up within a
    // few milliseconds, far ahead of the fade, and Mono's rule (the left lane on both sides) played
    // at a new gain risen above it stood over both outputs. A gain that falls below it follows on
    // (held, Mono's share missed the swell the new detection caught).
    double fromMonoGain = -1.0;
    double ownLandingFrom = -1.0; // the share where its way down to a restart began (-1: none)
    int ownLandingLength = 1;
    double stepOwnGains (bool own, const Transition::Routes& routes, int i)
    {
        const int landing = std::max (1, transition.rampFrames() / 8);
        int left = 0; // frames before the share must stand at 0, 0: no such end in sight
        if (transition.restartAsked())
            left = std::max (1, std::min (transition.framesBeforeRestart(), landing));
        else if (routes.fadingFrom >= 0 && routes.length - (routes.position + i) <= landing)
            left = std::max (1, routes.length - (routes.position + i));
        if (left > 0)
        {
            // down on an eased curve from where the landing began, so that it turns no corner
            if (ownLandingFrom < 0.0 || ownGainShare == 0.0)
                ownLandingFrom = ownGainShare, ownLandingLength = left;
            ownGainShare = ownLandingFrom
                           * LinearRamp::eased (std::min (1.0, (double) (left - 1) / std::max (1, ownLandingLength)));
        }
        else
        {
            ownLandingFrom = -1.0;
            const double step = 1.0 / std::max (1, transition.rampFrames());
            ownGainShare = own && routes.fadingFrom >= 0 ? std::min (1.0, ownGainShare + step)
                                                         : std::max (0.0, ownGainShare - step);
        }
        return ownGainShare;
    }
    // The bridge's dry gain with a band part at gain h while the routing fades from one one-lane
    // routing to another: both lay the same pair in lanes, so the pair's power is each routing's
    // (its lanes weighted by their own shares: wFrom, wTo) crossfaded by the routing's share s, and
    // so are the band figures the dry gain is solved against.
    double bridgeGainBetweenLanes (double b, double h, double companion, double wFrom, double wTo, double s) const
    {
        const auto pair = [&] (const LaneBands& bands, double x, double& c, double& q)
        {
            c = h * LinearRamp::mix (bands.cross (0), bands.cross (1), x);
            q = h * h * LinearRamp::mix (bands.band (0), bands.band (1), x);
            const double main = b * b + 2.0 * b * h * bands.cross (0) + h * h * bands.band (0);
            return main * (1.0 - x) + companion * companion * x;
        };
        double cFrom, qFrom, cTo, qTo;
        const double kept =
            LinearRamp::mix (pair (bridgeBandsFrom, wFrom, cFrom, qFrom), pair (bridgeBands, wTo, cTo, qTo), s);
        const double c = LinearRamp::mix (cFrom, cTo, s), q = LinearRamp::mix (qFrom, qTo, s);
        return std::max (0.0, std::sqrt (std::max (c * c - q + kept, 0.0)) - c);
    }
    // While the companion enters slower than the routing's pace (its weight w now, `whole` at a
    // whole entry): the level the pair is kept at stands no lower than where the entry began, nor
    // than the routing's pace gives where that is lower; where that lifts it, the entry moves on to
    // the weight that plays it (never back), so that a routing asked after it fades from there.
    // level (x): the pair's power at weight x, over the lanes' dry power (linear in x).
    template <typename Gain, typename Level>
    void enterNoLower (double& gain, double w, double paced, double whole, Gain&& gainFor, Level&& level)
    {
        const double now = level (w);
        if (entryStartLevel < 0.0)
            entryStartLevel = now;
        const double floor = std::min (entryStartLevel, level (paced));
        const double l0 = level (0.0), l1 = level (1.0);
        if (! (now < floor) || ! (whole > w) || ! (l1 != l0))
            return;
        const double x = std::clamp ((floor - l0) / (l1 - l0), w, whole);
        companionEntry = std::max (companionEntry, x / whole);
        gain = gainFor (x);
    }

    // Settings that land at a restart out of Stereo into a one-lane routing: the main lane plays
    // the old settings' gain until the new detection and the output's controls move it, and the
    // companion's unity at the routing's pace put the pair over both settings' outputs; its weight
    // enters no faster than the controls' glide (never back). Where the old settings' gain is the
    // heavier, the main lane comes up only over the new detection's catch-up, and the slower entry
    // must not take the pair under where it began (enterNoLower).
    bool companionWithSettings = false;
    double companionEntry = 0.0;
    double entryStartLevel = -1.0; // the pair's level where the entry began (-1: not yet)
    int32_t companionRoute = -1;
    double glideShareNow (int i) const { return glide.moving() ? glide.stageShareAt (i) : 1.0; }

    // A transition's first frame: the band part from the history so far.
    void startBridge()
    {
        companionWithSettings = false;
        companionEntry = 0.0;
        fromMonoGain = -1.0;
        stereoLevelKept = false;
        keptTurnPlayed = false;
        monoLevelKept = false;
        bandEndsOwnControls = false;
        monoLevelScale = monoLevelLetGo = 1.0;
        droppedKeptFrom = -1.0;
        stereoLevelIntoMono = false;
        monoLevelIntoStereo = false;
        waitLift = 1.0;
        holdBridge = false;
        holdRamp.settle (false);
        holdBend = -1;
        landingGain = -1.0;
        landingFloorFrom = -1.0;
        landingLift = 1.0;
        landingFloorTaken = false;
        fadeBandsOn = false;
        bridgeLagCount = 0;
        bridgeLagged = false;
        movedAhead = false;
        liveGainCount = 0;
        leadAt = leadFrames = 0;
        liveFollows = false;
        bridgeSmoother.start();
        transition.startBand();
    }

    // The output's controls on their way to the settings above; they move over bypassRampSeconds
    // from the frame after a change on. Right after a reset a change takes effect at once.
    OutputGlide glide;
    OutputGlide::Values glideTargets() const
    {
        return { makeupGain,
                 outGain,
                 dryMixGain,
                 dryWet,
                 bypassedGain,
                 dryMixMode != 0 ? 1.0 : 0.0,
                 delta ? 1.0 : 0.0,
                 fdrActive ? 1.0 : 0.0,
                 fdrAmount < 0.0 ? fdrExponent - 1.0 : 1.0 - fdrExponent };
    }
    void glideToSettings();
    // The block passes that run only while the controls glide or a ramp moves (out of line, so
    // that the passes at rest keep their registers).
    void mixGliding (const double* dl,
                     const double* dr,
                     const double* wl,
                     const double* wr,
                     double* ml,
                     double* mr,
                     int n);
    void outputMovingBlock (const double* dl,
                            const double* dr,
                            const double* wl,
                            const double* wr,
                            double* left,
                            double* right,
                            int n,
                            bool gliding);
    // A gliding frame's controls, the i-th from the next frame on.
    inline OutputFrame glideFrame (int i) const
    {
        const double s = glide.stageShareAt (i);
        if (glide.trails (i))
            return glide.trailFrame (i, glide.value (OutputGlide::delta, glide.deltaShareAt (i)));
        if (glide.straight)
            return glide.straightFrame (s, glide.value (OutputGlide::delta, glide.deltaShareAt (i)));
        return { glide.stageValue (OutputGlide::makeup, s),
                 glide.value (OutputGlide::outGain, s),
                 glide.stageValue (OutputGlide::dryMix, s),
                 glide.stageValue (OutputGlide::dryWet, s),
                 glide.value (OutputGlide::bypassedGain, s),
                 glide.value (OutputGlide::wetMode, s),
                 glide.value (OutputGlide::delta, glide.deltaShareAt (i)) };
    }
    // The controls at rest.
    inline OutputFrame restingFrame() const
    {
        return {
            makeupGain, outGain, dryMixGain, dryWet, bypassedGain, dryMixMode != 0 ? 1.0 : 0.0, delta ? 1.0 : 0.0
        };
    }
    // One frame's step of the transition's and the bypass switches' ramps, for a frame whose output
    // controls are v: where they stand, and the dry pair (dL, dR) the bridge and the bypasses play,
    // during a transition from the history, age frames before its newest one.
    // The bridge also plays the dry pair's part in the FDR's band (bL, bR) at r.bandGain; i: the
    // frame's place from the next frame on.
    inline FrameRamps stepRamps (const OutputFrame& v,
                                 bool gliding,
                                 int i,
                                 int32_t age,
                                 double& dL,
                                 double& dR,
                                 double& bL,
                                 double& bR)
    {
        FrameRamps r;
        if (switching())
        {
            if (transition.routeDropped())
                dropKeptMonoLevel();
            auto f = transition.step();
            transition.weighMove (f, age);
            moveGain[0] = f.moveGain[0], moveGain[1] = f.moveGain[1];
            transition.dry (f, age, dL, dR);
            r.bridgeShare = f.bridgeShare;
            r.companionShare = f.bridgeShare * f.companionShare;
            if (f.bridgeShare == 0.0)
                ownGainShare = 0.0;
            if (! gliding)
                landingGain = -1.0;
            const double compressorGain = bridgeCompressorAt (v, gliding, i);
            const auto g = bridgeFdr (compressorGain, gliding, i);
            r.bridgeGain = bridgeGain (v, g.dry);
            double h = 0.0; // the band part's gain
            if (f.bandShare != 1.0)
                h = fadeBridgeBand (v, f, age, compressorGain, g, r, dL, dR, bL, bR);
            else
            {
                fadeShare = 2.0; // no band fade in flight
                if (g.band != 0.0)
                {
                    h = r.bandGain = (bridgeGain (v, 1.0) - bridgeGain (v, 0.0)) * g.band;
                    transition.bandPart (f, age, bL, bR);
                }
                if (waitLift != 1.0)
                    holdWaitLift (compressorGain, r, h, dL, dR, bL, bR);
            }
            const auto routes = transition.routesNow();
            const double mainGain = r.bridgeGain;
            const bool joins = f.companionShare != 0.0 && (oneLane (routes.running) || oneLane (routes.fadingFrom));
            // each fade out of Stereo starts anew (a weight reached in an earlier one says nothing of it)
            if (routes.fadingFrom == routes::stereo && oneLane (routes.running)
                && (routes.position + i == 0 || ! (companionWithSettings && companionRoute == routes.running)))
            {
                // from where the routing's fade left the weight the frame before
                const double before = (double) std::min (routes.position + i, routes.length) / (double) routes.length;
                companionWithSettings = gliding;
                companionEntry = easedFades ? LinearRamp::eased (before) : before;
                companionRoute = routes.running;
                entryStartLevel = -1.0;
            }
            if (joins)
                withCompanion (v, f.companionShare, i, h, f.bandShare != 1.0, dL, dR, bL, bR, age, f.to, r);
            else
            {
                ownGainShare = 0.0;
                fromMonoGain = -1.0;
            }
            if ((landingGain >= 0.0 && routes.running == routes::mono) || landingFloorTaken || landingLift != 1.0)
                floorLanding (r,
                              landingGain >= 0.0 && routes.running == routes::mono,
                              routes.fadingFrom == routes::left || routes.fadingFrom == routes::right,
                              i);
            double held = holdRamp.step (holdBridge);
            // a hold that came in over a short ramp lets go over a whole one; the short one turns
            // no corner where it starts
            if (held == 1.0 && holdRamp.length != transition.rampFrames())
                holdRamp.resize (transition.rampFrames());
            else if (holdRamp.length != transition.rampFrames())
                held = LinearRamp::easedStart (held, holdStartLead);
            const double monoShare = monoRuleShare (routes, i);
            bool tracked = joins;
            // settings that landed at once on the way from Stereo to Mono (see monoLevelKept), until
            // the rule has turned; a routing asked back to Stereo meanwhile fades from that level as
            // the bridge lets go
            if (monoLevelKept && monoShare != 1.0 && lanesPlayChannels && r.bridgeGain >= 0.0
                && (routes.running == routes::stereo
                    || (routes.running == routes::mono && routes.fadingFrom == routes::stereo)))
                monoLevelScale = glideToMonosRuleLevel (
                    monoShare, monoShare, i, age, f.to, tracked, r, h, monoKeptInFrom, monoKeptAim);
            else
                monoLevelScale = 1.0;
            if (monoLevelLetGo != 1.0 && r.bridgeGain >= 0.0)
            {
                const double k = routes.fadingFrom < 0 ? 1.0 : letGoOverRouteFade (monoLevelLetGo, routes, i);
                r.scaleBridge (k);
                if (routes.fadingFrom < 0)
                    monoLevelLetGo = 1.0;
            }
            if (stereoLevelIntoMono)
                keepStereoLevelIntoMono (monoShare, i, age, f.to, tracked, r, h);
            if (monoLevelIntoStereo)
                keepMonoLevelIntoStereo (monoShare, i, age, f.to, tracked, r);
            keptTurnPlayed = false;
            if (held != 0.0)
            {
                // the side a hold comes from or lets go to plays the level kept into Stereo, as
                // the bridge does once the hold is gone
                if (stereoLevelKept && monoShare != 0.0 && lanesPlayChannels && r.bridgeGain >= 0.0)
                    keepStereoLevelUnderHold (monoShare, i, age, f.to, dL, dR, bL, bR, r);
                double g = heldBridgeGain;
                // the companion joins the held gain as the power around the frame played weighs it
                if (heldRoute >= 0 && f.companionShare != 0.0)
                {
                    if (! joins)
                    {
                        trackLocalPower (lanePower, age, f.to, true);
                        if (! tracked)
                            trackLocalPower (age, f.to);
                        tracked = true;
                    }
                    const double w = laneWeight (heldRoute, heldLowered) * f.companionShare;
                    const double companion = 1.0 - v.delta;
                    const double t = std::sqrt (heldMainGain * heldMainGain * (1.0 - w) + companion * companion * w);
                    g = heldMainGain < 0.0 ? -t : t;
                }
                // a companion that trailed out of the bridge leaves the main lane's own held gain,
                // where the weighing above ends
                else if (heldRoute >= 0)
                    g = heldMainGain;
                // a gain held on the channels as they are keeps the level it played at while the
                // output's rule turns to Mono's, which plays the left lane on both sides, and one
                // held on Mono's rule the level it played there while the rule turns to the
                // channels as they are, where the window of the channels' power looks ahead of the
                // frame played or, at the high rates, over the window fitted to the latency (the
                // 5 ms one trails the frame there; without latency both trail it and lag a lane
                // that swells). Into Mono's rule the lift stops at heldRuleTurnLift: where the
                // lanes part (a noise's), the window's ratio of the channels' power to the left
                // lane's swings as the left one falls quiet within it, and lifts the frames around
                // that dip over both programs' outputs. At the high rates it only comes down (see
                // ruleTurnCut).
                if (monoShare != heldMonoShare && lanesPlayChannels
                    && (heldMonoShare == 0.0 || (heldMonoShare == 1.0 && heldWindowed)))
                {
                    if (! tracked)
                        trackLocalPower (age, f.to);
                    const bool fitted = heldMonoShare == 1.0 && bandsOverPlayed;
                    if (fitted)
                        trackLocalPower (lanePower, age, f.to, true);
                    if (heldMonoShare != 0.0)
                        g *= ruleTurnGain (heldMonoShare, monoShare, fitted ? lanePower : localPower);
                    else if (bandsOverPlayed)
                        g *= ruleTurnCut (monoShare, age, f.to);
                    else if (heldBandIntoMono)
                        g *= std::min (ruleTurnGain (0.0, monoShare, localPower), heldRuleTurnLift);
                    else // a plain gain makes up for the dip of the fade's mix of the lanes too
                        g *= std::min (ruleFadeGain (0.0, monoShare, localPower), heldRuleTurnLift);
                }
                // a band level held into Stereo, or a gain held into Mono, comes down towards the
                // new settings' level where their detection plays them quieter
                if (heldCapRoute >= 0 && g > 0.0)
                {
                    const double floor = heldCapRoute == routes::mono ? heldMonoCapFloor
                                         : ! heldWindowed             ? heldCapFloorLive
                                         : bandsOverPlayed            ? heldCapFloorHighRates
                                                                      : heldCapFloor;
                    double scale = 1.0;
                    if (routes.running == heldCapRoute && detectionGain >= 0.0 && heldBandIntoMono)
                        scale = bandHoldIntoMonoScale (g);
                    else if (routes.running == heldCapRoute && detectionGain >= 0.0)
                    {
                        scale = std::clamp (restingBandGain() / g, floor, 1.0);
                        // into Stereo a detection still climbing from its priming stands under
                        // its steady run (see heldCapSettling)
                        if (heldCapRoute == routes::stereo && floor == heldCapFloor)
                            scale = heldCapSettling (scale);
                        // into Mono the scale comes in with the output's rule over the first half
                        // of its turn: before it, a detection still released from its priming
                        // (heavier than its steady run) would take the held gain under both outputs
                        if (heldCapRoute == routes::mono)
                            scale = LinearRamp::mix (1.0, scale, std::min (1.0, 2.0 * monoShare));
                    }
                    g *= heldCap.step (scale);
                }
                r.bridgeGain = LinearRamp::mix (r.bridgeGain, g, held);
                r.bandGain *= 1.0 - held;
                if (r.companionGain >= 0.0)
                    r.companionGain = g >= 0.0 ? LinearRamp::mix (r.companionGain, g, held) : -1.0;
            }
            else if (! holdBridge)
            {
                heldBridgeGain = r.bandGain == 0.0 ? r.bridgeGain : -1.0;
                heldMainGain = mainGain;
                // with a band part on a one-lane routing: the main lane's dry gain that plays the
                // power of its dry signal and band part at their gains
                heldBandMain = -1.0;
                if (r.bandGain != 0.0 && f.bandShare == 1.0 && joins && oneLane (routes.running) && mainGain >= 0.0)
                {
                    const double p =
                        mainGain * mainGain + 2.0 * mainGain * h * bridgeBands.cross (0) + h * h * bridgeBands.band (0);
                    heldBandMain = std::sqrt (std::max (p, 0.0));
                }
                heldRoute = joins && oneLane (routes.running) ? routes.running : -1;
                heldLowered = heldRoute >= 0 && heldRoute == loweredRoute;
                heldMonoShare = monoShare;
                heldWindowed = f.from > 0 && f.to > 0;
                // settings that landed at once on the way from Mono to Stereo (see stereoLevelKept):
                // the gain held above is the one on the lanes, as a hold takes it
                if (stereoLevelKept && monoShare != 0.0 && lanesPlayChannels && r.bridgeGain >= 0.0)
                {
                    trackKeptLanes (age, f.to, dL, dR, bL, bR, r);
                    const double k = keptStereoTurn (monoShare, i);
                    keptTurnPlayed = true;
                    r.scaleBridge (k);
                }
            }
            if (droppedKeptFrom > 0.0)
                letGoOfDroppedKeptLevel (r);
            if (holdBend >= 0)
                bendHold (r);
            priorBridgeGain = lastBridgeGain;
            lastBridgeGain = r.bridgeGain;
            lastBridgeShare = r.bridgeShare;
        }
        r.bypassShare = bypassRamp.step (bypass);
        r.heldGain = v.bypassedGain;
        r.hostShare = hostRamp.step (hostBypass);
        return r;
    }

    // A bridge's frame while it crossfades from a departing band (at its gains then for the
    // compressor's gain `compressorGain`) to the new one (at g): the dry gain crossfades, and both
    // bands' parts make one band part at unit gain, lifted so that the frame keeps the power the
    // two ends' outputs would share (bandFadeLift()). Returns the sum of the parts' gains.
    inline double fadeBridgeBand (const OutputFrame& v,
                                  const Transition::Frame& f,
                                  int32_t age,
                                  double compressorGain,
                                  const BridgeGains& g,
                                  FrameRamps& r,
                                  double dL,
                                  double dR,
                                  double& bL,
                                  double& bR)
    {
        const double s = f.bandShare;
        const double unit = bridgeGain (v, 1.0) - bridgeGain (v, 0.0);
        const double newGain = unit * g.band * s;
        double nL = 0.0, nR = 0.0, oldDry = 0.0, gains = newGain, oL0 = 0.0, oR0 = 0.0;
        bool banded = newGain != 0.0;
        fadeSignsCross = false;
        if (g.band != 0.0)
            transition.bandPart (f, age, nL, nR);
        bL = nL * newGain;
        bR = nR * newGain;
        for (int32_t k = 0, n = transition.departingBandCount(); k < n; ++k)
        {
            const double w = transition.departingBandWeight (k);
            const auto old = fdrBridgeGains (compressorGain, transition.departingBandGains (k));
            fadeSignsCross = fadeSignsCross || old.band * g.band < 0.0;
            oldDry += w == 1.0 ? bridgeGain (v, old.dry) : w * bridgeGain (v, old.dry);
            const double oldGain = unit * old.band * (1.0 - s) * w;
            if (oldGain != 0.0)
            {
                double oL = 0.0, oR = 0.0;
                transition.departingBandPart (k, f, age, oL, oR);
                bL += oL * oldGain;
                bR += oR * oldGain;
                oL0 += oL * unit * old.band * w;
                oR0 += oR * unit * old.band * w;
                gains += oldGain;
                banded = true;
            }
        }
        // between two one-lane routings the companion lane plays at its own gain outside the
        // bridge at both ends, and the old end on the new routing's lanes is not what the old
        // routing played (another main lane): there the power crossfades plainly, for the whole
        // fade if it began during such a routing's fade
        const auto routes = transition.routesNow();
        if (s < fadeShare) // a fade begins
        {
            fadeBetweenLanes = f.companionShare != 0.0 && oneLane (routes.running) && oneLane (routes.fadingFrom);
            bandEndsOwnControls = false;
            fadeFromResting = ! glide.moving() || glide.stageShareAt (-1) < fadeFromRestingShare;
        }
        const bool betweenLanes = fadeBetweenLanes && f.companionShare != 0.0 && oneLane (routes.running);
        const double companion = (1.0 - v.delta) * dR;
        // settings that landed at once on the way from Stereo to Mono glide their controls in
        // while the band fades: each end's level is that of its own controls
        const bool ownControls = (monoLevelKept || bandEndsOwnControls) && glide.moving() && unit != 0.0;
        FadeParts parts;
        if (ownControls)
        {
            parts = { { dL, betweenLanes ? 0.0 : dR },
                      { oL0, betweenLanes ? 0.0 : oR0 },
                      { nL * g.band, betweenLanes ? 0.0 : nR * g.band },
                      betweenLanes ? companion : 0.0 };
            endsAtOwnControls (unit, compressorGain, g, oldDry, r.bridgeGain, parts);
        }
        const bool onWait = monoLevelKept && monoLevelOnWait && waitLiftHeld && unit != 0.0;
        // settings that landed at a restart out of Stereo into a one-lane routing (on the line of
        // landingGain) glide their controls in while the band fades: the old end is weighed at the
        // controls it played at, not at the new ones, which play its band louder or quieter
        double ownL = 0.0, ownR = 0.0;
        // (once it began within a fade it goes on to the fade's end, so that the lift turns no corner)
        const bool oldAtOwn = ! monoLevelKept && unit != 0.0
                              && ((fadeOwnOn && s >= fadeShare)
                                  || (fadeFromResting && landingGain >= 0.0 && glide.moving() && f.companionShare != 0.0
                                      && routes.fadingFrom == routes::stereo && oneLane (routes.running)));
        if (oldAtOwn)
        {
            oldEndAtOwnControls (f, age, compressorGain, dL, dR, ownL, ownR);
            if (betweenLanes)
                ownR = companion;
        }
        const double lift = bandFadeLift (s,
                                          oldDry * dL + oL0,
                                          betweenLanes ? companion : oldDry * dR + oR0,
                                          r.bridgeGain * dL + nL * unit * g.band,
                                          betweenLanes ? companion : r.bridgeGain * dR + nR * unit * g.band,
                                          ! fadeBetweenLanes,
                                          ownControls ? &parts : nullptr,
                                          onWait,
                                          r.bridgeGain * dL,
                                          betweenLanes ? companion : r.bridgeGain * dR,
                                          oldAtOwn ? ownL : std::numeric_limits<double>::quiet_NaN(),
                                          ownR);
        waitLift = onWait ? lift : 1.0;
        waitLiftGain = -1.0;
        waitLiftShare = 1.0;
        r.bridgeGain = LinearRamp::mix (oldDry, r.bridgeGain, s) * lift;
        r.bandGain = banded ? 1.0 : 0.0;
        bL *= lift;
        bR *= lift;
        newBandShare = banded && gains != 0.0 ? std::clamp (newGain / gains, 0.0, 1.0) : 1.0;
        return banded ? gains * lift : 0.0;
    }
    // The bridge's frames through a band's fade, at the old band's gains (a) and the new one's (b):
    // the means of a a, a b and b b over about bandFadeSeconds since the fade began, the share the
    // last frame stood at (2: no fade), and the lift it played. A fade that begins during another
    // one starts from the lift that one reached (fadeFromLift), which the old end keeps.
    double fadeAA = 0.0, fadeAB = 0.0, fadeBB = 0.0, fadeShare = 2.0, fadePole = 0.0;
    double fadeLift = 1.0, fadeFromLift = 1.0;
    bool fadeBetweenLanes = false; // the fade began while the routing faded between one-lane ones
    static constexpr double bandFadeSeconds = 0.005, maxBandFadeLift = 2.0;
    // The gain that gives the frame at share s of the fade the power the two ends' outputs share
    // there, (1 - s) a a + s b b, rather than that of their mix, which dips where the two bands
    // play the signal in other phases. Where settings landed and the new end plays them at a
    // detection still catching up, quieter than the old end, the power moves from the old end's
    // to the new end's in dB by the fourth power of s, so that it stays near the old one's while
    // the detection catches up (unless `holdOld` is false).
    // A band fade's ends by their parts: the dry pair, the old band's and the new band's (at the
    // gains the frame gives them), the companion lane that plays alike at both ends, and the gains
    // of the dry and band parts for each end as played and at its own controls (old played, old
    // own, new played, new own; the new end's own dry gain NaN: not given).
    struct FadeParts
    {
        double dry[2] = {}, oldBand[2] = {}, newBand[2] = {}, companion = 0.0;
        double dryGain[4] = {}, bandGain[4] = {};
    };
    // Given `parts`, each end's power mid-fade is that of its parts at its own controls where
    // that is lower than as played, and the gain may also bring the frame down. Given the old end at
    // the controls it played at (ownL, ownR; NaN: not given), its power over the frame's old end
    // is the old end's scale, and the hold keeps near that power (see the code).
    double bandFadeLift (double s,
                         double aL,
                         double aR,
                         double bL,
                         double bR,
                         bool holdOld,
                         const FadeParts* parts = nullptr,
                         bool keepFrom = false,
                         double cL = 0.0,
                         double cR = 0.0,
                         double ownL = std::numeric_limits<double>::quiet_NaN(),
                         double ownR = 0.0);
    // The scales of the band fade's ends' powers at their own controls over their powers as
    // played, from the means of the parts' products at the gains each end has now, so that the
    // scales follow the controls' glide without lag.
    VNX_NOINLINE void fadeEndsAtOwnControls (const FadeParts& parts, double& fromScale, double& toScale);
    double fadeCC = 0.0;
    // the means of the parts' products through the fade: dry dry, dry old band, old band old band,
    // dry new band, new band new band, companion companion
    double fadeDD = 0.0, fadeDO = 0.0, fadeOO = 0.0, fadeDN = 0.0, fadeNN = 0.0, fadeKK = 0.0;
    double fadeOwnAA = 0.0; // the mean of a a with the old end at the controls it played at
    bool fadeOwnOn = false; // fadeOwnAA follows the fade in flight
    // the fade began before the controls' glide had left where they stood (its old end played there)
    bool fadeFromResting = false;
    static constexpr double fadeFromRestingShare = 0.01;
    // The departing bands' dry gain, weighed, at the controls of frame v and compressor gain g.
    double departingDryAt (const OutputFrame& v, double g) const;
    // The old end of a band's fade at the controls the glide started from (the frame's dry pair
    // dL, dR at age, for the compressor's gain g).
    void oldEndAtOwnControls (const Transition::Frame& f,
                              int32_t age,
                              double g,
                              double dL,
                              double dR,
                              double& aL,
                              double& aR) const;
    // A load into Mono that waits for an earlier change's crossfade (monoLevelOnWait): its gain
    // stands for the old level, so its band part at the new controls would lift the frame over it.
    // The band fade aims at the new end's dry part alone, and past the fade's end the bridge keeps
    // that aim (waitLift != 1) until its gain has come from where it stood when the new
    // detection's own gain came in (waitLiftGain; -1: not yet) to that gain (waitLiftShare: the
    // share of that way still to go).
    double waitLift = 1.0, waitLiftGain = -1.0, waitLiftShare = 1.0;
    // the settings it holds for are still the newest (a later change ends it)
    bool waitLiftHeld = false;
    void holdWaitLift (double compressorGain, FrameRamps& r, double& h, double dL, double dR, double bL, double bR);
    // The gains of the band fade's ends' parts as played (the old end's dry gain `oldDry`, the
    // new one's `newDry`; band parts at 1 and `unit`) and at the glide's starting and ending
    // controls: each end's dry part at the gain those controls give its compressor's gain, its
    // band part at their band gain. A dry mix in the controls moves the dry part apart from the
    // band part. A new end that waits for an earlier change's crossfade stands for the old level
    // at the new controls: it is not given, and the old end comes down with the band gain alone.
    VNX_NOINLINE void endsAtOwnControls (double unit,
                                         double compressorGain,
                                         const BridgeGains& g,
                                         double oldDry,
                                         double newDry,
                                         FadeParts& parts) const;
    static constexpr double minBandFadeLift = 0.5;

    // The FDR's on share at the glide's share s. A program's straight ramp switches the FDR on as
    // the share of the gain-change signal from the program with it, which the crossfade of the
    // gains (weighed by their gains at the output) and the two programs' gain changes when it
    // began give.
    inline double fdrOnShare (double s) const
    {
        if (! glide.straight || s == 0.0 || s == 1.0 || glide.changeFrom == 0.0
            || glide.from[OutputGlide::fdrOn] != 0.0)
            return s;
        const double q = glide.changeTo / glide.changeFrom * detector.changeWeight();
        return q > 0.0 && std::isfinite (q) ? s * q / ((1.0 - s) + s * q) : s;
    }
    // A straight ramp's FDR on share before the next frame, as the frames play it; -1 otherwise.
    double fdrOnNow() const
    {
        return glide.straight ? glide.value (OutputGlide::fdrOn, fdrOnShare (glide.fdrShareNow())) : -1.0;
    }
    // The frequency-dependent ratio on a processing-rate pair of the i-th frame from the next one
    // on, while the glide moves: the exponent glides, or when the amount changes sign the two
    // amounts' outputs crossfade, and the pair crossfades to the ratio's output.
    inline void glideFdr (double* left, double* right, double gain, int i)
    {
        const double s = glide.shareAt (i);
        const double on = glide.value (OutputGlide::fdrOn, fdrOnShare (s));
        if (on == 0.0)
            return;
        const double from = glide.from[OutputGlide::fdrShape], to = glide.to[OutputGlide::fdrShape];
        double l = *left, r = *right;
        if ((from < 0.0 && to > 0.0) || (from > 0.0 && to < 0.0))
        {
            crossFdrSign (&l, &r, gain, from, to, s);
        }
        else
        {
            const double shape = glide.value (OutputGlide::fdrShape, s);
            applyFdrStereo (&l, &r, gain, 1.0 - std::abs (shape), shape < 0.0);
        }
        *left = LinearRamp::mix (*left, l, on);
        *right = LinearRamp::mix (*right, r, on);
    }

    Settings current;
    // Settings that wait for a new routing's restart (see applySettings()).
    Settings deferredSettings;
    bool settingsDeferred = false;
    bool applyingDeferred = false; // while the settings that waited take effect
    bool deferredAfterFade = false; // they began to wait while the last routing's fade ran
    bool deferredReplaced = false; // other settings came while they waited
    bool deferredMoves = false; // they differ from the settings in effect
    // A new routing waits for its restart, or for the fade of the last one to end first.
    bool routeWaits() const { return transition.rerouting() || transition.routeAfterFade() >= 0; }
    // Settings that waited take effect once no routing waits; `atRestart`: at the restart they
    // waited for (the held bridge below stands for the gain played before it, not for one taken
    // while a warm-up already runs, as when the routing they waited for is dropped).
    void applyDeferredSettings (bool atRestart = false)
    {
        if (settingsDeferred && ! routeWaits())
        {
            applyingDeferred = true;
            applySettings (deferredSettings);
            applyingDeferred = false;
            const bool qualityJoined = qualityJoinedDeferred;
            qualityJoinedDeferred = false;
            // with a band no held gain stands for the old settings: the bridge's dry gain moves in
            // a straight line with the controls (see landingGain); so it does in a program's
            // straight ramp that keeps the ratio on, whose controls wait for the input that met
            // the change while the new detection primes at once (one that turns it off joins the
            // restart's crossfade as the band fades out)
            if (atRestart && settingsMoved && switching() && heldBridgeGain < 0.0 && glide.moving()
                && (! glide.straight || fdrActive))
            {
                landingCapped = landingGain < 0.0 ? glide.straight : landingCapped;
                landingGain = landingGain >= 0.0 ? landingGain : bridgeCompressorGain;
                if (quality == 3 && primeDetector && primeKeyFilters && ! externalKey)
                    quickCatchUp = true;
            }
            // not while a held bridge still lets go: it plays neither its held gain nor the one taken then
            // leaving a one-lane routing whose bridge played a band part: the bridge comes to that
            // power at one dry gain over a short ramp (the settings' moves have not gone far by its
            // end), rather than pass through the new band at the old gains and the old settings on
            // the new lanes, both quieter than either program
            if (atRestart && settingsMoved && switching() && holdsBandLevel() && holdRamp.resting (false))
            {
                if (qualityJoined)
                    transition.delayAfterWarmUp();
                heldMainGain = heldBandMain;
                heldBandIntoMono = transition.routesNow().running == routes::mono;
                heldCapRoute = heldBandIntoMono ? routes::mono : routes::stereo;
                heldDetectionPeak = 0.0;
                heldCap.startAt (1.0);
                heldCapDetection = -1.0, heldCapScale = 1.0, heldCapFrames = 0;
                holdBridge = true;
                holdRamp.resize (std::max (1, transition.rampFrames() / 4));
                holdRamp.settle (false);
                holdBend = 0;
                holdBendFrames = std::max (1, transition.rampFrames() / 40);
            }
            else if (atRestart && settingsMoved && switching() && heldBridgeGain >= 0.0 && holdRamp.resting (false))
            {
                // a Quality switch that joined the restart after the settings: its delay move
                // under the held gain would dip from the old settings' level, so the move joins
                // the fade back instead
                if (qualityJoined)
                    transition.delayAfterWarmUp();
                heldCapRoute = routes::mono;
                heldBandIntoMono = false;
                heldCap.startAt (1.0);
                holdBridge = true;
                holdRamp.resize (transition.rampFrames());
                holdRamp.settle (true);
            }
        }
    }
    bool settingsMoved = false; // the last applySettings() moved the detector or the output
    bool qualityJoinedDeferred = false; // a Quality switch was asked while settings waited
    // After a restart that brought settings which waited for it, the bridge holds the gain it
    // played the dry signal at before it, and the output then crossfades from it to the new
    // settings' output. Another switch asked for meanwhile releases it over a ramp.
    bool holdBridge = false;
    LinearRamp holdRamp;
    static constexpr double holdStartLead = 0.2; // of the short ramp, where it comes in on a curve
    double heldBridgeGain = 1.0;
    // the main lane's gain in it, and the one-lane routing whose companion joined it (-1: none)
    double heldMainGain = 1.0;
    double heldBandMain = -1.0; // a band bridge's main lane at one dry gain of its power, -1: none
    // That level stands for the old routing's, whose own steady output moves on meanwhile: into
    // Stereo the hold is scaled down towards the new settings' level (restingBandGain), by at most
    // heldCapFloor (1 dB, the band's allowance under the quieter output), which leaves room for a
    // detection that still settles from its priming (a slow attack primes it heavier than its
    // steady run, and it releases over the warm-up). At the high rates (bandsOverPlayed) it comes
    // down by at most heldCapFloorHighRates (0.8 dB): there the one gain on both lanes plays a
    // compressed lane and its companion at unity only roughly. The scale is rounded over
    // heldCapSeconds.
    static constexpr double heldCapFloor = 0.8912509381337456; // -1 dB
    static constexpr double heldCapFloorHighRates = 0.9120108393559098; // -0.8 dB
    // A hold taken without latency weighs its lanes over a window that trails the frame: where
    // the louder lane falls away it already stands up to about half a dB under the old output, so
    // it comes down by at most heldCapFloorLive (0.5 dB) there.
    static constexpr double heldCapFloorLive = 0.9440608762859234; // -0.5 dB
    static constexpr double heldCapSeconds = 0.0005;
    BridgeGainSmoother heldCap;
    // A new detection primed heavier than its steady run (a slow attack) climbs from the priming
    // over the first milliseconds of a hold into Stereo, and the new settings' level it gives
    // stands under theirs meanwhile: a hold scaled down to it by the whole of heldCapFloor fell
    // more than 1 dB under both outputs. The scale comes down no further while the detection
    // stands over heldCapClimb (5 %) above where it stood at the last of its marks heldCapSpan
    // frames (1 ms) apart; where it climbs slower (a release), holds still or falls, the scale
    // follows the new level.
    double heldCapSettling (double scale)
    {
        if (detectionGain > heldCapDetection * heldCapClimb)
            scale = std::max (scale, heldCapScale);
        if (++heldCapFrames >= heldCapSpan)
            heldCapDetection = detectionGain, heldCapFrames = 0;
        heldCapScale = scale;
        return scale;
    }
    double heldCapDetection = -1.0, heldCapScale = 1.0; // the detection's last mark, the last scale
    int32_t heldCapFrames = 0, heldCapSpan = 48;
    static constexpr double heldCapClimb = 1.05;
    // The routing into which the hold is scaled: Stereo for a band level (Mono for one held into
    // Mono, below), Mono for a plain gain.
    // Into Mono the old program's gain is no longer tracked, and where the input swells during
    // the crossfade its own output comes down while the held gain stands still; the hold comes down
    // towards the new settings' level by at most heldMonoCapFloor (0.75 dB), which leaves a
    // detection primed heavier than its steady run (a slow attack) room within the band.
    int32_t heldCapRoute = -1;
    // A band level held into Mono out of a one-lane routing stands for the old routing's output,
    // whose detection holds it down where the input swells while the held gain stands still. It
    // comes down towards the new settings' level only as far as their detection's gain has fallen
    // from its highest since the hold began, which shows the swell, by at most heldBandMonoFloor
    // (1.5 dB). That highest point counts only where the new settings' level stands within
    // heldBandMonoGate (3 dB) of the hold: a detection still releasing from its priming, heavier
    // than its steady run, stands further under it and wobbles before it rises.
    bool heldBandIntoMono = false;
    double heldDetectionPeak = 0.0;
    static constexpr double heldBandMonoFloor = 0.8413951416451951; // -1.5 dB
    static constexpr double heldBandMonoLiveFloor = 0.8912509381337456; // -1 dB, a hold taken without latency
    static constexpr double heldBandMonoGate = 0.7079457843841379; // -3 dB
    double bandHoldIntoMonoScale (double g);
    static constexpr double heldMonoCapFloor = 0.9172759353897796; // -0.75 dB
    static constexpr double heldRuleTurnLift = 1.1220184543019633; // 1 dB
    // The gain of a hold into Mono's rule at the high rates, a share monoShare of it played: the
    // one that keeps the channels' level over the window fitted to the latency where that comes
    // down, by at most heldRuleTurnCut (never over 1).
    double ruleTurnCut (double monoShare, int32_t age, int32_t delay);
    static constexpr double heldRuleTurnCut = 0.9440608762859234; // -0.5 dB
    // The one dry gain at which the bridge plays the settings in force at rest on two lanes: their
    // controls and the detection's gain, the band part folded in over the lanes' dry powers.
    double restingBandGain() const
    {
        const auto rest = restingFrame();
        const auto g = fdrBridgeGains (detectionGain, fdrActive ? 1.0 : 0.0, fdrExponent, fdrAmount < 0.0);
        const double m = bridgeGain (rest, g.dry), h = (bridgeGain (rest, 1.0) - bridgeGain (rest, 0.0)) * g.band;
        double p = 0.0, w = 0.0;
        for (int k = 0; k < 2; ++k)
        {
            p += bridgeBands.dd[k] * (m * m + 2.0 * m * h * bridgeBands.cross (k) + h * h * bridgeBands.band (k));
            w += bridgeBands.dd[k];
        }
        return w > 0.0 ? std::sqrt (std::max (p / w, 0.0)) : m;
    }
    // Settings with the ratio on that waited for a new routing's restart from a one-lane routing whose
    // bridge played a band part land under that bridge's level (neither the old settings on the new
    // lanes nor the new ones on the old lanes play): into Mono, or into Stereo when no other settings
    // replaced them in the wait. Another lane's warm-up, or settings asked after a load had begun to
    // wait, follow the bridge on rather than hold one gain through it.
    bool holdsBandLevel() const
    {
        const auto routes = transition.routesNow();
        return fdrActive && heldBridgeGain < 0.0 && heldBandMain >= 0.0 && heldRoute >= 0
               && (routes.running == routes::mono || (routes.running == routes::stereo && ! deferredReplaced))
               && routes.fadingFrom == heldRoute;
    }
    int32_t heldRoute = -1;
    double heldMonoShare = 0.0; // the share of Mono's rule in the output when the gain was taken
    // the window of the channels' power looked ahead of the frame played when the gain was taken,
    // or at the high rates (bandsOverPlayed) the window fitted to the latency reached both ends
    // (kept through the hold, so that a later move of the delay does not step the gain)
    bool heldWindowed = false;
    bool lanesPlayChannels = true; // the lanes come from two channels (not one channel's ticks)
    // The running routing's share in the i-th frame from the next one on, as the last one fades.
    static double routeFadeShare (const Transition::Routes& routes, int i)
    {
        if (routes.fadingFrom < 0)
            return 1.0;
        return (double) std::min (routes.position + 1 + i, routes.length) / (double) routes.length;
    }
    // A scale the bridge lets go of over the routing's fade, at the i-th frame from the next one on.
    static double letGoOverRouteFade (double scale, const Transition::Routes& routes, int i)
    {
        return LinearRamp::mix (scale, 1.0, LinearRamp::eased (routeFadeShare (routes, i)));
    }
    // The share of Mono's output rule in the i-th frame from the next one on, as the routing fades.
    static double monoRuleShare (const Transition::Routes& routes, int i)
    {
        const double s = routes.fadingFrom < 0 ? 1.0 : LinearRamp::eased (routeFadeShare (routes, i));
        return (routes.running == routes::mono ? s : 0.0) + (routes.fadingFrom == routes::mono ? 1.0 - s : 0.0);
    }
    // The power at unit gain over the local window of the two rules' outputs, a share m of it
    // Mono's (the left channel on both sides), the rest the channels as they are; the dip of their
    // mix is the fade's own.
    static double ruleLevel (double m, const LocalPower& p) { return (1.0 - m) * (p.ll + p.rr) + m * 2.0 * p.ll; }
    // The same while the output fades between Mono's rule and the channels as they are, a share m of
    // it Mono's: the left side plays the left lane, the right one the mix of the two lanes.
    static double monoFadeLevel (double m, const LocalPower& p)
    {
        return p.ll + m * m * p.ll + (1.0 - m) * (1.0 - m) * p.rr + 2.0 * m * (1.0 - m) * p.lr;
    }
    // The gain that keeps the level of a share `kept` of Mono's rule where the output plays a share
    // `played` of it (1 where either level is nothing).
    static double ruleTurnGain (double kept, double played, const LocalPower& p)
    {
        return levelGain (ruleLevel (played, p), ruleLevel (kept, p));
    }
    // The same where the output plays a share `played` of Mono's rule through the routing's fade
    // (between its ends the right side plays the mix of the two lanes, which dips where they part).
    static double ruleFadeGain (double kept, double played, const LocalPower& p)
    {
        return levelGain (monoFadeLevel (played, p), ruleLevel (kept, p));
    }
    // A power a + b of this frame folded into the running one x, with pole q.
    static void trackPower (double& x, double a, double b, double q) { x = a + b + q * (x - a - b); }
    // The gain that takes power `from` to power `to` (1 where either is nothing).
    static double levelGain (double from, double to) { return from > 0.0 && to > 0.0 ? std::sqrt (to / from) : 1.0; }

    void designFdr();
    void applyFdrStereo (double* left, double* right, double gain, double exponent, bool negativeAmount)
    {
        applyFdrBand (fdrSections.data(), fdrSectionCount, left, right, gain, exponent, negativeAmount);
    }
    static void applyFdrBand (StereoBiquadSection* sections,
                              int32_t count,
                              double* left,
                              double* right,
                              double gain,
                              double exponent,
                              bool negativeAmount);
    // The band's outputs under the shapes from and to (glide.fdrShape's form), crossfaded by share.
    void crossFdrSign (double* left, double* right, double gain, double from, double to, double share);
    // The same on the given sections.
    static void crossFdrShapes (StereoBiquadSection* sections,
                                int32_t count,
                                double* left,
                                double* right,
                                double gain,
                                double from,
                                double to,
                                double share);
    // The bands the FDR had before changes of its band, with their own states, the share of the
    // ratio's output and its shapes then, and their weights (summing to 1); they play while
    // glide.bandMoving(). A band changed during such a fade joins them at its share then.
    struct DepartingFdr
    {
        std::array<StereoBiquadSection, 3> sections;
        int32_t count = 1;
        FdrShapes shapes;
        double weight = 1.0;
    };
    std::array<DepartingFdr, Transition::departingSize> departingFdr;
    int32_t departingFdrCount = 0;
    // The band in force joins the departing ones, the FDR's and the bridge's.
    void departFdrBand();
    // The old band's output crossfaded to the new one's, on a processing-rate pair of the i-th
    // frame from the next one on.
    void fadeFdrBand (double* left, double* right, double gain, int i);
    // The band's inputs of the last processing samples, kept while the FDR or the glide runs since
    // the FDR was switched on: a new band runs over them and starts where a steady run of it stands.
    struct FdrInputs
    {
        static constexpr int32_t size = 16384;
        double left[size], right[size];
    };
    std::unique_ptr<FdrInputs> fdrInputs;
    int32_t fdrInputNext = 0, fdrInputCount = 0;
    inline void keepFdrInput (double left, double right)
    {
        fdrInputs->left[fdrInputNext] = left;
        fdrInputs->right[fdrInputNext] = right;
        fdrInputNext = (fdrInputNext + 1) & (FdrInputs::size - 1);
        fdrInputCount += fdrInputCount < FdrInputs::size ? 1 : 0;
    }
    // m inputs at once; right null: zeros.
    void keepFdrInputs (const double* left, const double* right, int m);
    // The band as designed, run from rest over the kept inputs until it has settled.
    void settleFdrBand();
    // The FDR as set, or gliding, on one processing-rate sample of the i-th frame from the next one
    // on, its input kept.
    inline void applyFdrStereoAt (double* left, double* right, double gain, int i)
    {
        if (fdrActive || glide.moving())
            keepFdrInput (*left, *right);
        runFdrAt (left, right, gain, i);
    }
    // The same, the input kept by the caller; a frame at the glide's end takes the exponent as set,
    // which the glide's shape holds rounded.
    inline void runFdrAt (double* left, double* right, double gain, int i)
    {
        if (glide.bandMoving())
            fadeFdrBand (left, right, gain, i);
        else
            applyFdrGlidingAt (left, right, gain, i);
    }
    inline void applyFdrGlidingAt (double* left, double* right, double gain, int i)
    {
        if (glide.moving() && glide.shareAt (i) < 1.0)
            glideFdr (left, right, gain, i);
        else if (fdrActive)
            applyFdrStereo (left, right, gain, fdrExponent, fdrAmount < 0.0);
    }

    void updateGainComputer();
    void applyEach (const Settings& s);
    // Settings that wait for the routing asked for (see applySettings()).
    bool waitsForRoute (const Settings& s) const;
    double movedRatio() const;
    void applyFdrMonoAt (double& w, double gain, int i)
    {
        double unused = 0.0;
        applyFdrStereoAt (&w, &unused, gain, i);
    }
    void runFdrMonoAt (double& w, double gain, int i)
    {
        double unused = 0.0;
        runFdrAt (&w, &unused, gain, i);
    }
    void outputStereo (double dL, double dR, double wL, double wR, double* left, double* right);
    // i: the frame's place from the next frame on (the block path's frames of one segment)
    void outputMono (double d, double w, double* sample, double* companion, int i);
    void updateMeters (double peakGain, double rmsGain, double peakLevel, double rmsLevel);
    // The meters (and while switching the bridge) from the detector's last frame.
    void updateMetersFromDetector (bool lagged);
    void trackBridgeFromDetector (const double* gains, int perFrame);
    // The gain-change signal of a processing-rate frame under gain g, after the lookahead.
    void gainChangeStereo (double* left, double* right, double g);

    // Scratch of the block path, one processing-rate block per signal.
    struct BlockBuffers
    {
        static constexpr int n = 2 * maxBlockFrames;
        alignas (32) double xl[n], xr[n]; // main at the processing rate
        alignas (32) double kl[n], kr[n]; // key at the processing rate, then the detector's input
        alignas (32) double g[n]; // detector gains
        alignas (32) double wl[n], wr[n]; // gain-change signal at the processing rate
        alignas (32) double dl[maxBlockFrames], dr[maxBlockFrames];
        alignas (32) double hl[maxBlockFrames], hr[maxBlockFrames]; // gain-change signal at the host rate
        alignas (32) double ml[maxBlockFrames], mr[maxBlockFrames]; // mixed signal
        // the history's keys before the key path, primed after a new routing (processing rate)
        static constexpr int primed = 2 * std::max (Transition::historySize, Transition::keyHistorySize) + n;
        alignas (32) double primeLeft[primed], primeRight[primed];
        // a lagging detector's run over one block: gains and each frame's levels
        static constexpr int lagged = lagRunsMost * n;
        alignas (32) double lagGains[lagged];
        double lagPeakPath[lagged], lagRmsPath[lagged], lagPeakLevel[lagged], lagRmsLevel[lagged];
    };
    void outputStereoBlock (const double* dl,
                            const double* dr,
                            const double* wl,
                            const double* wr,
                            double* left,
                            double* right,
                            int n);
    void loudnessBlock (const double* dl, const double* dr, const double* ml, const double* mr, int n);
    void stereoSegment (double* left, double* right, const double* keyLeft, const double* keyRight, int n);
    void monoSegment (double* sample,
                      double* companion,
                      const double* key,
                      const double* keyOther,
                      int n,
                      bool chainCompanion);
    std::unique_ptr<BlockBuffers> blockBuffers;
    KernelSet kernelSetInUse = FirKernels::best();
    const FirKernels* kernels = &FirKernels::of (kernelSetInUse);
    void allocateBlockBuffers();
    void upMainStereo (const double* left, const double* right, int n);
    void upKeyStereo (const double* keyLeft, const double* keyRight, int n);
    // One channel through an up-sampler of the quality in use: n frames in, 2 n samples out.
    void upMono (PolyphaseResampler& eco, HalfbandResampler& halfband, const double* x, double* out, int n);
    void upMainMono (const double* sample, int n);
    void upKeyMono (const double* key, int n);

    // Down steps in a row whose inputs were all exactly zero, per down-sampler. Once they cover
    // its history its sum is +0 and is not computed.
    static constexpr int32_t zeroRunFull = 1 << 20;
    int32_t mainDownZeroRun = 0, monoDownZeroRun = 0, ecoDownLeftZeroRun = 0, ecoDownRightZeroRun = 0;
    static inline void countZeros (int32_t& run, bool zero) { run = zero ? std::min (run + 1, zeroRunFull) : 0; }
};

} // namespace vnx::engine
