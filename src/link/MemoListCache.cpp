// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "link/MemoListCache.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace orlisk {
namespace {

TagEntry EntryAt(const TagTableBytes& entries, std::size_t k) {
  return ReadTagEntry(TagEntryBytes(entries.data(), k));
}

// A length field read from the organizer, cut to what its field holds; one with its top bit
// set reads as the large unsigned value it is, as the serial client reads it.
std::size_t FieldLength(std::span<const uint8_t> record, std::size_t at, std::size_t capacity) {
  return std::min<std::size_t>(static_cast<uint16_t>(GetLE16(record, at)), capacity);
}

// A status beyond 16 bits keeps its sign and stays far from the tag states 0, 4 and 8.
int16_t Saturated16(int32_t value) {
  return static_cast<int16_t>(std::clamp<int32_t>(value, std::numeric_limits<int16_t>::min(),
                                                  std::numeric_limits<int16_t>::max()));
}

}  // namespace

TagEntry TagTable::At(std::size_t k) const {
  return EntryAt(entries, k);
}

TagEntry PendingTagList::At(std::size_t k) const {
  return EntryAt(entries, k);
}

void PendingTagList::Put(std::size_t k, TagEntry entry) {
  PutTagEntry(TagEntryBytes(entries.data(), k), entry);
}

MemoListCache::MemoListCache(LinkCore core, LinkSessions& sessions, CategoryTable& categories)
    : core_(core), sessions_(sessions), categories_(categories) {}

void MemoListCache::ResetPendingTags() {
  pending_.count = 0;
  pending_.dirty = false;
}

MemoListCache::Flush MemoListCache::FlushMarks() {
  if (CallLibrary(core_.library.TOPS_PutTags, MemoRecordType, pending_.count,
                  static_cast<const uint8_t*>(pending_.entries.data())) == 1) {
    pending_.dirty = false;
    pending_.count = 0;
    marksSent_ = {};
    return Flush::Sent;
  }
  const LinkSessions::Failure failure = sessions_.ReadFailure();
  const bool shown = failure.response > 0;  // its message said why
  marksSent_ =
      orlisk::Failure{failure.kind, shown ? std::string() : "the organizer did not take the marks"};
  if (failure.onLine) {
    return Flush::LineFailed;
  }
  return failure.response == 0 ? Flush::Locked : Flush::Kept;
}

Result<int16_t> MemoListCache::RefreshMemoList(std::string_view password) {
  return Refresh(password, true);
}

Result<int16_t> MemoListCache::RefreshTagList(std::string_view password) {
  return Refresh(password, false);
}

Result<int16_t> MemoListCache::Refresh(std::string_view password, bool readRecords) {
  // One accepted password a refresh: an organizer that takes it and still answers "locked"
  // ends the refresh instead of being asked for ever.
  bool unlocked = false;
  marksSent_ = {};
  if (readRecords) {
    complete_ = false;
  }
  // A line that fails leaves the cache as the user left it, as a session that did not open.
  const int16_t position = cache_.position;
  const auto lineFailed = [this, position] {
    cache_.position = position;
    return Failure{ErrorKind::Unreachable, std::string(StoppedAnsweringDetail)};
  };
  const auto refused = [this] {
    return Failure{KindOfResponse(sessions_.LastResponse()), std::string(LockedMessage)};
  };
  if (pending_.dirty) {
    Flush flush = FlushMarks();
    // The organizer locks itself at every session; the marks would otherwise never get
    // through to a password-protected one.
    if (flush == Flush::Locked && !password.empty()) {
      const LinkSessions::Unlock unlock = sessions_.TryUnlock(password);
      if (unlock == LinkSessions::Unlock::LineFailed) {
        return lineFailed();
      }
      if (unlock == LinkSessions::Unlock::Taken) {
        unlocked = true;
        flush = FlushMarks();
      }
    }
    if (flush == Flush::LineFailed) {
      return lineFailed();
    }
    if (flush == Flush::Locked) {
      return refused();
    }
  }
  for (;;) {
    categoriesRead_ = categories_.LoadCategoryTable();
    if (readRecords) {
      cache_.position = -1;
    }
    if (FetchTags(password)) {
      if (readRecords) {
        return ReadMemos();
      }
      std::size_t memos = 0;
      for (std::size_t k = 0; k < static_cast<std::size_t>(tags_.count); ++k) {
        memos += tags_.At(k).state != DeletedState ? 1U : 0U;
      }
      return static_cast<int16_t>(memos);  // at most the table's 256 entries
    }
    // A refusal ends the refresh as locked once its message is shown, and only the locked
    // code is worth the password; a call lost on the line was refused by nobody.
    const LinkSessions::Failure failure = sessions_.ReadFailure();
    if (failure.onLine) {
      return lineFailed();
    }
    if (failure.response != 0 || password.empty() || unlocked) {
      return refused();
    }
    const LinkSessions::Unlock unlock = sessions_.TryUnlock(password);
    if (unlock == LinkSessions::Unlock::LineFailed) {
      return lineFailed();
    }
    if (unlock != LinkSessions::Unlock::Taken) {
      return refused();
    }
    unlocked = true;
  }
}

