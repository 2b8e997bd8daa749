// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// Memos through the whole link: ViveZir over the serial client, a pseudo-terminal and the
// real simulator, then read back from the simulator's store.

#include <gtest/gtest.h>

#include <string>

#include "tests/integration/LinkFixture.h"

namespace orlisk::test {
namespace {

class MemoTransferTest : public LinkFixture {};

// Every byte value once, so escaping (0x7D, 0x7E), NUL and the 0x80-0x9F range all travel.
std::string EveryByte() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) {
    bytes += static_cast<char>(b);
  }
  return bytes;
}

// Text whose every position says which part it belongs to, so a misplaced part shows.
std::string NumberedText(std::size_t length) {
  static constexpr std::string_view Letters = "abcdefghijklmnopqrstuvwxyz0123456789 ";
  std::string text(length, ' ');
  for (std::size_t i = 0; i < length; ++i) {
    text[i] = Letters[(i * 7 + i / MemoPartLength) % Letters.size()];
  }
  return text;
}

TEST_F(MemoTransferTest, MemoIsStoredByteForByte) {
  // Windows-1252 letters, the euro sign, and both bytes the framing has to escape.
  const std::string title = "Caf\xE9 \x80 5 ~x} \x7E\x7D \xFC\xDF";
  const std::string body = "Line one\r\n" + EveryByte() + "\x7E\x7E\x7D\x7D end \xFF";
  const int16_t category = 5;

  StartSimulator();
  ASSERT_TRUE(link_.sessions.OpenLinkSession(SimPort));
  EXPECT_TRUE(link_.upload.SendMemo(title, body, category).Ok());
  link_.sessions.CloseLinkSession();
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(StopSimulator(), 0);

  const std::vector<ListedMemo> listed = ListedMemos();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0], (ListedMemo{1, category, ToTerminal(title), body.size()}));

  // A fresh simulator has only the store file to go by.
  StartSimulator();
  ASSERT_TRUE(link_.sessions.OpenLinkSession(SimPort));
  EXPECT_EQ(LiveMemoIds(), std::vector<int32_t>{1});
  const std::optional<MemoRecord> record = ReadMemo(1);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ((*record)[memo_record::CategoryOffset], category);
  EXPECT_EQ(TitleOf(*record), title);
  EXPECT_EQ(BodyOf(*record), body);
}

TEST_F(MemoTransferTest, LongBodyArrivesAsNumberedParts) {
  const std::string body = NumberedText(40000);

  StartSimulator();
  ASSERT_TRUE(link_.sessions.OpenLinkSession(SimPort));
  EXPECT_TRUE(link_.upload.SendMemo("T", body, 2).Ok());
  EXPECT_TRUE(Messages().empty());

  const std::optional<std::vector<int32_t>> ids = LiveMemoIds();
  ASSERT_TRUE(ids.has_value());
  ASSERT_EQ(ids->size(), 12u);
  for (std::size_t part = 1; part <= 12; ++part) {
    SCOPED_TRACE("part " + std::to_string(part));
    const std::optional<MemoRecord> record = ReadMemo((*ids)[part - 1]);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(TitleOf(*record), "T  " + std::to_string(part) + " of 12");
    EXPECT_EQ((*record)[memo_record::CategoryOffset], 2);
    EXPECT_EQ(BodyOf(*record), body.substr((part - 1) * MemoPartLength, MemoPartLength));
  }
  link_.sessions.CloseLinkSession();
  EXPECT_EQ(StopSimulator(), 0);

  const std::vector<ListedMemo> listed = ListedMemos();
  ASSERT_EQ(listed.size(), 12u);
  EXPECT_EQ(listed[9].title, "T  10 of 12");
  EXPECT_EQ(listed[10].bodyLength, 3584u);
  EXPECT_EQ(listed[11], (ListedMemo{12, 2, "T  12 of 12", 576}));
}

}  // namespace
}  // namespace orlisk::test
