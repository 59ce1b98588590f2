// The engine's block path: the per-frame ticks' work regrouped stage by stage over a block of up
// to 32 host frames. Every element's arithmetic and every state's order of updates is that of the
// ticks, so the results are identical; only independent work is reordered.
#include "engine/CompressorEngine.h"
#include "engine/Check.h"

#include "engine/FirKernels.h"

#include <algorithm>

namespace vnx::engine
{

// The buffers that the block path works in live on the heap, and the methods below dereference
// both pointers without a test, so this has to run before the first block. The stages hand their
// results on through BlockBuffers: up-sampled main in xl and xr, key in kl and kr, gains in g, the
// gain-change signal in wl and wr, then host-rate lanes for the output. A buffer is reused once
// its reader is done, so moving a stage can destroy what a later one reads.
void CompressorEngine::allocateBlockBuffers()
{
    blockBuffers = std::make_unique<BlockBuffers>();
    fdrInputs = std::make_unique<FdrInputs>();
}

// Appends m samples of the gain-change signal to a ring that outlives the block. A null right
// stands for mono.
void CompressorEngine::keepFdrInputs (const double* left, const double* right, int m)
{
    auto& k = *fdrInputs;
    // The copy is split where the ring ends. With fdrInputNext 10 short of size and m = 64, the
    // first pass writes 10 samples up to the end and the second writes 54 from index 0.
    for (int done = 0; done < m;)
    {
        const int n = std::min (m - done, (int) (FdrInputs::size - fdrInputNext));
        std::copy (left + done, left + done + n, k.left + fdrInputNext);
        // In mono the right lane is overwritten with zeros, so samples of an earlier stereo run do
        // not stay beside the new left ones.
        if (right != nullptr)
            std::copy (right + done, right + done + n, k.right + fdrInputNext);
        else
            std::fill (k.right + fdrInputNext, k.right + fdrInputNext + n, 0.0);
        // The mask wraps the position only because size is a power of two; another size would need
        // a true modulo.
        fdrInputNext = (fdrInputNext + n) & (FdrInputs::size - 1);
        done += n;
    }
    // The count of valid samples grows until the ring is full and then stays at size, since older
    // samples are overwritten from there on.
    fdrInputCount = std::min (fdrInputCount + m, FdrInputs::size);
}

// Defined here, where BlockBuffers and FdrInputs are complete types, as deleting them through
// their owning pointers requires.
CompressorEngine::~CompressorEngine() = default;

namespace
{
    // Down steps whose inputs must have been zero for a down-sampler's sums to be +0: the double
    // down-sampler's history ends with the current step; the single-precision one reads its history
    // before the current step and its centre 88 steps back.
    constexpr int32_t zeroWindow = (int32_t) halfbandTaps;
    // The callers compare with > here but with >= for zeroWindow. The extra step is the current
    // one, which the single-precision sum does not read yet.
    constexpr int32_t ecoZeroWindow = (int32_t) halfbandTaps;

    // The double up-sampler over a block: frame i gives sub-samples 2i and 2i + 1. Frames go through
    // one FIR kernel call in fours, then pairs; the arithmetic per output is that of
    // StereoHalfbandResampler::up.
    void upBlock (StereoHalfbandResampler& r,
                  const FirKernels& k,
                  const double* left,
                  const double* right,
                  int n,
                  double* outL,
                  double* outR)
    {
        constexpr uint32_t c = halfbandTaps / 2;
        const double* taps = r.taps.coefficients.data();
        // The index runs on through the three loops, so each takes what the one before left over:
        // n = 7 goes as one group of four, one pair and one single frame.
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            // All four frames are pushed before any sum is taken, so a single stretch of history
            // serves them all. Entries are interleaved left and right with the newest first, hence
            // the factor 2 in the indices below.
            for (int j = 0; j < 4; ++j)
                r.history.push (left[i + j], right[i + j]);
            const double* h = r.history.recent(); // frame i + 3 first, frame i three steps older
            for (int j = 0; j < 4; ++j)
            {
                // The even sub-sample is the centre tap alone. Frame i + j lies 3 - j frames
                // behind the newest, so its centre moves from c to c + 3 - j; for j = 0 that is c
                // + 3.
                outL[2 * (i + j)] = r.centreGain * h[2 * (c + 3 - j)];
                outR[2 * (i + j)] = r.centreGain * h[2 * (c + 3 - j) + 1];
            }
            double s[8];
            k.framesQuad (taps, h, halfbandTaps, s);
            for (int j = 0; j < 4; ++j)
            {
                // The kernel's sums come newest frame first, so they are read in reverse: frame i
                // takes s[6] and s[7], frame i + 3 takes s[0] and s[1]. They are the odd
                // sub-samples.
                outL[2 * (i + j) + 1] = s[2 * (3 - j)];
                outR[2 * (i + j) + 1] = s[2 * (3 - j) + 1];
            }
        }
        for (; i + 2 <= n; i += 2)
        {
            r.history.push (left[i], right[i]);
            r.history.push (left[i + 1], right[i + 1]);
            const double* h = r.history.recent(); // frame i + 1 first, frame i one step older
            outL[2 * i] = r.centreGain * h[2 * (c + 1)];
            outR[2 * i] = r.centreGain * h[2 * (c + 1) + 1];
            outL[2 * i + 2] = r.centreGain * h[2 * c];
            outR[2 * i + 2] = r.centreGain * h[2 * c + 1];
            double s[4];
            k.framesPair (taps, h, halfbandTaps, s);
            // Here too the first two sums belong to the newer frame, i + 1, and the last two to
            // frame i.
            outL[2 * i + 3] = s[0];
            outR[2 * i + 3] = s[1];
            outL[2 * i + 1] = s[2];
            outR[2 * i + 1] = s[3];
        }
        for (; i < n; ++i)
        {
            double s0[2], s1[2];
            r.up (left[i], right[i], s0, s1);
            outL[2 * i] = s0[0];
            outR[2 * i] = s0[1];
            outL[2 * i + 1] = s1[0];
            outR[2 * i + 1] = s1[1];
        }
    }

