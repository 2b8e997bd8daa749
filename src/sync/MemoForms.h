// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The text forms both sides of a sync are compared in. A memo is compared as its whole body read
// back as UTF-8 (the bytes of the file it is written to); a file is compared as what the
// organizer holds once it is sent: its name and text normalised (NFC), made organizer text as
// every sender makes it, the title cut as the upload cuts it, read back.

#include <cstddef>
#include <string>
#include <string_view>

#include "sync/SyncState.h"

namespace orlisk::sync {

// What the organizer holds once a file is sent.
struct SentMemo {
  // The organizer's 8-bit title, cut to leave room for the longest part number, without the
  // numbers; and the whole 8-bit body, all parts.
  std::string title8;
  std::string body8;
  // Both read back: the memo's title as UTF-8, and its organizer hash.
  std::string title;
  ContentHash hash;
  std::size_t parts = 1;
  // Characters of title and body that the organizer text replaced or dropped.
  std::size_t changedCharacters = 0;
  // More than MemoPartLimit parts: the upload would refuse it (TooManyPartsMessage), so it is
  // reported, not sent.
  bool tooManyParts = false;
};

// The sent form of the file titled title (its name without ".txt") holding fileBytes, both
// UTF-8; a malformed sequence is U+FFFD, as Utf16FromUtf8 makes it.
[[nodiscard]] SentMemo SentForm(std::string_view title, std::string_view fileBytes);

// What the upload puts after the title of part i of count (count > 1): "  2 of 12".
[[nodiscard]] std::string PartNumber(std::size_t i, std::size_t count);

// The hash of a memo whose whole body (all parts, 8-bit) is body8.
[[nodiscard]] ContentHash OrganizerHash(std::string_view body8);
// The bytes of the file written from that memo: HashOf(FileBytesOf(b)) == OrganizerHash(b).
[[nodiscard]] std::string FileBytesOf(std::string_view body8);

// The key under which two names (UTF-8) are one name on a folder that ignores case or
// normalises Unicode: NFC, full case folding, NFC again (folding can undo a composition).
[[nodiscard]] std::string NameKey(std::string_view name);

}  // namespace orlisk::sync
