/*
 * Turns side-chain keys into one gain per processing sample. A block's keys pass the key path, are
 * interpolated to sub-samples, become peak and mean-square levels in dB and drive a knee and a
 * smoother in a peak and an RMS path; the merged gain goes through exp and a decimating filter.
 * The running instance holds the settings and states in use, and a departing copy runs beside it
 * while a change crossfades. A ring holds the latest keys, so that new settings can be settled on
 * recent input. The block methods share one scratch, so one detector handles one block at a time.
 */
#include "engine/Check.h"
#include "engine/LevelDetectorCore.h"

#include <algorithm>

namespace vnx::engine
{

namespace
{
    // Taps 1 up to and including the centre; the rest mirror them and tap 0 is 0.
    constexpr double kernel2xHalf[16] = {
        -8.8076395743453e-05,  -0.000599429303200443, -0.001980194081185363, -0.003879468894874759,
        -0.004030133451881767, 0.000936036228928426,  0.011251648688867693,  0.019415141024645383,
        0.012566084619904293,  -0.014616821609237383, -0.04557067327801163,  -0.0438718603983701,
        0.020658331190345956,  0.13927548880266005,   0.25719282027029366,   0.30668221317371885,

    };

    // Taps 1 to 32 of the 64-tap kernel, laid out as above: the last value is the centre, which
    // the mirroring uses once.
    constexpr double kernel4xHalf[32] = {
        -7.492188499516e-06,   -3.5356346773861e-05,  -0.000107974557242576, -0.000257493444266457,
        -0.000514712403545788, -0.000890998634924323, -0.001354353925260606, -0.001807290979789014,
        -0.002078480697452932, -0.001941065489353673, -0.00116592813195303,  0.000392555733468324,
        0.002695727930951682,  0.005436824895593379,  0.008013984329345128,  0.009595307459977291,
        0.009291352144559409,  0.00641782893555216,   0.000794079831054467,  -0.007006614272247322,
        -0.015548061695192747, -0.022637176484602353, -0.025670313015404837, -0.022178089920048338,
        -0.01045924521972761,  0.009852287525899254,  0.03744983549198409,   0.06936844424450234,
        0.10139272764006212,   0.128797740272358,     0.147268584259007,     0.15378673342394086,

    };

    constexpr double kernel8xHalf[64] = {
        -1.517188126859e-06,   -4.024327361477e-06,   -9.041848987507e-06,   -1.7746944496167e-05,
        -3.1734929558521e-05,  -5.2873156834151e-05,  -8.3198060967128e-05,  -0.000124746505001268,
        -0.000179315801738536, -0.00024815526069498,  -0.00033160780076161,  -0.000428715650666676,
        -0.000536833073764104, -0.000651284820348339, -0.000765122828602144, -0.000869038616271403,
        -0.000951478735957,    -0.000999017271964077, -0.000997008846027762, -0.000930537892645994,
        -0.000785643556539068, -0.000550775900325113, -0.000218399346113847, 0.000213366881369978,
        0.000739215390290741,  0.001345379870428685,  0.002008800522700041,  0.002696884433629918,
        0.003368004985924527,  0.003972840002518617,  0.004456599018928348,  0.004762120371201728,
        0.004833743941711253,  0.004621783904760776,  0.004087351568216219,  0.003207210086984227,
        0.001978295697361298,  0.000421513188676108,  -0.001415581969300914, -0.003457566589199621,
        -0.005601682504362078, -0.007720303956087916, -0.009665402088974196, -0.011274926080023971,
        -0.012380871716708713, -0.0128186613539904,   -0.01243732900115172,  -0.011109900265163734,
        -0.008743291393045706, -0.005287029635073195, -0.000740127515978751, 0.004844476215410539,
        0.011358366630752214,  0.018639281718892595,  0.026476008897106405,  0.03461641950888643,
        0.04277829469826397,   0.0506623925552079,    0.05796703653146617,   0.0644033776189318,
        0.06971041370238398,   0.0736688399553727,    0.07611286254639078,   0.07693922397809325,

    };

    // Builds the full symmetric kernel from its stored half. N cannot be deduced from an array of
    // size N / 2, so callers name it.
    template <size_t N>
    constexpr std::array<double, N> mirrorKernel (const double (&half)[N / 2])
    {
        // Zeroed first, as neither loop writes k[0].
        std::array<double, N> k {};
        constexpr size_t centre = N / 2;
        for (size_t i = 1; i <= centre; ++i)
            k[i] = half[i - 1];
        // For N = 32 the centre is 16: k[17] takes k[15], and so on to k[31], which takes k[1].
        for (size_t i = 1; i < centre; ++i)
            k[centre + i] = k[centre - i];
        return k;
    }

    // Slope and offset of the straight lines that softLimit() follows beyond its edge; the offset
    // changes sign with the side.
    const double softLimitSlope = 0.0003297531093614757;
    const double softLimitValue = 1.0000724063967288;
} // namespace

// The initialisers are constant expressions, so these arrays hold their values before the
// constructor of any static object runs.
const std::array<double, 32> kernel2x = mirrorKernel<32> (kernel2xHalf);
const std::array<double, 64> kernel4x = mirrorKernel<64> (kernel4xHalf);
const std::array<double, 128> kernel8x = mirrorKernel<128> (kernel8xHalf);

// The two all-pass branches of a quadrature pair. Their outputs are about a quarter period apart,
// so the sum of their squares follows the key's envelope rather than its waveform.
const double quadratureCoefficientsA[4] = { 0.16175849836770106,
                                            0.7330289323414905,
                                            0.9453497003291133,
                                            0.9905991566845292 };
const double quadratureCoefficientsB[4] = { 0.47940086558884,
                                            0.8762184935393101,
                                            0.9765975895081993,
                                            0.9974992559355491 };

// Bends a gain x (dB) towards the limit -M and leaves it untouched from L - M upwards. With M = 10
// and L = 2 the limit acts below t0 = -8: x = -30 gives u = -11, v of about -1.002 and a result of
// about -10.004, just past the limit because the line beyond the edge is not quite flat.
double softLimit (double x, double M, double L)
{
    L = std::max (L, 0.05); // the knee width is never below 0.05 dB
    const double t0 = L - M;
    if (x >= t0)
        return x;
    // The lower bound on L also keeps this division finite.
    const double u = (x - t0) / L;
    constexpr double edge = 5.187452781;
    double v;
    if (u > edge)
        v = (u - edge) * softLimitSlope + softLimitValue;
    else if (u < -edge)
        v = (u + edge) * softLimitSlope - softLimitValue;
    else
        v = saturate (u);
    return v * L + t0;
}

// ---- Eco resources

void FloatFirInterpolator::init (const double* kernel)
{
    // A ring at rest is silence. The kernel is split by parity into two branches of 16 taps, one
    // for each sub-sample of a key, so it must hold 32 values. reset() comes last because it fills
    // the rings just allocated.
    fillValue = 0.0f;
    ringLength = 32;
    tapsPerBranch = 16;
    evenTaps.allocate (tapsPerBranch);
    oddTaps.allocate (tapsPerBranch);
    for (uint32_t j = 0; j < tapsPerBranch; ++j)
    {
        evenTaps[j] = (float) kernel[2 * j];
        oddTaps[j] = (float) kernel[2 * j + 1];
    }
    ringLeft.allocate (ringLength);
    ringRight.allocate (ringLength);
    reset();
}

void FloatFirInterpolator::reset()
{
    ringLeft.fill (fillValue);
    ringRight.fill (fillValue);
    position = 0;
}

void RingFirFilter::init (const double* taps)
{
    // This ring carries gains, so its resting value is 1: a fresh filter starts at unity gain
    // instead of fading in from silence.
    fillValue = 1.0;
    tapCount = 32;
    ringLength = 64;
    kernel.allocate (tapCount);
    std::copy (taps, taps + tapCount, kernel.data());
    ring.allocate (ringLength);
    reset();
}

void RingFirFilter::reset()
{
    ring.fill (fillValue);
    position = 0;
}

// ---- the key's interpolators

namespace
{
    // Copies between blocks that are already allocated. The minimum bounds the copy by the smaller
    // block, so it stays in range even where the sizes differ.
    template <typename T>
    void copyBlock (AlignedBlock<T>& to, const AlignedBlock<T>& from)
    {
        VNX_CHECK (to.size() == from.size(), "interpolator states of one size");
        std::copy (from.data(), from.data() + std::min (to.size(), from.size()), to.data());
    }

    // The position goes along with the contents: the same samples under another position would be
    // a different history.
    template <typename History>
    void copyHistory (History& to, const History& from)
    {
        VNX_CHECK (to.length == from.length, "interpolator histories of one length");
        copyBlock (to.block, from.block);
        to.position = from.position;
    }

