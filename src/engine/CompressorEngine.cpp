#include "engine/CompressorEngine.h"
#include "engine/Check.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace vnx::engine
{

const double loudnessGate = std::exp (dbToGainFactor * -60.0);
const double fdrLevelGate = std::exp (dbToGainFactor * -80.0);

namespace
{
    constexpr double timeUnitMs = 1.151292546497023;
    constexpr double ratioOneSlope = 0.0009990009990008542; // 1 - 1/1.001

    struct ElSection
    {
        double frequency, q, A;
    };
    constexpr ElSection elCurve[3] = { { 108.140856, 0.762206, 1.1858777340012756 },
                                       { 2282.093799, 0.200046, 1.3912257185661858 },
                                       { 11078.565177, 0.527178, 1.027227336084861 } };

    // A peaking section with peak gain A^2 (1 < A^2 <= 2). At or above half the rate its band lies
    // beyond the signal and the section passes through (H = 1): the FDR's apply step needs H >= 1.
    void designPeak (StereoBiquadSection& s, double v, double q, double A)
    {
        if (v >= 0.5)
        {
            s.setPassThrough();
            return;
        }
        s.a0 = 1.0;
        const double w = 2.0 * pi * v;
        const double c = std::cos (w);
        const double alpha = std::sin (w) / q;
        const double D = 1.0 + alpha / A;
        s.b0 = (1.0 + alpha * A) / D;
        s.b1 = -2.0 * c / D;
        s.b2 = (1.0 - alpha * A) / D;
        s.a1 = 2.0 * c / D;
        s.a2 = -(1.0 - alpha / A) / D;
    }

    void designFdrShelf (StereoBiquadSection& s, double v, double q)
    {
        s.a0 = 1.0;
        if (v >= 0.5)
        {
            s.b0 = 2.0;
            s.b1 = s.b2 = s.a1 = s.a2 = 0.0;
            return;
        }
        const double A = std::sqrt (2.0);
        const double w = 2.0 * pi * v;
        const double c = std::cos (w);
        const double alpha = std::sin (w) / q;
        const double sq = 2.378414230005442 * alpha;
        const double a0 = (A + 1.0) + (A - 1.0) * c + sq;
        s.b0 = A * ((A + 1.0) - (A - 1.0) * c + sq) / a0;
        s.b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c) / a0;
        s.b2 = A * ((A + 1.0) - (A - 1.0) * c - sq) / a0;
        s.a1 = 2.0 * ((A - 1.0) + (A + 1.0) * c) / a0;
        s.a2 = -((A + 1.0) + (A - 1.0) * c - sq) / a0;
    }
} // namespace

int32_t designFdrBand (std::array<StereoBiquadSection, 3>& sections,
                       int32_t type,
                       double frequencyHz,
                       double rate,
                       double designRate)
{
    // at another rate than the one designed for, the corner moves so that the two agree at low
    // frequencies: tan (pi v) = (designRate / rate) tan (pi f / designRate)
    const auto at = [rate, designRate] (double f)
    {
        const double v = f / designRate;
        if (rate == designRate || v >= 0.5)
            return v;
        return std::atan (designRate / rate * std::tan (pi * v)) / pi;
    };
    const double v = at (frequencyHz);
    switch (type)
    {
        case 0:
            designFdrShelf (sections[0], v, 0.76);
            return 1;
        case 1:
            designFdrShelf (sections[0], v, 1.26);
            return 1;
        case 2:
            designPeak (sections[0], v, 0.36, std::sqrt (2.0));
            return 1;
        case 3:
            designPeak (sections[0], v, 1.6, std::sqrt (2.0));
            return 1;
        case 4:
            for (size_t i = 0; i < 3; ++i)
                designPeak (sections[i], at (elCurve[i].frequency), elCurve[i].q, elCurve[i].A);
            return 3;
        default:
            return 0;
    }
}

// Processing samples for a band started from rest to come within 60 dB of its steady output: its
// slowest pole's decay (at least 2, so that the last inputs are its own).
static double fdrSettlingSamples (const std::array<StereoBiquadSection, 3>& sections, int32_t count)
{
    double slowest = 0.0;
    for (int32_t i = 0; i < count; ++i)
    {
        const auto& s = sections[(size_t) i];
        // poles of z^2 - a1 z - a2
        const double disc = s.a1 * s.a1 + 4.0 * s.a2;
        const double r = disc < 0.0 ? std::sqrt (-s.a2) : (std::abs (s.a1) + std::sqrt (disc)) / 2.0;
        slowest = std::max (slowest, r);
    }
    if (slowest >= 1.0)
        return HUGE_VAL;
    if (slowest <= 0.0)
        return 2.0;
    return std::max (2.0, std::log (0.001) / std::log (slowest));
}

// ---- rings and meters

DelayRing::DelayRing (int32_t steps)
    : length (steps), left ((size_t) steps + 1, 0.0), right ((size_t) steps + 1, 0.0), capacity (steps + 1)
{
}

void DelayRing::clear()
{
    std::fill (left.begin(), left.end(), 0.0);
    std::fill (right.begin(), right.end(), 0.0);
    index = 0;
}

static void designMeterSet (double f, double fs, double& b0, double& b1, double& a1)
{
    if (f / fs < 0.5)
    {
        const double K = 1.0 / std::tan (pi * f / fs);
        b0 = b1 = 1.0 / (1.0 + K);
        a1 = (K - 1.0) / (K + 1.0);
    }
    else
    {
        b0 = 1.0;
        b1 = 0.0;
        a1 = 0.0;
    }
}

void MeterSmoother::design (double fs)
{
    designMeterSet (1000.0 / (pi * timeScale), fs, attackB0, attackB1, attackA1);
    designMeterSet (1.0 / (0.6 * pi * timeScale), fs, releaseB0, releaseB1, releaseA1);
}

void MeterSmoother::rest (double r)
{
    x1 = r;
    value = r;
    y1 = r * (attackB0 + attackB1) / (1.0 - attackA1);
}

// ---- construction, preparation, reset

CompressorEngine::CompressorEngine()
{
    allocateBlockBuffers();
    const double* p = halfbandPrototype.data() + 1;
    mainUp.design (p, 2.0);
    keyUp.design (p, 2.0);
    mainDown.design (p, 1.0);
    mainDown.initCentre (mainDownCentre);
    monoMainUp.design (p, 2.0);
    monoKeyUp.design (p, 2.0);
    monoMainDown.design (p, 1.0);
    monoMainDown.initCentre (monoMainDownCentre);

    for (auto* r :
         { &ecoMainUpLeft, &ecoMainUpRight, &ecoKeyUpLeft, &ecoKeyUpRight, &ecoMainDownLeft, &ecoMainDownRight })
        r->init (halfbandPrototype.data());

    detector.useKeyPath();
    updateGainComputer(); // detector curve from the engine's initial settings: no reduction
    designFdr();
    reset();
}

bool CompressorEngine::prepare (double h)
{
    if (! std::isfinite (h) || h <= 0.0)
        return false; // keep the last good preparation
    h = std::clamp (h, minimumRate, maximumRate);

    const double oldProcessingRate = processingRate;
    hostRate = h;
    double detectorRate;
    if (quality == 3)
    {
        processingRate = h;
        detectorRate = 4.0 * h;
    }
    else
    {
        processingRate = h < 70000.0 ? 2.0 * h : h;
        detectorRate = (quality == 2 ? 8.0 : (quality == 1 ? 4.0 : 2.0)) * processingRate;
    }
    detector.setKeyRate (processingRate);
    detector.setDetectorRate (detectorRate); // also updates the time constants and designs the key path
    setKernelSet (kernelSetInUse);

    const auto rampFrames = std::max<int32_t> (1, (int32_t) std::lround (bypassRampSeconds * h));
    designKeyCurve();
    designFdr();

    dryLoudnessLeft.design (h);
    dryLoudnessRight.design (h);
    wetLoudnessLeft.design (h);
    wetLoudnessRight.design (h);

    designButterworthLowpass (fdrDryLevelMono, 20.0 / h);
    fdrDryLevelStereo.copyCoefficients (fdrDryLevelMono);
    designButterworthLowpass (fdrWetLevelMono, 20.0 / h);
    fdrWetLevelStereo.copyCoefficients (fdrWetLevelMono);

    for (auto* m : { &fdrGainMeter, &peakGainMeter, &rmsGainMeter, &peakLevelMeter, &rmsLevelMeter })
        m->design (h);

    bypassRamp.resize (rampFrames);
    hostRamp.resize (rampFrames);
    transition.resize (rampFrames, latencySamples());
    transition.setMoveWindow ((int32_t) std::lround (moveWindowSeconds * h));
    const double landingHere = landingNow();
    glide.resize (rampFrames);
    if (processingRate != oldProcessingRate)
        glide.endBand(); // the old band was designed for the old rate
    // the output stage meets a change of the gain computer this many frames after the detector;
    // delta listening's crossfade starts with the input that met the change
    glide.straightFdrOn = fdrOnNow();
    // a straight ramp that a landing line rides keeps its schedule where it can: started over from
    // where it stands, it would hold the bridge's dry gain there for a whole ramp more
    glide.setLag (gainToOutputFrames(),
                  gainToFdrFrames(),
                  std::max (gainToOutputFrames(), latencyOf (quality)),
                  landingHere >= 0.0);
    // a capped line the new lags leave where it stood goes on as it was: restarted from there it
    // would drop its cap and hold the old controls' gain over a detection already coming down
    if (! (landingCapped && landingHere >= 0.0 && landingNow() == landingHere))
        keepLanding (landingHere);
    bridgeSmoother.design (h);
    detectionSmoother.design (h);
    heldCap.design (h, heldCapSeconds);
    heldCapSpan = std::max<int32_t> (1, (int32_t) std::lround (0.001 * h));
    bandTrackPole = std::exp (-1.0 / (bandTrackSeconds * h));
    fadePole = std::exp (-1.0 / (bandFadeSeconds * h));
    bandsOverPlayed = h >= 70000.0;
    easedFades = h >= 70000.0;
    transition.easeBandFade (easedFades);
    const int32_t bandFrames =
        std::clamp<int32_t> ((int32_t) std::lround (bandTrackSeconds * h), 1, PlayedBands::size - 1);
    if (bandFrames != playedBands.length) // the window starts again from the figures so far
    {
        playedBands.length = bandFrames;
        startBands (bridgeBands);
    }
    detector.setChangeRamp (rampFrames * (int32_t) std::lround (detectorRate / h)); // the gain computer's changes
    return true;
}

