// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The Word reader on hostile files, checked against its written invariants.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/WordReaderInvariants.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string broken = orlisk::CheckWordReader({data, size});
  if (!broken.empty()) {
    std::fprintf(stderr, "word reader invariant broken: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