    template <typename Section>
    void copySections (std::vector<Section>& to, const std::vector<Section>& from)
    {
        VNX_CHECK (to.size() == from.size(), "interpolator states of one size");
        std::copy (from.begin(), from.begin() + (std::ptrdiff_t) std::min (to.size(), from.size()), to.begin());
    }
} // namespace

// Builds the interpolators of every quality up front, so a switch of quality has nothing to
// construct. The 4x and 8x FIRs come in a mono and a stereo form, each with its own history.
KeyInterpolators::KeyInterpolators()
{
    eco.init (kernel2x.data());
    stereo4x = std::make_unique<StereoFirInterpolator> (kernel4x.data(), 64u, 4u, 4.0);
    mono4x = std::make_unique<FirInterpolator> (kernel4x.data(), 64u, 4u, 4.0);
    stereo8x = std::make_unique<StereoFirInterpolator> (kernel8x.data(), 128u, 8u, 8.0);
    mono8x = std::make_unique<FirInterpolator> (kernel8x.data(), 128u, 8u, 8.0);

    // The stereo sections take the coefficients of a cascade designed at the same cutoff as the
    // mono one below, so both channels and the mono form run the same filter.
    BiquadCascade keyDesign;
    keyDesign.resize (4);
    keyDesign.designChebyshevLowpass (0.10204081632653061);
    liveStereo.resize (4);
    for (size_t i = 0; i < 4; ++i)
        liveStereo[i].copyCoefficients (keyDesign.sections[i]);
    live.resize (4);
    live.designChebyshevLowpass (0.10204081632653061);
    reset();
}

// Copies states into storage that both sides already own, so an Instance can be copied while
// blocks run without building new interpolators. The FIR kernels are left out because the
// constructor gives every object the same ones.
KeyInterpolators& KeyInterpolators::operator= (const KeyInterpolators& o)
{
    if (this == &o)
        return *this;
    copyBlock (eco.ringLeft, o.eco.ringLeft);
    copyBlock (eco.ringRight, o.eco.ringRight);
    eco.position = o.eco.position;
    copyHistory (stereo4x->history, o.stereo4x->history);
    copyHistory (mono4x->history, o.mono4x->history);
    copyHistory (stereo8x->history, o.stereo8x->history);
    copyHistory (mono8x->history, o.mono8x->history);
    copySections (liveStereo, o.liveStereo);
    copySections (live.sections, o.live.sections);
    live.count = o.live.count;
    return *this;
}

void KeyInterpolators::reset()
{
    eco.reset();
    mono4x->reset();
    stereo4x->reset();
    mono8x->reset();
    stereo8x->reset();
    for (auto& section : liveStereo)
        section.clearState();
    live.clearState();
}

// ---- construction, rates, time constants, reset

struct LevelDetector::BlockScratch
{
    // Room for the sub-samples of the largest block; most arrays of this size are indexed by
    // sub-sample from the block's start.
    static constexpr int n = maxSubSamples;
    alignas (32) double subLeft[n], subRight[n];
    // The quadrature pairs' outputs: A and B for the mono, mid or left signal, AR and BR for the
    // right one.
    alignas (32) double A[n], B[n], AR[n], BR[n];
    // Some of these change meaning on the way: r holds mean squares until rmsDbs() turns them into
    // dB in place, pr holds the basic core's linear peaks, and decimateGains() reuses xl once the
    // levels are done.
    alignas (32) double xl[n], xr[n], pl[n], pr[n], r[n], g[n], mid[n];
    alignas (32) double departingPl[n], departingPr[n], departingR[n]; // a departing instance's own levels
    // One key's sub-samples as left/right pairs, eight of them at the highest factor.
    alignas (32) double interleaved[2 * 8];
    // The levels after Peak Crest has shifted them; the crests are taken before the shift.
    alignas (32) double peakLevels[n], rmsLevels[n], crests[n], peakLevelsRight[n], crestsRight[n];
    alignas (32) double smoothedLeft[n], smoothedRight[n], smoothedRms[n];
    // the feed of the three paths: gain, release value, attack value
    alignas (32) double gainLeft[n], releaseLeft[n], attackLeft[n];
    alignas (32) double gainRight[n], releaseRight[n], attackRight[n];
    alignas (32) double gainRms[n], releaseRms[n], attackRms[n];
    alignas (32) double departing[n]; // a departing gain computer's gains while a change crossfades
    // while a change crossfades: the block's keys as they came, and a departing instance's own
    // keys and sub-samples
    alignas (32) double rawLeft[maxBlockSamples], rawRight[maxBlockSamples];
    alignas (32) double departingKeyLeft[maxBlockSamples], departingKeyRight[maxBlockSamples];
    alignas (32) double departingSubLeft[n], departingSubRight[n];
    static constexpr int primed = 4096; // frames
    alignas (32) double primeRms[primed], primePeak[primed], primePeakRight[primed]; // levels at frames' ends, priming
    // the keys as they came, and a run over them from rest: its keys, sub-samples and levels,
    // and the levels at each key's last sub-sample
    alignas (32) double keyRingLeft[keyRingSize], keyRingRight[keyRingSize];
    alignas (32) double recentLeft[maxBlockSamples], recentRight[maxBlockSamples];
    alignas (32) double recentSubLeft[n], recentSubRight[n], recentPl[n], recentPr[n], recentR[n];
    // One entry per held key, the oldest at index 0. If the peak path did not run over the
    // sub-samples, just the entries on settleGrid()'s points are in dB and the others are still
    // linear.
    alignas (32) double keyPeak[keyRingSize], keyPeakRight[keyRingSize], keyRms[keyRingSize];
};

// The order matters at the end: reset() fills the gain filters' histories, so it must follow their
// allocation.
LevelDetector::LevelDetector() : scratch (std::make_unique<BlockScratch>())
{
    running.quadraturePair.setCoefficients (quadratureCoefficientsA, quadratureCoefficientsB);
    for (auto& pair : running.stereoQuadraturePair)
        pair.setCoefficients (quadratureCoefficientsA, quadratureCoefficientsB);

    updateTimeConstants();

    ecoGainFilter.init (kernel2x.data());

    gainFilter4x.setTaps (kernel4x.data(), 64);
    gainFilter4x.allocateHistory (64);
    gainFilter4x.blockLength = 4;

    gainFilter8x.setTaps (kernel8x.data(), 128);
    gainFilter8x.allocateHistory (128);
    gainFilter8x.blockLength = 8;

    {
        // What each gain filter gives for a window of ones, worked out once. decimateGains() hands
        // it to a filter whose window holds nothing else, as happens while the key stays below the
        // knee. 128 ones cover the longest filter.
        std::vector<double> ones (128, 1.0);
        ecoOnesOutput = dotProduct (ones.data(), ecoGainFilter.kernel.data(), ecoGainFilter.tapCount);
        onesOutput4x = dotProduct (gainFilter4x.coefficients.data(), ones.data(), gainFilter4x.tapCount);
        onesOutput8x = dotProduct (gainFilter8x.coefficients.data(), ones.data(), gainFilter8x.tapCount);
    }

    liveGainFilter.resize (4);
    liveGainFilter.designChebyshevLowpass (0.08503401360544217);

    reset();
}

LevelDetector::~LevelDetector() = default;

// Redesigns what depends on the sub-sample rate in both instances, since a departing one may still
// be running. updateTimeConstants() sets changeLeft to 0, so the saved count is put back after it.
void LevelDetector::setDetectorRate (double fs)
{
    const int32_t changing = changeLeft; // a change under way goes on (setChangeRamp() rescales it)
    detectorRate = fs;
    for (Instance* in : { &running, &departing })
    {
        {
            // A one-pole low-pass by the bilinear transform with gain 1 at 0 Hz. At fs = 352800,
            // b0 is about 0.00222 and a1 about 0.99556, so that 2 * b0 equals 1 - a1.
            const double w = 1570.7963267948965; // 2 pi 250
            auto& averager = in->meanSquareAverager;
            averager.b0 = averager.b1 = w / (w + 2.0 * fs);
            averager.a1 = (2.0 * fs - w) / (2.0 * fs + w);
        }
        {
            const double w = 565.4866776461628; // 2 pi 90
            auto &low = in->bandSplitLow, &high = in->bandSplitHigh;
            low.b0 = low.b1 = w / (w + 2.0 * fs);
            low.a1 = (2.0 * fs - w) / (2.0 * fs + w);
            // The high-pass shares the low-pass's pole, and the two outputs add up to the input
            // again: the b0 of both sum to 1 and the b1 of both to -a1.
            high.b0 = 2.0 * fs / (w + 2.0 * fs);
            high.b1 = -high.b0;
            high.a1 = low.a1;
        }
        deriveTimeConstants (*in);
    }
    // Stated for 352800 Hz and scaled inversely with the rate: the peak path's blend between
    // release and attack spans 1/16 dB there and 1/8 dB at 705600 Hz. The RMS path's span is twice
    // as wide.
    peakCrossfadeScale = 16.0 * 352800.0 / fs;
    rmsCrossfadeScale = 8.0 * 352800.0 / fs;
    updateTimeConstants();
    changeLeft = changing;
}

void LevelDetector::setChangeRamp (int32_t subSamples)
{
    // a change under way keeps the share of its delay and crossfade it has run, in sub-samples of
    // the new length
    const int32_t length = std::max<int32_t> (subSamples, 0);
    // n keeps its proportion: 600 sub-samples left at a length of 1000 become 300 at a length of
    // 500. The product is taken in 64 bits because two 32-bit counts can overflow, and an old
    // length of 0 gives 0.
    const auto rescale = [this, length] (int32_t n, int32_t most)
    { return changeLength > 0 ? (int32_t) std::min<int64_t> ((int64_t) n * length / changeLength, most) : 0; };
    // The four rescalings read the old changeLength, so it is overwritten last. The new delay
    // waits in a local because it also bounds changeLeft, which counts the delay and the crossfade
    // together.
    const int32_t delay = rescale (changeDelay, INT32_MAX);
    changeLeft = rescale (changeLeft, length + delay);
    changeLead = rescale (changeLead, length);
    primeWaited = rescale (primeWaited, length);
    changeDelay = delay;
    changeLength = length;
}

// Takes the settings at once and ends any crossfade. What changed has to be worked out first:
// takeSettings() makes running.settings equal to settings, and the comparisons would then find
// nothing.
void LevelDetector::updateTimeConstants()
{
    const bool prime = primeChange && ! changesAtOnce && running.settings != settings;
    const bool redesigned = running.settings.keyHighPassFrequency != settings.keyHighPassFrequency
                            || running.settings.keyHighPassSlopeGain != settings.keyHighPassSlopeGain;
    const bool newLevels = ! running.settings.sameLevels (settings);
    primeChange = false;
    takeSettings();
    // Without a request to prime, or without usable keys, the smoothers simply go on from their
    // present states under the new coefficients.
    if (prime && canPrimeFromKeys())
        primeFromRecentKeys (running, redesigned, newLevels);
    changeLeft = 0;
}

// Derives the paths' coefficients from times in ms. Below 1 ms of attack the numbers change
// meaning: they are cutoffs as a fraction of the rate, otherwise one-pole coefficients. All of an
// instance's coefficients take the same form, so fastAttack has to be set together with them.
void LevelDetector::deriveTimeConstants (Instance& in) const
{
    const DetectorSettings& c = in.settings;
    in.fastAttack = c.attackTime < 1.0;
    const double fs = detectorRate;
    const bool cutoffs = in.fastAttack;
    auto value = [fs, cutoffs] (double t)
    {
        // At fs = 352800 a time of 10 ms gives exp(-1 / 3528), about 0.99972. Times up to 0.01 ms
        // give 0, that is, no smoothing.
        if (! cutoffs)
            return t <= 0.01 ? 0.0 : std::exp (-1000.0 / (t * fs));
        // The cutoff whose time constant is t: 0.5 ms at 352800 Hz gives about 0.0009. A time of 0
        // gives 0.5, the Nyquist frequency.
        return t <= 0.0 ? 0.5 : 1.0 / (2.0 * pi * (t / 1000.0) * fs);
    };
    in.attackCoef = value (c.attackTime);
    // The RMS attack follows the peak attack time: 10 ms becomes 1.3 * 10 + 6 = 19 ms.
    in.rmsAttackCoef = value (1.3 * c.attackTime + 6.0);
    in.rmsReleaseCoef = value (c.releaseRmsTime);
    in.inertiaAttackFastCoef = value (0.8 * c.attackTime);
    in.inertiaAttackSlowCoef = value (10.0 * c.attackTime + 8.0);
    in.inertiaRmsAttackFastCoef = value (c.attackTime + 6.0);
    in.inertiaRmsAttackSlowCoef = value (5.0 * c.attackTime + 6.0);
    in.inertiaRmsReleaseFastCoef = value (0.5 * c.releaseRmsTime);
    in.rmsReleaseSlowCoef = value (2.0 * c.releaseRmsTime);
}

// Brings the running instance and the gain filters to rest. The smoothers are zeroed before
// takeSettings(), which may start the cutoff-driven ones from those values. With changeLeft at 0
// the departing instance does not run, and beginChange() overwrites it before it does.
void LevelDetector::reset()
{
    Instance& in = running;
    in.key.clearState();
    in.peakSmoothed = in.peakSmoothedRight = in.rmsSmoothed = 0.0;
    // The mono core's Inertia reads the last path gain, so this start value takes part in its
    // first step.
    in.peakPathGain = in.peakPathGainRight = -60.0;
    in.peakFilter.section.clearState();
    in.peakFilterRight.section.clearState();
    in.rmsFilter.section.clearState();
    takeSettings();
    changeLeft = 0;
    changesAtOnce = true;
    primeChange = false;
    // Keys from before a reset must not prime a later change.
    keyRingCount = 0;

    in.meanSquareAverager.clearState();
    in.bandSplitLow.clearState();
    in.bandSplitHigh.clearState();
    in.quadraturePair.clearState();
    in.stereoQuadraturePair[0].clearState();
    in.stereoQuadraturePair[1].clearState();

    resetQualityResources();
}

// The running instance runs on the settings as they are now. The cutoff-driven smoothers stood
// still while the coefficient form ran: they take over from where the smoothed gains stand (after
// a reset both are at rest).
void LevelDetector::takeSettings()
{
    // Read before deriveTimeConstants() overwrites the flag.
    const bool wasFast = running.fastAttack;
    const bool keyMoved = keyDesignDue || ! running.settings.sameKey (settings);
    running.settings = settings;
    deriveTimeConstants (running);
    // The key filters are designed again when their own settings moved or a design is due; a
    // change of the release time, say, leaves them alone.
    if (keyMoved)
    {
        running.key.design (settings.keyHighPassFrequency, settings.keyHighPassSlopeGain, keyRate);
        keyDesignDue = false;
    }
    if (running.fastAttack && ! wasFast)
    {
        running.peakFilter.takeOver (running.peakSmoothed);
        running.peakFilterRight.takeOver (running.peakSmoothedRight);
        running.rmsFilter.takeOver (running.rmsSmoothed);
    }
}

// Settings changed since the last sub-sample: a departing copy of the running instance keeps the
// old ones for the crossfade, unless the change takes effect at once.
void LevelDetector::beginChange()
{
    // The comparisons of old with new settings are made in these lines, before takeSettings()
    // overwrites the old ones. primeChange is used up here whether or not it has an effect.
    const bool prime = primeChange && ! changesAtOnce;
    primeChange = false;
    const bool anew = ! changesAtOnce && replacesDetection (running.settings, prime) && canPrimeFromKeys();
    const bool redesigned = running.settings.keyHighPassFrequency != settings.keyHighPassFrequency
                            || running.settings.keyHighPassSlopeGain != settings.keyHighPassSlopeGain;
    const bool newLevels = ! running.settings.sameLevels (settings);
    // A primed change gets a departing instance even when the crossfade length is 0, since its
    // delay still has to run.
    if (! changesAtOnce && (changeLength > 0 || prime))
    {
        // A whole copy, states included, so the old settings go on without a break.
        departing = running;
        changeDelay = prime ? primeDelay : 0;
        changeLeft = changeLength + changeDelay;
        changeOutputRatio = prime ? primeOutputRatio : 1.0;
        changeFrom = prime ? primeFrom : 1.0;
        changeDry = prime ? primeDry : 0.0;
        changeDryFrom = prime ? primeDryFrom : 0.0;
        changeLead = prime && (primeOutputRatio != 1.0 || primeFrom != 1.0) ? primeWaited : 0;
    }
    takeSettings();
    if (anew)
        primeFromRecentKeys (running, redesigned, newLevels);
    if (prime && changeLeft != 0)
    {
        // How much each instance takes away: 1 minus the gain of the deeper of its two paths. It
        // is measured after any priming above, when the running one's gains fit the new settings.
        // An old gain of -6 dB and a new one of -12 dB give about 0.50 and 0.75, a ratio of 1.5.
        const auto change = [] (const Instance& in)
        { return 1.0 - std::exp (std::min (in.peakPathGain, in.rmsPathGain) * gainFromDbFactor); };
        const double from = change (departing), to = change (running);
        // An old gain that takes away practically nothing would blow up the quotient, so the
        // largest ratio stands in for it; the clamp bounds the result at both ends.
        changeGainRatio =
            std::clamp (from > 1.0e-9 ? to / from : maxChangeGainRatio, 1.0 / maxChangeGainRatio, maxChangeGainRatio);
    }
}

// Starts a crossfade although the settings are unchanged, to carry the values of a primed change
// (output ratio, start and dry values, time waited) through it. Both instances are then equal,
// hence no delay and a gain ratio of 1.
void LevelDetector::carryWaitOn()
{
    primeChange = false;
    departing = running;
    changeDelay = 0;
    changeLeft = changeLength;
    changeOutputRatio = primeOutputRatio;
    changeFrom = primeFrom;
    changeDry = primeDry;
    changeDryFrom = primeDryFrom;
    changeLead = primeWaited;
    changeGainRatio = 1.0;
}

// Clears the key filters of both instances and drops the held keys, so that no later change is
// primed from what came before.
void LevelDetector::clearKeyPath()
{
    running.key.clearState();
    departing.key.clearState();
    keyRingCount = 0;
}

// Appends the keys as they came, ahead of the key path, to a ring of the latest ones. A null right
// means mono. Switching between mono and stereo empties the ring, because the right channel's
// slots would otherwise hold stale keys.
void LevelDetector::pushKeys (const double* left, const double* right, int m)
{
    const bool stereo = right != nullptr;
    if (stereo != keyRingStereo)
    {
        keyRingStereo = stereo;
        keyRingCount = 0;
    }
    BlockScratch& s = *scratch;
    for (int done = 0; done < m;)
    {
        // Each round stops at the ring's physical end, where the mask brings the index back to 0;
        // this needs keyRingSize to be a power of two.
        const int n = std::min (m - done, (int) (keyRingSize - keyRingNext));
        std::copy (left + done, left + done + n, s.keyRingLeft + keyRingNext);
        if (stereo)
            std::copy (right + done, right + done + n, s.keyRingRight + keyRingNext);
        keyRingNext = (keyRingNext + n) & (keyRingSize - 1);
        done += n;
    }
    // The count stops at keyRingSpan, so priming replays at most that many keys however long the
    // detector has run.
    keyRingCount = std::min (keyRingCount + m, keyRingSpan);
}

// The running instance on its new settings from rest over the keys held (the key path too, from
// a copy of it, whose states it takes when its design is new), then its slow smoothers settled.
// The levels the meters read stay those of the frames run so far.
// The level states a priming run replaces: the interpolators, averager, band split and
// quadrature pairs, copied between an instance and the kept copy either way.
template <typename From, typename To>
static void copyLevelStates (const From& from, To& to)
{
    // This assignment copies states into the target's own storage, see
    // KeyInterpolators::operator=.
    to.up = from.up;
    to.meanSquareAverager = from.meanSquareAverager;
    to.bandSplitLow = from.bandSplitLow;
    to.bandSplitHigh = from.bandSplitHigh;
    to.quadraturePair = from.quadraturePair;
    to.stereoQuadraturePair[0] = from.stereoQuadraturePair[0];
    to.stereoQuadraturePair[1] = from.stereoQuadraturePair[1];
}

namespace
{
    // The instance's levels for a peak level p and an RMS level r (dB), as Peak Crest places them.
    template <typename Instance>
    void standLevels (Instance& in, double p, double r)
    {
        // A positive Peak Crest lowers the peak level, a negative one the RMS level. With p = -10
        // and r = -16 the crest is 6; Peak Crest 4 gives levels of -14 and -16, Peak Crest -4
        // gives -10 and -20.
        const double pc = in.settings.peakCrest;
        in.crestFactor = p - r;
        in.peakLevel = pc < 0.0 ? p : p - pc;
        in.rmsLevel = pc < 0.0 ? r + pc : r;
    }

