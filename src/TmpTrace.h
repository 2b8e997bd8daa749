#pragma once
#include <time.h>
#include <cstdio>
#include <cstdlib>
inline void TmpTrace(const char* what) {
  static const bool on = std::getenv("ORLISK_TMP_TRACE") != nullptr;
  if (!on) return;
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  std::fprintf(stderr, "TT %.3f %s\n", t.tv_sec * 1e3 + t.tv_nsec / 1e6, what);
}
