// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// orlisk: the window without any argument, else the command line (src/cli) without a display.
// The window and the settings store live in modules of their own, loaded when needed: a
// subcommand loads no Qt GUI library, and Qt Core only once it reads a setting.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/CommandLine.h"
#include "platform/ModulePlaces.h"
#include "platform/SettingsStore.h"

namespace {

constexpr int Failure = 1;

// Descriptors 0 to 2 are open before anything else is: one left closed (`>&-`) would be the
// next file opened, and a serial port as descriptor 1 would get the program's output on the
// organizer's line. Each goes to /dev/null the way it cannot be used, as a closed one fails:
// a write to a closed standard output still fails and is reported.
bool KeepStandardDescriptorsOpen() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
      continue;
    }
    // The lowest free descriptor, so this one.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (opened != fd) {
      return false;
    }
  }
  return true;
}

// The symbol of one of orlisk's modules (ModulePlaces: beside the program, or where the build
// put it); null with why set when it cannot be had.
void* ModuleSymbol(const char* moduleName, const char* symbol, std::string& why) {
  why = std::string(moduleName) + " is not installed";
  std::error_code error;
  for (const std::filesystem::path& place : orlisk::ModulePlaces(moduleName)) {
    if (!std::filesystem::exists(place, error)) {
      continue;
    }
    void* module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      why = ::dlerror();
      continue;
    }
    if (void* found = ::dlsym(module, symbol)) {
      return found;
    }
    why = place.string() + " lacks " + symbol;
  }
  return nullptr;
}

// The program's settings store, loaded with the first setting read or written. When it cannot
// be loaded, every key reads as empty and ReadFailure says why, as for an unreadable file.
class LoadedSettings final : public orlisk::SettingsStore {
 public:
  [[nodiscard]] std::string Read(std::string_view application, std::string_view section,
                                 std::string_view key) const override {
    return Store() ? store_->Read(application, section, key) : std::string();
  }
  void Write(std::string_view application, std::string_view section, std::string_view key,
             std::string_view value) override {
    if (Store()) {
      store_->Write(application, section, key, value);
    }
  }
  void Remove(std::string_view application, std::string_view section,
              std::string_view key) override {
    if (Store()) {
      store_->Remove(application, section, key);
    }
  }
  [[nodiscard]] std::string ReadFailure(std::string_view application) const override {
    return Store() ? store_->ReadFailure(application) : "the settings cannot be read: " + why_;
  }
  void WriteAll(std::string_view application, std::string_view section,
                const KeyValues& values) override {
    if (Store()) {
      store_->WriteAll(application, section, values);
    }
  }

 private:
  orlisk::SettingsStore* Store() const {
    if (!tried_) {
      tried_ = true;
      using Make = orlisk::SettingsStore* (*)();
      if (auto make = reinterpret_cast<Make>(
              ModuleSymbol(ORLISK_SETTINGS_MODULE_NAME, "OrliskNewSettingsStore", why_))) {
        store_.reset(make());
      }
    }
    return store_.get();
  }

  mutable bool tried_ = false;
  mutable std::string why_;
  mutable std::unique_ptr<orlisk::SettingsStore> store_;
};

int RunWindow(int argc, char* argv[]) {
  std::string why;
  using WindowMain = int (*)(int, char**);
  if (auto run = reinterpret_cast<WindowMain>(
          ModuleSymbol(ORLISK_WINDOW_MODULE_NAME, "OrliskWindowMain", why))) {
    return run(argc, argv);
  }
  std::fprintf(stderr, "orlisk: the window cannot be opened: %s\n", why.c_str());
  return Failure;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (!KeepStandardDescriptorsOpen()) {
    return orlisk::cli::ExitInternal;  // nothing can be said where nothing is open
  }
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (orlisk::cli::WantsWindow(args)) {
    return RunWindow(argc, argv);
  }
  // Everything else needs no display: the settings file, the serial device and the terminal.
  LoadedSettings settings;
  orlisk::cli::Terminal terminal;
  terminal.errIsTerminal = ::isatty(STDERR_FILENO) == 1;
  terminal.inIsTerminal = ::isatty(STDIN_FILENO) == 1;
  terminal.environment = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value ? value : "");
  };
  return orlisk::cli::RunCommandLine(args, settings, terminal);
}
