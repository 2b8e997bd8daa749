// The Word-made documents of the shared corpus (configured as ORLISK_DOC_CORPUS) against the
// independent extractions beside them. NAME.stream.txt is the stored main story with every
// field code and mark; Word's range gives the field results and a CR before each cell end,
// which the test derives here by rewriting, innermost field first.
#include <gtest/gtest.h>

#include <filesystem>

#include "DocFixtures.h"
#include "import/Utf8.h"
#include "import/WordReader.h"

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

TEST_P(Corpus, MatchesTheStoredStory) {
  const fs::path folder = ORLISK_DOC_CORPUS;
  if (!fs::is_directory(folder)) {
    GTEST_SKIP() << "no Word document corpus at " << folder
                 << "; configure with -DORLISK_DOC_CORPUS=<folder of the shared corpus/doc>";
  }
  const fs::path file = folder / GetParam().file;
  const WordText result = ReadWordMainText(FileBytes(file));
  ASSERT_EQ(WordFailureReason(result.failure), WordFailureReason(GetParam().failure));
  if (GetParam().failure == WordFailure::None) {
    const fs::path stream = fs::path(file).replace_extension(".stream.txt");
    EXPECT_EQ(ToUtf8(result.text), RangeOfStoredText(FileText(stream)));
  }
}

INSTANTIATE_TEST_SUITE_P(WordMade, Corpus, testing::ValuesIn(Documents), [](const auto& info) {
  std::string name = fs::path(info.param.file).stem().string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      c = '_';
    }
  }
  return name;
});

}  // namespace
}  // namespace orlisk::test