void CompressorEngine::reset()
{
    // a switch under way is completed at once
    if (transition.nextQuality() >= 0)
    {
        quality = transition.nextQuality();
        transition.dropQuality();
        prepare (hostRate);
    }
    transition.reset (latencySamples());
    stereoLevelKept = false;
    monoLevelKept = false;
    bandEndsOwnControls = false;
    monoLevelScale = monoLevelLetGo = 1.0;
    stereoLevelIntoMono = false;
    monoLevelIntoStereo = false;
    fadeShare = 2.0;
    fadeLift = fadeFromLift = 1.0;
    fadeBetweenLanes = false;
    applyDeferredSettings();
    primeKeyPath = primeDetector = quickCatchUp = false;
    lagQueued = lagHistory = lagHeld = heldFrames = lagBlockFrames = 0;

    latencyRing.clear();
    latencyRingHighRate.clear();
    lookaheadRing.clear();
    resetResamplers (true);
    resetResamplers (false);
    detector.reset();
    for (auto& s : fdrSections)
        s.clearState();
    fdrInputCount = 0;
    dryLoudnessLeft.clearState();
    dryLoudnessRight.clearState();
    wetLoudnessLeft.clearState();
    wetLoudnessRight.clearState();
    fdrDryLevelMono.clearState();
    fdrDryLevelStereo.clearState();
    fdrWetLevelMono.clearState();
    fdrWetLevelStereo.clearState();
    if (! bypass)
        loudnessRatio = 1.0;
    bypassedGain = bypassOutGain * loudnessRatio;
    bypassRamp.settle (bypass);
    glide.land (glideTargets());
    hostRamp.settle (hostBypass);
    hostRampSettles = true;
    fdrGainRatio = 1.0;
    fdrGainMeter.rest (1.0);
    peakGainMeter.rest (0.0);
    rmsGainMeter.rest (0.0);
    peakLevelMeter.rest (-70.0);
    rmsLevelMeter.rest (-70.0);
}

void CompressorEngine::setKernelSet (KernelSet set)
{
    kernelSetInUse = FirKernels::available (set) ? set : KernelSet::sse2;
    kernels = &FirKernels::of (kernelSetInUse);
    detector.setKernels (*kernels);
}

int32_t CompressorEngine::gainToOutputFrames() const
{
    if (quality == 3)
        return 0;
    const int32_t decimator = detectorGainDelay / (int32_t) std::lround (processingRate / hostRate);
    return runsAtDoubledRate() ? downSamplerDelay + decimator : decimator;
}

int32_t CompressorEngine::gainToFdrFrames() const
{
    if (quality == 3)
        return 0;
    return detectorGainDelay / (int32_t) std::lround (processingRate / hostRate);
}

int32_t CompressorEngine::latencyOf (int32_t q) const
{
    if (q == 3)
        return 0;
    return hostRate < 70000.0 ? latencyRing.length : latencyRingHighRate.length;
}

// ---- frequency-dependent ratio

double CompressorEngine::movedRatio() const { return (1.0 - std::abs (fdrAmount)) * (ratio - 1.001) + 1.001; }

void CompressorEngine::designFdr()
{
    const double R = ratio;
    const double Rp = movedRatio();
    const double s = R == 1.0 ? ratioOneSlope : 1.0 - 1.0 / R;
    fdrExponent = (1.0 - 1.0 / Rp) / s;

    if (fdrType >= 0 && fdrType <= 4)
    {
        const int32_t n = fdrType == 4 ? 3 : 1;
        if (fdrSectionCount != n)
        {
            for (int32_t i = fdrSectionCount; i < n; ++i)
            {
                fdrSections[(size_t) i].setPassThrough();
                fdrSections[(size_t) i].clearState();
            }
            fdrSectionCount = n;
        }
        designFdrBand (fdrSections, fdrType, fdrFrequency, processingRate, processingRate);
    }
    const auto on = (size_t) OutputGlide::fdrOn;
    transition.designBand (
        fdrType, fdrFrequency, hostRate, processingRate, glide.from[on] == 0.0 && glide.to[on] == 0.0);

    if (Rp != R)
    {
        double sum = 0.0;
        for (int k = 0; k < 20; ++k)
        {
            const double f = std::exp (k * std::log (1000.0) / 19.0 + std::log (20.0));
            sum += 1.0 / fdrRatioAt (f, processingRate);
        }
        fdrNormalisation = R == 1.0 ? 1.0 : (sum / 20.0 - 1.0) / (1.0 / R - 1.0);
    }
    else
    {
        fdrNormalisation = 1.0;
    }
    fdrCurveChanged = true;
}

double CompressorEngine::fdrRatioAt (double f, double rate) const
{
    std::complex<double> H (1.0, 0.0);
    for (int32_t i = 0; i < fdrSectionCount; ++i)
        H *= fdrSections[(size_t) i].coefficients().responseAt (f / rate);
    const double m = std::abs (H - 1.0);
    const double R = ratio, Rp = movedRatio();
    if (fdrAmount >= 0.0)
        return R / (m * (R / Rp - 1.0) + 1.0);
    return Rp / (m * (Rp / R - 1.0) + 1.0);
}

VNX_NOINLINE void CompressorEngine::endsAtOwnControls (double unit,
                                                       double compressorGain,
                                                       const BridgeGains& g,
                                                       double oldDry,
                                                       double newDry,
                                                       FadeParts& parts) const
{
    const auto from = frameOf (glide.from), to = frameOf (glide.to);
    const double fromUnit = (bridgeGain (from, 1.0) - bridgeGain (from, 0.0)) / unit;
    const double toUnit = bridgeGain (to, 1.0) - bridgeGain (to, 0.0);
    const double fromDry = departingDryAt (from, compressorGain);
    parts.dryGain[0] = oldDry;
    parts.bandGain[0] = 1.0;
    parts.dryGain[1] = monoLevelOnWait ? oldDry * fromUnit : fromDry;
    parts.bandGain[1] = fromUnit;
    parts.dryGain[2] = newDry;
    parts.bandGain[2] = unit;
    parts.dryGain[3] = monoLevelOnWait ? std::numeric_limits<double>::quiet_NaN() : bridgeGain (to, g.dry);
    parts.bandGain[3] = toUnit;
}

VNX_NOINLINE void CompressorEngine::holdWaitLift (double compressorGain,
                                                  FrameRamps& r,
                                                  double& h,
                                                  double dL,
                                                  double dR,
                                                  double bL,
                                                  double bR)
{
    // the share of the way from the gain the bridge played when the new detection's own gain came
    // in to that gain still to go, which the lift lets go with (over a quarter of the ramp at the
    // quickest)
    double share = 1.0;
    if (! monoLevelKept || ! waitLiftHeld)
        share = 0.0;
    else if (detectionGain > 0.0)
    {
        if (waitLiftGain < 0.0)
            waitLiftGain = compressorGain;
        share = waitLiftGain > detectionGain && compressorGain > detectionGain
                    ? std::log (compressorGain / detectionGain) / std::log (waitLiftGain / detectionGain)
                    : 0.0;
    }
    const double fastest = 4.0 / (double) std::max (1, transition.rampFrames());
    waitLiftShare = std::max (std::min (waitLiftShare, share), waitLiftShare - fastest);
    // the powers of the frame and of its dry part alone, as the band fade weighed them
    const double q = fadePole, g = r.bridgeGain;
    const double fL = g * dL + r.bandGain * bL, fR = g * dR + r.bandGain * bR;
    trackPower (fadeBB, fL * fL, fR * fR, q);
    trackPower (fadeCC, g * g * (dL * dL + dR * dR), 0.0, q);
    double held = LinearRamp::eased (waitLiftShare);
    held *= held;
    const double kept = held * fadeCC + (1.0 - held) * fadeBB;
    const double lift =
        kept > 0.0 && fadeBB > 0.0 ? std::clamp (std::sqrt (kept / fadeBB), minBandFadeLift, maxBandFadeLift) : 1.0;
    if (waitLiftShare == 0.0)
        waitLift = 1.0;
    r.bridgeGain *= lift;
    r.bandGain *= lift;
    h *= lift;
}

double CompressorEngine::departingDryAt (const OutputFrame& v, double g) const
{
    double dry = 0.0;
    for (int32_t k = 0, n = transition.departingBandCount(); k < n; ++k)
    {
        const auto old = fdrBridgeGains (g, transition.departingBandGains (k));
        dry += transition.departingBandWeight (k) * bridgeGain (v, old.dry);
    }
    return dry;
}

VNX_NOINLINE void CompressorEngine::oldEndAtOwnControls (const Transition::Frame& f,
                                                         int32_t age,
                                                         double g,
                                                         double dL,
                                                         double dR,
                                                         double& aL,
                                                         double& aR) const
{
    const OutputFrame v = frameOf (glide.from);
    const double unit = bridgeGain (v, 1.0) - bridgeGain (v, 0.0);
    const double dry = departingDryAt (v, g);
    aL = aR = 0.0;
    for (int32_t k = 0, n = transition.departingBandCount(); k < n; ++k)
    {
        const double w = transition.departingBandWeight (k);
        const auto old = fdrBridgeGains (g, transition.departingBandGains (k));
        if (old.band * w != 0.0)
        {
            double oL = 0.0, oR = 0.0;
            transition.departingBandPart (k, f, age, oL, oR);
            aL += oL * unit * old.band * w;
            aR += oR * unit * old.band * w;
        }
    }
    aL += dry * dL;
    aR += dry * dR;
}

