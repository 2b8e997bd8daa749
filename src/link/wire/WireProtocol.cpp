// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "link/wire/WireProtocol.h"

#include "base/Fields.h"

#include <algorithm>
#include <limits>
#include <type_traits>

namespace orlisk::wire {
namespace {

// Converts link messages to bytes and back in two layers. EncodeRequest and EncodeResponse lay out
// a payload, and EncodeFrame adds the header, checksum, escaping and flags. In the other direction
// FrameDecoder::Push rebuilds frames byte by byte, and ParseRequest or ParseResponse reads the
// payload under an op the caller supplies. Encoders cut a link name, memo or tag list that is too
// long, while parsers refuse an oversize payload. Requests and responses share the memo and tag
// helpers, so a layout change must touch the write and read helper together. Only FrameDecoder
// keeps state between calls.
constexpr std::size_t MaxTags = tag_entry::TableCapacity;
constexpr std::size_t TagWireSize = 6;  // record id i32, state i16
constexpr uint8_t OutcomeDone = 0;
constexpr uint8_t OutcomeRefused = 1;

// Entry n is the remainder left after shifting the byte n through the polynomial, so Crc32c can
// take a whole byte per step instead of eight single bits.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) {
      // Bits leave at the low end, so the polynomial is in its bit-reversed form; the shift
      // direction and the constant must change together.
      c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
    }
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> CrcTable = MakeCrcTable();

uint16_t StoredLength(const MemoRecord& record, std::size_t offset, std::size_t capacity) {
  // Read unsigned: a length with the top bit set is a huge length, clamped to the field, not a
  // negative one.
  FieldReader r(std::span<const uint8_t>(record).subspan(offset, 2));
  // A stored length of 0xFFFF comes back as the capacity, so callers can copy that many bytes and
  // stay inside the field.
  return static_cast<uint16_t>(std::min<std::size_t>(r.U16(), capacity));
}

// A memo that would not fit the payload is cut, title first kept, so that no encoder ever
// produces a payload the other side must drop.
void WriteMemo(FieldWriter& w, const CompactMemo& memo) {
  // Counts what is already written plus the category byte and two 2-byte lengths. In a PutRecord
  // 12 bytes precede the memo, leaving 4096 - 17 = 4079 for text. The inner min keeps the unsigned
  // subtraction from wrapping.
  const std::size_t room = MaxPayload - std::min(MaxPayload, w.Size() + 1 + 2 + 2);
  const std::size_t title = std::min({memo.title.size(), room, std::size_t{0xFFFF}});
  // The body gets only what the title left: in a PutRecord, a 100-byte title cuts a 5000-byte body
  // to 3979. The 0xFFFF cap keeps each length within its 16-bit field.
  const std::size_t body = std::min({memo.body.size(), room - title, std::size_t{0xFFFF}});
  w.U8(memo.category);
  w.U16(static_cast<uint16_t>(title));
  w.Bytes(memo.title.data(), title);
  w.U16(static_cast<uint16_t>(body));
  w.Bytes(memo.body.data(), body);
}

// The lengths come from the sender and are not checked against the record's fields here. The
// caller must finish with Exact() to refuse a payload that does not match them.
CompactMemo ReadMemo(FieldReader& r) {
  CompactMemo memo;
  memo.category = r.U8();
  memo.title = r.Text(r.U16());
  memo.body = r.Text(r.U16());
  return memo;
}

void WriteTagEntries(FieldWriter& w, const std::vector<TagEntry>& tags) {
  const std::size_t count = std::min(tags.size(), MaxTags);
  for (std::size_t i = 0; i < count; ++i) {
    w.I32(tags[i].recordId);
    w.I16(tags[i].state);
  }
}

void WriteTags(FieldWriter& w, const std::vector<TagEntry>& tags) {
  w.U16(static_cast<uint16_t>(std::min(tags.size(), MaxTags)));
  WriteTagEntries(w, tags);
}

std::optional<std::vector<TagEntry>> ReadTagEntries(FieldReader& r, std::size_t count) {
  if (count > MaxTags || !r.Has(count * TagWireSize)) {
    return std::nullopt;
  }
  std::vector<TagEntry> tags(count);
  for (TagEntry& tag : tags) {
    tag.recordId = r.I32();
    tag.state = r.I16();
  }
  return tags;
}

std::optional<std::vector<TagEntry>> ReadTags(FieldReader& r) {
  const uint16_t count = r.U16();
  return ReadTagEntries(r, count);
}

// Parsers read all fields first and test once at the end, so the value passed in may be incomplete
// until Exact() has confirmed it.
template <typename T>
std::optional<Request> IfExact(const FieldReader& r, T value) {
  if (!r.Exact()) {
    return std::nullopt;
  }
  return Request{std::move(value)};
}

}  // namespace

