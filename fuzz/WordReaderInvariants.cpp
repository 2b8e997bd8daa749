// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "fuzz/WordReaderInvariants.h"

#include "fuzz/AllocationMeter.h"
#include "import/WordReader.h"

namespace orlisk {

std::string CheckWordReader(std::span<const uint8_t> file) {
  std::size_t held = 0;
  const WordText result = [&] {
    const AllocationMeter meter;
    WordText read = ReadWordMainText(file);
    held = meter.Peak();
    return read;
  }();
  if (held > MostHeldForFile(file.size())) {
    return "held " + std::to_string(held) + " bytes for a file of " + std::to_string(file.size());
  }
  if (result.failure != WordFailure::None) {
    if (WordFailureReason(result.failure).empty()) {
      return "a failure without a reason";
    }
    if (!result.text.empty()) {
      return "a failure with text";
    }
  } else {
    if (result.text.size() > 2 * file.size()) {
      return "text longer than twice the file";
    }
    for (std::size_t i = 0; i < result.text.size(); ++i) {
      const char16_t c = result.text[i];
      if (c == 0x13 || c == 0x14 || c == 0x15) {
        return "a field mark in the text";
      }
      if (c == 0x07 && (i == 0 || result.text[i - 1] != u'\r')) {
        return "a cell end without its CR";
      }
    }
  }
  const WordText again = ReadWordMainText(file);
  if (again.failure != result.failure || again.text != result.text) {
    return "a second reading differs";
  }
  return {};
}

}  // namespace orlisk
