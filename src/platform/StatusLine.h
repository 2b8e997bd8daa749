#pragma once
#include <string_view>

namespace orlisk {

// The one simple text of the main window's status bar. Text is UTF-8; empty clears the line.
class StatusLine {
 public:
  virtual ~StatusLine() = default;
  virtual void SetText(std::string_view text) = 0;
};

}  // namespace orlisk
