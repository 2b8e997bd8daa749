// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// SHA-256 (FIPS 180-4), for telling contents apart: a sync takes two texts with the same digest
// for the same text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orlisk {

class Sha256 {
 public:
  Sha256();
  void Update(std::string_view bytes);
  // The digest of everything given, as 64 lower-case hex digits; ends the use of this one.
  [[nodiscard]] std::string HexDigest();

 private:
  void Block(const unsigned char* block);
  std::array<std::uint32_t, 8> state_;
  std::array<unsigned char, 64> pending_{};
  std::size_t pendingSize_ = 0;
  std::uint64_t length_ = 0;
};

[[nodiscard]] std::string Sha256Hex(std::string_view bytes);

}  // namespace orlisk
