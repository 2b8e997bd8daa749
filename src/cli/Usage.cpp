// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "cli/Usage.h"

#include <algorithm>

#include "cli/Options.h"

namespace orlisk::cli {
namespace {

// Builds the help texts as strings and holds the table that ties error kinds to exit statuses.
// SubcommandHelp makes one subcommand's page and SubcommandUsage the subcommands' share of the
// general page; both take names, synopses and summaries from the Subcommand records and lay
// options out through AppendOptions. ExitStatuses is printed by SubcommandUsage and searched by
// ExitStatusOf, so the status the help gives for an error kind is the one looked up for it.
void AppendOptions(std::string& text, const std::vector<OptionSpec>& options) {
  for (const OptionSpec& option : options) {
    std::string left = "  " + std::string(option.name);
    if (!option.value.empty()) {
      left += " " + std::string(option.value);
    }
    // Help starts after 26 characters: "  --json" has 8 and is filled with 18 spaces. A left part
    // of 26 or more grows by one space instead, so it is not cut and stays apart from its help.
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
  // In "list or search the archive\nOne line each" the full stop goes before the line break; a
  // summary of a single line, such as import's, gets it at the very end.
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
  using enum ErrorKind;
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The ExitDone row has no kinds, which keeps an error from being mapped to success.
  static const std::vector<ExitStatus> statuses = {
      {ExitDone, "done", {}},
      {ExitUnreachable,
       "the organizer could not be reached, stopped answering, or refused",
       {Unreachable, Refused}},
      {ExitUsage,
       "a usage error (bad options or operands, or an input that cannot be read)",
       {Usage, Unreadable}},
      {ExitLocked, "the organizer is locked and no or a wrong password was given", {Locked}},
      {ExitNoRoom, "the organizer is out of memory or record IDs, or its battery is low", {NoRoom}},
      {ExitArchive, "the archive cannot be opened, read or written", {Archive}},
      {ExitNotFound,
       "a memo named by its number is not on the organizer or in the archive",
       {NotFound}},
      {ExitPartial,
       "the organizer lists only part of what it holds: nothing was taken as the whole",
       {Partial}},
      {ExitNotStorable,
       "a memo is too long for what the organizer can hold; nothing of it was sent",
       {NotStorable}},
      {ExitOutputLost,
       "done, but its report could not be written (do not repeat it)",
       {OutputLost}},
      {ExitInternal, "the program failed unexpectedly; the message says why", {Internal}},
      {ExitConflict,
       "synced, but memos changed on both sides are left as conflicts to resolve",
       {Conflict}},
      {ExitGuarded,
       "nothing was synced: too much would be deleted, or the folder is not the one synced "
       "before (the message says which option goes on)",
       {Guarded}},
      {ExitFolder, "the folder cannot be read or written, or another sync is using it", {Folder}},
      {ExitSignalBase + 2,
       "interrupted (SIGINT; 143 for SIGTERM): the work at hand was closed first",
       {Stopped}},
  };
  return statuses;
}

int ExitStatusOf(ErrorKind kind) {
  for (const ExitStatus& exit : ExitStatuses()) {
    // The first row holding the kind wins, so a kind belongs in one row only. Unreadable, for
    // example, is found beside Usage and gives ExitUsage.
    if (std::find(exit.kinds.begin(), exit.kinds.end(), kind) != exit.kinds.end()) {
      return exit.status;
    }
  }
  return ExitInternal;  // a kind without a row; the table's test sees to it that none is
}

// The seven leading spaces of the synopsis lines are the width of "Usage: ", so they line up under
// a usage line placed before this text.
std::string SubcommandUsage() {
  std::string text;
  for (const Subcommand& command : Subcommands()) {
    text +=
        "       orlisk " + std::string(command.name) + " " + std::string(command.synopsis) + "\n";
  }
  text += "\nSubcommands (each needs no display):\n";
  for (const Subcommand& command : Subcommands()) {
    std::string left = "  " + std::string(command.name);
    // resize also cuts: with the two leading spaces, a name may have at most 11 characters if a
    // space is to remain before the summary. "categories" has 10 and leaves two.
    left.resize(14, ' ');
    // Only the summary's first line fits this list. Without a line break find gives npos, and
    // substr then takes the whole summary.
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
    // Names a, b and c become "a, b and c". The test for k == 0 comes first, so a single name,
    // which is also the last, gets no " and " before it.
    names += std::string(k == 0                        ? ""
                         : k + 1 == archiveOnly.size() ? " and "
                                                       : ", ") +
             std::string(archiveOnly[k]);
  }
  text += "\nLink options of the subcommands that use the organizer (all but " + names +
          ";\nthose work on the archive alone, take none and read no password):\n";
  AppendOptions(text, LinkOptions());
  text +=
      "The password file is a regular file, its first line at most 4096 bytes;\n"
      "ORLISK_PASSWORD_FILE names one. The password is never taken as an argument.\n"
      "\n"
      "SIGINT or SIGTERM during send lets the part at hand finish, closes the session, prints\n"
      "the parts stored and ends with 128 + the signal; a second signal ends it at once.\n"
      "\n"
      "Exit status of a subcommand:\n";
  for (const ExitStatus& exit : ExitStatuses()) {
    std::string number = "  " + std::to_string(exit.status);
    // Six characters hold the two leading spaces, a status of up to three digits and a space.
    number.resize(6, ' ');
    text += number + std::string(exit.meaning) + "\n";
  }
  return text;
}

}  // namespace orlisk::cli