    // The levels the settling reads: every stride-th key from first up to the newest, n of them,
    // over the newer three quarters of count keys (the older quarter lets the levels' and a new
    // key path's filters settle from rest).
    struct SettleGrid
    {
        int first, stride, n;
    };
    SettleGrid settleGrid (int count)
    {
        // For 1000 keys the newer part is 750, the stride 6 and n 125, so first is 999 - 124 * 6 =
        // 255. The grid is anchored at the newest key, which is therefore its last point. A count
        // of 0 gives n = 0.
        constexpr int points = 128;
        const int newer = count - count / 4;
        const int stride = (newer + points - 1) / points;
        const int n = stride > 0 ? (newer + stride - 1) / stride : 0;
        return { count - 1 - (n - 1) * stride, stride, n };
    }
} // namespace

// The levels of m keys' last sub-samples before their conversion to dB (the peak magnitudes'
// sources and the mean squares), from key k on.
void LevelDetector::keyEndLevels (Instance& in,
                                  Core core,
                                  const double* left,
                                  const double* right,
                                  int m,
                                  int factor,
                                  int k)
{
    // The filters have to see each sub-sample, but the logarithms are left to keyLevelsInDb(),
    // which takes them for at most 128 keys.
    BlockScratch& s = *scratch;
    const int n = factor * m;
    const double* peaks = s.recentPl;
    const double* peaksRight = nullptr;
    if (core == Core::mono)
        peaks = monoLevels (in, left, n, s.recentR);
    else if (core == Core::basic)
        basicLevels (in, left, right, n, s.recentPl, s.recentR);
    else
        linkedLevels (in, left, right, n, peaks, peaksRight, s.recentR);
    // The peaks may lie in the caller's keys or in the scratch's xl and xr, so they are picked up
    // here, before the next run reuses those.
    holdKeyEnds (peaks, peaksRight, s.recentR, m, factor, k);
}

// The levels of m keys' last sub-samples (factor sub-samples a key), from key k on.
void LevelDetector::holdKeyEnds (const double* peaks,
                                 const double* peaksRight,
                                 const double* rms,
                                 int m,
                                 int factor,
                                 int k)
{
    BlockScratch& s = *scratch;
    for (int j = 0; j < m; ++j, ++k)
    {
        // With 4 sub-samples a key, key 2 is held by its sub-sample 11.
        const int last = factor * j + factor - 1;
        s.keyPeak[k] = peaks[last];
        s.keyPeakRight[k] = peaksRight != nullptr ? peaksRight[last] : 0.0;
        s.keyRms[k] = rms[last];
    }
}

// The keys' levels the settling reads in dB, and the instance's levels those of the newest key's
// last sub-sample.
void LevelDetector::keyLevelsInDb (Instance& in, Core core, int count)
{
    BlockScratch& s = *scratch;
    // The levels at the grid's points are gathered side by side so that a kernel converts them in
    // one call, then put back in their places. Entries off the grid stay linear and must not be
    // read as dB.
    const SettleGrid grid = settleGrid (count);
    const bool linked = core == Core::linked;
    for (int k = 0, i = grid.first; k < grid.n; ++k, i += grid.stride)
    {
        s.recentPl[k] = s.keyPeak[i];
        s.recentPr[k] = linked ? s.keyPeakRight[i] : 0.0;
        s.recentR[k] = s.keyRms[i];
    }
    kernels->peakDbs (s.recentPl, s.recentPl, grid.n);
    if (linked)
        kernels->peakDbs (s.recentPr, s.recentPr, grid.n);
    kernels->rmsDbs (s.recentR, s.recentR, grid.n);
    for (int k = 0, i = grid.first; k < grid.n; ++k, i += grid.stride)
    {
        s.keyPeak[i] = s.recentPl[k];
        s.keyPeakRight[i] = s.recentPr[k];
        s.keyRms[i] = s.recentR[k];
    }
    // The newest key is the grid's last point, so its entry has been converted.
    standLevels (in, s.keyPeak[count - 1], s.keyRms[count - 1]);
}

// The peak paths' steps of the per-sample cores over n sub-samples' levels (dB), with no gains
// out; the instance's levels those of the last.
template <LevelDetector::Core core>
void LevelDetector::primePeakSteps (Instance& in, const Levels& levels, int n)
{
    // Runs just the peak recursions, so that a fast attack reaches the state it would have after
    // these sub-samples. The mono core hands its last path gain to the feed, for Inertia; the
    // other two set the flag that makes the feed independent of it.
    const double pc = in.settings.peakCrest;
    const double *pl = levels.pl, *pr = levels.pr, *r = levels.r;
    for (int i = 0; i < n; ++i)
    {
        const double P = pc < 0.0 ? pl[i] : pl[i] - pc;
        if constexpr (core == Core::linked)
        {
            const double PR = pc < 0.0 ? pr[i] : pr[i] - pc;
            in.peakPathGain = peakChain (in, peakFeed (in, P, pl[i] - r[i], 0.0, true), in.peakSmoothed, in.peakFilter);
            in.peakPathGainRight =
                peakChain (in, peakFeed (in, PR, pr[i] - r[i], 0.0, true), in.peakSmoothedRight, in.peakFilterRight);
        }
        else
            in.peakPathGain = peakChain (in,
                                         peakFeed (in, P, pl[i] - r[i], in.peakPathGain, core == Core::basic),
                                         in.peakSmoothed,
                                         in.peakFilter);
    }
    standLevels (in, pl[n - 1], r[n - 1]);
}

// Restarts an instance on its new settings, runs it over the held keys from the oldest on and then
// settles the smoothers that need longer than those keys. The flags say which states may be
// replaced for good: newKeyPath those of the key filters, newLevels those of the level filters.
void LevelDetector::primeFromRecentKeys (Instance& in, bool newKeyPath, bool newLevels)
{
    BlockScratch& s = *scratch;
    const bool stereo = keyRingStereo;
    const int quality = keysQuality, factor = factorOf (quality);
    const Core core = coreOf (in, stereo);
    const FrameLevels shown = frameLevels;
    LevelStates& kept = keptLevels;
    if (! newLevels)
    {
        // If the change leaves the levels' settings alone, the filter states from the unbroken run
        // have seen more than the ring holds, so they are kept here and put back at the end.
        copyLevelStates (in, kept);
    }

    // A copy with cleared states keeps the design; in.key itself goes on undisturbed unless the
    // key path is new.
    primingKey = in.key;
    primingKey.clearState();
    in.up.reset();
    in.meanSquareAverager.clearState();
    in.bandSplitLow.clearState();
    in.bandSplitHigh.clearState();
    in.quadraturePair.clearState();
    in.stereoQuadraturePair[0].clearState();
    in.stereoQuadraturePair[1].clearState();
    // The same rest as after reset(), so that nothing of the old settings' gain is left in the
    // recursions.
    in.peakSmoothed = in.peakSmoothedRight = in.rmsSmoothed = 0.0;
    in.peakPathGain = in.peakPathGainRight = -60.0;
    in.rmsPathGain = 0.0;
    in.peakFilter.section.clearState();
    in.peakFilterRight.section.clearState();
    in.rmsFilter.section.clearState();

    // Slow smoothers settle over the levels afterwards: only the levels' filters run over every
    // sub-sample, and the levels in dB are taken where the settling reads them. A fast attack's
    // peak path runs over every sub-sample's levels.
    const bool runPeaks = in.fastAttack && in.settings.peakCrest < 16.0;
    const Levels levels { s.recentPl, s.recentPr, s.recentR };
    // The oldest key held: in a ring of 64 slots with the next one at 10 and 30 keys held, -20 &
    // 63 gives slot 44.
    int at = (keyRingNext - keyRingCount) & (keyRingSize - 1), count = 0;
    while (count < keyRingCount)
    {
        // A run ends at the block limit, at the last key or at the ring's end, whichever comes
        // first, so that each copy is of one piece.
        const int n = std::min ({ maxBlockSamples, keyRingCount - count, (int) (keyRingSize - at) });
        double* const kl = s.recentLeft;
        double* const kr = stereo ? s.recentRight : nullptr;
        std::copy (s.keyRingLeft + at, s.keyRingLeft + at + n, kl);
        if (stereo)
            std::copy (s.keyRingRight + at, s.keyRingRight + at + n, kr);
        // The mix comes from the new settings, so the replay gets the keys as the new key path
        // would hand them on. With the key path off they go to the interpolators as they came.
        if (keyPathOn && stereo)
            primingKey.stereoBlock (kl, kr, n, in.settings.keyMix());
        else if (keyPathOn)
            primingKey.monoBlock (kl, n);
        if (stereo)
            upStereo (in.up, quality, kl, kr, n, s.recentSubLeft, s.recentSubRight);
        else
            upMono (in.up, quality, kl, n, s.recentSubLeft);
        const double* left = s.recentSubLeft;
        const double* right = kr != nullptr ? s.recentSubRight : nullptr;
        if (runPeaks)
        {
            blockLevels (in, core, levels, left, right, factor * n);
            if (core == Core::linked)
                primePeakSteps<Core::linked> (in, levels, factor * n);
            else if (core == Core::basic)
                primePeakSteps<Core::basic> (in, levels, factor * n);
            else
                primePeakSteps<Core::mono> (in, levels, factor * n);
            // These levels are in dB already, which is why keyLevelsInDb() is passed over below.
            holdKeyEnds (s.recentPl, core == Core::linked ? s.recentPr : nullptr, s.recentR, n, factor, count);
        }
        else
            keyEndLevels (in, core, left, right, n, factor, count);
        count += n;
        at = (at + n) & (keyRingSize - 1);
    }
    if (! runPeaks)
        keyLevelsInDb (in, core, count);
    // a peak path that does not run stands at 0 dB, as a run leaves it (an RMS path that does not
    // run stays where it was cleared)
    if (in.settings.peakCrest >= 16.0)
    {
        in.peakPathGain = 0.0;
        if (core == Core::linked)
            in.peakPathGainRight = 0.0;
    }
    // A key path whose design is unchanged keeps its own states, which come from the unbroken run.
    if (keyPathOn && newKeyPath)
        in.key = primingKey;
    settleOnLevels (in, core, count);
    frameLevels = shown;
    if (! newLevels)
    {
        copyLevelStates (kept, in);
    }
}

// Puts the gain filters of every quality at rest on one constant gain, so that whichever runs next
// starts there and does not slide in from another value. The interpolators are cleared whatever
// the gain is.
void LevelDetector::resetQualityResources (double gain)
{
    running.up.reset();
    departing.up.reset();
    ecoGainFilter.reset();
    // reset() has just filled the ring with 1, so just another gain needs a second fill.
    if (gain != 1.0)
        ecoGainFilter.ring.fill (gain);
    gainFilter4x.fillHistory (gain);
    gainFilter8x.fillHistory (gain);
    // With a history of ones the shortcut in decimateGains() applies from the first sample; after
    // any other gain the run has to build up anew.
    gainOnesRun = gain == 1.0 ? onesRunFull : 0;

    // Gain filter settled on the constant gain
    double v = gain;
    for (int32_t i = 0; i < liveGainFilter.count; ++i)
    {
        auto& s = liveGainFilter.sections[(size_t) i];
        // The steady state of one section: a constant input v gives the output v * (b0 + b1 + b2)
        // / (1 - a1 - a2), and the four state values follow from that. This output is the next
        // section's input.
        const double den = 1.0 - s.a1 - s.a2;
        // A denominator of 0 has no steady state; this section and those after it then start from
        // zero.
        if (den == 0.0 || v == 0.0)
        {
            s.clearState();
            v = 0.0;
            continue;
        }
        const double y = v * (s.b0 + s.b1 + s.b2) / den;
        s.x1 = s.x2 = v;
        s.y1 = s.y2 = y;
        v = y;
    }
}

// Reads a recent gain out of the history of the quality's decimating filter. Quality 3 gives the
// last sub-sample that entered the cascade. Here the default case is the 2x filter, whereas
// decimateGains() and upMono() end in the cascade, so quality has to lie in 0 to 3 for them to
// agree.
double LevelDetector::gainInForce (int quality) const
{
    switch (quality)
    {
        case 1:
            return gainFilter4x.cursor[gainFilter4x.position];
        case 2:
            return gainFilter8x.cursor[gainFilter8x.position];
        case 3:
            return liveGainFilter.sections[0].x1;
        default:
            return ecoGainFilter.ring.data()[ecoGainFilter.position + 1];
    }
}

// ---- cores: LevelDetectorCore.h; the per-sample ones are in LevelDetectorReference.cpp

// ---- block cores: the per-sample cores split into passes (levels, serial smoothing, exp);
// each sub-sample's arithmetic is unchanged, only independent work is regrouped.

namespace
{
    inline double maxMagnitude (const double* x, int n)
    {
        double m = 0.0;
        for (int i = 0; i < n; ++i)
            m = std::max (m, std::abs (x[i]));
        return m;
    }

