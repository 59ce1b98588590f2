// The per-frame path: one tick per host frame, the reference the block path matches bit for bit.
// Only tests and benchmarks link it (library vnx_engine_reference); the product runs the blocks.
#include "engine/CompressorEngine.h"

namespace vnx::engine
{

namespace
{
    // The detector's variant for the quality.
    void monoDetectorStep (LevelDetector& d, int32_t quality, double* gainOut, double key)
    {
        // Quality 3 arrives through default. The ticks below test for the same value to leave out
        // the lookahead ring.
        switch (quality)
        {
            case 0:
                d.processMonoEco (gainOut, key);
                break;
            case 1:
                d.processMonoPrecise (gainOut, key);
                break;
            case 2:
                d.processMonoInsane (gainOut, key);
                break;
            default:
                d.processMonoLive (gainOut, key);
                break;
        }
    }

    void stereoDetectorStep (LevelDetector& d, int32_t quality, double* gainOut, double keyLeft, double keyRight)
    {
        switch (quality)
        {
            case 0:
                d.processStereoEco (gainOut, keyLeft, keyRight);
                break;
            case 1:
                d.processStereoPrecise (gainOut, keyLeft, keyRight);
                break;
            case 2:
                d.processStereoInsane (gainOut, keyLeft, keyRight);
                break;
            default:
                d.processStereoLive (gainOut, keyLeft, keyRight);
                break;
        }
    }
} // namespace

// ---- ticks

void CompressorEngine::processStereoKey (double* left, double* right, double* gainOut, double keyLeft, double keyRight)
{
    // The detector has to run first, because it writes the gain that the next line reads. Each
    // call advances the detector by one step, so the oversampled tick calls this twice, in time
    // order.
    stereoDetectorStep (detector, quality, gainOut, keyLeft, keyRight);
    gainChangeStereo (left, right, *gainOut);
}

// Leaves the change the gain makes, not the compressed signal. With g = 0.5 and a sample of 0.8 it
// stores 0.4 - 0.8 = -0.4, and outputStereo adds the dry 0.8 back to reach 0.4. Unity gain gives
// zero.
void CompressorEngine::gainChangeStereo (double* left, double* right, double g)
{
    // Only the audio goes through the ring. The key was read undelayed, so the gain can move
    // before the sample it is applied to.
    if (quality != 3)
        lookaheadRing.step (*left, *right);
    *left = g * *left - *left;
    *right = g * *right - *right;
}

// perFrame is how many gains one host frame produced: 1 at the host rate, 2 when oversampled.
// frameGain reduces them to one value for the bridge.
void CompressorEngine::trackBridgeFromDetector (const double* gains, int perFrame)
{
    if (! switching() || heldFrames > 0)
        return;
    trackBridgeGain (frameGain (gains, perFrame), 0);
}

void CompressorEngine::processStereo (double* left, double* right, double* gainOut, double keyLeft, double keyRight)
{
    primeIfRestarted (false);
    // The inputs are copied because left and right are overwritten by outputStereo, while the raw
    // values are still needed for the key, the transition and the dry path.
    const double L = *left, R = *right;
    transition.push (L, R, switching());
    if (externalKey)
        transition.pushKey (keyLeft, keyRight);
    double wL = L, wR = R;
    const double kL = externalKey ? keyLeft : L, kR = externalKey ? keyRight : R;
    // A true result means gainOut already holds this frame's gain, so only the gain change
    // remains. Otherwise processStereoKey steps the detector itself.
    const bool lagged = detectLagging (&kL, &kR, 1, gainOut);
    if (lagged)
        gainChangeStereo (&wL, &wR, *gainOut);
    else
        processStereoKey (&wL, &wR, gainOut, kL, kR);
    double dL = L, dR = R;
    // Second step of the same ring in this frame, after the wet one in gainChangeStereo. Wet and
    // dry entries alternate, so neither step can be dropped or moved without upsetting the other's
    // delay.
    if (quality != 3)
        lookaheadRing.step (dL, dR);
    applyFdrStereoAt (&wL, &wR, *gainOut, 0);
    trackBridgeFromDetector (gainOut, 1);
    outputStereo (dL, dR, wL, wR, left, right);
    updateMetersFromDetector (lagged);
    finishFrames (1);
}

// One channel is detected and compressed. The companion takes no part in the gain and is only
// carried along with the dry signal.
void CompressorEngine::processMono (double* sample, double* companion, double* gainOut, double key)
{
    primeIfRestarted (true);
    const double x = *sample;
    transition.push (x, *companion, switching());
    if (externalKey)
        transition.pushKey (key, key);
    const double k = externalKey ? key : x;
    const bool lagged = detectLagging (&k, nullptr, 1, gainOut);
    if (! lagged)
        monoDetectorStep (detector, quality, gainOut, k);
    const double g = *gainOut;
    double w, d;
    if (quality != 3)
    {
        // The wet step puts zero in the second slot and the dry step puts the companion there, so
        // the companion is delayed once, in line with d. Swapping the two steps would mix up the
        // slots.
        double a = x, zero = 0.0;
        lookaheadRing.step (a, zero);
        w = g * a - a;
        d = x;
        lookaheadRing.step (d, *companion);
    }
    else
    {
        w = g * x - x;
        d = x;
    }
    applyFdrMonoAt (w, g, 0);
    trackBridgeFromDetector (&g, 1);
    outputMono (d, w, sample, companion, 0);
    updateMetersFromDetector (lagged);
    finishFrames (1);
}

// Runs detection and gain at two sub-samples per host frame, then brings only the gain difference
// back down. The dry signal never passes through the resampling filters.
void CompressorEngine::processStereoOversampled (double* left,
                                                 double* right,
                                                 double* gainOut,
                                                 double keyLeft,
                                                 double keyRight)
{
    primeIfRestarted (false);
    const double L = *left, R = *right;
    transition.push (L, R, switching());
    if (externalKey)
        transition.pushKey (keyLeft, keyRight);
    const bool eco = quality == 0;
    // w0 is the earlier sub-sample and w1 the later one; the index inside each is the channel.
    double w0[2], w1[2];
    if (eco)
    {
        ecoMainUpLeft.up (L, w0[0], w1[0]);
        ecoMainUpRight.up (R, w0[1], w1[1]);
    }
    else
    {
        mainUp.up (L, R, w0, w1);
    }

    // Without an external key the upsampled audio serves as the key, so no key filter has to run.
    double k0[2] = { w0[0], w0[1] }, k1[2] = { w1[0], w1[1] };
    if (externalKey)
    {
        if (eco)
        {
            ecoKeyUpLeft.up (keyLeft, k0[0], k1[0]);
            // A mono sidechain takes keyLeft alone: it is upsampled once and copied to the right,
            // and keyRight is ignored.
            if (sidechainMono)
            {
                k0[1] = k0[0];
                k1[1] = k1[0];
            }
            else
            {
                ecoKeyUpRight.up (keyRight, k0[1], k1[1]);
            }
        }
        else if (sidechainMono)
        {
            monoKeyUp.up (keyLeft, k0[0], k1[0]);
            k0[1] = k0[0];
            k1[1] = k1[0];
        }
        else
        {
            keyUp.up (keyLeft, keyRight, k0, k1);
        }
    }

    double g0, g1;
    // Regrouped from channel within sub-sample to sub-sample within channel, the layout
    // detectLagging takes: kLs is left early, left late.
    const double kLs[2] = { k0[0], k1[0] }, kRs[2] = { k0[1], k1[1] };
    double gs[2];
    const bool lagged = detectLagging (kLs, kRs, 1, gs);
    if (lagged)
    {
        gainChangeStereo (&w0[0], &w0[1], g0 = gs[0]);
        gainChangeStereo (&w1[0], &w1[1], g1 = gs[1]);
    }
    else
    {
        // The early sub-sample must be finished before the late one starts, since detector and
        // lookahead ring both carry state from one to the next.
        processStereoKey (&w0[0], &w0[1], &g0, k0[0], k0[1]);
        processStereoKey (&w1[0], &w1[1], &g1, k1[0], k1[1]);
    }
    *gainOut = g1;
    applyFdrStereoAt (&w0[0], &w0[1], g0, 0);
    applyFdrStereoAt (&w1[0], &w1[1], g1, 0);

    double w[2];
    if (eco)
    {
        w[0] = ecoMainDownLeft.down (w0[0], w1[0]);
        w[1] = ecoMainDownRight.down (w0[1], w1[1]);
        ecoDownLeftZeroRun = ecoDownRightZeroRun = 0; // the block path recounts from here
    }
    else
    {
        mainDown.down (mainDownCentre, w0, w1, w);
        mainDownZeroRun = 0;
    }

    // The dry signal is delayed at the host rate, one step per frame, instead of sharing the
    // lookahead ring, which here advances once per sub-sample.
    double dL = L, dR = R;
    latencyRing.step (dL, dR);
    // gs is filled only in the lagged case, so the pair is built from g0 and g1, which both
    // branches set.
    const double gs01[2] = { g0, g1 };
    trackBridgeFromDetector (gs01, 2);
    outputStereo (dL, dR, w[0], w[1], left, right);
    updateMetersFromDetector (lagged);
    finishFrames (1);
}

// Mono counterpart of the oversampled tick. In eco it runs the left channel's filters, so their
// state is shared with the stereo tick.
void CompressorEngine::processMonoOversampled (double* sample, double* companion, double* gainOut, double key)
{
    primeIfRestarted (true);
    const double x = *sample;
    transition.push (x, *companion, switching());
    if (externalKey)
        transition.pushKey (key, key);
    const bool eco = quality == 0;
    double x0, x1;
    if (eco)
        ecoMainUpLeft.up (x, x0, x1);
    else
        monoMainUp.up (x, x0, x1);

    double k0 = x0, k1 = x1;
    if (externalKey)
    {
        if (eco)
            ecoKeyUpLeft.up (key, k0, k1);
        else
            monoKeyUp.up (key, k0, k1);
    }

    double g[2], w[2];
    const double xs[2] = { x0, x1 }, ks[2] = { k0, k1 };
    const bool lagged = detectLagging (ks, nullptr, 1, g);
    for (int i = 0; i < 2; ++i)
    {
        if (! lagged)
            monoDetectorStep (detector, quality, &g[i], ks[i]);
        // zero is declared anew on each pass because the ring writes its delayed second slot back
        // into it.
        double a = xs[i], zero = 0.0;
        lookaheadRing.step (a, zero);
        w[i] = g[i] * a - a;
    }
    *gainOut = g[1];
    applyFdrMonoAt (w[0], g[0], 0);
    applyFdrMonoAt (w[1], g[1], 0);

    const double wd = eco ? ecoMainDownLeft.down (w[0], w[1]) : monoMainDown.down (monoMainDownCentre, w[0], w[1]);
    (eco ? ecoDownLeftZeroRun : monoDownZeroRun) = 0; // the block path recounts from here
    // The companion goes through the latency ring beside the dry sample, which keeps the two
    // channels aligned.
    double d = x;
    latencyRing.step (d, *companion);
    trackBridgeFromDetector (g, 2);
    outputMono (d, wd, sample, companion, 0);
    updateMetersFromDetector (lagged);
    finishFrames (1);
}

void CompressorEngine::outputStereo (double dL, double dR, double wL, double wR, double* left, double* right)
{
    const bool gliding = glide.moving();
    // One set of output values serves the whole frame, so both channels and the ramps see the same
    // point of the glide.
    const OutputFrame v = gliding ? glideFrame (0) : restingFrame();
    const double cL = dL + wL, cR = dR + wR;
    const double mL = outputRule::mix<false> (v, cL, dL);
    const double mR = outputRule::mix<false> (v, cR, dR);

    // The loudness filters run on every frame, even when the ratio below is not updated, so their
    // state follows the signal without gaps.
    const double dryLoudness = dryLoudnessLeft.process (dL) + dryLoudnessRight.process (dR);
    const double wetLoudness = wetLoudnessLeft.process (mL) + wetLoudnessRight.process (mR);
    // The ratio keeps its last value in bypass or when either side is at or below the gate, so
    // near silence cannot distort it. A wet loudness of 0.2 over a dry 0.4 would store 0.5, if
    // both pass the gate.
    if (dryLoudness > loudnessGate && wetLoudness > loudnessGate && ! bypass)
        loudnessRatio = wetLoudness / dryLoudness;

    if (fdrActive)
    {
        // Measured on cL and cR, before the mix, whereas the loudness ratio above uses the mixed
        // signal. The followers replace the values in place, and the two channels are then
        // averaged.
        double dryA = std::abs (dL), dryB = std::abs (dR), wetA = std::abs (cL), wetB = std::abs (cR);
        fdrDryLevelStereo.process (dryA, dryB);
        fdrWetLevelStereo.process (wetA, wetB);
        const double dryLevel = (dryA + dryB) * 0.5, wetLevel = (wetA + wetB) * 0.5;
        if (dryLevel > fdrLevelGate && wetLevel > fdrLevelGate)
            fdrGainRatio = wetLevel / dryLevel;
    }

    const double oL = outputRule::processed<false> (v, mL, wL);
    const double oR = outputRule::processed<false> (v, mR, wR);
    double bL = 0.0, bR = 0.0;
    // Called once for both channels and before either output is written, because it fills bL and
    // bR and returns the ramps they share.
    const FrameRamps r = stepRamps (v, gliding, 0, 0, dL, dR, bL, bR);
    *left = outputRule::output (oL, dL, bL, r);
    *right = outputRule::output (oR, dR, bR, r);
}

void CompressorEngine::updateMetersFromDetector (bool lagged)
{
    if (lagged)
    {
        // Index 0 is enough, as the ticks hand detectLagging a single frame at a time.
        const auto& levels = detector.levelsOfFrames();
        updateMeters (levels.peakPathGain[0], levels.rmsPathGain[0], levels.peakLevel[0], levels.rmsLevel[0]);
        return;
    }
    // After an oversampled tick these are the levels of the later sub-sample, the last one the
    // detector stepped.
    const auto last = detector.lastLevels();
    updateMeters (last.peakPathGain, last.rmsPathGain, last.peakLevel, last.rmsLevel);
}

} // namespace vnx::engine