bool IsKnownOp(uint8_t op) {
  // Relies on the op codes being contiguous, 1 to 8. A response op such as 0x81 is not known here,
  // so ResponseBit must be removed before parsing.
  return op >= static_cast<uint8_t>(Op::Begin) && op <= static_cast<uint8_t>(Op::PutTags);
}

uint32_t Crc32c(std::span<const uint8_t> bytes, uint32_t crc) {
  // Inverting on entry and again on return lets calls be chained: passing the result for one block
  // as crc for the next gives the checksum of both joined.
  crc = ~crc;
  for (uint8_t b : bytes) {
    crc = CrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
  }
  return ~crc;
}

std::vector<uint8_t> EncodeFrame(const Header& header, std::span<const uint8_t> payload) {
  FieldWriter content;
  content.U32(header.session);
  content.U16(header.sequence);
  content.U8(header.op);
  content.Bytes(payload.data(), payload.size());
  // The checksum is computed before its own bytes are appended, and before escaping, so it covers
  // just the plain header and payload.
  content.U32(Crc32c(content.View()));
  const std::vector<uint8_t> body = content.Take();

  std::vector<uint8_t> frame;
  // The reserve is an estimate for few escapes; a body made up of flag and escape bytes doubles in
  // size and the vector grows.
  frame.reserve(body.size() + body.size() / 8 + 2);
  frame.push_back(FlagByte);
  for (uint8_t b : body) {
    if (b == FlagByte || b == EscapeByte) {
      // 0x7E leaves as 0x7D 0x5E and 0x7D as 0x7D 0x5D, so a raw flag byte can only mean a frame
      // boundary.
      frame.push_back(EscapeByte);
      frame.push_back(static_cast<uint8_t>(b ^ EscapeXor));
    } else {
      frame.push_back(b);
    }
  }
  frame.push_back(FlagByte);
  return frame;
}

// The stream is whatever arrived on the line: it may start in the middle of a frame, a read
// may end anywhere, and noise may flip or drop bytes. So nothing is trusted until the flag
// that ends a frame, and only a frame whose check passes leaves the decoder. Bytes before the
// first flag are a frame like any other and fail their check.
std::optional<Frame> FrameDecoder::Push(uint8_t byte) {
  if (byte == FlagByte) {
    // The closing flag of one frame followed by the opening flag of the next encloses nothing.
    // That is normal and must not count as rejected.
    const bool empty = content_.empty() && !escaped_ && !overflow_ && !broken_;
    // The smallest good frame is 11 bytes: header and checksum with no payload. This test also
    // keeps the subtraction below from wrapping.
    const bool bad = escaped_ || overflow_ || broken_ || content_.size() < HeaderSize + CheckSize;
    std::optional<Frame> frame;
    if (!empty && !bad) {
      const std::size_t n = content_.size() - CheckSize;
      const std::span<const uint8_t> checked = std::span(content_).first(n);
      if (Crc32c(checked) == FieldReader(std::span(content_).subspan(n)).U32()) {
        FieldReader header(checked);
        frame.emplace();
        frame->header.session = header.U32();
        frame->header.sequence = header.U16();
        frame->header.op = header.U8();
        frame->payload.assign(content_.begin() + HeaderSize,
                              content_.begin() + static_cast<std::ptrdiff_t>(n));
      }
    }
    if (!empty && !frame) {
      ++rejected_;
    }
    // Every flag starts afresh, whatever came before it, so one flag can both end a frame and open
    // the next.
    content_.clear();
    escaped_ = overflow_ = broken_ = false;
    return frame;
  }
  if (overflow_ || broken_) {
    return std::nullopt;  // this frame is lost; wait for the next flag
  }
  if (escaped_) {
    escaped_ = false;
    // Only the flag and the escape byte are ever escaped; anything else is line noise.
    const auto plain = static_cast<uint8_t>(byte ^ EscapeXor);
    // For example, 0x7D 0x41 decodes to 0x61, which the encoder would have sent unescaped, so the
    // frame is given up.
    if (plain != FlagByte && plain != EscapeByte) {
      broken_ = true;
      content_.clear();
      return std::nullopt;
    }
    byte = plain;
  } else if (byte == EscapeByte) {
    escaped_ = true;
    return std::nullopt;
  }
  // The limit of 4107 counts unescaped bytes and is tested before the push. Once it is exceeded
  // the content is dropped, and overflow_ makes the next flag count the frame as rejected.
  if (content_.size() >= MaxFrameContent) {
    overflow_ = true;
    content_.clear();
    return std::nullopt;
  }
  content_.push_back(byte);
  return std::nullopt;
}

