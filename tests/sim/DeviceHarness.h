// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// Drives an OrganizerDevice with frames as the client would send them, with no line between.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/wire/WireProtocol.h"
#include "sim/OrganizerDevice.h"
#include "sim/SimStore.h"

namespace orlisk::sim {

inline constexpr uint32_t TestSession = 0x5E55'1017;

// A request as op and payload, so a row can also carry what no encoder would produce.
struct Raw {
  uint8_t op = 0;
  std::vector<uint8_t> payload;
};
[[nodiscard]] Raw RawOf(const wire::Request& request);

[[nodiscard]] wire::GetSysInfoRequest Grant(int bodyLength);
[[nodiscard]] wire::PutRecordRequest Put(int32_t id, std::string title, std::string body,
                                         uint8_t category = 0);
[[nodiscard]] wire::PutTagsRequest Mark(std::vector<TagEntry> tags);
[[nodiscard]] wire::GetTagsRequest ListTags(int16_t flags = ListMemosFlag);
[[nodiscard]] wire::PutCommandRequest Unlock(std::string_view password);

// Table-row names for GoogleTest: letters, digits and underscores.
[[nodiscard]] std::string TestName(std::string_view name);

class DeviceHarness {
 public:
  explicit DeviceHarness(DeviceConditions conditions = {}, std::string storePath = {});

  // Starts a session (sequence 0); the next Call uses sequence 1.
  [[nodiscard]] std::optional<wire::Response> Begin(uint32_t session = TestSession);
  // Sends with the next sequence of the current session.
  [[nodiscard]] std::optional<wire::Response> Call(const Raw& request);
  [[nodiscard]] std::optional<wire::Response> Call(const wire::Request& request);
  // One frame exactly as given; nullopt when the device dropped it.
  [[nodiscard]] std::optional<OrganizerDevice::Answer> Send(uint32_t session, uint16_t sequence,
                                                            const Raw& request);
  // Grants an ID for the body and stores the memo under it; the ID, or nullopt if refused.
  [[nodiscard]] std::optional<int32_t> StoreMemo(std::string title, std::string body,
                                                 uint8_t category = 0);

  SimStore store;
  OrganizerDevice device;
  std::vector<std::string> log;
  uint32_t session = TestSession;
  uint16_t nextSequence = 0;
};

// The answer frame decoded and parsed: its header, and the response for the request's op.
struct DecodedAnswer {
  wire::Header header;
  std::optional<wire::Response> response;
};
[[nodiscard]] std::optional<DecodedAnswer> DecodeAnswer(std::span<const uint8_t> frame);

}  // namespace orlisk::sim
