// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <string>
#include <string_view>

namespace orlisk {

// The program's one UTF-8 encoder. Appends code point c (a scalar value: no surrogate, at most
// U+10FFFF) to out as UTF-8.
void AppendUtf8(std::string& out, char32_t c);
// UTF-16 as UTF-8; a surrogate without its partner becomes U+FFFD.
[[nodiscard]] std::string ToUtf8(std::u16string_view text);

}  // namespace orlisk
