// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <string_view>

namespace orlisk {

// A modal message for the user: one OK button, no icon, titled "Orlisk". Returns when the
// user has closed it. Text is UTF-8. A detail, when given, is shown beneath the text as a line
// of its own (why a port or a document failed); the text itself is always the program's own.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  void ShowMessage(std::string_view text) { ShowMessage(text, {}); }
  virtual void ShowMessage(std::string_view text, std::string_view detail) = 0;
  // A modal question with Yes and No buttons, no icon, titled "Orlisk". True for Yes; a sink
  // that cannot ask (the program is ending) answers No.
  [[nodiscard]] virtual bool AskYesNo(std::string_view question) = 0;
};

}  // namespace orlisk
