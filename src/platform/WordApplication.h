// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <string>
#include <string_view>

#include "base/Result.h"

namespace orlisk {

// The word processor behind the composer's Word import, driven as its automation interface
// is: an application started for one import, one document opened in it, the document's whole
// main text, then the document closed and the application told to quit. A call that fails says
// why in a sentence for the user.
class WordApplication {
 public:
  virtual ~WordApplication() = default;
  virtual Status Start() = 0;
  // fileName is UTF-8, the full path as the file dialog gave it.
  virtual Status Open(std::string_view fileName) = 0;
  // The opened document's main text, UTF-16 as the automation interface hands it out.
  virtual Result<std::u16string> MainText() = 0;
  virtual Status Close() = 0;
  virtual Status Quit() = 0;
  // Drops what the import still holds of the document and the application.
  virtual void Release() = 0;
};

}  // namespace orlisk
