#include "engine/Transition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace vnx::engine;

namespace
{
using Phase = Transition::Phase;
constexpr int32_t ramp = 10;

// A transition at rest on a 10-frame ramp with the dry signal at latency 8.
Transition resting()
{
    Transition t;
    t.resize (ramp, 8);
    t.reset (8);
    t.framesRan (1);
    return t;
}

// Steps n frames; returns each frame's bridge share.
std::vector<double> run (Transition& t, int n)
{
    std::vector<double> shares;
    for (int i = 0; i < n; ++i)
        shares.push_back (t.step().bridgeShare);
    return shares;
}

// Steps until the restart is due (as the engine runs it) and runs it at the new latency.
int restartWhenDue (Transition& t, int32_t latency)
{
    int frames = 0;
    while (! t.restartDue())
    {
        t.step();
        ++frames;
    }
    t.restarted (latency);
    return frames;
}
} // namespace

// A quality switch runs every phase in turn: the bridge fades in over the ramp to exactly 1, holds
// it while the chain fills (the new latency plus a ramp) and fades out to exactly 0; the dry signal
// crossfades from the old latency to the new one over a ramp from the restart on.
TEST (Transition, AQualitySwitchRunsEveryPhaseInTurn)
{
    auto t = resting();
    EXPECT_FALSE (t.startsAtOnce());
    t.retarget (2, 1);
    EXPECT_EQ (t.phase(), Phase::toBridge);
    EXPECT_EQ (t.framesBeforeRestart(), ramp);
    const auto in = run (t, ramp);
    EXPECT_DOUBLE_EQ (in[0], 0.1);
    EXPECT_EQ (in.back(), 1.0);
    ASSERT_TRUE (t.restartDue());
    t.restarted (0);
    EXPECT_EQ (t.nextQuality(), -1);

    int warmUp = 0, delayFrames = 0;
    for (; t.phase() == Phase::warmUp; ++warmUp)
    {
        const auto f = t.step();
        EXPECT_EQ (f.bridgeShare, 1.0);
        if (f.from != f.to)
        {
            EXPECT_EQ (f.from, 8);
            EXPECT_EQ (f.to, 0);
            ++delayFrames;
        }
    }
    EXPECT_EQ (warmUp, 0 + ramp);
    EXPECT_EQ (delayFrames, ramp);
    EXPECT_EQ (t.phase(), Phase::toOutput);
    const auto out = run (t, ramp);
    EXPECT_DOUBLE_EQ (out[0], 0.9);
    EXPECT_EQ (out.back(), 0.0);
    EXPECT_EQ (t.phase(), Phase::idle);
}

// What a request does in each phase: a switch back to the running quality while fading in fades
// back from where the ramp stands; a new target keeps fading in; a restart for new signals during
// the warm-up fades in again with the warm-up held, and its cancel resumes the warm-up.
TEST (Transition, RequestsAndCancelsInEachPhase)
{
    {
        SCOPED_TRACE ("back to the running quality");
        auto t = resting();
        t.retarget (2, 1);
        run (t, 4);
        t.retarget (1, 1);
        EXPECT_EQ (t.phase(), Phase::toOutput);
        EXPECT_EQ (t.framesBeforeRestart(), std::numeric_limits<int>::max());
        const auto back = run (t, 4);
        EXPECT_DOUBLE_EQ (back[0], 0.3);
        EXPECT_EQ (back.back(), 0.0);
        EXPECT_EQ (t.phase(), Phase::idle);
    }
    {
        SCOPED_TRACE ("a new target while fading in");
        auto t = resting();
        t.retarget (2, 1);
        run (t, 4);
        t.retarget (3, 1);
        EXPECT_EQ (t.phase(), Phase::toBridge);
        EXPECT_EQ (t.nextQuality(), 3);
        EXPECT_EQ (restartWhenDue (t, 0), ramp - 4);
    }
    {
        SCOPED_TRACE ("a restart for new signals during the warm-up, then cancelled");
        auto t = resting();
        t.retarget (2, 1);
        restartWhenDue (t, 8);
        run (t, 5); // the warm-up has 8 + 10 - 5 = 13 frames left
        t.requestReroute();
        EXPECT_EQ (t.phase(), Phase::toBridge);
        // the companion joins over its own ramp, eased; the restart waits for it
        EXPECT_EQ (t.framesBeforeRestart(), ramp);
        const auto f = t.step();
        EXPECT_EQ (f.bridgeShare, 1.0);
        EXPECT_DOUBLE_EQ (f.companionShare, LinearRamp::eased (0.1));
        t.cancelReroute();
        EXPECT_EQ (t.phase(), Phase::warmUp);
        int warmUp = 0;
        for (; t.phase() == Phase::warmUp; ++warmUp)
            t.step();
        EXPECT_EQ (warmUp, 13);
    }
    {
        SCOPED_TRACE ("a restart for new signals from rest");
        auto t = resting();
        t.requestReroute();
        EXPECT_TRUE (t.rerouting());
        const auto f = t.step();
        EXPECT_EQ (f.companionShare, 1.0); // both lanes bridge from the first frame
        EXPECT_EQ (restartWhenDue (t, 8), ramp - 1);
        EXPECT_FALSE (t.rerouting());
    }
}