    inline double maxValue (const double* x, int n)
    {
        double m = x[0];
        for (int i = 1; i < n; ++i)
            m = std::max (m, x[i]);
        return m;
    }
} // namespace

// A block is idle when every path that runs keeps its gain computer at exactly 0 dB (its level is
// below the knee start, tested on the linear values with a margin far above the rounding of log
// and exp) and its smoother sits at exactly 0: every step then leaves the smoothers at 0 and gives
// the gain exp(0) = 1. Near the boundary the test fails and the exact path runs.
bool LevelDetector::blockIsIdle (const Instance& in, double peakMax, double meanSquareMax, bool linked) const
{
    if (in.peakSmoothed != 0.0 || in.rmsSmoothed != 0.0 || (linked && in.peakSmoothedRight != 0.0))
        return false;
    // The cutoff-driven smoothers have states of their own, which must be at rest as well.
    if (in.fastAttack)
        for (const CutoffSmoother* f : { &in.peakFilter, &in.peakFilterRight, &in.rmsFilter })
            if (f->section.x1 != 0.0 || f->section.y1 != 0.0)
                return false;
    const DetectorSettings& c = in.settings;
    // the smoothing coefficients stay finite
    if (! (c.releasePeakTime > 0.0) || ! (detectorRate > 0.0))
        return false;
    // a zero gain passes the soft limit unchanged
    if (c.maxGainReductionOn && c.inertiaMode == 0 && std::max (c.limitKnee, 0.05) - c.maxGainReduction > 0.0)
        return false;

    constexpr double margin = 0.001; // dB
    const double pc = c.peakCrest;
    const double kneeStart = c.kneeStart;
    if (pc < 16.0)
    {
        // A positive Peak Crest lowers the peak level before the knee, so the raw peak may lie
        // that much higher. A knee start of -20 and Peak Crest 4 give an edge of -16.001 dB, a
        // magnitude of about 0.158.
        const double edge = kneeStart + std::max (pc, 0.0) - margin; // peak level in dB before the crest
        if (! (edge > -159.0) || ! (peakMax < std::exp (edge / levelDbFactor)))
            return false;
    }
    if (pc > -6.0)
    {
        // The value compared is a mean square, whose logarithm is twice that of the level, hence
        // the factor 2: an edge of -16.001 dB is a mean square of about 0.0251.
        const double edge = kneeStart - std::min (pc, 0.0) - margin; // RMS level in dB before the crest
        if (! (edge > -79.0) || ! (meanSquareMax < std::exp (2.0 * edge / levelDbFactor)))
            return false;
    }
    return true;
}

// The outputs of an idle block: gains of exactly 1, path gains 0, and the levels the meters read
// (the logarithms only where a frame ends). peaks: the peak magnitudes' source (one channel, or
// the left and right of the advanced link); meanSquares: the averager's outputs.
void LevelDetector::idleBlock (Instance& in,
                               double* gains,
                               const double* peaks,
                               const double* meanSquares,
                               int n,
                               int stride)
{
    // These are finished gains: detectBlock() returns right after this call and does not apply exp
    // to them.
    for (int i = 0; i < n; ++i)
        gains[i] = 1.0;
    in.peakPathGain = in.peakPathGainRight = in.rmsPathGain = 0.0;
    // the frame ends' levels (and a partial frame's last) through the level kernels in one call each
    constexpr int maxEnds = maxBlockSamples; // whole frames, or fewer and a partial one
    double peakIn[maxEnds], meanIn[maxEnds], peakOut[maxEnds], rmsOut[maxEnds];
    int count = 0;
    // For n = 16 and a stride of 6 the frames end at 5 and 11, and 15 is added as the last of a
    // partial frame. The third level goes to the instance but not to the frame records, since its
    // frame is not over.
    for (int i = stride - 1; i < n; i += stride, ++count)
    {
        peakIn[count] = peaks[i];
        meanIn[count] = meanSquares[i];
    }
    const bool partial = n % stride != 0;
    if (partial)
    {
        peakIn[count] = peaks[n - 1];
        meanIn[count] = meanSquares[n - 1];
        ++count;
    }
    kernels->peakDbs (peakIn, peakOut, count);
    kernels->rmsDbs (meanIn, rmsOut, count);
    for (int f = 0; f < count; ++f)
    {
        standLevels (in, peakOut[f], rmsOut[f]);
        if (! (partial && f == count - 1))
            recordFrameLevels (in, f);
    }
}

namespace
{
#if defined(__SSE2__)
    // blendWeight and kneeCurve on two lanes: the same operations in the same order, the clamps and
    // the knee's cases as selections.
    inline __m128d blendWeight2 (__m128d t)
    {
        // t is held to 0..1, then 6t^5 - 15t^4 + 10t^3 follows in nested form: 0 gives 0, 0.5
        // gives 0.5 and 1 gives 1, with zero slope at both ends.
        t = _mm_min_pd (_mm_set1_pd (1.0), _mm_max_pd (_mm_setzero_pd(), t));
        const __m128d cube = _mm_mul_pd (_mm_mul_pd (t, t), t);
        const __m128d inner = _mm_add_pd (
            _mm_mul_pd (t, _mm_sub_pd (_mm_mul_pd (_mm_set1_pd (6.0), t), _mm_set1_pd (15.0))), _mm_set1_pd (10.0));
        return _mm_mul_pd (cube, inner);
    }

