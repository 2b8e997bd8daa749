// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <functional>

#include "base/Utf8.h"
#include "fuzz/WordReaderInvariants.h"
#include "import/WordReader.h"
#include "tests/import/DocFixtures.h"

namespace orlisk::test {
namespace {

std::string TestName(std::string name) {
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      c = '_';
    }
  }
  return name;
}

// Each LibreOffice-made fixture against the text written by hand beside it.
class Fixture : public testing::TestWithParam<const char*> {};

TEST_P(Fixture, GivesTheMainTextAsTheRangeReportsIt) {
  const std::string name = GetParam();
  EXPECT_EQ(CheckWordReader(FixtureBytes(name + ".doc")), "");  // a seed of the fuzz target
  const WordText result = ReadWordMainText(FixtureBytes(name + ".doc"));
  ASSERT_EQ(result.failure, WordFailure::None) << WordFailureReason(result.failure);
  EXPECT_EQ(ToUtf8(result.text),
            FileText(std::string(ORLISK_IMPORT_DATA) + "/" + name + ".expected"));
}

INSTANTIATE_TEST_SUITE_P(LibreOffice, Fixture,
                         testing::Values("three-paragraphs",  // 8-bit piece, CR, a lone LF
                                         "unicode",           // UTF-16 piece, surrogates, 11
                                         "fields",            // HYPERLINK, DATE, PAGE
                                         "table",             // cell and row ends, empty cell
                                         "long"),             // 40 paragraphs, regular sectors
                         [](const auto& row) { return TestName(row.param); });

struct Breakage {
  const char* name;
  std::function<void(Bytes&)> change;
  WordFailure failure;
};
void PrintTo(const Breakage& b, std::ostream* os) {
  *os << b.name;
}

uint32_t LE32(const Bytes& file, std::size_t at) {
  return static_cast<uint32_t>(file.at(at)) | static_cast<uint32_t>(file.at(at + 1)) << 8 |
         static_cast<uint32_t>(file.at(at + 2)) << 16 |
         static_cast<uint32_t>(file.at(at + 3)) << 24;
}

const Breakage Breakages[] = {
    {"empty file", [](Bytes& f) { f.clear(); }, WordFailure::NotWord97},
    {"plain text",
     [](Bytes& f) {
       const std::string text(2000, 'x');
       f.assign(text.begin(), text.end());
     },
     WordFailure::NotWord97},
    {"zip archive as a docx is",
     [](Bytes& f) {
       f.assign(4096, 0);
       f[0] = 'P', f[1] = 'K', f[2] = 3, f[3] = 4;
     },
     WordFailure::NotWord97},
    {"only the header", [](Bytes& f) { f.resize(512); }, WordFailure::Damaged},
    {"cut in half", [](Bytes& f) { f.resize(f.size() / 2); }, WordFailure::Damaged},
    {"Word 6 version", [](Bytes& f) { PutLE16At(f, FibOffset(f) + 2, 101); },
     WordFailure::NotWord97},
    {"encrypted", [](Bytes& f) { f[FibOffset(f) + 0x0B] |= 0x01; }, WordFailure::Encrypted},
    {"obfuscated", [](Bytes& f) { f[FibOffset(f) + 0x0B] |= 0x80; }, WordFailure::Encrypted},
    {"table stream missing", [](Bytes& f) { f[FibOffset(f) + 0x0B] ^= 0x02; },
     WordFailure::Damaged},
    {"directory chain loops",
     [](Bytes& f) {
       const uint32_t fat = LE32(f, 0x4C);
       const uint32_t directory = LE32(f, 0x30);
       PutLE32At(f, (fat + 1) * 512 + 4 * directory, directory);
     },
     WordFailure::Damaged},
    {"stream chain loops",  // the root's mini stream: its second sector points at its first
     [](Bytes& f) {
       const auto next = [&](uint32_t sector) { return (LE32(f, 0x4C) + 1) * 512 + 4 * sector; };
       const uint32_t first = LE32(f, (LE32(f, 0x30) + 1) * 512 + 116);
       PutLE32At(f, next(LE32(f, next(first))), first);
     },
     WordFailure::Damaged},
    {"mini stream chain loops",  // the main stream's second mini sector points at its first
     [](Bytes& f) {
       const auto next = [&](uint32_t sector) { return (LE32(f, 0x3C) + 1) * 512 + 4 * sector; };
       // The fixture keeps its mini stream in consecutive sectors.
       const uint32_t miniStream = (LE32(f, (LE32(f, 0x30) + 1) * 512 + 116) + 1) * 512;
       const auto first = static_cast<uint32_t>((FibOffset(f) - miniStream) / 64);
       PutLE32At(f, next(LE32(f, next(first))), first);
     },
     WordFailure::Damaged},
    {"more allocation sectors than the file holds", [](Bytes& f) { PutLE32At(f, 0x2C, 1u << 24); },
     WordFailure::Damaged},
    {"main text longer than the stream",
     [](Bytes& f) { PutLE32At(f, FibOffset(f) + 0x4C, 0x7FFFFFFF); }, WordFailure::Damaged},
    {"main text longer than its pieces",
     [](Bytes& f) { PutLE32At(f, FibOffset(f) + 0x4C, LE32(f, PieceTableOffset(f) + 9) + 1); },
     WordFailure::Damaged},
    {"piece outside the stream",
     [](Bytes& f) { PutLE32At(f, PieceTableOffset(f) + 15, 0x3FFFFF00); }, WordFailure::Damaged},
    {"pieces not from position 0", [](Bytes& f) { PutLE32At(f, PieceTableOffset(f) + 5, 1); },
     WordFailure::Damaged},
    {"unknown table marker", [](Bytes& f) { f[PieceTableOffset(f)] = 7; }, WordFailure::Damaged},
};

