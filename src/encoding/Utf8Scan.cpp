#include "encoding/Utf8Scan.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QUORVEX_X86_SIMD 1
#endif

namespace quorvex::encoding {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

inline std::uint64_t load64(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Length of a complete valid sequence starting at p (lead byte >= 0x80), 0 when invalid,
// or -1 when the sequence is a valid beginning cut off by end.
inline int sequenceLength(const unsigned char* p, const unsigned char* end) {
    const unsigned char b0 = p[0];
    int len;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0)
            lo = 0xA0; // overlong
        else if (b0 == 0xED)
            hi = 0x9F; // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0)
            lo = 0x90; // overlong
        else if (b0 == 0xF4)
            hi = 0x8F; // above U+10FFFF
    } else {
        return 0;
    }
    const std::ptrdiff_t avail = end - p;
    for (int i = 1; i < len; ++i) {
        if (i >= avail) return -1;
        const unsigned char b = p[i];
        if (i == 1 ? (b < lo || b > hi) : (b & 0xC0) != 0x80) return 0;
    }
    return len;
}

bool validateScalar(const unsigned char* p, std::size_t n, std::size_t* complete) {
    const unsigned char* const begin = p;
    const unsigned char* const end = p + n;
    while (p < end) {
        // Plain ASCII runs are the common case: skip them 16 bytes at a time.
        while (end - p >= 16 && ((load64(p) | load64(p + 8)) & kHighBits) == 0)
            p += 16;
        if (p >= end) break;
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int len = sequenceLength(p, end);
        if (len == 0) {
            *complete = static_cast<std::size_t>(p - begin);
            return false;
        }
        if (len < 0) break; // cut off: the caller supplies the rest with the next block
        p += len;
    }
    *complete = static_cast<std::size_t>(p - begin);
    return true;
}

#ifdef QUORVEX_X86_SIMD
// Vectorised strict UTF-8 check of 32-byte chunks: each byte is classified together with the
// byte before it by three 16-entry tables (the nibble-lookup method used by simdjson and simdutf),
// and the 3rd/4th-byte positions of long sequences are checked separately. It only looks at whole
// chunks; the caller finishes the tail with the scalar check.
namespace avx2 {

constexpr uint8_t kTooShort = 1 << 0;
constexpr uint8_t kTooLong = 1 << 1;
constexpr uint8_t kOverlong3 = 1 << 2;
constexpr uint8_t kTooLarge = 1 << 3;
constexpr uint8_t kSurrogate = 1 << 4;
constexpr uint8_t kOverlong2 = 1 << 5;
constexpr uint8_t kTooLarge1000 = 1 << 6;
constexpr uint8_t kOverlong4 = 1 << 6;
constexpr uint8_t kTwoConts = 1 << 7;
constexpr uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

__attribute__((target("avx2"))) inline __m256i table(uint8_t t0, uint8_t t1, uint8_t t2, uint8_t t3,
                                                     uint8_t t4, uint8_t t5, uint8_t t6, uint8_t t7,
                                                     uint8_t t8, uint8_t t9, uint8_t t10, uint8_t t11,
                                                     uint8_t t12, uint8_t t13, uint8_t t14, uint8_t t15) {
    return _mm256_setr_epi8(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12, t13, t14, t15, t0, t1, t2,
                            t3, t4, t5, t6, t7, t8, t9, t10, t11, t12, t13, t14, t15);
}

template <int N> __attribute__((target("avx2"))) inline __m256i prev(__m256i input, __m256i previous) {
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - N);
}

__attribute__((target("avx2"))) inline __m256i high_nibble(__m256i v) {
    return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
}

