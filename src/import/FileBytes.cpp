// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "import/FileBytes.h"

#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <system_error>

namespace orlisk {

std::optional<std::vector<uint8_t>> ReadFileBytes(std::string_view path) {
  // Only a regular file has a length to read: opening a FIFO would wait for a writer, and a
  // directory reports a length its reading never gives.
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::path(std::string(path)), error)) {
    return std::nullopt;
  }
  std::ifstream in{std::string(path), std::ios::binary | std::ios::ate};
  if (!in) {
    return std::nullopt;
  }
  const std::streamoff length = in.tellg();
  if (length < 0) {
    return std::nullopt;
  }
  try {
    std::vector<uint8_t> bytes(static_cast<std::size_t>(length));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), length)) {
      return std::nullopt;
    }
    return bytes;
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // a file larger than the memory left is one that cannot be read
  }
}

}  // namespace orlisk