void FrameDecoder::Reset() {
  content_.clear();
  escaped_ = overflow_ = broken_ = false;
}

// ---- Messages -------------------------------------------------------------------------------

CompactMemo CompactFromRecord(const MemoRecord& record) {
  using namespace memo_record;
  CompactMemo memo;
  memo.category = record[CategoryOffset];
  const uint16_t title = StoredLength(record, TitleLengthOffset, TitleCapacity);
  const uint16_t body = StoredLength(record, BodyLengthOffset, BodyCapacity);
  memo.title.assign(reinterpret_cast<const char*>(record.data() + TitleOffset), title);
  memo.body.assign(reinterpret_cast<const char*>(record.data() + BodyOffset), body);
  return memo;
}

void FillRecord(const CompactMemo& memo, MemoRecord& record) {
  using namespace memo_record;
  // The blocks the program does not interpret are not carried, so they arrive as zero.
  record.fill(0);
  const std::size_t title = std::min(memo.title.size(), TitleCapacity);
  const std::size_t body = std::min(memo.body.size(), BodyCapacity);
  record[CategoryOffset] = memo.category;
  // A full memo's 3857-byte PutRecord includes 17 bytes of fixed fields, so the clamped lengths
  // total at most 3840 and fit a signed 16-bit value.
  PutLE16(record, TitleLengthOffset, static_cast<int16_t>(title));
  std::copy_n(memo.title.data(), title, record.data() + TitleOffset);
  PutLE16(record, BodyLengthOffset, static_cast<int16_t>(body));
  std::copy_n(memo.body.data(), body, record.data() + BodyOffset);
}

// PutRecordRequest has index 4 and so gives op 5. Reordering the variant would silently change the
// op numbers.
Op OpOf(const Request& request) {
  // The variant's alternatives are in op order, from Begin = 1.
  return static_cast<Op>(request.index() + 1);
}

std::vector<uint8_t> EncodeRequest(const Request& request) {
  FieldWriter w;
  // The chain has no final else, so a new request type without a branch would still compile and be
  // sent with an empty payload.
  std::visit(
      [&w](const auto& r) {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, BeginRequest>) {
          w.I32(r.mode);
          // The name carries no length and runs to the end of the payload, so it must stay the
          // last field.
          w.Bytes(r.linkName.data(), std::min(r.linkName.size(), LinkNameLimit));
        } else if constexpr (std::is_same_v<T, EndRequest>) {
        } else if constexpr (std::is_same_v<T, PutCommandRequest>) {
          w.U8(r.command);
          w.Bytes(r.block.data(), r.block.size());
        } else if constexpr (std::is_same_v<T, GetSysInfoRequest>) {
          w.I32(r.infoCode);
          w.Bytes(r.request.data(), r.request.size());
        } else if constexpr (std::is_same_v<T, PutRecordRequest>) {
          w.I32(r.recordType);
          w.I32(r.recordId);
          w.I32(r.flags);
          WriteMemo(w, r.memo);
        } else if constexpr (std::is_same_v<T, GetRecordRequest>) {
          w.I32(r.recordType);
          w.I32(r.recordId);
        } else if constexpr (std::is_same_v<T, GetTagsRequest>) {
          w.I32(r.recordType);
          w.I16(r.flags);
        } else if constexpr (std::is_same_v<T, PutTagsRequest>) {
          w.I32(r.recordType);
          WriteTags(w, r.tags);
        }
      },
      request);
  return w.Take();
}

