// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orlisk {

// One JSON document built as it is written: values and keys in order, commas and escapes
// supplied. Text must be UTF-8.
class JsonWriter {
 public:
  void BeginArray();
  void EndArray();
  void BeginObject();
  void EndObject();
  void Key(std::string_view key);
  void String(std::string_view utf8);
  void Number(int64_t value);
  void Bool(bool value);
  void Null();
  // Ends each element of the outermost array with a line break, so a listing reads as lines.
  [[nodiscard]] const std::string& Text() const { return text_; }
  // Hands over the text written since the last Take and forgets it, so that a long document is
  // written out as it is built; the document goes on as before.
  [[nodiscard]] std::string Take();

 private:
  void BeforeValue();
  void Quoted(std::string_view utf8);

  std::string text_;
  std::vector<bool> first_;  // per open array or object: no element written yet
  bool afterKey_ = false;
};

}  // namespace orlisk
