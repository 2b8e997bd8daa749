// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include "link/wire/WireProtocol.h"
#include "tests/wire/WireBytes.h"

namespace orlisk::wire {
namespace {

struct CrcRow {
  const char* name;
  Bytes input;
  uint32_t crc;
};
void PrintTo(const CrcRow& row, std::ostream* os) {
  *os << row.name;
}

class Crc32cVectors : public testing::TestWithParam<CrcRow> {};

TEST_P(Crc32cVectors, MatchesKnownValue) {
  EXPECT_EQ(Crc32c(GetParam().input), GetParam().crc);
}

Bytes Ascending() {
  Bytes b(32);
  for (std::size_t i = 0; i < b.size(); ++i) {
    b[i] = static_cast<uint8_t>(i);
  }
  return b;
}

// "123456789" is the usual check value; the 32-byte rows are the iSCSI test vectors.
INSTANTIATE_TEST_SUITE_P(Rows, Crc32cVectors,
                         testing::Values(CrcRow{"check string",
                                                Bytes{'1', '2', '3', '4', '5', '6', '7', '8', '9'},
                                                0xE3069283},
                                         CrcRow{"nothing", {}, 0x00000000},
                                         CrcRow{"32 zero bytes", Repeat(0x00, 32), 0x8A9136AA},
                                         CrcRow{"32 bytes 0xFF", Repeat(0xFF, 32), 0x62A8AB43},
                                         CrcRow{"32 ascending bytes", Ascending(), 0x46DD794E}),
                         [](const auto& row) { return TestName(row.param.name); });

TEST(Crc32c, ContinuesFromAnEarlierValue) {
  const Bytes all = FromHex("31 32 33 34 35 36 37 38 39");
  const uint32_t first = Crc32c(std::span(all).first(4));
  EXPECT_EQ(Crc32c(std::span(all).subspan(4), first), 0xE3069283u);
}

}  // namespace
}  // namespace orlisk::wire