    // The double down-sampler over a block: sub-samples 2i and 2i + 1 give frame i; the arithmetic per
    // output is that of StereoHalfbandResampler::down. zeroRun counts the steps with all-zero inputs.
    void downBlock (StereoHalfbandResampler& r,
                    StereoCentreTapDelay& centre,
                    const FirKernels& k,
                    const double* wl,
                    const double* wr,
                    int n,
                    double* outL,
                    double* outR,
                    int32_t& zeroRun,
                    int32_t zeroWindow,
                    int32_t zeroRunFull)
    {
        const double* taps = r.taps.coefficients.data();
        for (int i = 0; i < n;)
        {
            // Groups of four, then two, then one, as in the up-sampler. The state is stepped frame
            // by frame inside a group; the sums alone are taken together.
            const int count = i + 4 <= n ? 4 : (i + 2 <= n ? 2 : 1);
            double delayed[4][2];
            bool zero[4];
            for (int j = 0; j < count; ++j)
            {
                const int f = i + j;
                // The even sub-sample goes through the centre ring and the odd one into the FIR
                // history. The slot is read before it is overwritten, which yields the sample
                // written ringLength steps earlier.
                double* slot = centre.ring.data() + 2 * centre.ringPosition;
                delayed[j][0] = slot[0];
                delayed[j][1] = slot[1];
                slot[0] = wl[2 * f];
                slot[1] = wr[2 * f];
                if (++centre.ringPosition == centre.ringLength)
                    centre.ringPosition = 0;
                r.history.push (wl[2 * f + 1], wr[2 * f + 1]);
                // A step counts as zero when both sub-samples of both channels are zero. Negative
                // zero passes this test too, while a NaN fails it and resets the run.
                const bool z = wl[2 * f] == 0.0 && wr[2 * f] == 0.0 && wl[2 * f + 1] == 0.0 && wr[2 * f + 1] == 0.0;
                // The run saturates at zeroRunFull, so a long silence cannot overflow the counter.
                // One nonzero step sets it back to 0, and the sums are computed again from that
                // step on.
                zeroRun = z ? std::min (zeroRun + 1, zeroRunFull) : 0;
                // Noted per frame because the run can cross the window in the middle of a group.
                // The current step is already in the history here, so >= is enough.
                zero[j] = zeroRun >= zeroWindow;
            }
            // sums: sum[j] for frame i + j; the newest frame's history starts at recent()
            const double* h = r.history.recent();
            // A frame whose sum is skipped keeps these +0 values, which is what its dot product
            // over an all-zero history would give.
            double sum[4][2] = { { 0.0, 0.0 }, { 0.0, 0.0 }, { 0.0, 0.0 }, { 0.0, 0.0 } };
            // The group kernels compute the sums of whole groups, so they are used when no frame
            // in the group may skip. A mixed group goes frame by frame below.
            if (count == 4 && ! zero[0] && ! zero[1] && ! zero[2] && ! zero[3])
            {
                double s[8];
                k.framesQuad (taps, h, halfbandTaps, s);
                for (int j = 0; j < 4; ++j)
                    sum[j][0] = s[2 * (3 - j)], sum[j][1] = s[2 * (3 - j) + 1];
            }
            else if (count == 2 && ! zero[0] && ! zero[1])
            {
                double s[4];
                k.framesPair (taps, h, halfbandTaps, s);
                sum[1][0] = s[0], sum[1][1] = s[1], sum[0][0] = s[2], sum[0][1] = s[3];
            }
            else
            {
                // The frame's window starts count - 1 - j frames behind the newest, so the oldest
                // frame of a group of four reads three frames beyond the tap span. The history has
                // to keep those readable.
                for (int j = 0; j < count; ++j)
                    if (! zero[j])
                        dotProductFrames (taps, h + 2 * (count - 1 - j), halfbandTaps, sum[j][0], sum[j][1]);
            }
            for (int j = 0; j < count; ++j)
            {
                // The register is emitted before it is refilled, so frame i puts out the result of
                // frame i - 1: one host frame of latency. This makes the loop order-dependent and
                // carries the last result into the next block.
                outL[i + j] = centre.outputRegister[0];
                outR[i + j] = centre.outputRegister[1];
                centre.outputRegister[0] = centre.centreGain * delayed[j][0] + sum[j][0];
                centre.outputRegister[1] = centre.centreGain * delayed[j][1] + sum[j][1];
            }
            i += count;
        }
    }
} // namespace

// ---- the doubled-rate up-samplers over up to maxBlockFrames host frames, into the block buffers:
// the main signal into xl (and xr), the external key into kl (and kr).

void CompressorEngine::upMainStereo (const double* left, const double* right, int n)
{
    BlockBuffers& b = *blockBuffers;
    // The two paths keep separate states: mainUp in double precision here, and one
    // single-precision resampler per channel for quality 0.
    if (quality != 0)
    {
        upBlock (mainUp, *kernels, left, right, n, b.xl, b.xr);
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        // Begin, dot product and end belong together for each frame, as the window pointers refer
        // to the history at this step. One kernel call serves both channels with the left
        // resampler's taps and tapCount, so the right one must have the same set.
        const float* wl = ecoMainUpLeft.upBegin (left[i], b.xl[2 * i]);
        const float* wr = ecoMainUpRight.upBegin (right[i], b.xr[2 * i]);
        float f[2];
        kernels->dotFloatPair (ecoMainUpLeft.taps.data(), wl, wr, ecoMainUpLeft.tapCount, f);
        ecoMainUpLeft.upEnd (f[0], b.xl[2 * i + 1]);
        ecoMainUpRight.upEnd (f[1], b.xr[2 * i + 1]);
    }
}

// Fills kl and kr with 2n samples. With sidechainMono the left key feeds both lanes and keyRight
// is not read.
void CompressorEngine::upKeyStereo (const double* keyLeft, const double* keyRight, int n)
{
    BlockBuffers& b = *blockBuffers;
    const int m = 2 * n;
    if (quality == 0)
    {
        for (int i = 0; i < n; ++i)
            ecoKeyUpLeft.up (keyLeft[i], b.kl[2 * i], b.kl[2 * i + 1], kernels->dotFloat);
        // The right lane is a copy of the finished left one, so it has to come after the loop
        // above. ecoKeyUpRight is not stepped meanwhile, and its history stays where it was.
        if (sidechainMono)
            std::copy (b.kl, b.kl + m, b.kr);
        else
            for (int i = 0; i < n; ++i)
                ecoKeyUpRight.up (keyRight[i], b.kr[2 * i], b.kr[2 * i + 1], kernels->dotFloat);
    }
    else if (sidechainMono)
    {
        // In double precision the mono sidechain has a resampler of its own, so keyUp does not
        // advance while monoKeyUp is in use.
        for (int i = 0; i < n; ++i)
            monoKeyUp.up (keyLeft[i], b.kl[2 * i], b.kl[2 * i + 1]);
        std::copy (b.kl, b.kl + m, b.kr);
    }
    else
    {
        upBlock (keyUp, *kernels, keyLeft, keyRight, n, b.kl, b.kr);
    }
}

