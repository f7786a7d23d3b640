// The one assertion the fuzz targets use: a broken property stops the
// process with the reason, which both libFuzzer and the replay test report.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, what)                                            \
  do {                                                                         \
    if (!(condition)) {                                                        \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, \
                   (what));                                                    \
      std::abort();                                                            \
    }                                                                          \
  } while (0)
