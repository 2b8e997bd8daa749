// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// Files as bytes, for tests that write a folder and read it back.

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

namespace orlisk::test {

// The file's bytes; empty when it cannot be read.
inline std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes bytes to path, its folders made first.
inline void WriteWhole(const std::filesystem::path& path, std::string_view bytes) {
  if (path.has_parent_path()) {
    std::filesystem::create_directories(path.parent_path());
  }
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every regular file below folder but the hidden ones (and what hidden folders hold): its bytes
// by its path relative to folder.
inline std::map<std::string, std::string> FolderFiles(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::end(it); ++it) {
    if (it->path().filename().string().starts_with(".")) {
      if (it->is_directory()) {
        it.disable_recursion_pending();
      }
    } else if (it->is_regular_file()) {
      files[fs::relative(it->path(), folder).string()] = ReadWhole(it->path());
    }
  }
  return files;
}

}  // namespace orlisk::test
