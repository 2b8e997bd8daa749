// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "sync/MemoForms.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <cstdint>

#include "archive/MemoArchive.h"
#include "base/Utf8.h"
#include "link/MemoUpload.h"
#include "link/OrganizerText.h"
#include "link/Records.h"
#include "link/StrNumber.h"
#include "sync/ContentHash.h"

namespace orlisk::sync {
namespace {

// Turns memo titles, memo bodies and file names into forms that can be compared. SentForm
// normalises a file's title and text, encodes both as organizer text, then reads the result back,
// so its title and hash reflect what the encoding changed. OrganizerHash hashes the bytes
// FileBytesOf gives, which lets a memo's hash be compared with a file's. NameKey stays in Unicode
// throughout and never passes through organizer text.
icu::UnicodeString Unicode(std::u16string_view text) {
  return {text.data(), static_cast<int32_t>(text.size())};
}

// Text in NFC; as it is when ICU cannot normalise it.
icu::UnicodeString Nfc(const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) {
    return text;
  }
  icu::UnicodeString normal = nfc->normalize(text, status);
  return U_SUCCESS(status) ? normal : text;
}

std::u16string NfcText(std::string_view utf8) {
  const icu::UnicodeString normal = Nfc(Unicode(Utf16FromUtf8(utf8)));
  // The length is passed because getBuffer() promises no terminator, and a U+0000 in the text must
  // not end it early.
  return {normal.getBuffer(), static_cast<std::size_t>(normal.length())};
}

}  // namespace

SentMemo SentForm(std::string_view title, std::string_view fileBytes) {
  const OrganizerText organizerTitle = EncodeOrganizerText(NfcText(title));
  OrganizerText organizerBody = EncodeOrganizerText(NfcText(fileBytes));
  SentMemo sent;
  sent.parts = CountMemoParts(std::string_view(organizerBody.bytes)).count;
  sent.tooManyParts = sent.parts > MemoPartLimit;
  // Counted before the title is cut, so characters lost to the cut are not included.
  sent.changedCharacters = organizerTitle.changes.count + organizerBody.changes.count;
  // As the upload cuts it: every part's title keeps room for the longest number.
  const std::size_t number = sent.parts == 1 ? 0 : PartNumber(sent.parts, sent.parts).size();
  // For 12 parts the longest number is "  12 of 12", 10 bytes, so the title keeps at most
  // TitleCapacity - 10.
  sent.title8 = organizerTitle.bytes.substr(0, memo_record::TitleCapacity - number);
  sent.body8 = std::move(organizerBody.bytes);
  sent.title = OrganizerTextToUtf8(sent.title8);
  sent.hash = OrganizerHash(sent.body8);
  return sent;
}

std::string PartNumber(std::size_t i, std::size_t count) {
  return " " + StrNumber(static_cast<int64_t>(i)) + " of" + StrNumber(static_cast<int64_t>(count));
}

ContentHash OrganizerHash(std::string_view body8) {
  return HashOf(FileBytesOf(body8));
}

std::string FileBytesOf(std::string_view body8) {
  return OrganizerTextToUtf8(body8);
}

std::string NameKey(std::string_view name) {
  icu::UnicodeString key = Nfc(Unicode(Utf16FromUtf8(name)));
  // Full folding can lengthen text: "Straße" and "STRASSE" both become "strasse".
  key.foldCase(U_FOLD_CASE_DEFAULT);
  key = Nfc(key);
  std::string utf8;
  key.toUTF8String(utf8);
  return utf8;
}

}  // namespace orlisk::sync