// Sample x[i] becomes out[2i] and out[2i + 1], so out must hold 2n values. Of the two resamplers
// passed in, quality selects the one that is stepped; the other keeps its state.
void CompressorEngine::upMono (PolyphaseResampler& eco,
                               HalfbandResampler& halfband,
                               const double* x,
                               double* out,
                               int n)
{
    for (int i = 0; i < n; ++i)
    {
        if (quality == 0)
            eco.up (x[i], out[2 * i], out[2 * i + 1], kernels->dotFloat);
        else
            halfband.up (x[i], out[2 * i], out[2 * i + 1], kernels->dot);
    }
}

// At quality 0 mono shares the left resampler, and so its history, with the stereo path; otherwise
// monoMainUp is separate from mainUp. Only xl is written, so xr still holds older data.
void CompressorEngine::upMainMono (const double* sample, int n)
{
    upMono (ecoMainUpLeft, monoMainUp, sample, blockBuffers->xl, n);
}

// The key's counterpart, with the same sharing of the left resampler at quality 0; kr is left
// untouched.
void CompressorEngine::upKeyMono (const double* key, int n)
{
    upMono (ecoKeyUpLeft, monoKeyUp, key, blockBuffers->kl, n);
}

// After a restart that cleared the key path: the history (the dry lanes, and the external key's
// while it keys) runs through the up-samplers in use and, when they were cleared too, the key
// filters, block by block from its oldest frame, so that the detector finds the signal going on.
// After a new routing the detector instead primes from those keys through its running key path
// (new keys: its levels and smoothers stood for the old ones), over the whole dry history so that
// its levels settle; an external key primes from its longer history, up to keyPrimingSeconds, so
// that its key filters start far from rest and the smoothers settle over whole periods of a low key.
void CompressorEngine::primeKeyPathFromHistory (bool mono)
{
    // The requests are taken once: the flags are cleared here, and primeDetector is read into
    // withDetector before it is reset.
    primeKeyPath = false;
    const bool withDetector = primeDetector && primeKeyFilters;
    primeDetector = false;
    const bool doubled = runsAtDoubledRate();
    // At the host rate there are no up-samplers to fill, so without key filters to prime nothing
    // remains to be done.
    if (! doubled && ! primeKeyFilters)
        return;
    BlockBuffers& b = *blockBuffers;
    const DryHistory& dry = transition.dryHistory();
    const KeyHistory& key = transition.keyHistory();
    // the detector catches up within the warm-up's ramp, and an external key's longer history
    // within catchUpMost frames
    constexpr int32_t catchUpMost = 256;
    // The number of host frames over which the backlog is to be worked off: one for a quick
    // catch-up, otherwise the ramp's length held between 1 and 256.
    const int32_t catchUp = quickCatchUp ? 1 : std::clamp<int32_t> (transition.rampFrames(), 1, catchUpMost);
    quickCatchUp = false;
    const bool longKey = externalKey && withDetector;
    const bool fromDry = doubled || ! longKey; // the main up-samplers run over the dry history
    const int32_t drySpan = historySpan();
    // A host frame runs at most lagRunsMost frames through the detector, one of which is the new
    // arrival, so the backlog shrinks by at most lagRunsMost - 1. That bounds what can be worked
    // off in catchUp frames. The clamp needs drySpan to be no more than keyHistorySize - 1.
    const int32_t span = longKey ? std::clamp<int32_t> (
                             std::min<int32_t> ((int32_t) (keyPrimingSeconds * hostRate), (lagRunsMost - 1) * catchUp),
                             drySpan,
                             Transition::keyHistorySize - 1)
                                 : drySpan;
    int primed = 0;
    // Age 0 is the newest frame, so counting down feeds the filters in time order. Blocks end at
    // the dry history's edge: with span 250, drySpan 100 and blocks of 32, the 150 key-only frames
    // go as four blocks of 32 and one of 22, and the next block starts at age 99.
    for (int32_t age = span - 1; age >= 0;)
    {
        // frames older than the dry history: the key alone
        const int n = (int) std::min<int32_t> (maxBlockFrames, age >= drySpan ? age - drySpan + 1 : age + 1);
        // One test holds for the whole block, because no block straddles drySpan.
        const bool withDry = fromDry && age < drySpan;
        if (withDry)
            for (int i = 0; i < n; ++i)
            {
                b.dl[i] = dry.leftAt (age - i);
                b.dr[i] = dry.rightAt (age - i);
            }
        if (externalKey)
            for (int i = 0; i < n; ++i)
            {
                b.hl[i] = key.leftAt (age - i);
                b.hr[i] = key.rightAt (age - i);
            }
        // Stepped before the work below, since several branches there leave by continue and would
        // otherwise repeat the same frames.
        age -= n;

        const int m = doubled ? 2 * n : n;
        // Without an external key the span equals drySpan and fromDry is true, so dl and dr have
        // been filled for this block. At the doubled rate these pointers are replaced by the
        // up-sampled lanes.
        const double* kl = externalKey ? b.hl : b.dl;
        const double* kr = externalKey ? b.hr : b.dr;
        if (doubled)
        {
            // The main up-samplers are filled even when an external key drives the detector, as
            // their history has to match the signal that continues after the restart. Their output
            // is then left unused.
            if (withDry && mono)
                upMainMono (b.dl, n);
            else if (withDry)
                upMainStereo (b.dl, b.dr, n);
            if (! externalKey)
            {
                // In mono kr points at stale data here; the branches below read it in stereo only.
                kl = b.xl;
                kr = b.xr;
            }
            else if (mono)
            {
                upKeyMono (b.hl, n);
                kl = b.kl;
            }
            else
            {
                upKeyStereo (b.hl, b.hr, n);
                kl = b.kl;
                kr = b.kr;
            }
        }
        // With the key filters left as they were, running the up-samplers was the whole task.
        if (! primeKeyFilters)
            continue;
        if (withDetector)
        {
            // kept as they come: the detector's priming runs them through its key path
            std::copy (kl, kl + m, b.primeLeft + primed);
            if (! mono)
                std::copy (kr, kr + m, b.primeRight + primed);
            primed += m;
            continue;
        }
        // a program changed soon after primes its detection from these keys too
        detector.holdKeys (kl, mono ? nullptr : kr, m);
        if (mono)
        {
            // b.g serves as scratch for the call, so the lane behind kl keeps the unfiltered key.
            std::copy (kl, kl + m, b.g);
            detector.primeKeyMonoBlock (b.g, m);
            continue;
        }
        // The stereo key filters are primed in mid/side form: 1.0 and 0.5 give a mid of 0.75 and a
        // side of 0.25, and their sum and difference give the channels back.
        for (int j = 0; j < m; ++j)
        {
            b.wl[j] = (kl[j] + kr[j]) * 0.5;
            b.wr[j] = (kl[j] - kr[j]) * 0.5;
        }
        detector.primeKeyMidSideBlock (b.wl, b.wr, m);
    }
    if (! withDetector || primed == 0)
        return;
    // the detector runs them over the next frames
    const int perFrame = doubled ? 2 : 1;
    detector.beginPrimingRuns();
    lagStereo = ! mono;
    // At the start the whole queue is history. The counts are in samples at the processing rate,
    // measured from the front of the queue.
    lagQueued = lagHistory = primed;
    // The first half of the history, rounded down to whole host frames: 4002 samples at two per
    // frame give 2001 and then 2000. While the runs are inside it, the bridge gain is not tracked.
    lagHeld = primed / 2 / perFrame * perFrame;
    lagPrimed = primed;
    lagFromGain = bridgeCompressorGain;
    // The backlog divided by catchUp, rounded up, plus one for the frame that arrives meanwhile.
    // With 1000 samples at two per frame and catchUp 256, 500 frames give 2, plus 1 is 3, so 6
    // samples per host frame if the limits allow it. The backlog then shrinks by 2 frames each
    // time and is gone after 250.
    lagStep = perFrame * std::clamp<int32_t> (1 + (primed / perFrame + catchUp - 1) / catchUp, lagRuns, lagRunsMost);
}

