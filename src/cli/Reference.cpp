// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// orlisk-cli-reference: what the table of subcommands says, written where a user reads it
// besides --help, so that the man page and the bash completion cannot drift from it. The build
// runs it:
//
//   orlisk-cli-reference man TEMPLATE VERSION DATE OUTPUT   the man page from its template
//   orlisk-cli-reference completion OUTPUT                  the bash completion
//
// The man page's JSON OUTPUT lists the keys of the vocabulary (cli/JsonKeys.h).
//
// The template is roff with marker lines that the table fills in; a marker for no subcommand,
// or a subcommand without its markers, fails the build; @PROJECT_VERSION@ becomes VERSION and
// @ORLISK_RELEASE_DATE@ DATE.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/Roff.h"
#include "cli/Cli.h"
#include "cli/Invocation.h"
#include "cli/JsonKeys.h"
#include "cli/Options.h"

namespace {

using orlisk::Roff;
using orlisk::cli::OptionSpec;
using orlisk::cli::Reach;
using orlisk::cli::Subcommand;
using orlisk::cli::Subcommands;

// A synopsis in roff: options bold, operands italic, brackets, bars and ellipses roman.
std::string RoffSynopsis(std::string_view synopsis) {
  std::string roff;
  std::size_t i = 0;
  while (i < synopsis.size()) {
    const char c = synopsis[i];
    if (c == '[' || c == ']' || c == '|' || c == ' ' || c == '.') {
      roff += c;
      ++i;
      continue;
    }
    // The word is never empty, since c is no separator, so i moves on in every pass. "FILE..."
    // becomes the word FILE and then three roman dots.
    const std::size_t end = synopsis.find_first_of("[]| .", i);
    const std::string_view word =
        synopsis.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
    roff += word.starts_with('-') ? "\\fB" + Roff(word, true) + "\\fR"
                                  : "\\fI" + Roff(word, false) + "\\fR";
    i += word.size();
  }
  return roff;
}

// The value goes through RoffSynopsis, so NAME|NUMBER comes out as two italic words with a roman
// bar between them. A flag has an empty value and gets no trailing space.
std::string RoffOption(const OptionSpec& option) {
  std::string roff = "\\fB" + Roff(option.name, true) + "\\fR";
  if (!option.value.empty()) {
    roff += " " + RoffSynopsis(option.value);
  }
  return roff;
}

// A subcommand's synopsis after its name: nothing when it takes nothing.
std::string Operands(const Subcommand& command) {
  return command.synopsis.empty() ? std::string() : " " + RoffSynopsis(command.synopsis);
}

// A help text as a sentence.
std::string Sentence(std::string_view text) {
  std::string sentence(text);
  // Only a small ASCII letter is raised; a text that begins with a dash or a digit stays as it is.
  if (!sentence.empty() && sentence[0] >= 'a' && sentence[0] <= 'z') {
    sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
  }
  if (!sentence.ends_with('.')) {
    sentence += '.';
  }
  // Escaping comes last, so the tests above see the plain text and not roff sequences.
  return Roff(sentence, false);
}

// Throws instead of returning null, so a template that names an unknown subcommand ends in main's
// error exit. The marker is passed only for the message.
const Subcommand& Named(std::string_view name, std::string_view marker) {
  for (const Subcommand& command : Subcommands()) {
    if (command.name == name) {
      return command;
    }
  }
  throw std::runtime_error("the marker '" + std::string(marker) + "' names no subcommand");
}

// Looks a link option up by its name with the dashes, as in the marker "LINK-OPTION --port", and
// throws like Named when there is none.
const OptionSpec& LinkOption(std::string_view name, std::string_view marker) {
  for (const OptionSpec& option : orlisk::cli::LinkOptions()) {
    if (option.name == name) {
      return option;
    }
  }
  throw std::runtime_error("the marker '" + std::string(marker) + "' names no link option");
}

// The marker lines and what each becomes.
std::string ManLine(const std::string& line, std::set<std::string>& used) {
  // A marker must fill its line from the first character to the last; a line with other text
  // around an @ is copied through.
  if (!line.starts_with('@') || !line.ends_with('@')) {
    return line + "\n";
  }
  const std::string marker = line.substr(1, line.size() - 2);
  // The set holds the marker with its name, so OPTIONS may stand once for each subcommand. ManPage
  // reads the same set afterwards to find the markers that never came.
  if (!used.insert(marker).second) {
    throw std::runtime_error("the marker '" + marker + "' stands twice");
  }
  // Split at the first space: "LINK-OPTION --port" gives the kind LINK-OPTION and the name --port.
  // A marker without a space, such as SYNOPSIS, is all kind and has an empty name.
  const std::size_t space = marker.find(' ');
  const std::string kind = marker.substr(0, space);
  const std::string name = space == std::string::npos ? "" : marker.substr(space + 1);
  std::string roff;
  if (kind == "SYNOPSIS") {
    for (const Subcommand& command : Subcommands()) {
      roff += ".br\n\\fBorlisk " + std::string(command.name) + "\\fR" + Operands(command) + "\n";
    }
  } else if (kind == "SUBCOMMAND") {
    const Subcommand& command = Named(name, marker);
    roff = ".TP\n\\fB" + std::string(command.name) + "\\fR" + Operands(command) + "\n";
  } else if (kind == "OPTIONS") {
    const Subcommand& command = Named(name, marker);
    // A subcommand without options of its own turns its marker into nothing, yet the template must
    // still carry the marker. Otherwise .RS and .RE indent the options beneath the subcommand's
    // entry.
    if (!command.options.empty()) {
      roff = ".RS\n";
      for (const OptionSpec& option : command.options) {
        roff += ".TP\n" + RoffOption(option) + "\n" + Sentence(option.help) + "\n";
      }
      roff += ".RE\n";
    }
  } else if (kind == "LINK-OPTION") {
    // Only the tag line is written, without the option's help: the template's lines after the
    // marker become the text of the entry.
    roff = ".TP\n" + RoffOption(LinkOption(name, marker)) + "\n";
  } else if (kind == "EXIT-STATUS") {
    for (const orlisk::cli::ExitStatus& exit : orlisk::cli::ExitStatuses()) {
      roff += ".TP\n.B " + std::to_string(exit.status) + "\n" + Sentence(exit.meaning) + "\n";
    }
  } else if (kind == "JSON-KEYS") {
    for (const orlisk::cli::JsonKey& key : orlisk::cli::JsonVocabulary()) {
      roff += ".TP\n.B " + std::string(key.name) + "\n";
      // A key with a successor gets the fixed deprecation text in place of its own meaning.
      if (key.replacedBy.empty()) {
        roff += Sentence(key.meaning) + "\n";
      } else {
        roff += "The same as \\fB" + std::string(key.replacedBy) +
                "\\fP, beside it for the scripts written before it (deprecated: read \\fB" +
                std::string(key.replacedBy) + "\\fP; a later release drops it).\n";
      }
    }
  } else {
    throw std::runtime_error("no marker '" + marker + "'");
  }
  return roff;
}

// Works in two passes: every template line is filled in and appended, then the markers that were
// used are held against those the tables call for. A table entry the template forgot is thus an
// error, not a gap in the page.
std::string ManPage(std::istream& in, const std::string& version, const std::string& date) {
  std::set<std::string> used;
  std::string page;
  for (std::string line; std::getline(in, line);) {
    // Both placeholders are replaced before ManLine sees the line, else a line holding nothing but
    // one of them would be refused as an unknown marker. Each search starts again at the front of
    // the line, so several on one line are all replaced, and the inserted text must not contain
    // its own placeholder.
    for (std::size_t at; (at = line.find("@PROJECT_VERSION@")) != std::string::npos;) {
      line.replace(at, std::string_view("@PROJECT_VERSION@").size(), version);
    }
    for (std::size_t at; (at = line.find("@ORLISK_RELEASE_DATE@")) != std::string::npos;) {
      line.replace(at, std::string_view("@ORLISK_RELEASE_DATE@").size(), date);
    }
    page += ManLine(line, used);
  }
  // These strings must match the template's markers character for character, with one space before
  // the name. Adding a subcommand therefore calls for two new markers and adding a link option for
  // one.
  std::vector<std::string> needed = {"SYNOPSIS", "EXIT-STATUS", "JSON-KEYS"};
  for (const Subcommand& command : Subcommands()) {
    needed.push_back("SUBCOMMAND " + std::string(command.name));
    needed.push_back("OPTIONS " + std::string(command.name));
  }
  for (const OptionSpec& option : orlisk::cli::LinkOptions()) {
    needed.push_back("LINK-OPTION " + std::string(option.name));
  }
  for (const std::string& marker : needed) {
    if (!used.contains(marker)) {
      throw std::runtime_error("the template lacks the marker '@" + marker + "@'");
    }
  }
  return page;
}

// What Tab offers for an option's value, by the value it takes.
std::string ValueCompletion(const OptionSpec& option) {
  // Keyed by the exact text of OptionSpec::value. TITLE maps to an empty string, which means that
  // nothing is offered, while a value missing here is an error. PATH starts from /dev/tty as long
  // as nothing has been typed, and NAME|NUMBER offers only the numbers.
  static const std::map<std::string_view, std::string_view> byValue = {
      {"N", "COMPREPLY=($(compgen -W \"1 2 3 4\" -- \"$cur\"))"},
      {"PATH", "COMPREPLY=($(compgen -f -- \"${cur:-/dev/tty}\"))"},
      {"FILE", "_filedir"},
      {"TITLE", ""},
      {"NAME|NUMBER", "COMPREPLY=($(compgen -W \"0 1 2 3 4 5 6 7\" -- \"$cur\"))"},
  };
  const auto found = byValue.find(option.value);
  if (found == byValue.end()) {
    throw std::runtime_error("no completion for the value " + std::string(option.value) + " of " +
                             std::string(option.name));
  }
  return std::string(found->second);
}

// What Tab offers for an operand: files for FILE, folders for DIR, else nothing.
std::string OperandCompletion(const Subcommand& command) {
  const std::string_view synopsis = command.synopsis;
  // DIR is tested first, so a synopsis with both words offers folders only. The search covers the
  // whole synopsis, wherever in it the word stands.
  if (synopsis.find("DIR") != std::string_view::npos) {
    return "_filedir -d";
  }
  if (synopsis.find("FILE") != std::string_view::npos) {
    return "_filedir";
  }
  return "";
}

// Gathers what the tables hold before writing any of the script: the names as a word list for
// compgen, the same names joined by bars as a case pattern, and the completion of each option that
// takes a value.
std::string Completion() {
  std::string names;
  std::string pattern;
  for (const Subcommand& command : Subcommands()) {
    names += (names.empty() ? "" : " ") + std::string(command.name);
    pattern += (pattern.empty() ? "" : " | ") + std::string(command.name);
  }
  // Each option whose value has a completion of its own, once.
  std::map<std::string_view, std::string> values;
  // emplace keeps the first entry for a name, so options that share a name must take the same kind
  // of value. Flags are left out, because the word after a flag is not its value.
  const auto note = [&values](const std::vector<OptionSpec>& options) {
    for (const OptionSpec& option : options) {
      if (!option.value.empty()) {
        values.emplace(option.name, ValueCompletion(option));
      }
    }
  };
  note(orlisk::cli::LinkOptions());
  for (const Subcommand& command : Subcommands()) {
    note(command.options);
  }

  std::ostringstream out;
  // The shell function decides in order: the word after help, then the value of the option in
  // $prev, then what $command takes. The earlier cases return, so the later ones see only words
  // that are still open. With -s, _init_completion splits --port=2, so that it completes like
  // --port 2. The loop takes the first word before the cursor that names a subcommand.
  out << "# SPDX-FileCopyrightText: 2026 the Orlisk developers\n"
         "# SPDX-License-Identifier: MIT\n"
         "\n"
         "# bash completion for orlisk, written by orlisk-cli-reference from the table of\n"
         "# subcommands.\n"
         "_orlisk() {\n"
         "  local cur prev words cword\n"
         "  _init_completion -s || return\n"
         "\n"
         "  local subcommands=\""
      << names
      << "\"\n"
         "  # orlisk help SUBCOMMAND, and nothing after it.\n"
         "  if [[ $cword -ge 2 && ${words[1]} == help ]]; then\n"
         "    if [[ $cword -eq 2 ]]; then\n"
         "      COMPREPLY=($(compgen -W \"$subcommands\" -- \"$cur\"))\n"
         "    fi\n"
         "    return\n"
         "  fi\n"
         "  local command=\"\" i\n"
         "  for ((i = 1; i < cword; i++)); do\n"
         "    case ${words[i]} in\n"
         "      "
      << pattern
      << ")\n"
         "        command=${words[i]}\n"
         "        break\n"
         "        ;;\n"
         "    esac\n"
         "  done\n"
         "\n"
         "  case $prev in\n";
  // The map is sorted by name, so the order of the arms does not depend on the order of the
  // tables. An arm returns even when its completion is empty; otherwise a title would be offered
  // the subcommand's options.
  for (const auto& [name, completion] : values) {
    out << "    " << name << ")\n";
    if (!completion.empty()) {
      out << "      " << completion << "\n";
    }
    out << "      return\n"
           "      ;;\n";
  }
  // --set-port is written out by hand and takes two words: the number right after it, then a path,
  // which is completed only when --set-port is the first word and the cursor is on the third. The
  // arm for an empty $command offers the top-level words at the first position only.
  out << "    --set-port)\n"
         "      COMPREPLY=($(compgen -W \"1 2 3 4\" -- \"$cur\"))\n"
         "      return\n"
         "      ;;\n"
         "  esac\n"
         "  if [[ $cword -eq 3 && ${words[1]} == --set-port ]]; then\n"
         "    COMPREPLY=($(compgen -f -- \"${cur:-/dev/tty}\"))\n"
         "    return\n"
         "  fi\n"
         "\n"
         "  case $command in\n"
         "    \"\")\n"
         "      if [[ $cword -eq 1 ]]; then\n"
         "        COMPREPLY=($(compgen -W \"$subcommands help --set-port --help --version\" -- "
         "\"$cur\"))\n"
         "      fi\n"
         "      ;;\n";
  for (const Subcommand& command : Subcommands()) {
    std::string options;
    // LinkOptionsOf is empty for a subcommand that does not reach the organizer, so --port and its
    // like are not offered there.
    for (const auto* list :
         {&command.options, &orlisk::cli::LinkOptionsOf(command), &orlisk::cli::HelpOption()}) {
      for (const OptionSpec& option : *list) {
        options += (options.empty() ? "" : " ") + std::string(option.name);
      }
    }
    const std::string offer = "COMPREPLY=($(compgen -W \"" + options + "\" -- \"$cur\"))";
    const std::string operand = OperandCompletion(command);
    out << "    " << command.name << ")\n";
    // With no operand to complete, the options are offered at once; otherwise they wait for a
    // leading dash, so that Tab on an empty word lists files or folders.
    if (operand.empty()) {
      out << "      " << offer << "\n";
    } else {
      out << "      if [[ $cur == -* ]]; then\n"
             "        "
          << offer
          << "\n"
             "      else\n"
             "        "
          << operand
          << "\n"
             "      fi\n";
    }
    out << "      ;;\n";
  }
  out << "  esac\n"
         "} &&\n"
         "  complete -F _orlisk orlisk\n";
  return out.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  // Tested after close, which flushes: a failed open, write or flush leaves the stream in a failed
  // state, so one test covers all three.
  if (!file) {
    throw std::runtime_error(path + " could not be written");
  }
}

}  // namespace

// Exits with 0 once the output is written, 1 with a message when anything threw, and 2 for a wrong
// command line. The whole text is built before WriteFile opens the output, so a bad template
// leaves an existing output file as it was.
int main(int argc, char* argv[]) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 5 && args[0] == "man") {
      std::ifstream in(args[1]);
      if (!in) {
        throw std::runtime_error(args[1] + " cannot be read");
      }
      WriteFile(args[4], ManPage(in, args[2], args[3]));
      return 0;
    }
    if (args.size() == 2 && args[0] == "completion") {
      WriteFile(args[1], Completion());
      return 0;
    }
    std::fputs("usage: orlisk-cli-reference man TEMPLATE VERSION DATE OUTPUT | completion OUTPUT\n",
               stderr);
    return 2;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "orlisk-cli-reference: %s\n", failure.what());
    return 1;
  }
}
