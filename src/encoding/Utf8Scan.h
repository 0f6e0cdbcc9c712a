#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvex::encoding {

// Strict UTF-8 validation (no overlong forms, no surrogates, nothing above U+10FFFF) that can be
// fed a file block by block. validateUtf8Prefix checks [p, p+n) and stops in front of a sequence
// that is cut off by the end of the block: *complete receives the length that was fully checked,
// and the 1-3 bytes after it are to be put in front of the next block.
// Returns false on the first invalid sequence.
bool validateUtf8Prefix(const unsigned char* p, std::size_t n, std::size_t* complete);

// The same check without vector instructions (used where the processor has none; tests compare).
bool validateUtf8PrefixPortable(const unsigned char* p, std::size_t n, std::size_t* complete);

// The whole buffer is valid UTF-8 (a sequence cut off at the end is invalid).
bool isValidUtf8(const unsigned char* p, std::size_t n);

// Converts UTF-8 that isValidUtf8 has accepted to UTF-16; out needs room for n code units.
// Returns the number of code units written. A leading byte-order mark is converted like any
// other character. Behaviour on unchecked input is undefined.
std::size_t decodeValidUtf8(const unsigned char* p, std::size_t n, char16_t* out);

// Counts of neighbouring byte pairs whose second byte is a UTF-8 continuation byte (10xxxxxx):
// "good" when the first byte is a lead byte (11xxxxxx), "bad" when it is ASCII (0xxxxxxx).
// Pairs are only looked at inside windows of 128 bytes counted from the start of the file.
struct Utf8PairCount {
    std::uint64_t good = 0;
    std::uint64_t bad = 0;
    bool mayBeUtf8() const { return good >= bad; }
};

inline constexpr std::size_t kPairWindow = 128;

// Adds the pairs of [p, p+n) to *count. p must lie at a multiple of kPairWindow from the start of
// the file, so that feeding a file in blocks whose lengths are multiples of 128 gives the same
// counts as one call over the whole file.
void countUtf8Pairs(const unsigned char* p, std::size_t n, Utf8PairCount* count);

// The same count without vector instructions.
void countUtf8PairsPortable(const unsigned char* p, std::size_t n, Utf8PairCount* count);

} // namespace quorvex::encoding
