// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// What send sends: the body from a file (a Word document through the Word reader, any other
// file as text) or from standard input, and the title a body gives.

#include <optional>
#include <string>
#include <string_view>

#include "cli/Invocation.h"

namespace orlisk::cli {

struct Body {
  std::u16string text;
  std::string fileName;  // without its folder; empty for standard input
  std::string note;      // what the text reader had to guess (DecodedText::note)
};

// The body, or nullopt with the failure reported and its status in failed.
std::optional<Body> ReadBody(Invocation& run, const std::string& file, int& failed);

// The body's first line, without the blanks around it.
std::u16string FirstLine(std::u16string_view body);

}  // namespace orlisk::cli
