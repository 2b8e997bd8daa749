// The Word reader on hostile files. Beyond "no crash, no read outside the input, no hang"
// (the sanitizers and libFuzzer's time-out), it asserts what the reader promises: a failure has
// a reason and no text; a text holds no field marks, has a CR before every cell end, and is
// never longer than twice the file.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "import/WordReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const orlisk::WordText result = orlisk::ReadWordMainText(std::span<const uint8_t>(data, size));
  if (result.failure != orlisk::WordFailure::None) {
    if (orlisk::WordFailureReason(result.failure).empty() || !result.text.empty()) {
      std::abort();
    }
    return 0;
  }
  if (result.text.size() > 2 * size) {
    std::abort();
  }
  for (std::size_t i = 0; i < result.text.size(); ++i) {
    const char16_t c = result.text[i];
    const bool bareCellEnd = c == 0x07 && (i == 0 || result.text[i - 1] != u'\r');
    if (c == 0x13 || c == 0x14 || c == 0x15 || bareCellEnd) {
      std::abort();
    }
  }
  return 0;
}