VNX_NOINLINE void CompressorEngine::fadeEndsAtOwnControls (const FadeParts& p, double& fromScale, double& toScale)
{
    const double q = fadePole;
    const auto dot = [] (const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1]; };
    trackPower (fadeDD, dot (p.dry, p.dry), 0.0, q);
    trackPower (fadeDO, dot (p.dry, p.oldBand), 0.0, q);
    trackPower (fadeOO, dot (p.oldBand, p.oldBand), 0.0, q);
    trackPower (fadeDN, dot (p.dry, p.newBand), 0.0, q);
    trackPower (fadeNN, dot (p.newBand, p.newBand), 0.0, q);
    trackPower (fadeKK, p.companion * p.companion, 0.0, q);
    // an end's power with its dry part at gain a and its band part at gain b
    const auto power = [this] (double a, double b, double db, double bb)
    { return a * a * fadeDD + 2.0 * a * b * db + b * b * bb + fadeKK; };
    const auto ratio = [] (double own, double played) { return own > 0.0 && played > 0.0 ? own / played : 1.0; };
    // with both ends given, each end at its own controls only brings it down: its gain is still
    // the detection's on the old routing, not yet the one its own output settles at
    fromScale = ratio (power (p.dryGain[1], p.bandGain[1], fadeDO, fadeOO),
                       power (p.dryGain[0], p.bandGain[0], fadeDO, fadeOO));
    if (std::isnan (p.dryGain[3]))
        return;
    fromScale = std::min (fromScale, 1.0);
    toScale = ratio (power (p.dryGain[3], p.bandGain[3], fadeDN, fadeNN),
                     power (p.dryGain[2], p.bandGain[2], fadeDN, fadeNN));
    toScale = std::min (toScale, 1.0);
}

double CompressorEngine::bandFadeLift (double s,
                                       double aL,
                                       double aR,
                                       double bL,
                                       double bR,
                                       bool holdOld,
                                       const FadeParts* parts,
                                       bool keepFrom,
                                       double cL,
                                       double cR,
                                       double ownL,
                                       double ownR)
{
    if (s < fadeShare) // a fade begins
    {
        fadeFromLift = fadeShare <= 1.0 ? fadeLift : 1.0;
        fadeAA = fadeAB = fadeBB = fadeCC = fadeOwnAA = 0.0;
        fadeDD = fadeDO = fadeOO = fadeDN = fadeNN = fadeKK = 0.0;
        fadeOwnOn = false;
    }
    fadeShare = s;
    const double q = fadePole;
    // the old end at its own controls from where they part from the frame's on (the glide's start)
    const bool ownOld = ! std::isnan (ownL);
    if (ownOld && ! fadeOwnOn)
        fadeOwnAA = fadeAA;
    fadeOwnOn = ownOld;
    trackPower (fadeAA, aL * aL, aR * aR, q);
    trackPower (fadeAB, aL * bL, aR * bR, q);
    trackPower (fadeBB, bL * bL, bR * bR, q);
    double fromScale = 1.0, toScale = 1.0;
    if (parts != nullptr)
        fadeEndsAtOwnControls (*parts, fromScale, toScale);
    if (ownOld)
    {
        trackPower (fadeOwnAA, ownL * ownL, ownR * ownR, q);
        fromScale = fadeAA > 0.0 ? fadeOwnAA / fadeAA : 1.0;
    }
    if (keepFrom)
        trackPower (fadeCC, cL * cL, cR * cR, q);
    // the ends' own controls weigh in mid-fade, and not at its ends, where the frame plays the
    // controls as they stand
    const double w = 4.0 * s * (1.0 - s);
    const double from = fadeFromLift * fadeFromLift * fadeAA * std::pow (fromScale, w); // the old end as it played
    const double to = keepFrom ? fadeCC : fadeBB * std::pow (toScale, w);
    double kept = (1.0 - s) * from + s * to;
    // a power that goes from `a` to `b` in dB by the fourth power of s, so that it stays near `a`
    const auto nearFrom = [s] (double a, double b) { return a * std::pow (b / a, s * s * s * s); };
    if (holdOld && landingGain >= 0.0 && ownOld)
    {
        // the hold keeps near the old end as it played, at its own controls; where those play its
        // band at another level than the frame's, the new end at the frame's controls tells little
        // of a detection still catching up, and the hold counts for less (by the fourth power of
        // the two levels' ratio)
        const double held = fadeFromLift * fadeFromLift * fadeOwnAA;
        double weight = std::min (fromScale, 1.0 / fromScale);
        weight *= weight;
        weight *= weight;
        if (to > 0.0 && held > 0.0)
            kept += weight * std::max (0.0, nearFrom (held, std::min (to, held)) - kept);
    }
    else if (holdOld && landingGain >= 0.0 && to < from && to > 0.0)
        kept = std::max (kept, nearFrom (from, to));
    const double mixed = (1.0 - s) * (1.0 - s) * fadeAA + 2.0 * s * (1.0 - s) * fadeAB + s * s * fadeBB;
    const double least = fromScale == 1.0 && toScale == 1.0 && parts == nullptr && ! keepFrom ? 1.0 : minBandFadeLift;
    fadeLift = kept > 0.0 && mixed > 0.0 ? std::clamp (std::sqrt (kept / mixed), least, maxBandFadeLift) : 1.0;
    return fadeLift;
}

void CompressorEngine::trackFadeBands (double dL,
                                       double dR,
                                       double bL,
                                       double bR,
                                       double h,
                                       bool fading,
                                       double* c,
                                       double* q)
{
    if (! fading)
    {
        // the part plays at h from here on: the figures at unit gain take over from the played ones
        fadeBandsOn = false;
        if (std::abs (h) > 0.05)
        {
            fadeBands.track (bandTrackPole, 0, dL, bL * h);
            fadeBands.track (bandTrackPole, 1, dR, bR * h);
            for (int k = 0; k < 2; ++k)
            {
                bridgeBands.dd[k] = fadeBands.dd[k];
                bridgeBands.db[k] = fadeBands.db[k] / h;
                bridgeBands.bb[k] = fadeBands.bb[k] / (h * h);
                c[k] = fadeBands.cross (k);
                q[k] = fadeBands.band (k);
            }
        }
        return;
    }
    if (! fadeBandsOn)
    {
        for (int k = 0; k < 2; ++k)
        {
            const double d = k == 0 ? dL : dR;
            const double dd = bridgeBands.dd[k] > 0.0 ? bridgeBands.dd[k] : d * d;
            fadeBands.dd[k] = dd;
            fadeBands.db[k] = c[k] * dd;
            fadeBands.bb[k] = q[k] * dd;
        }
        fadeBandsOn = true;
    }
    fadeBands.track (bandTrackPole, 0, dL, bL);
    fadeBands.track (bandTrackPole, 1, dR, bR);
    for (int k = 0; k < 2; ++k)
    {
        c[k] = fadeBands.cross (k);
        q[k] = fadeBands.band (k);
    }
}

void CompressorEngine::fadeFdrBand (double* left, double* right, double gain, int i)
{
    double l = 0.0, r = 0.0;
    for (int32_t k = 0; k < departingFdrCount; ++k)
    {
        auto& d = departingFdr[(size_t) k];
        double dl = *left, dr = *right;
        if (d.shapes.on != 0.0)
        {
            const auto& c = d.shapes;
            if (c.crossesSign())
                crossFdrShapes (d.sections.data(), d.count, &dl, &dr, gain, c.from, c.to, c.share);
            else
                applyFdrBand (d.sections.data(), d.count, &dl, &dr, gain, 1.0 - std::abs (c.shape()), c.shape() < 0.0);
            dl = LinearRamp::mix (*left, dl, c.on);
            dr = LinearRamp::mix (*right, dr, c.on);
        }
        l += d.weight == 1.0 ? dl : d.weight * dl;
        r += d.weight == 1.0 ? dr : d.weight * dr;
    }
    applyFdrGlidingAt (left, right, gain, i);
    const double s = glide.bandShareAt (i);
    *left = LinearRamp::mix (l, *left, s);
    *right = LinearRamp::mix (r, *right, s);
}

// The ratio's output from the gain-change pair w and the band's part of it d (the band's output
// less w), under gain g and exponent e.
static inline void fdrScaledPair (double wL,
                                  double wR,
                                  double dL,
                                  double dR,
                                  double g,
                                  double e,
                                  bool negativeAmount,
                                  double* left,
                                  double* right)
{
    const double b = std::max (g, 0.0);
    const double p = std::pow (b, e);
    const double k = b == 1.0 ? e : (p - 1.0) / (b - 1.0);
    if (! negativeAmount)
    {
        *left = wL + (k - 1.0) * dL;
        *right = wR + (k - 1.0) * dR;
    }
    else
    {
        const double j = p == 1.0 ? 1.0 / e : (b - 1.0) / (p - 1.0);
        *left = (wL + (j - 1.0) * dL) * k;
        *right = (wR + (j - 1.0) * dR) * k;
    }
}

void CompressorEngine::applyFdrBand (StereoBiquadSection* sections,
                                     int32_t count,
                                     double* left,
                                     double* right,
                                     double g,
                                     double e,
                                     bool negativeAmount)
{
    const double wL = *left, wR = *right;
    double yL = wL, yR = wR;
    for (int32_t i = 0; i < count; ++i)
        sections[i].process (yL, yR);
    fdrScaledPair (wL, wR, yL - wL, yR - wR, g, e, negativeAmount, left, right);
}

void CompressorEngine::crossFdrSign (double* left, double* right, double g, double from, double to, double share)
{
    crossFdrShapes (fdrSections.data(), fdrSectionCount, left, right, g, from, to, share);
}

void CompressorEngine::crossFdrShapes (StereoBiquadSection* sections,
                                       int32_t count,
                                       double* left,
                                       double* right,
                                       double g,
                                       double from,
                                       double to,
                                       double share)
{
    const double wL = *left, wR = *right;
    double yL = wL, yR = wR;
    for (int32_t i = 0; i < count; ++i)
        sections[i].process (yL, yR);
    double fL, fR, tL, tR;
    fdrScaledPair (wL, wR, yL - wL, yR - wR, g, 1.0 - std::abs (from), from < 0.0, &fL, &fR);
    fdrScaledPair (wL, wR, yL - wL, yR - wR, g, 1.0 - std::abs (to), to < 0.0, &tL, &tR);
    *left = LinearRamp::mix (fL, tL, share);
    *right = LinearRamp::mix (fR, tR, share);
}

// ---- output stage

void CompressorEngine::outputMono (double d, double w, double* sample, double* companion, int i)
{
    const bool gliding = glide.moving();
    const OutputFrame v = gliding ? glideFrame (i) : restingFrame();
    const double c = d + w;
    const double m = outputRule::mix<true> (v, c, d);

    const double dryLoudness = dryLoudnessLeft.process (d);
    const double wetLoudness = wetLoudnessLeft.process (m);
    if (dryLoudness > loudnessGate && wetLoudness > loudnessGate && ! bypass)
        loudnessRatio = wetLoudness / dryLoudness;

    if (fdrActive)
    {
        const double dryLevel = fdrDryLevelMono.process (std::abs (d));
        const double wetLevel = fdrWetLevelMono.process (std::abs (c));
        if (dryLevel > fdrLevelGate && wetLevel > fdrLevelGate)
            fdrGainRatio = wetLevel / dryLevel;
    }

    // the companion is the delayed pass-through value (during a transition from the history), or
    // 0 in delta listening
    double dryCompanion = *companion, band = 0.0, bandCompanion = 0.0;
    const FrameRamps r = stepRamps (v, gliding, i, 0, d, dryCompanion, band, bandCompanion);
    *sample = outputRule::output (outputRule::processed<true> (v, m, w), d, band, r);
    *companion = outputRule::companion (v, dryCompanion, bandCompanion, r);
}

