// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "platform/ModulePlaces.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <system_error>

namespace orlisk {
namespace {

constexpr const char* BuildTreeNoteSuffix = ".modules";
// A note lists a handful of paths; anything longer is no note of ours.
constexpr std::size_t NoteLimit = 16 * 1024;

}  // namespace

std::vector<std::filesystem::path> ModulePlaces(std::string_view moduleName) {
  std::vector<std::filesystem::path> places;
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    return places;
  }
  places.push_back(program.parent_path() / ".." / "lib" / "orlisk" / moduleName);

  // "e": close-on-exec, as every descriptor of the program.
  std::FILE* note = std::fopen((program.string() + BuildTreeNoteSuffix).c_str(), "re");
  if (note == nullptr) {
    return places;
  }
  std::string text(NoteLimit, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), note));
  std::fclose(note);
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::filesystem::path built(text.substr(start, end - start));
    if (built.is_absolute() && built.filename() == moduleName) {
      places.push_back(built);
    }
    start = end + 1;
  }
  return places;
}

}  // namespace orlisk