    inline __m128d kneeCurve2 (__m128d level, double kneeStart, double K)
    {
        const __m128d k = _mm_set1_pd (K);
        // v is measured from the knee's middle, kneeStart + K. q equals (v + K)^2 / (4K): it is 0
        // at the knee's start and K at its end, where it meets the straight line v with the same
        // slope. A knee start of -20, K = 3 and a level of -17 give v = 0 and q = 0.75.
        const __m128d v = _mm_sub_pd (_mm_sub_pd (level, _mm_set1_pd (kneeStart)), k);
        const __m128d q =
            _mm_add_pd (_mm_add_pd (_mm_mul_pd (k, _mm_set1_pd (0.25)), _mm_mul_pd (v, _mm_set1_pd (0.5))),
                        _mm_div_pd (_mm_mul_pd (v, v), _mm_set1_pd (4.0 * K)));
        // All cases are computed and one is chosen per lane. With K = 0 the quotient may be
        // infinite or NaN, but no v is then both at least -K and below K, so that value is masked
        // away.
        const __m128d below = _mm_cmplt_pd (v, _mm_set1_pd (-K));
        const __m128d inside = _mm_cmplt_pd (v, k);
        const __m128d r = _mm_or_pd (_mm_and_pd (inside, q), _mm_andnot_pd (inside, v));
        return _mm_andnot_pd (below, r);
    }
#endif
} // namespace

// peakFeed for a block, without inertia or the soft limit and with slow attack.
void LevelDetector::peakFeedBlock (const Instance& in,
                                   const double* P,
                                   const double* crest,
                                   int n,
                                   double* g,
                                   double* release,
                                   double* at) const
{
    // Three stages share one index: the wide kernel returns how many values it did, two lanes take
    // over from there, and the scalar loop finishes. They have to compute alike, since the points
    // where they hand over depend on n and on the kernel set.
    const DetectorSettings& d = in.settings;
    const double gainSlope = d.gainSlope, releasePeakTime = d.releasePeakTime, attackCoef = in.attackCoef;
    const double kneeStart = d.kneeStart, knee = d.knee;
    const FeedConstants c { gainSlope, releasePeakTime, detectorRate, attackCoef, kneeStart, knee };
    int i = kernels->peakFeed (c, P, crest, n, g, release, at);
#if defined(__SSE2__)
    const __m128d slope = _mm_set1_pd (gainSlope);
    const __m128d a = _mm_set1_pd (releasePeakTime);
    const __m128d ba = _mm_set1_pd (10.0 - releasePeakTime);
    const __m128d rate = _mm_set1_pd (detectorRate);
    const __m128d one = _mm_set1_pd (1.0), half = _mm_set1_pd (0.5);
    for (; i + 2 <= n; i += 2)
    {
        _mm_storeu_pd (g + i, _mm_mul_pd (kneeCurve2 (_mm_loadu_pd (P + i), kneeStart, knee), slope));
        // The release time moves with the crest: up to 4 dB it is releasePeakTime, from 6 dB on it
        // is 10 ms. A release of 100 ms and a crest of 5 dB give t = 0.5, a weight of 0.5 and 55
        // ms.
        const __m128d t = _mm_mul_pd (_mm_sub_pd (_mm_loadu_pd (crest + i), _mm_set1_pd (4.0)), half);
        const __m128d rt = _mm_add_pd (a, _mm_mul_pd (ba, blendWeight2 (t)));
        // u is one sub-sample as a share of the release time, and 1 - u * (1 - u / 2) holds the
        // first terms of exp(-u). That is close because u is tiny: 55 ms at 352800 Hz give about
        // 0.00005.
        const __m128d u = _mm_div_pd (_mm_set1_pd (1000.0), _mm_mul_pd (rt, rate));
        _mm_storeu_pd (release + i, _mm_sub_pd (one, _mm_mul_pd (u, _mm_sub_pd (one, _mm_mul_pd (u, half)))));
        _mm_storeu_pd (at + i, _mm_set1_pd (attackCoef));
    }
#endif
    for (; i < n; ++i)
    {
        // The last two arguments make the feed independent of the smoothed gain, as the vector
        // stages are.
        const PathStep step = peakFeed (in, P[i], crest[i], 0.0, true);
        g[i] = step.g, release[i] = step.release, at[i] = step.at;
    }
}

// rmsFeed for a block, without inertia or the soft limit.
void LevelDetector::rmsFeedBlock (const Instance& in, const double* R, int n, double* g, double* release, double* at)
    const
{
    const DetectorSettings& d = in.settings;
    const double gainSlope = d.gainSlope, kneeStart = d.kneeStart, knee = d.knee;
    const double rmsReleaseCoef = in.rmsReleaseCoef, rmsAttackCoef = in.rmsAttackCoef;
    const FeedConstants c { gainSlope, d.releasePeakTime, detectorRate, in.attackCoef, kneeStart, knee };
    // The kernels give just the gains: the RMS path's release and attack are the same for each
    // sub-sample, so plain fills follow.
    int i = kernels->kneeGains (c, R, n, g);
#if defined(__SSE2__)
    const __m128d slope = _mm_set1_pd (gainSlope);
    for (; i + 2 <= n; i += 2)
        _mm_storeu_pd (g + i, _mm_mul_pd (kneeCurve2 (_mm_loadu_pd (R + i), kneeStart, knee), slope));
#endif
    for (; i < n; ++i)
        g[i] = kneeCurve (R[i], kneeStart, knee) * gainSlope;
    for (i = 0; i < n; ++i)
    {
        release[i] = rmsReleaseCoef;
        at[i] = rmsAttackCoef;
    }
}

// mergeGains of each path with the RMS path, then the smaller of the two peak paths' results (the
// advanced link) in dB times gainFromDbFactor, as the cores compute their gains.
template <bool linked>
void LevelDetector::mergeBlock (double* gains, const double* peak, const double* peakRight, const double* rms, int n)
{
    // Kernel, two lanes and scalar tail hand over the index as in peakFeedBlock(). Without the
    // link the kernel gets a null right path.
    int i = kernels->merge (gains, peak, linked ? peakRight : nullptr, rms, n, gainFromDbFactor);
#if defined(__SSE2__)
    const __m128d signBit = _mm_set1_pd (-0.0);
    const __m128d factor = _mm_set1_pd (gainFromDbFactor);
    const auto merge = [&] (__m128d p, __m128d r)
    {
        // The smaller of the two gains, rounded off where they nearly meet. The weight falls to 0
        // at a distance d of 0.125 dB, and from there the result is the plain minimum. At d =
        // 0.0625 the weight is about 0.104 and the result lies about 0.0065 dB above the minimum.
        const __m128d d = _mm_andnot_pd (signBit, _mm_sub_pd (p, r));
        const __m128d w = blendWeight2 (_mm_sub_pd (_mm_set1_pd (0.5), _mm_mul_pd (_mm_set1_pd (4.0), d)));
        return _mm_add_pd (_mm_min_pd (r, p), _mm_mul_pd (d, w)); // min: std::min(p, r)
    };
    for (; i + 2 <= n; i += 2)
    {
        const __m128d r = _mm_loadu_pd (rms + i);
        const __m128d gl = merge (_mm_loadu_pd (peak + i), r);
        if (linked)
        {
            const __m128d gr = merge (_mm_loadu_pd (peakRight + i), r);
            _mm_storeu_pd (gains + i, _mm_mul_pd (_mm_min_pd (gr, gl), factor)); // std::min(gl, gr)
        }
        else
        {
            _mm_storeu_pd (gains + i, _mm_mul_pd (gl, factor));
        }
    }
#endif
    for (; i < n; ++i)
    {
        const double gl = mergeGains (peak[i], rms[i]);
        gains[i] = (linked ? std::min (gl, mergeGains (peakRight[i], rms[i])) : gl) * gainFromDbFactor;
    }
}

// The cores' steps over a block in three passes: the feed of every path for every sub-sample, then
// only the recursions (one tight loop over the two or three smoothers), then merge, members and
// frame levels. The same arithmetic as combinedGain and the advanced link's loop, for slow attack
// and a feed that does not read the smoothers. pl, pr: peak levels (pr for the advanced link);
// r: RMS levels, all in dB.
template <bool linked>
VNX_ALWAYS_INLINE void LevelDetector::smoothBlock (Instance& in,
                                                   double* gains,
                                                   const double* pl,
                                                   const double* pr,
                                                   const double* r,
                                                   int n,
                                                   int stride,
                                                   int firstFrame)
{
    BlockScratch& s = *scratch;
    const DetectorSettings& c = in.settings;
    const double pc = c.peakCrest;
    // Peak Crest of 16 or more leaves the RMS path on its own, -6 or less the peak path; between
    // them both run.
    const bool peakRuns = pc<16.0, rmsRuns = pc> - 6.0;

    for (int i = 0; i < n; ++i)
    {
        // Taken before the shift, so the crest that steers the release does not depend on Peak
        // Crest.
        const double crest = pl[i] - r[i];
        double PL = pl[i], PR = linked ? pr[i] : 0.0, R = r[i];
        if (pc < 0.0)
            R = r[i] + pc;
        else
        {
            PL = pl[i] - pc;
            if (linked)
                PR = pr[i] - pc;
        }
        s.peakLevels[i] = PL;
        s.rmsLevels[i] = R;
        s.crests[i] = crest;
        s.peakLevelsRight[i] = PR;
        s.crestsRight[i] = linked ? pr[i] - r[i] : 0.0;
    }
    // The block feeds handle neither Inertia nor the soft limit nor cutoffs; with any of these,
    // each sub-sample goes through the general feed.
    if (c.inertiaMode == 0 && ! c.maxGainReductionOn && ! in.fastAttack)
    {
        if (peakRuns)
        {
            peakFeedBlock (in, s.peakLevels, s.crests, n, s.gainLeft, s.releaseLeft, s.attackLeft);
            if (linked)
                peakFeedBlock (in, s.peakLevelsRight, s.crestsRight, n, s.gainRight, s.releaseRight, s.attackRight);
        }
        if (rmsRuns)
            rmsFeedBlock (in, s.rmsLevels, n, s.gainRms, s.releaseRms, s.attackRms);
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            if (peakRuns)
            {
                const PathStep l = peakFeed (in, s.peakLevels[i], s.crests[i], 0.0, true);
                s.gainLeft[i] = l.g, s.releaseLeft[i] = l.release, s.attackLeft[i] = l.at;
                if (linked)
                {
                    const PathStep r = peakFeed (in, s.peakLevelsRight[i], s.crestsRight[i], 0.0, true);
                    s.gainRight[i] = r.g, s.releaseRight[i] = r.release, s.attackRight[i] = r.at;
                }
            }
            if (rmsRuns)
            {
                const PathStep m = rmsFeed (in, s.rmsLevels[i]);
                s.gainRms[i] = m.g, s.releaseRms[i] = m.release, s.attackRms[i] = m.at;
            }
        }
    }

