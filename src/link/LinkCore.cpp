// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "link/LinkCore.h"

namespace orlisk {

std::string_view ResultMessage(int16_t result) {
  switch (result) {
    case ResultLocked:
      return LockedMessage;
    case ResultNotSent:
      return NotSentMessage;
    default:
      return {};
  }
}

void ShowResultMessage(MessageSink& messages, int16_t result) {
  if (const std::string_view text = ResultMessage(result); !text.empty()) {
    messages.ShowMessage(text);
  }
}

}  // namespace orlisk
