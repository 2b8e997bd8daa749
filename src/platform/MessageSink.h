#pragma once
#include <string_view>

namespace orlisk {

// A modal message for the user: one OK button, no icon, titled "Orlisk". Returns when the
// user has closed it. Text is UTF-8.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void ShowMessage(std::string_view text) = 0;
};

}  // namespace orlisk
