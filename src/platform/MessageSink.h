// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <memory>
#include <string_view>

class QWidget;  // a window of the program's own, for a sink that places its boxes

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
  // The sink of another of the program's windows (one of its own besides the window this sink
  // serves): the same boxes, owned by that window, so they show over it. It does not outlive
  // this sink. By default the messages are this sink's as they are.
  [[nodiscard]] virtual std::unique_ptr<MessageSink> For(QWidget& window);
};

// A sink that hands every message to another.
class ForwardedMessages : public MessageSink {
 public:
  explicit ForwardedMessages(MessageSink& to) : to_(to) {}
  using MessageSink::ShowMessage;
  void ShowMessage(std::string_view text, std::string_view detail) override {
    to_.ShowMessage(text, detail);
  }
  [[nodiscard]] bool AskYesNo(std::string_view question) override { return to_.AskYesNo(question); }

 private:
  MessageSink& to_;
};

inline std::unique_ptr<MessageSink> MessageSink::For(QWidget& /*window*/) {
  return std::make_unique<ForwardedMessages>(*this);
}

}  // namespace orlisk
