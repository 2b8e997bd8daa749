// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// Every seed of the fuzz corpus through the invariants the fuzz targets assert, so the seeds
// are checked on every build, with no clang needed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/WireInvariants.h"
#include "tests/wire/WireBytes.h"

namespace orlisk::wire {
namespace {

namespace fs = std::filesystem;

using Check = std::string (*)(std::span<const uint8_t>);

struct Seed {
  std::string target;
  fs::path file;
};
void PrintTo(const Seed& seed, std::ostream* os) {
  *os << seed.file;
}

Check CheckFor(const std::string& target) {
  if (target == "frame_decoder") {
    return CheckFrameDecoderInput;
  }
  if (target == "request_parser") {
    return CheckRequestParser;
  }
  return CheckResponseParser;
}

const char* const Targets[] = {"frame_decoder", "request_parser", "response_parser"};

std::vector<Seed> Seeds() {
  std::vector<Seed> seeds;
  for (const char* target : Targets) {
    const fs::path dir = fs::path(ORLISK_WIRE_CORPUS) / target;
    if (!fs::is_directory(dir)) {
      continue;
    }
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.is_regular_file()) {
        seeds.push_back({target, entry.path()});
      }
    }
  }
  std::sort(seeds.begin(), seeds.end(),
            [](const Seed& a, const Seed& b) { return a.file < b.file; });
  return seeds;
}

class SeedCorpus : public testing::TestWithParam<Seed> {};

TEST_P(SeedCorpus, KeepsTheFuzzInvariants) {
  std::ifstream in(GetParam().file, std::ios::binary);
  ASSERT_TRUE(in) << GetParam().file;
  const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string broken = CheckFor(GetParam().target)(bytes);
  EXPECT_EQ(broken, "") << GetParam().file;
}

INSTANTIATE_TEST_SUITE_P(Seeds, SeedCorpus, testing::ValuesIn(Seeds()), [](const auto& row) {
  return TestName(row.param.target + "_" + row.param.file.filename().string());
});

// A missing or emptied corpus folder must not pass as "no seeds, nothing failed".
TEST(SeedCorpusFolders, EachTargetHasSeeds) {
  const std::vector<Seed> seeds = Seeds();
  for (const char* target : Targets) {
    EXPECT_TRUE(
        std::any_of(seeds.begin(), seeds.end(), [&](const Seed& s) { return s.target == target; }))
        << "no seeds in " << ORLISK_WIRE_CORPUS << "/" << target;
  }
}

}  // namespace
}  // namespace orlisk::wire
