#pragma once
#include <string>
#include <string_view>

namespace orlisk {

// The word processor behind the composer's Word import, driven as its automation interface
// is: an application started for one import, one document opened in it, the document's whole
// main text, then the document closed and the application told to quit. Each call that can
// fail returns false and leaves the reason in FailureReason(), a sentence for the user.
class WordApplication {
 public:
  virtual ~WordApplication() = default;
  [[nodiscard]] virtual bool Start() = 0;
  // fileName is UTF-8, the full path as the file dialog gave it.
  [[nodiscard]] virtual bool Open(std::string_view fileName) = 0;
  // The opened document's main text, UTF-16 as the automation interface hands it out.
  [[nodiscard]] virtual bool MainText(std::u16string& text) = 0;
  [[nodiscard]] virtual bool Close() = 0;
  [[nodiscard]] virtual bool Quit() = 0;
  // Drops what the import still holds of the document and the application.
  virtual void Release() = 0;
  [[nodiscard]] virtual std::string FailureReason() const = 0;
};

}  // namespace orlisk