bool MemoListCache::FetchTags(std::string_view password) {
  const int16_t flags = GetTagsFlags(!password.empty());
  int16_t count = 0;
  if (CallLibrary(core_.library.TOPS_GetTags, MemoRecordType, flags, &count,
                  tags_.entries.data()) != 1) {
    return false;
  }
  // The table holds 256 entries; a count beyond them names nothing the library wrote.
  tagsCut_ = count > static_cast<int16_t>(tag_entry::TableCapacity);
  tagsHeld_ = std::max<int16_t>(count, 0);
  tags_.count = std::clamp<int16_t>(count, 0, tag_entry::TableCapacity);
  return true;
}

int16_t MemoListCache::ReadMemos() {
  const auto tagCount = static_cast<std::size_t>(tags_.count);
  std::size_t memoCount = 0;
  for (std::size_t k = 0; k < tagCount; ++k) {
    memoCount += tags_.At(k).state != DeletedState ? 1U : 0U;
  }
  cache_.entries.assign(memoCount, MemoCacheEntry{});
  cache_.count = static_cast<int16_t>(memoCount);

  // A failed read ends the walk; the memos behind it stay empty.
  std::size_t t = 0;
  std::size_t m = 0;
  bool lastRead = true;
  core_.progress.Start(static_cast<int>(memoCount));
  while (lastRead && t < tagCount && m < memoCount) {
    while (t < tagCount && tags_.At(t).state == DeletedState) {
      ++t;
    }
    if (t == tagCount) {
      break;
    }
    int32_t status = 0;
    lastRead = CallLibrary(core_.library.TOPS_GetRecord, MemoRecordType, tags_.At(t).recordId,
                           &status, record_.data()) == 1;
    if (lastRead) {
      Keep(cache_.entries[m], static_cast<int16_t>(t), tags_.At(t).recordId, status);
      ++m;
      core_.progress.Step(static_cast<int>(m));
    }
    ++t;
  }
  core_.progress.Finish();
  complete_ = m == memoCount && !tagsCut_;
  return cache_.count;
}

void MemoListCache::Keep(MemoCacheEntry& entry, int16_t tagIndex, int32_t recordId,
                         int32_t status) {
  namespace mr = memo_record;
  entry.category = record_[mr::CategoryOffset];
  const std::size_t titleLength = FieldLength(record_, mr::TitleLengthOffset, mr::TitleCapacity);
  const std::size_t bodyLength = FieldLength(record_, mr::BodyLengthOffset, mr::BodyCapacity);
  PutLE16(entry.titleLength, 0, static_cast<int16_t>(titleLength));
  std::memcpy(entry.title.data(), &record_[mr::TitleOffset], titleLength);
  PutLE16(entry.bodyLength, 0, static_cast<int16_t>(bodyLength));
  std::memcpy(entry.body.data(), &record_[mr::BodyOffset], bodyLength);
  entry.read = true;
  entry.tagIndex = tagIndex;
  entry.recordId = recordId;
  entry.state = Saturated16(status);
  entry.categoryName = categories_.CategoryName(entry.category);
}

