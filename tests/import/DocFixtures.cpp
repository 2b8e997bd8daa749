// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "tests/import/DocFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace orlisk::test {

Bytes FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string FileText(const std::filesystem::path& path) {
  const Bytes bytes = FileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

Bytes FixtureBytes(const std::string& name) {
  return FileBytes(std::filesystem::path(ORLISK_IMPORT_DATA) / name);
}

std::size_t FibOffset(const Bytes& file) {
  for (std::size_t at = 512; at + 4 <= file.size(); at += 64) {
    if (file[at] == 0xEC && file[at + 1] == 0xA5 && (file[at + 2] | file[at + 3] << 8) >= 193) {
      return at;
    }
  }
  ADD_FAILURE() << "no file information block";
  return 0;
}

std::size_t PieceTableOffset(const Bytes& file) {
  const uint8_t marker[] = {0x02, 16, 0, 0, 0, 0, 0, 0, 0};
  const auto at = std::search(file.begin(), file.end(), std::begin(marker), std::end(marker));
  EXPECT_NE(at, file.end()) << "no single-piece table";
  return static_cast<std::size_t>(at - file.begin());
}

void PutLE16At(Bytes& file, std::size_t at, uint16_t value) {
  file.at(at) = static_cast<uint8_t>(value);
  file.at(at + 1) = static_cast<uint8_t>(value >> 8);
}

void PutLE32At(Bytes& file, std::size_t at, uint32_t value) {
  PutLE16At(file, at, static_cast<uint16_t>(value));
  PutLE16At(file, at + 2, static_cast<uint16_t>(value >> 16));
}

}  // namespace orlisk::test
