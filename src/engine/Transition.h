#pragma once

#include "engine/BridgeLevel.h"
#include "engine/ChannelRoutes.h"
#include "engine/LinearRamp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

namespace vnx::engine
{

// The host-rate input of the last Size frames (a power of two), both lanes: the dry signal at any
// latency while a transition changes it, or the external key.
template <int32_t Size>
struct LaneHistory
{
    static constexpr int32_t size = Size;
    static_assert ((Size & (Size - 1)) == 0, "a power of two");
    std::array<double, size> left {}, right {};
    int32_t newest = 0;
    int64_t pushed = 0; // frames pushed since the last clear

    void clear()
    {
        left.fill (0.0);
        right.fill (0.0);
        newest = 0;
        pushed = 0;
    }
    inline void push (double a, double b)
    {
        newest = (newest + 1) & (size - 1);
        left[(size_t) newest] = a;
        right[(size_t) newest] = b;
        ++pushed;
    }
    // n frames at once, as n push() calls leave them.
    void push (const double* a, const double* b, int n)
    {
        for (int done = 0; done < n;)
        {
            const int32_t at = (newest + 1) & (size - 1);
            const int32_t k = std::min<int32_t> (n - done, size - at);
            std::copy (a + done, a + done + k, left.begin() + at);
            std::copy (b + done, b + done + k, right.begin() + at);
            newest = at + k - 1;
            done += k;
        }
        pushed += n;
    }
    // The frame pushed age pushes before the newest one.
    inline double leftAt (int32_t age) const { return left[(size_t) ((newest - age) & (size - 1))]; }
    inline double rightAt (int32_t age) const { return right[(size_t) ((newest - age) & (size - 1))]; }
    // Every pair (a, b) becomes (aa a + ab b, ba a + bb b).
    void remap (double aa, double ab, double ba, double bb)
    {
        for (size_t i = 0; i < (size_t) size; ++i)
        {
            const double a = left[i], b = right[i];
            left[i] = aa * a + ab * b;
            right[i] = ba * a + bb * b;
        }
    }
};

// The dry signal's: long enough for a new routing's detection to settle on it (21 ms at 192 kHz).
using DryHistory = LaneHistory<4096>;
// The frames of the dry signal a bridge plays: above the longest latency plus a block.
constexpr int32_t bridgeFrames = 1024;
// The external key's: about 21 ms at 192 kHz, for priming the detector after a restart.
using KeyHistory = LaneHistory<4096>;
static_assert (KeyHistory::size >= DryHistory::size, "the key primes over the dry signal's span");

// A restart of the engine's chain under a crossfade, for a quality switch and for a new routing of
// its lanes alike. The output fades to a bridge (the dry signal at the output stage's gain), the
// chain restarts between two frames once the output rests there, fills under the bridge, and the
// output fades back; meanwhile the dry signal crossfades from the old latency to the new one. The
// transition owns the history the bridge plays and the restart primes from (the dry signal, its
// part in the frequency-dependent ratio's band and the external key, kept and turned into new
// lanes as one), owns the routing of the lanes, and decides what a request, a cancel or a new
// target does in each phase; the engine runs the restart itself when restartDue().
struct Transition
{
    enum class Phase
    {
        idle, // nothing under way
        toBridge, // a restart is asked: the output fades to the bridge, the restart runs there
        warmUp, // restarted: the chain fills while the bridge plays
        toOutput, // the output fades back from the bridge (after a warm-up or a cancel)
    };

    // One frame's shares: the bridge's in the output, the new delay's in the dry signal, the
    // companion's in the bridge; the dry signal plays from delay `from` to delay `to`.
    struct Frame
    {
        double bridgeShare = 0.0, delayShare = 0.0, companionShare = 0.0;
        double bandShare = 1.0; // the new band's, while the bridge crossfades from a departing one
        int32_t from = 0, to = 0;
        double moveGain[2] = { 1.0, 1.0 }; // each lane's, while the dry signal moves (see weighMove)
    };
    // The frequency-dependent ratio's state as the bridge plays it.
    using BandGains = FdrShapes;
    // Departing bands the bridge can fade from at once: a band changed while the bridge still
    // fades from others joins them.
    static constexpr int32_t departingSize = 3;

