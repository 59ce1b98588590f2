#pragma once

#include "engine/BridgeLevel.h"
#include "engine/FilterSections.h"
#include "engine/FirKernels.h"
#include "engine/LevelDetector.h"
#include "engine/Resamplers.h"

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

// Two-channel delay of a fixed number of steps.
struct DelayRing
{
    explicit DelayRing (int32_t steps);

    int32_t length;
    std::vector<double> left, right;
    int32_t capacity;
    int64_t index = 0;

    void clear();
    // Stores (a, b) and returns through them the pair stored length steps earlier.
    inline void step (double& a, double& b)
    {
        const double ra = left[(size_t) index], rb = right[(size_t) index];
        left[(size_t) index] = a;
        right[(size_t) index] = b;
        if (++index == length)
            index = 0;
        a = ra;
        b = rb;
    }
};

// The host-rate input of the last frames, both lanes: the dry signal at any latency while a
// quality switch changes it.
struct DryHistory
{
    static constexpr int32_t size = 256; // above the longest latency plus a block
    std::array<double, size> left {}, right {};
    int32_t newest = 0;

    void clear();
    inline void push (double a, double b)
    {
        newest = (newest + 1) & (size - 1);
        left[(size_t) newest] = a;
        right[(size_t) newest] = b;
    }
    // The frame pushed age pushes before the newest one.
    inline double leftAt (int32_t age) const { return left[(size_t) ((newest - age) & (size - 1))]; }
    inline double rightAt (int32_t age) const { return right[(size_t) ((newest - age) & (size - 1))]; }
};

// A linear crossfade from the processed output (position 0) to a bypassed one (position length),
// one step per host frame towards its target.
struct BypassRamp
{
    int32_t length = 1;
    int32_t position = 0;

    bool resting (bool target) const { return position == (target ? length : 0); }
    void settle (bool target) { position = target ? length : 0; }
    // A new length; a ramp at its end stays there.
    void resize (int32_t frames)
    {
        position = position == length ? frames : std::min (position, frames);
        length = frames;
    }
    // Steps one frame and returns the bypassed share, exactly 0 and 1 at the ends.
    inline double step (bool target)
    {
        if (target ? position < length : position > 0)
            position += target ? 1 : -1;
        return position == length ? 1.0 : (double) position / (double) length;
    }
    static inline double mix (double processed, double bypassed, double share)
    {
        if (share == 0.0)
            return processed;
        if (share == 1.0)
            return bypassed;
        return processed * (1.0 - share) + bypassed * share;
    }
};

// The output's controls as numbers that move smoothly: the gains, and for each switch between two
// outputs (Dry Wet mode, delta listening, the frequency-dependent ratio) the share of the second.
// When a target changes every control moves on in a straight line from where the last frame left
// it, all along one ramp counted in host frames.
struct OutputGlide
{
    enum Control
    {
        makeup,
        outGain,
        dryMix,
        dryWet,
        bypassedGain,
        wetMode,
        delta,
        fdrOn,
        fdrShape, // the FDR's exponent e as (1 - e), negative for a negative amount
        count
    };
    using Values = std::array<double, count>;

    Values from {}, to {};
    BypassRamp ramp; // at its end once every control stands on its target

    bool moving() const { return ramp.position < ramp.length; }
    // The share of the targets in the i-th frame from the next one on, exactly 1 at the end.
    inline double shareAt (int i) const
    {
        const int32_t p = std::min (ramp.position + 1 + i, ramp.length);
        return p == ramp.length ? 1.0 : (double) p / (double) ramp.length;
    }
    inline double value (int k, double share) const
    {
        return from[(size_t) k] == to[(size_t) k] ? to[(size_t) k]
                                                  : BypassRamp::mix (from[(size_t) k], to[(size_t) k], share);
    }
    void advance (int frames) { ramp.position = std::min (ramp.position + frames, ramp.length); }
    void land (const Values& targets)
    {
        from = to = targets;
        ramp.settle (true);
    }
    // A control whose output plays no part takes its target at once.
    void jump (int k, double target) { from[(size_t) k] = to[(size_t) k] = target; }
    void retarget (const Values& targets)
    {
        if (targets == to)
            return;
        const double s = ramp.position == ramp.length ? 1.0 : (double) ramp.position / (double) ramp.length;
        for (int k = 0; k < count; ++k)
            from[(size_t) k] = value (k, s);
        to = targets;
        ramp.position = 0;
    }
};

