// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// What decides that a file goes to the word processor, and how its text becomes a memo body;
// the composer's Browse and `orlisk send` import a file the same way.

#include <string>
#include <string_view>

namespace orlisk {

// Only these two spellings of the extension go to Word; ".Doc" is read as a text file.
[[nodiscard]] bool IsWordDocumentName(std::string_view name);

// Word's paragraph marks (CR) as line ends (CR LF); every other character as it stands.
[[nodiscard]] std::u16string WithLineFeeds(std::u16string_view text);

}  // namespace orlisk
