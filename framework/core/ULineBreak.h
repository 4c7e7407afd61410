#pragma once
// The line-break scan shared by the block readers of text files.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace TextLines {

// The first CR or LF in [p, end), or end: one pass for both, where short
// lines would pay a call of memchr per byte of line break.
inline const char* FindLineBreak(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (mask != 0)
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    while (p < end && *p != '\r' && *p != '\n')
        ++p;
    return p;
}

}  // namespace TextLines
