// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The committed .doc fixtures and ways to break them in memory.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orlisk::test {

using Bytes = std::vector<uint8_t>;

// A file from tests/import/data; fails the test when it is missing.
Bytes FixtureBytes(const std::string& name);
Bytes FileBytes(const std::filesystem::path& path);
std::string FileText(const std::filesystem::path& path);

// Where the Word document's file information block starts in the file (its identifier 0xA5EC
// and a Word 97 version, at a 64-byte boundary); the fixtures keep their document stream in
// order, so the block's fields follow in the file.
std::size_t FibOffset(const Bytes& file);
// Where the one piece descriptor table of a single-piece document starts (its 0x02 marker).
std::size_t PieceTableOffset(const Bytes& file);

void PutLE16At(Bytes& file, std::size_t at, uint16_t value);
void PutLE32At(Bytes& file, std::size_t at, uint32_t value);

}  // namespace orlisk::test