class Broken : public testing::TestWithParam<Breakage> {};

TEST_P(Broken, FailsWithItsReason) {
  Bytes file = FixtureBytes("three-paragraphs.doc");
  GetParam().change(file);
  EXPECT_EQ(CheckWordReader(file), "");
  const WordText result = ReadWordMainText(file);
  EXPECT_EQ(WordFailureReason(result.failure), WordFailureReason(GetParam().failure));
  EXPECT_TRUE(result.text.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, Broken, testing::ValuesIn(Breakages),
                         [](const auto& row) { return TestName(row.param.name); });

// A file cut anywhere fails, or gives the whole text when only unneeded streams were lost.
TEST(Truncated, AtAnyLengthFailsOrGivesTheWholeText) {
  const Bytes whole = FixtureBytes("table.doc");
  const std::u16string text = ReadWordMainText(whole).text;
  for (std::size_t length = 0; length < whole.size(); length += 61) {
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_EQ(CheckWordReader(cut), "") << length << " bytes";
    const WordText result = ReadWordMainText(cut);
    if (result.failure == WordFailure::None) {
      EXPECT_EQ(ToUtf8(result.text), ToUtf8(text)) << length << " bytes";
    }
  }
}

// A file made to loop (data/source/looping-chain.py): its main stream's one sector points at
// itself, and its size claims the 1024 sectors its allocation table can name.
TEST(LoopingChain, IsDamagedAndHoldsLittle) {
  const Bytes file = FixtureBytes("looping-chain.doc");
  EXPECT_EQ(CheckWordReader(file), "");
  const WordText result = ReadWordMainText(file);
  EXPECT_EQ(WordFailureReason(result.failure), WordFailureReason(WordFailure::Damaged));
  EXPECT_TRUE(result.text.empty());
}

struct FieldCase {
  const char* name;
  std::u16string stored;
  std::u16string range;
};
void PrintTo(const FieldCase& c, std::ostream* os) {
  *os << c.name;
}

const FieldCase FieldCases[] = {
    {"result kept, code left out",
     u"a\x13 DATE \x14"
     u"12/12/97\x15"
     u"b",
     u"a12/12/97b"},
    {"no separator shows nothing",
     u"a\x13 TC x \x15"
     u"b",
     u"ab"},
    {"field in a result",
     u"\x13 IF \x14"
     u"x\x13 PAGE \x14"
     u"1\x15"
     u"y\x15",
     u"x1y"},
    {"field in a code",
     u"\x13 IF \x13 PAGE \x14"
     u"1\x15"
     u" = 1 \x14"
     u"one\x15"
     u"!",
     u"one!"},
    {"stray separator and end dropped",
     u"a\x14"
     u"b\x15"
     u"c",
     u"abc"},
    {"unclosed field hides the rest of its code", u"a\x13 HYPERLINK x", u"a"},
    {"cell and row ends after a CR",
     u"A\x07"
     u"B\x07\x07",
     u"A\r\x07"
     u"B\r\x07\r\x07"},
    {"other marks stand", u"\x01\x02\x05\x08\x0B\x0C\x0E\r", u"\x01\x02\x05\x08\x0B\x0C\x0E\r"},
};

class Fields : public testing::TestWithParam<FieldCase> {};

TEST_P(Fields, AsTheRangeReportsThem) {
  EXPECT_EQ(ToUtf8(RangeText(GetParam().stored)), ToUtf8(GetParam().range));
}

INSTANTIATE_TEST_SUITE_P(Text, Fields, testing::ValuesIn(FieldCases),
                         [](const auto& row) { return TestName(row.param.name); });

}  // namespace
}  // namespace orlisk::test
