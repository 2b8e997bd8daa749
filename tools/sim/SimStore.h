#pragma once
// What the simulated organizer holds: its memos, the record IDs it granted, the tombstones of
// deleted memos and its eight category names, kept in one file.
//
// Results: Load and Commit return the problem in words, or nothing when all went well. A
// missing file is an empty organizer, not a problem; a file that is not a whole store of this
// version (truncated, corrupt, foreign) is refused and never half-read.
//
// Durability: Commit writes a temporary file beside the store, syncs it, renames it over the
// store and syncs the folder, so a kill at any moment leaves either the old store or the new
// one. Callers commit before they answer the request that changed the state.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/Records.h"

namespace orlisk::sim {

inline constexpr std::size_t TombstoneCapacity = 32;
inline constexpr int32_t FirstRecordId = 1;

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
// nullopt when the bytes are not a whole, intact store; why says what is wrong.
[[nodiscard]] std::optional<StoreState> ParseStore(std::span<const uint8_t> bytes,
                                                   std::string& why);

// One memo a line: record ID, category, title, body length, separated by tabs.
[[nodiscard]] std::string ListStore(const StoreState& state);

class SimStore {
 public:
  // An empty path keeps everything in memory only.
  explicit SimStore(std::string path = {});

  // Reads the file. A missing file leaves a fresh state.
  [[nodiscard]] std::optional<std::string> Load();
  // Makes next the state, written to the file first; on failure the state stays as it was.
  [[nodiscard]] std::optional<std::string> Commit(StoreState next);

  [[nodiscard]] const StoreState& State() const { return state_; }
  [[nodiscard]] const std::string& Path() const { return path_; }

 private:
  std::string path_;
  StoreState state_;
};

}  // namespace orlisk::sim
