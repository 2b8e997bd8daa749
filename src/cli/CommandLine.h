// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// What orlisk is asked to do from its command line. Without any argument it runs the window
// (Qt's settings come from its environment variables, such as QT_QPA_PLATFORM); `help
// [SUBCOMMAND]` is --help, as git's is; --set-port
// sets the device of a COM port through the program's own settings store, so that scripts
// never write the settings file themselves, and exits. A subcommand (send, list, ...) as the
// first word runs without a window or a display. Anything else is a usage error, never a
// window: a mistyped subcommand must not start one, nor need a display to fail.
//
// The program's main only asks WantsWindow; everything else of its command line is here.

#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "cli/Cli.h"
#include "platform/SettingsStore.h"

namespace orlisk::cli {

struct CommandLine {
  enum class Action { Run, SetPort, Subcommand, Help, Version, Error };
  Action action = Action::Run;
  int port = 0;        // SetPort: 1 to 4
  std::string device;  // SetPort: empty removes the setting
  std::string topic;   // Help: the subcommand whose help is asked for; empty for orlisk's
  std::string error;   // Error: what was wrong, for standard error
};

// args without the program's name.
[[nodiscard]] CommandLine ParseCommandLine(const std::vector<std::string>& args);
[[nodiscard]] std::string CommandLineUsage();

// Whether args (without the program's name) ask for the window: no argument at all.
[[nodiscard]] bool WantsWindow(const std::vector<std::string>& args);

// Does what args (without the program's name) ask for other than the window: --help (or
// help), --version, --set-port, a subcommand, or says what is wrong with them. Returns the exit
// status. settings is the program's own store.
[[nodiscard]] int RunCommandLine(const std::vector<std::string>& args, SettingsStore& settings,
                                 Terminal& terminal);

// Ports/COM<port> becomes device (an empty device removes it, so the port opens
// /dev/ttyS<port-1>); when no COM port is selected yet, port becomes the selected one. Fails
// with what went wrong unless the settings read back as written. Settings that cannot be read
// and a device that is not UTF-8 text (the settings file holds nothing else) are refused
// before anything is written; settings that do not read back are put back as they were.
Status SetPortDevice(SettingsStore& settings, int port, std::string_view device);

}  // namespace orlisk::cli
