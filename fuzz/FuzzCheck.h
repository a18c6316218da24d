#pragma once

#include <cstdio>
#include <cstdlib>

// Stops the process when a property of a fuzz target does not hold: the fuzzer keeps the input
// as a crash, and the seed driver's test fails.
#define FUZZ_CHECK(condition)                                                               \
    do {                                                                                    \
        if (!(condition)) {                                                                 \
            std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__, \
                         #condition);                                                       \
            std::abort();                                                                   \
        }                                                                                   \
    } while (false)
