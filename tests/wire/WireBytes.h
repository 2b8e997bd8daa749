// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// Byte strings for wire tests, written as hex so a row reads like the protocol document.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orlisk::wire {

using Bytes = std::vector<uint8_t>;

// "7E 01 0a" -> {0x7E, 0x01, 0x0A}; blanks are ignored.
[[nodiscard]] Bytes FromHex(std::string_view hex);
[[nodiscard]] std::string ToHex(std::span<const uint8_t> bytes);
[[nodiscard]] Bytes Join(std::initializer_list<Bytes> parts);
[[nodiscard]] Bytes Repeat(uint8_t byte, std::size_t count);
// A table-row name made safe for GoogleTest: letters, digits and underscores.
[[nodiscard]] std::string TestName(std::string_view name);

}  // namespace orlisk::wire
