// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The links running simulators announce, in a scratch runtime folder: which announcements are
// offered, and that a simulator's own notice is there while it lives and gone after.

#include "link/serial/SimulatorLinks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

namespace orlisk {
namespace {

namespace fs = std::filesystem;

// Checks which notice files make a simulator's link appear in the list. A notice holds the link's
// path and the terminal's path, a line each. The fixture makes a temporary folder and works out
// the notice folder from it without creating it; a test then fills it through SimulatorLinkNotice
// or by hand with Notice. Locks taken by hand last until TearDown closes their descriptors.
constexpr const char* Terminal = "/dev/pts/77";

class SimulatorLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array, since mkdtemp writes the final name over the X's.
    char pattern[] = "/tmp/orlisk-sim-links-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    top_ = pattern;
    folder_ = SimulatorLinkFolder(top_.c_str());
    link_ = (top_ / "avigo").string();
  }
  void TearDown() override {
    for (const int fd : held_) {
      ::close(fd);
    }
    std::error_code ignored;
    fs::remove_all(top_, ignored);
  }

  // A notice written by hand; locked as a running simulator holds it, or not.
  void Notice(const std::string& name, const std::string& text, bool locked) {
    fs::create_directories(folder_);
    // The stream is a temporary, so the text is written and the file closed before the lock is
    // taken.
    std::ofstream(folder_ / name) << text;
    if (locked) {
      const int fd = ::open((folder_ / name).c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      // A flock belongs to the open file description, not to the process, so another open of this
      // file meets the lock even from this same test. LOCK_NB makes a lock already held fail the
      // check instead of hanging.
      ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
      held_.push_back(fd);
    }
  }

  fs::path top_;
  fs::path folder_;
  std::string link_;
  std::vector<int> held_;
};

TEST_F(SimulatorLinksTest, ASimulatorsLinkIsOfferedWhileItsNoticeLives) {
  fs::create_symlink(Terminal, link_);
  {
    // The block ends the notice's life before the last two checks.
    SimulatorLinkNotice notice;
    ASSERT_TRUE(notice.Announce(folder_, link_, Terminal).Ok());
    EXPECT_EQ(ListSimulatorLinks(folder_), std::vector<std::string>{link_});
    EXPECT_EQ(fs::status(folder_).permissions() & fs::perms::all, fs::perms::owner_all);
  }
  EXPECT_TRUE(ListSimulatorLinks(folder_).empty());
  EXPECT_TRUE(fs::is_empty(folder_));  // the notice went with it
}

struct NoticeRow {
  const char* name;
  std::string file;  // the notice's name
  std::string text;  // LINK: this test's link
  bool locked;
  std::optional<std::string> linkLeadsTo;  // nullopt: no link there
  bool offered;
};

void PrintTo(const NoticeRow& row, std::ostream* out) {
  *out << row.name;
}

class NoticeTest : public SimulatorLinksTest, public testing::WithParamInterface<NoticeRow> {};

TEST_P(NoticeTest, IsOfferedOnlyWhenItsSimulatorRunsAndItsLinkLeadsThere) {
  const NoticeRow& row = GetParam();
  std::string text = row.text;
  // The link's path is known only at run time. The RelativeLinkPath row has no LINK in it and is
  // written as it stands.
  if (const std::size_t at = text.find("LINK"); at != std::string::npos) {
    text.replace(at, 4, link_);
  }
  if (row.linkLeadsTo) {
    // A symlink may dangle, so the terminal need not exist.
    fs::create_symlink(*row.linkLeadsTo, link_);
  }
  Notice(row.file, text, row.locked);
  EXPECT_EQ(ListSimulatorLinks(folder_),
            row.offered ? std::vector<std::string>{link_} : std::vector<std::string>{});
}

// Each refused row differs from Running in one thing: the lock, the link's target, the text or the
// file's name.
INSTANTIATE_TEST_SUITE_P(
    Rows, NoticeTest,
    testing::Values(
        NoticeRow{"Running", "4242", "LINK\n/dev/pts/77\n", true, "/dev/pts/77", true},
        NoticeRow{"LeftByAKilledSimulator", "4242", "LINK\n/dev/pts/77\n", false, "/dev/pts/77",
                  false},
        NoticeRow{"LinkPointedElsewhereSince", "4242", "LINK\n/dev/pts/77\n", true, "/dev/pts/78",
                  false},
        NoticeRow{"LinkRemoved", "4242", "LINK\n/dev/pts/77\n", true, std::nullopt, false},
        NoticeRow{"RelativeLinkPath", "4242", "avigo\n/dev/pts/77\n", true, "/dev/pts/77", false},
        NoticeRow{"NoTerminalLine", "4242", "LINK\n", true, "/dev/pts/77", false},
        NoticeRow{"BeingWritten", ".4242.new", "LINK\n/dev/pts/77\n", true, "/dev/pts/77", false},
        NoticeRow{"NotNamedByAProcess", "avigo", "LINK\n/dev/pts/77\n", true, "/dev/pts/77",
                  false}),
    [](const auto& row) { return row.param.name; });

TEST_F(SimulatorLinksTest, AFolderThatIsNotThereOffersNothing) {
  EXPECT_TRUE(ListSimulatorLinks(folder_).empty());
  EXPECT_TRUE(ListSimulatorLinks({}).empty());
}

TEST(SimulatorLinkFolder, IsInTheRuntimeFolderWhenThatIsAbsolute) {
  EXPECT_EQ(SimulatorLinkFolder("/run/user/1000"), fs::path("/run/user/1000/orlisk-sim"));
  // Null, empty and relative folders give an empty path, for which the list above offers nothing.
  EXPECT_EQ(SimulatorLinkFolder(nullptr), fs::path());
  EXPECT_EQ(SimulatorLinkFolder(""), fs::path());
  EXPECT_EQ(SimulatorLinkFolder("run/user"), fs::path());
}

}  // namespace
}  // namespace orlisk