// Runs the detector faster than real time until its queue is empty. New keys join the end of the
// queue, a bounded amount is run from the front, and each host frame gets the gain and levels
// reached by its end. A null keyRight means mono.
bool CompressorEngine::catchUpDetector (const double* keyLeft, const double* keyRight, int n, double* gains)
{
    BlockBuffers& b = *blockBuffers;
    const bool stereo = keyRight != nullptr;
    const int perFrame = runsAtDoubledRate() ? 2 : 1;
    const int m = n * perFrame;
    const int32_t queued = lagQueued;
    std::copy (keyLeft, keyLeft + m, b.primeLeft + queued);
    if (stereo)
        std::copy (keyRight, keyRight + m, b.primeRight + queued);
    // the end of what has run by the end of frame i
    const auto end = [&] (int i) { return std::min<int32_t> (lagStep * (i + 1), queued + (i + 1) * perFrame); };
    // The end is capped by what has arrived by then. With lagStep 6, two samples per frame and 10
    // queued, frames 0, 1 and 2 end at 6, 12 and 16; the third would reach 18, but only 16 samples
    // exist, so from there the detector keeps pace.
    const int32_t total = end (n - 1);
    const LevelDetector::FrameLevels& levels = detector.levelsOfFrames();
    for (int32_t at = 0; at < total;)
    {
        const bool history = at < lagHistory;
        // Pieces are held to half of maxBlockSamples, rounded down to whole host frames so that
        // the per-frame levels stay aligned, and they stop at the history's end. A piece is
        // therefore either all history or all new keys.
        int32_t len = std::min<int32_t> (total - at, LevelDetector::maxBlockSamples / 2 / perFrame * perFrame);
        if (history)
            len = std::min (len, lagHistory - at);
        double* l = b.primeLeft + at;
        double* r = stereo ? b.primeRight + at : nullptr;
        if (history)
            detector.runPriming (quality, l, r, len, perFrame, b.lagGains + at);
        else if (stereo)
            detector.processBlockStereo (quality, b.lagGains + at, l, r, len, perFrame);
        else
            detector.processBlockMono (quality, b.lagGains + at, l, len, perFrame);
        const int32_t frame = at / perFrame, frames = len / perFrame;
        // The detector's level arrays start again at index 0 with each piece, so they are gathered
        // by frame before the next piece replaces them.
        std::copy (levels.peakPathGain, levels.peakPathGain + frames, b.lagPeakPath + frame);
        std::copy (levels.rmsPathGain, levels.rmsPathGain + frames, b.lagRmsPath + frame);
        std::copy (levels.peakLevel, levels.peakLevel + frames, b.lagPeakLevel + frame);
        std::copy (levels.rmsLevel, levels.rmsLevel + frames, b.lagRmsLevel + frame);
        at += len;
        // Settling happens once, exactly when the last history sample has run and before the first
        // new key goes through the normal path.
        if (history && at == lagHistory)
            detector.settlePrimingRuns (stereo);
    }
    for (int i = 0; i < n; ++i)
    {
        // A host frame takes the last frame that has run by its end: e = 12 at two samples per
        // frame gives f = 5 and the gains at 10 and 11. What ran in between shapes the detector's
        // state but is not heard.
        const int32_t e = end (i), f = e / perFrame - 1;
        for (int k = 0; k < perFrame; ++k)
            gains[i * perFrame + k] = b.lagGains[e - perFrame + k];
        detector.holdFrameLevels (i, { b.lagPeakPath[f], b.lagRmsPath[f], b.lagPeakLevel[f], b.lagRmsLevel[f] });
        // Frames that end inside the held part are counted, and the output stages start tracking
        // the bridge gain after them.
        if (e <= lagHeld)
            heldFrames = i + 1;
    }
    lagBlockQueued = queued;
    lagBlockFrames = n;
    // Both marks are offsets from the front of the queue, so they move with it by what has run and
    // stop at 0.
    lagHistory = std::max<int32_t> (0, lagHistory - total);
    lagHeld = std::max<int32_t> (0, lagHeld - total);
    lagQueued = queued + m - total;
    // Moves the unrun rest to the front. The ranges may overlap, which a forward copy allows
    // because the destination lies before the source. lagQueued has to hold the new length by now.
    std::copy (b.primeLeft + total, b.primeLeft + total + lagQueued, b.primeLeft);
    if (stereo)
        std::copy (b.primeRight + total, b.primeRight + total + lagQueued, b.primeRight);
    return true;
}

// Runs the whole remaining queue at once, without the per-frame limit, so that the detector's
// state is current. The gains go to b.g and are dropped, and no frame levels are held.
void CompressorEngine::finishCatchUp()
{
    BlockBuffers& b = *blockBuffers;
    const int perFrame = runsAtDoubledRate() ? 2 : 1;
    for (int32_t at = 0; at < lagQueued;)
    {
        const bool history = at < lagHistory;
        int32_t len = std::min<int32_t> (lagQueued - at, LevelDetector::maxBlockSamples / 2 / perFrame * perFrame);
        if (history)
            len = std::min (len, lagHistory - at);
        double* l = b.primeLeft + at;
        // The layout comes from lagStereo, set when the queue was filled, because in mono
        // primeRight holds nothing that belongs to this queue.
        double* r = lagStereo ? b.primeRight + at : nullptr;
        if (history)
            detector.runPriming (quality, l, r, len, perFrame, b.g);
        else if (lagStereo)
            detector.processBlockStereo (quality, b.g, l, r, len, perFrame);
        else
            detector.processBlockMono (quality, b.g, l, len, perFrame);
        at += len;
        if (history && at == lagHistory)
            detector.settlePrimingRuns (lagStereo);
    }
    lagQueued = lagHistory = lagHeld = 0;
}

