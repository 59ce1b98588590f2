/*
 * Replaces the global operator new and delete with malloc-backed versions that count allocations
 * while a flag is set, then drives a compressor engine with that flag on and requires a count of
 * zero. The test first proves the counter works with one deliberate allocation, then sweeps sample
 * rates, quality settings, types and key sources through both per-sample and block processing. The
 * flag and the counter are shared by the operators and the test body, so arming, zeroing and
 * disarming must stay in that order around the measured code.
 */
#include "engine/CompressorEngine.h"
#include "engine/EngineTestAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

// Counts operator new calls while armed. The replacement pair is malloc/free by design.
#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
namespace
{
std::atomic<bool> armed { false };
std::atomic<int> allocations { 0 };
} // namespace

void* operator new (std::size_t size)
{
    // The default operator new[] forwards here, so array allocations are counted too.
    if (armed.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be mistaken for exhaustion, so a zero size asks for
    // one byte.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }

using namespace vnx::engine;

TEST (CompressorEngine, TicksBlocksDesignsAndResetsDoNotAllocate)
{
    // Construction and the first prepare run unarmed, so they may allocate freely.
    auto e = std::make_unique<CompressorEngine>();
    e->prepare (44100.0);
    e->reset();

    // the counter sees allocations
    armed = true;
    auto probe = std::make_unique<double> (1.0);
    // Disarm before the assertion so that nothing gtest allocates reaches the count.
    armed = false;
    ASSERT_EQ (allocations.load(), 1);

    allocations = 0;
    armed = true;
    for (double rate : { 44100.0, 96000.0 })
        for (int q = 0; q < 4; ++q)
        {
            // Written directly before prepare, so prepare and reset run with this quality already
            // in place.
            internals (*e).quality = q;
            e->prepare (rate);
            e->reset();
            for (int type : { 0, 4, 2, 4, 1 }) // EL Curve and back while running
            {
                e->setFdr (true, type, 800.0, 0.5);
                e->setKeyHighPass (120.0, 4.0);
                e->setAttack (type == 4 ? 0.5 : 10.0);
                for (bool ext : { false, true })
                {
                    internals (*e).externalKey = ext;
                    internals (*e).sidechainMono = ext;
                    // the key path crossfades through the ticks and the blocks below
                    e->setKeyHighPass (ext ? 60.0 : 300.0, ext ? 2.0 : 8.0);
                    e->setKeyStereoDiff (ext ? 0.2 : 0.9);
                    e->setKeyBalance (ext ? 0.3 : 0.6);
                    for (int i = 0; i < 300; ++i)
                    {
                        // The factor steps through 13 values from -6 to 6: i = 0 gives -1.8, i = 1
                        // gives 0.3, i = 2 gives -1.5.
                        double l = 0.3 * ((i * 7) % 13 - 6), r = -l, g = 0.0, c = 0.1;
                        if (e->runsAtDoubledRate())
                        {
                            e->processStereoOversampled (&l, &r, &g, 0.5, -0.5);
                            e->processMonoOversampled (&l, &c, &g, 0.5);
                        }
                        else
                        {
                            e->processStereo (&l, &r, &g, 0.5, -0.5);
                            e->processMono (&l, &c, &g, 0.5);
                        }
                    }
                    // the block path, as the processor runs it
                    double a[32], b[32], k0[32], k1[32];
                    for (int i = 0; i < 32; ++i)
                    {
                        a[i] = 0.3 * ((i * 7) % 13 - 6);
                        b[i] = -a[i];
                        k0[i] = 0.5;
                        k1[i] = -0.5;
                    }
                    e->processBlockStereo (a, b, k0, k1, 32);
                    // Lengths 17 and 9 stay within the 32-element arrays while varying the block
                    // size.
                    e->processBlockMono (a, b, k0, 17, true);
                    // both bypass switches toggled while their crossfades move
                    e->setHostBypass (true);
                    e->setBypass (true);
                    e->processBlockStereo (a, b, k0, k1, 32);
                    e->setHostBypass (false);
                    e->processBlockMono (a, b, k0, 9, false);
                    e->setBypass (false);
                    e->processBlockStereo (a, b, k0, k1, 32);
                }
            }
            // Changes quality on a running engine; 3 wraps to 0.
            e->setQuality ((q + 1) % 4);
        }
    armed = false;
    EXPECT_EQ (allocations.load(), 0);
}