void CompressorEngine::updateMeters (double peakGain, double rmsGain, double peakLevel, double rmsLevel)
{
    fdrGainMeter.update (fdrGainRatio, true);
    peakGainMeter.update (peakGain, true);
    rmsGainMeter.update (rmsGain, true);
    peakLevelMeter.update (peakLevel, false);
    rmsLevelMeter.update (rmsLevel, false);
}

// ---- settings

void CompressorEngine::updateGainComputer()
{
    changeDetector (
        [this] (DetectorSettings& d)
        {
            d.gainSlope = slope - 1.0;
            d.knee = kneeDb;
            d.limitKnee = std::max (std::min (d.maxGainReduction, kneeDb), 0.05);
            d.kneeStart = thresholdDb - kneeDb;
        });
}

void CompressorEngine::setThreshold (double db)
{
    thresholdDb = current.thresholdDb = db;
    updateGainComputer();
}

void CompressorEngine::setSoftKnee (double db)
{
    kneeDb = current.softKneeDb = db;
    updateGainComputer();
}

void CompressorEngine::setRatio (double ratioValue, double slopeValue)
{
    ratio = current.ratio = ratioValue;
    slope = current.slope = slopeValue;
    updateGainComputer();
    designFdr();
    glideToSettings(); // the FDR's exponent
}

void CompressorEngine::setMaxGainReduction (double db)
{
    current.maxGainReductionDb = db;
    changeDetector (
        [db] (DetectorSettings& d)
        {
            d.maxGainReduction = db;
            d.limitKnee = std::max (std::min (db, d.knee), 0.05);
        });
}

void CompressorEngine::setAttack (double ms)
{
    current.attackMs = ms;
    changeDetector ([ms] (DetectorSettings& d) { d.attackTime = ms / timeUnitMs; });
}

void CompressorEngine::setReleasePeak (double ms)
{
    current.releasePeakMs = ms;
    changeDetector ([ms] (DetectorSettings& d) { d.releasePeakTime = ms / timeUnitMs; });
}

void CompressorEngine::setReleaseRms (double ms)
{
    current.releaseRmsMs = ms;
    changeDetector ([ms] (DetectorSettings& d) { d.releaseRmsTime = ms / timeUnitMs; });
}

void CompressorEngine::setKeyHighPass (double frequencyHz, double slopeGain)
{
    current.keyHPFrequency = frequencyHz;
    current.keyHPSlopeGain = slopeGain;
    changeDetector (
        [=] (DetectorSettings& d)
        {
            d.keyHighPassFrequency = (double) (float) frequencyHz;
            d.keyHighPassSlopeGain = slopeGain;
        });
    designKeyCurve(); // the curve is sent again after every application
}

void CompressorEngine::designKeyCurve()
{
    const auto& d = detector.writtenSettings();
    keyCurve.design (d.keyHighPassFrequency / processingRate, d.keyHighPassSlopeGain);
}

void CompressorEngine::setKeyStereoDiff (double amount)
{
    current.keyStereoDiff = amount;
    changeDetector ([amount] (DetectorSettings& d) { d.keyStereoDiff = amount; });
}

void CompressorEngine::setKeyBalance (double n)
{
    current.keyBalance = n;
    const double d = 2.0 * n;
    changeDetector (
        [d] (DetectorSettings& s)
        {
            s.keyBalanceLeft = d < 1.0 ? 1.0 : 2.0 - d;
            s.keyBalanceRight = std::min (d, 1.0);
        });
}

void CompressorEngine::setBypass (bool on)
{
    bypass = current.bypass = on;
    if (on)
    {
        bypassOutGain = outGain;
        bypassedGain = bypassOutGain * loudnessRatio;
    }
    glideToSettings();
}

// Controls that play no part in the output now take their targets at once: the held gain while
// the bypass crossfade rests on the processed output, the dry proportion in Dry Mix mode, the dry
// mix gain in Dry Wet mode and the FDR's exponent while the FDR is off.
void CompressorEngine::glideToSettings()
{
    const auto targets = glideTargets();
    if (transition.startsAtOnce())
    {
        glide.land (targets);
        return;
    }
    const auto resting = [this] (int k, double value)
    { return glide.from[(size_t) k] == value && glide.to[(size_t) k] == value; };
    if (bypassRamp.position == 0)
        glide.jump (OutputGlide::bypassedGain, bypassedGain);
    if (resting (OutputGlide::wetMode, 0.0))
        glide.jump (OutputGlide::dryWet, dryWet);
    if (resting (OutputGlide::wetMode, 1.0))
        glide.jump (OutputGlide::dryMix, dryMixGain);
    if (resting (OutputGlide::fdrOn, 0.0))
        glide.jump (OutputGlide::fdrShape, targets[OutputGlide::fdrShape]);
    const double landingHere = landingNow();
    glide.straightFdrOn = fdrOnNow();
    glide.retarget (targets);
    keepLanding (landingHere);
}

void CompressorEngine::setHostBypass (bool on)
{
    hostBypass = on;
    if (hostRampSettles)
        hostRamp.settle (on);
    hostRampSettles = false;
}

void CompressorEngine::setFdr (bool active, int32_t type, double frequencyHz, double amount)
{
    // Switched off, or changed while it fades out: the band in force fades out as it is; a new one
    // is designed when the ratio is off and at rest, or switched on again.
    const auto on = OutputGlide::fdrOn;
    const bool fadesOut = ! active && (fdrActive || glide.from[(size_t) on] != 0.0 || glide.to[(size_t) on] != 0.0);
    // Another band while the old one plays: the old band's output, as it stands, crossfades to the
    // new one's (one at a time; a further change of the band during it takes effect at once). The
    // new band starts where a steady run of it stands on the inputs kept, not on the old states.
    const bool playing = glide.fdrNow (on) != 0.0 && ! transition.startsAtOnce();
    const bool newBand = ! fadesOut && active && (type != fdrType || frequencyHz != fdrFrequency);
    const bool bandMoves = newBand && playing;
    if (active && glide.fdrNow (on) == 0.0)
        fdrInputCount = 0; // switched on: what it kept before is not the band's input now
    if (bandMoves)
        departFdrBand();
    fdrActive = current.fdrActive = active;
    current.fdrType = type;
    current.fdrFrequency = frequencyHz;
    current.fdrAmount = amount;
    if (! fadesOut)
    {
        fdrType = type;
        fdrFrequency = frequencyHz;
        fdrAmount = amount;
        designFdr();
    }
    glideToSettings();
    if (bandMoves)
    {
        const auto targets = glideTargets();
        glide.jump (on, targets[on]);
        glide.jump (OutputGlide::fdrShape, targets[OutputGlide::fdrShape]);
        glide.startBand();
    }
    if (newBand && playing)
        settleFdrBand();
}

void CompressorEngine::departFdrBand()
{
    // the band in force as it plays now: where the glide stands, or the two amounts it crossfades
    FdrShapes now;
    now.on = glide.straight ? fdrOnNow() : glide.fdrNow (OutputGlide::fdrOn);
    now.from = now.to = glide.fdrNow (OutputGlide::fdrShape);
    const FdrShapes gliding {
        now.on, glide.from[OutputGlide::fdrShape], glide.to[OutputGlide::fdrShape], glide.fdrShareNow()
    };
    if (gliding.crossesSign())
        now = gliding;
    // during a fade the departing bands keep their part of what plays, the band in force the rest
    const double s = glide.bandMoving() ? glide.bandShareAt (-1) : 1.0;
    if (! glide.bandMoving())
        departingFdrCount = 0;
    for (int32_t k = 0; k < departingFdrCount; ++k)
        departingFdr[(size_t) k].weight *= 1.0 - s;
    if (departingFdrCount == (int32_t) departingFdr.size())
    {
        int32_t lightest = 0;
        for (int32_t k = 1; k < departingFdrCount; ++k)
            if (departingFdr[(size_t) k].weight < departingFdr[(size_t) lightest].weight)
                lightest = k;
        const double kept = 1.0 - departingFdr[(size_t) lightest].weight;
        for (int32_t k = lightest; k + 1 < departingFdrCount; ++k)
            departingFdr[(size_t) k] = departingFdr[(size_t) k + 1];
        --departingFdrCount;
        for (int32_t k = 0; k < departingFdrCount; ++k)
            departingFdr[(size_t) k].weight /= kept;
    }
    departingFdr[(size_t) departingFdrCount++] = { fdrSections, fdrSectionCount, now, s };
    transition.departBand (now);
    // the old routing's figures are of a band no longer played
    if (transition.routesNow().fadingFrom >= 0)
        fromBandsShare = std::max (fromBandsShare, 0.0);
}

void CompressorEngine::settleFdrBand()
{
    const int32_t n = (int32_t) std::min ((double) fdrInputCount, fdrSettlingSamples (fdrSections, fdrSectionCount));
    for (int32_t k = 0; k < fdrSectionCount; ++k)
        fdrSections[(size_t) k].clearState();
    const auto& in = *fdrInputs;
    for (int32_t i = 0, at = (fdrInputNext - n) & (FdrInputs::size - 1); i < n; ++i)
    {
        double l = in.left[at], r = in.right[at];
        for (int32_t k = 0; k < fdrSectionCount; ++k)
            fdrSections[(size_t) k].process (l, r);
        at = (at + 1) & (FdrInputs::size - 1);
    }
}

