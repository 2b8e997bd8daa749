// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "link/serial/SerialDevices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>

namespace orlisk {
namespace {

namespace fs = std::filesystem;

// n of "<prefix><n>", for up to six digits; none for anything else.
std::optional<int> NumberAfter(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) {
    return std::nullopt;
  }
  const std::string_view digits = name.substr(prefix.size());
  if (digits.empty() || digits.size() > 6 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  int number = 0;
  for (const char c : digits) {
    number = number * 10 + (c - '0');
  }
  return number;
}

std::vector<std::string> StableNames(const fs::path& byId) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(byId, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    if (fs::exists(it->path(), ignored) && !fs::is_directory(it->path(), ignored)) {
      names.push_back(it->path().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool HasPortBehind(const fs::path& sysTty) {
  std::error_code ignored;
  if (!fs::exists(sysTty / "device", ignored)) {
    return false;
  }
  // "e": close-on-exec, as every descriptor of the program.
  std::FILE* typeFile = std::fopen((sysTty / "type").c_str(), "re");
  if (typeFile == nullptr) {
    return true;  // a driver that does not say its UART type
  }
  char type[16] = {};
  const bool said = std::fgets(type, sizeof type, typeFile) != nullptr;
  std::fclose(typeFile);
  if (!said) {
    return true;
  }
  const char* start = type + std::strspn(type, " \t\n");
  const std::string_view word(start, std::strcspn(start, " \t\n"));
  return word != "0";  // no word at all: a driver that does not say either
}

}  // namespace

std::vector<std::string> ListSerialDevices(const DeviceRoots& roots) {
  std::vector<std::string> devices = StableNames(roots.dev / "serial" / "by-id");

  // Ordered by kind, then number.
  constexpr std::string_view Kinds[] = {"ttyUSB", "ttyACM", "ttyS"};
  std::map<std::pair<int, int>, std::string> numbered;
  std::error_code error;
  for (fs::directory_iterator it(roots.dev, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    for (int kind = 0; kind < 3; ++kind) {
      const std::optional<int> number = NumberAfter(name, Kinds[kind]);
      if (!number) {
        continue;
      }
      if (Kinds[kind] != "ttyS" || HasPortBehind(roots.sys / "class" / "tty" / name)) {
        numbered.emplace(std::pair{kind, *number}, it->path().string());
      }
    }
  }
  for (const auto& [order, path] : numbered) {
    devices.push_back(path);
  }
  return devices;
}

}  // namespace orlisk