// Returns the number of bytes of [p, p+n) checked in whole chunks; *ok false on an error.
__attribute__((target("avx2"))) std::size_t validateChunks(const unsigned char* p, std::size_t n, bool* ok) {
    const __m256i byte1High =
        table(kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoConts,
              kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort,
              kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4);
    const __m256i byte1Low =
        table(kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry,
              kCarry | kTooLarge, kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
              kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
              kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
              kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
              kCarry | kTooLarge | kTooLarge1000 | kSurrogate, kCarry | kTooLarge | kTooLarge1000,
              kCarry | kTooLarge | kTooLarge1000);
    const __m256i byte2High =
        table(kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
              kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
              kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
              kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
              kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge, kTooShort, kTooShort, kTooShort,
              kTooShort);
    const __m256i lowNibble = _mm256_set1_epi8(0x0F);
    const __m256i third = _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80));
    const __m256i fourth = _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80));
    const __m256i bit7 = _mm256_set1_epi8(static_cast<char>(0x80));

    __m256i previous = _mm256_setzero_si256();
    __m256i error = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i prev1 = prev<1>(input, previous);
        const __m256i sc = _mm256_and_si256(
            _mm256_and_si256(_mm256_shuffle_epi8(byte1High, high_nibble(prev1)),
                             _mm256_shuffle_epi8(byte1Low, _mm256_and_si256(prev1, lowNibble))),
            _mm256_shuffle_epi8(byte2High, high_nibble(input)));
        const __m256i must23 = _mm256_or_si256(_mm256_subs_epu8(prev<2>(input, previous), third),
                                               _mm256_subs_epu8(prev<3>(input, previous), fourth));
        error = _mm256_or_si256(error, _mm256_xor_si256(_mm256_and_si256(must23, bit7), sc));
        previous = input;
        if ((i & 1023) == 992 && !_mm256_testz_si256(error, error))
            break; // stop early on a bad file, checking now and then
    }
    *ok = _mm256_testz_si256(error, error);
    return i;
}

} // namespace avx2

bool cpuHasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

} // namespace

bool validateUtf8Prefix(const unsigned char* p, std::size_t n, std::size_t* complete) {
#ifdef QUORVEX_X86_SIMD
    if (n >= 64 && cpuHasAvx2()) {
        bool ok = true;
        std::size_t m = avx2::validateChunks(p, n, &ok);
        if (!ok) {
            // Some chunk is bad; the scalar check finds where (and reports the same verdict).
            return validateScalar(p, n, complete);
        }
        // Everything before m is consistent except that a sequence may be cut off at m: restart
        // the scalar check at that sequence's lead byte.
        for (std::size_t k = 1; k <= 3 && k <= m; ++k) {
            const unsigned char b = p[m - k];
            if (b < 0x80) break;
            if (b >= 0xC0) {
                const std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
                if (k < len) m -= k;
                break;
            }
        }
        std::size_t tail = 0;
        const bool tailOk = validateScalar(p + m, n - m, &tail);
        *complete = m + tail;
        return tailOk;
    }
#endif
    return validateScalar(p, n, complete);
}

bool validateUtf8PrefixPortable(const unsigned char* p, std::size_t n, std::size_t* complete) {
    return validateScalar(p, n, complete);
}

std::size_t decodeValidUtf8(const unsigned char* p, std::size_t n, char16_t* out) {
    char16_t* d = out;
    std::size_t i = 0;
    while (i < n) {
#ifdef QUORVEX_X86_SIMD
        // ASCII runs are widened 16 bytes at a time.
        while (i + 16 <= n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            if (_mm_movemask_epi8(v) != 0) break;
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 8), _mm_unpackhi_epi8(v, zero));
            i += 16;
            d += 16;
        }
        if (i >= n) break;
