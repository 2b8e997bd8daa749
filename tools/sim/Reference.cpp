// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// organizer-sim-reference: the simulator's man page with every flag of its table, so that the
// page cannot drift from --help. The build runs it:
//
//   organizer-sim-reference man TEMPLATE VERSION DATE OUTPUT
//
// The template is roff; its one marker line @OPTIONS@ becomes the flags, under their --help
// headings; @PROJECT_VERSION@ becomes VERSION and @ORLISK_RELEASE_DATE@ DATE. A template
// without the marker fails the build.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/Roff.h"
#include "sim/SimOptions.h"

namespace {

using orlisk::sim::Flag;

// A word as roff shows it: a backslash escaped, and in an option (a word that starts with a
// hyphen) each hyphen a minus, as options are typed.
std::string RoffWord(std::string_view word) {
  return orlisk::Roff(word, word.starts_with('-'));
}

// Text of a paragraph: word by word, so that the options in it stay options; a line that
// would start with a control character is guarded.
std::string RoffText(std::string_view text) {
  std::string roff;
  // Each pass takes one word, so the loop ends within the text's length.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    roff += (start == 0 ? "" : " ") + RoffWord(text.substr(start, end - start));
    start = end + 1;
  }
  if (roff.starts_with('.') || roff.starts_with('\'')) {
    roff.insert(0, "\\&");
  }
  return roff;
}

// A meaning as a sentence.
std::string Sentence(std::string_view meaning) {
  std::string sentence(meaning);
  if (!sentence.empty() && sentence[0] >= 'a' && sentence[0] <= 'z') {
    sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
  }
  if (!sentence.ends_with('.')) {
    sentence += '.';
  }
  return RoffText(sentence);
}

// The flags under their headings, as --help groups them; a flag without a heading (--help,
// --version) comes under General.
std::string Options() {
  std::string roff;
  std::string_view group = "-";
  for (const Flag& flag : orlisk::sim::Flags()) {
    if (flag.group != group) {
      group = flag.group;
      roff += ".SS " + (group.empty() ? std::string("General") : RoffText(group)) + "\n";
    }
    roff += ".TP\n\\fB" + RoffWord(flag.name) + "\\fR";
    if (!flag.value.empty()) {
      roff += " \\fI" + RoffWord(flag.value) + "\\fR";
    }
    roff += "\n" + Sentence(flag.meaning) + "\n";
  }
  roff += ".PP\n" +
          RoffText("OP for --refuse is " + orlisk::sim::RefusableOps() +
                   "; CODE is any 32-bit value.") +
          "\n";
  return roff;
}

void Replace(std::string& line, std::string_view marker, const std::string& by) {
  for (std::size_t at; (at = line.find(marker)) != std::string::npos;) {
    line.replace(at, marker.size(), by);
  }
}

std::string ManPage(std::istream& in, const std::string& version, const std::string& date) {
  std::string page;
  bool filled = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "@OPTIONS@") {
      if (filled) {
        throw std::runtime_error("the marker '@OPTIONS@' stands twice");
      }
      page += Options();
      filled = true;
      continue;
    }
    Replace(line, "@PROJECT_VERSION@", version);
    Replace(line, "@ORLISK_RELEASE_DATE@", date);
    page += line + "\n";
  }
  if (!filled) {
    throw std::runtime_error("the template lacks the marker '@OPTIONS@'");
  }
  return page;
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 5 && args[0] == "man") {
      std::ifstream in(args[1]);
      if (!in) {
        throw std::runtime_error(args[1] + " cannot be read");
      }
      const std::string page = ManPage(in, args[2], args[3]);
      std::ofstream out(args[4], std::ios::binary | std::ios::trunc);
      out << page;
      out.close();
      if (!out) {
        throw std::runtime_error(args[4] + " could not be written");
      }
      return 0;
    }
    std::fputs("usage: organizer-sim-reference man TEMPLATE VERSION DATE OUTPUT\n", stderr);
    return 2;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "organizer-sim-reference: %s\n", failure.what());
    return 1;
  }
}