    // ---- the history of the last frames
    static constexpr int32_t historySize = DryHistory::size;
    static constexpr int32_t keyHistorySize = KeyHistory::size;
    // A frame of the lanes; while bridging (a transition under way when its run of frames began)
    // its part in the band too.
    inline void push (double a, double b, bool bridging)
    {
        history.push (a, b);
        if (bridging)
        {
            band.push (a, b);
            if (bandFading())
                for (int32_t k = 0; k < departingCount; ++k)
                    departingBands[(size_t) k].push (a, b);
        }
    }
    // n frames of the lanes at once.
    void push (const double* a, const double* b, int n, bool bridging)
    {
        history.push (a, b, n);
        if (bridging)
        {
            for (int i = 0; i < n; ++i)
                band.push (a[i], b[i]);
            if (bandFading())
                for (int32_t k = 0; k < departingCount; ++k)
                    for (int i = 0; i < n; ++i)
                        departingBands[(size_t) k].push (a[i], b[i]);
        }
    }
    // A frame of the external key's lanes as the key path is handed them.
    inline void pushKey (double a, double b) { key.push (a, b); }
    const DryHistory& dryHistory() const { return history; }
    const KeyHistory& keyHistory() const { return key; }
    // The dry signal's part in the band, as the history gives it, while a bridge may play.
    const BridgeBand<bridgeFrames>& bandHistory() const { return band; }
    // Counts the times the band part's frames were filtered or mapped anew.
    uint32_t bandHistoryRuns() const { return bandRuns; }
    // Every pair (a, b) of the dry signal and its band part becomes (aa a + ab b, ba a + bb b).
    void remapHistory (double aa, double ab, double ba, double bb)
    {
        history.remap (aa, ab, ba, bb);
        move.last = -1;
        band.remap (aa, ab, ba, bb);
        ++bandRuns;
        if (bandFading())
            for (int32_t k = 0; k < departingCount; ++k)
                departingBands[(size_t) k].remap (aa, ab, ba, bb);
    }
    // The band at a rate as designed at another (see BridgeBand). While a bridge plays no band part
    // (`silent`), the new band is filtered over the whole history, so that the part it plays once
    // the ratio comes on is the new band's at every age.
    void designBand (int32_t type, double frequencyHz, double rate, double designRate, bool silent)
    {
        band.design (type, frequencyHz, rate, designRate);
        if (bandDeparted || (silent && active()))
        {
            band.restart (history);
            ++bandRuns;
        }
        bandDeparted = false;
    }
    // Before another band is designed while a bridge plays (the ratio was `departing` with the
    // band in force): the bridge crossfades from the old band's part at the old gains to the new
    // one's over a ramp; the new band is filtered over the whole history. During such a fade the
    // band in force joins the departing ones at its share then, and the fade starts again (the
    // lightest departing band is dropped when there is no room).
    void departBand (const BandGains& departing)
    {
        if (! active())
            return;
        const double s = bandShareNow();
        if (! bandFading())
            departingCount = 0;
        for (int32_t k = 0; k < departingCount; ++k)
            departingWeights[(size_t) k] *= 1.0 - s;
        if (departingCount == departingSize)
        {
            int32_t lightest = 0;
            for (int32_t k = 1; k < departingCount; ++k)
                if (departingWeights[(size_t) k] < departingWeights[(size_t) lightest])
                    lightest = k;
            const double kept = 1.0 - departingWeights[(size_t) lightest];
            for (int32_t k = lightest; k + 1 < departingCount; ++k)
            {
                departingBands[(size_t) k] = departingBands[(size_t) k + 1];
                departingGains[(size_t) k] = departingGains[(size_t) k + 1];
                departingWeights[(size_t) k] = departingWeights[(size_t) k + 1];
            }
            --departingCount;
            for (int32_t k = 0; k < departingCount; ++k)
                departingWeights[(size_t) k] /= kept;
        }
        departingBands[(size_t) departingCount] = band;
        departingGains[(size_t) departingCount] = departing;
        departingWeights[(size_t) departingCount] = s;
        ++departingCount;
        bandFade.resize (bridge.length);
        bandFade.settle (false);
        bandDeparted = true;
    }
    bool bandFading() const { return ! bandFade.resting (true); }
    // The new band's share where its fade stands; after easeBandFade (true) eased in and out, so
    // that the bridge's band part (whose gain may change far more than the output) turns no corner
    // where the fade starts or ends.
    double bandShareNow() const
    {
        if (! bandFading())
            return 1.0;
        const double x = (double) bandFade.position / (double) bandFade.length;
        return easedBand ? LinearRamp::eased (x) : x;
    }
    void easeBandFade (bool eased) { easedBand = eased; }
    int32_t departingBandCount() const { return departingCount; }
    // The k-th departing band's gains and its weight among the departing bands.
    const BandGains& departingBandGains (int32_t k) const { return departingGains[(size_t) k]; }
    double departingBandWeight (int32_t k) const { return departingWeights[(size_t) k]; }
    // A bridge's first frame: the band part of the history so far.
    void startBand()
    {
        band.restart (history);
        ++bandRuns;
        bandFade.settle (true);
    }
    // The band part of the dry pair of a frame, as dry() gives the pair.
    inline void bandPart (const Frame& f, int32_t age, double& a, double& b) const { partOf (band, f, age, a, b); }
    // The same of the departing band while the bridge crossfades from it.
    inline void departingBandPart (int32_t k, const Frame& f, int32_t age, double& a, double& b) const
    {
        partOf (departingBands[(size_t) k], f, age, a, b);
    }

