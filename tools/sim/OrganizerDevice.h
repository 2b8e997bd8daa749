// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The organizer's side of the link: takes good frames from the line and gives the answer
// frame to send back, executing each request against the SimStore.
//
// Sessions: any good Begin frame starts a session with its session id (locked again when a
// password is configured, the duplicate cache cleared); a Begin that is refused (malformed,
// another mode, --refuse begin) leaves the session as it was. Frames of another session, frames
// before the first Begin and frames with the response bit are dropped without an answer. End
// answers and closes the session. The last (sequence, answer) of the session is kept, and a
// repeated sequence is answered from it without executing again.
//
// Refusals, in the order they are checked after the duplicate cache: a forced refusal
// (--refuse), 0 locked, 5 bad usage (malformed payload, unknown op, info code, record type,
// flags, command or tag state), 7 low battery (writes only), then the op's own: 1, 2, 4, 6.
// Every change is committed to the store before its answer is returned; a store that cannot
// be written refuses the request with 2 and keeps the state as it was.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/Organizer.h"
#include "link/wire/WireProtocol.h"
#include "sim/SimStore.h"

namespace orlisk::sim {

// A record size covers the body and the record overhead.
inline constexpr int32_t SmallestRecord = RecordOverhead;
inline constexpr int32_t LargestRecord =
    RecordOverhead + static_cast<int32_t>(memo_record::BodyCapacity);

// Answer the next `count` requests of `op` (all of them when count is empty) with `code`.
struct Refusal {
  wire::Op op = wire::Op::Begin;
  int32_t code = 0;
  std::optional<uint64_t> count;
};

struct DeviceConditions {
  std::optional<std::string> password;  // locked until PutCommand brings it; at most 8 bytes
  bool lowBattery = false;
  std::optional<std::size_t> memoryLimit;  // most memos the store takes
  std::optional<int64_t> maxIds;           // most record ids granted in the store's life
  std::vector<Refusal> refusals;
  // Answered to GetRecord of the category record as it is, instead of the one built from the
  // store's names: slots in any order, codes and lengths as a test needs them.
  std::optional<CategoryRecord> categoryRecord;
};

class OrganizerDevice {
 public:
  // Told one line per stored or deleted memo, and about a store that cannot be written.
  using Log = std::function<void(const std::string&)>;

  OrganizerDevice(SimStore& store, DeviceConditions conditions, Log log = {});

  struct Answer {
    std::vector<uint8_t> frame;  // encoded, flags included
    bool executed = false;       // false when it came from the duplicate cache
  };
  // The answer to one good frame, or nullopt when the frame is dropped without one.
  [[nodiscard]] std::optional<Answer> Handle(const wire::Frame& frame);

  [[nodiscard]] std::optional<uint32_t> Session() const { return session_; }
  [[nodiscard]] bool Locked() const { return locked_; }
  // The conditions may change between requests; a changed password takes effect at the next
  // Begin.
  [[nodiscard]] DeviceConditions& Conditions() { return conditions_; }

 private:
  wire::Response Execute(uint8_t op, std::span<const uint8_t> payload);
  wire::Response Begin(const wire::BeginRequest& request);
  wire::Response PutCommand(const wire::PutCommandRequest& request);
  wire::Response GetSysInfo(const wire::GetSysInfoRequest& request);
  wire::Response PutRecord(const wire::PutRecordRequest& request);
  wire::Response GetRecord(const wire::GetRecordRequest& request);
  wire::Response GetTags(const wire::GetTagsRequest& request);
  wire::Response PutTags(const wire::PutTagsRequest& request);
  std::optional<int32_t> ForcedRefusal(uint8_t op);
  void StartSession(uint32_t session);
  bool Commit(StoreState next);
  void Say(const std::string& line) const;

  SimStore& store_;
  DeviceConditions conditions_;
  Log log_;
  std::optional<uint32_t> session_;
  bool locked_ = false;
  std::optional<uint16_t> lastSequence_;
  std::vector<uint8_t> lastAnswer_;
};

// The category record built from the eight names: slot k holds name k and code 128 + k.
[[nodiscard]] CategoryRecord BuildCategoryRecord(
    const std::array<std::string, CategoryCount>& names);

}  // namespace orlisk::sim