void CompressorEngine::applySettings (const Settings& s)
{
    // A new routing waiting for its restart, or for the last routing's fade to end before it asks
    // for one: the settings join the restart, so that the output does not pass through them on
    // the old routing (settings meant for a lane whose companion passes at unity play at another
    // level on two). While the bridge plays an FDR band they wait only when the lanes head for or
    // leave a one-lane routing (the new settings with its companion at unity may be louder than
    // both), or the settings turn the ratio off; otherwise they take effect at once.
    if (routeWaits() && (settingsDeferred || waitsForRoute (s)))
    {
        deferredReplaced = settingsDeferred;
        if (! settingsDeferred)
            deferredAfterFade = ! transition.rerouting();
        deferredSettings = s;
        deferredMoves = s != current;
        settingsDeferred = true;
        return;
    }
    settingsDeferred = false;
    // the kept level's way in (-1: none) and the controls' glide before the settings
    const double keptBefore = stereoLevelKept ? keptShareIn (-1) : -1.0;
    const double glideBefore = glideShareNow (-1);
    double monoInBefore = monoLevelKept ? LinearRamp::mix (monoKeptInFrom, 1.0, glideBefore) : -1.0;
    bool keptAnew = false;
    // a program: the detector's settings and the output controls change together
    const DetectorSettings detectorBefore = detector.writtenSettings();
    const auto outputBefore = glideTargets();
    // a crossfade of the detection runs with the controls' glide: the output stage plays on along
    // it for the gains already made for it
    glide.trailOnRetarget = detector.changing() && ! switching();
    applyEach (s);
    // back to the settings the detection crossfades away from: their gains return only once that
    // crossfade ends, and a band crossfade started with them waits as long
    if (glide.trailOnRetarget && glide.bandPosition == 0 && detector.returnsToDeparting())
        glide.holdBand ((int32_t) std::lround (detector.changeRemaining() * hostRate / detector.rate()));
    glide.trailOnRetarget = false;
    const auto outputAfter = glideTargets();
    const auto controlsMoved = [&]
    {
        for (int k : { OutputGlide::makeup,
                       OutputGlide::outGain,
                       OutputGlide::dryMix,
                       OutputGlide::dryWet,
                       OutputGlide::wetMode })
            if (outputAfter[(size_t) k] != outputBefore[(size_t) k])
                return true;
        return false;
    };
    settingsMoved = detector.writtenSettings() != detectorBefore || outputAfter != outputBefore;
    // a later change replaces the end the wait's lift holds for
    if (! applyingDeferred && settingsMoved)
        waitLiftHeld = false;
    if (detector.writtenSettings() != detectorBefore && controlsMoved())
    {
        // the gain-change signal's gain at the output
        const auto wet = [] (const OutputGlide::Values& v)
        {
            const auto f = frameOf (v);
            return outputRule::gainOf (f, 1.0) - outputRule::gainOf (f, 0.0);
        };
        // Unless it joins a crossfade or a switch under way, the output moves in a straight line
        // from the old program's output to the new one's, starting with the input that met the
        // change as a crossfade of the two does. So do settings that waited for a restart while
        // the bridge played an FDR band, which no held gain can stand for, if they keep the ratio
        // on, began to wait while the bridge still played the last restart (whose warm-up the next
        // restart then follows at once) or land on two lanes; those that turn it off on one lane
        // join the restart's crossfade as the band fades out.
        const bool glidesFromBand = applyingDeferred && heldBridgeGain < 0.0 && ! holdsBandLevel()
                                    && (s.fdrActive || deferredAfterFade || ! oneLane (transition.routesNow().running));
        if (! detector.changing() && (! switching() || glidesFromBand))
            glide.startProgram (latencyOf (quality) - gainToOutputFrames());
        // settings that land at once while a new routing waits for its restart: the bridge would
        // follow the new detection from this frame on while the output's controls glide a lag
        // later, so its dry gain moves on the line from the old controls' gain (see landingGain)
        if (! applyingDeferred && routeWaits() && glide.moving() && ! glide.straight && landingGain < 0.0)
        {
            landingGain = bridgeSmoother.started ? bridgeCompressorGain : detector.gainInForce (quality);
            landingCapped = false;
        }
        // the program comes with the routing's change, before its bridge has a share, or while
        // a fade out of a one-lane routing into Mono runs with Stereo waiting for its end (at the
        // high rates the latency lets the channels' power around the frame played look ahead of it
        // too little to stand for its level)
        if (! applyingDeferred && ! bandsOverPlayed && transition.routesNow().running == routes::mono
            && ((transition.pendingRoute() == routes::stereo && transition.bridgeSilent())
                || (transition.routeAfterFade() == routes::stereo && oneLane (transition.routesNow().fadingFrom))))
        {
            stereoLevelKept = true;
            keptLanes = {};
            keptPower = {};
            keptFromRule = transition.pendingRoute() == routes::stereo && transition.routesNow().fadingFrom < 0;
            keptFromShare = keptFromRule ? 0.0 : monoRuleShare (transition.routesNow(), -1);
            keptInFrom = 0.0;
            keptAnew = true;
        }
        if (! applyingDeferred && transition.pendingRoute() == routes::mono
            && transition.routesNow().running == routes::stereo && transition.rerouting())
        {
            monoLevelKept = true;
            monoKeptInFrom = 0.0;
            monoKeptAim = 1.0;
            monoInBefore = -1.0;
            monoLevelOnWait = detector.changing();
            waitLiftHeld = monoLevelOnWait;
        }
        if (applyingDeferred && glide.moving() && transition.routesNow().running == routes::mono
            && transition.routesNow().fadingFrom == routes::stereo)
        {
            stereoLevelIntoMono = true;
            intoMonoFrom = monoRuleShare (transition.routesNow(), -1);
        }
        if (applyingDeferred && glide.moving() && transition.routesNow().running == routes::stereo
            && transition.routesNow().fadingFrom == routes::mono)
        {
            monoLevelIntoStereo = true;
            monoIntoStereoFrom = monoIntoStereoAt = 0.0;
            monoIntoStereoScale = 1.0;
        }
        const auto dry = [] (const OutputGlide::Values& v) { return outputRule::gainOf (frameOf (v), 0.0); };
        detector.primeNextChange (wet (outputAfter) / wet (outputBefore),
                                  glide.held * (int32_t) std::lround (detector.rate() / hostRate),
                                  (dry (outputAfter) - dry (outputBefore)) / wet (outputBefore));
    }
    // settings that start the controls' glide again while a level is kept into Stereo: where the
    // bridge played it, its way in goes on from where it stood rather than from the start; where
    // it did not (a hold over it, or no share of Mono's rule), it comes in anew with the glide
    if (stereoLevelKept && ! keptAnew && keptBefore >= 0.0 && glideShareNow (-1) < glideBefore)
        keptInFrom = keptTurnPlayed ? keptBefore : 0.0;
    // and so does the cap at Mono's level on the way into Stereo
    if (monoLevelIntoStereo && glideShareNow (-1) < glideBefore)
        monoIntoStereoFrom = monoIntoStereoAt;
    // and so does a level kept for Mono's rule where the bridge played it, towards Mono's rule
    // unless the settings now head for another routing
    if (monoLevelKept && monoInBefore >= 0.0 && glideShareNow (-1) < glideBefore)
    {
        monoKeptInFrom = monoLevelScale != 1.0 ? monoInBefore : 0.0;
        const int32_t next = transition.pendingRoute() >= 0 ? transition.pendingRoute() : transition.routeAfterFade();
        monoKeptAim = next >= 0 && next != routes::mono ? 0.0 : 1.0;
    }
}

void CompressorEngine::keepStereoLevelIntoMono (double monoShare,
                                                int i,
                                                int32_t age,
                                                int32_t delay,
                                                bool& tracked,
                                                FrameRamps& r,
                                                double h)
{
    // until the controls have glided in, or the routing heads elsewhere
    stereoLevelIntoMono = transition.routesNow().running == routes::mono && glide.moving();
    if (stereoLevelIntoMono && lanesPlayChannels && r.bridgeGain >= 0.0)
        glideToMonosRuleLevel (intoMonoFrom, monoShare, i, age, delay, tracked, r, h);
}

void CompressorEngine::keepMonoLevelIntoStereo (double monoShare,
                                                int i,
                                                int32_t age,
                                                int32_t delay,
                                                bool& tracked,
                                                FrameRamps& r)
{
    // until the controls have glided in, or the routing heads elsewhere (the bridge lets go of the
    // scale over its fade, as of a level kept into Mono)
    const auto routes = transition.routesNow();
    monoLevelIntoStereo = routes.running == routes::stereo && glide.moving();
    if (! monoLevelIntoStereo)
    {
        if (routes.running != routes::stereo && routes.fadingFrom >= 0 && monoIntoStereoScale != 1.0)
        {
            monoLevelLetGo *= monoIntoStereoScale;
            if (r.bridgeGain >= 0.0)
                r.scaleBridge (letGoOverRouteFade (monoIntoStereoScale, routes, i));
        }
        return;
    }
    if (! lanesPlayChannels || r.bridgeGain < 0.0)
        return;
    if (! tracked)
        trackLocalPower (age, delay);
    tracked = true;
    monoIntoStereoAt = LinearRamp::mix (monoIntoStereoFrom, 1.0, glideShareNow (i));
    monoIntoStereoScale =
        std::min (1.0, LinearRamp::mix (ruleFadeGain (1.0, monoShare, localPower), 1.0, monoIntoStereoAt));
    r.scaleBridge (monoIntoStereoScale);
}

double CompressorEngine::glideToMonosRuleLevel (double startShare,
                                                double monoShare,
                                                int i,
                                                int32_t age,
                                                int32_t delay,
                                                bool& tracked,
                                                FrameRamps& r,
                                                double h,
                                                double inFrom,
                                                double aim)
{
    if (! tracked)
        trackLocalPower (age, delay);
    tracked = true;
    double from = ruleTurnGain (startShare, monoShare, localPower), to = ruleTurnGain (1.0, monoShare, localPower);
    // a band part whose lanes part from the dry ones' (one channel louder in the band) moves the
    // rules' levels apart from those of the dry lanes
    if (h != 0.0 && r.bridgeGain > 0.0)
    {
        trackBandPower();
        const double g = r.bridgeGain, played = bandRuleLevel (monoShare, g, h);
        const auto turn = [&] (double kept) { return levelGain (played, bandRuleLevel (kept, g, h)); };
        from = std::min (from, turn (startShare));
        to = std::min (to, turn (1.0));
    }
    const double k = LinearRamp::mix (from, to, LinearRamp::mix (inFrom, aim, glideShareNow (i)));
    r.scaleBridge (k);
    return k;
}

