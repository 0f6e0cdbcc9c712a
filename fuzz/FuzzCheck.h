#pragma once

#include <cstdio>
#include <cstdlib>

namespace quorvex::fuzz {

// A property every input must keep; a broken one stops the fuzzer with the input saved.
inline void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

} // namespace quorvex::fuzz
