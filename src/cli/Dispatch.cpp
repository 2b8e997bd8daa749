// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// Finding the subcommand a command line names and running it: its options read, its --help
// shown, and whatever it throws turned into one line and an exit status.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/CliText.h"
#include "cli/Invocation.h"
#include "cli/Options.h"
#include "cli/Usage.h"

namespace orlisk::cli {
namespace {

// A word longer than this is compared with no subcommand name.
constexpr std::size_t NearWordLimit = 32;

const Subcommand* FindSubcommand(std::string_view name) {
  for (const Subcommand& command : Subcommands()) {
    if (command.name == name) {
      return &command;
    }
  }
  return nullptr;
}

// Edits (a character added, dropped, changed, or two swapped) that turn a into b.
std::size_t Distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) {
    d[i][0] = i;
  }
  for (std::size_t j = 0; j <= b.size(); ++j) {
    d[0][j] = j;
  }
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      };
      const std::size_t change = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// Runs a subcommand that was found; everything it throws is left to the caller's boundary.
int Run(const Subcommand& command, const std::vector<std::string>& args, SettingsStore& settings,
        Terminal& terminal) {
  const std::string name(command.name);
  std::string error;
  std::optional<Arguments> parsed =
      ParseArguments(command, std::vector<std::string>(args.begin() + 1, args.end()), error);
  if (!parsed) {
    const std::string line =
        "orlisk: " + name + ": " + ForMessage(error) + " (see orlisk " + name + " --help)\n";
    std::fputs(line.c_str(), terminal.err);
    return ExitStatusOf(ErrorKind::Usage);
  }
  if (parsed->Has("--help")) {
    const std::string help = SubcommandHelp(command);
    std::fputs(help.c_str(), terminal.out);
    return ExitDone;
  }
  if (parsed->Has("--port") && parsed->Has("--device")) {
    std::fprintf(terminal.err, "orlisk: %s: --port and --device exclude each other\n",
                 name.c_str());
    return ExitStatusOf(ErrorKind::Usage);
  }
  Invocation invocation(command, std::move(*parsed), settings, terminal);
  if (const int status = invocation.Prepare(); status != ExitDone) {
    return status;
  }
  const int status = command.run(invocation);
  errno = 0;
  const bool flushed = std::fflush(terminal.out) == 0;
  const int flushError = errno;
  if (!flushed || std::ferror(terminal.out) != 0) {
    // What the organizer or the archive was asked has happened; repeating it could store a
    // memo twice.
    const int lost = invocation.WriteError() != 0 ? invocation.WriteError() : flushError;
    const std::string why = lost != 0 ? std::strerror(lost) : "it could not be written";
    if (status != ExitDone) {
      invocation.Say("standard output", why);
      return status;
    }
    return invocation.Fail(ErrorKind::OutputLost, "standard output",
                           why + ": the work was done, but its report is lost (do not repeat it)");
  }
  return status;
}

}  // namespace

bool IsSubcommand(std::string_view word) {
  return FindSubcommand(word) != nullptr;
}

std::string UnknownSubcommand(std::string_view word) {
  std::string text = "'" + ForMessage(word) + "' is not a subcommand";
  if (word.size() > NearWordLimit) {
    return text;  // no slip of the fingers, and not worth comparing
  }
  const Subcommand* nearest = nullptr;
  std::size_t best = 0;
  for (const Subcommand& command : Subcommands()) {
    const std::size_t distance = Distance(word, command.name);
    if (nearest == nullptr || distance < best) {
      nearest = &command;
      best = distance;
    }
  }
  // Near enough to be a slip of the fingers, not another word.
  if (nearest != nullptr && best <= std::max<std::size_t>(1, word.size() / 3)) {
    text += "; did you mean '" + std::string(nearest->name) + "'?";
  }
  return text;
}

std::string SubcommandHelpOf(std::string_view name) {
  const Subcommand* command = FindSubcommand(name);
  return command == nullptr ? std::string() : SubcommandHelp(*command);
}

int RunSubcommand(const std::vector<std::string>& args, SettingsStore& settings,
                  Terminal& terminal) {
  const Subcommand* command = args.empty() ? nullptr : FindSubcommand(args[0]);
  if (command == nullptr) {
    const std::string line =
        "orlisk: " + UnknownSubcommand(args.empty() ? "" : args[0]) + " (see --help)\n";
    std::fputs(line.c_str(), terminal.err);
    return ExitStatusOf(ErrorKind::Usage);
  }
  // The one boundary of every subcommand: whatever it throws ends it with one line and the
  // status of an unexpected failure, after the session was closed and the password wiped.
  const std::string_view name = command->name;
  try {
    return Run(*command, args, settings, terminal);
  } catch (const std::bad_alloc&) {
    std::fprintf(terminal.err, "orlisk: %.*s: out of memory\n", static_cast<int>(name.size()),
                 name.data());
  } catch (const std::exception& failure) {
    const std::string line =
        "orlisk: " + std::string(name) + ": " + ForMessage(failure.what()) + "\n";
    std::fputs(line.c_str(), terminal.err);
  } catch (...) {
    std::fprintf(terminal.err, "orlisk: %.*s: an unknown failure\n", static_cast<int>(name.size()),
                 name.data());
  }
  std::fflush(terminal.err);
  return ExitStatusOf(ErrorKind::Internal);
}

}  // namespace orlisk::cli
