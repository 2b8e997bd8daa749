// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The organizer-text encoder on arbitrary UTF-16 (the input's bytes, two a unit, low first),
// checked against its written invariants.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/OrganizerTextInvariants.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  const std::string broken = orlisk::CheckOrganizerText(text);
  if (!broken.empty()) {
    std::fprintf(stderr, "organizer text invariant broken: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
