// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <string>
#include <string_view>

namespace orlisk {

// The open-file dialog, one object for the whole window: the web panel's "Browse.." and the
// composer's "Browse" share it, and it opens where the last chosen file was. Text is UTF-8.
class FileDialog {
 public:
  virtual ~FileDialog() = default;
  // Choices as the Windows dialog takes them: "Label|pattern;pattern|Label|pattern".
  virtual void SetFilter(std::string_view filter) = 0;
  // Shows the dialog modally and returns when it is closed.
  virtual void ShowOpen() = 0;
  // Shows a folder chooser modally (the filter plays no part) and returns when it is closed.
  // It takes a new folder's name too, in a folder that is there, and makes the folder.
  virtual void ShowFolder() = 0;
  // The full path of the file (or folder) chosen at the last ShowOpen (or ShowFolder); empty
  // when it was cancelled.
  [[nodiscard]] virtual std::string FileName() const = 0;
};

}  // namespace orlisk
