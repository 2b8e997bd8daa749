// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tray/Picture.h"

namespace orlisk {

// A control's stored property: a boolean, a text or a picture.
using PropertyValue = std::variant<bool, std::u16string, PictureRef>;

// The stored properties of one control, as its form keeps them: read by name, written in the
// order the control writes them (a second write of a name replaces the value in place).
class PropertyBag {
 public:
  [[nodiscard]] std::optional<PropertyValue> Read(std::string_view name) const;
  void Write(std::string_view name, PropertyValue value);
  [[nodiscard]] const std::vector<std::pair<std::string, PropertyValue>>& Entries() const {
    return entries_;
  }

 private:
  std::vector<std::pair<std::string, PropertyValue>> entries_;
};

}  // namespace orlisk
