// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include "link/wire/WireProtocol.h"
#include "tests/wire/WireBytes.h"

namespace orlisk::wire {
namespace {

using namespace memo_record;

// ---- FillRecord: a compact memo from the line into the fixed record -------------------------

struct FillRow {
  const char* name;
  std::size_t titleLength;
  std::size_t bodyLength;
  std::size_t keptTitle;
  std::size_t keptBody;
};
void PrintTo(const FillRow& row, std::ostream* os) {
  *os << row.name;
}

class FillRecordClamps : public testing::TestWithParam<FillRow> {};

std::string Pattern(std::size_t n, char first) {
  std::string s(n, ' ');
  for (std::size_t i = 0; i < n; ++i) {
    s[i] = static_cast<char>(first + static_cast<int>(i % 26));
  }
  return s;
}

TEST_P(FillRecordClamps, WritesAtMostTheFieldsAndClampedLengths) {
  const FillRow& row = GetParam();
  const CompactMemo memo{5, Pattern(row.titleLength, 'a'), Pattern(row.bodyLength, 'A')};
  MemoRecord record;
  record.fill(0xEE);  // whatever the caller's buffer held before
  FillRecord(memo, record);

  MemoRecord expected{};
  expected[CategoryOffset] = 5;
  PutLE16(expected, TitleLengthOffset, static_cast<int16_t>(row.keptTitle));
  PutLE16(expected, BodyLengthOffset, static_cast<int16_t>(row.keptBody));
  std::copy_n(memo.title.begin(), row.keptTitle, expected.begin() + TitleOffset);
  std::copy_n(memo.body.begin(), row.keptBody, expected.begin() + BodyOffset);
  EXPECT_EQ(GetLE16(record, TitleLengthOffset), static_cast<int16_t>(row.keptTitle));
  EXPECT_EQ(GetLE16(record, BodyLengthOffset), static_cast<int16_t>(row.keptBody));
  EXPECT_EQ(record, expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, FillRecordClamps,
                         testing::Values(FillRow{"empty memo", 0, 0, 0, 0},
                                         FillRow{"exactly 256 title bytes", 256, 10, 256, 10},
                                         FillRow{"257 title bytes", 257, 10, 256, 10},
                                         FillRow{"exactly 3584 body bytes", 4, 3584, 4, 3584},
                                         FillRow{"3585 body bytes", 4, 3585, 4, 3584},
                                         FillRow{"both far too long", 1000, 4000, 256, 3584}),
                         [](const auto& row) { return TestName(row.param.name); });

TEST(FillRecordClamps, ClampsALongTitleThatArrivedOnTheLine) {
  // The device may hold a title longer than the record's field; it arrives whole and the
  // client keeps the first 256 bytes, its length field saying 256.
  const Bytes payload = Join(
      {FromHex("00 01000000 00000000 02 2C01"), Repeat('t', 300), FromHex("0100"), Bytes{'b'}});
  const auto response = ParseResponse(Op::GetRecord, payload);
  ASSERT_TRUE(response);
  ASSERT_EQ(response->memo.title.size(), 300u);
  MemoRecord record{};
  FillRecord(response->memo, record);
  EXPECT_EQ(GetLE16(record, TitleLengthOffset), 256);
  EXPECT_EQ(record[TitleOffset + 255], 't');
  EXPECT_EQ(GetLE16(record, BodyLengthOffset), 1);
  EXPECT_EQ(record[BodyOffset], 'b');
}

// ---- CompactFromRecord: the fixed record onto the line --------------------------------------

struct CompactRow {
  const char* name;
  Bytes titleLengthField;
  Bytes bodyLengthField;
  std::size_t titleLength;
  std::size_t bodyLength;
};
void PrintTo(const CompactRow& row, std::ostream* os) {
  *os << row.name;
}

class CompactFromRecordClamps : public testing::TestWithParam<CompactRow> {};

TEST_P(CompactFromRecordClamps, TakesOnlyWhatTheFieldsHold) {
  const CompactRow& row = GetParam();
  MemoRecord record;
  for (std::size_t i = 0; i < record.size(); ++i) {
    record[i] = static_cast<uint8_t>('a' + i % 26);
  }
  record[CategoryOffset] = 7;
  std::copy_n(row.titleLengthField.begin(), 2, record.begin() + TitleLengthOffset);
  std::copy_n(row.bodyLengthField.begin(), 2, record.begin() + BodyLengthOffset);

  const CompactMemo memo = CompactFromRecord(record);
  EXPECT_EQ(memo.category, 7);
  EXPECT_EQ(memo.title, std::string(record.begin() + TitleOffset,
                                    record.begin() + TitleOffset + row.titleLength));
  EXPECT_EQ(memo.body,
            std::string(record.begin() + BodyOffset, record.begin() + BodyOffset + row.bodyLength));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CompactFromRecordClamps,
    testing::Values(CompactRow{"empty", FromHex("0000"), FromHex("0000"), 0, 0},
                    CompactRow{"full fields", FromHex("0001"), FromHex("000E"), 256, 3584},
                    CompactRow{"lengths past the fields", FromHex("2C01"), FromHex("A00F"), 256,
                               3584},
                    // A length with the top bit set is huge, not negative.
                    CompactRow{"top bit set", FromHex("FFFF"), FromHex("0080"), 256, 3584}),
    [](const auto& row) { return TestName(row.param.name); });

TEST(CompactFromRecordClamps, AFullRecordFitsOnePutRecord) {
  MemoRecord record{};
  PutLE16(record, TitleLengthOffset, 256);
  PutLE16(record, BodyLengthOffset, 3584);
  const PutRecordRequest put{MemoRecordType, 9, 0, CompactFromRecord(record)};
  const Bytes payload = EncodeRequest(put);
  EXPECT_EQ(payload.size(), 3857u);
  EXPECT_EQ(ParseRequest(static_cast<uint8_t>(Op::PutRecord), payload), Request{put});
}

}  // namespace
}  // namespace orlisk::wire
