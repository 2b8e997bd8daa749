#pragma once
#include <optional>

#include "import/WordReader.h"
#include "platform/WordApplication.h"

namespace orlisk {

// The word processor of this program: the project's own .doc reader. Open reads the whole
// file and its main text; Close, Quit and Release drop it.
class DocWordApplication : public WordApplication {
 public:
  bool Start() override;
  bool Open(std::string_view fileName) override;
  bool MainText(std::u16string& text) override;
  bool Close() override;
  bool Quit() override;
  void Release() override;
  [[nodiscard]] std::string FailureReason() const override { return reason_; }

 private:
  bool Fail(WordFailure failure);

  bool started_ = false;
  std::optional<std::u16string> document_;
  std::string reason_;
};

}  // namespace orlisk
