// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// orlisk-doc-text FILE: the main text of a Word 97-2003 document as the composer's import
// receives it before it turns each CR into CR LF, as UTF-8 on standard output. Paragraph marks
// stay CR; every other character stands as it is. On failure: the reason on standard error,
// exit 1.

#include <cstdio>
#include <new>
#include <string>
#include <string_view>

#include "base/Utf8.h"
#include "base/Version.h"
#include "import/DocWordApplication.h"

namespace {

// The name it is installed under; every line it writes starts with it.
constexpr const char* Program = "orlisk-doc-text";
constexpr int UsageError = 2;

std::string Usage() {
  return std::string("usage: ") + Program + " FILE\n" + "       " + Program +
         " --help | --version\n"
         "\n"
         "Prints the main text of the Word 97-2003 document FILE (a .doc file) as Orlisk's\n"
         "Browse imports it, as UTF-8 on standard output; paragraph marks stay carriage\n"
         "returns. A FILE whose name starts with - is given after --.\n"
         "\n"
         "Exit status: 0 printed; 1 the document could not be read (the reason is on standard\n"
         "error); 2 a usage error.\n";
}

// What to print for --help or --version, written out; the exit status.
int Say(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int UsageFailure(const std::string& problem) {
  std::fprintf(stderr, "%s: %s (see --help)\n", Program, problem.c_str());
  return UsageError;
}

}  // namespace

int main(int argc, char* argv[]) {
  // An option is never taken for a file: "--help" is no document to read.
  const char* file = nullptr;
  bool options = true;
  for (int k = 1; k < argc; ++k) {
    const std::string_view word = argv[k];
    if (options && word == "--") {
      options = false;
    } else if (options && (word == "--help" || word == "-h")) {
      return Say(Usage());
    } else if (options && word == "--version") {
      return Say(std::string(Program) + " " + std::string(orlisk::ProgramVersion()) + "\n");
    } else if (options && word.size() > 1 && word[0] == '-') {
      return UsageFailure("unknown option '" + std::string(word) + "'");
    } else if (file != nullptr) {
      return UsageFailure("one FILE only");
    } else {
      file = argv[k];
    }
  }
  if (file == nullptr) {
    std::fputs(Usage().c_str(), stderr);
    return UsageError;
  }
  orlisk::DocWordApplication word;
  orlisk::Status opened = word.Start();
  if (opened) {
    opened = word.Open(file);
  }
  if (!opened) {
    std::fprintf(stderr, "%s: %s: %s\n", Program, file, opened.Reason().c_str());
    return 1;
  }
  const orlisk::Result<std::u16string> text = word.MainText();
  if (!text) {
    std::fprintf(stderr, "%s: %s: %s\n", Program, file, text.Reason().c_str());
    return 1;
  }
  std::string utf8;
  try {
    utf8 = orlisk::ToUtf8(text.Value());
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: %s: %s\n", Program, file,
                 std::string(orlisk::WordFailureReason(orlisk::WordFailure::Unreadable)).c_str());
    return 1;
  }
  if (std::fwrite(utf8.data(), 1, utf8.size(), stdout) != utf8.size() || std::fflush(stdout) != 0) {
    std::perror(Program);
    return 1;
  }
  return 0;
}
