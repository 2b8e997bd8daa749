// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "link/Credentials.h"

#include <algorithm>

namespace orlisk {
namespace {

void Wipe(std::string& text) {
  std::fill(text.begin(), text.end(), '\0');
  text.clear();
}

}  // namespace

void Credentials::Take(std::string& organizerText) {
  Clear();
  // Copied into room reserved first, so no reallocation leaves a copy behind.
  password_.reserve(organizerText.size());
  password_.assign(organizerText);
  Wipe(organizerText);
}

void Credentials::Clear() {
  Wipe(password_);
}

}  // namespace orlisk
