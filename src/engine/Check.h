#pragma once

// VNX_CHECK (condition, what): a condition the engine relies on. Where VNX_ENGINE_CHECKS is 1 (the
// engine's tests and the sanitizer builds, whatever NDEBUG says) a condition that fails stops the
// process with `what` and where it failed; elsewhere (the product) it is compiled out and its
// condition never evaluated.
#if defined(VNX_ENGINE_CHECKS) && VNX_ENGINE_CHECKS

#include <cstdio>
#include <cstdlib>

namespace vnx::engine
{
[[noreturn]] inline void checkFailed (const char* condition, const char* what, const char* file, int line)
{
    std::fprintf (stderr, "%s:%d: engine check failed: %s (%s)\n", file, line, what, condition);
    std::fflush (stderr);
    std::abort();
}
} // namespace vnx::engine

#define VNX_CHECK(condition, what) \
    ((condition) ? (void) 0 : ::vnx::engine::checkFailed (#condition, what, __FILE__, __LINE__))

#else

#define VNX_CHECK(condition, what) ((void) sizeof ((condition) ? 1 : 0))

#endif