void CompressorEngine::trackBandPower()
{
    const auto& p = localPower;
    auto& q = bandPower;
    const auto& dry = transition.dryHistory();
    const auto& band = transition.bandHistory();
    // summed anew where the band part's frames were filtered or mapped anew, or the window does
    // not follow on from the last one
    if (q.route != p.route || q.runs != transition.bandHistoryRuns() || p.first < q.first || p.last < q.last
        || p.first > q.last + 1)
    {
        q = BandPower {};
        q.route = p.route;
        q.runs = transition.bandHistoryRuns();
        q.first = p.first;
        q.last = p.first - 1;
    }
    const auto add = [&] (int64_t frame, double sign)
    {
        const auto a = (int32_t) (dry.pushed - 1 - frame);
        double l, r, bl, br;
        routes::inputsOf (p.route, dry.leftAt (a), dry.rightAt (a), l, r);
        routes::inputsOf (p.route, band.leftAt (a), band.rightAt (a), bl, br);
        q.db[0] += sign * (l * bl);
        q.db[1] += sign * (r * br);
        q.bb[0] += sign * (bl * bl);
        q.bb[1] += sign * (br * br);
    };
    while (q.last < p.last)
        add (++q.last, 1.0);
    while (q.first < p.first)
        add (q.first++, -1.0);
}

double CompressorEngine::bandHoldIntoMonoScale (double g)
{
    const double resting = restingBandGain() / g;
    // without latency the window of the channels' power trails the frame, and the lift into Mono's
    // rule follows the left lane's short swings that neither output shows: the hold comes down
    // towards the new settings' level however far under it their detection stands, by at most
    // heldBandMonoLiveFloor (a detection still releasing from its priming stands under its steady run)
    if (! heldWindowed)
        return std::clamp (resting, heldBandMonoLiveFloor, 1.0);
    if (resting >= heldBandMonoGate)
        heldDetectionPeak = std::max (heldDetectionPeak, detectionGain);
    const double fall = heldDetectionPeak > 0.0 ? std::min (1.0, detectionGain / heldDetectionPeak) : 1.0;
    return std::clamp (std::max (resting, fall), heldBandMonoFloor, 1.0);
}

void CompressorEngine::trackKeptLanes (int32_t age,
                                       int32_t delay,
                                       double dL,
                                       double dR,
                                       double bL,
                                       double bR,
                                       const FrameRamps& r)
{
    trackLocalPower (keptPower, age, delay, false, (int32_t) std::lround (keptWindowSeconds * hostRate));
    if (r.bandGain == 0.0 || r.bridgeGain <= 0.0)
        return;
    const double band = r.bandGain / r.bridgeGain;
    const double d[2] = { dL, dR }, p[2] = { dL + band * bL, dR + band * bR };
    for (int k = 0; k < 2; ++k)
    {
        trackPower (keptLanes.dd[k], d[k] * d[k], 0.0, bandTrackPole);
        trackPower (keptLanes.pp[k], p[k] * p[k], 0.0, bandTrackPole);
    }
}

double CompressorEngine::ruleTurnCut (double monoShare, int32_t age, int32_t delay)
{
    // with 8 frames of latency every window trails the frame played: a left lane that fell quiet
    // in it may have come back since, and a lift read off it stood over both outputs. Where the
    // left lane is the quieter the new settings' output, which plays it on both sides, stands
    // lower as well, so the hold follows the rule's level there and keeps the channels' level
    // only where the left lane swells, read off the fitted window (the 5 ms one lags it) and by
    // at most heldRuleTurnCut, as that window trails the frame too.
    trackLocalPower (lanePower, age, delay, true);
    return std::clamp (ruleTurnGain (0.0, monoShare, lanePower), heldRuleTurnCut, 1.0);
}

double CompressorEngine::keptStereoTurn (double monoShare, int i) const
{
    // each channel at its own band's share: the lanes' dry power weighed by how the bridge plays them
    LocalPower p = keptPower;
    const double f0 = keptLanes.factor (0), f1 = keptLanes.factor (1);
    p.ll *= f0;
    p.rr *= f1;
    p.lr *= std::sqrt (f0 * f1);
    // a share of Mono's rule played where the settings landed, let go as the controls glide in
    const double from = keptFromShare > 0.0
                            ? keptFromShare * (1.0 - LinearRamp::eased (std::min (1.0, keptInSpeed * keptShareIn (i))))
                            : 0.0;
    double k = ruleTurnGain (from, monoShare, p);
    // through the routing's fade out of Mono the right side plays the mix of the two lanes, and
    // the kept level makes up for its dip
    const auto fade = transition.routesNow();
    if (fade.fadingFrom == routes::mono && fade.running == routes::stereo)
    {
        k = ruleFadeGain (from, monoShare, p);
    }
    return keptFromRule ? LinearRamp::mix (1.0, k, keptShareIn (i)) : k;
}

void CompressorEngine::keepStereoLevelUnderHold (double monoShare,
                                                 int i,
                                                 int32_t age,
                                                 int32_t delay,
                                                 double dL,
                                                 double dR,
                                                 double bL,
                                                 double bR,
                                                 FrameRamps& r)
{
    trackKeptLanes (age, delay, dL, dR, bL, bR, r);
    r.scaleBridge (keptStereoTurn (monoShare, i));
}

bool CompressorEngine::waitsForRoute (const Settings& s) const
{
    const bool bandPlays = fdrActive || glide.fdrNow (OutputGlide::fdrOn) != 0.0;
    const int32_t next = transition.rerouting() ? transition.pendingRoute() : transition.routeAfterFade();
    return ! bandPlays || oneLane (next) || ! s.fdrActive || oneLane (transition.routesNow().running);
}

void CompressorEngine::applyEach (const Settings& s)
{
    const Settings& c = current;
    if (s.thresholdDb != c.thresholdDb)
        setThreshold (s.thresholdDb);
    if (s.peakCrestDb != c.peakCrestDb)
        setPeakCrest (s.peakCrestDb);
    if (s.softKneeDb != c.softKneeDb)
        setSoftKnee (s.softKneeDb);
    if (s.maxGainReductionDb != c.maxGainReductionDb)
        setMaxGainReduction (s.maxGainReductionDb);
    if (s.maxGainReductionOn != c.maxGainReductionOn)
        setMaxGainReductionOn (s.maxGainReductionOn);
    if (s.ratio != c.ratio || s.slope != c.slope)
        setRatio (s.ratio, s.slope);
    if (s.attackMs != c.attackMs)
        setAttack (s.attackMs);
    if (s.releasePeakMs != c.releasePeakMs)
        setReleasePeak (s.releasePeakMs);
    if (s.releaseRmsMs != c.releaseRmsMs)
        setReleaseRms (s.releaseRmsMs);
    if (s.inertia != c.inertia)
        setInertia (s.inertia);
    if (s.makeupGain != c.makeupGain)
        setMakeup (s.makeupGain);
    if (s.dryMixGain != c.dryMixGain)
        setDryMix (s.dryMixGain);
    if (s.dryWet != c.dryWet)
        setDryWet (s.dryWet);
    if (s.dryMixMode != c.dryMixMode)
        setDryMixMode (s.dryMixMode);
    if (s.outGain != c.outGain)
        setOutGain (s.outGain);
    if (s.keyHPFrequency != c.keyHPFrequency || s.keyHPSlopeGain != c.keyHPSlopeGain)
        setKeyHighPass (s.keyHPFrequency, s.keyHPSlopeGain);
    if (s.keyStereoDiff != c.keyStereoDiff)
        setKeyStereoDiff (s.keyStereoDiff);
    if (s.stereoLinkAdvanced != c.stereoLinkAdvanced)
        setStereoLinkAdvanced (s.stereoLinkAdvanced);
    if (s.keyBalance != c.keyBalance)
        setKeyBalance (s.keyBalance);
    if (s.fdrActive != c.fdrActive || s.fdrType != c.fdrType || s.fdrFrequency != c.fdrFrequency
        || s.fdrAmount != c.fdrAmount)
        setFdr (s.fdrActive, s.fdrType, s.fdrFrequency, s.fdrAmount);
    if (s.yin != c.yin)
        setYin (s.yin);
    if (s.yang != c.yang)
        setYang (s.yang);
    if (s.delta != c.delta)
        setDelta (s.delta);
    if (s.bypass != c.bypass)
        setBypass (s.bypass);
    if (s.externalKey != c.externalKey)
        setExternalKey (s.externalKey);
    if (s.sidechainMono != c.sidechainMono)
        setSidechainMono (s.sidechainMono);
}

bool CompressorEngine::setQuality (int32_t q)
{
    if (q == targetQuality())
        return false;

    if (transition.startsAtOnce())
    {
        quality = q;
        transition.dropQuality();
        prepare (hostRate);
        reset();
        return true;
    }

    const bool lone = ! transition.active();
    if (lone)
    {
        startBridge();
        bridgeLagged = true;
        bridgeLagNow = bridgeGainLag();
    }
    // the bridge still holds a program's old gain or lets go of it
    const bool held = holdBridge || ! holdRamp.resting (false);
    holdBridge = false;
    if (settingsDeferred)
        qualityJoinedDeferred = true;
    // back to the quality that still runs: the ramp returns; a companion joined for a new routing
    // trails out of the bridge, under a hold too at the high rates where the routing plays one
    // lane and the fade back has begun (there the fade back from it turns a corner sharper than
    // the switch's own crossfade)
    const bool trails = ! held
                        || (bandsOverPlayed && oneLane (transition.routesNow().running)
                            && transition.phase() == Transition::Phase::toOutput);
    transition.retarget (q, quality, trails && ! settingsDeferred);
    // back to Live while the dry signal still leaves its latency: the move turns back (a Live
    // chain restarted moments ago has not yet the gain a restart would carry over, so a move the
    // other way runs on)
    if (transition.nextQuality() >= 0 && latencyOf (q) == 0)
        transition.turnDelayBack (0);
    // a lone switch out of Live: the dry signal moves to the new latency while the output fades
    // to the bridge, rather than under the new chain's first gains after the restart
    else if (lone && quality == 3 && transition.nextQuality() >= 0)
    {
        transition.moveDelayAhead (latencyOf (q));
        movedAhead = true;
    }
    // back to Live before that restart: the move turns back
    else if (movedAhead && transition.nextQuality() < 0 && quality == 3)
    {
        transition.turnDelayBack (0);
        movedAhead = false;
    }
    if (transition.restartDue())
    {
        restartChain();
        // the delay's move under the hold's release would dip from the old program's level
        if (held)
            transition.delayAfterWarmUp();
    }
    return true;
}

