// Run-time choice of the kernel set.
#include "engine/FirKernels.h"

#include "engine/KernelSets.h"

namespace vnx::engine
{

bool FirKernels::available (KernelSet set)
{
    switch (set)
    {
        case KernelSet::avx512:
            return __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx2");
        case KernelSet::avx2:
            return __builtin_cpu_supports ("avx2");
        case KernelSet::sse2:
            return true;
    }
    return false;
}

const FirKernels& FirKernels::of (KernelSet set)
{
    if (set == KernelSet::avx512 && available (KernelSet::avx512))
        return kernels::avx512Kernels;
    if (set == KernelSet::avx2 && available (KernelSet::avx2))
        return kernels::avx2Kernels;
    return kernels::sse2Kernels;
}

// AVX-512 where the processor has it: in engine_bench on an AMD EPYC (Zen) it ran the compressing
// loads 4-20 % faster than AVX2 and the idle ones as fast.
KernelSet FirKernels::best()
{
    if (available (KernelSet::avx512))
        return KernelSet::avx512;
    return available (KernelSet::avx2) ? KernelSet::avx2 : KernelSet::sse2;
}

} // namespace vnx::engine