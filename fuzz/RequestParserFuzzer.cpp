// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// libFuzzer target: an op byte and a request payload, as the device sees them; asserts the
// invariants of fuzz/WireInvariants.h.
#include <cstddef>
#include <cstdint>

#include "fuzz/WireInvariants.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orlisk::wire::AbortIfBroken(orlisk::wire::CheckRequestParser({data, size}));
  return 0;
}
