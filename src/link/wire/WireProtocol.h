// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The wire protocol between the serial client and the organizer (docs/link-protocol.md says
// it byte by byte). Both sides use this one codec: the client in src/link/serial, the
// simulator in tools/.
//
// A frame on the line:  0x7E | escaped(header | payload | CRC-32C) | 0x7E
//   header  = session id (u32) | sequence (u16) | op (u8)          7 bytes, little-endian
//   CRC-32C = over header and payload, little-endian               4 bytes
// Escaping touches only 0x7E and 0x7D: each becomes 0x7D followed by the byte XOR 0x20.
// Requests carry an Op; the response to it carries the same session, sequence and
// Op | ResponseBit.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "link/Organizer.h"
#include "link/Records.h"

namespace orlisk::wire {

inline constexpr uint8_t FlagByte = 0x7E;
inline constexpr uint8_t EscapeByte = 0x7D;
inline constexpr uint8_t EscapeXor = 0x20;

inline constexpr std::size_t HeaderSize = 7;
inline constexpr std::size_t CheckSize = 4;
// Largest payload either side sends or accepts; a PutRecord with a full memo is 3857 bytes.
inline constexpr std::size_t MaxPayload = 4096;
inline constexpr std::size_t MaxFrameContent = HeaderSize + MaxPayload + CheckSize;

inline constexpr uint8_t ResponseBit = 0x80;

enum class Op : uint8_t {
  Begin = 0x01,
  End = 0x02,
  PutCommand = 0x03,
  GetSysInfo = 0x04,
  PutRecord = 0x05,
  GetRecord = 0x06,
  GetTags = 0x07,
  PutTags = 0x08,
};
[[nodiscard]] bool IsKnownOp(uint8_t op);

struct Header {
  uint32_t session = 0;
  uint16_t sequence = 0;
  uint8_t op = 0;  // an Op, with ResponseBit set in responses
  bool operator==(const Header&) const = default;
};

struct Frame {
  Header header;
  std::vector<uint8_t> payload;
  bool operator==(const Frame&) const = default;
};

[[nodiscard]] uint32_t Crc32c(std::span<const uint8_t> bytes, uint32_t crc = 0);

// A whole frame, flags included, ready for the line. The payload must not exceed MaxPayload.
[[nodiscard]] std::vector<uint8_t> EncodeFrame(const Header& header,
                                               std::span<const uint8_t> payload);

// Turns a byte stream into checked frames. Assumes nothing about the stream: reads may split
// or join frames, there may be leading garbage, bytes may be lost or flipped. Invariants:
// never buffers more than MaxFrameContent bytes, resynchronises at the next flag, and delivers
// only frames whose check passed.
class FrameDecoder {
 public:
  // Feeds one byte; returns a frame when this byte completed a good one.
  std::optional<Frame> Push(uint8_t byte);
  // Drops a partial frame; the Rejected() count is kept.
  void Reset();
  // Bytes of the frame in progress, never more than MaxFrameContent.
  [[nodiscard]] std::size_t Buffered() const { return content_.size(); }
  // Frames dropped for a bad check, a short or oversize body, or a bad escape.
  [[nodiscard]] std::size_t Rejected() const { return rejected_; }

 private:
  std::vector<uint8_t> content_;
  bool escaped_ = false;
  bool overflow_ = false;
  bool broken_ = false;  // a bad escape: the rest of this frame is ignored
  std::size_t rejected_ = 0;
};

// ---- Messages -------------------------------------------------------------------------------

// A memo record as it travels: only the bytes its lengths say count. Title and body here may
// be longer than the record's fields; the client clamps them when it fills a MemoRecord.
struct CompactMemo {
  uint8_t category = 0;
  std::string title;
  std::string body;
  bool operator==(const CompactMemo&) const = default;
};
[[nodiscard]] CompactMemo CompactFromRecord(const MemoRecord& record);  // lengths clamped
void FillRecord(const CompactMemo& memo, MemoRecord& record);           // lengths clamped

struct BeginRequest {
  int32_t mode = 1;
  std::string linkName;
  bool operator==(const BeginRequest&) const = default;
};
struct EndRequest {
  bool operator==(const EndRequest&) const = default;
};
struct PutCommandRequest {
  uint8_t command = 0;
  PasswordBlock block{};
  bool operator==(const PutCommandRequest&) const = default;
};
struct GetSysInfoRequest {
  int32_t infoCode = 0;
  RecordIdRequest request{};
  bool operator==(const GetSysInfoRequest&) const = default;
};
struct PutRecordRequest {
  int32_t recordType = 0;
  int32_t recordId = 0;
  int32_t flags = 0;
  CompactMemo memo;
  bool operator==(const PutRecordRequest&) const = default;
};
struct GetRecordRequest {
  int32_t recordType = 0;
  int32_t recordId = 0;
  bool operator==(const GetRecordRequest&) const = default;
};
struct GetTagsRequest {
  int32_t recordType = 0;
  int16_t flags = 0;
  bool operator==(const GetTagsRequest&) const = default;
};
struct PutTagsRequest {
  int32_t recordType = 0;
  std::vector<TagEntry> tags;  // at most 256
  bool operator==(const PutTagsRequest&) const = default;
};
using Request = std::variant<BeginRequest, EndRequest, PutCommandRequest, GetSysInfoRequest,
                             PutRecordRequest, GetRecordRequest, GetTagsRequest, PutTagsRequest>;

[[nodiscard]] Op OpOf(const Request& request);
// Encoders never exceed MaxPayload: they send at most LinkNameLimit (64) link-name bytes and 256
// tags, and cut
// a memo that would not fit (title kept first).
[[nodiscard]] std::vector<uint8_t> EncodeRequest(const Request& request);
// nullopt for an unknown op or a payload that does not parse exactly.
[[nodiscard]] std::optional<Request> ParseRequest(uint8_t op, std::span<const uint8_t> payload);

// The answer to one request. When refused, only responseCode means anything; otherwise the
// fields of the request's op are filled: recordId (GetSysInfo); status and memo or categories
// (GetRecord, by recordType); tags and tagsHeld (GetTags, at most 256 tags of tagsHeld).
struct Response {
  bool refused = false;
  int32_t responseCode = 0;
  int32_t recordId = 0;
  int32_t recordType = 0;
  int32_t status = 0;
  CompactMemo memo;
  CategoryRecord categories{};
  std::vector<TagEntry> tags;
  // GetTags: how many tags the organizer holds, its first 256 of them in tags; the count on
  // the wire is never below the entries that follow it.
  int32_t tagsHeld = 0;
  bool operator==(const Response&) const = default;
};
[[nodiscard]] std::vector<uint8_t> EncodeResponse(Op op, const Response& response);
// nullopt for an unknown op, an outcome other than done or refused, a GetRecord of a type
// other than memo or categories, tags other than the first 256 (at most) of the count, or a
// payload that does not parse exactly.
[[nodiscard]] std::optional<Response> ParseResponse(Op op, std::span<const uint8_t> payload);

}  // namespace orlisk::wire
