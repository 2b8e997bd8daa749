// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// doc-text FILE: the main text of a Word 97-2003 document as the composer's import receives it
// before it turns each CR into CR LF, as UTF-8 on standard output. Paragraph marks stay CR;
// every other character stands as it is. On failure: the reason on standard error, exit 1.

#include <cstdio>
#include <new>
#include <string>

#include "base/Utf8.h"
#include "import/DocWordApplication.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fputs("usage: doc-text FILE\n", stderr);
    return 2;
  }
  orlisk::DocWordApplication word;
  orlisk::Status opened = word.Start();
  if (opened) {
    opened = word.Open(argv[1]);
  }
  if (!opened) {
    std::fprintf(stderr, "doc-text: %s: %s\n", argv[1], opened.Reason().c_str());
    return 1;
  }
  const orlisk::Result<std::u16string> text = word.MainText();
  if (!text) {
    std::fprintf(stderr, "doc-text: %s: %s\n", argv[1], text.Reason().c_str());
    return 1;
  }
  std::string utf8;
  try {
    utf8 = orlisk::ToUtf8(text.Value());
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "doc-text: %s: %s\n", argv[1],
                 std::string(orlisk::WordFailureReason(orlisk::WordFailure::Unreadable)).c_str());
    return 1;
  }
  if (std::fwrite(utf8.data(), 1, utf8.size(), stdout) != utf8.size() || std::fflush(stdout) != 0) {
    std::perror("doc-text");
    return 1;
  }
  return 0;
}
