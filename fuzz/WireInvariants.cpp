// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "fuzz/WireInvariants.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "link/wire/WireProtocol.h"

namespace orlisk::wire {
namespace {

// A CRC-32C of its own, not the codec's, so that a wrong codec cannot agree with itself.
uint32_t RefCrc32c(std::span<const uint8_t> bytes) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) {
        c = (c >> 1) ^ (0x82F63B78u & (0u - (c & 1)));
      }
      t[n] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t b : bytes) {
    crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  }
  return ~crc;
}

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// What the bytes between two flags must give, judged apart from the decoder: the unescaped
// content when every escape is one of the two allowed, it fits one maximal frame and holds at
// least a header and a check that passes.
struct Expected {
  std::optional<Frame> frame;
  std::vector<uint8_t> content;  // unescaped, check included, when it decoded
};

Expected Judge(std::span<const uint8_t> segment) {
  Expected out;
  std::vector<uint8_t> content;
  for (std::size_t i = 0; i < segment.size(); ++i) {
    uint8_t b = segment[i];
    if (b == EscapeByte) {
      if (i + 1 == segment.size()) {
        return out;
      }
      b = static_cast<uint8_t>(segment[++i] ^ EscapeXor);
      if (b != FlagByte && b != EscapeByte) {
        return out;
      }
    }
    content.push_back(b);
    if (content.size() > MaxFrameContent) {
      return out;
    }
  }
  if (content.size() < HeaderSize + CheckSize) {
    return out;
  }
  const std::size_t n = content.size() - CheckSize;
  if (RefCrc32c(std::span(content).first(n)) != Le32(content.data() + n)) {
    return out;
  }
  Frame frame;
  frame.header.session = Le32(content.data());
  frame.header.sequence = static_cast<uint16_t>(content[4] | content[5] << 8);
  frame.header.op = content[6];
  frame.payload.assign(content.begin() + HeaderSize,
                       content.begin() + static_cast<std::ptrdiff_t>(n));
  out.frame = std::move(frame);
  out.content = std::move(content);
  return out;
}

std::vector<uint8_t> HeaderBytes(const Header& h) {
  return {static_cast<uint8_t>(h.session),
          static_cast<uint8_t>(h.session >> 8),
          static_cast<uint8_t>(h.session >> 16),
          static_cast<uint8_t>(h.session >> 24),
          static_cast<uint8_t>(h.sequence),
          static_cast<uint8_t>(h.sequence >> 8),
          h.op};
}

std::string CheckDelivered(const Frame& frame, const Expected& expected) {
  // The check is re-done on the frame as delivered, not only on what the line carried.
  std::vector<uint8_t> covered = HeaderBytes(frame.header);
  covered.insert(covered.end(), frame.payload.begin(), frame.payload.end());
  if (covered.size() + CheckSize != expected.content.size() ||
      !std::equal(covered.begin(), covered.end(), expected.content.begin()) ||
      RefCrc32c(covered) != Le32(expected.content.data() + covered.size())) {
    return "delivered a frame whose check does not pass";
  }
  const std::vector<uint8_t> again = EncodeFrame(frame.header, frame.payload);
  if (again.size() < 2 || again.front() != FlagByte || again.back() != FlagByte ||
      std::count(again.begin(), again.end(), FlagByte) != 2) {
    return "a re-encoded frame has a flag inside it";
  }
  FrameDecoder fresh;
  std::vector<Frame> decoded;
  for (uint8_t b : again) {
    if (auto f = fresh.Push(b)) {
      decoded.push_back(std::move(*f));
    }
  }
  if (decoded.size() != 1 || decoded[0] != frame || fresh.Rejected() != 0) {
    return "a re-encoded frame does not decode to the same frame";
  }
  return {};
}

