// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include "link/wire/WireProtocol.h"
#include "tests/wire/WireBytes.h"

namespace orlisk::wire {
namespace {

const Frame Plain{{0x11223344, 1, 0x01}, {0x01, 0x00, 0x00, 0x00, 'T', 'I'}};
// Flag and escape bytes in the header, the payload and (by luck of the values) nowhere else.
const Frame Awkward{{0x7E7D7E7D, 0x7E7D, 0x85}, {0x00, 0x7E, 0x7D, 0x5E, 0x5D}};
const Frame Empty{{5, 6, 0x02}, {}};
const Frame Largest{{1, 2, 0x05}, Repeat(0x7E, MaxPayload)};

Bytes Encoded(const Frame& f) {
  return EncodeFrame(f.header, f.payload);
}

Bytes WithoutFlag(Bytes b, bool front) {
  b.erase(front ? b.begin() : b.end() - 1);
  return b;
}

// Flips one bit of the unescaped byte at the given distance from the end of the frame.
Bytes Flipped(const Frame& f, std::size_t fromEnd) {
  Bytes b = Encoded(f);
  b[b.size() - 1 - fromEnd] ^= 0x01;
  return b;
}

struct DecoderRow {
  const char* name;
  std::vector<Bytes> reads;
  std::vector<Frame> frames;
  std::size_t rejected;
};
void PrintTo(const DecoderRow& row, std::ostream* os) {
  *os << row.name;
}

class FrameDecoding : public testing::TestWithParam<DecoderRow> {};

TEST_P(FrameDecoding, DeliversExactlyTheGoodFrames) {
  const DecoderRow& row = GetParam();
  FrameDecoder decoder;
  std::vector<Frame> got;
  for (const Bytes& read : row.reads) {
    for (uint8_t b : read) {
      if (auto frame = decoder.Push(b)) {
        got.push_back(std::move(*frame));
      }
      ASSERT_LE(decoder.Buffered(), MaxFrameContent);
    }
  }
  EXPECT_EQ(got, row.frames);
  EXPECT_EQ(decoder.Rejected(), row.rejected);
}

std::vector<DecoderRow> DecoderRows() {
  const Bytes plain = Encoded(Plain);
  const Bytes awkward = Encoded(Awkward);
  std::vector<Bytes> byteByByte;
  for (uint8_t b : awkward) {
    byteByByte.push_back({b});
  }
  // Cut the awkward frame between an escape byte and the byte it escapes.
  const auto escape = std::find(awkward.begin(), awkward.end(), EscapeByte) + 1;
  Bytes needless = plain;
  needless.insert(needless.begin() + 2, EscapeByte);
  needless[3] ^= EscapeXor;  // a byte that needs no escape, escaped anyway
  Bytes escapeAtEnd = WithoutFlag(plain, false);
  escapeAtEnd.insert(escapeAtEnd.end(), {EscapeByte, FlagByte});

  return {
      {"one frame", {plain}, {Plain}, 0},
      {"empty payload", {Encoded(Empty)}, {Empty}, 0},
      {"largest payload", {Encoded(Largest)}, {Largest}, 0},
      {"leading garbage", {Join({FromHex("00 55 FF 7D 5E"), plain})}, {Plain}, 1},
      {"bad check", {Flipped(Plain, 1)}, {}, 1},
      {"flipped payload byte", {Flipped(Plain, 6)}, {}, 1},
      {"flag inside the body", {awkward}, {Awkward}, 0},
      {"split across reads", byteByByte, {Awkward}, 0},
      {"escape split across reads",
       {Bytes(awkward.begin(), escape), Bytes(escape, awkward.end())},
       {Awkward},
       0},
      {"two frames in one read", {Join({plain, awkward})}, {Plain, Awkward}, 0},
      {"frames sharing one flag", {Join({plain, WithoutFlag(awkward, true)})}, {Plain, Awkward}, 0},
      {"closing flag lost", {Join({WithoutFlag(plain, false), awkward})}, {Plain, Awkward}, 0},
      {"oversize frame then a good one",
       {Join({{FlagByte}, Repeat(0x00, MaxFrameContent + 1), plain})},
       {Plain},
       1},
      {"escape at end", {escapeAtEnd, plain}, {Plain}, 1},
      {"needless escape", {needless, awkward}, {Awkward}, 1},
      {"empty frame between flags", {FromHex("7E 7E 7E"), plain, FromHex("7E 7E")}, {Plain}, 0},
      {"shorter than header and check", {FromHex("7E 01 02 03 04 05 06 07 08 09 0A 7E")}, {}, 1},
      {"unfinished frame", {WithoutFlag(plain, false)}, {}, 0},
  };
}

INSTANTIATE_TEST_SUITE_P(Rows, FrameDecoding, testing::ValuesIn(DecoderRows()),
                         [](const auto& row) { return TestName(row.param.name); });

TEST(FrameEncoding, GivesTheBytesOfTheWorkedExample) {
  // docs/link-protocol.md, section 8: a record-ID request, its grant of ID 0x7E (escaped),
  // and a refusal for low battery.
  const Header request{0x5A17C0DE, 1, 0x04};
  const Header response{0x5A17C0DE, 1, 0x84};
  Response granted;
  granted.recordId = 0x7E;
  Response lowBattery;
  lowBattery.refused = true;
  lowBattery.responseCode = 7;
  EXPECT_EQ(ToHex(EncodeFrame(request, EncodeRequest(GetSysInfoRequest{RecordIdInfoCode,
                                                                       MakeRecordIdRequest(12)}))),
            "7E DE C0 17 5A 01 00 04 1E 00 00 00 25 00 01 00 91 ED 75 65 7E");
  EXPECT_EQ(ToHex(EncodeFrame(response, EncodeResponse(Op::GetSysInfo, granted))),
            "7E DE C0 17 5A 01 00 84 00 7D 5E 00 00 00 D6 CA D7 65 7E");
  EXPECT_EQ(ToHex(EncodeFrame(response, EncodeResponse(Op::GetSysInfo, lowBattery))),
            "7E DE C0 17 5A 01 00 84 01 07 00 00 00 75 96 20 E3 7E");
}

TEST(FrameEncoding, EscapesOnlyFlagAndEscapeBytes) {
  Bytes every(256);
  for (std::size_t i = 0; i < every.size(); ++i) {
    every[i] = static_cast<uint8_t>(i);
  }
  const Bytes frame = EncodeFrame({0, 0, 0x01}, every);
  const Bytes body(frame.begin() + 1 + HeaderSize, frame.begin() + 1 + HeaderSize + 256 + 2);
  Bytes expected(every.begin(), every.begin() + 0x7D);
  expected.insert(expected.end(), {0x7D, 0x5D, 0x7D, 0x5E});
  expected.insert(expected.end(), every.begin() + 0x7F, every.end());
  EXPECT_EQ(body, expected);
}

TEST(FrameDecoderReset, ForgetsTheFrameInProgress) {
  const Bytes plain = Encoded(Plain);
  FrameDecoder decoder;
  for (std::size_t i = 0; i < plain.size() / 2; ++i) {
    ASSERT_FALSE(decoder.Push(plain[i]));
  }
  decoder.Reset();
  EXPECT_EQ(decoder.Buffered(), 0u);
  std::optional<Frame> last;
  for (uint8_t b : WithoutFlag(Encoded(Awkward), true)) {
    last = decoder.Push(b);
  }
  EXPECT_EQ(last, Awkward);
  EXPECT_EQ(decoder.Rejected(), 0u);
}

}  // namespace
}  // namespace orlisk::wire
