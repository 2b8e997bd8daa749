// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "tests/integration/LinkFixture.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>

namespace orlisk::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Generous: a sanitizer build of the simulator starts in well under a second.
constexpr auto ReadyLimit = 10s;

// The process ID keeps concurrent test runs apart, and the suite and test name keep the tests of
// one process apart. Parameterized names contain slashes, which would nest folders, so
// "Seeds/NoisyLineTest" becomes "Seeds_NoisyLineTest" and the result stays one level deep.
fs::path FolderForThisTest() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  std::replace(name.begin(), name.end(), '/', '_');
  return fs::temp_directory_path() /
         ("orlisk-integration-" + std::to_string(::getpid()) + "-" + name);
}

}  // namespace

// The port lookup reaches folder_ through LinkPath(), so folder_ has to stay declared ahead of
// tops_. Ports other than SimPort get an empty path.
LinkFixture::LinkFixture()
    : folder_(FolderForThisTest()),
      tops_(SerialOptions{
          115200, [this](int port) { return port == SimPort ? LinkPath() : std::string(); }}) {}

void LinkFixture::SetUp() {
  // Opened only to see whether the system has pseudo-terminals; O_NOCTTY keeps it from becoming
  // the controlling terminal.
  const int probe = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (probe < 0) {
    // The skip returns from this function only, so an overriding SetUp has to check IsSkipped()
    // before it goes on.
    GTEST_SKIP() << "needs pseudo-terminals (/dev/ptmx with devpts mounted)";
  }
  ::close(probe);
  fs::remove_all(folder_);
  fs::create_directories(folder_);
}

void LinkFixture::TearDown() {
  link_.sessions.CloseLinkSession();
  (void)StopSimulator();
  // This also runs after a skipped SetUp, and the error_code overload keeps a failed removal from
  // throwing here.
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

// Every run uses the same store path, so memos outlive a restart within one test. A failed ASSERT
// leaves only this function; the caller carries on.
void LinkFixture::StartSimulator(const std::vector<std::string>& flags) {
  (void)StopSimulator();
  std::vector<std::string> args = {"--link", LinkPath(), "--store", StorePath()};
  args.insert(args.end(), flags.begin(), flags.end());
  // The counter gives each run in the folder its own name: sim1, sim2 and so on.
  sim_ = std::make_unique<SimulatorProcess>(folder_, "sim" + std::to_string(++runs_), args);
  ASSERT_TRUE(sim_->Started()) << "cannot start " << SimulatorProcess::Executable();
  ASSERT_TRUE(sim_->WaitForLine("ready on " + LinkPath(), ReadyLimit))
      << "organizer-sim did not get ready: " << sim_->Errors();
}

std::optional<int> LinkFixture::StopSimulator() {
  if (!sim_) {
    return std::nullopt;
  }
  const std::optional<int> status = sim_->Stop();
  // Dropping the process makes a second stop return nullopt instead of the old status.
  sim_.reset();
  return status;
}

std::vector<ListedMemo> LinkFixture::ListedMemos() {
  Result<std::vector<ListedMemo>> memos = sim::ListStore(folder_, StorePath());
  EXPECT_TRUE(memos.Ok()) << memos.Reason();
  return memos ? std::move(memos).Value() : std::vector<ListedMemo>{};
}

std::vector<std::string> LinkFixture::Messages() const {
  const std::string prefix = "message: ";
  std::vector<std::string> texts;
  for (const std::string& entry : journal_.entries) {
    if (entry.starts_with(prefix)) {
      texts.push_back(entry.substr(prefix.size()));
    }
  }
  return texts;
}

std::optional<MemoRecord> LinkFixture::ReadMemo(int32_t recordId) {
  MemoRecord record{};
  int32_t status = -1;
  // Any result but 1 gives nullopt, and the status value is dropped.
  if (Library().TOPS_GetRecord(MemoRecordType, recordId, &status, record.data()) != 1) {
    return std::nullopt;
  }
  return record;
}

std::optional<std::vector<int32_t>> LinkFixture::LiveMemoIds() {
  TagTableBytes table{};
  int16_t count = 0;
  if (Library().TOPS_GetTags(MemoRecordType, 8, &count, table.data()) != 1) {
    return std::nullopt;
  }
  std::vector<int32_t> ids;
  // The count is what the organizer holds; the table has the first 256.
  const auto listed = std::min<int16_t>(count, static_cast<int16_t>(tag_entry::TableCapacity));
  // With a count of 300 only entries 0 to 255 are looked at; a count of zero or less gives an
  // empty list.
  for (int16_t k = 0; k < listed; ++k) {
    const auto entry = TagEntryBytes(table.data(), static_cast<std::size_t>(k));
    if (GetLE16(entry, tag_entry::StateOffset) == 0) {
      ids.push_back(GetLE32(entry, tag_entry::RecordIdOffset));
    }
  }
  return ids;
}

std::string TitleOf(const MemoRecord& record) {
  namespace mr = memo_record;
  // Read as unsigned, a length of 0xFFFF counts as 65535 rather than -1, then is cut to the
  // capacity.
  const auto length = std::min<std::size_t>(
      static_cast<uint16_t>(GetLE16(record, mr::TitleLengthOffset)), mr::TitleCapacity);
  return {reinterpret_cast<const char*>(&record[mr::TitleOffset]), length};
}

std::string BodyOf(const MemoRecord& record) {
  namespace mr = memo_record;
  const auto length = std::min<std::size_t>(
      static_cast<uint16_t>(GetLE16(record, mr::BodyLengthOffset)), mr::BodyCapacity);
  // Built from pointer and length, so zero bytes inside the body are kept and no terminator is
  // needed.
  return {reinterpret_cast<const char*>(&record[mr::BodyOffset]), length};
}

}  // namespace orlisk::test