    Phase phase() const { return current; }
    bool active() const { return current != Phase::idle; }
    // The quality a restart is heading for, or -1.
    int32_t nextQuality() const { return quality; }
    // A restart on the running quality is asked (for new signals).
    bool rerouting() const { return reroute; }
    bool restartAsked() const { return current == Phase::toBridge; }
    // The companion lane has a share in the bridge as it plays (it joined a restart for new signals).
    bool companionPlays() const
    {
        return (companionTrail > 0 || ! companion.resting (false)) && ! bridge.resting (false);
    }
    bool restartDue() const
    {
        return current == Phase::toBridge && bridge.resting (true) && delayFrom == delayTo
               && companion.resting (companionJoins) && ! qualityWaitsForRoute();
    }
    // A switch asked while the routing's fade runs and another routing waits for its end joins
    // that routing's restart rather than restart the chain on the old settings first; not out of a
    // quality without latency, whose dry signal must reach the new latency before the restart.
    bool qualityWaitsForRoute() const
    {
        return quality >= 0 && ! reroute && delayTo != 0 && routing.pending < 0 && routing.wanted != routing.running
               && (routing.fadingFrom >= 0 || routing.endedLastFrame);
    }
    // Frames before a due restart (a large number without a request).
    int framesBeforeRestart() const
    {
        if (current != Phase::toBridge)
            return std::numeric_limits<int>::max();
        if (qualityWaitsForRoute())
            return routing.fadingFrom >= 0 ? std::max (1, routing.fade.length - routing.fade.position) : 1;
        const int toBridge = bridge.length - bridge.position;
        const int toDelay = delayFrom != delayTo ? delay.length - delay.position : 0;
        const int toCompanion = companionJoins ? companion.length - companion.position : 0;
        return std::max (1, std::max (std::max (toBridge, toDelay), toCompanion));
    }
    int32_t rampFrames() const { return bridge.length; }
    // The output plays no share of the bridge yet (nor any longer).
    bool bridgeSilent() const { return bridge.resting (false); }
    // The share of the dry signal the bridge plays without delay.
    double undelayedShare() const
    {
        if (delayFrom == delayTo)
            return delayFrom == 0 ? 1.0 : 0.0;
        const double s = LinearRamp::eased ((double) delay.position / (double) delay.length);
        return delayTo == 0 ? s : delayFrom == 0 ? 1.0 - s : 0.0;
    }

