// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The Word-made documents of tests/import/corpus (or the folder configured as ORLISK_DOC_CORPUS)
// against the independent extractions beside them. NAME.stream.txt is the stored main story with
// every field code and mark; Word's range gives the field results and a CR before each cell end,
// which the test derives here by rewriting, innermost field first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "base/Utf8.h"
#include "fuzz/WordReaderInvariants.h"
#include "import/WordReader.h"
#include "tests/import/DocFixtures.h"

namespace orlisk::test {
namespace {

namespace fs = std::filesystem;

std::string RangeOfStoredText(std::string text) {
  // The last field begin has no field after it, so its end is the first one that follows.
  for (std::size_t begin; (begin = text.rfind('\x13')) != std::string::npos;) {
    const std::size_t end = text.find('\x15', begin);
    if (end == std::string::npos) {
      text.erase(begin);
      break;
    }
    const std::size_t separator = text.find('\x14', begin);
    const std::string result =
        separator < end ? text.substr(separator + 1, end - separator - 1) : std::string();
    text.replace(begin, end - begin + 1, result);
  }
  std::string range;
  for (const char c : text) {
    if (c == '\x07') {
      range += '\r';
    }
    range += c;
  }
  return range;
}

struct CorpusDocument {
  const char* file;
  WordFailure failure;  // None: compare with NAME.stream.txt
};
void PrintTo(const CorpusDocument& d, std::ostream* os) {
  *os << d.file;
}

const CorpusDocument Documents[] = {
    {"test05.doc", WordFailure::None},
    {"empty.doc", WordFailure::None},
    {"simple-list.doc", WordFailure::None},
    {"simple-table.doc", WordFailure::None},
    {"test12.doc", WordFailure::None},
    {"test03.doc", WordFailure::None},
    {"test04.doc", WordFailure::None},
    {"test01.doc", WordFailure::None},
    {"test13.doc", WordFailure::None},
    {"test10.doc", WordFailure::None},
    {"test-fields.doc", WordFailure::None},
    {"test07.doc", WordFailure::None},
    {"bigfile-01.doc", WordFailure::None},
    {"Bug33519.doc", WordFailure::None},
    {"Word95.doc", WordFailure::NotWord97},
    {"Bug49933.doc", WordFailure::NotWord97},
    {"Bug60942.doc", WordFailure::NotWord97},
    {"cn.orthodox.www_divenbog_APRIL_30-APRIL.DOC", WordFailure::NotWord97},
    {"password_tika_binaryrc4.doc", WordFailure::Encrypted},
    {"password_password_cryptoapi.doc", WordFailure::Encrypted},
};

class Corpus : public testing::TestWithParam<CorpusDocument> {};

const fs::path CorpusFolder = ORLISK_DOC_CORPUS;

TEST_P(Corpus, MatchesTheStoredStory) {
  const fs::path file = CorpusFolder / GetParam().file;
  ASSERT_TRUE(fs::is_regular_file(file)) << file;
  const Bytes bytes = FileBytes(file);
  EXPECT_EQ(CheckWordReader(bytes), "");
  const WordText result = ReadWordMainText(bytes);
  ASSERT_EQ(WordFailureReason(result.failure), WordFailureReason(GetParam().failure));
  if (GetParam().failure == WordFailure::None) {
    const fs::path stream = fs::path(file).replace_extension(".stream.txt");
    EXPECT_EQ(ToUtf8(result.text), RangeOfStoredText(FileText(stream)));
  }
}

// Documents of a corpus folder beyond the table above: each keeps the reader's promises, and
// one with a stored story beside it gives that story as the range reports it.
TEST(CorpusFolder, EveryOtherDocumentKeepsThePromises) {
  ASSERT_TRUE(fs::is_directory(CorpusFolder)) << CorpusFolder;
  int others = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(CorpusFolder)) {
    const fs::path& file = entry.path();
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto listed = [&](const CorpusDocument& d) { return file.filename() == d.file; };
    if (extension != ".doc" || std::any_of(std::begin(Documents), std::end(Documents), listed)) {
      continue;
    }
    ++others;
    const Bytes bytes = FileBytes(file);
    EXPECT_EQ(CheckWordReader(bytes), "") << file;
    const WordText result = ReadWordMainText(bytes);
    const fs::path stream = fs::path(file).replace_extension(".stream.txt");
    if (fs::is_regular_file(stream)) {
      ASSERT_EQ(WordFailureReason(result.failure), "") << file;
      EXPECT_EQ(ToUtf8(result.text), RangeOfStoredText(FileText(stream))) << file;
    }
  }
  std::printf("%d further document(s) in %s\n", others, CorpusFolder.c_str());
}

INSTANTIATE_TEST_SUITE_P(WordMade, Corpus, testing::ValuesIn(Documents), [](const auto& row) {
  std::string name = fs::path(row.param.file).stem().string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      c = '_';
    }
  }
  return name;
});

}  // namespace
}  // namespace orlisk::test
