// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <optional>

#include "import/WordReader.h"
#include "platform/WordApplication.h"

namespace orlisk {

// The word processor of this program: the project's own .doc reader. Open reads the whole
// file and its main text; Close, Quit and Release drop it.
class DocWordApplication : public WordApplication {
 public:
  Status Start() override;
  Status Open(std::string_view fileName) override;
  Result<std::u16string> MainText() override;
  Status Close() override;
  Status Quit() override;
  void Release() override;

 private:
  bool started_ = false;
  std::optional<std::u16string> document_;
};

}  // namespace orlisk