// Processes left and right in place. The key pointers are read only with an external key and may
// otherwise be null; n = 0 does nothing beyond setting lanesPlayChannels.
void CompressorEngine::processBlockStereo (double* left,
                                           double* right,
                                           const double* keyLeft,
                                           const double* keyRight,
                                           int n)
{
    VNX_CHECK (n >= 0 && n <= maxBlockFrames, "a block holds 0 to maxBlockFrames frames");
    lanesPlayChannels = true;
    // a quality switch restarts the chain between two frames: the block is split there
    while (n > 0)
    {
        // framesBeforeRestart must give at least 1 here, or n would not shrink and the loop would
        // not end. finishFrames follows each segment, so a restart falls between this segment and
        // the next.
        const int k = std::min (n, framesBeforeRestart());
        stereoSegment (left, right, keyLeft, keyRight, k);
        finishFrames (k);
        left += k;
        right += k;
        // Without an external key the pointers are not advanced, as they need not point at
        // anything.
        if (externalKey)
        {
            keyLeft += k;
            keyRight += k;
        }
        n -= k;
    }
}

// One stretch without a restart: prime, store the input, up-sample, detect, form the gain-change
// signal, bring it down to the host rate and mix it with the delayed dry signal.
void CompressorEngine::stereoSegment (double* left, double* right, const double* keyLeft, const double* keyRight, int n)
{
    // Priming comes before the push: the history must end just before this segment, whose frames
    // go through the same up-samplers right afterwards.
    primeIfRestarted (false);
    BlockBuffers& b = *blockBuffers;
    // The input is stored now because left and right are overwritten by the output at the end.
    transition.push (left, right, n, switching());
    if (externalKey)
        for (int i = 0; i < n; ++i)
            transition.pushKey (keyLeft[i], keyRight[i]);
    const bool doubled = runsAtDoubledRate();
    const bool eco = quality == 0;
    const bool lookahead = quality != 3;
    const int m = doubled ? 2 * n : n;

    // main and key at the processing rate
    if (doubled)
    {
        upMainStereo (left, right, n);
        if (! externalKey)
        {
            // The key is a copy, so that the detector has lanes of its own while xl and xr keep
            // the signal its gains are applied to.
            std::copy (b.xl, b.xl + m, b.kl);
            std::copy (b.xr, b.xr + m, b.kr);
        }
        else
        {
            upKeyStereo (keyLeft, keyRight, n);
        }
    }
    else
    {
        std::copy (left, left + n, b.xl);
        std::copy (right, right + n, b.xr);
        std::copy (externalKey ? keyLeft : left, (externalKey ? keyLeft : left) + n, b.kl);
        std::copy (externalKey ? keyRight : right, (externalKey ? keyRight : right) + n, b.kr);
    }

    // the detector, from the stereo key path on
    if (! detectLagging (b.kl, b.kr, n, b.g))
        detector.processBlockStereo (quality, b.g, b.kl, b.kr, m, doubled ? 2 : 1);

    // lookahead and the gain-change signal
    if (doubled)
    {
        for (int j = 0; j < m; ++j)
        {
            double a = b.xl[j], c = b.xr[j];
            if (lookahead)
                lookaheadRing.step (a, c);
            // This is the change the gain makes, not the compressed signal: g = 0.5 and a = 0.8
            // give -0.4. At g = 1 it is exactly 0, which lets the down-samplers skip their sums.
            // Written as (g - 1) * a it would round differently.
            b.wl[j] = b.g[j] * a - a;
            b.wr[j] = b.g[j] * c - c;
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            double a = b.xl[i], c = b.xr[i];
            double dl = a, dr = c;
            if (lookahead)
            {
                // The ring is stepped twice per host frame, first for the wet path and then for
                // the dry one, which makes as many steps as at the doubled rate. Both calls are
                // needed in this order for the two signals to come out together.
                lookaheadRing.step (a, c);
                lookaheadRing.step (dl, dr);
            }
            b.wl[i] = b.g[i] * a - a;
            b.wr[i] = b.g[i] * c - c;
            b.dl[i] = dl;
            b.dr[i] = dr;
        }
    }
    if (fdrActive || glide.moving())
    {
        // The inputs are kept before runFdrAt, which gets pointers to wl and wr and can change
        // them in place.
        keepFdrInputs (b.wl, b.wr, m);
        // At the doubled rate two samples share one frame of the controls: j = 6 and j = 7 both
        // belong to frame 3.
        for (int j = 0; j < m; ++j)
            runFdrAt (&b.wl[j], &b.wr[j], b.g[j], doubled ? j >> 1 : j);
    }

    // back to the host rate; the dry signal through the latency ring
    const double* wl = b.wl;
    const double* wr = b.wr;
    if (doubled)
    {
        if (eco)
        {
            for (int i = 0; i < n; ++i)
            {
                // The channels have separate runs here, so a silent side can skip its sum while
                // the other is computed.
                countZeros (ecoDownLeftZeroRun, b.wl[2 * i] == 0.0 && b.wl[2 * i + 1] == 0.0);
                countZeros (ecoDownRightZeroRun, b.wr[2 * i] == 0.0 && b.wr[2 * i + 1] == 0.0);
                const bool zeroLeft = ecoDownLeftZeroRun > ecoZeroWindow;
                const bool zeroRight = ecoDownRightZeroRun > ecoZeroWindow;
                // Begin and end run for a silent channel as well, with a sum of 0, so that its
                // history and centre delay keep moving. Skipping them would shift that channel in
                // time when sound returns.
                const float* hl = ecoMainDownLeft.downBegin (b.wl[2 * i]);
                const float* hr = ecoMainDownRight.downBegin (b.wr[2 * i]);
                const uint32_t taps = ecoMainDownLeft.tapCount;
                float f[2] = { 0.0f, 0.0f };
                if (! zeroLeft && ! zeroRight)
                    kernels->dotFloatPair (ecoMainDownLeft.taps.data(), hl, hr, taps, f);
                else if (! zeroLeft)
                    f[0] = kernels->dotFloat (ecoMainDownLeft.taps.data(), hl, taps);
                else if (! zeroRight)
                    f[1] = kernels->dotFloat (ecoMainDownRight.taps.data(), hr, taps);
                b.hl[i] = ecoMainDownLeft.downEnd (f[0], b.wl[2 * i + 1]);
                b.hr[i] = ecoMainDownRight.downEnd (f[1], b.wr[2 * i + 1]);
            }
        }
        else
        {
            downBlock (mainDown,
                       mainDownCentre,
                       *kernels,
                       b.wl,
                       b.wr,
                       n,
                       b.hl,
                       b.hr,
                       mainDownZeroRun,
                       zeroWindow,
                       zeroRunFull);
        }
        // The dry signal did not pass through the resamplers, so latencyRing delays it to line up
        // with the change signal. left and right still hold the input at this point.
        for (int i = 0; i < n; ++i)
        {
            double dl = left[i], dr = right[i];
            latencyRing.step (dl, dr);
            b.dl[i] = dl;
            b.dr[i] = dr;
        }
        wl = b.hl;
        wr = b.hr;
    }

    outputStereoBlock (b.dl, b.dr, wl, wr, left, right, n);
}

