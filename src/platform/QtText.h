// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <QString>
#include <string_view>

namespace orlisk {

// Platform text (UTF-8: paths, settings values, messages) as Qt's, as the settings store, the
// file dialog and the browser give it.
[[nodiscard]] inline QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace orlisk
