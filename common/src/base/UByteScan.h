#pragma once
// Scans of short runs of bytes (values, names, strings of a record) for the
// first of a few byte values, sixteen bytes at a time: a call of memchr for
// each byte value looked for costs more than the run itself.
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ByteScan {

// The first byte in [p, end) equal to a, b, c or d, or end (repeat a value to
// look for fewer).
inline const char* FindAnyOf(const char* p, const char* end, char a, char b, char c, char d) {
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c), vd = _mm_set1_epi8(d);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, vc), _mm_cmpeq_epi8(v, vd)));
        if (const int mask = _mm_movemask_epi8(hit); mask != 0)
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    while (p < end && *p != a && *p != b && *p != c && *p != d)
        ++p;
    return p;
}

inline const unsigned char* FindAnyOf(const unsigned char* p, const unsigned char* end, char a, char b, char c,
                                      char d) {
    return reinterpret_cast<const unsigned char*>(
        FindAnyOf(reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(end), a, b, c, d));
}

// Whether one of the n bytes at p equals a, b, c or d (repeat a value to look
// for fewer): eight bytes at a time, and a run under eight in two words that
// overlap, never reading past the run.
inline bool HasAnyOf(const char* p, std::ptrdiff_t n, char a, char b, char c, char d) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    const uint64_t wa = kOnes * uint8_t(a), wb = kOnes * uint8_t(b), wc = kOnes * uint8_t(c), wd = kOnes * uint8_t(d);
    // Some byte of x is zero.
    const auto zero = [](uint64_t x) { return (x - kOnes) & ~x & 0x8080808080808080ULL; };
    const auto any = [&](uint64_t w) { return (zero(w ^ wa) | zero(w ^ wb) | zero(w ^ wc) | zero(w ^ wd)) != 0; };
    if (n >= 8) {
        uint64_t w;
        for (std::ptrdiff_t i = 0; i + 8 <= n; i += 8)
            if (std::memcpy(&w, p + i, 8), any(w))
                return true;
        std::memcpy(&w, p + n - 8, 8);
        return any(w);
    }
    if (n >= 4) {
        uint32_t head, tail;
        std::memcpy(&head, p, 4);
        std::memcpy(&tail, p + n - 4, 4);
        return any(uint64_t(head) | (uint64_t(tail) << 32));
    }
    for (std::ptrdiff_t i = 0; i < n; ++i)
        if (p[i] == a || p[i] == b || p[i] == c || p[i] == d)
            return true;
    return false;
}

// Copies n bytes from s to d (not overlapping) and returns d + n; a short run
// takes a few loads and stores instead of a call of memcpy.
inline char* CopyBytes(char* d, const char* s, std::ptrdiff_t n) {
    if (n >= 8 && n <= 16) {
        uint64_t head, tail;
        std::memcpy(&head, s, 8);
        std::memcpy(&tail, s + n - 8, 8);
        std::memcpy(d, &head, 8);
        std::memcpy(d + n - 8, &tail, 8);
    } else if (n >= 4 && n < 8) {
        uint32_t head, tail;
        std::memcpy(&head, s, 4);
        std::memcpy(&tail, s + n - 4, 4);
        std::memcpy(d, &head, 4);
        std::memcpy(d + n - 4, &tail, 4);
    } else if (n < 4) {
        for (std::ptrdiff_t i = 0; i < n; ++i)
            d[i] = s[i];
    } else {
        std::memcpy(d, s, size_t(n));
    }
    return d + n;
}

}  // namespace ByteScan
