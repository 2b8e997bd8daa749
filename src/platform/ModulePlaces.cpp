// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "platform/ModulePlaces.h"

#include <fstream>
#include <string>
#include <system_error>

namespace orlisk {
namespace {

constexpr const char* BuildTreeNoteSuffix = ".modules";
// A note lists a handful of paths; anything longer is no note of ours.
constexpr std::streamsize NoteLimit = 16 * 1024;

}  // namespace

std::vector<std::filesystem::path> ModulePlaces(std::string_view moduleName) {
  std::vector<std::filesystem::path> places;
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    return places;
  }
  places.push_back(program.parent_path() / ".." / "lib" / "orlisk" / moduleName);

  std::ifstream note(program.string() + BuildTreeNoteSuffix);
  std::string line;
  std::streamsize read = 0;
  while (read < NoteLimit && std::getline(note, line)) {
    read += static_cast<std::streamsize>(line.size()) + 1;
    const std::filesystem::path built(line);
    if (built.is_absolute() && built.filename() == moduleName) {
      places.push_back(built);
    }
  }
  return places;
}

}  // namespace orlisk