    // ---- requests, between frames
    // Heads for quality q (the running one: the request is dropped and the ramp returns unless a
    // restart for new signals goes on). With companionTrails, a companion that joined a restart
    // for new signals that has run trails out of the bridge rather than rise with it again.
    void retarget (int32_t q, int32_t running, bool companionTrails = false)
    {
        if (current == Phase::idle)
        {
            companionJoins = false;
            companion.settle (false);
        }
        // once a restart for new signals has run, the companion's part in the bridge goes on down
        // as the fade back had it, however the bridge turns
        else if (companionTrails && ! reroute && routing.pending < 0 && companionJoins)
        {
            companionJoins = false;
            companion.settle (false);
            companionTrailFrom = bridge.position;
            companionTrail = bridge.position;
        }
        quality = q == running ? -1 : q;
        settle();
    }
    // A restart on the running quality for new signals; the bridge then plays the companion lane
    // at the main lane's gain too (joining over its own ramp when a switch is under way).
    void requestReroute()
    {
        // a trailing companion joins again from the share it plays
        if (companionTrail > 0)
        {
            const double trail = companionTrailShare() * bridge.length;
            companion.position = bridge.position > trail
                                     ? (int32_t) std::lround (companion.length * uneased (trail / bridge.position))
                                     : companion.length;
            companionTrail = 0;
        }
        if (current == Phase::idle)
            companion.settle (true);
        companionJoins = true;
        reroute = true;
        current = Phase::toBridge;
    }
    // Drops a restart on the running quality, and the routing waiting for it: the lanes keep the
    // running one until another is asked for.
    void cancelReroute()
    {
        reroute = false;
        if (routing.pending >= 0)
        {
            routing.wanted = routing.running;
            routing.pending = -1;
        }
        settle();
    }
    // Drops a switch to another quality (the running one is chosen anew).
    void dropQuality()
    {
        quality = -1;
        settle();
    }
    // The restart has run; the dry signal heads for the new latency, the chain fills under the
    // bridge for that latency plus a ramp. A routing that waited takes over the lanes: the history
    // turns into them (the key's by the side chain's channel count, see routes::keysOf), and the
    // output fades from the old routing's bridge to the new one's over a ramp.
    void restarted (int32_t latency, int32_t sidechainChannels = 2)
    {
        quality = -1;
        reroute = false;
        delayTo = latency;
        delayWaits = false;
        delay.settle (false);
        warmUpLeft = delayTo + bridge.length;
        current = Phase::warmUp;
        if (routing.pending >= 0)
            takeRoute (sidechainChannels);
    }

    // Out of a quality without latency: the dry signal heads for the new latency while the output
    // fades to the bridge, so that the move is done before the restart.
    void moveDelayAhead (int32_t latency)
    {
        if (current != Phase::toBridge || delayFrom != delayTo || latency == delayFrom)
            return;
        delayTo = latency;
        delay.settle (false);
        easeBridge = true;
    }

    // Right after the restart: the dry signal's move to the new latency waits for the fade back
    // from the bridge (a move under way goes on).
    void delayAfterWarmUp() { delayWaits = current == Phase::warmUp && delayFrom != delayTo && delay.position == 0; }

    // A request for the latency the dry signal is moving away from: the move turns back from where
    // it stands (one not yet begun is dropped), so that the restart waits only for its way back.
    void turnDelayBack (int32_t latency)
    {
        if (delayFrom == delayTo || latency != delayFrom)
            return;
        delayWaits = false;
        if (delay.position == 0)
        {
            delayTo = delayFrom;
            return;
        }
        std::swap (delayFrom, delayTo);
        delay.position = delay.length - delay.position;
    }

    // ---- preparation
    void resize (int32_t frames, int32_t latency)
    {
        bridge.resize (frames);
        delay.resize (frames);
        companion.resize (frames);
        if (current == Phase::idle)
            delayFrom = delayTo = latency;
    }
    // Nothing under way; the next change lands at once (startsAtOnce()) until a frame runs.
    void reset (int32_t latency)
    {
        quality = -1;
        reroute = false;
        companionJoins = false;
        companion.settle (false);
        companionTrail = 0;
        warmUpLeft = 0;
        bridge.settle (false);
        delay.settle (false);
        easeBridge = false;
        delayFrom = delayTo = latency;
        history.clear();
        move.last = -1;
        key.clear();
        bandFade.settle (true);
        fresh = true;
        current = Phase::idle;
        routing.running = routing.wanted;
        routing.pending = routing.fadingFrom = -1;
        routing.endedLastFrame = false;
        dropped = -1;
    }
    bool startsAtOnce() const { return fresh; }
    // After k frames: the routing's fade moves on.
    void framesRan (int32_t k)
    {
        fresh = false;
        if (routing.fadingFrom >= 0)
        {
            routing.endedLastFrame = routing.fade.position + k == routing.fade.length;
            routing.fade.position = std::min (routing.fade.position + k, routing.fade.length);
            if (routing.fade.position == routing.fade.length)
                routing.fadingFrom = -1;
        }
        else if (k > 0)
            routing.endedLastFrame = false;
    }