// The mix of a block while the controls glide.
VNX_NOINLINE void CompressorEngine::mixGliding (const double* dl,
                                                const double* dr,
                                                const double* wl,
                                                const double* wr,
                                                double* ml,
                                                double* mr,
                                                int n)
{
    for (int i = 0; i < n; ++i)
    {
        const auto v = glideFrame (i);
        // The wet signal is the delayed dry plus the gain change: 0.8 with a change of -0.4 gives
        // 0.4. With no change it equals the dry signal.
        ml[i] = outputRule::mix<false> (v, dl[i] + wl[i], dl[i]);
        mr[i] = outputRule::mix<false> (v, dr[i] + wr[i], dr[i]);
    }
}

// The output of a block while a ramp or a glide moves: the output rule frame by frame.
VNX_NOINLINE void CompressorEngine::outputMovingBlock (const double* dl,
                                                       const double* dr,
                                                       const double* wl,
                                                       const double* wr,
                                                       double* left,
                                                       double* right,
                                                       int n,
                                                       bool gliding)
{
    BlockBuffers& b = *blockBuffers;
    const double* ml = b.ml;
    const double* mr = b.mr;
    const int perFrame = runsAtDoubledRate() ? 2 : 1;
    for (int i = 0; i < n; ++i)
    {
        // mixGliding has already asked for the same frames, so glideFrame has to depend on the
        // index and not on how often it was called; otherwise mix and output would use different
        // control positions.
        const OutputFrame v = gliding ? glideFrame (i) : restingFrame();
        const double oL = outputRule::processed<false> (v, ml[i], wl[i]);
        const double oR = outputRule::processed<false> (v, mr[i], wr[i]);
        double dL = dl[i], dR = dr[i], bL = 0.0, bR = 0.0;
        // frameGain reads the gains of this host frame, two at the doubled rate and one otherwise.
        // Frames below heldFrames are left out because their gains come from the early part of the
        // priming.
        if (switching() && i >= heldFrames)
            trackBridgeGain (frameGain (b.g + i * perFrame, perFrame), i);
        // stepRamps advances the ramps, so it runs once per frame and in order; n - 1 - i is the
        // number of frames that follow in this block.
        const FrameRamps r = stepRamps (v, gliding, i, n - 1 - i, dL, dR, bL, bR);
        left[i] = outputRule::output (oL, dL, bL, r);
        right[i] = outputRule::output (oR, dR, bR, r);
    }
}

// outputStereo over a block, in passes: mix and output, the four loudness filters, then the FDR
// level followers and the meters frame by frame.
void CompressorEngine::outputStereoBlock (const double* dl,
                                          const double* dr,
                                          const double* wl,
                                          const double* wr,
                                          double* left,
                                          double* right,
                                          int n)
{
    BlockBuffers& b = *blockBuffers;
    double* ml = b.ml;
    double* mr = b.mr;
    // Read once, so that the mix pass and the output pass agree on whether the controls move
    // during this block.
    const bool gliding = glide.moving();
    const OutputFrame resting = restingFrame();
    if (gliding)
        mixGliding (dl, dr, wl, wr, ml, mr, n);
    else
    {
        // the rule's specialisations for the Dry Mix and the Dry Wet mode
        const auto mixAll = [&] (const OutputFrame& v)
        {
            for (int i = 0; i < n; ++i)
            {
                ml[i] = outputRule::mix<false> (v, dl[i] + wl[i], dl[i]);
                mr[i] = outputRule::mix<false> (v, dr[i] + wr[i], dr[i]);
            }
        };
        OutputFrame v = resting;
        if (v.wetMode == 0.0)
        {
            // Assigning the value it already holds gives the inlined loop a constant in place of a
            // loaded field. The same holds for the assignments of 1.0 and for delta below.
            v.wetMode = 0.0;
            mixAll (v);
        }
        else
        {
            v.wetMode = 1.0;
            mixAll (v);
        }
    }

    // A single moving ramp, a glide or a switch in progress sends the whole block through the
    // frame-by-frame path, since the shares could differ from frame to frame.
    if (gliding || ! bypassRamp.resting (bypass) || ! hostRamp.resting (hostBypass) || switching())
        outputMovingBlock (dl, dr, wl, wr, left, right, n, gliding);
    else
    {
        // controls and ramps at rest: the output rule's specialisations for each share at 0 or 1
        const auto rest = [&] (const OutputFrame& v, const FrameRamps& r)
        {
            for (int i = 0; i < n; ++i)
            {
                left[i] = outputRule::output (outputRule::processed<false> (v, ml[i], wl[i]), dl[i], 0.0, r);
                right[i] = outputRule::output (outputRule::processed<false> (v, mr[i], wr[i]), dr[i], 0.0, r);
            }
        };
        OutputFrame v = resting;
        FrameRamps r;
        r.heldGain = bypassedGain;
        // Host bypass takes precedence over bypass, and bypass over delta. One share is set to 1
        // and the other keeps its default.
        if (hostBypass)
        {
            r.hostShare = 1.0;
            rest (v, r);
        }
        else if (bypass)
        {
            r.bypassShare = 1.0;
            rest (v, r);
        }
        else if (delta)
        {
            v.delta = 1.0;
            rest (v, r);
        }
        else
        {
            v.delta = 0.0;
            rest (v, r);
        }
    }

    // The filters read dl, dr, ml and mr and not the output, so bypass and delta do not alter what
    // they measure.
    loudnessBlock (dl, dr, ml, mr, n);

    const auto& levels = detector.levelsOfFrames();
    for (int i = 0; i < n; ++i)
    {
        if (fdrActive)
        {
            double dryA = std::abs (dl[i]), dryB = std::abs (dr[i]);
            double wetA = std::abs (dl[i] + wl[i]), wetB = std::abs (dr[i] + wr[i]);
            // The followers run on the absolute values and replace them with levels, which the
            // averages below use.
            fdrDryLevelStereo.process (dryA, dryB);
            fdrWetLevelStereo.process (wetA, wetB);
            const double dryLevel = (dryA + dryB) * 0.5, wetLevel = (wetA + wetB) * 0.5;
            // The ratio is updated when both levels pass the gate and otherwise keeps its last
            // value, so near silence neither divides by a tiny level nor moves it. A dry level of
            // 0.4 and a wet one of 0.2 give 0.5.
            if (dryLevel > fdrLevelGate && wetLevel > fdrLevelGate)
                fdrGainRatio = wetLevel / dryLevel;
        }
        updateMeters (levels.peakPathGain[i], levels.rmsPathGain[i], levels.peakLevel[i], levels.rmsLevel[i]);
    }
}

