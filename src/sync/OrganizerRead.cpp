// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "sync/OrganizerRead.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>

#include "archive/ArchiveFolder.h"
#include "link/Records.h"
#include "link/StrNumber.h"
#include "sync/MemoForms.h"

namespace orlisk::sync {
namespace {

constexpr std::size_t NameLimit = 255;  // bytes of one name on the file systems in use

// A part's title as the upload writes it: the title's stem, the part's number and the count.
struct PartTitle {
  std::string_view stem;
  std::size_t number = 0;
  std::size_t count = 0;
};

// The decimal number at the end of text (1 to 3 digits, no leading zero), taken off it.
std::optional<std::size_t> TakeNumber(std::string_view& text) {
  std::size_t digits = 0;
  while (digits < text.size() && digits < 4 && text[text.size() - 1 - digits] >= '0' &&
         text[text.size() - 1 - digits] <= '9') {
    ++digits;
  }
  const std::string_view number = text.substr(text.size() - digits);
  if (digits == 0 || digits > 3 || number.front() == '0') {
    return std::nullopt;
  }
  std::size_t value = 0;
  for (const char c : number) {
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  text.remove_suffix(digits);
  return value;
}

bool TakeSuffix(std::string_view& text, std::string_view suffix) {
  if (!text.ends_with(suffix)) {
    return false;
  }
  text.remove_suffix(suffix.size());
  return true;
}

// The title of a part of a memo the upload cut, "STEM  i of N" with 1 <= i <= N and
// 2 <= N <= MemoPartLimit; nothing for any other title.
std::optional<PartTitle> ReadPartTitle(std::string_view title8) {
  std::string_view rest = title8;
  const std::optional<std::size_t> count = TakeNumber(rest);
  if (!count || !TakeSuffix(rest, " of ")) {
    return std::nullopt;
  }
  const std::optional<std::size_t> number = TakeNumber(rest);
  if (!number || !TakeSuffix(rest, "  ")) {
    return std::nullopt;
  }
  if (*count < 2 || *count > MemoPartLimit || *number < 1 || *number > *count) {
    return std::nullopt;
  }
  return PartTitle{rest, *number, *count};
}

// A memo as read, before the memos are put in order.
struct ReadMemo {
  OrganizerMemo memo;
  MemoText text;
};

// The memo of the records at these places of the download, in this order, under title8.
ReadMemo MemoOf(const MemoDownload& download, const std::vector<std::size_t>& records,
                std::string title8, bool partsMissing) {
  ReadMemo read;
  read.text.title8 = std::move(title8);
  for (const std::size_t i : records) {
    read.memo.recordIds.push_back(static_cast<RecordId>(download.memos[i].recordId));
    read.text.body8 += download.memos[i].body;
  }
  read.memo.category = download.memos[records.front()].category;
  read.memo.title = OrganizerTextToUtf8(read.text.title8);
  read.memo.hash = OrganizerHash(read.text.body8);
  read.memo.partsMissing = partsMissing;
  return read;
}

// Cuts UTF-8 text to at most limit bytes without splitting a character.
std::string CutUtf8(std::string text, std::size_t limit) {
  if (text.size() <= limit) {
    return text;
  }
  std::size_t end = limit;
  while (end > 0 && (static_cast<std::uint8_t>(text[end]) & 0xC0) == 0x80) {
    --end;
  }
  text.resize(end);
  return text;
}

}  // namespace

std::map<int, std::string> CategoryFolderNames(const std::map<int, std::string>& categoryNames) {
  std::map<int, std::string> folders;
  std::set<std::string> taken;  // the NameKeys of the folder names given
  for (int n = 0; n < static_cast<int>(CategoryCount); ++n) {
    const auto named = categoryNames.find(n);
    std::string base =
        SafeFileName(named != categoryNames.end() ? OrganizerTextToUtf8(named->second) : "",
                     "Category" + StrNumber(n), NameLimit);
    if (base.front() == '.') {
      base.front() = '_';
    }
    // Each category takes one key, so one of the first CategoryCount + 1 names is free.
    for (std::size_t k = 1; k <= CategoryCount + 1; ++k) {
      const std::string number = k == 1 ? std::string() : " (" + std::to_string(k) + ")";
      std::string name = CutUtf8(base, NameLimit - number.size()) + number;
      if (taken.insert(NameKey(name)).second) {
        folders.emplace(n, std::move(name));
        break;
      }
    }
  }
  return folders;
}

OrganizerReading ReadOrganizer(const MemoDownload& download,
                               const std::map<int, std::string>& categoryNames, bool tagTableCut,
                               const SyncBase& base) {
  const std::vector<DownloadedMemo>& records = download.memos;
  std::map<RecordId, std::size_t> placeOf;
  for (std::size_t i = 0; i < records.size(); ++i) {
    placeOf.emplace(static_cast<RecordId>(records[i].recordId), i);
  }
  std::vector<bool> taken(records.size(), false);
  std::vector<ReadMemo> memos;

  // A memo the base pairs keeps its records, whatever their titles say now.
  for (const PairingBase& pairing : base.pairings) {
    std::vector<std::size_t> listed;
    for (const RecordId id : pairing.recordIds) {
      const auto found = placeOf.find(id);
      if (found != placeOf.end() && !taken[found->second]) {
        taken[found->second] = true;
        listed.push_back(found->second);
      }
    }
    if (listed.empty()) {
      continue;
    }
    std::string title8 = records[listed.front()].title;
    if (pairing.recordIds.size() > 1) {
      if (const auto part = ReadPartTitle(title8)) {
        title8 = std::string(part->stem);
      }
    }
    memos.push_back(
        MemoOf(download, listed, std::move(title8), listed.size() < pairing.recordIds.size()));
  }

  // Parts by category, stem and count; each part's number and place.
  using GroupKey = std::tuple<int, std::string_view, std::size_t>;
  std::map<GroupKey, std::vector<std::pair<std::size_t, std::size_t>>> groups;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (taken[i]) {
      continue;
    }
    if (const auto part = ReadPartTitle(records[i].title)) {
      groups[{records[i].category, part->stem, part->count}].emplace_back(part->number, i);
    } else {
      memos.push_back(MemoOf(download, {i}, records[i].title, false));
    }
  }
  for (auto& [key, parts] : groups) {
    // Part order; a number given twice keeps the order of the record IDs.
    std::sort(parts.begin(), parts.end(), [&records](const auto& a, const auto& b) {
      return std::pair{a.first, static_cast<RecordId>(records[a.second].recordId)} <
             std::pair{b.first, static_cast<RecordId>(records[b.second].recordId)};
    });
    bool whole = parts.size() == std::get<2>(key);
    std::vector<std::size_t> places;
    for (std::size_t k = 0; k < parts.size(); ++k) {
      whole = whole && parts[k].first == k + 1;
      places.push_back(parts[k].second);
    }
    memos.push_back(MemoOf(download, places, std::string(std::get<1>(key)), !whole));
  }

  std::stable_sort(memos.begin(), memos.end(), [](const ReadMemo& a, const ReadMemo& b) {
    return a.memo.recordIds.front() < b.memo.recordIds.front();
  });
  OrganizerReading reading;
  reading.side.categories = CategoryFolderNames(categoryNames);
  reading.side.tagTableCut = tagTableCut;
  for (ReadMemo& read : memos) {
    reading.side.memos.push_back(std::move(read.memo));
    reading.texts.push_back(std::move(read.text));
  }
  return reading;
}

}  // namespace orlisk::sync