    // ---- the routing of the lanes (a caller's channel mode, see ChannelRoutes.h)
    // A new routing waits for the restart; from there the output fades from the old routing's
    // bridge to the new one's over a ramp, and a routing asked for meanwhile waits for its end
    // (its own fade then starts a frame late).
    struct Routes
    {
        int32_t running = routes::stereo; // the routing the lanes carry
        int32_t fadingFrom = -1; // the routing the output fades from, -1: none
        int32_t position = 0, length = 1; // where that fade stands
    };
    Routes routesNow() const
    {
        return { routing.running, routing.fadingFrom, routing.fade.position, routing.fade.length };
    }
    void wantRoute (int32_t route) { routing.wanted = route; }
    // The routing waiting for the restart, -1: none.
    int32_t pendingRoute() const { return routing.pending; }
    // The routing that waited for the restart when steerRoute() dropped it (-1: none since the
    // last call).
    int32_t takeDroppedRoute()
    {
        const int32_t d = dropped;
        dropped = -1;
        return d;
    }
    bool routeDropped() const { return dropped >= 0; }
    // The routing asked for while another's fade still runs (it asks for its restart when that
    // fade ends), -1: none.
    int32_t routeAfterFade() const
    {
        return routing.pending < 0 && routing.fadingFrom >= 0 && routing.wanted != routing.running ? routing.wanted
                                                                                                   : -1;
    }
    // Asks for the routing wanted unless one waits or fades; right after a reset it takes over at
    // once. A routing asked for while one waits for the restart joins that restart, or drops it
    // when it is the running one. True when the caller must ask for a restart (requestReroute()).
    bool steerRoute()
    {
        auto& r = routing;
        if (r.pending >= 0)
        {
            if (r.wanted == r.running)
            {
                dropped = r.pending;
                cancelReroute();
            }
            else
                r.pending = r.wanted;
            return false;
        }
        if (r.wanted == r.running || r.fadingFrom >= 0)
            return false;
        if (fresh)
        {
            r.running = r.wanted;
            return false;
        }
        r.pending = r.wanted;
        return true;
    }
    // How many of the next frames run on one routing: up to a waiting routing's restart, or to
    // the end of a fade when another routing waits for it; never 0 for frames > 0.
    int routeSegment (int frames) const
    {
        const auto& r = routing;
        if (r.pending >= 0)
            return std::min (frames, framesBeforeRestart());
        if (r.fadingFrom >= 0 && r.wanted != r.running)
            return std::min (frames, r.fade.length - r.fade.position);
        return frames;
    }
    // The output plays one routing's rule only: a fade is dropped.
    void dropRouteFade() { routing.fadingFrom = -1; }