// The four loudness filters (dry and mixed, left and right) over a block: the dry pair and the
// mixed pair as SSE2 lanes, their four stages as a wavefront; each lane's arithmetic is that of
// LoudnessWeightingFilter::process.
void CompressorEngine::loudnessBlock (const double* dl, const double* dr, const double* ml, const double* mr, int n)
{
    LoudnessWeightingFilter* filters[2][2] = { { &dryLoudnessLeft, &dryLoudnessRight },
                                               { &wetLoudnessLeft, &wetLoudnessRight } };
    // stage k runs section order[k]: 2, 3, 1 (on the square, then the root), 0
    constexpr int order[4] = { 2, 3, 1, 0 };
    __m128d b0[2][4], b1[2][4], b2[2][4], a1[2][4], a2[2][4], x1[2][4], x2[2][4], y1[2][4], y2[2][4];
    for (int p = 0; p < 2; ++p)
        for (int k = 0; k < 4; ++k)
        {
            const BiquadSection& u = filters[p][0]->sections[order[k]];
            const BiquadSection& v = filters[p][1]->sections[order[k]];
            // _mm_set_pd takes the high lane first, so the left channel ends up in the low lane
            // and the right one in the high lane, matching the interleaving of buf.
            b0[p][k] = _mm_set_pd (v.b0, u.b0);
            b1[p][k] = _mm_set_pd (v.b1, u.b1);
            b2[p][k] = _mm_set_pd (v.b2, u.b2);
            a1[p][k] = _mm_set_pd (v.a1, u.a1);
            a2[p][k] = _mm_set_pd (v.a2, u.a2);
            x1[p][k] = _mm_set_pd (v.x1, u.x1);
            x2[p][k] = _mm_set_pd (v.x2, u.x2);
            y1[p][k] = _mm_set_pd (v.y1, u.y1);
            y2[p][k] = _mm_set_pd (v.y2, u.y2);
        }

    // _mm_load_pd and _mm_store_pd need the 16-byte alignment, and the size relies on n being at
    // most maxBlockFrames.
    alignas (16) double buf[2][2 * maxBlockFrames];
    for (int i = 0; i < n; ++i)
    {
        buf[0][2 * i] = dl[i];
        buf[0][2 * i + 1] = dr[i];
        buf[1][2 * i] = ml[i];
        buf[1][2 * i + 1] = mr[i];
    }
    const __m128d zero = _mm_setzero_pd();
    // At step t stage k works on frame t - k: at t = 5, stage 0 has frame 5, stage 1 frame 4,
    // stage 2 frame 3 and stage 3 frame 2. The stages of one step touch different frames, so they
    // do not wait for each other. The three extra steps let the last frame reach stage 3.
    for (int t = 0; t < n + 3; ++t)
    {
#pragma GCC unroll 4
        for (int k = 3; k >= 0; --k)
        {
            const int i = t - k;
            if (i < 0 || i >= n)
                continue;
#pragma GCC unroll 2
            for (int p = 0; p < 2; ++p)
            {
                __m128d x = _mm_load_pd (buf[p] + 2 * i);
                if (k == 2)
                    x = _mm_mul_pd (x, x);
                // The feedback terms are added, so a1 and a2 carry their sign already. The sum is
                // built in a fixed order because another grouping would round differently.
                __m128d y = _mm_add_pd (
                    _mm_add_pd (_mm_add_pd (_mm_add_pd (_mm_mul_pd (b0[p][k], x), _mm_mul_pd (b1[p][k], x1[p][k])),
                                            _mm_mul_pd (b2[p][k], x2[p][k])),
                                _mm_mul_pd (a1[p][k], y1[p][k])),
                    _mm_mul_pd (a2[p][k], y2[p][k]));
                // The older state is written first, or x2 and y2 would receive the new values. For
                // stage 2, x1 holds the squared input and y1 the power before its root, so the
                // feedback works on power.
                x2[p][k] = x1[p][k];
                x1[p][k] = x;
                y2[p][k] = y1[p][k];
                y1[p][k] = y;
                if (k == 2)
                    y = _mm_and_pd (_mm_cmpgt_pd (y, zero), _mm_sqrt_pd (y)); // the root of a positive power, else 0
                _mm_store_pd (buf[p] + 2 * i, y);
            }
        }
    }
    // The registers go back into the filter objects, low lane to the left channel, so that the
    // next block continues from this state. The coefficients were not changed and need no store.
    for (int p = 0; p < 2; ++p)
        for (int k = 0; k < 4; ++k)
        {
            alignas (16) double v[2];
            BiquadSection& u = filters[p][0]->sections[order[k]];
            BiquadSection& w = filters[p][1]->sections[order[k]];
            _mm_store_pd (v, x1[p][k]), u.x1 = v[0], w.x1 = v[1];
            _mm_store_pd (v, x2[p][k]), u.x2 = v[0], w.x2 = v[1];
            _mm_store_pd (v, y1[p][k]), u.y1 = v[0], w.y1 = v[1];
            _mm_store_pd (v, y2[p][k]), u.y2 = v[0], w.y2 = v[1];
        }

    // During bypass the filters have still run, so their states are current when it ends, but
    // loudnessRatio keeps its last value.
    if (bypass)
        return;
    // Searching backwards finds the value that a forward loop would have left behind: if frames 0
    // and 1 pass the gate and frame 2 does not, the ratio of frame 1 stands. It saves the
    // divisions of the earlier frames.
    for (int i = n - 1; i >= 0; --i)
    {
        const double dryLoudness = buf[0][2 * i] + buf[0][2 * i + 1];
        const double wetLoudness = buf[1][2 * i] + buf[1][2 * i + 1];
        if (dryLoudness > loudnessGate && wetLoudness > loudnessGate)
        {
            loudnessRatio = wetLoudness / dryLoudness; // the last frame that passes the gate
            break;
        }
    }
}