#endif
        const unsigned char b = p[i];
        if (b < 0x80) {
            *d++ = b;
            i += 1;
        } else if (b < 0xE0) {
            *d++ = static_cast<char16_t>(((b & 0x1F) << 6) | (p[i + 1] & 0x3F));
            i += 2;
        } else if (b < 0xF0) {
            *d++ = static_cast<char16_t>(((b & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
            i += 3;
        } else {
            const std::uint32_t cp = (((b & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) |
                                      ((p[i + 2] & 0x3Fu) << 6) | (p[i + 3] & 0x3Fu)) -
                                     0x10000u;
            *d++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *d++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            i += 4;
        }
    }
    return static_cast<std::size_t>(d - out);
}

bool isValidUtf8(const unsigned char* p, std::size_t n) {
    std::size_t complete = 0;
    return validateUtf8Prefix(p, n, &complete) && complete == n;
}

namespace {

// Pairs inside one partial window (fewer than 128 bytes): byte by byte.
void countPairsScalar(const unsigned char* p, std::size_t w, std::uint64_t& good, std::uint64_t& bad) {
    for (std::size_t k = 0; k + 1 < w; ++k) {
        const unsigned char b2 = p[k + 1];
        if ((b2 & 0xC0) != 0x80) continue;
        const unsigned char b1 = p[k];
        if ((b1 & 0xC0) == 0xC0)
            ++good;
        else if ((b1 & 0x80) == 0)
            ++bad;
    }
}

// Good and bad pairs of one full 128-byte window from its bit masks: bit k of top / next is bit 7 /
// bit 6 of byte k. Byte k+1 is a continuation (top, not next); byte k a lead (top and next) or
// ASCII (no top). Shifting the first-byte masks up by one lines byte k up with byte k+1; bit 0 of
// the window gets nothing, so no pair reaches into the window before.
inline void addWindowPairs(const std::uint64_t top[2], const std::uint64_t next[2], std::uint64_t& good,
                           std::uint64_t& bad) {
    const std::uint64_t cont[2] = {top[0] & ~next[0], top[1] & ~next[1]};
    const std::uint64_t lead[2] = {top[0] & next[0], top[1] & next[1]};
    const std::uint64_t ascii[2] = {~top[0], ~top[1]};
    good +=
        std::popcount(cont[0] & (lead[0] << 1)) + std::popcount(cont[1] & ((lead[1] << 1) | (lead[0] >> 63)));
    bad += std::popcount(cont[0] & (ascii[0] << 1)) +
           std::popcount(cont[1] & ((ascii[1] << 1) | (ascii[0] >> 63)));
}

void countWindowsPortable(const unsigned char* p, std::size_t windows, std::uint64_t& good,
                          std::uint64_t& bad) {
    for (std::size_t w = 0; w < windows; ++w, p += kPairWindow) {
        std::uint64_t any = 0;
        for (std::size_t i = 0; i < kPairWindow; i += 8)
            any |= load64(p + i);
        if ((any & kHighBits) == 0) continue; // no continuation byte in an ASCII window
        std::uint64_t top[2] = {0, 0}, next[2] = {0, 0};
        for (int k = 0; k < 128; ++k) {
            top[k / 64] |= std::uint64_t(p[k] >> 7) << (k % 64);
            next[k / 64] |= std::uint64_t((p[k] >> 6) & 1) << (k % 64);
        }
        addWindowPairs(top, next, good, bad);
    }
}

#ifdef QUORVEX_X86_SIMD
__attribute__((target("avx2"))) void countWindowsAvx2(const unsigned char* p, std::size_t windows,
                                                      std::uint64_t& good, std::uint64_t& bad) {
    for (std::size_t w = 0; w < windows; ++w, p += kPairWindow) {
        std::uint64_t top[2], next[2];
        for (int half = 0; half < 2; ++half) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64 * half));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64 * half + 32));
            top[half] = std::uint64_t(std::uint32_t(_mm256_movemask_epi8(a))) |
                        (std::uint64_t(std::uint32_t(_mm256_movemask_epi8(b))) << 32);
            next[half] = std::uint64_t(std::uint32_t(_mm256_movemask_epi8(_mm256_add_epi8(a, a)))) |
                         (std::uint64_t(std::uint32_t(_mm256_movemask_epi8(_mm256_add_epi8(b, b)))) << 32);
        }
        if ((top[0] | top[1]) != 0) addWindowPairs(top, next, good, bad);
    }
}
#endif

} // namespace

namespace {

void countPairs(const unsigned char* p, std::size_t n, Utf8PairCount* count, bool allowVector) {
    std::uint64_t good = 0, bad = 0;
    const std::size_t windows = n / kPairWindow;
#ifdef QUORVEX_X86_SIMD
    if (allowVector && cpuHasAvx2())
        countWindowsAvx2(p, windows, good, bad);
    else
#endif
        countWindowsPortable(p, windows, good, bad);
    (void)allowVector;
    if (n % kPairWindow > 0) countPairsScalar(p + windows * kPairWindow, n % kPairWindow, good, bad);
    count->good += good;
    count->bad += bad;
}

} // namespace

void countUtf8Pairs(const unsigned char* p, std::size_t n, Utf8PairCount* count) {
    countPairs(p, n, count, true);
}

void countUtf8PairsPortable(const unsigned char* p, std::size_t n, Utf8PairCount* count) {
    countPairs(p, n, count, false);
}

} // namespace quorvex::encoding