void CompressorEngine::trackLocalPower (LocalPower& p, int32_t age, int32_t delay, bool fitted, int32_t fixedSpan)
{
    const auto& h = transition.dryHistory();
    // centred on the frame played where the latency lets the window look ahead that far; without
    // latency it trails the frame, over a shorter span that keeps up with a lane that swells. A
    // fitted window spans twice the latency where that is shorter than 5 ms (at least 2 ms): one
    // that cannot look ahead half its span trails the frame by what is missing. The span is chosen
    // where the window starts and kept while it follows on.
    const auto spanFor = [this, fitted, fixedSpan] (int32_t d)
    {
        if (fixedSpan > 0)
            return fixedSpan;
        const auto shortest = (int32_t) std::lround (0.002 * hostRate);
        const auto longest = (int32_t) std::lround (0.005 * hostRate);
        const auto span = d <= 0 ? shortest : fitted ? std::clamp<int32_t> (2 * d, shortest, longest) : longest;
        return std::clamp<int32_t> (span, 2, 2048);
    };
    int32_t span = p.span > 0 ? p.span : spanFor (delay);
    int32_t lead = std::clamp<int32_t> (delay - span / 2, 0, 1024);
    const int64_t newest = h.pushed - 1 - age;
    const int32_t route = transition.routesNow().running;
    // while the latency's lead changes the window moves on one frame more or less per frame, so
    // that the weight does not step; a window that does not follow on from the last one starts
    // where it stands
    int32_t behind = p.lead + std::clamp (lead - p.lead, -1, 1);
    int64_t last = newest - behind, first = last - span + 1;
    if (first < p.first || last < p.last || first > p.last + 1)
    {
        span = spanFor (delay);
        lead = std::clamp<int32_t> (delay - span / 2, 0, 1024);
        behind = lead;
        last = newest - behind;
        first = last - span + 1;
        p.route = -1;
    }
    p.lead = behind;
    p.span = span;
    // the lanes of a new routing are summed anew (their channels are the same)
    if (route != p.route)
    {
        p.ll = p.rr = p.lr = 0.0;
        p.route = route;
        p.first = first;
        p.last = first - 1;
    }
    const auto add = [&] (int64_t frame, double sign)
    {
        const auto a = (int32_t) (h.pushed - 1 - frame);
        double l, r;
        routes::inputsOf (route, h.leftAt (a), h.rightAt (a), l, r);
        p.ll += sign * (l * l);
        p.rr += sign * (r * r);
        p.lr += sign * (l * r);
    };
    while (p.last < last)
        add (++p.last, 1.0);
    while (p.first < first)
        add (p.first++, -1.0);
}

double CompressorEngine::companionWeightOf (int32_t route, const LocalPower& p)
{
    double main = 0.0, companion = 0.0;
    switch (route)
    {
        case routes::left:
            main = p.ll, companion = p.rr;
            break;
        case routes::right:
            main = p.rr, companion = p.ll;
            break;
        case routes::sum:
            main = p.ll + p.rr + 2.0 * p.lr, companion = p.ll + p.rr - 2.0 * p.lr;
            break;
        case routes::diff:
            main = p.ll + p.rr - 2.0 * p.lr, companion = p.ll + p.rr + 2.0 * p.lr;
            break;
        default:
            return 0.0;
    }
    main = std::max (main, 0.0);
    companion = std::max (companion, 0.0);
    return main + companion > 0.0 ? companion / (main + companion) : 0.0;
}

CompressorEngine::LaneBands CompressorEngine::laneBands() const
{
    const auto& h = transition.dryHistory();
    const auto& band = transition.bandHistory();
    LaneBands m;
    const int32_t oldest = std::min<int32_t> (historySpan(), bridgeFrames - 1);
    for (int32_t age = 0; age <= oldest; ++age)
    {
        const double d[2] = { h.leftAt (age), h.rightAt (age) };
        const double b[2] = { band.leftAt (age), band.rightAt (age) };
        for (int k = 0; k < 2; ++k)
        {
            m.dd[k] += d[k] * d[k];
            m.db[k] += d[k] * b[k];
            m.bb[k] += b[k] * b[k];
        }
    }
    for (int k = 0; k < 2; ++k)
    {
        m.dd[k] /= oldest + 1;
        m.db[k] /= oldest + 1;
        m.bb[k] /= oldest + 1;
    }
    return m;
}

bool CompressorEngine::requestRestart()
{
    if (transition.startsAtOnce())
        return false;
    // the bands the companion already plays with stay (a new estimate would step the bridge)
    const bool weighs = ! transition.rerouting() && ! transition.companionPlays();
    if (! transition.active())
        startBridge();
    if (weighs)
    {
        fromBandsShare = -1.0;
        bridgeBandsFrom = laneBands();
        startBands (bridgeBandsFrom);
    }
    holdBridge = false;
    transition.requestReroute();
    if (transition.restartDue())
        restartChain();
    return true;
}

void CompressorEngine::trackLaggedBridgeGain (double g, int i)
{
    const double caught = catchUpGain (g, i);
    // a new routing's restart primes its detection and catches up on its own timing: the lag
    // winds down a frame at a time, so that the bridge's gain does not jump to the newest one
    int32_t lag = bridgeGainLag();
    if (transition.rerouting())
        lag = std::max (0, std::min (lag, bridgeLagNow) - 1);
    bridgeLagNow = lag;
    bridgeLagged = ! transition.rerouting() || lag > 0;
    if (lag == 0)
    {
        if (liveFollows)
            bridgeCompressorGain = followLiveGain (caught);
        else
            bridgeCompressorGain = bridgeSmoother.step (caught);
        detectionGain = detectionSmoother.step (g);
        if (movedAhead)
        {
            liveGainAt = (liveGainAt + 1) & (liveGainsSize - 1);
            liveGains[(size_t) liveGainAt] = g;
            liveGainCount = std::min (liveGainCount + 1, liveGainsSize);
        }
    }
    else
    {
        bridgeLagAt = (bridgeLagAt + 1) & (bridgeLagSize - 1);
        bridgeLagGains[(size_t) bridgeLagAt] = { caught, g };
        bridgeLagCount = std::min (bridgeLagCount + 1, bridgeLagSize);
        const int32_t back = std::min (lag, bridgeLagCount - 1);
        const auto& d = bridgeLagGains[(size_t) ((bridgeLagAt - back) & (bridgeLagSize - 1))];
        bridgeCompressorGain = bridgeSmoother.step (d[0]);
        detectionGain = detectionSmoother.step (d[1]);
    }
    if (leadAt < leadFrames)
        bridgeCompressorGain *= leadGain();
}

double CompressorEngine::followLiveGain (double g)
{
    // rounded less, down to not at all, as the bridge's dry signal comes to no delay
    return bridgeSmoother.step (g, bridgeSmoother.pole * (1.0 - transition.undelayedShare()));
}

double CompressorEngine::leadGain()
{
    // eased in over the lead and out over the warm-up's second half, so that it turns no corner
    const int32_t p = leadAt++;
    const int32_t outFrom = leadFrames / 2;
    double w = LinearRamp::eased (std::min (1.0, (double) (p + 1) / (double) leadIn));
    if (p >= outFrom)
        w *= LinearRamp::eased ((double) (leadFrames - p) / (double) (leadFrames - outFrom));
    return std::exp (w * leadLog);
}

void CompressorEngine::cancelRestart() { transition.cancelReroute(); }

void CompressorEngine::steerRoute()
{
    // settings only come to wait in applySettings(): without them the routing is all there is
    if (settingsDeferred)
        steerRouteWithSettingsWaiting();
    else if (transition.steerRoute())
        requestRestart(); // the restart may run at once and reroute
}

void CompressorEngine::floorLanding (FrameRamps& r, bool on, bool fadesIn, int i)
{
    if (! on)
        landingFloorFrom = -1.0, landingFloorTaken = false;
    else if (transition.pendingRoute() >= 0 || transition.routeAfterFade() >= 0)
        landingFloorFrom = -1.0, landingFloorTaken = true; // the line lands on another routing: no floor on it
    else if (! landingFloorTaken && fadesIn && r.bridgeGain > 0.0)
        landingFloorFrom = r.bridgeGain, landingFloorTaken = true;
    if (! (r.bridgeGain > 0.0))
        return;
    double k = 1.0;
    if (landingFloorFrom >= 0.0)
    {
        const double end =
            bridgeGain (frameOf (glide.to),
                        fdrBridgeGains (bridgeCompressorGain, fdrActive ? 1.0 : 0.0, fdrExponent, fdrAmount < 0.0).dry);
        const double floor = LinearRamp::mix (landingFloorFrom, end, glideShareNow (i));
        k = std::max (1.0, floor / r.bridgeGain);
    }
    // a lift the floor no longer gives comes down over a ramp from where it stood
    const double lettingGo = std::max (1.0, landingLift - landingLiftStep);
    if (k >= lettingGo)
    {
        landingLift = k;
        landingLiftStep = (k - 1.0) / std::max (1, transition.rampFrames());
    }
    else
        k = landingLift = lettingGo;
    if (k != 1.0)
        r.scaleBridge (k);
}

void CompressorEngine::dropKeptMonoLevel()
{
    // Mono dropped before its restart: the level kept for its rule ends, and the bridge lets go of
    // the gain it played with it as it fades back
    if (transition.takeDroppedRoute() == routes::mono && monoLevelKept)
    {
        monoLevelKept = false;
        droppedKeptFrom = transition.phase() == Transition::Phase::toOutput ? lastBridgeShare : -1.0;
        droppedKeptGain = -1.0;
    }
}

void CompressorEngine::letGoOfDroppedKeptLevel (FrameRamps& r)
{
    if (droppedKeptGain < 0.0)
        droppedKeptGain = lastBridgeGain > 0.0 && r.bridgeGain > 0.0 ? lastBridgeGain / r.bridgeGain : 1.0;
    const double c = 1.0 + (droppedKeptGain - 1.0) * std::min (1.0, r.bridgeShare / droppedKeptFrom);
    r.scaleBridge (c);
    if (r.bridgeShare == 0.0)
        droppedKeptFrom = -1.0;
}

