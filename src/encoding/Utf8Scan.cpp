#include "encoding/Utf8Scan.h"

#include <bit>
#include <cstring>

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
        if (b0 == 0xE0) lo = 0xA0;       // overlong
        else if (b0 == 0xED) hi = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) lo = 0x90;       // overlong
        else if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    const std::ptrdiff_t avail = end - p;
    for (int i = 1; i < len; ++i) {
        if (i >= avail)
            return -1;
        const unsigned char b = p[i];
        if (i == 1 ? (b < lo || b > hi) : (b & 0xC0) != 0x80)
            return 0;
    }
    return len;
}

} // namespace

bool validateUtf8Prefix(const unsigned char* p, std::size_t n, std::size_t* complete) {
    const unsigned char* const begin = p;
    const unsigned char* const end = p + n;
    while (p < end) {
        // Plain ASCII runs are the common case: skip them 16 bytes at a time.
        while (end - p >= 16 && ((load64(p) | load64(p + 8)) & kHighBits) == 0)
            p += 16;
        if (p >= end)
            break;
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int len = sequenceLength(p, end);
        if (len == 0) {
            *complete = static_cast<std::size_t>(p - begin);
            return false;
        }
        if (len < 0)
            break; // cut off: the caller supplies the rest with the next block
        p += len;
    }
    *complete = static_cast<std::size_t>(p - begin);
    return true;
}

bool isValidUtf8(const unsigned char* p, std::size_t n) {
    std::size_t complete = 0;
    return validateUtf8Prefix(p, n, &complete) && complete == n;
}

void countUtf8Pairs(const unsigned char* p, std::size_t n, Utf8PairCount* count) {
    std::uint64_t good = 0, bad = 0;
    while (n > 0) {
        const std::size_t w = n < kPairWindow ? n : kPairWindow;
        if (w == kPairWindow) {
            std::uint64_t any = 0;
            for (std::size_t i = 0; i < kPairWindow; i += 8)
                any |= load64(p + i);
            if (any & kHighBits) {
                // Lane j of the word at i describes the pair (p[i+j], p[i+j+1]). The last word's
                // last lane would pair p[127] with the next window's first byte: it reads a zero.
                for (std::size_t i = 0; i < kPairWindow; i += 8) {
                    const std::uint64_t first = load64(p + i);
                    std::uint64_t second;
                    if (i + 8 < kPairWindow) {
                        second = load64(p + i + 1);
                    } else {
                        unsigned char tmp[8] = {};
                        std::memcpy(tmp, p + i + 1, 7);
                        second = load64(tmp);
                    }
                    const std::uint64_t cont = second & ~(second << 1) & kHighBits;
                    const std::uint64_t lead = first & (first << 1) & kHighBits;
                    const std::uint64_t ascii = ~first & kHighBits;
                    good += std::popcount(cont & lead);
                    bad += std::popcount(cont & ascii);
                }
            }
        } else {
            for (std::size_t k = 0; k + 1 < w; ++k) {
                const unsigned char b2 = p[k + 1];
                if ((b2 & 0xC0) != 0x80)
                    continue;
                const unsigned char b1 = p[k];
                if ((b1 & 0xC0) == 0xC0)
                    ++good;
                else if ((b1 & 0x80) == 0)
                    ++bad;
            }
        }
        p += w;
        n -= w;
    }
    count->good += good;
    count->bad += bad;
}

} // namespace quorvex::encoding