// One-pole smoother with separate attack and release coefficient sets.
struct MeterSmoother
{
    double attackB0 = 1.0, attackB1 = 0.0, attackA1 = 0.0;
    double x1 = 0.0, y1 = 0.0;
    double releaseB0 = 1.0, releaseB1 = 0.0, releaseA1 = 0.0;
    double value = 0.0;
    double timeScale = 1.0;

    void design (double sampleRate);
    void rest (double r);
    // attackWhenFalling: the attack set is used while the input falls below the value
    inline void update (double x, bool attackWhenFalling)
    {
        const bool attack = attackWhenFalling ? value > x : x > value;
        const double y =
            attack ? attackB0 * x + attackB1 * x1 + attackA1 * y1 : releaseB0 * x + releaseB1 * x1 + releaseA1 * y1;
        x1 = x;
        y1 = y;
        value = y;
    }
};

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
    void processBlockMono (double* sample, double* companion, const double* key, int n, bool chainCompanion);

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
    bool switchingQuality() const { return switching(); }
    double hostSampleRate() const { return hostRate; }
    double processingSampleRate() const { return processingRate; }

    // ---- settings
    // Applies every control that differs from settings(), through the setters below in the order
    // of the fields (an unchanged control is not applied again). Allocates and locks nothing.
    void applySettings (const Settings& s);
    // The controls as the setters and applySettings() last set them.
    const Settings& settings() const { return current; }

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
    // listening, the gain change), moved inside or outside the frequency-dependent ratio's band as
    // the ratio moves the processed output's, where the output's glide stands. Then the chain restarts on the new quality and runs under the
    // bridge until it has filled, and the output crossfades back. The dry signal crossfades from the
    // old latency to the new one while bridged. Every ramp takes bypassRampSeconds.
    bool setQuality (int32_t q);
    // The quality the next prepare() designs for; drops a switch under way.
    void chooseQuality (int32_t q)
    {
        quality = q;
        pendingQuality = -1;
    }
    // Restarts the chain on the running quality, for a caller that hands it other signals from
    // the restart on (another routing of its channels). False when that happens at once, right
    // after a reset: the caller reroutes now. Otherwise the output crossfades to the bridge, which
    // then plays the mono ticks' companion at the main lane's gain too, so that both lanes carry
    // the dry signal at one gain; the chain restarts between two frames once bridged, and the
    // caller reroutes from that frame on: framesBeforeRestart() frames after the call or a later
    // block, when restartPending() turns false. The caller remaps the dry history to its new
    // lanes there (remapDryHistory()). The output crossfades back once the chain has filled.
    bool requestRestart();
    // Drops a restart that has not run yet; the ramp returns unless a quality switch goes on.
    void cancelRestart();
    bool restartPending() const { return restartRequested; }
    // Frames the chain runs before a pending restart (a large number without one).
    int framesBeforeRestart() const;
    // Every pair (a, b) of the dry history becomes (aa a + ab b, ba a + bb b).
    void remapDryHistory (double aa, double ab, double ba, double bb);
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
    void setKeyStereoDiff (double amount) { keyStereoDiff = current.keyStereoDiff = amount; }
    void setDelta (bool on)
    {
        delta = current.delta = on;
        glideToSettings();
    }
    void setExternalKey (bool on) { externalKey = current.externalKey = on; }
    void setSidechainMono (bool on) { sidechainMono = current.sidechainMono = on; }

