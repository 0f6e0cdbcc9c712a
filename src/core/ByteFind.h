#pragma once

#include <cstddef>

namespace quorvex {

// The first place `needle` (m bytes) occurs in `haystack` (n bytes), or null; as memmem. Where
// the processor has AVX2, 32 positions are tried at once by the needle's first and last byte
// together, which leaves few candidates to compare in full: several times memmem's speed on text.
const char* findBytes(const char* haystack, std::size_t n, const char* needle, std::size_t m);

} // namespace quorvex
