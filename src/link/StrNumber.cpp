// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "link/StrNumber.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace orlisk {

std::string StrNumber(int64_t value) {
  std::string text = value < 0 ? std::string() : std::string(1, ' ');
  text += std::to_string(value);
  return text;
}

int16_t ParseStrNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') {
    text.remove_prefix(1);
  }
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  if (text.empty() || text.size() > 32) {
    return 0;
  }
  if (text.find_first_not_of("0123456789+-.eE") != std::string_view::npos) {
    return 0;  // strtod would also take hex, "inf" and "nan"
  }
  const std::string digits(text);
  char* end = nullptr;
  const double value = std::strtod(digits.c_str(), &end);
  if (end != digits.c_str() + digits.size() || !std::isfinite(value)) {
    return 0;
  }
  const double rounded = std::round(value);
  if (rounded < INT16_MIN || rounded > INT16_MAX) {
    return 0;
  }
  return static_cast<int16_t>(rounded);
}

}  // namespace orlisk