    // The states run in locals and are written back once, so they need not be reloaded after each
    // store into the scratch arrays.
    double sl = in.peakSmoothed, sr = in.peakSmoothedRight, sm = in.rmsSmoothed;
    const auto left = [&] (int i) { return PathStep { s.gainLeft[i], s.releaseLeft[i], s.attackLeft[i] }; };
    const auto right = [&] (int i) { return PathStep { s.gainRight[i], s.releaseRight[i], s.attackRight[i] }; };
    const auto rms = [&] (int i) { return PathStep { s.gainRms[i], s.releaseRms[i], s.attackRms[i] }; };
    if (peakRuns && rmsRuns)
    {
        // Left, right and RMS depend on their own past but not on each other, so one pass over all
        // of them lets the processor overlap their chains.
        for (int i = 0; i < n; ++i)
        {
            s.smoothedLeft[i] = peakChain (in, left (i), sl, in.peakFilter);
            if (linked)
                s.smoothedRight[i] = peakChain (in, right (i), sr, in.peakFilterRight);
            s.smoothedRms[i] = rmsChain (in, rms (i), sm, in.rmsFilter);
        }
    }
    else if (peakRuns)
    {
        for (int i = 0; i < n; ++i)
        {
            s.smoothedLeft[i] = peakChain (in, left (i), sl, in.peakFilter);
            if (linked)
                s.smoothedRight[i] = peakChain (in, right (i), sr, in.peakFilterRight);
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
            s.smoothedRms[i] = rmsChain (in, rms (i), sm, in.rmsFilter);
    }
    in.peakSmoothed = sl;
    in.peakSmoothedRight = sr;
    in.rmsSmoothed = sm;

    double peakGain = in.peakPathGain, peakGainRight = in.peakPathGainRight, rmsGain = in.rmsPathGain;
    if (peakRuns && rmsRuns)
    {
        // both paths merge: the gains as a vector pass, the members and frame levels where needed
        mergeBlock<linked> (gains, s.smoothedLeft, s.smoothedRight, s.smoothedRms, n);
        // The records need just the sub-sample that ends each frame: with a stride of 8 these are
        // 7, 15 and so on, and i / stride counts them on from firstFrame.
        for (int i = stride - 1; i < n; i += stride)
        {
            const int frame = firstFrame + i / stride;
            frameLevels.peakPathGain[frame] = s.smoothedLeft[i];
            frameLevels.rmsPathGain[frame] = s.smoothedRms[i];
            frameLevels.peakLevel[frame] = s.peakLevels[i];
            frameLevels.rmsLevel[frame] = s.rmsLevels[i];
        }
        peakGain = s.smoothedLeft[n - 1];
        if (linked)
            peakGainRight = s.smoothedRight[n - 1];
        rmsGain = s.smoothedRms[n - 1];
    }
    int untilFrameEnd = stride, frame = firstFrame;
    // With both paths merged above, this loop does not run; it serves the cases where one path
    // stands alone.
    for (int i = 0; i < n && ! (peakRuns && rmsRuns); ++i)
    {
        if (peakRuns)
        {
            peakGain = s.smoothedLeft[i];
            if (linked)
                peakGainRight = s.smoothedRight[i];
        }
        if (rmsRuns)
            rmsGain = s.smoothedRms[i];

        double gl, gr;
        // The path that does not run reports 0 dB, and the other's gain goes out unmerged.
        if (pc <= -6.0)
        {
            rmsGain = 0.0;
            gl = peakGain;
            gr = peakGainRight;
        }
        else if (pc >= 16.0)
        {
            gl = gr = rmsGain;
            peakGain = 0.0;
            if (linked)
                peakGainRight = 0.0;
        }
        else
        {
            gl = mergeGains (peakGain, rmsGain);
            gr = linked ? mergeGains (peakGainRight, rmsGain) : 0.0;
        }
        gains[i] = (linked ? std::min (gl, gr) : gl) * gainFromDbFactor;
        if (--untilFrameEnd == 0)
        {
            frameLevels.peakPathGain[frame] = peakGain;
            frameLevels.rmsPathGain[frame] = rmsGain;
            frameLevels.peakLevel[frame] = s.peakLevels[i];
            frameLevels.rmsLevel[frame] = s.rmsLevels[i];
            ++frame;
            untilFrameEnd = stride;
        }
    }
    // The members are left as they stand after the last sub-sample, so that the next block can
    // take another route (idle, or one step per sub-sample) and go on from here.
    in.peakPathGain = peakGain;
    in.peakPathGainRight = peakGainRight;
    in.rmsPathGain = rmsGain;
    in.peakLevel = s.peakLevels[n - 1];
    in.rmsLevel = s.rmsLevels[n - 1];
    in.crestFactor = s.crests[n - 1];
}

// The smoothers' part of every core: the three-pass block form where the feed does not read the
// smoothers (slow attack; the mono core's inertia reads them), otherwise one step per sub-sample.
VNX_ALWAYS_INLINE void LevelDetector::smooth (Instance& in,
                                              Core core,
                                              double* gains,
                                              const Levels& levels,
                                              int n,
                                              int stride,
                                              int firstFrame)
{
    if (! in.fastAttack && (core != Core::mono || in.settings.inertiaMode == 0))
    {
        if (core == Core::linked)
            smoothBlock<true> (in, gains, levels.pl, levels.pr, levels.r, n, stride, firstFrame);
        else
            smoothBlock<false> (in, gains, levels.pl, nullptr, levels.r, n, stride, firstFrame);
        return;
    }
    if (core == Core::linked)
        smoothSteps<Core::linked> (in, gains, levels, n, stride, firstFrame);
    else if (core == Core::basic)
        smoothSteps<Core::basic> (in, gains, levels, n, stride, firstFrame);
    else
        smoothSteps<Core::mono> (in, gains, levels, n, stride, firstFrame);
}

// One core's step per sub-sample.
template <LevelDetector::Core core>
void LevelDetector::smoothSteps (Instance& in, double* gains, const Levels& levels, int n, int stride, int firstFrame)
{
    const double *pl = levels.pl, *pr = levels.pr, *r = levels.r;
    int untilFrameEnd = stride, frame = firstFrame;
    for (int i = 0; i < n; ++i)
    {
        // combinedGain gives dB and is scaled for exp here; linkedGain's value is stored as it is.
        // The previous peak gain goes in as an argument because the mono core's Inertia reads it.
        gains[i] = core == Core::linked
                       ? linkedGain (in, pl[i], pr[i], r[i])
                       : combinedGain (in, pl[i], r[i], in.peakPathGain, core == Core::basic) * gainFromDbFactor;
        if (--untilFrameEnd == 0)
        {
            // Taken right after the frame's last step, while the instance's members still belong
            // to that sub-sample.
            recordFrameLevels (in, frame++);
            untilFrameEnd = stride;
        }
    }
}

// The block cores' levels: the quadrature pair, key conditioning and the mean squares (into
// meanSquares); the peak magnitudes' source is returned (mono), written to peaks (basic) or given
// in xl and xr (the advanced link).
VNX_ALWAYS_INLINE const double* LevelDetector::monoLevels (Instance& in, const double* keys, int n, double* meanSquares)
{
    BlockScratch& s = *scratch;
    allpassPairProcess (in.quadraturePair, keys, s.A, s.B, n);

    // Key conditioning reaches the peak path alone: the quadrature pair above has already read the
    // plain keys for the RMS level.
    const double* x = keys;
    if (in.settings.yinActive || in.settings.yangActive)
    {
        for (int i = 0; i < n; ++i)
            s.xl[i] = conditionKey (in, keys[i], 0);
        x = s.xl;
    }
    OnePoleSection averager = in.meanSquareAverager; // a local: the outputs cannot alias it
    for (int i = 0; i < n; ++i)
        meanSquares[i] = averager.process ((s.A[i] * s.A[i] + s.B[i] * s.B[i]) * 0.354);
    in.meanSquareAverager = averager;
    // This points either to the caller's keys or to the scratch's xl, so it holds until xl is next
    // written.
    return x;
}

VNX_ALWAYS_INLINE void LevelDetector::basicLevels (Instance& in,
                                                   const double* left,
                                                   const double* right,
                                                   int n,
                                                   double* peaks,
                                                   double* meanSquares)
{
    BlockScratch& s = *scratch;
    allpassPairProcess (in.stereoQuadraturePair[0], left, s.A, s.B, n);
    allpassPairProcess (in.stereoQuadraturePair[1], right, s.AR, s.BR, n);

    const double *xl = left, *xr = right;
    if (in.settings.yinActive || in.settings.yangActive)
    {
        for (int i = 0; i < n; ++i)
        {
            s.xl[i] = conditionKey (in, left[i], 0);
            s.xr[i] = conditionKey (in, right[i], 1);
        }
        xl = s.xl;
        xr = s.xr;
    }
    // The louder channel decides, sub-sample by sub-sample, for the peak and for the mean square.
    // The larger mean square is chosen before averaging, so one averager serves both channels.
    for (int i = 0; i < n; ++i)
        peaks[i] = std::max (std::abs (xl[i]), std::abs (xr[i]));
    OnePoleSection averager = in.meanSquareAverager; // a local: the outputs cannot alias it
    for (int i = 0; i < n; ++i)
    {
        const double ml = (s.A[i] * s.A[i] + s.B[i] * s.B[i]) * 0.354;
        const double mr = (s.AR[i] * s.AR[i] + s.BR[i] * s.BR[i]) * 0.354;
        meanSquares[i] = averager.process (std::max (ml, mr));
    }
    in.meanSquareAverager = averager;
}

VNX_ALWAYS_INLINE void LevelDetector::linkedLevels (Instance& in,
                                                    const double* left,
                                                    const double* right,
                                                    int n,
                                                    const double*& xl,
                                                    const double*& xr,
                                                    double* meanSquares)
{
    BlockScratch& s = *scratch;
    // The RMS level comes from the mid signal and is shared by both sides, while each channel
    // keeps its own peaks. Opposite channels cancel here: left 1 and right -1 give a mid of 0 but
    // peaks of 1.
    for (int i = 0; i < n; ++i)
        s.mid[i] = (left[i] + right[i]) * 0.5;
    allpassPairProcess (in.quadraturePair, s.mid, s.A, s.B, n);

    xl = left;
    xr = right;
    if (in.settings.yinActive || in.settings.yangActive)
    {
        for (int i = 0; i < n; ++i)
        {
            s.xl[i] = conditionKey (in, left[i], 0);
            s.xr[i] = conditionKey (in, right[i], 1);
        }
        xl = s.xl;
        xr = s.xr;
    }
    OnePoleSection averager = in.meanSquareAverager; // a local: the outputs cannot alias it
    for (int i = 0; i < n; ++i)
        meanSquares[i] = averager.process ((s.A[i] * s.A[i] + s.B[i] * s.B[i]) * 0.354);
    in.meanSquareAverager = averager;
}

// An instance's levels in dB for the core it runs.
void LevelDetector::blockLevels (Instance& in,
                                 Core core,
                                 const Levels& out,
                                 const double* left,
                                 const double* right,
                                 int n)
{
    if (core == Core::mono)
        kernels->peakDbs (monoLevels (in, left, n, out.r), out.pl, n);
    else if (core == Core::basic)
    {
        // pr serves as working room for the linear peaks, so after this it holds no levels in dB
        // for the basic core.
        basicLevels (in, left, right, n, out.pr, out.r);
        kernels->peakDbs (out.pr, out.pl, n);
    }
    else
    {
        const double *xl, *xr;
        linkedLevels (in, left, right, n, xl, xr, out.r);
        kernels->peakDbs (xl, out.pl, n);
        kernels->peakDbs (xr, out.pr, n);
    }
    // Done in place: the mean squares in out.r are gone after this.
    kernels->rmsDbs (out.r, out.r, n);
}

// A block while the settings change: each instance's key path, interpolators, levels and
// smoothers in segments that end where a crossfade does (on a host frame's end), frames counted
// from the block's start.
void LevelDetector::changingBlock (int quality,
                                   bool stereo,
                                   double* gains,
                                   double* keyLeft,
                                   double* keyRight,
                                   int m,
                                   int perFrame)
{
    BlockScratch& s = *scratch;
    const int factor = factorOf (quality);
    // a departing instance with a key path of its own reads the keys as they came
    std::copy (keyLeft, keyLeft + m, s.rawLeft);
    if (stereo)
        std::copy (keyRight, keyRight + m, s.rawRight);
    // Index 0 stands for the running instance's buffers, 1 for the departing one's. The rest of
    // the scratch is shared, which works because each call below handles one instance at a time.
    double* const subL[2] = { s.subLeft, s.departingSubLeft };
    double* const subR[2] = { s.subRight, s.departingSubRight };
    const Levels sets[2] = { { s.pl, s.pr, s.r }, { s.departingPl, s.departingPr, s.departingR } };
    const auto at = [] (const Levels& l, int start) { return Levels { l.pl + start, l.pr + start, l.r + start }; };
    const int stride = factor * perFrame;
    runChanging (
        gains,
        s.departing,
        factor * m,
        [&] (Instance& in, int set, int start, int count)
        {
            // A segment must not end inside a key: the key path and the interpolators take whole
            // keys, so part of one could not be run.
            VNX_CHECK (start % factor == 0 && count % factor == 0, "level runs of whole keys");
            const int j = start / factor, mj = count / factor;
            // The running instance replaces the caller's keys from key j on. The departing one
            // works on a copy at the start of its own buffer, taken from the raw keys because the
            // caller's may have been replaced already.
            double* kl = set == 0 ? keyLeft + j : s.departingKeyLeft;
            double* kr = ! stereo ? nullptr : (set == 0 ? keyRight + j : s.departingKeyRight);
            if (set != 0)
            {
                std::copy (s.rawLeft + j, s.rawLeft + j + mj, kl);
                if (stereo)
                    std::copy (s.rawRight + j, s.rawRight + j + mj, kr);
            }
            double* sl = subL[set] + start;
            double* sr = subR[set] + start;
            keyBlock (in, kl, kr, mj);
            if (stereo)
                upStereo (in.up, quality, kl, kr, mj, sl, sr);
            else
                upMono (in.up, quality, kl, mj, sl);
            blockLevels (in, coreOf (in, stereo), at (sets[set], start), sl, stereo ? sr : nullptr, count);
            // The ring takes the raw keys once, with the running instance's pass, and segment by
            // segment, so that at any segment's start it holds the keys up to that point and no
            // later ones.
            if (set == 0)
                pushKeys (s.rawLeft + j, stereo ? s.rawRight + j : nullptr, mj);
        },
        [&] (Instance& in, int set, double* out, int start, int count)
        { smooth (in, coreOf (in, stereo), out + start, at (sets[set], start), count, stride, start / stride); },
        [this] (double* x, int count) { kernels->exps (x, count); },
        [&] (int start, int count)
        {
            // The first frame end at or after start: with a stride of 8 and a start of 12 it is
            // 15. Both path gains move by the same shift, so that the meters follow the crossfaded
            // gain and not just the running instance's.
            for (int k = start - start % stride + stride - 1; k < start + count; k += stride)
            {
                const double shift = crossfadeShift (gains[k], s.departing[k]);
                frameLevels.peakPathGain[k / stride] += shift;
                frameLevels.rmsPathGain[k / stride] += shift;
            }
        });
    changesAtOnce = false;
}

// Runs one instance over a block. The test for an idle block uses linear values and comes before
// any logarithm, so when it holds, the conversion of each sub-sample to dB, the smoothing and exp
// are all saved.
void LevelDetector::detectBlock (bool stereo, double* gains, const double* left, const double* right, int n, int stride)
{
    changesAtOnce = false;
    Instance& in = running;
    BlockScratch& s = *scratch;
    const Core core = coreOf (in, stereo);
    if (core == Core::mono)
    {
        const double* x = monoLevels (in, left, n, s.r);
        if (blockIsIdle (in, maxMagnitude (x, n), maxValue (s.r, n), false))
        {
            idleBlock (in, gains, x, s.r, n, stride);
            return;
        }
        kernels->peakDbs (x, s.pl, n);
    }
    else if (core == Core::basic)
    {
        basicLevels (in, left, right, n, s.pr, s.r);
        // pr holds magnitudes here, so a plain maximum will do where the other cores need absolute
        // values.
        if (blockIsIdle (in, maxValue (s.pr, n), maxValue (s.r, n), false))
        {
            idleBlock (in, gains, s.pr, s.r, n, stride);
            return;
        }
        kernels->peakDbs (s.pr, s.pl, n);
    }
    else
    {
        const double *xl, *xr;
        linkedLevels (in, left, right, n, xl, xr, s.r);
        if (blockIsIdle (in, std::max (maxMagnitude (xl, n), maxMagnitude (xr, n)), maxValue (s.r, n), true))
        {
            idleBlock (in, gains, xl, s.r, n, stride); // the advanced link's levels are the left channel's
            return;
        }
        kernels->peakDbs (xl, s.pl, n);
        kernels->peakDbs (xr, s.pr, n);
    }
    // This has to follow the idle test, which reads s.r as mean squares.
    kernels->rmsDbs (s.r, s.r, n);
    smooth (in, core, gains, { s.pl, s.pr, s.r }, n, stride, 0);
    kernels->exps (gains, n);
}

namespace
{
    constexpr int liveSections = 4;

