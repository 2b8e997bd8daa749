// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The one table that a subcommand's exit status comes from: every kind of failure has its row,
// the man page lists the same statuses, and a failure of the link ends with its kind's status.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/Result.h"
#include "cli/Cli.h"
#include "link/MemoUpload.h"
#include "link/Organizer.h"
#include "link/wire/WireProtocol.h"
#include "support/LinkRig.h"

namespace orlisk::cli {
namespace {

// Holds the exit status table, the lookup by kind, the help text and the man page to one another,
// then checks that real upload failures reach the right status. The first tests walk
// ExitStatuses() and compare it with ExitStatusOf, with the tags parsed out of the man page source
// and with the lines of SubcommandUsage. A separate test reads the same page for the layout of its
// file entries. The parameterized test at the end sends a memo through a simulated link that
// refuses or falls silent, and maps the resulting error kind to a status.
std::vector<ErrorKind> EveryKind() {
  std::vector<ErrorKind> kinds;
  // Relies on the kinds being numbered without gaps from 0 and on Internal being the last. A kind
  // declared after Internal would go untested.
  for (int k = 0; k <= static_cast<int>(ErrorKind::Internal); ++k) {
    kinds.push_back(static_cast<ErrorKind>(k));
  }
  return kinds;
}

TEST(ExitStatusTable, EveryKindIsInExactlyOneRowAndNeverEndsAsDone) {
  for (const ErrorKind kind : EveryKind()) {
    SCOPED_TRACE("kind " + std::to_string(static_cast<int>(kind)));
    // Counts matches through the whole table instead of stopping at the first, so a kind listed
    // twice, even within one row, gives 2 and fails.
    int rows = 0;
    std::optional<int> status;
    for (const ExitStatus& exit : ExitStatuses()) {
      for (const ErrorKind listed : exit.kinds) {
        if (listed == kind) {
          ++rows;
          status = exit.status;
        }
      }
    }
    EXPECT_EQ(rows, 1);
    // Must stop the test here, as the next line dereferences the status.
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(ExitStatusOf(kind), *status);
    EXPECT_NE(ExitStatusOf(kind), ExitDone);
  }
}

TEST(ExitStatusTable, EachStatusIsListedOnceAndDoneNamesNoFailure) {
  std::vector<int> seen;
  for (const ExitStatus& exit : ExitStatuses()) {
    EXPECT_EQ(std::count(seen.begin(), seen.end(), exit.status), 0) << exit.status;
    seen.push_back(exit.status);
    // Compares two truths, so it fails both for a done row that names a kind and for a failure row
    // that names none.
    EXPECT_EQ(exit.kinds.empty(), exit.status == ExitDone) << exit.status;
  }
  EXPECT_EQ(ExitStatusOf(ErrorKind::Stopped), ExitSignalBase + 2);
}

// The statuses under EXIT STATUS, in order: the number of each ".B N" or ".BR N ..." tag.
std::vector<int> ManPageStatuses() {
  std::ifstream page(ORLISK_MAN_PAGE);
  std::vector<int> statuses;
  std::string line;
  bool inSection = false;
  while (std::getline(page, line)) {
    if (line.starts_with(".SH ")) {
      // Any other .SH heading ends the section, while a .SS subheading does not.
      inSection = line == ".SH EXIT STATUS";
      continue;
    }
    // Each such line adds an entry whether or not a number follows, so other text in this section
    // must not start a line with these macros.
    if (inSection && (line.starts_with(".B ") || line.starts_with(".BR "))) {
      // For ".BR 3 x" the first space is at 3, so the words start at 4 and the extraction reads 3.
      std::istringstream words(line.substr(line.find(' ') + 1));
      int status = -1;
      words >> status;
      statuses.push_back(status);
    }
  }
  return statuses;
}

TEST(ExitStatusTable, IsTheManPagesList) {
  std::vector<int> table;
  for (const ExitStatus& exit : ExitStatuses()) {
    table.push_back(exit.status);
  }
  const std::vector<int> page = ManPageStatuses();
  // An unopened page also yields an empty list, so this stops before a confusing mismatch. The
  // comparison after it covers order and repeats too.
  ASSERT_FALSE(page.empty()) << "no EXIT STATUS section in " << ORLISK_MAN_PAGE;
  EXPECT_EQ(page, table);
}

TEST(ExitStatusTable, IsWhatHelpLists) {
  const std::string usage = SubcommandUsage();
  for (const ExitStatus& exit : ExitStatuses()) {
    std::string number = "  " + std::to_string(exit.status);
    // Pads to the column where the meanings start: status 3 becomes "  3" plus three spaces. The
    // newline in the search makes the meaning match to the end of its line.
    number.resize(6, ' ');
    EXPECT_NE(usage.find(number + std::string(exit.meaning) + "\n"), std::string::npos)
        << exit.status;
  }
}

// Each file under FILES is an entry of its own (a tag after .TP), never run into the text of
// the one before.
TEST(ManPage, EachFileIsAnEntryOfItsOwn) {
  std::ifstream page(ORLISK_MAN_PAGE);
  std::string line;
  std::string before;
  bool inSection = false;
  int files = 0;
  while (std::getline(page, line)) {
    if (line.starts_with(".SH ")) {
      inSection = line == ".SH FILES";
    } else if (inSection && (line.starts_with(".I /") || line.starts_with(".I ~"))) {
      ++files;
      EXPECT_EQ(before, ".TP") << line;
    }
    // Runs for headings and blank lines too, so .TP must be the line directly above the entry.
    before = line;
  }
  // Keeps the test from passing when no entry matched, and has to change along with the number of
  // files listed.
  EXPECT_EQ(files, 3);
}

// A failure of the link keeps its kind up to the command line's status.
struct LinkFailureRow {
  // Also becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::vector<sim::Refusal> refusals;
  bool lineDown;
  std::size_t bodyLength;
  ErrorKind kind;
  // Written out per row rather than derived from the kind, so a changed table entry shows up as a
  // failure.
  int status;
};
void PrintTo(const LinkFailureRow& row, std::ostream* out) {
  *out << row.name;
}

class LinkFailureStatus : public testing::TestWithParam<LinkFailureRow> {};

TEST_P(LinkFailureStatus, EndsWithTheStatusOfItsKind) {
  const LinkFailureRow& row = GetParam();
  test::LinkRig rig;
  rig.Conditions().refusals = row.refusals;
  if (row.lineDown) {
    rig.LineDiesAfter(1);  // silent after the Begin
  }
  rig.BeginSession();
  const Status sent = rig.link.upload.SendMemo("Trip", std::string(row.bodyLength, 'x'), 0);
  ASSERT_FALSE(sent.Ok());
  // The kind is checked on its own because Refused and Unreachable share a status, which alone
  // could not tell them apart.
  EXPECT_EQ(sent.Kind(), row.kind);
  EXPECT_EQ(ExitStatusOf(sent.Kind()), row.status);
}

// The last row's body is one character more than 256 full parts hold, so it would need a 257th. It
// sets no refusal and keeps the line up, leaving the length as the cause of the failure.
INSTANTIATE_TEST_SUITE_P(
    Rows, LinkFailureStatus,
    testing::Values(LinkFailureRow{"locked",
                                   {{wire::Op::GetSysInfo, code::Locked, 1}},
                                   false,
                                   1,
                                   ErrorKind::Locked,
                                   ExitLocked},
                    LinkFailureRow{"memory_full",
                                   {{wire::Op::PutRecord, code::NoMemory, 1}},
                                   false,
                                   1,
                                   ErrorKind::NoRoom,
                                   ExitNoRoom},
                    LinkFailureRow{"id_table_full",
                                   {{wire::Op::GetSysInfo, code::IdTableFull, 1}},
                                   false,
                                   1,
                                   ErrorKind::NoRoom,
                                   ExitNoRoom},
                    LinkFailureRow{"low_battery",
                                   {{wire::Op::PutRecord, code::LowBattery, 1}},
                                   false,
                                   1,
                                   ErrorKind::NoRoom,
                                   ExitNoRoom},
                    LinkFailureRow{"bad_usage",
                                   {{wire::Op::PutRecord, code::BadUsage, 1}},
                                   false,
                                   1,
                                   ErrorKind::Refused,
                                   ExitUnreachable},
                    LinkFailureRow{
                        "line_down", {}, true, 1, ErrorKind::Unreachable, ExitUnreachable},
                    LinkFailureRow{"too_many_parts",
                                   {},
                                   false,
                                   256 * MemoPartLength + 1,
                                   ErrorKind::NotStorable,
                                   ExitNotStorable}),
    [](const testing::TestParamInfo<LinkFailureRow>& row) { return row.param.name; });

}  // namespace
}  // namespace orlisk::cli
