#pragma once
// The fuzz targets' one check: a broken rule is named on stderr and the target aborts, so
// libFuzzer keeps the input that broke it.

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace orvo::fuzz {

inline void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
        std::abort();
    }
}

}  // namespace orvo::fuzz