std::string CheckFilledRecord(const CompactMemo& memo) {
  using namespace memo_record;
  MemoRecord record;
  record.fill(0xA5);
  FillRecord(memo, record);
  const std::size_t title = std::min(memo.title.size(), TitleCapacity);
  const std::size_t body = std::min(memo.body.size(), BodyCapacity);
  if (GetLE16(record, TitleLengthOffset) != static_cast<int16_t>(title) ||
      GetLE16(record, BodyLengthOffset) != static_cast<int16_t>(body) ||
      record[CategoryOffset] != memo.category) {
    return "FillRecord wrote unclamped lengths or the wrong category";
  }
  MemoRecord expected{};
  expected[CategoryOffset] = memo.category;
  PutLE16(expected, TitleLengthOffset, static_cast<int16_t>(title));
  PutLE16(expected, BodyLengthOffset, static_cast<int16_t>(body));
  std::copy_n(memo.title.data(), title, expected.data() + TitleOffset);
  std::copy_n(memo.body.data(), body, expected.data() + BodyOffset);
  if (record != expected) {
    return "FillRecord left bytes other than the memo's own";
  }
  const CompactMemo back = CompactFromRecord(record);
  if (back.category != memo.category || back.title != memo.title.substr(0, title) ||
      back.body != memo.body.substr(0, body)) {
    return "CompactFromRecord does not give the clamped memo back";
  }
  return {};
}

}  // namespace

std::vector<uint8_t> SealFrames(std::span<const uint8_t> stream) {
  std::vector<uint8_t> out;
  out.reserve(stream.size() + 8);
  std::size_t start = 0;
  while (start <= stream.size()) {
    const auto flag =
        std::find(stream.begin() + static_cast<std::ptrdiff_t>(start), stream.end(), FlagByte);
    const std::size_t end = static_cast<std::size_t>(flag - stream.begin());
    const auto segment = stream.subspan(start, end - start);
    // Tokens: a plain byte, or an escape and the byte after it. A lone escape at the end is
    // left alone so the segment keeps its fault.
    std::vector<std::size_t> tokenStarts;
    std::vector<uint8_t> values;
    for (std::size_t i = 0; i < segment.size(); ++i) {
      tokenStarts.push_back(i);
      if (segment[i] == EscapeByte && i + 1 < segment.size()) {
        values.push_back(static_cast<uint8_t>(segment[++i] ^ EscapeXor));
      } else {
        values.push_back(segment[i]);
      }
    }
    const bool loneEscape = !segment.empty() && segment.back() == EscapeByte &&
                            tokenStarts.back() == segment.size() - 1;
    if (values.size() >= HeaderSize + CheckSize && !loneEscape) {
      const std::size_t n = values.size() - CheckSize;
      const uint32_t check = RefCrc32c(std::span(values).first(n));
      out.insert(out.end(), segment.begin(),
                 segment.begin() + static_cast<std::ptrdiff_t>(tokenStarts[n]));
      for (int k = 0; k < 4; ++k) {
        const auto b = static_cast<uint8_t>(check >> (8 * k));
        if (b == FlagByte || b == EscapeByte) {
          out.push_back(EscapeByte);
          out.push_back(static_cast<uint8_t>(b ^ EscapeXor));
        } else {
          out.push_back(b);
        }
      }
    } else {
      out.insert(out.end(), segment.begin(), segment.end());
    }
    if (end == stream.size()) {
      break;
    }
    out.push_back(FlagByte);
    start = end + 1;
  }
  return out;
}

std::string CheckFrameDecoderInput(std::span<const uint8_t> input) {
  if (input.empty()) {
    return CheckFrameDecoder(input);
  }
  if (input[0] & 1) {
    const std::vector<uint8_t> sealed = SealFrames(input.subspan(1));
    return CheckFrameDecoder(sealed);
  }
  return CheckFrameDecoder(input.subspan(1));
}

