// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "cli/Usage.h"

#include <algorithm>

#include "cli/Options.h"

namespace orlisk::cli {
namespace {

void AppendOptions(std::string& text, const std::vector<OptionSpec>& options) {
  for (const OptionSpec& option : options) {
    std::string left = "  " + std::string(option.name);
    if (!option.value.empty()) {
      left += " " + std::string(option.value);
    }
    left.resize(std::max<std::size_t>(left.size() + 1, 26), ' ');
    text += left + std::string(option.help) + "\n";
  }
}

// The summary's first line as a sentence, then the rest.
std::string Capitalized(std::string_view summary) {
  std::string text(summary);
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  }
  const std::size_t end = text.find('\n');
  text.insert(end == std::string::npos ? text.size() : end, ".");
  return text;
}

}  // namespace

std::string SubcommandHelp(const Subcommand& command) {
  std::string text = "Usage: orlisk " + std::string(command.name) + " " +
                     std::string(command.synopsis) +
                     (command.reach == Reach::Organizer ? " [link options]" : "") + "\n\n" +
                     Capitalized(command.summary) + "\n\n";
  AppendOptions(text, command.options);
  AppendOptions(text, LinkOptionsOf(command));
  AppendOptions(text, HelpOption());
  if (command.reach == Reach::ArchiveOnly) {
    text += "\nWorks on the archive alone: it never opens the organizer or reads a password.\n";
  }
  return text;
}

const std::vector<ExitStatus>& ExitStatuses() {
  static const std::vector<ExitStatus> statuses = {
      {ExitDone, "done"},
      {ExitUnreachable, "the organizer could not be reached, stopped answering, or refused"},
      {ExitUsage, "a usage error (bad options or operands, or an input that cannot be read)"},
      {ExitLocked, "the organizer is locked and no or a wrong password was given"},
      {ExitNoRoom, "the organizer is out of memory or record IDs, or its battery is low"},
      {ExitArchive, "the archive cannot be opened, read or written"},
      {ExitNotFound, "a memo named by its number is not on the organizer or in the archive"},
      {ExitPartial,
       "the organizer lists only part of what it holds: nothing was taken as the whole"},
      {ExitNotStorable,
       "a memo is too long for what the organizer can hold; nothing of it was sent"},
      {ExitOutputLost, "done, but its report could not be written (do not repeat it)"},
      {ExitInternal, "the program failed unexpectedly; the message says why"},
      {ExitSignalBase + 2,
       "interrupted (SIGINT; 143 for SIGTERM): the work at hand was closed first"},
  };
  return statuses;
}

std::string SubcommandUsage() {
  std::string text;
  for (const Subcommand& command : Subcommands()) {
    text +=
        "       orlisk " + std::string(command.name) + " " + std::string(command.synopsis) + "\n";
  }
  text += "\nSubcommands (each needs no display):\n";
  for (const Subcommand& command : Subcommands()) {
    std::string left = "  " + std::string(command.name);
    left.resize(14, ' ');
    text += left + std::string(command.summary.substr(0, command.summary.find('\n'))) + "\n";
  }
  std::vector<std::string_view> archiveOnly;
  for (const Subcommand& command : Subcommands()) {
    if (command.reach == Reach::ArchiveOnly) {
      archiveOnly.push_back(command.name);
    }
  }
  std::string names;
  for (std::size_t k = 0; k < archiveOnly.size(); ++k) {
    names += std::string(k == 0                        ? ""
                         : k + 1 == archiveOnly.size() ? " and "
                                                       : ", ") +
             std::string(archiveOnly[k]);
  }
  text += "\nLink options of the subcommands that use the organizer (all but " + names +
          ";\nthose work on the archive alone, take none and read no password):\n"
          "  --port N              COM port N (1 to 4) as configured; default the configured one\n"
          "  --device PATH         open the serial device PATH directly\n"
          "  --password-file FILE  the organizer's password, the first line (at most 4096 bytes)\n"
          "                        of the regular file FILE, or of standard input with -;\n"
          "                        ORLISK_PASSWORD_FILE names such a file. The password is never\n"
          "                        taken as an argument.\n"
          "\n"
          "SIGINT or SIGTERM during send lets the part at hand finish, closes the session, prints\n"
          "the parts stored and ends with 128 + the signal; a second signal ends it at once.\n"
          "\n"
          "Exit status of a subcommand:\n";
  for (const ExitStatus& exit : ExitStatuses()) {
    std::string number = "  " + std::to_string(exit.status);
    number.resize(6, ' ');
    text += number + std::string(exit.meaning) + "\n";
  }
  return text;
}

}  // namespace orlisk::cli
