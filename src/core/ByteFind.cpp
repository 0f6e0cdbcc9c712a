/*
 * Finds the first occurrence of a byte string in a buffer. findBytes handles empty, too-long and
 * one-byte needles itself. It then uses findAvx2 on x86-64 processors with AVX2 and BMI, and
 * memmem otherwise. findAvx2 filters 32 start positions per step by the needle's first and last
 * bytes and confirms the candidates with memcmp. It leaves the tail, where a full step no longer
 * fits, to memmem.
 */
#include "core/ByteFind.h"

#include <cstring>
#include <string.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quorvex {

namespace {

#if defined(__x86_64__)
__attribute__((target("avx2,bmi"))) const char* findAvx2(const char* p, std::size_t n, const char* needle,
                                                         std::size_t m) {
    const __m256i first = _mm256_set1_epi8(needle[0]);
    const __m256i last = _mm256_set1_epi8(needle[m - 1]);
    std::size_t i = 0;
    // Both loads stay inside the haystack: the last one ends at i + m - 1 + 32 <= n.
    for (; i + m - 1 + 32 <= n; i += 32) {
        const __m256i atFirst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i atLast = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + m - 1));
        // Bit k is set when position i + k matches at both ends; for example, with needle "abc",
        // bit 5 is set when p[i+5] is 'a' and p[i+7] is 'c'.
        unsigned mask = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(atFirst, first), _mm256_cmpeq_epi8(atLast, last))));
        while (mask != 0) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
            const char* at = p + i + bit;
            // Both end bytes already match, so only the m - 2 middle bytes are compared; for m ==
            // 2 there are none.
            if (m <= 2 || std::memcmp(at + 1, needle + 1, m - 2) == 0)
                return at;
            // Clears the lowest set bit, so the next candidate is tried in ascending position
            // order.
            mask &= mask - 1;
        }
    }
    if (i >= n)
        return nullptr;
    // Fewer than a full step of start positions remain from i on; memmem searches them and also
    // finds a match that starts there.
    return static_cast<const char*>(::memmem(p + i, n - i, needle, m));
}

bool hasAvx2() {
    // Tested once; later calls read the cached static.
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
    return has;
}
#endif

} // namespace

const char* findBytes(const char* haystack, std::size_t n, const char* needle, std::size_t m) {
    if (m == 0)
        return haystack;
    if (n < m)
        return nullptr;
    if (m == 1)
        return static_cast<const char*>(std::memchr(haystack, needle[0], n));
#if defined(__x86_64__)
    if (hasAvx2())
        return findAvx2(haystack, n, needle, m);
#endif
    return static_cast<const char*>(::memmem(haystack, n, needle, m));
}

} // namespace quorvex
