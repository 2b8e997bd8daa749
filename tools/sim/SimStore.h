// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// What the simulated organizer holds: its memos, the record IDs it granted, the tombstones of
// deleted memos and its eight category names, kept in one file.
//
// Results: Lock, Load and Commit return a Status (SimFailure.h). A missing file is an empty
// organizer, not a failure; anything that is not a regular file, and a file that is not a
// whole store of this version (truncated, corrupt, foreign, inconsistent), is refused and
// never half-read. A file larger than the largest store is refused without reading it.
//
// Durability: Commit writes a temporary file beside the store, syncs it, renames it over the
// store and syncs the folder, so a kill at any moment leaves either the old store or the new
// one. A store reached through symlinks is written where they lead, so the links stay.
// Callers commit before they answer the request that changed the state.
//
// One writer: Lock holds FILE.lock beside the store for the object's life, so a second
// simulator on the same store refuses to start and is told which process holds it.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/Records.h"
#include "sim/SimFailure.h"

namespace orlisk::sim {

inline constexpr std::size_t TombstoneCapacity = 32;
inline constexpr int32_t FirstRecordId = 1;
// Record IDs held at once (every live memo holds its own): the ID table. It bounds the
// store's size, so a file larger than any store is refused unread.
inline constexpr std::size_t RecordCapacity = 16384;

struct StoredMemo {
  uint8_t category = 0;
  int16_t state = 0;  // tag state; 0 for every live memo
  std::string title;
  std::string body;
  bool operator==(const StoredMemo&) const = default;
};

struct StoreState {
  std::map<int32_t, StoredMemo> memos;                // by record id
  std::map<int32_t, int32_t> grants;                  // record id -> record size asked for
  std::deque<int32_t> tombstones;                     // deleted record ids, oldest first
  int32_t nextRecordId = FirstRecordId;               // ids granted so far = next - first
  std::array<std::string, CategoryCount> categories;  // at most 16 bytes each
  bool operator==(const StoreState&) const = default;
};

[[nodiscard]] std::array<std::string, CategoryCount> DefaultCategories();
[[nodiscard]] StoreState FreshState();

// The file's bytes: a version header, the state, and a CRC-32C of everything before it.
[[nodiscard]] std::vector<uint8_t> SerializeStore(const StoreState& state);
// The size of the fullest store there can be.
[[nodiscard]] std::size_t LargestStoreSize();
// The bytes a header takes, and whether these first bytes of a file are one of this version;
// the reason says what is wrong.
inline constexpr std::size_t HeaderSize = 10;
[[nodiscard]] Status CheckHeader(std::span<const uint8_t> header);
// The state the bytes hold; fails when they are not a whole, intact, consistent store, and the
// reason says what is wrong.
[[nodiscard]] Result<StoreState> ParseStore(std::span<const uint8_t> bytes);

// state with full memos (a 256-byte title, a 3584-byte body, categories in turn) under fresh
// record IDs added until it holds memos memos, or as many as the ID table leaves room for.
[[nodiscard]] StoreState FilledUpTo(StoreState state, std::size_t memos);

// One memo a line: record ID, category, title, body length, separated by tabs.
[[nodiscard]] std::string ListStore(const StoreState& state);

// Memo id, or nullopt when the store has none under it:
//   Category: 2 Work
//   Title: Trip  1 of 3
//   Body: 3584 bytes
//   (an empty line, then the body, its line ends as stored)
// As UTF-8, the title's control bytes escaped (\x0A); raw gives the stored bytes as they are.
[[nodiscard]] std::optional<std::string> ShowMemo(const StoreState& state, int32_t id, bool raw);

class SimStore {
 public:
  // An empty path keeps everything in memory only.
  explicit SimStore(std::string path = {});
  SimStore(const SimStore&) = delete;
  SimStore& operator=(const SimStore&) = delete;
  ~SimStore();

  // Takes the store for this process until destruction; refused while another holds it.
  [[nodiscard]] Status Lock();
  // Reads the file. A missing file leaves a fresh state.
  [[nodiscard]] Status Load();
  // Makes next the state, written to the file first; on failure the state stays as it was.
  [[nodiscard]] Status Commit(StoreState next);

  [[nodiscard]] const StoreState& State() const { return state_; }
  [[nodiscard]] const std::string& Path() const { return path_; }

 private:
  // The file the path leads to once symlinks are followed; fails when it leads nowhere.
  [[nodiscard]] Status FindTarget();
  [[nodiscard]] std::string Subject() const { return "store " + path_; }

  std::string path_;    // as given, for messages
  std::string target_;  // where the file is read and written; set by FindTarget
  int lockFd_ = -1;
  StoreState state_;
};

}  // namespace orlisk::sim