std::string CheckFrameDecoder(std::span<const uint8_t> stream) {
  FrameDecoder decoder;
  std::size_t segmentStart = 0;
  std::size_t badSegments = 0;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    std::optional<Frame> got = decoder.Push(stream[i]);
    if (decoder.Buffered() > MaxFrameContent) {
      return "buffered more than one maximal frame";
    }
    if (stream[i] != FlagByte) {
      if (got) {
        return "delivered a frame before its closing flag";
      }
      continue;
    }
    const auto segment = stream.subspan(segmentStart, i - segmentStart);
    segmentStart = i + 1;
    const Expected expected = Judge(segment);
    if (!segment.empty() && !expected.frame) {
      ++badSegments;
    }
    if (got.has_value() != expected.frame.has_value()) {
      return got ? "delivered a frame that should have been dropped" : "dropped a good frame";
    }
    if (got) {
      if (*got != *expected.frame) {
        return "delivered a frame other than the one on the line";
      }
      if (std::string broken = CheckDelivered(*got, expected); !broken.empty()) {
        return broken;
      }
    }
    if (decoder.Rejected() != badSegments) {
      return "rejected count differs from the dropped frames";
    }
  }

  const Frame probe{{0x7E7D7E7Du, 0x7D7E, 0x81}, {0x00, 0x7E, 0x7D, 0xFF}};
  std::optional<Frame> last;
  for (uint8_t b : EncodeFrame(probe.header, probe.payload)) {
    last = decoder.Push(b);
  }
  if (last != probe) {
    return "did not resynchronise on a good frame after the stream";
  }
  decoder.Reset();
  if (decoder.Buffered() != 0) {
    return "Reset kept bytes";
  }
  return {};
}

std::string CheckRequestParser(std::span<const uint8_t> input) {
  if (input.empty()) {
    return {};
  }
  const uint8_t op = input[0];
  const auto payload = input.subspan(1);
  const std::optional<Request> request = ParseRequest(op, payload);
  if (!request) {
    return {};
  }
  if (!IsKnownOp(op) || static_cast<uint8_t>(OpOf(*request)) != op) {
    return "parsed a request under the wrong op";
  }
  const std::vector<uint8_t> encoded = EncodeRequest(*request);
  if (!std::equal(encoded.begin(), encoded.end(), payload.begin(), payload.end())) {
    return "a parsed request does not encode back to its payload";
  }
  if (ParseRequest(op, encoded) != request) {
    return "an encoded request does not parse to the same request";
  }
  if (const auto* put = std::get_if<PutRecordRequest>(&*request)) {
    return CheckFilledRecord(put->memo);
  }
  return {};
}

std::string CheckResponseParser(std::span<const uint8_t> input) {
  if (input.empty()) {
    return {};
  }
  const auto op = static_cast<Op>(input[0]);
  const auto payload = input.subspan(1);
  const std::optional<Response> response = ParseResponse(op, payload);
  if (!response) {
    return {};
  }
  if (!IsKnownOp(input[0])) {
    return "parsed a response to an unknown op";
  }
  if (response->refused && payload.size() != 5) {
    return "a refusal carried more than its code";
  }
  if (response->tags.size() > tag_entry::TableCapacity) {
    return "more tags than the table holds";
  }
  const std::vector<uint8_t> encoded = EncodeResponse(op, *response);
  if (!std::equal(encoded.begin(), encoded.end(), payload.begin(), payload.end())) {
    return "a parsed response does not encode back to its payload";
  }
  if (ParseResponse(op, encoded) != response) {
    return "an encoded response does not parse to the same response";
  }
  if (op == Op::GetRecord && !response->refused && response->recordType == MemoRecordType) {
    return CheckFilledRecord(response->memo);
  }
  return {};
}

void AbortIfBroken(const std::string& broken) {
  if (!broken.empty()) {
    std::fprintf(stderr, "wire invariant broken: %s\n", broken.c_str());
    std::abort();
  }
}

}  // namespace orlisk::wire