private:
    friend struct EngineTestAccess; // tests only

    // ---- state
    LevelDetector detector;
    ShelfCascade keyMidFilter;
    ShelfCascade keySideFilter;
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
    double keyHPFrequency = 30.0;
    double keyHPSlopeGain = 3.0;
    double keyStereoDiff = 0.0;
    double keyBalanceLeft = 1.0;
    double keyBalanceRight = 1.0;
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
    BypassRamp bypassRamp, hostRamp;
    double bypassedGain = 1.0;
    bool hostRampSettles = true; // the next setHostBypass() switches at once

    // The quality switch: the chain restarts on pendingQuality once qualityRamp rests at the bridge
    // and the dry delay is not moving, then stays bridged for warmUpLeft frames. The bridge's gain
    // follows the detector's gain frame by frame (trackBridgeGain()).
    DryHistory dryHistory;
    int32_t pendingQuality = -1;
    bool restartRequested = false; // a restart on the running quality
    // The switch's bridge plays the mono ticks' companion at its gain too; the companion joins it
    // over companionRamp when that is asked for during a switch.
    bool bridgesCompanion = false;
    BypassRamp companionRamp;
    int32_t warmUpLeft = 0;
    BypassRamp qualityRamp;
    double bridgeCompressorGain = 1.0; // the compressor's linear gain for the frame being bridged
    // From a restart on the bridge's gain stays at or below the gain it had there: the restarted
    // key path refills from silence, and the detector's gain rises meanwhile.
    double bridgeGainCeiling = 1.0;
    bool bridgeRestarted = false;
    // The dry history's part in the FDR's band, while a switch runs.
    BridgeBand<DryHistory::size> bridgeBand;
    BridgeGainSmoother bridgeSmoother;
    int32_t dryDelay = 0, dryDelayTarget = 0; // the dry signal crossfades from one to the other
    BypassRamp delayRamp;
    bool switchesAtOnce = true; // nothing processed since the last reset

    struct SwitchFrame
    {
        double bridgeShare = 0.0, delayShare = 0.0, companionShare = 0.0;
        int32_t from = 0, to = 0;
    };
    int32_t targetQuality() const { return pendingQuality >= 0 ? pendingQuality : quality; }
    int32_t latencyOf (int32_t q) const;
    bool restartAsked() const { return pendingQuality >= 0 || restartRequested; }
    bool switching() const
    {
        return restartAsked() || warmUpLeft > 0 || qualityRamp.position > 0 || dryDelay != dryDelayTarget;
    }
    bool restartDue() const
    {
        return restartAsked() && qualityRamp.position == qualityRamp.length && dryDelay == dryDelayTarget
               && companionRamp.resting (bridgesCompanion);
    }
    void restartOnPendingQuality();
    // After a restart that cleared the key path: its up-sampler (and its filters, when they were
    // cleared too) run over the dry history before the next frame, so that the detector finds the
    // signal going on rather than silence while the path refills (the history holds the new
    // lanes by then).
    bool primeKeyPath = false, primeKeyFilters = false;
    void primeKeyPathFromHistory (bool mono);
    inline void primeIfRestarted (bool mono)
    {
        if (primeKeyPath)
            primeKeyPathFromHistory (mono);
    }
    // Clears the Eco resamplers or the double-precision ones, with their down-samplers' zero runs.
    void resetResamplers (bool eco);
    // After a tick or a block segment: a restart that has come due runs before the next frame.
    inline void finishFrame()
    {
        switchesAtOnce = false;
        if (restartDue())
            restartOnPendingQuality();
    }
    // One frame of the switch's ramps.
    inline SwitchFrame stepSwitch()
    {
        SwitchFrame f;
        f.from = dryDelay;
        f.to = dryDelayTarget;
        f.bridgeShare = qualityRamp.step (restartAsked() || warmUpLeft > 0);
        f.companionShare = companionRamp.step (bridgesCompanion);
        if (! restartAsked() && warmUpLeft > 0)
            --warmUpLeft;
        if (dryDelay != dryDelayTarget)
        {
            f.delayShare = delayRamp.step (true);
            if (delayRamp.position == delayRamp.length)
            {
                dryDelay = dryDelayTarget;
                delayRamp.settle (false);
            }
        }
        return f;
    }
    // The dry pair of a switch frame, age frames before the history's newest one.
    inline void switchDry (const SwitchFrame& f, int32_t age, double& a, double& b) const
    {
        a = BypassRamp::mix (dryHistory.leftAt (age + f.from), dryHistory.leftAt (age + f.to), f.delayShare);
        b = BypassRamp::mix (dryHistory.rightAt (age + f.from), dryHistory.rightAt (age + f.to), f.delayShare);
    }
    // The same for the dry signal's part in the FDR's band.
    inline void switchBand (const SwitchFrame& f, int32_t age, double& a, double& b) const
    {
        a = BypassRamp::mix (bridgeBand.leftAt (age + f.from), bridgeBand.leftAt (age + f.to), f.delayShare);
        b = BypassRamp::mix (bridgeBand.rightAt (age + f.from), bridgeBand.rightAt (age + f.to), f.delayShare);
    }
    // What the dry signal is multiplied by to bridge the switch: the output stage's gain for a
    // signal compressed by g.
    double bridgeGain (double g) const
    {
        if (delta)
            return outGain * makeupGain * (g - 1.0);
        return outGain * (dryMixMode == 0 ? g * makeupGain + dryMixGain : g * (1.0 - dryWet) * makeupGain + dryWet);
    }
    // While a switch runs, before each frame's output: the compressor's gain for the frame from
    // the detector's smoothed path gains (the deeper one), so that the bridge follows the gain in
    // force, rounded by bridgeSmoother; the FDR moves it in bridgeFdr().
    inline void trackBridgeGain (double peakGainDb, double rmsGainDb)
    {
        const double g = std::exp (std::min (peakGainDb, rmsGainDb) * dbToGainFactor);
        bridgeCompressorGain = bridgeSmoother.step (bridgeRestarted ? std::min (g, bridgeGainCeiling) : g);
    }
    // The bridge's gains of the i-th frame from the next one on: the FDR where its glide stands
    // moves the compressor's gain inside or outside its band.
    inline BridgeGains bridgeFdr (bool gliding, int i) const
    {
        const double s = gliding ? glide.shareAt (i) : 1.0;
        if (s == 1.0) // the exponent as set, which the glide's shape holds rounded
            return fdrBridgeGains (bridgeCompressorGain, fdrActive ? 1.0 : 0.0, fdrExponent, fdrAmount < 0.0);
        const double shape = glide.value (OutputGlide::fdrShape, s);
        return fdrBridgeGains (
            bridgeCompressorGain, glide.value (OutputGlide::fdrOn, s), 1.0 - std::abs (shape), shape < 0.0);
    }
    // A switch's first frame: the band part from the history so far.
    void startBridge()
    {
        bridgeRestarted = false;
        bridgeSmoother.start();
        bridgeBand.restart (dryHistory);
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
    // A gliding frame's controls, the i-th from the next frame on.
    struct OutputFrame
    {
        double makeup, outGain, dryMix, dryWet, bypassedGain, wetMode, delta;
    };
    inline OutputFrame glideFrame (int i) const
    {
        const double s = glide.shareAt (i);
        return { glide.value (OutputGlide::makeup, s),       glide.value (OutputGlide::outGain, s),
                 glide.value (OutputGlide::dryMix, s),       glide.value (OutputGlide::dryWet, s),
                 glide.value (OutputGlide::bypassedGain, s), glide.value (OutputGlide::wetMode, s),
                 glide.value (OutputGlide::delta, s) };
    }
    // A gliding frame's mix of the compressed sample c and the dry one d, stereo form: the Dry Mix
    // mix crossfaded to the Dry Wet one.
    static inline double glideMix (const OutputFrame& v, double c, double d)
    {
        const double dryMixed = c * v.makeup + v.dryMix * d;
        if (v.wetMode == 0.0)
            return dryMixed;
        const double wet = (1.0 - v.dryWet) * v.makeup;
        return BypassRamp::mix (dryMixed, c * wet + v.dryWet * d, v.wetMode);
    }
    // A gliding frame's processed output, stereo form: the mix crossfaded to the delta output.
    static inline double glideOutput (const OutputFrame& v, double m, double w)
    {
        const double processed = m * v.outGain;
        if (v.delta == 0.0)
            return processed;
        return BypassRamp::mix (processed, w * (v.outGain * v.makeup), v.delta);
    }
    // bridgeGain() for a gliding frame: the gains where the glide stands.
    static double bridgeGain (const OutputFrame& v, double g) { return glideOutput (v, glideMix (v, g, 1.0), g - 1.0); }
    // The gains of a bridged frame, the i-th from the next one on: of the dry signal and of its
    // part in the FDR's band.
    struct BridgeFrame
    {
        double dry, band;
    };
    inline BridgeFrame bridgeFrame (bool gliding, const OutputFrame& v, int i) const
    {
        const auto f = bridgeFdr (gliding, i);
        const double dry = gliding ? bridgeGain (v, f.dry) : bridgeGain (f.dry);
        if (f.band == 0.0)
            return { dry, 0.0 };
        const double slope = gliding ? bridgeGain (v, 1.0) - bridgeGain (v, 0.0) : bridgeGain (1.0) - bridgeGain (0.0);
        return { dry, slope * f.band };
    }
    // The bridge's output for a dry sample and its band part.
    static inline double bridgeOutput (double dry, double band, double dryGain, double bandGain)
    {
        return bandGain == 0.0 ? dry * dryGain : dry * dryGain + band * bandGain;
    }
    // The frequency-dependent ratio on a processing-rate pair of the i-th frame from the next one
    // on, while the glide moves: the exponent glides (through 1, where the ratio changes nothing,
    // when the amount changes sign) and the pair crossfades to the ratio's output.
    inline void glideFdr (double* left, double* right, double gain, int i)
    {
        const double s = glide.shareAt (i);
        const double on = glide.value (OutputGlide::fdrOn, s);
        if (on == 0.0)
            return;
        const double shape = glide.value (OutputGlide::fdrShape, s);
        double l = *left, r = *right;
        applyFdrStereo (&l, &r, gain, 1.0 - std::abs (shape), shape < 0.0);
        *left = BypassRamp::mix (*left, l, on);
        *right = BypassRamp::mix (*right, r, on);
    }

    Settings current;

    void designFdr();
    void applyFdrStereo (double* left, double* right, double gain, double exponent, bool negativeAmount);
    // The FDR as set, or gliding, on one processing-rate sample of the i-th frame from the next one
    // on; a frame at the glide's end takes the exponent as set, which the glide's shape holds rounded.
    inline void applyFdrStereoAt (double* left, double* right, double gain, int i)
    {
        if (glide.moving() && glide.shareAt (i) < 1.0)
            glideFdr (left, right, gain, i);
        else if (fdrActive)
            applyFdrStereo (left, right, gain, fdrExponent, fdrAmount < 0.0);
    }

    void updateGainComputer();
    void designKeyFilters();
    double movedRatio() const;
    void applyFdrMonoAt (double& w, double gain, int i)
    {
        double unused = 0.0;
        applyFdrStereoAt (&w, &unused, gain, i);
    }
    void outputStereo (double dL, double dR, double wL, double wR, double* left, double* right);
    // i: the frame's place from the next frame on (the block path's frames of one segment)
    void outputMono (double d, double w, double* sample, double* companion, int i);
    void updateMeters (double peakGain, double rmsGain, double peakLevel, double rmsLevel);
    void updateMetersFromDetector();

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
    void monoSegment (double* sample, double* companion, const double* key, int n, bool chainCompanion);
    std::unique_ptr<BlockBuffers> blockBuffers;
    KernelSet kernelSetInUse = FirKernels::best();
    const FirKernels* kernels = &FirKernels::of (kernelSetInUse);
    void allocateBlockBuffers();

    // Down steps in a row whose inputs were all exactly zero, per down-sampler. Once they cover
    // its history its sum is +0 and is not computed.
    static constexpr int32_t zeroRunFull = 1 << 20;
    int32_t mainDownZeroRun = 0, monoDownZeroRun = 0, ecoDownLeftZeroRun = 0, ecoDownRightZeroRun = 0;
    static inline void countZeros (int32_t& run, bool zero) { run = zero ? std::min (run + 1, zeroRunFull) : 0; }
};

} // namespace vnx::engine