void CompressorEngine::steerRouteWithSettingsWaiting()
{
    const int32_t waiting = transition.pendingRoute();
    if (transition.steerRoute())
        requestRestart();
    // settings waiting for a one-lane routing's restart land at once when a two-lane routing (Mono)
    // asked for instead would not have held them, as they do when they come with it: held to the
    // restart, the bridge crossfaded from the old settings' band to the new one only after it, on
    // a detection primed anew on the new lanes, and fell far under both programs
    if (settingsDeferred && transition.rerouting() && transition.pendingRoute() != waiting
        && ! waitsForRoute (deferredSettings))
    {
        const Settings s = deferredSettings;
        settingsDeferred = false;
        qualityJoinedDeferred = false;
        applySettings (s);
    }
    applyDeferredSettings();
}

int CompressorEngine::routeSegment (int frames)
{
    steerRoute();
    const int n = transition.routeSegment (frames);
    VNX_CHECK (n > 0 || frames <= 0, "a route segment moves the caller's segment loop on");
    return n;
}

// Between two frames, with the output resting on the bridge: the chain starts again on the new
// quality, or on new signals. The dry history, the detector's levels and smoothed gains, the
// loudness and level followers and the meters go on; what the new quality or signals would find
// stale is cleared.
void CompressorEngine::restartChain()
{
    const int32_t old = quality;
    const double oldProcessingRate = processingRate;
    const bool rerouted = transition.rerouting();
    // a new routing primes anew from the history; another quality carries the detector's state
    if (! rerouted && lagQueued != 0)
        finishCatchUp();
    if (transition.nextQuality() >= 0)
    {
        quality = transition.nextQuality();
        prepare (hostRate);
    }

    // new signals or another rate leave every state of the chain stale
    const bool rateChanged = processingRate != oldProcessingRate;
    const bool stale = rateChanged || rerouted;
    if (stale)
    {
        detector.clearKeyPath();
        for (auto& s : fdrSections)
            s.clearState();
        fdrInputCount = 0;
        glide.endBand();
    }
    // Live steps neither ring, so they hold old audio after it
    if (stale || old == 3 || quality == 3)
    {
        latencyRing.clear();
        lookaheadRing.clear();
    }
    // the resamplers of the new quality unless the old one ran the same ones
    const bool eco = quality == 0;
    if (eco != (old == 0) || stale)
    {
        resetResamplers (eco);
        primeKeyPath = true;
        primeKeyFilters = stale;
        primeDetector = rerouted;
    }
    liveFollows = liveFollows || (! rerouted && quality == 3 && old != 3);
    // a lead still under way from a switch out of Live runs on to its end: the detection carries
    // the same state on, and dropped at once the bridge's gain stepped
    if (! (leadAt < leadFrames && ! rerouted))
        leadAt = leadFrames = 0;
    if (movedAhead && old == 3 && quality != 3 && ! rerouted && liveGainCount > 1)
    {
        const int32_t lead = std::min (latencyOf (quality) - gainToOutputFrames(), liveGainCount - 1);
        const double then = liveGains[(size_t) ((liveGainAt - lead) & (liveGainsSize - 1))];
        const double now = liveGains[(size_t) liveGainAt];
        if (lead > 0 && then > 0.0 && now > 0.0)
        {
            // a release carried ahead goes on from there; an attack carried ahead the new
            // detection meets within the lead anyway
            leadLog = std::min (0.0, std::log (then / now));
            leadIn = lead;
            leadFrames = latencyOf (quality) + transition.rampFrames();
        }
    }
    movedAhead = false;
    liveGainCount = 0;
    // another quality's gain filter starts where the old one's stood
    detector.resetQualityResources (rerouted ? 1.0 : detector.gainInForce (old));
    lagQueued = lagHistory = lagHeld = 0;

    // new lanes: the history in the waiting routing's, and the output's fade from the old one
    transition.restarted (latencySamples(), sidechainChannels);
    if (rerouted)
    {
        // without latency the bridge plays each frame as it comes, and a catch-up spread over the
        // ramp gave it gains of keys up to the history's span old: a swell meanwhile met the gain
        // held from the restart while the new routing's steady run, a fast attack, came down on it.
        // Into a one-lane routing the bridge's one gain on both lanes rests on a companion at
        // unity, and the slower catch-up's lead-in keeps it from rising with the main lane alone.
        const auto r = transition.routesNow();
        if (quality == 3 && primeDetector && primeKeyFilters && ! externalKey && ! oneLane (r.running))
            quickCatchUp = true;
        // the level kept for settings that landed on the way out of Mono ends once a routing
        // leaves the one it was kept for (a later turn into Mono's rule is not theirs)
        if (r.fadingFrom != routes::mono)
            stereoLevelKept = false;
        // the level kept for settings that landed on the way into Mono ends with the next routing
        // (the bridge may play on through it, and a later Stereo must not play Mono's rule's
        // level): the bridge lets go of its scale over the routing's fade, and a band fade in
        // flight weighs its ends at their own controls to its end
        if (! (r.running == routes::mono && r.fadingFrom == routes::stereo))
        {
            bandEndsOwnControls = bandEndsOwnControls || (monoLevelKept && fadeShare <= 1.0);
            monoLevelLetGo = monoLevelKept ? monoLevelScale : 1.0;
            monoLevelKept = false;
        }
        bridgeBandsFrom = bridgeBands;
        playedBandsFrom.copyFrom (playedBands);
        fromBandsShare = -1.0;
        startBands (laneBands());
        detectionGain = -1.0;
        detectionSmoother.start();
    }
    // settings with Inertia that waited land on a detection primed anew, whose catch-up does not
    // settle Inertia's smoothers: a crossfade of earlier settings still under way ends first, so
    // that theirs starts from its end once the detection has caught up, from the recent keys
    // (ended with them, Inertia ran from the old settings' state over the catch-up alone, stood
    // far under its own gain and released from there)
    if (rerouted && settingsDeferred && deferredSettings.inertia != 0 && ! routeWaits() && detector.changing())
        detector.updateTimeConstants();
    applyDeferredSettings (true);
    // a new routing's detection primes anew from the history: a crossfade of settings still under
    // way ends, so that they take effect now, whether they waited for the routing or landed at once
    // just before its restart (going on over the detection primed anew, its gain fell far under
    // the new settings' and came back)
    if (rerouted && ! settingsDeferred && detector.changing())
        detector.updateTimeConstants();
}

void CompressorEngine::resetResamplers (bool eco)
{
    if (eco)
    {
        for (auto* r :
             { &ecoMainUpLeft, &ecoMainUpRight, &ecoKeyUpLeft, &ecoKeyUpRight, &ecoMainDownLeft, &ecoMainDownRight })
            r->reset();
        ecoDownLeftZeroRun = ecoDownRightZeroRun = zeroRunFull;
    }
    else
    {
        mainUp.reset();
        keyUp.reset();
        mainDown.reset();
        mainDownCentre.reset();
        monoMainUp.reset();
        monoKeyUp.reset();
        monoMainDown.reset();
        monoMainDownCentre.reset();
        mainDownZeroRun = monoDownZeroRun = zeroRunFull;
    }
}

void CompressorEngine::setPeakCrest (double db)
{
    current.peakCrestDb = db;
    changeDetector ([db] (DetectorSettings& d) { d.peakCrest = db; });
}
void CompressorEngine::setMaxGainReductionOn (bool on)
{
    current.maxGainReductionOn = on;
    changeDetector ([on] (DetectorSettings& d) { d.maxGainReductionOn = on; });
}
void CompressorEngine::setInertia (int32_t mode)
{
    current.inertia = mode;
    changeDetector ([mode] (DetectorSettings& d) { d.inertiaMode = mode; });
}
void CompressorEngine::setStereoLinkAdvanced (bool on)
{
    current.stereoLinkAdvanced = on;
    changeDetector ([on] (DetectorSettings& d) { d.stereoLinkAdvanced = on; });
}
void CompressorEngine::setYin (bool on)
{
    current.yin = on;
    changeDetector ([on] (DetectorSettings& d) { d.yinActive = on; });
}
void CompressorEngine::setYang (bool on)
{
    current.yang = on;
    changeDetector ([on] (DetectorSettings& d) { d.yangActive = on; });
}

// ---- meters and curves

double EngineMeters::linearGain() const
{
    return fdrActive ? fdrGain : std::exp (std::min (peakGain, rmsGain) * dbToGainFactor);
}

EngineMeters CompressorEngine::meters() const
{
    EngineMeters m;
    m.loudnessRatio = loudnessRatio;
    m.fdrGain = fdrGainMeter.value;
    m.peakGain = peakGainMeter.value;
    m.rmsGain = rmsGainMeter.value;
    m.peakLevel = peakLevelMeter.value;
    m.rmsLevel = rmsLevelMeter.value;
    m.fdrActive = fdrActive;
    m.fdrNormalisation = fdrNormalisation;
    return m;
}

bool CompressorEngine::takeKeyFilterCurve()
{
    const bool changed = keyCurve.curveChanged;
    keyCurve.curveChanged = false;
    return changed;
}

bool CompressorEngine::takeFdrCurve()
{
    const bool changed = fdrCurveChanged;
    fdrCurveChanged = false;
    return changed;
}

void CompressorEngine::resendKeyFilterCurve() { keyCurve.curveChanged = true; }
void CompressorEngine::resendFdrCurve() { fdrCurveChanged = true; }

double CompressorEngine::keyFilterMagnitudeAt (double frequencyHz) const
{
    const auto h = keyCurve.responseAt (frequencyHz / processingRate);
    return std::hypot (h.real(), h.imag());
}

void CompressorEngine::bendHold (FrameRamps& r)
{
    if (r.bridgeGain < 0.0 || lastBridgeGain < 0.0 || priorBridgeGain < 0.0)
    {
        holdBend = -1;
        return;
    }
    if (holdBend == 0)
        holdBendStep = (r.bridgeGain - lastBridgeGain) - (lastBridgeGain - priorBridgeGain);
    // a cubic that starts at the old slope's next value and slope and meets the new way level
    const double x = (double) holdBend / (double) holdBendFrames, y = 1.0 - x;
    const double c = -holdBendStep * ((1.0 + 2.0 * x) * y * y + (double) holdBendFrames * x * y * y);
    r.bridgeGain = std::max (0.0, r.bridgeGain + c);
    if (r.companionGain >= 0.0)
        r.companionGain = std::max (0.0, r.companionGain + c);
    if (++holdBend >= holdBendFrames)
        holdBend = -1;
}

} // namespace vnx::engine