// Right after a reset a change lands at once; the restart waits while the dry delay still moves.
TEST (Transition, AResetLandsAndARestartWaitsForTheDelay)
{
    Transition t;
    t.resize (ramp, 8);
    t.reset (8);
    EXPECT_TRUE (t.startsAtOnce());
    t.framesRan (1);
    t.retarget (3, 1);
    restartWhenDue (t, 0);
    run (t, 3); // the delay crossfade has 7 frames left
    t.retarget (1, 3);
    EXPECT_EQ (t.framesBeforeRestart(), ramp - 3);
    EXPECT_EQ (restartWhenDue (t, 8), ramp - 3);
    t.reset (8);
    EXPECT_EQ (t.phase(), Phase::idle);
    EXPECT_TRUE (t.startsAtOnce());
}

// A routing asked for takes over the lanes at the restart: the dry history and the external key's
// turn from the old routing's lanes into the new one's (the key's by the side chain's channel
// count), and the output fades from the old routing.
TEST (Transition, ARoutingTurnsTheHistoryIntoItsLanesAtTheRestart)
{
    const double l = 0.5, r = -0.25, s0 = 0.75, s1 = 0.125;
    for (int32_t channels : { 0, 1, 2 })
        for (int32_t from = 0; from < routes::count; ++from)
            for (int32_t to = 0; to < routes::count; ++to)
            {
                if (from == to)
                    continue;
                SCOPED_TRACE (std::to_string (channels) + " side-chain channels, routing " + std::to_string (from)
                              + " to " + std::to_string (to));
                auto t = resting();
                t.wantRoute (from);
                t.reset (8); // lands at once
                ASSERT_EQ (t.routesNow().running, from);
                t.framesRan (1);
                double a, b, ka, kb;
                routes::lanesOf (from, l, r, a, b);
                routes::keysOf (from, channels, s0, s1, ka, kb);
                t.push (a, b, false);
                t.pushKey (ka, kb);
                t.wantRoute (to);
                ASSERT_TRUE (t.steerRoute());
                t.requestReroute();
                EXPECT_EQ (t.routeSegment (1000), ramp);
                while (! t.restartDue())
                    t.step();
                t.restarted (8, channels);
                routes::lanesOf (to, l, r, a, b);
                routes::keysOf (to, channels, s0, s1, ka, kb);
                EXPECT_NEAR (t.dryHistory().leftAt (0), a, 1e-15);
                EXPECT_NEAR (t.dryHistory().rightAt (0), b, 1e-15);
                EXPECT_NEAR (t.keyHistory().leftAt (0), ka, 1e-15);
                EXPECT_NEAR (t.keyHistory().rightAt (0), kb, 1e-15);
                EXPECT_EQ (t.routesNow().running, to);
                EXPECT_EQ (t.routesNow().fadingFrom, from);
            }
}

// A routing asked for while the output fades from one routing to another (back to the one it
// leaves, or on to a third), from the fade to the bridge through the routing's fade and its end
// to the warm-up, run frame by frame as the engine runs it: no routing's share of the output
// bends by more than a fade's own corner (one ramp step) in a frame, also where one fade ends and
// the next begins, and the routing asked for last ends up alone.
TEST (Transition, ARoutingAskedForDuringAnotherRoutingsFadeBendsTheOutputNoMoreThanAFade)
{
    for (int32_t last : { routes::stereo, routes::sum })
        for (int at = 1; at <= 3 * ramp + 4; ++at)
        {
            SCOPED_TRACE ("routing " + std::to_string (last) + " asked for " + std::to_string (at)
                          + " frames after the first");
            auto t = resting(); // Stereo
            t.wantRoute (routes::mono);
            std::vector<std::array<double, routes::count>> shares;
            for (int frame = 0; frame < 8 * ramp; ++frame)
            {
                if (frame == at)
                    t.wantRoute (last);
                if (t.steerRoute())
                    t.requestReroute();
                if (t.restartDue())
                    t.restarted (8);
                // each routing's share of this frame's output
                const auto r = t.routesNow();
                const int32_t p = std::min (r.position + 1, r.length);
                const double s = r.fadingFrom < 0 || p == r.length ? 1.0 : (double) p / (double) r.length;
                std::array<double, routes::count> share {};
                share[(size_t) r.running] = s;
                if (r.fadingFrom >= 0)
                    share[(size_t) r.fadingFrom] += 1.0 - s;
                shares.push_back (share);
                t.step();
                t.framesRan (1);
                if (t.restartDue())
                    t.restarted (8);
            }
            double bend = 0.0;
            for (size_t i = 1; i + 1 < shares.size(); ++i)
                for (size_t k = 0; k < (size_t) routes::count; ++k)
                    bend = std::max (bend, std::abs (shares[i + 1][k] - 2.0 * shares[i][k] + shares[i - 1][k]));
            EXPECT_LE (bend, 1.0 / ramp + 1.0e-12);
            EXPECT_EQ (t.routesNow().running, last);
            EXPECT_EQ (t.routesNow().fadingFrom, -1);
            EXPECT_EQ (shares.back()[(size_t) last], 1.0);
        }
}
