/*
 * Picks the widest separator search that build and processor support, and holds the AVX2 one, to
 * be called only where that test passed.
 */
#include "tab_cut.h"

namespace gildrake
{

CutPath fastestCutPath()
{
#ifdef GILDRAKE_AVX2
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    if (avx2)
        return CutPath::Avx2;
#endif
#ifdef __SSE2__
    return CutPath::Sse2;
#else
    return CutPath::Plain;
#endif
}

bool cutPathAvailable(CutPath path)
{
    // Relies on the enum's order: with Sse2 fastest, Plain passes and Avx2 does not.
    return path <= fastestCutPath();
}

namespace cut
{

#ifdef GILDRAKE_AVX2
GILDRAKE_AVX2_FUNCTION const char* findTabOrLfAvx2(const char* p, const char* end)
{
    for (; end - p >= 32; p += 32) {
        if (const unsigned mask = avx2Marks(p).separators)
            return p + __builtin_ctz(mask);
    }
    return findTabOrLfPlain(p, end);
}
#endif

} // namespace cut

} // namespace gildrake
