#pragma once

#include "engine/Check.h"
#include "engine/FilterSections.h"
#include "engine/FirKernels.h"
#include "engine/KeyPath.h"
#include "engine/Resamplers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace vnx::engine
{

// Interpolation kernels (linear phase, tap 0 is 0, symmetric about tap 8 L).
extern const std::array<double, 32> kernel2x;
extern const std::array<double, 64> kernel4x;
extern const std::array<double, 128> kernel8x;

// Coefficients of the quadrature network, branch A then branch B.
extern const double quadratureCoefficientsA[4];
extern const double quadratureCoefficientsB[4];

// Eco key interpolator, single precision, polyphase even/odd taps of kernel2x.
struct FloatFirInterpolator
{
    float fillValue = 0.0f;
    uint32_t ringLength = 32;
    uint32_t tapsPerBranch = 16;
    AlignedBlock<float> evenTaps;
    AlignedBlock<float> oddTaps;
    AlignedBlock<float> ringLeft;
    AlignedBlock<float> ringRight;
    uint32_t position = 0;

    void init (const double* kernel);
    void reset();

    // One key, two sub-samples out.
    inline void processMono (double x, double* out, DotProductFloat dot = dotProductFloat)
    {
        processMonoBlock (&x, 1, out, dot);
    }

    // out: two (left, right) frames
    inline void processStereo (double left, double right, double* out, DotProductFloat dot = dotProductFloat)
    {
        double subL[2], subR[2];
        processStereoBlock (&left, &right, 1, subL, subR, dot);
        out[0] = subL[0];
        out[1] = subR[0];
        out[2] = subL[1];
        out[3] = subR[1];
    }

    // m keys: processStereo on each, its two frames split into subL and subR (two each).
    inline void processStereoBlock (const double* left,
                                    const double* right,
                                    int m,
                                    double* subL,
                                    double* subR,
                                    DotProductFloat dot)
    {
        float* const rl = ringLeft.data();
        float* const rr = ringRight.data();
        const float* const even = evenTaps.data();
        const float* const odd = oddTaps.data();
        const uint32_t taps = tapsPerBranch;
        uint32_t p = position;
        for (int j = 0; j < m; ++j)
        {
            const float vl = 2.0f * (float) left[j];
            const float vr = 2.0f * (float) right[j];
            rl[p] = vl;
            rl[p + taps] = vl;
            rr[p] = vr;
            rr[p + taps] = vr;
            subL[2 * j] = (double) dot (rl + p, even, taps);
            subR[2 * j] = (double) dot (rr + p, even, taps);
            subL[2 * j + 1] = (double) dot (rl + p, odd, taps);
            subR[2 * j + 1] = (double) dot (rr + p, odd, taps);
            p = p == 0 ? taps - 1 : p - 1;
        }
        position = p;
    }
    // m keys: processMono on each, two sub-samples each.
    inline void processMonoBlock (const double* keys, int m, double* sub, DotProductFloat dot)
    {
        float* const r = ringLeft.data();
        const float* const even = evenTaps.data();
        const float* const odd = oddTaps.data();
        const uint32_t taps = tapsPerBranch;
        uint32_t p = position;
        for (int j = 0; j < m; ++j)
        {
            const float v = 2.0f * (float) keys[j];
            r[p] = v;
            r[p + taps] = v;
            sub[2 * j] = (double) dot (r + p, even, taps);
            sub[2 * j + 1] = (double) dot (r + p, odd, taps);
            p = p == 0 ? taps - 1 : p - 1;
        }
        position = p;
    }
};

// Eco gain decimator: kernel2x over a doubled ring of gains.
struct RingFirFilter
{
    double fillValue = 1.0;
    uint32_t tapCount = 32;
    uint32_t ringLength = 64;
    AlignedBlock<double> kernel;
    AlignedBlock<double> ring;
    uint32_t position = 0;

    void init (const double* taps);
    void reset();

    // known: the sum, when the caller knows it (the same window as before)
    inline double process (double gain0, double gain1, const double* known = nullptr, DotProduct dot = dotProduct)
    {
        double* r = ring.data();
        r[position] = gain0;
        r[position + tapCount] = gain0;
        const double out = known != nullptr ? *known : dot (r + position, kernel.data(), tapCount);
        const uint32_t q = position == 0 ? tapCount - 1 : position - 1;
        r[q] = gain1;
        r[q + tapCount] = gain1;
        position = q - 1;
        return out;
    }
};

// One-pole smoother driven by a cutoff, with the cutoff its coefficients were made for.
struct CutoffSmoother
{
    OnePoleSection section { 1.0, 0.0, 0.0, 0.0, 0.0 };
    double cutoff = 0.0;

    inline double process (double x, double f)
    {
        if (f != cutoff)
        {
            cutoff = f;
            if (f >= 0.5)
            {
                section.b0 = 1.0;
                section.b1 = 0.0;
                section.a1 = 0.0;
            }
            else
            {
                const double k = std::tan (pi * f);
                section.b0 = section.b1 = k / (k + 1.0);
                section.a1 = (1.0 - k) / (1.0 + k);
            }
        }
        return section.process (x);
    }
    // Continues from a value where another smoother stands.
    void takeOver (double value) { section.x1 = section.y1 = value; }
};

// First-order split section with states for two key channels.
struct BandSplitSection
{
    double b0 = 0.0, b1 = 0.0, a1 = 0.0;
    double x1[2] = { 0.0, 0.0 };
    double y1[2] = { 0.0, 0.0 };

    inline double process (double x, int ch)
    {
        const double y = b0 * x + b1 * x1[ch] + a1 * y1[ch];
        x1[ch] = x;
        y1[ch] = y;
        return y;
    }
    void clearState() { x1[0] = x1[1] = y1[0] = y1[1] = 0.0; }
};

// The detector's settings, one list: type, name, initial value, and what the setting shapes (the
// key's way to the detector, the levels measured on the key, or only the gains computed from the
// levels). Parameter application writes them; every instance runs on its own copy, and a change
// of any of them crossfades the detector's gains (a new setting is one more line here and its use).
#define VNX_DETECTOR_SETTINGS(X)                                                               \
    X (double, peakCrest, 0.0, gains) /* Peak Crest, dB */                                     \
    X (double, attackTime, 17.37177927613007, gains) /* Attack, ms / 1.151292546497023 */      \
    X (double, releasePeakTime, 17.37177927613007, gains) /* Release Peak, same units */       \
    X (double, releaseRmsTime, 34.74355855226014, gains) /* Release RMS, same units */         \
    X (int32_t, inertiaMode, 0, gains) /* 0 Off, 1 Inertia, 2 Inv Inertia */                   \
    X (double, kneeStart, 0.0, gains) /* threshold minus knee, dB */                           \
    X (double, gainSlope, 0.5, gains) /* output slope above the knee minus 1 */                \
    X (double, knee, 0.0, gains) /* Soft Knee: half-width, dB */                               \
    X (double, limitKnee, 0.0, gains) /* max(min(knee, maxGainReduction), 0.05) */             \
    X (double, maxGainReduction, 60.0, gains) /* Max GR, dB */                                 \
    X (bool, maxGainReductionOn, false, gains) /* Max GR Enabled */                            \
    X (bool, yinActive, false, levels) /* key conditioning */                                  \
    X (bool, yangActive, false, levels)                                                        \
    X (bool, stereoLinkAdvanced, false, levels) /* the stereo key's core: the advanced link */ \
    X (double, keyHighPassFrequency, 30.0, key) /* SC HP Freq, Hz */                           \
    X (double, keyHighPassSlopeGain, 3.0, key) /* SC HP Slope: gain per octave, 1 is flat */   \
    X (double, keyStereoDiff, 0.0, key) /* SC Stereo Diff: the side signal's share, 0..1 */    \
    X (double, keyBalanceLeft, 1.0, key) /* SC Stereo Bal: the key channels' gains */          \
    X (double, keyBalanceRight, 1.0, key)

struct DetectorSettings
{
    // What a setting shapes, from the key on.
    enum Shapes
    {
        gains,
        levels,
        key
    };

#define VNX_DETECTOR_SETTING_MEMBER(type, name, initial, shapes) type name = initial;
    VNX_DETECTOR_SETTINGS (VNX_DETECTOR_SETTING_MEMBER)
#undef VNX_DETECTOR_SETTING_MEMBER

    // The settings that shape at least `from` agree.
    bool sameFrom (Shapes from, const DetectorSettings& o) const
    {
#define VNX_DETECTOR_SETTING_SAME(type, name, initial, shapes) &&(shapes < from || name == o.name)
        return true VNX_DETECTOR_SETTINGS (VNX_DETECTOR_SETTING_SAME);
#undef VNX_DETECTOR_SETTING_SAME
    }
    bool operator== (const DetectorSettings& o) const { return sameFrom (gains, o); }
    bool operator!= (const DetectorSettings& o) const { return ! (*this == o); }
    // The levels the smoothers read are alike: the key's way and the levels' own settings agree.
    bool sameLevels (const DetectorSettings& o) const { return sameFrom (levels, o); }
    // The key's way to the detector agrees.
    bool sameKey (const DetectorSettings& o) const { return sameFrom (key, o); }
    KeyPath::Mix keyMix() const { return { keyStereoDiff, keyBalanceLeft, keyBalanceRight }; }
};

// The key's interpolators up to the detector's rate, one set for each quality, with their states.
// Assigning one set to another copies the states only (the same sizes, nothing allocated).
struct KeyInterpolators
{
    FloatFirInterpolator eco;
    std::unique_ptr<StereoFirInterpolator> stereo4x;
    std::unique_ptr<FirInterpolator> mono4x;
    std::unique_ptr<StereoFirInterpolator> stereo8x;
    std::unique_ptr<FirInterpolator> mono8x;
    std::vector<StereoBiquadSection> liveStereo;
    BiquadCascade live;

    KeyInterpolators();
    KeyInterpolators (const KeyInterpolators&) = delete;
    KeyInterpolators& operator= (const KeyInterpolators& o);
    void reset();
};

// Level detector and gain computer; levels and gains in dB inside, linear gains out.
struct LevelDetector
{
    LevelDetector();
    ~LevelDetector();
    LevelDetector (const LevelDetector&) = delete;
    LevelDetector& operator= (const LevelDetector&) = delete;

    // Writes detectorRate and the values derived from it, then updates the time constants (the
    // settings take effect at once); a change's crossfade under way goes on (see setChangeRamp()).
    void setDetectorRate (double fs);
    double rate() const { return detectorRate; }
    // The keys the variants take go through the key path of the settings (without it they reach
    // the interpolators as they come); its filters pass the keys unchanged until designed.
    void useKeyPath() { keyPathOn = true; }
    // The rate of the keys the variants take (the processing rate); the key path is designed for
    // it when the settings are next taken.
    void setKeyRate (double processingRate)
    {
        keyRate = processingRate;
        keyDesignDue = true;
        keyRingSpan =
            std::clamp<int32_t> ((int32_t) std::lround (processingRate * keyRingSeconds), keyRingShortest, keyRingSize);
        keyRingCount = std::min (keyRingCount, keyRingSpan);
    }
    // The settings take effect at once, with the smoothing values derived from them at the detector
    // rate; a change under way completes.
    void updateTimeConstants();
    void reset();
    // Sub-samples over which a change of the settings crossfades the gains the detector gives (a
    // whole number of host frames); 0 makes changes take effect at once. A crossfade under way
    // keeps the share it has run.
    void setChangeRamp (int32_t subSamples);
    // Clears the interpolators of every quality and settles their gain filters on a constant gain
    // (1.0 from rest; the gain in force when another quality takes over, so that its filter starts
    // where the old one stood); the levels and smoothed gains go on.
    void resetQualityResources (double gain = 1.0);
    // The linear gain a quality's gain filter took last (1.0 after a reset).
    double gainInForce (int quality) const;
    // Clears the key path's filters of both instances (new signals).
    void clearKeyPath();
    // The key path's filters as a key would move them, for a key that is not used (priming after a
    // restart): n (up to KeyPath::maxBlockSamples) mid and side samples, or one-channel key
    // samples, overwritten.
    void primeKeyMidSideBlock (double* mid, double* side, int n) { running.key.primeMidSideBlock (mid, side, n); }
    void primeKeyMonoBlock (double* x, int n) { running.key.primeMonoBlock (x, n); }
    // Keys (before the key path; right: null for one channel) held for a change of the settings to
    // prime from, as if a block had run them: after a restart that cleared them, those the key
    // path primes over.
    void holdKeys (const double* left, const double* right, int n) { pushKeys (left, right, n); }
    // The next change of the settings comes with the output controls' (a program), which scale the
    // compressed signal by outputRatio over their ramp: the new detection starts from the recent
    // keys, and its crossfade weighs the two instances' gains so that their product with the
    // gliding controls moves from the old output to the new one as a crossfade of the two would.
    // When it has to wait for a crossfade under way, the gains meanwhile undo the controls' glide
    // from where that crossfade had them, and its own crossfade weighs in how far the glide has gone.
    // delay: sub-samples the crossfade holds the old gains first (when it starts without waiting),
    // so that it meets the output where the controls' glide, held as long, does.
    // dryShift: what the controls add to the dry signal's gain at the output, in units of the
    // compressed signal's gain before them; a waiting change's gains undo that move too.
    void primeNextChange (double outputRatio, int32_t delay = 0, double dryShift = 0.0)
    {
        if (! primeChange)
        {
            primeOutputRatio = 1.0;
            primeWaited = 0;
            // a crossfade under way: the controls glide on from where its own stand, the dry
            // signal's gain too (from its target)
            primeFrom = changeLeft != 0 ? changeControlsAt (0) / changeOutputRatio : 1.0;
            primeDry = 0.0;
            primeDryFrom = changeLeft != 0 ? changeDryOffTarget (0) : 0.0;
        }
        else if (primeWaits())
        {
            // the controls glide on from where they stand: so does the gains' undoing of the glide
            primeFrom = primeDivisor (primeWaited);
            primeDryFrom = primeDryAt (primeWaited);
            primeWaited = 0;
        }
        primeChange = true;
        primeDelay = changeLeft == 0 ? std::max<int32_t> (delay, 0) : 0;
        if (outputRatio > 0.0 && std::isfinite (outputRatio)) // the controls' moves before it add up
        {
            if (std::isfinite (dryShift))
                primeDry += dryShift * primeOutputRatio;
            primeOutputRatio *= outputRatio;
        }
    }
    // A crossfade of the gains is under way.
    bool changing() const { return changeLeft != 0; }
    // Sub-samples of the crossfade under way still to run, its delay included.
    int32_t changeRemaining() const { return changeLeft; }
    // A crossfade runs, and the settings as written are the ones it leaves.
    bool returnsToDeparting() const { return changeLeft != 0 && departing.settings == settings; }
    // Of the last primed crossfade: the new instance's gain change (1 - gain) over the departing
    // one's, as they stood when it began, within the range a crossfade follows smoothly.
    double changeWeight() const { return changeGainRatio; }

    // Cores: n sub-samples (or interleaved frames) in, n linear gains out; the stereo core is the
    // advanced link's when the settings choose it, the basic one's otherwise. The key path and the
    // interpolators are not theirs: every instance reads the sub-samples given.
    void detectMono (double* gains, const double* keys, int n);
    void detectStereo (double* gains, const double* frames, int n);

    // Quality variants: one processing-rate key sample or frame in (before the key path), one
    // linear gain out. The reference of the block path, defined in library vnx_engine_reference
    // (tests and benchmarks).
    void processMonoEco (double* gainOut, double key);
    void processStereoEco (double* gainOut, double keyLeft, double keyRight);
    void processMonoPrecise (double* gainOut, double key);
    void processStereoPrecise (double* gainOut, double keyLeft, double keyRight);
    void processMonoInsane (double* gainOut, double key);
    void processStereoInsane (double* gainOut, double keyLeft, double keyRight);
    void processMonoLive (double* gainOut, double key);
    void processStereoLive (double* gainOut, double keyLeft, double keyRight);

    // ---- block processing: m processing-rate keys in (before the key path; overwritten), m linear
    // gains out, the same arithmetic as m calls of the variant above. perFrame processing samples
    // make one host frame; the levels the meters read after each host frame's last step land in
    // frameLevels.
    static constexpr int maxBlockSamples = 64;
    static constexpr int maxSubSamples = 8 * maxBlockSamples;
    struct FrameLevels
    {
        double peakPathGain[maxBlockSamples];
        double rmsPathGain[maxBlockSamples];
        double peakLevel[maxBlockSamples];
        double rmsLevel[maxBlockSamples];
    };
    void setKernels (const FirKernels& k) { kernels = &k; }

    void processBlockMono (int quality, double* gains, double* keys, int m, int perFrame);
    void processBlockStereo (int quality, double* gains, double* keyLeft, double* keyRight, int m, int perFrame);

    // Priming after a restart that feeds the detector new keys (a new routing): m processing-rate
    // keys (any number, the last ones before the next block; overwritten) run through the running
    // instance's key path, the quality's interpolator, the running instance's levels and smoothers and the gain decimator as the
    // block forms above run them, with no gains out. Then slow smoothers (no fast attack, no
    // Inertia, no Yin or Yang) start where a steady run of the keys holds them: where their drift
    // over the levels of the newer half of the frames sums to zero. A change of the settings
    // neither starts nor moves meanwhile.
    void primeMono (int quality, double* keys, int m, int perFrame);
    void primeStereo (int quality, double* keyLeft, double* keyRight, int m, int perFrame);

    // ---- priming spread over a caller's blocks (a catch-up after a restart), in parts
    // The settling reads the frames run from here on.
    void beginPrimingRuns() { primedFrames = 0; }
    // m keys (overwritten) run as primeMono/primeStereo run them (right: null for one channel): m
    // gains out, each frame's levels in levelsOfFrames().
    void runPriming (int quality, double* left, double* right, int m, int perFrame, double* gains)
    {
        primeRun (right != nullptr, quality, left, right, m, perFrame, gains);
    }
    // The slow smoothers settle where the frames run since the last settling (or
    // beginPrimingRuns()) hold them.
    void settlePrimingRuns (bool stereo) { settlePriming (stereo); }

    // ---- the settings as parameter application writes them; the running instance takes them at
    // its next sub-sample
    const DetectorSettings& writtenSettings() const { return settings; }
    void writeSettings (const DetectorSettings& s) { settings = s; }

    // ---- levels for meters and displays (dB)
    struct SampleLevels
    {
        double peakPathGain, rmsPathGain, peakLevel, rmsLevel;
    };
    // The running instance's after its last sub-sample (while a change crossfades, its path gains
    // moved by the crossfade, as levelsOfFrames() gives them).
    SampleLevels lastLevels() const
    {
        return {
            running.peakPathGain + inForceShift, running.rmsPathGain + inForceShift, running.peakLevel, running.rmsLevel
        };
    }
    // Those after each host frame of the last block or priming run. While a change crossfades, the
    // path gains move by what the crossfade takes the gain from the running instance's, so that
    // they follow the gain in force.
    const FrameLevels& levelsOfFrames() const { return frameLevels; }
    // A frame's levels as a caller holds them (a frame whose own keys have not run yet).
    void holdFrameLevels (int frame, const SampleLevels& l)
    {
        frameLevels.peakPathGain[frame] = l.peakPathGain;
        frameLevels.rmsPathGain[frame] = l.rmsPathGain;
        frameLevels.peakLevel[frame] = l.peakLevel;
        frameLevels.rmsLevel[frame] = l.rmsLevel;
    }

private:
    friend struct EngineTestAccess; // tests only

    // The settings as written; the running instance takes them at its next sub-sample.
    DetectorSettings settings;

    // Rate-dependent values
    double detectorRate = 176400.0;
    double peakCrossfadeScale = 2.0;
    double rmsCrossfadeScale = 0.5;
    double keyRate = 88200.0; // of the keys before the interpolators
    bool keyDesignDue = false; // the key path is designed when the settings are next taken
    bool keyPathOn = false; // the keys go through the instances' key paths (the engine's detector)

    // One run of the settings: the settings, the values derived from them, and every state they
    // act on from the key on (the key path, the key's interpolators, levels, smoothers, outputs).
    struct Instance
    {
        DetectorSettings settings;

        // The key's way to the detector and its interpolators
        KeyPath key;
        KeyInterpolators up;

        // Smoothing values (coefficients, or cutoffs when fastAttack is set)
        bool fastAttack = false;
        double attackCoef = 0.0;
        double rmsAttackCoef = 0.0;
        double rmsReleaseCoef = 0.0;
        double inertiaAttackFastCoef = 0.0;
        double inertiaAttackSlowCoef = 0.0;
        double inertiaRmsAttackFastCoef = 0.0;
        double inertiaRmsAttackSlowCoef = 0.0;
        double inertiaRmsReleaseFastCoef = 0.0;
        double rmsReleaseSlowCoef = 0.0;

        // Outputs (dB)
        double peakLevel = 0.0;
        double rmsLevel = 0.0;
        double crestFactor = 0.0;
        double rmsPathGain = 0.0;
        double peakPathGain = -60.0;
        double peakPathGainRight = -60.0;

        // Smoothers
        double peakSmoothed = 0.0;
        double peakSmoothedRight = 0.0;
        double rmsSmoothed = 0.0;
        CutoffSmoother peakFilter;
        CutoffSmoother peakFilterRight;
        CutoffSmoother rmsFilter;

        // Levels
        OnePoleSection meanSquareAverager;
        BandSplitSection bandSplitLow;
        BandSplitSection bandSplitHigh;
        AllpassPairState quadraturePair;
        AllpassPairState stereoQuadraturePair[2];
    };

    // ---- changes of the settings. The running instance runs on its own copy of the settings;
    // when the settings differ from it at the start of a processing sample, it takes them (at once
    // right after a reset) and, for changeLength sub-samples, a departing copy of it goes on with
    // the old ones, from the key on: the gains crossfade linearly from its gains to the running
    // one's. The running key path goes on from its filters' states under the new settings (over
    // the crossfade its gains settle from there sooner than from rest). A change made while one
    // crossfades waits for it to end.
    Instance running;
    Instance departing;
    // An instance's key path over n processing-rate keys (right: null for one channel), in place.
    void keyBlock (Instance& in, double* left, double* right, int n)
    {
        if (! keyPathOn)
            return;
        if (right != nullptr)
            in.key.stereoBlock (left, right, n, in.settings.keyMix());
        else
            in.key.monoBlock (left, n);
    }
    int32_t changeLength = 0;
    int32_t changeLeft = 0; // sub-samples of the crossfade still to run, its delay included
    int32_t changeDelay = 0; // of the crossfade under way: sub-samples it holds the old gains first
    int32_t primeDelay = 0;
    double changeGainRatio = 1.0;
    static constexpr double maxChangeGainRatio = 5.0;
    bool changesAtOnce = true; // nothing detected since the last reset
    bool primeChange = false;
    double primeOutputRatio = 1.0;
    // What the gains of a primed change that waits are divided by when its controls' glide began
    // (not 1 when it came during an earlier change's glide).
    double primeFrom = 1.0;
    // While a primed change waits its gains undo the controls' glide toward primeOutputRatio.
    bool primeWaits() const { return primeChange && (primeOutputRatio != 1.0 || primeFrom != 1.0); }
    // Where the crossfade under way has its controls' glide, over the departing instance's, in the
    // `ahead`-th sub-sample from the last one run.
    double changeControlsAt (int32_t ahead) const
    {
        return changeFrom + (changeOutputRatio - changeFrom) * changeGlideShare (ahead);
    }
    // Where its dry signal's gain stands then, from the gain it heads for, in units of the
    // compressed signal's gain under the running instance's controls.
    double changeDryOffTarget (int32_t ahead) const
    {
        return (changeDryFrom - changeDry) * (1.0 - changeGlideShare (ahead)) / changeOutputRatio;
    }
    double changeGlideShare (int32_t ahead) const
    {
        const int32_t done = changeLength - changeLeft + ahead + changeLead;
        return changeLength > 0 ? std::clamp ((double) done / (double) changeLength, 0.0, 1.0) : 1.0;
    }
    // The divisor after `waited` sub-samples of the glide.
    double primeDivisor (int32_t waited) const
    {
        return primeFrom + (primeOutputRatio - primeFrom) * waitShare (waited);
    }
    // How far the controls' glide has gone after waited sub-samples.
    double waitShare (int32_t waited) const
    {
        return changeLength > 0 ? std::min (1.0, (double) waited / (double) changeLength) : 1.0;
    }
    // The controls' dry gain moved by then, in units of the compressed signal's gain before them.
    double primeDryAt (int32_t waited) const { return primeDryFrom + (primeDry - primeDryFrom) * waitShare (waited); }
    double primeDry = 0.0, primeDryFrom = 0.0;
    double changeDry = 0.0, changeDryFrom = 0.0; // primeDry and primeDryFrom of the crossfade under way
    double changeOutputRatio = 1.0; // of the crossfade under way
    double changeFrom = 1.0; // primeFrom of the crossfade under way
    double inForceShift = 0.0; // dB from the running instance's gain to the crossfade's, last sample
    int32_t primeWaited = 0; // sub-samples a primed change has waited for a crossfade to end
    int32_t changeLead = 0; // of the crossfade under way: sub-samples its controls' glide began before it

    void deriveTimeConstants (Instance& in) const;
    void takeSettings();
    static int factorOf (int quality) { return quality == 2 ? 8 : (quality == 1 || quality == 3 ? 4 : 2); }
    void beginChange();
    // A waiting change whose settings came back to the running ones as the crossfade it waited
    // for ended: the controls still glide, so the gains go on undoing the glide to its end, as a
    // crossfade between two alike instances.
    void carryWaitOn();
    enum class Core
    {
        mono,
        basic,
        linked
    };
    static Core coreOf (const Instance& in, bool stereo)
    {
        return ! stereo ? Core::mono : (in.settings.stereoLinkAdvanced ? Core::linked : Core::basic);
    }
    // The levels of n sub-samples (dB) that the smoothers read.
    struct Levels
    {
        double* pl; // peak levels (the left channel's with the advanced link)
        double* pr; // the right channel's peak levels (the advanced link)
        double* r; // RMS levels
    };

    // ---- the keys of the last keyRingSpan processing samples as they came (before the key path),
    // newest last, for a change that replaces the detection: the running instance runs over all of
    // them from rest on its new settings (key path, interpolators, levels, and a fast attack's peak
    // paths; no gains out), and slow smoothers then stand where a steady run of the keys holds them
    // (their steps over the keys would not move where they settle). A slow release
    // holds the louder peaks of a noisy key for long, so the settling reads as many levels as are
    // held: a short span misses the peaks a steady run has met and places it too light. The span
    // is a time, keyRingSeconds (4,096 keys at 96 kHz), never fewer than 4,096 keys: at the high
    // rates as many keys cover half of it.
    static constexpr int32_t keyRingSize = 16384;
    static constexpr int32_t keyRingShortest = 4096;
    static constexpr double keyRingSeconds = 4096.0 / 96000.0;
    int32_t keyRingSpan = keyRingShortest; // keys held at most, at the key rate
    int32_t keyRingNext = 0; // where the next key goes
    int32_t keyRingCount = 0; // keys held
    bool keyRingStereo = false;
    int32_t keysQuality = 1; // of the keys the variants take now
    bool keysStereo = false;
    KeyPath primingKey; // the new key path's run over the keys, from rest
    // The running instance's level states, kept over a priming that leaves its levels as they were.
    struct LevelStates
    {
        KeyInterpolators up;
        OnePoleSection meanSquareAverager;
        BandSplitSection bandSplitLow;
        BandSplitSection bandSplitHigh;
        AllpassPairState quadraturePair;
        AllpassPairState stereoQuadraturePair[2];
    };
    LevelStates keptLevels;
    void pushKeys (const double* left, const double* right, int m);
    // A change that starts the detection anew: a program, another key path or levels, another Peak Crest.
    bool replacesDetection (const DetectorSettings& from, bool program) const
    {
        return program || ! from.sameLevels (settings) || from.peakCrest != settings.peakCrest;
    }
    bool canPrimeFromKeys() const { return keyRingCount > 0 && keyRingStereo == keysStereo; }
    // newLevels: the levels' own settings or the key's way changed; otherwise the instance's level
    // states go on as they were (only its smoothers start anew).
    void primeFromRecentKeys (Instance& in, bool newKeyPath, bool newLevels);
    // The smoothers of an instance where the drift over the levels of the newer three quarters of
    // `count` samples (raw peak, right peak and RMS levels in dB) sums to zero (the older quarter
    // lets the levels' and a new key path's filters settle from rest): the RMS path's always, the
    // peak paths' unless fast (the run has settled them) or controlled by their own smoother.
    void settleOnLevels (Instance& in, Core core, int count);
    // Priming from the recent keys: m keys' levels at their last sub-samples before dB, from key
    // k on; those the settling reads in dB; a fast attack's peak paths over n sub-samples' levels.
    void keyEndLevels (Instance& in, Core core, const double* left, const double* right, int m, int factor, int k);
    void keyLevelsInDb (Instance& in, Core core, int count);
    void holdKeyEnds (const double* peaks, const double* peaksRight, const double* rms, int m, int factor, int k);
    template <Core core>
    void primePeakSteps (Instance& in, const Levels& levels, int n);
    // m processing-rate keys (overwritten) of a block while the settings change: gains holds the
    // sub-sample gains.
    void
        changingBlock (int quality, bool stereo, double* gains, double* keyLeft, double* keyRight, int m, int perFrame);
    // The key's interpolators of an instance over m processing-rate keys: factorOf(quality)
    // sub-samples each.
    void upMono (KeyInterpolators& up, int quality, const double* keys, int m, double* sub);
    void upStereo (KeyInterpolators& up,
                   int quality,
                   const double* keyLeft,
                   const double* keyRight,
                   int m,
                   double* subL,
                   double* subR);
    void blockLevels (Instance& in, Core core, const Levels& out, const double* left, const double* right, int n);
    const double* monoLevels (Instance& in, const double* keys, int n, double* meanSquares);
    void basicLevels (Instance& in, const double* left, const double* right, int n, double* peaks, double* meanSquares);
    void linkedLevels (Instance& in,
                       const double* left,
                       const double* right,
                       int n,
                       const double*& xl,
                       const double*& xr,
                       double* meanSquares);
    // Runs n sub-samples: levels (in, set, start, count) writes an instance's levels in the level set
    // given (0 the running instance's, 1 a departing one's of other levels); smooth (in, set, out,
    // start, count) its gains in dB times gainFromDbFactor from them; then exps over the linear
    // gains. While a change crossfades each gain crossfades from the departing instance's; departing:
    // scratch for n more.
    // inForce(start, count) follows each crossfading segment, with the gains crossfaded and
    // departing holding the running instance's own gains.
    template <typename LevelsPass, typename SmoothPass, typename Exps, typename InForce>
    void runChanging (double* gains,
                      double* departing,
                      int n,
                      LevelsPass&& levels,
                      SmoothPass&& smooth,
                      Exps&& exps,
                      InForce&& inForce);

    // Quality resources after the crossfade of the gains (the key's are the instances')
    RingFirFilter ecoGainFilter;
    FirFilter gainFilter4x;
    FirFilter gainFilter8x;
    BiquadCascade liveGainFilter;

    // The levels the meters read after each host frame of the last block.
    FrameLevels frameLevels;

    // Gains of exactly 1 in a row, the newest last; while a decimator's window holds only those,
    // its output is the sum of its taps over ones, computed once.
    int32_t gainOnesRun = 0;
    double ecoOnesOutput = 0.0, onesOutput4x = 0.0, onesOutput8x = 0.0;

    struct BlockScratch;
    std::unique_ptr<BlockScratch> scratch;
    const FirKernels* kernels = &FirKernels::of (FirKernels::best());
    void interpolateStereoBlock (StereoFirInterpolator& interpolator,
                                 int factor,
                                 const double* keyLeft,
                                 const double* keyRight,
                                 int m,
                                 double* subL,
                                 double* subR);

    // A steady block's sub-samples (no change under way or due).
    void detectBlock (bool stereo, double* gains, const double* left, const double* right, int n, int stride);
    void decimateGains (int quality, double* gains, const double* sub, int m);
    void peakFeedBlock (const Instance& in,
                        const double* P,
                        const double* crest,
                        int n,
                        double* g,
                        double* release,
                        double* at) const;
    void rmsFeedBlock (const Instance& in, const double* R, int n, double* g, double* release, double* at) const;
    template <bool linked>
    void mergeBlock (double* gains, const double* peak, const double* peakRight, const double* rms, int n);
    template <bool linked>
    void smoothBlock (Instance& in,
                      double* gains,
                      const double* pl,
                      const double* pr,
                      const double* r,
                      int n,
                      int stride,
                      int firstFrame);
    // The smoothers' part of the block cores over levels in dB (frames counted from firstFrame):
    // gains in dB times gainFromDbFactor.
    void smooth (Instance& in, Core core, double* gains, const Levels& levels, int n, int stride, int firstFrame);
    template <Core core>
    void smoothSteps (Instance& in, double* gains, const Levels& levels, int n, int stride, int firstFrame);
    static constexpr int32_t onesRunFull = 1 << 20;
    inline void countOnes (double g) { gainOnesRun = g == 1.0 ? std::min (gainOnesRun + 1, onesRunFull) : 0; }
    bool blockIsIdle (const Instance& in, double peakMax, double meanSquareMax, bool linked) const;
    void idleBlock (Instance& in, double* gains, const double* peaks, const double* meanSquares, int n, int stride);
    inline void recordFrameLevels (const Instance& in, int frame)
    {
        frameLevels.peakPathGain[frame] = in.peakPathGain;
        frameLevels.rmsPathGain[frame] = in.rmsPathGain;
        frameLevels.peakLevel[frame] = in.peakLevel;
        frameLevels.rmsLevel[frame] = in.rmsLevel;
    }

    static double conditionKey (Instance& in, double x, int channel);
    // One smoother step: what the smoother does not feed back (gain, release and attack values)
    // and the recursion itself.
    struct PathStep
    {
        double g, release, at;
    };
    PathStep peakFeed (const Instance& in, double P, double crest, double controlGain, bool controlledByOwnGain) const;
    double peakChain (const Instance& in, const PathStep& step, double& smoothed, CutoffSmoother& filter) const;
    PathStep rmsFeed (const Instance& in, double R) const;
    double rmsChain (const Instance& in, const PathStep& step, double& smoothed, CutoffSmoother& filter) const;
    // One detector step on peak and RMS levels p, r (dB): crest split, paths, merge. Returns dB.
    double combinedGain (Instance& in, double p, double r, double controlGain, bool controlledByOwnGain);
    // The advanced link's step on the left and right peak levels and the common RMS level (dB):
    // the deeper channel's gain in dB times gainFromDbFactor.
    double linkedGain (Instance& in, double pl, double pr, double r);
    // The per-sample cores' levels of n sub-samples (frames interleaved when stereo).
    void sampleLevels (Instance& in, Core core, const Levels& out, const double* keys, int n);
    void detectSamples (bool stereo, double* gains, const double* keys, int n);
    // The per-sample variants' detection of one processing-rate key (frame): each instance runs
    // its key path and interpolators; gains gets factorOf(quality) sub-sample gains.
    void detectKeySample (int quality, bool stereo, double* gains, double keyLeft, double keyRight);
    void prime (bool stereo, int quality, double* left, double* right, int m, int perFrame);
    // The parts of priming, for a caller that spreads it over blocks: m keys (overwritten) run as
    // priming runs them, their gains out and their frames' levels kept; then the slow smoothers
    // settle over the frames kept since the last settling.
    void primeRun (bool stereo, int quality, double* left, double* right, int m, int perFrame, double* gains);
    // The keys priming runs through the block forms at a time: whole frames, half a block's worth
    // (a frame of more than that alone).
    static int primeChunk (int perFrame)
    {
        VNX_CHECK (perFrame > 0 && perFrame <= maxBlockSamples, "a frame fits a block");
        return std::max (maxBlockSamples / 2 / perFrame, 1) * perFrame;
    }
    void settlePriming (bool stereo);
    int primedFrames = 0; // frames kept for the settling
};

// Limits a gain reduction x (dB, negative) toward -maxGainReduction with a knee of width limitKnee.
double softLimit (double x, double maxGainReduction, double limitKnee);

} // namespace vnx::engine