// Processes sample in place, while companion is a second lane that gets the same delay and output
// ramps. With chainCompanion set, each frame's companion input is the previous frame's companion
// output, starting from companion[0]. keyOther may be null.
void CompressorEngine::processBlockMono (double* sample,
                                         double* companion,
                                         const double* key,
                                         int n,
                                         bool chainCompanion,
                                         const double* keyOther)
{
    VNX_CHECK (n >= 0 && n <= maxBlockFrames, "a block holds 0 to maxBlockFrames frames");
    lanesPlayChannels = ! chainCompanion;
    // a quality switch restarts the chain between two frames: the block is split there
    while (n > 0)
    {
        const int k = std::min (n, framesBeforeRestart());
        monoSegment (sample, companion, key, keyOther, k, chainCompanion);
        finishFrames (k);
        sample += k;
        // The companion is advanced in any case, so it has to be a valid lane of n values even
        // when it is chained.
        companion += k;
        if (externalKey)
        {
            key += k;
            if (keyOther != nullptr)
                keyOther += k;
        }
        n -= k;
        // Carries the chain across the split: the next segment reads its start from companion[0],
        // which gets the last value written by this one. The test of n keeps this from writing
        // past the lane after the final segment.
        if (chainCompanion && n > 0)
            companion[0] = companion[-1];
    }
}

// The mono form of stereoSegment. The main history is pushed frame by frame in the output loops,
// because a chained companion value is known only once the previous frame is done.
void CompressorEngine::monoSegment (double* sample,
                                    double* companion,
                                    const double* key,
                                    const double* keyOther,
                                    int n,
                                    bool chainCompanion)
{
    primeIfRestarted (true);
    BlockBuffers& b = *blockBuffers;
    // With no second key the one key fills both lanes of the history, so a later stereo priming
    // finds a signal on each side.
    if (externalKey)
        for (int i = 0; i < n; ++i)
            transition.pushKey (key[i], keyOther != nullptr ? keyOther[i] : key[i]);
    const bool doubled = runsAtDoubledRate();
    const bool eco = quality == 0;
    const bool lookahead = quality != 3;
    const int m = doubled ? 2 * n : n;

    if (doubled)
    {
        upMainMono (sample, n);
        if (! externalKey)
            std::copy (b.xl, b.xl + m, b.kl);
        else
            upKeyMono (key, n);
    }
    else
    {
        std::copy (sample, sample + n, b.xl);
        std::copy (externalKey ? key : sample, (externalKey ? key : sample) + n, b.kl);
    }

    if (! detectLagging (b.kl, nullptr, n, b.g))
        detector.processBlockMono (quality, b.g, b.kl, m, doubled ? 2 : 1);

    const auto& levels = detector.levelsOfFrames();
    const bool bridging = switching(); // a switch starts only between segments
    // Read before the loops write to companion. In the unchained case the value is not used.
    double carried = companion[0];
    if (doubled)
    {
        for (int j = 0; j < m; ++j)
        {
            double a = b.xl[j], zero = 0.0;
            // The ring has two lanes, so the unused one is fed zeros.
            lookaheadRing.step (a, zero);
            b.wl[j] = b.g[j] * a - a;
        }
        if (fdrActive || glide.moving())
        {
            keepFdrInputs (b.wl, nullptr, m);
            for (int j = 0; j < m; ++j)
                runFdrMonoAt (b.wl[j], b.g[j], j >> 1);
        }
        for (int i = 0; i < n; ++i)
        {
            // The run is counted before the sum is taken, and quality decides which counter moves.
            // As in stereo, the comparison is > for single precision and >= for double.
            const bool zero = b.wl[2 * i] == 0.0 && b.wl[2 * i + 1] == 0.0;
            if (eco)
            {
                countZeros (ecoDownLeftZeroRun, zero);
                b.hl[i] = ecoMainDownLeft.down (
                    b.wl[2 * i], b.wl[2 * i + 1], ecoDownLeftZeroRun > ecoZeroWindow, kernels->dotFloat);
            }
            else
            {
                countZeros (monoDownZeroRun, zero);
                b.hl[i] = monoMainDown.down (
                    monoMainDownCentre, b.wl[2 * i], b.wl[2 * i + 1], monoDownZeroRun >= zeroWindow, kernels->dot);
            }
        }
        for (int i = 0; i < n; ++i)
        {
            double d = sample[i];
            double c = chainCompanion ? carried : companion[i];
            // The undelayed pair is stored first, since latencyRing replaces d and c with their
            // delayed values in the next line.
            transition.push (d, c, bridging);
            latencyRing.step (d, c);
            if (bridging && i >= heldFrames)
                trackBridgeGain (frameGain (b.g + 2 * i, 2), i);
            outputMono (d, b.hl[i], &sample[i], &c, i);
            updateMeters (levels.peakPathGain[i], levels.rmsPathGain[i], levels.peakLevel[i], levels.rmsLevel[i]);
            // c now holds the companion's output; it is stored and, when chained, becomes the
            // input of the next frame.
            companion[i] = carried = c;
        }
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const double x = b.xl[i], g = b.g[i];
        double c = chainCompanion ? carried : companion[i];
        transition.push (x, c, bridging);
        double w, d;
        if (lookahead)
        {
            // The wet step comes first with zero in the second lane, then the dry step carries the
            // companion along. The two lines of steps take turns in one ring, so a missing or
            // swapped step would mix them up.
            double a = x, zero = 0.0;
            lookaheadRing.step (a, zero);
            w = g * a - a;
            d = x;
            lookaheadRing.step (d, c);
        }
        else
        {
            // Without lookahead neither path is delayed, so the dry sample and the companion pass
            // straight on.
            w = g * x - x;
            d = x;
        }
        // This follows the forming of w and precedes the mix, as in the block form above, but here
        // it goes sample by sample because the whole chain runs in this one loop.
        if (fdrActive || glide.moving())
            applyFdrMonoAt (w, g, i);
        if (bridging && i >= heldFrames)
            trackBridgeGain (g, i);
        outputMono (d, w, &sample[i], &c, i);
        updateMeters (levels.peakPathGain[i], levels.rmsPathGain[i], levels.peakLevel[i], levels.rmsLevel[i]);
        companion[i] = carried = c;
    }
}

} // namespace vnx::engine