int16_t MemoListCache::StepMemo(bool forward, SteppedMemo& memo) {
  // Not held inside the list, only inside the 16 bits it is kept in.
  const int next =
      std::clamp(cache_.position + (forward ? 1 : -1), int{std::numeric_limits<int16_t>::min()},
                 int{std::numeric_limits<int16_t>::max()});
  cache_.position = static_cast<int16_t>(next);
  if (MemoCacheEntry* entry = Current()) {
    const std::size_t titleLength = FieldLength(entry->titleLength, 0, entry->title.size());
    const std::size_t bodyLength = FieldLength(entry->bodyLength, 0, entry->body.size());
    memo.title.assign(reinterpret_cast<const char*>(entry->title.data()), titleLength);
    memo.body.clear();
    memo.body.reserve(bodyLength + bodyLength / 8);
    for (std::size_t i = 0; i < bodyLength; ++i) {
      if (entry->body[i] == '\n') {
        memo.body += '\r';
      }
      memo.body += static_cast<char>(entry->body[i]);
    }
    memo.state = entry->state;
    memo.categoryName = entry->categoryName;
    memo.position = static_cast<int16_t>(next + 1);
    memo.read = entry->read;
  }
  int16_t code = 0;
  if (next == cache_.count - 1) {
    code = NavAtLast;
  }
  if (next == 0) {
    code = NavAtFirst;
  }
  if (cache_.count == 1) {
    code = NavOnlyOne;
  }
  return code;
}

MemoCacheEntry* MemoListCache::Current() {
  const int position = cache_.position;
  if (position < 0 || static_cast<std::size_t>(position) >= cache_.entries.size()) {
    return nullptr;
  }
  return &cache_.entries[static_cast<std::size_t>(position)];
}

bool MemoListCache::MarkForDeletion() {
  MemoCacheEntry* entry = Current();
  // An entry whose read failed has no record ID of its own to name.
  if (entry == nullptr || !entry->read) {
    return false;
  }
  if (entry->state == MarkedState) {
    return true;
  }
  if (!QueueMark(entry->recordId)) {
    return false;
  }
  entry->state = MarkedState;
  return true;
}

bool MemoListCache::MarkForDeletion(int32_t recordId) {
  return FindTag(recordId).has_value() && QueueMark(recordId);
}

bool MemoListCache::QueueMark(int32_t recordId) {
  // The list holds 256 entries; a further mark is refused rather than written past it.
  if (pending_.count >= static_cast<int16_t>(tag_entry::TableCapacity)) {
    return false;
  }
  pending_.Put(static_cast<std::size_t>(pending_.count), {recordId, MarkedState});
  pending_.dirty = true;
  ++pending_.count;
  return true;
}

std::optional<std::size_t> MemoListCache::FindTag(int32_t recordId) const {
  for (std::size_t k = 0; k < static_cast<std::size_t>(tags_.count); ++k) {
    const TagEntry tag = tags_.At(k);
    if (tag.recordId == recordId && tag.state != DeletedState) {
      return k;
    }
  }
  return std::nullopt;
}

Status MemoListCache::ReadMemo(int32_t recordId, MemoCacheEntry& entry) {
  int32_t status = 0;
  if (CallLibrary(core_.library.TOPS_GetRecord, MemoRecordType, recordId, &status,
                  record_.data()) != 1) {
    const LinkSessions::Failure failure = sessions_.ReadFailure();
    const bool shown = failure.response > 0;  // its message said why
    return orlisk::Failure{failure.kind, shown ? std::string() : "the organizer gave no record"};
  }
  const std::optional<std::size_t> tag = FindTag(recordId);
  Keep(entry, tag ? static_cast<int16_t>(*tag) : int16_t{-1}, recordId, status);
  return {};
}

void MemoListCache::UnmarkForDeletion() {
  MemoCacheEntry* entry = Current();
  if (entry == nullptr || !entry->read || entry->state != MarkedState) {
    return;
  }
  entry->state = LiveState;
  const int32_t recordId = entry->recordId;
  for (std::size_t i = 0; i < static_cast<std::size_t>(pending_.count); ++i) {
    if (pending_.At(i).recordId == recordId) {
      pending_.Put(i, {recordId, LiveState});
    }
  }
}

}  // namespace orlisk