    // ---- frames
    // One frame's step of every ramp.
    inline Frame step()
    {
        Frame f;
        f.from = delayFrom;
        f.to = delayTo;
        f.bridgeShare = bridge.step (current != Phase::toOutput);
        // the bridge plays the dry signal at another delay than the output it fades from: the fade
        // eases out at its end, so that it turns no corner between the two there
        if (easeBridge)
        {
            f.bridgeShare = easedOut (f.bridgeShare);
            easeBridge = bridge.position > 0 && bridge.position < bridge.length;
        }
        // eased in and out: the companion's gain turns no corner where it joins or leaves
        f.companionShare = LinearRamp::eased (companion.step (companionJoins));
        if (companionTrail > 0)
        {
            --companionTrail;
            const double trail = companionTrailShare();
            f.companionShare = f.bridgeShare > trail ? trail / f.bridgeShare : 1.0;
        }
        if (bandFading())
        {
            bandFade.step (true);
            f.bandShare = bandShareNow();
        }
        if (current == Phase::warmUp && --warmUpLeft == 0)
            current = Phase::toOutput;
        // the two delays' signals lie far apart: the move between them is eased in and out so
        // that it turns no corner where it starts or ends
        if (delayFrom != delayTo && ! (delayWaits && current == Phase::warmUp))
        {
            f.delayShare = LinearRamp::eased (delay.step (true));
            if (delay.position == delay.length)
            {
                delayFrom = delayTo;
                delay.settle (false);
            }
        }
        if (current == Phase::toOutput && bridge.position == 0 && delayFrom == delayTo)
            current = Phase::idle;
        return f;
    }
    // The dry pair of a frame, age frames before the history's newest one.
    inline void dry (const Frame& f, int32_t age, double& a, double& b) const
    {
        a = LinearRamp::mix (history.leftAt (age + f.from), history.leftAt (age + f.to), f.delayShare) * f.moveGain[0];
        b = LinearRamp::mix (history.rightAt (age + f.from), history.rightAt (age + f.to), f.delayShare)
            * f.moveGain[1];
    }
    // While the dry signal moves between two delays, for the frame age frames before the history's
    // newest one: each lane's gain that keeps the move's power where the powers at either delay put
    // it. A mix of a signal and a delayed copy of it dips where the two differ in phase (deeper than
    // any mix at one share over a few milliseconds, as the share moves on); the powers and the
    // cross term are those of the last moveWindow frames played at either delay.
    inline void weighMove (Frame& f, int32_t age)
    {
        if (f.delayShare <= 0.0 || f.delayShare >= 1.0)
        {
            move.last = -1;
            return;
        }
        const int64_t frame = history.pushed - 1 - age;
        const auto terms = [&] (int32_t at, double sign)
        {
            const double l1 = history.leftAt (at + f.from), l2 = history.leftAt (at + f.to);
            const double r1 = history.rightAt (at + f.from), r2 = history.rightAt (at + f.to);
            move.p1[0] += sign * (l1 * l1), move.p2[0] += sign * (l2 * l2), move.c[0] += sign * (l1 * l2);
            move.p1[1] += sign * (r1 * r1), move.p2[1] += sign * (r2 * r2), move.c[1] += sign * (r1 * r2);
        };
        if (move.last >= 0 && frame == move.last + 1 && f.from == move.from && f.to == move.to)
        {
            terms (age, 1.0);
            terms (age + move.window, -1.0);
        }
        else
        {
            move = MovePowers { {}, {}, {}, -1, f.from, f.to, move.window };
            for (int32_t j = 0; j < move.window; ++j)
                terms (age + j, 1.0);
        }
        move.last = frame;
        const double s = f.delayShare;
        // a part of the dip (in dB), largest mid-way and easing out to none over the middle
        // moveSpan of the share's way: the sums trail the frame played (at Live there is nothing
        // ahead of it), so a whole correction overshoots where the two turn into phase again, and
        // near either end the sums are mostly of frames played before the share got there
        const double x = (2.0 * s - 1.0) / moveSpan, t = std::max (0.0, 1.0 - x * x);
        const double part = moveShare * t * t;
        for (int k = 0; k < 2; ++k)
        {
            f.moveGain[k] = 1.0;
            if (part == 0.0)
                continue;
            const double p1 = std::max (move.p1[k], 0.0), p2 = std::max (move.p2[k], 0.0);
            const double kept = (1.0 - s) * p1 + s * p2;
            const double mixed = (1.0 - s) * (1.0 - s) * p1 + s * s * p2 + 2.0 * s * (1.0 - s) * move.c[k];
            const double ratio = mixed > kept * maxMoveRatio ? kept / mixed : 1.0 / maxMoveRatio;
            if (ratio > 1.0)
                f.moveGain[k] = std::exp (part * std::log (ratio));
        }
    }
    // The frames weighMove sums over.
    void setMoveWindow (int32_t frames) { move.window = std::clamp<int32_t> (frames, 1, 1024); }

private:
    static inline void partOf (const BridgeBand<bridgeFrames>& part, const Frame& f, int32_t age, double& a, double& b)
    {
        a = LinearRamp::mix (part.leftAt (age + f.from), part.leftAt (age + f.to), f.delayShare) * f.moveGain[0];
        b = LinearRamp::mix (part.rightAt (age + f.from), part.rightAt (age + f.to), f.delayShare) * f.moveGain[1];
    }

    // A share straight up to easeOutFrom of the ramp, then easing out level to 1 (a slope of
    // 2 / (1 + easeOutFrom) on the straight part).
    static constexpr double easeOutFrom = 0.95;
    static double easedOut (double x)
    {
        constexpr double a = 2.0 / (1.0 + easeOutFrom);
        return x <= easeOutFrom ? a * x : 1.0 - a * (1.0 - x) * (1.0 - x) / (2.0 * (1.0 - easeOutFrom));
    }
    // The position (a share of the ramp) where LinearRamp::eased gives `share`.
    static double uneased (double share) { return 0.5 - std::sin (std::asin (1.0 - 2.0 * share) / 3.0); }

