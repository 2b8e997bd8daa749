// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <string>
#include <string_view>

namespace orlisk {

// UTF-16 as UTF-8; a surrogate without its partner becomes U+FFFD.
[[nodiscard]] std::string ToUtf8(std::u16string_view text);

}  // namespace orlisk