std::optional<Request> ParseRequest(uint8_t op, std::span<const uint8_t> payload) {
  if (!IsKnownOp(op) || payload.size() > MaxPayload) {
    return std::nullopt;
  }
  FieldReader r(payload);
  switch (static_cast<Op>(op)) {
    case Op::Begin: {
      BeginRequest q;
      q.mode = r.I32();
      // Unlike the encoder, which cuts a long name, the parser refuses one over the limit.
      if (r.Left() > LinkNameLimit) {
        return std::nullopt;
      }
      q.linkName = r.Text(r.Left());
      return IfExact(r, std::move(q));
    }
    case Op::End:
      return IfExact(r, EndRequest{});
    case Op::PutCommand: {
      PutCommandRequest q;
      q.command = r.U8();
      r.Copy(q.block.data(), q.block.size());
      return IfExact(r, q);
    }
    case Op::GetSysInfo: {
      GetSysInfoRequest q;
      q.infoCode = r.I32();
      r.Copy(q.request.data(), q.request.size());
      return IfExact(r, q);
    }
    case Op::PutRecord: {
      PutRecordRequest q;
      q.recordType = r.I32();
      q.recordId = r.I32();
      q.flags = r.I32();
      q.memo = ReadMemo(r);
      return IfExact(r, std::move(q));
    }
    case Op::GetRecord: {
      GetRecordRequest q;
      q.recordType = r.I32();
      q.recordId = r.I32();
      return IfExact(r, q);
    }
    case Op::GetTags: {
      GetTagsRequest q;
      q.recordType = r.I32();
      q.flags = r.I16();
      return IfExact(r, q);
    }
    case Op::PutTags: {
      PutTagsRequest q;
      q.recordType = r.I32();
      auto tags = ReadTags(r);
      if (!tags) {
        return std::nullopt;
      }
      q.tags = std::move(*tags);
      return IfExact(r, std::move(q));
    }
  }
  return std::nullopt;
}

std::vector<uint8_t> EncodeResponse(Op op, const Response& response) {
  FieldWriter w;
  if (response.refused) {
    w.U8(OutcomeRefused);
    w.I32(response.responseCode);
    return w.Take();
  }
  w.U8(OutcomeDone);
  switch (op) {
    case Op::GetSysInfo:
      w.I32(response.recordId);
      break;
    case Op::GetRecord:
      w.I32(response.recordType);
      w.I32(response.status);
      if (response.recordType == MemoRecordType) {
        WriteMemo(w, response.memo);
      } else if (response.recordType == CategoryRecordType) {
        w.Bytes(response.categories.data(), response.categories.size());
      }
      break;
    case Op::GetTags:
      // The count is what the organizer holds; the entries are its first 256 at most.
      w.U16(static_cast<uint16_t>(std::clamp<int64_t>(
          response.tagsHeld, static_cast<int64_t>(std::min(response.tags.size(), MaxTags)),
          std::numeric_limits<uint16_t>::max())));
      WriteTagEntries(w, response.tags);
      break;
    default:
      break;
  }
  return w.Take();
}

std::optional<Response> ParseResponse(Op op, std::span<const uint8_t> payload) {
  if (!IsKnownOp(static_cast<uint8_t>(op)) || payload.size() > MaxPayload) {
    return std::nullopt;
  }
  FieldReader r(payload);
  Response response;
  const uint8_t outcome = r.U8();
  if (outcome == OutcomeRefused) {
    response.refused = true;
    response.responseCode = r.I32();
  } else if (outcome != OutcomeDone) {
    return std::nullopt;
  } else {
    switch (op) {
      case Op::GetSysInfo:
        response.recordId = r.I32();
        break;
      case Op::GetRecord:
        response.recordType = r.I32();
        response.status = r.I32();
        if (response.recordType == MemoRecordType) {
          response.memo = ReadMemo(r);
        } else if (response.recordType == CategoryRecordType) {
          r.Copy(response.categories.data(), response.categories.size());
        } else {
          return std::nullopt;  // no other record type is ever asked for
        }
        break;
      case Op::GetTags: {
        const uint16_t held = r.U16();
        auto tags = ReadTagEntries(r, std::min<std::size_t>(held, MaxTags));
        if (!tags) {
          return std::nullopt;
        }
        response.tags = std::move(*tags);
        response.tagsHeld = held;
        break;
      }
      default:
        break;
    }
  }
  if (!r.Exact()) {
    return std::nullopt;
  }
  return response;
}

}  // namespace orlisk::wire
