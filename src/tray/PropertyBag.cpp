// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "tray/PropertyBag.h"

#include <algorithm>

namespace orlisk {

std::optional<PropertyValue> PropertyBag::Read(std::string_view name) const {
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [name](const auto& entry) { return entry.first == name; });
  if (it == entries_.end()) {
    return std::nullopt;
  }
  return it->second;
}

void PropertyBag::Write(std::string_view name, PropertyValue value) {
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [name](const auto& entry) { return entry.first == name; });
  if (it != entries_.end()) {
    it->second = std::move(value);
  } else {
    entries_.emplace_back(std::string(name), std::move(value));
  }
}

}  // namespace orlisk
