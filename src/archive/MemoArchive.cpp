// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "archive/MemoArchive.h"

#include <sqlite3.h>
#include <string>

#include "archive/ArchiveSql.h"
#include "base/Cp1252.h"

namespace orlisk {
namespace {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string OrganizerTextToUtf8(std::string_view bytes) {
  const std::u16string text = DecodeCp1252(bytes);
  std::string out;
  out.reserve(text.size());
  for (const char16_t c : text) {
    AppendUtf8(out, c);  // Windows-1252 lies in the basic plane: no surrogates
  }
  return out;
}

MemoArchive::MemoArchive(sqlite3* db)
    : db_(db), statements_(std::make_unique<StatementCache>(db)) {}

MemoArchive::~MemoArchive() {
  statements_.reset();  // every statement finalized, so the connection closes now
  sqlite3_close_v2(db_);
}

Failure MemoArchive::Fail(std::string_view what) const {
  return {ErrorKind::Archive, std::string(what) + ": " + sqlite3_errmsg(db_)};
}

}  // namespace orlisk
