// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// orlisk's subcommands: `orlisk VERB [options] [operands]`, the organizer driven from a
// script over the same link as the window. Plain C++: no display is needed, and nothing here
// creates a GUI application.
//
// Data goes to standard output, every failure is one line on standard error ("orlisk: what:
// why"), and the exit status says how it ended (below).

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "platform/SettingsStore.h"

namespace orlisk::cli {

// Each exit status means one thing; ExitStatuses() is the list --help and the man page give.
inline constexpr int ExitDone = 0;
inline constexpr int ExitUnreachable = 1;  // not reached, stopped answering, or refused
inline constexpr int ExitUsage = 2;        // bad options or operands, or an unreadable input
inline constexpr int ExitLocked = 3;       // locked, and no or a wrong password was given
inline constexpr int ExitNoRoom = 4;       // out of memory or record IDs, or the battery is low
inline constexpr int ExitArchive = 5;      // the archive cannot be opened, read or written
inline constexpr int ExitNotFound = 6;     // a memo named by its number is not there
inline constexpr int ExitPartial = 7;      // the organizer lists only part of what it holds
inline constexpr int ExitNotStorable = 8;  // a memo too long for what the organizer can hold
inline constexpr int ExitOutputLost = 9;   // done, but its report could not be written
inline constexpr int ExitInternal = 10;    // the program failed unexpectedly
inline constexpr int ExitConflict = 11;    // synced, but conflicts are left to resolve
inline constexpr int ExitGuarded = 12;     // nothing was synced: a guard stopped it
inline constexpr int ExitFolder = 13;      // the folder cannot be read or written, or is busy
// Ended by SIGINT or SIGTERM after the work at hand was closed: 128 + the signal's number.
inline constexpr int ExitSignalBase = 128;

struct ExitStatus {
  int status;
  std::string_view meaning;
  std::vector<ErrorKind> kinds;  // the failures that end with it
};

// Every exit status of a subcommand, what it means and the kinds of failure that end with it,
// in order: the one table that the exit status of a failure comes from, and the list --help
// and the man page give. Every kind is in exactly one row.
[[nodiscard]] const std::vector<ExitStatus>& ExitStatuses();

// The exit status of a failure of kind, from ExitStatuses(). Stopped stands for 128 + the
// signal; its row gives SIGINT's.
[[nodiscard]] int ExitStatusOf(ErrorKind kind);

// Where a subcommand reads and writes, and what it may ask of the environment.
struct Terminal {
  std::FILE* in = stdin;
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  bool errIsTerminal = false;  // progress is drawn only then
  bool inIsTerminal = false;   // a person types what is read from standard input
  // An environment variable; empty when unset.
  std::function<std::string(const char* name)> environment;
};

// True when word names a subcommand.
[[nodiscard]] bool IsSubcommand(std::string_view word);

// "'WORD' is not a subcommand", and the nearest subcommand when word looks like a slip of the
// fingers ("; did you mean 'send'?"); word shown as for a message.
[[nodiscard]] std::string UnknownSubcommand(std::string_view word);

// Runs args[0] (a subcommand) with the rest of args; returns the exit status. settings is the
// program's own store (the COM port and each port's device). Whatever a subcommand throws
// ends it with one line on standard error and ExitInternal.
[[nodiscard]] int RunSubcommand(const std::vector<std::string>& args, SettingsStore& settings,
                                Terminal& terminal);

// What `orlisk NAME --help` shows; empty when name is no subcommand.
[[nodiscard]] std::string SubcommandHelpOf(std::string_view name);

// The subcommands' part of `orlisk --help`, exit statuses included.
[[nodiscard]] std::string SubcommandUsage();

}  // namespace orlisk::cli
