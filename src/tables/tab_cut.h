#pragma once

#include <QtGlobal>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
// AVX2 only in the functions that test for it first: the rest stays baseline x86-64.
#if defined(__x86_64__) || defined(__i386__)
#define GILDRAKE_AVX2 1
#define GILDRAKE_AVX2_FUNCTION __attribute__((target("avx2")))
#include <immintrin.h>
#endif

namespace gildrake
{

// How the cut looks for separators: a byte at a time, 16 with SSE2, 64 with AVX2. Each gives
// the same table; readTable() takes the fastest the processor has.
enum class CutPath { Plain, Sse2, Avx2 };
CutPath fastestCutPath();
bool cutPathAvailable(CutPath path);

namespace cut
{

// Bit i set where byte i of the block is what its field says. A caller keeps the fields it
// reads: the rest is never computed.
struct Sse2Marks {
    unsigned separators = 0; // tab or LF
    unsigned lfs = 0;
    unsigned high = 0;          // 0x80 and above
    unsigned continuations = 0; // 0x80 to 0xBF
};
struct Avx2Marks {
    unsigned separators = 0; // tab or LF
};

#ifdef __SSE2__
// The 16 bytes from p.
inline Sse2Marks sse2Marks(const char* p)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i lf = _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'));
    const __m128i tab = _mm_cmpeq_epi8(v, _mm_set1_epi8('\t'));
    return {unsigned(_mm_movemask_epi8(_mm_or_si128(tab, lf))), unsigned(_mm_movemask_epi8(lf)),
            unsigned(_mm_movemask_epi8(v)),
            unsigned(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(char(0xC0)))))};
}
#endif

#ifdef GILDRAKE_AVX2
// The 32 bytes from p.
GILDRAKE_AVX2_FUNCTION inline Avx2Marks avx2Marks(const char* p)
{
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i tab = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\t'));
    const __m256i lf = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n'));
    return {unsigned(_mm256_movemask_epi8(_mm256_or_si256(tab, lf)))};
}
#endif

// The next tab or LF at or after p, or end.
inline const char* findTabOrLfPlain(const char* p, const char* end)
{
    while (p < end && *p != '\t' && *p != '\n')
        ++p;
    return p;
}

inline const char* findTabOrLfSse2(const char* p, const char* end)
{
#ifdef __SSE2__
    for (; end - p >= 16; p += 16) {
        if (const unsigned mask = sse2Marks(p).separators)
            return p + __builtin_ctz(mask);
    }
#endif
    return findTabOrLfPlain(p, end);
}

#ifdef GILDRAKE_AVX2
const char* findTabOrLfAvx2(const char* p, const char* end);
#endif

inline const char* findTabOrLf(CutPath path, const char* p, const char* end)
{
    switch (path) {
#ifdef GILDRAKE_AVX2
    case CutPath::Avx2:
        return findTabOrLfAvx2(p, end);
#endif
    case CutPath::Sse2:
        return findTabOrLfSse2(p, end);
    default:
        return findTabOrLfPlain(p, end);
    }
}

} // namespace cut

} // namespace gildrake