    // A Live cascade over a block: as a wavefront in its usual four sections.
    void runLiveCascade (BiquadCascade& c, double* x, int n)
    {
        // The wavefront is built for four sections. Any other count runs section by section over
        // the whole block, which is the same cascade because a section reads just the output of
        // the one before it.
        if (c.count != liveSections)
        {
            for (int32_t k = 0; k < c.count; ++k)
                for (int i = 0; i < n; ++i)
                    x[i] = c.sections[(size_t) k].process (x[i]);
            return;
        }
        // The states are loaded, run and stored back within one call, so between blocks the
        // cascade's own sections are up to date and can be read or cleared.
        WaveSection w[1][liveSections];
        for (int k = 0; k < liveSections; ++k)
            w[0][k].load (c.sections[(size_t) k]);
        runWavefront<1, liveSections> (w, { x }, n);
        for (int k = 0; k < liveSections; ++k)
            w[0][k].store (c.sections[(size_t) k]);
    }
} // namespace

// Sub-sample gains to one gain per processing sample.
void LevelDetector::decimateGains (int quality, double* gains, const double* sub, int m)
{
    switch (quality)
    {
        case 0:
            for (int j = 0; j < m; ++j)
            {
                // The filter's window ends at the first of a key's two sub-samples, so the second
                // is counted after the filter has run. Counted earlier, it could complete a run of
                // ones that the window does not hold yet.
                countOnes (sub[2 * j]);
                // After 32 ones in a row each tap meets a 1, and the stored output can stand in
                // for the sum. process() is still given both sub-samples, since later windows need
                // them.
                const bool ones = gainOnesRun >= (int32_t) ecoGainFilter.tapCount;
                gains[j] =
                    ecoGainFilter.process (sub[2 * j], sub[2 * j + 1], ones ? &ecoOnesOutput : nullptr, kernels->dot);
                countOnes (sub[2 * j + 1]);
            }
            break;
        case 1:
        case 2:
        {
            FirFilter& filter = quality == 1 ? gainFilter4x : gainFilter8x;
            const double* onesOutput = quality == 1 ? &onesOutput4x : &onesOutput8x;
            const int L = quality == 1 ? 4 : 8;
            for (int j = 0; j < m; ++j)
            {
                // the window ends at the first of the L values
                const double* v = sub + L * j;
                // The same rule for L values: one is counted before the filter runs and the other
                // L - 1 after it.
                countOnes (v[0]);
                const bool ones = gainOnesRun >= (int32_t) filter.tapCount;
                gains[j] = filter.processBlock (v, ones ? onesOutput : nullptr, kernels->dot);
                for (int k = 1; k < L; ++k)
                    countOnes (v[k]);
            }
            break;
        }
        default:
        {
            // The cascade sees every sub-sample; the first of each four is the output.
            double* y = scratch->xl;
            // sub is const and the cascade works in place, so it gets a copy. xl is free by now,
            // as the levels that used it are done.
            std::copy (sub, sub + 4 * m, y);
            runLiveCascade (liveGainFilter, y, 4 * m);
            for (int j = 0; j < m; ++j)
                gains[j] = y[4 * j];
            break;
        }
    }
}

// Spreads each key over its sub-samples: 2 at quality 0, 4 at 1, 8 at 2, and otherwise 4 through
// the recursive cascade. factorOf() has to agree with this, because it sets how many sub-samples
// the detector reads.
void LevelDetector::upMono (KeyInterpolators& up, int quality, const double* keys, int m, double* sub)
{
    switch (quality)
    {
        case 0:
            up.eco.processMonoBlock (keys, m, sub, kernels->dotFloat);
            break;
        case 1:
            for (int j = 0; j < m; ++j)
                up.mono4x->process (keys[j], sub + 4 * j);
            break;
        case 2:
            for (int j = 0; j < m; ++j)
                up.mono8x->process (keys[j], sub + 8 * j);
            break;
        default:
            for (int j = 0; j < m; ++j)
            {
                // One key followed by three zeros keeps a quarter of the key's level after the
                // low-pass; the factor 4 makes up for it.
                sub[4 * j] = 4.0 * keys[j];
                sub[4 * j + 1] = sub[4 * j + 2] = sub[4 * j + 3] = 0.0;
            }
            runLiveCascade (up.live, sub, 4 * m);
            break;
    }
}

// The keys are replaced by the key path's output, and one gain comes out per key. m may be 0, but
// not more than maxBlockSamples, which the scratch arrays are sized for.
void LevelDetector::processBlockMono (int quality, double* gains, double* keys, int m, int perFrame)
{
    VNX_CHECK (m >= 0 && m <= maxBlockSamples && perFrame > 0, "a block holds 0 to maxBlockSamples keys");
    BlockScratch& s = *scratch;
    const int factor = factorOf (quality);
    keysQuality = quality;
    keysStereo = false;
    // A crossfade under way, or settings not taken over yet, needs the slower form that can run
    // two instances.
    if (changeLeft != 0 || running.settings != settings)
        changingBlock (quality, false, s.g, keys, nullptr, m, perFrame);
    else
    {
        // This comes before keyBlock(), which overwrites the keys: the ring wants them unfiltered,
        // so that they can be replayed through another key path.
        pushKeys (keys, nullptr, m);
        keyBlock (running, keys, nullptr, m);
        upMono (running.up, quality, keys, m, s.subLeft);
        detectBlock (false, s.g, s.subLeft, nullptr, factor * m, factor * perFrame);
    }
    decimateGains (quality, gains, s.g, m);
}

// The interpolator over a block: keys go in fours, then pairs, through one FIR kernel call per
// branch; the arithmetic per output is that of StereoFirInterpolator::process.
void LevelDetector::interpolateStereoBlock (StereoFirInterpolator& interpolator,
                                            int factor,
                                            const double* keyLeft,
                                            const double* keyRight,
                                            int m,
                                            double* subL,
                                            double* subR)
{
    auto& history = interpolator.history;
    int j = 0;
    // Without a history, or with another number of branches than factor, all keys take the
    // one-at-a-time loop at the end.
    if (history.length > 0 && (int) interpolator.branches.size() == factor)
    {
        const uint32_t centre = interpolator.branches[0].tapCount / 2;
        for (; j + 4 <= m; j += 4)
        {
            // All four keys are pushed before any filtering, and their results come from windows
            // that start 0 to 3 frames into the same history. The newest frame is first, so the
            // oldest key (q = 0) finds its results in s[6] and s[7].
            for (int q = 0; q < 4; ++q)
                history.push (keyLeft[j + q], keyRight[j + q]);
            const double* h = history.recent(); // key j + 3 first, key j three steps older
            int first = 0;
            // In this case the first branch comes down to its centre tap, and one product replaces
            // the whole sum. The newest key (q = 3) reads frame centre and the oldest frame centre
            // + 3.
            if (interpolator.centreOnly)
            {
                const double g = interpolator.centreGain;
                for (int q = 0; q < 4; ++q)
                {
                    subL[factor * (j + q)] = g * h[2 * (centre + 3 - q)];
                    subR[factor * (j + q)] = g * h[2 * (centre + 3 - q) + 1];
                }
                first = 1;
            }
            for (int p = first; p < factor; ++p)
            {
                const auto& branch = interpolator.branches[(size_t) p];
                double s[8];
                kernels->framesQuad (branch.coefficients.data(), h, branch.tapCount, s);
                for (int q = 0; q < 4; ++q)
                {
                    subL[factor * (j + q) + p] = s[2 * (3 - q)];
                    subR[factor * (j + q) + p] = s[2 * (3 - q) + 1];
                }
            }
        }
        // Two or three keys are left at most: the same scheme with two windows, where s[0] and
        // s[1] belong to the newer key.
        for (; j + 2 <= m; j += 2)
        {
            history.push (keyLeft[j], keyRight[j]);
            history.push (keyLeft[j + 1], keyRight[j + 1]);
            const double* h = history.recent(); // key j + 1 first, key j one step older
            double* olderL = subL + factor * j;
            double* olderR = subR + factor * j;
            double* newerL = olderL + factor;
            double* newerR = olderR + factor;
            int first = 0;
            if (interpolator.centreOnly)
            {
                const double g = interpolator.centreGain;
                olderL[0] = g * h[2 * (centre + 1)];
                olderR[0] = g * h[2 * (centre + 1) + 1];
                newerL[0] = g * h[2 * centre];
                newerR[0] = g * h[2 * centre + 1];
                first = 1;
            }
            for (int p = first; p < factor; ++p)
            {
                const auto& branch = interpolator.branches[(size_t) p];
                double s[4];
                kernels->framesPair (branch.coefficients.data(), h, branch.tapCount, s);
                newerL[p] = s[0];
                newerR[p] = s[1];
                olderL[p] = s[2];
                olderR[p] = s[3];
            }
        }
    }
    double* frames = scratch->interleaved;
    // The last odd key goes through the interpolator's own step, after the others, so the keys
    // enter the history in order.
    for (; j < m; ++j)
    {
        interpolator.process (keyLeft[j], keyRight[j], frames);
        for (int p = 0; p < factor; ++p)
        {
            subL[factor * j + p] = frames[2 * p];
            subR[factor * j + p] = frames[2 * p + 1];
        }
    }
}

void LevelDetector::upStereo (KeyInterpolators& up,
                              int quality,
                              const double* keyLeft,
                              const double* keyRight,
                              int m,
                              double* subL,
                              double* subR)
{
    switch (quality)
    {
        case 0:
            up.eco.processStereoBlock (keyLeft, keyRight, m, subL, subR, kernels->dotFloat);
            break;
        case 1:
        case 2:
        {
            const int factor = quality == 1 ? 4 : 8;
            interpolateStereoBlock (
                quality == 1 ? *up.stereo4x : *up.stereo8x, factor, keyLeft, keyRight, m, subL, subR);
            break;
        }
        default:
            for (int j = 0; j < m; ++j)
            {
                subL[4 * j] = 4.0 * keyLeft[j];
                subR[4 * j] = 4.0 * keyRight[j];
                for (int k = 1; k < 4; ++k)
                    subL[4 * j + k] = subR[4 * j + k] = 0.0;
            }
            if (up.liveStereo.size() == liveSections)
            {
                // Both channels run together. A stereo section holds the states of left and right
                // side by side; they are split into two rows here and put back after the run.
                WaveSection w[2][liveSections];
                for (int k = 0; k < liveSections; ++k)
                {
                    w[0][k].loadLeft (up.liveStereo[(size_t) k]);
                    w[1][k].loadRight (up.liveStereo[(size_t) k]);
                }
                runWavefrontPair<liveSections> (w, { subL, subR }, 4 * m);
                for (int k = 0; k < liveSections; ++k)
                {
                    w[0][k].storeLeft (up.liveStereo[(size_t) k]);
                    w[1][k].storeRight (up.liveStereo[(size_t) k]);
                }
            }
            else
            {
                for (auto& section : up.liveStereo)
                    for (int i = 0; i < 4 * m; ++i)
                        section.process (subL[i], subR[i]);
            }
            break;
    }
}

// As processBlockMono(), with both channels' keys replaced and a single gain for the two.
void LevelDetector::processBlockStereo (int quality,
                                        double* gains,
                                        double* keyLeft,
                                        double* keyRight,
                                        int m,
                                        int perFrame)
{
    VNX_CHECK (m >= 0 && m <= maxBlockSamples && perFrame > 0, "a block holds 0 to maxBlockSamples keys");
    BlockScratch& s = *scratch;
    const int factor = factorOf (quality);
    keysQuality = quality;
    keysStereo = true;
    if (changeLeft != 0 || running.settings != settings)
        changingBlock (quality, true, s.g, keyLeft, keyRight, m, perFrame);
    else
    {
        pushKeys (keyLeft, keyRight, m);
        keyBlock (running, keyLeft, keyRight, m);
        upStereo (running.up, quality, keyLeft, keyRight, m, s.subLeft, s.subRight);
        detectBlock (true, s.g, s.subLeft, s.subRight, factor * m, factor * perFrame);
    }
    decimateGains (quality, gains, s.g, m);
}

// ---- priming: the block forms on the settings the running instance has, gains dropped; then
// the slow smoothers where the keys' levels hold them

namespace
{
    // Where a smoother that moves weight (k, s) of the way from s towards each gain g[k] settles
    // over gains that go on alike: the drift over them sums to zero. The drift falls as s rises;
    // the root between the smallest and the largest gain by regula falsi (Illinois).
    template <typename Weight>
    double settlingPoint (const double* g, int n, Weight&& weight)
    {
        // The sum of the steps the smoother would take from s: a positive one means that it would
        // rise.
        const auto drift = [&] (double s)
        {
            double sum = 0.0;
            for (int k = 0; k < n; ++k)
                sum += weight (k, s) * (g[k] - s);
            return sum;
        };
        // At the smallest gain no step goes down and at the largest none goes up, so the root lies
        // between them.
        double lo = g[0], hi = g[0];
        for (int k = 1; k < n; ++k)
        {
            lo = std::min (lo, g[k]);
            hi = std::max (hi, g[k]);
        }
        double dLo = drift (lo), dHi = drift (hi);
        // Without a change of sign there is nothing to search: equal gains, for one, give a drift
        // of 0 at lo, and that gain is returned.
        if (! (dLo > 0.0) || ! (dHi < 0.0))
            return dLo > 0.0 ? hi : lo;
        int side = 0;
        // The search stops at a bracket of 0.0001 dB or after 24 steps, so its cost is bounded for
        // any input.
        for (int step = 0; step < 24 && hi - lo > 1.0e-4; ++step)
        {
            // Where the straight line between the two ends crosses zero: ends of -10 and 0 with
            // drifts of 3 and -1 give (10 - 0) / (-1 - 3) = -2.5. The drifts keep opposite signs
            // throughout, so the divisor is not 0.
            const double s = (lo * dHi - hi * dLo) / (dHi - dLo);
            const double d = drift (s);
            if (d > 0.0)
            {
                lo = s, dLo = d;
                // The same end has moved twice running. Halving the drift kept for the other end
                // pulls the next guess towards it; otherwise that end could stay put and the
                // bracket would shrink slowly.
                if (side == 1)
                    dHi *= 0.5;
                side = 1;
            }
            else
            {
                hi = s, dHi = d;
                if (side == -1)
                    dLo *= 0.5;
                side = -1;
            }
            if (d == 0.0)
                return s;
        }
        return (lo * dHi - hi * dLo) / (dHi - dLo);
    }
} // namespace

// Sends keys through the normal block forms with settings set to the running ones, so that no
// change starts meanwhile. The wanted settings, changeLeft and changesAtOnce are put back at the
// end, as the block forms alter or read them. The keys are overwritten.
void LevelDetector::primeRun (bool stereo, int quality, double* left, double* right, int m, int perFrame, double* gains)
{
    const DetectorSettings wanted = settings;
    const int32_t changing = changeLeft;
    const bool atOnce = changesAtOnce;
    settings = running.settings;
    changeLeft = 0;

    // the block forms over the keys (the key path's output replaces them); at each frame's end the
    // RMS level and the path's keys' magnitudes kept
    BlockScratch& s = *scratch;
    const int chunk = primeChunk (perFrame);
    for (int i = 0; i < m; i += chunk)
    {
        const int n = std::min (chunk, m - i);
        if (stereo)
            processBlockStereo (quality, gains + i, left + i, right + i, n, perFrame);
        else
            processBlockMono (quality, gains + i, left + i, n, perFrame);
        // Just whole frames are recorded, and recording stops when the arrays are full.
        // primedFrames goes on from call to call, so several runs fill one series.
        for (int f = 0; f < n / perFrame && primedFrames < BlockScratch::primed; ++f, ++primedFrames)
        {
            const int j = i + (f + 1) * perFrame - 1;
            s.primeRms[primedFrames] = frameLevels.rmsLevel[f];
            s.primePeak[primedFrames] = frameLevels.peakLevel[f];
            // The frame levels carry a single peak level, the left channel's under the advanced
            // link, so the right one is kept as a magnitude here and converted in settlePriming().
            s.primePeakRight[primedFrames] = stereo ? std::abs (right[j]) : 0.0;
        }
    }

    settings = wanted;
    changeLeft = changing;
    changesAtOnce = atOnce;
}

void LevelDetector::settlePriming (bool stereo)
{
    const int frames = primedFrames;
    // Read and cleared at once, so a second call without new frames finds a count of 0 and changes
    // nothing.
    primedFrames = 0;
    BlockScratch& s = *scratch;
    Instance& in = running;
    const Core core = coreOf (in, stereo);

    // A slow smoother (the coefficient form, without Inertia) on plain keys settles where the
    // drift over their levels sums to zero, over the newer half of the frames (the older one lets
    // the RMS level's own filters settle), every stride-th of them up to the newest so that at
    // most settleFrames take part. A fast attack has settled over the keys already.
    constexpr int settleFrames = 128;
    // For 1000 frames half is 500, the stride 4 and the count 125, and the frames taken run from
    // 503 to 999.
    const int half = std::min ((frames + 1) / 2, BlockScratch::primed / 2);
    const int stride = (half + settleFrames - 1) / settleFrames;
    const int count = stride > 0 ? (half + stride - 1) / stride : 0, first = 0;
    // Packs the chosen frames to the front. The source index is never below the target, so no
    // entry is overwritten before it has been read.
    for (int k = 0, from = frames - 1 - (count - 1) * stride; k < count; ++k, from += stride)
    {
        s.primeRms[k] = s.primeRms[from];
        s.primePeak[k] = s.primePeak[from];
        s.primePeakRight[k] = s.primePeakRight[from];
    }
    const DetectorSettings& c = in.settings;
    // With a fast attack, Inertia or key conditioning the smoothers keep the state that the run
    // over the keys left them in.
    if (! in.fastAttack && c.inertiaMode == 0 && ! c.yinActive && ! c.yangActive && count > 0)
    {
        const double pc = c.peakCrest;
        const double* R = s.primeRms + first;
        // P: peak levels after the crest's shift, as R
        const auto settlePeak = [&] (const double* P, double& smoothed, double& pathGain)
        {
            for (int k = 0; k < count; ++k)
            {
                // P and R are shifted levels, and adding pc undoes the shift for either sign: a
                // peak of -10 and an RMS level of -16 with Peak Crest 4 are -14 and -16 here, and
                // -14 + 16 + 4 gives the crest of 6 again.
                const PathStep step = peakFeed (in, P[k], P[k] - R[k] + pc, 0.0, true);
                s.gainLeft[k] = step.g, s.releaseLeft[k] = step.release;
            }
            const double at = in.attackCoef, scale = peakCrossfadeScale;
            // A one-pole with coefficient b moves 1 - b of the way to its gain in one step, and
            // that is the weight. It changes with the point tried, because the blend between
            // release and attack depends on how far the gain lies from v.
            smoothed = pathGain =
                settlingPoint (s.gainLeft,
                               count,
                               [&] (int k, double v)
                               { return 1.0 - blend (s.releaseLeft[k], at, 0.5 - (s.gainLeft[k] - v) * scale); });
        };
        if (pc < 16.0)
        {
            settlePeak (s.primePeak + first, in.peakSmoothed, in.peakPathGain);
            if (core == Core::linked)
            {
                // the advanced link's right levels from its keys
                double* right = s.primePeakRight + first;
                // These were kept as magnitudes, so they still need the conversion to dB and the
                // crest's shift that the left levels already have.
                kernels->peakDbs (right, right, count);
                for (int k = 0; k < count; ++k)
                    right[k] -= std::max (pc, 0.0);
                settlePeak (right, in.peakSmoothedRight, in.peakPathGainRight);
            }
        }
        if (pc > -6.0)
        {
            for (int k = 0; k < count; ++k)
            {
                // The RMS levels already carry a negative Peak Crest's shift, so they go into the
                // feed as they are.
                const PathStep step = rmsFeed (in, R[k]);
                s.gainRms[k] = step.g, s.releaseRms[k] = step.release, s.attackRms[k] = step.at;
            }
            const double scale = rmsCrossfadeScale;
            in.rmsSmoothed = in.rmsPathGain = settlingPoint (
                s.gainRms,
                count,
                [&] (int k, double v)
                { return 1.0 - blend (s.releaseRms[k], s.attackRms[k], 0.5 - (s.gainRms[k] - v) * scale); });
        }
    }
}

// Sets the smoothers to where the held keys' levels would keep them, read at settleGrid()'s
// points. A fast attack's peak path is left out, as primePeakSteps() has already run it; the RMS
// path is settled in either form.
void LevelDetector::settleOnLevels (Instance& in, Core core, int count)
{
    BlockScratch& s = *scratch;
    const SettleGrid grid = settleGrid (count);
    const int first = grid.first, stride = grid.stride, n = grid.n;
    // Without keys there are no levels, and the smoothers stay as they were cleared.
    if (n == 0)
        return;
    const DetectorSettings& c = in.settings;
    const double pc = c.peakCrest;
    // the feeds of the samples; the weight a step moves by toward its gain from v
    const auto settle = [&] (const double* g, const double* release, const double* attack, double scale, int m)
    {
        const bool fast = in.fastAttack;
        return settlingPoint (g,
                              m,
                              [&] (int k, double v)
                              {
                                  const double b = blend (release[k], attack[k], 0.5 - (g[k] - v) * scale);
                                  if (! fast)
                                      return 1.0 - b;
                                  if (b >= 0.5)
                                      return 1.0;
                                  // b is a cutoff here and not a coefficient: with t = tan(pi * b)
                                  // a bilinear one-pole moves 2t / (1 + t) of the way in one step.
                                  // b = 0.1 gives t of about 0.325 and a weight of about 0.49;
                                  // from 0.5 on the step is the whole way.
                                  const double t = std::tan (pi * b);
                                  return 2.0 * t / (1.0 + t);
                              });
    };
    if (pc < 16.0 && ! in.fastAttack)
    {
        // the one-channel core's Inertia steers the peak path's attack and release by its own
        // smoothed gain: the weights then follow the point tried
        const bool steered = core == Core::mono && c.inertiaMode != 0;
        const auto peakPath = [&] (const double* peaks, double& smoothed, double& pathGain, CutoffSmoother& filter)
        {
            const auto level = [&] (int k) { return peaks[first + k * stride] - (pc < 0.0 ? 0.0 : pc); };
            const auto crest = [&] (int k) { return peaks[first + k * stride] - s.keyRms[first + k * stride]; };
            for (int k = 0; k < n; ++k)
            {
                // These feeds are needed with Inertia too: their gains set the range that
                // settlingPoint() searches.
                const PathStep step = peakFeed (in, level (k), crest (k), 0.0, true);
                s.gainLeft[k] = step.g, s.releaseLeft[k] = step.release, s.attackLeft[k] = step.at;
            }
            // With Inertia, release and attack depend on the gain tried, so the feed is worked out
            // again for each v and not taken from the arrays.
            if (steered)
                smoothed = pathGain = settlingPoint (
                    s.gainLeft,
                    n,
                    [&] (int k, double v)
                    {
                        const PathStep step = peakFeed (in, level (k), crest (k), v, false);
                        return 1.0 - blend (step.release, step.at, 0.5 - (step.g - v) * peakCrossfadeScale);
                    });
            else
                smoothed = pathGain = settle (s.gainLeft, s.releaseLeft, s.attackLeft, peakCrossfadeScale, n);
            // The cutoff-driven filter is brought to the same point, so that both forms of the
            // smoother stand alike.
            filter.takeOver (smoothed);
        };
        peakPath (s.keyPeak, in.peakSmoothed, in.peakPathGain, in.peakFilter);
        if (core == Core::linked)
            peakPath (s.keyPeakRight, in.peakSmoothedRight, in.peakPathGainRight, in.peakFilterRight);
    }
    if (pc > -6.0)
    {
        for (int k = 0; k < n; ++k)
        {
            // keyRms is unshifted, so a negative Peak Crest is applied here, as standLevels()
            // does.
            const double r = s.keyRms[first + k * stride];
            const PathStep step = rmsFeed (in, pc < 0.0 ? r + pc : r);
            s.gainRms[k] = step.g, s.releaseRms[k] = step.release, s.attackRms[k] = step.at;
        }
        in.rmsSmoothed = in.rmsPathGain = settle (s.gainRms, s.releaseRms, s.attackRms, rmsCrossfadeScale, n);
        // With a fast attack this filter is the one that runs, so the settled gain has to reach it
        // as well.
        in.rmsFilter.takeOver (in.rmsSmoothed);
    }
}

// Takes a stretch of keys of any length, in chunks, and settles once over all the frames recorded.
// primedFrames is cleared first because primeRun() adds to it. The keys are overwritten by the key
// path's output.
void LevelDetector::prime (bool stereo, int quality, double* left, double* right, int m, int perFrame)
{
    primedFrames = 0;
    const int chunk = primeChunk (perFrame);
    // Written by the block forms and never read: priming is after the states, not the gains.
    double gains[maxBlockSamples];
    for (int i = 0; i < m; i += chunk)
        primeRun (stereo, quality, left + i, stereo ? right + i : nullptr, std::min (chunk, m - i), perFrame, gains);
    settlePriming (stereo);
}

void LevelDetector::primeMono (int quality, double* keys, int m, int perFrame)
{
    prime (false, quality, keys, nullptr, m, perFrame);
}

void LevelDetector::primeStereo (int quality, double* keyLeft, double* keyRight, int m, int perFrame)
{
    prime (true, quality, keyLeft, keyRight, m, perFrame);
}

} // namespace vnx::engine