    // The sums weighMove keeps over the frames played up to `last` (-1: none) at delays from, to.
    struct MovePowers
    {
        double p1[2] = {}, p2[2] = {}, c[2] = {};
        int64_t last = -1;
        int32_t from = 0, to = 0;
        int32_t window = 128;
    };
    static constexpr double maxMoveRatio = 1.0 / 16.0; // the deepest dip weighed
    static constexpr double moveShare = 0.25; // mid-way: the gain is the power ratio to this (0.5: the whole dip)
    static constexpr double moveSpan = 0.7; // the middle of the share's way that weighMove weighs in
    MovePowers move;

    // The pairs of the history in the waiting routing's lanes; it runs the lanes from there.
    void takeRoute (int32_t sidechainChannels)
    {
        auto& r = routing;
        double m[2][2], k[2][2];
        for (int j = 0; j < 2; ++j)
        {
            const double a = j == 0 ? 1.0 : 0.0, b = j == 1 ? 1.0 : 0.0;
            double l, rr;
            routes::inputsOf (r.running, a, b, l, rr);
            routes::lanesOf (r.pending, l, rr, m[0][j], m[1][j]);
            routes::sidechainOf (r.running, sidechainChannels, a, b, l, rr);
            routes::keysOf (r.pending, sidechainChannels, l, rr, k[0][j], k[1][j]);
        }
        remapHistory (m[0][0], m[0][1], m[1][0], m[1][1]);
        key.remap (k[0][0], k[0][1], k[1][0], k[1][1]);
        r.fadingFrom = routes::valid (r.running) && routes::valid (r.pending) ? r.running : -1;
        r.running = r.pending;
        r.pending = -1;
        r.fade.resize (bridge.length);
        r.fade.settle (false);
        // right after another fade's last frame the new one holds a frame first, so that the end
        // of the one and the start of the other do not bend the output in the same frame
        if (r.endedLastFrame)
            r.fade.position = -1;
        r.endedLastFrame = false;
    }

    // The phase a request's change leaves: a restart still asked fades to the bridge; otherwise a
    // warm-up goes on, and a ramp off its rest fades back.
    void settle()
    {
        if (quality >= 0 || reroute)
            current = Phase::toBridge;
        else if (warmUpLeft > 0)
            current = Phase::warmUp;
        else if (bridge.position > 0 || delayFrom != delayTo)
            current = Phase::toOutput;
        else
            current = Phase::idle;
    }

    Phase current = Phase::idle;
    int32_t quality = -1;
    bool reroute = false;
    bool companionJoins = false;
    LinearRamp companion;
    int32_t companionTrail = 0; // frames of the companion's part still trailing in the bridge
    int32_t companionTrailFrom = 1; // the bridge's position where the trail began
    // The companion's share in the output as it trails: on from the fade back's slope where it
    // began, easing out to none over those frames, so that it turns no corner at its end.
    double companionTrailShare() const
    {
        const double left = (double) companionTrail / (double) companionTrailFrom;
        return (double) companionTrailFrom / (double) bridge.length * left * left * (2.0 - left);
    }
    LinearRamp bridge;
    int32_t warmUpLeft = 0;
    int32_t delayFrom = 0, delayTo = 0;
    LinearRamp delay;
    bool delayWaits = false;
    bool easeBridge = false; // the fade to the bridge eases out (moveDelayAhead) until it rests
    bool fresh = true; // nothing processed since the last reset

    DryHistory history; // the dry signal's lanes
    BridgeBand<bridgeFrames> band; // its part in the band, while a bridge may play
    uint32_t bandRuns = 0;
    // the bands before changes, while the bridge leaves them, and their weights (summing to 1)
    std::array<BridgeBand<bridgeFrames>, departingSize> departingBands;
    std::array<BandGains, departingSize> departingGains;
    std::array<double, departingSize> departingWeights {};
    int32_t departingCount = 0;
    LinearRamp bandFade { 1, 1 }; // at its end: no departing band
    bool easedBand = false;
    bool bandDeparted = false; // the next design filters the history anew
    KeyHistory key; // the external key's lanes
    int32_t dropped = -1; // see takeDroppedRoute()
    struct Routing
    {
        int32_t running = routes::stereo;
        int32_t wanted = routes::stereo; // the routing asked for last
        int32_t pending = -1; // waiting for the restart
        int32_t fadingFrom = -1;
        LinearRamp fade; // from position -1 when it starts a frame late
        bool endedLastFrame = false; // the fade's last frame is the newest frame run
    } routing;
};

} // namespace vnx::engine
