// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include "link/ViveZir.h"
#include "support/LinkRig.h"

namespace orlisk {
namespace {

// Memos are sent through the link to an in-process organizer, and the tests compare three things:
// the records it stored, the journal of library calls and messages, and the Status the caller
// gets. A typical test builds its own LinkRig, sets any refusals, begins a session, sends, and
// only then reads the results. The tables walk the edges of splitting: body length, part limit,
// line ends, title field and transliteration. Others cover refused parts, progress reports, and
// StoreRecord, which stores one record uncut or nothing.
struct SplitRow {
  const char* name;
  std::size_t bodyLength;
  std::vector<std::string> titles;
  std::vector<std::size_t> lengths;
};
// Used by GoogleTest to name the row in its output; each row type below has its own overload,
// since the lookup goes by type.
void PrintTo(const SplitRow& row, std::ostream* out) {
  *out << row.name;
}

class SendMemoSplit : public testing::TestWithParam<SplitRow> {};

TEST_P(SendMemoSplit, CutsTheBodyIntoNumberedParts) {
  const SplitRow& row = GetParam();
  test::LinkRig upload;
  upload.BeginSession();
  std::string body(row.bodyLength, 'x');
  // Byte 3583 is still 'a' and byte 3584 the first 'b', so a part stored twice, out of order or
  // cut one byte off differs from the expected slice. The 12 parts of the longest row stay within
  // the 26 letters, so no letter comes back.
  for (std::size_t i = 0; i < body.size(); ++i) {
    body[i] = static_cast<char>('a' + (i / MemoPartLength) % 26);  // each part its own letter
  }
  EXPECT_TRUE(upload.link.upload.SendMemo("Trip", body, 5).Ok());

  const std::vector<test::DeviceMemo> memos = upload.Memos();
  // An assertion, not an expectation: the loop below indexes memos by the expected rows and would
  // run past the end if parts were missing.
  ASSERT_EQ(memos.size(), row.titles.size());
  for (std::size_t i = 0; i < row.titles.size(); ++i) {
    const test::DeviceMemo& memo = memos[i];
    EXPECT_EQ(memo.title, row.titles[i]);
    EXPECT_EQ(memo.body.size(), row.lengths[i]);
    EXPECT_EQ(memo.body, body.substr(i * MemoPartLength, row.lengths[i]));
    // The size asked for with the record ID is the body's length plus 25: 3609 for a full part, 26
    // for a single character, and 25 for the empty body, which is still stored as one record.
    EXPECT_EQ(memo.requestedSize, static_cast<int>(row.lengths[i]) + 25);
    EXPECT_EQ(memo.category, 5);
  }
  // Each part costs two library calls, one asking for a record ID and one storing the record. As
  // messages share this journal, the exact total also shows that none appeared, and that the
  // session's begin is not counted here.
  EXPECT_TRUE(upload.journal.entries.size() == 2 * row.titles.size());
}

// Titles for a memo of several parts, with two spaces before the number. A memo of one part has no
// number at all, so its rows give the plain "Trip" and do not use this.
std::vector<std::string> PartTitles(int n) {
  std::vector<std::string> titles;
  for (int i = 1; i <= n; ++i) {
    titles.push_back("Trip  " + std::to_string(i) + " of " + std::to_string(n));
  }
  return titles;
}

// 40000 characters are 11 full parts, 11 * 3584 = 39424, and a last one of 576.
INSTANTIATE_TEST_SUITE_P(
    Rows, SendMemoSplit,
    testing::Values(SplitRow{"empty_body_is_one_part", 0, {"Trip"}, {0}},
                    SplitRow{"exactly_3584_characters", 3584, {"Trip"}, {3584}},
                    SplitRow{"one_more_makes_two_parts", 3585, PartTitles(2), {3584, 1}},
                    SplitRow{
                        "40000_characters_make_12_parts",
                        40000,
                        PartTitles(12),
                        {3584, 3584, 3584, 3584, 3584, 3584, 3584, 3584, 3584, 3584, 3584, 576}}),
    [](const testing::TestParamInfo<SplitRow>& row) { return row.param.name; });

// ---- What the organizer can hold: parts it can list, line ends, titles ---------------------

std::string Repeat(std::string_view text, std::size_t times) {
  std::string repeated;
  for (std::size_t i = 0; i < times; ++i) {
    repeated += text;
  }
  return repeated;
}

// A memo needs at most as many parts as the organizer lists; one more is refused before the
// first part, with its size and the limit.
struct LimitRow {
  const char* name;
  std::size_t bodyLength;
  std::optional<ErrorKind> failure;  // nullopt: sent
  // Serves both for the records found on the organizer and for the length of StoredParts, so the
  // link's own list has to agree with the device.
  std::size_t stored;
  std::vector<std::string> messages;
};
void PrintTo(const LimitRow& row, std::ostream* out) {
  *out << row.name;
}

class SendMemoLimit : public testing::TestWithParam<LimitRow> {};

TEST_P(SendMemoLimit, SendsNoMoreThanTheOrganizerLists) {
  const LimitRow& row = GetParam();
  test::LinkRig upload;
  upload.BeginSession();
  const Status sent = upload.link.upload.SendMemo("Long", std::string(row.bodyLength, 'x'), 0);
  EXPECT_EQ(FailureKind(sent), row.failure);
  EXPECT_EQ(upload.Memos().size(), row.stored);
  EXPECT_EQ(upload.link.upload.StoredParts().size(), row.stored);
  // Messages and library calls share one journal. Entries that start with "message: " are
  // messages, and substr(9) removes exactly that prefix; whatever remains is counted as a call.
  std::vector<std::string> shown;
  std::size_t calls = 0;
  for (const std::string& entry : upload.journal.entries) {
    if (entry.rfind("message: ", 0) == 0) {
      shown.push_back(entry.substr(9));
    } else {
      ++calls;
    }
  }
  EXPECT_EQ(shown, row.messages);
  EXPECT_EQ(calls, 2 * row.stored);  // nothing asked of the organizer for a refused memo
  // An empty optional never equals a kind, so the row that is sent skips this block. The reason is
  // checked twice: against TooManyPartsMessage, which ties it to CountMemoParts, and against the
  // full wording, which would catch a change in the message function itself.
  if (row.failure == ErrorKind::NotStorable) {
    EXPECT_EQ(sent.Reason(), TooManyPartsMessage(CountMemoParts(std::string(row.bodyLength, 'x'))));
    EXPECT_EQ(sent.Reason(),
              "The memo is too long for the Avigo: its 917505 characters make 257 parts, and the "
              "Avigo lists at most 256 memos. Nothing was sent.");
  }
}

// 256 * 3584 = 917504 characters fill exactly 256 parts and are all stored; one character more
// needs part 257, and then not even the first 256 are sent.
INSTANTIATE_TEST_SUITE_P(
    Rows, SendMemoLimit,
    testing::Values(LimitRow{"exactly_the_part_limit", 256 * MemoPartLength, std::nullopt, 256, {}},
                    // The link shows nothing of its own: the reason goes up to the caller.
                    LimitRow{
                        "one_part_over", 256 * MemoPartLength + 1, ErrorKind::NotStorable, 0, {}}),
    [](const testing::TestParamInfo<LimitRow>& row) { return row.param.name; });

// A part never ends between the CR and the LF of a line end: the CR goes into the next part.
struct LineEndRow {
  const char* name;
  std::string body;
  std::vector<std::size_t> lengths;
};
void PrintTo(const LineEndRow& row, std::ostream* out) {
  *out << row.name;
}

class SendMemoLineEnds : public testing::TestWithParam<LineEndRow> {};

TEST_P(SendMemoLineEnds, KeepsALineEndInOnePart) {
  const LineEndRow& row = GetParam();
  test::LinkRig upload;
  upload.BeginSession();
  EXPECT_TRUE(upload.link.upload.SendMemo("Trip", row.body, 0).Ok());
  const std::vector<test::DeviceMemo> memos = upload.Memos();
  ASSERT_EQ(memos.size(), row.lengths.size());
  std::string sent;
  for (std::size_t i = 0; i < memos.size(); ++i) {
    EXPECT_EQ(memos[i].body.size(), row.lengths[i]) << "part " << i + 1;
    // The number shows only when there is more than one part, and the total has to include a part
    // that exists only because a CR was moved.
    if (memos.size() > 1) {
      EXPECT_EQ(memos[i].title,
                "Trip  " + std::to_string(i + 1) + " of " + std::to_string(memos.size()));
    }
    sent += memos[i].body;
  }
  // Joined again, the parts must give the body byte for byte, so moving a CR neither loses nor
  // doubles it.
  EXPECT_EQ(sent, row.body);
  // The count is worked out from the body alone, so it must follow the same line-end rule as the
  // split. Dividing the length by 3584 would give 2 for moved_cr_adds_a_part, where 3 parts are
  // sent.
  EXPECT_EQ(CountMemoParts(row.body).count, row.lengths.size());
}

// In the first row the CR would be byte 3584 of part 1 and its LF the first of part 2, so part 1
// stops at 3583 and "\r\ny" makes 3. A CR with no LF after it stays where it is. In
// moved_cr_adds_a_part the 7168 bytes would fit two full parts, but the short first part pushes
// one byte into a third. The last row has 6001 bytes with a CR at index 3583, hence 3583 and 2418.
INSTANTIATE_TEST_SUITE_P(
    Rows, SendMemoLineEnds,
    testing::Values(
        LineEndRow{"cr_lf_across_the_boundary", std::string(3583, 'x') + "\r\ny", {3583, 3}},
        LineEndRow{"cr_lf_ending_a_full_part", std::string(3582, 'x') + "\r\n", {3584}},
        LineEndRow{"cr_lf_after_a_full_part", std::string(3584, 'x') + "\r\n", {3584, 2}},
        LineEndRow{"lone_cr_at_the_boundary", std::string(3583, 'x') + "\ry", {3584, 1}},
        LineEndRow{"moved_cr_adds_a_part",
                   std::string(3583, 'x') + "\r\n" + std::string(3583, 'x'),
                   {3583, 3584, 1}},
        LineEndRow{"lines_of_line_ends", "x" + Repeat("\r\n", 3000), {3583, 2418}}),
    [](const testing::TestParamInfo<LineEndRow>& row) { return row.param.name; });

// A title is cut, in the bytes sent, so that a part's number always stays whole, alike in every
// part; a memo of one part keeps the whole title field.
struct TitleRow {
  const char* name;
  std::u16string title;
  std::size_t bodyLength;
  std::vector<std::string> titles;
};
void PrintTo(const TitleRow& row, std::ostream* out) {
  *out << row.name;
}

class SendMemoTitles : public testing::TestWithParam<TitleRow> {};

TEST_P(SendMemoTitles, KeepEveryPartNumberWhole) {
  const TitleRow& row = GetParam();
  test::LinkRig upload;
  upload.BeginSession();
  // The UTF-16 form of SendMemo is used here, so title and body are turned into the organizer's
  // bytes before anything is cut.
  EXPECT_TRUE(upload.link.upload.SendMemo(row.title, std::u16string(row.bodyLength, u'b'), 0).Ok());
  std::vector<std::string> titles;
  for (const test::DeviceMemo& memo : upload.Memos()) {
    titles.push_back(memo.title);
  }
  EXPECT_EQ(titles, row.titles);
}

// The title passed in is already cut to its expected length; this only adds the suffix, which is 8
// bytes long for "  1 of 2" and 10 for "  10 of 11".
std::vector<std::string> Numbered(const std::string& title, int n) {
  std::vector<std::string> titles;
  for (int i = 1; i <= n; ++i) {
    titles.push_back(title + "  " + std::to_string(i) + " of " + std::to_string(n));
  }
  return titles;
}

// The title field holds 256 bytes. Two parts need 8 for the suffix, which leaves 248. With 11
// parts the longest suffix takes 10, so every title is cut to 246, even that of part 1, whose own
// suffix is shorter. In the last row each letter gives the 4 bytes "SHCH", and 248 / 4 = 62 of the
// 70 remain.
INSTANTIATE_TEST_SUITE_P(
    Rows, SendMemoTitles,
    testing::Values(TitleRow{"one_part_fills_the_field",
                             std::u16string(300, u'T'),
                             10,
                             {std::string(256, 'T')}},
                    TitleRow{"title_of_250_in_two_parts", std::u16string(250, u'T'),
                             MemoPartLength + 1, Numbered(std::string(248, 'T'), 2)},
                    TitleRow{"title_of_300_in_two_parts", std::u16string(300, u'T'),
                             MemoPartLength + 1, Numbered(std::string(248, 'T'), 2)},
                    TitleRow{"every_part_cut_alike", std::u16string(250, u'T'),
                             10 * MemoPartLength + 1, Numbered(std::string(246, 'T'), 11)},
                    // 70 Щ are 280 bytes: the cut counts what is sent, not the characters.
                    TitleRow{"transliterated_title_in_three_parts", std::u16string(70, u'\u0429'),
                             2 * MemoPartLength + 1, Numbered(Repeat("SHCH", 62), 3)}),
    [](const testing::TestParamInfo<TitleRow>& row) { return row.param.name; });

TEST(SendMemo, LockOnFirstPartStillStoresTheOthers) {
  test::LinkRig upload;
  // The last number is how many calls are refused: only the first request for a record ID meets
  // the lock, and parts 2 and 3 go through.
  upload.Conditions().refusals = {{wire::Op::GetSysInfo, code::Locked, 1}};
  upload.BeginSession();
  const Status sent = upload.link.upload.SendMemo("Trip", std::string(3 * MemoPartLength, 'x'), 0);
  // The memo counts as failed although two of its three parts were stored; the parts keep their
  // numbers, so the gap can be seen in the titles.
  EXPECT_EQ(FailureKind(sent), ErrorKind::Locked);
  EXPECT_EQ(sent.Reason(), LockedMessage);
  const std::vector<test::DeviceMemo> memos = upload.Memos();
  ASSERT_EQ(memos.size(), 2u);
  EXPECT_EQ(memos[0].title, "Trip  2 of 3");
  EXPECT_EQ(memos[1].title, "Trip  3 of 3");
}

TEST(SendMemo, ListsThePartsStoredAndKeepsTheCodeOfARefusal) {
  test::LinkRig upload;
  // Room for a single record: part 1 is stored and part 2 meets a full memory.
  upload.Conditions().memoryLimit = 1;
  upload.BeginSession();
  EXPECT_EQ(upload.link.sessions.LastResponse(), std::nullopt);
  // Part 2 is refused for want of memory, which the organizer's message said: no reason left.
  const Status sent = upload.link.upload.SendMemo("Trip", std::string(MemoPartLength + 1, 'x'), 0);
  EXPECT_EQ(FailureKind(sent), ErrorKind::NoRoom);
  EXPECT_EQ(sent.Reason(), "");
  // Only what the organizer confirmed.
  EXPECT_EQ(upload.link.upload.StoredParts(),
            (std::vector<StoredPart>{{upload.Memos().at(0).recordId, "Trip  1 of 2"}}));
  // PartCount is the number of parts the memo was cut into, not the number stored, so the two
  // together show that one of two is missing.
  EXPECT_EQ(upload.link.upload.PartCount(), 2u);
  EXPECT_EQ(upload.link.sessions.LastResponse(), code::NoMemory);

  // A new session starts with no code, and a new send with no parts.
  upload.link.sessions.CloseLinkSession();
  // Opened through OpenLinkSession itself, because the point is that a new session forgets the
  // code NoMemory left by the one before.
  ASSERT_TRUE(upload.link.sessions.OpenLinkSession(1));
  EXPECT_EQ(upload.link.sessions.LastResponse(), std::nullopt);
  // The memory is still full from the first send, but the request for a record ID comes before the
  // store, so the lock is what this send meets.
  upload.Conditions().refusals = {{wire::Op::GetSysInfo, code::Locked, 1}};
  EXPECT_EQ(FailureKind(upload.link.upload.SendMemo("Locked", "b", 0)), ErrorKind::Locked);
  // Part 1 of the first memo is still on the organizer, but the list covers the latest send only.
  EXPECT_TRUE(upload.link.upload.StoredParts().empty());
  EXPECT_EQ(upload.link.sessions.LastResponse(), code::Locked);
}

struct RefusalRow {
  const char* name;
  // Codes for the first requests for a record ID, one for each request in turn; putRecord does the
  // same for the stores. Once a list is used up, the remaining calls succeed, so {4} loses part 1
  // and lets part 2 through.
  std::deque<int32_t> sysInfo;
  std::deque<int32_t> putRecord;
  bool lineDown;
  std::optional<ErrorKind> failure;
  std::string reason;  // of the failure
  std::vector<std::string> messages;
};
void PrintTo(const RefusalRow& row, std::ostream* out) {
  *out << row.name;
}

class SendMemoRefusals : public testing::TestWithParam<RefusalRow> {};

// Every part that the organizer did not store is explained: by its message, by the lock, or
// by the result that tells the caller the memo was not sent.
TEST_P(SendMemoRefusals, NeverLooksSentWhenAPartWasLost) {
  const RefusalRow& row = GetParam();
  test::LinkRig upload;
  for (const int32_t refusal : row.sysInfo) {
    upload.Conditions().refusals.push_back({wire::Op::GetSysInfo, refusal, 1});
  }
  for (const int32_t refusal : row.putRecord) {
    upload.Conditions().refusals.push_back({wire::Op::PutRecord, refusal, 1});
  }
  if (row.lineDown) {
    // Set before the session begins, because the begin is the one exchange that still gets an
    // answer.
    upload.LineDiesAfter(1);  // silent after the Begin
  }
  upload.BeginSession();
  const Status sent = upload.link.upload.SendMemo("Trip", std::string(2 * MemoPartLength, 'x'), 0);
  EXPECT_EQ(FailureKind(sent), row.failure);
  EXPECT_EQ(sent.Reason(), row.reason);
  std::vector<std::string> shown;
  for (const std::string& entry : upload.journal.entries) {
    if (entry.rfind("message: ", 0) == 0) {
      shown.push_back(entry.substr(9));
    }
  }
  EXPECT_EQ(shown, row.messages);
}

// The reason is empty where the organizer's own message has already said it; otherwise it holds
// the lock text or NotSentMessage, so no failure goes unexplained. With {2, 2} both parts are
// refused, and the message appears once for each. In the last row part 1 meets the lock and part 2
// fails with code 3, yet the result stays Locked: a later failure of another kind does not replace
// it.
INSTANTIATE_TEST_SUITE_P(
    Rows, SendMemoRefusals,
    testing::Values(
        RefusalRow{"id_refused_with_message",
                   {4},
                   {},
                   false,
                   ErrorKind::NoRoom,
                   "",
                   {"ID Unavailable because ID table is full"}},
        RefusalRow{"store_refused_memory_full",
                   {},
                   {2, 2},
                   false,
                   ErrorKind::NoRoom,
                   "",
                   {"Insufficient space in memory", "Insufficient space in memory"}},
        RefusalRow{"store_refused_locked",
                   {},
                   {0},
                   false,
                   ErrorKind::Locked,
                   std::string(LockedMessage),
                   {}},
        RefusalRow{"store_refused_low_battery",
                   {},
                   {7},
                   false,
                   ErrorKind::NoRoom,
                   "",
                   {"Low battery. Unable to complete operation"}},
        RefusalRow{"code_without_message",
                   {3},
                   {},
                   false,
                   ErrorKind::Refused,
                   std::string(NotSentMessage),
                   {}},
        RefusalRow{
            "unknown_code", {}, {8}, false, ErrorKind::Refused, std::string(NotSentMessage), {}},
        RefusalRow{
            "line_down", {}, {}, true, ErrorKind::Unreachable, std::string(NotSentMessage), {}},
        RefusalRow{"lock_wins_over_lost_part",
                   {0, 3},
                   {},
                   false,
                   ErrorKind::Locked,
                   std::string(LockedMessage),
                   {}}),
    [](const testing::TestParamInfo<RefusalRow>& row) { return row.param.name; });

// The failed store alone does not say why. The link follows it with TOPS_GetUnexpectedResponse,
// and the message enters the journal after that call, so the order of the four entries is part of
// the check.
TEST(SendMemo, AsksForTheReasonOfARefusedStore) {
  test::LinkRig upload;
  upload.Conditions().refusals = {{wire::Op::PutRecord, code::WrongSize, 1}};
  upload.BeginSession();
  EXPECT_EQ(FailureKind(upload.link.upload.SendMemo("T", "b", 0)), ErrorKind::Refused);
  const std::vector<std::string> expected = {
      "TOPS_GetSysInfo(30, size 26)", "TOPS_PutRecord(1, 100, 0, 'T', 1)",
      "TOPS_GetUnexpectedResponse()", "message: Object was incorrect size"};
  EXPECT_EQ(upload.journal.entries, expected);
}

}  // namespace
}  // namespace orlisk

namespace orlisk {
namespace {

struct ProgressRow {
  const char* name;
  // Handed to the simulated organizer as they are; the last number of each is how many calls it
  // refuses.
  std::vector<sim::Refusal> refusals;
  std::vector<std::string> reports;
};
void PrintTo(const ProgressRow& row, std::ostream* out) {
  *out << row.name;
}

class SendMemoProgress : public testing::TestWithParam<ProgressRow> {};

// The count goes up only for a part the organizer stored, so a bar never shows a part sent
// that was lost.
TEST_P(SendMemoProgress, ReportsThePartsStored) {
  const ProgressRow& row = GetParam();
  test::LinkRig upload;
  test::RecordingProgress progress;
  // A second link over the rig's library and messages, as this one has to report to the progress
  // recorder. The rig begins the session and this link only sends. It is declared after progress,
  // so it is destroyed first.
  ViveZir link(upload.library, upload.messages, progress);
  upload.Conditions().refusals = row.refusals;
  upload.BeginSession();
  (void)link.upload.SendMemo("Trip", std::string(3 * MemoPartLength, 'x'), 0);
  EXPECT_EQ(progress.reports, row.reports);
}

// Steps are numbered by parts stored, not by position: with part 1 refused, storing part 2 reports
// "step 1" and part 3 "step 2". When all three stores are refused there is no step, but "finish"
// still follows "start 3", so a display that was opened is also closed.
INSTANTIATE_TEST_SUITE_P(
    Rows, SendMemoProgress,
    testing::Values(
        ProgressRow{"three_parts_stored", {}, {"start 3", "step 1", "step 2", "step 3", "finish"}},
        ProgressRow{"first_part_refused",
                    {{wire::Op::PutRecord, code::NoMemory, 1}},
                    {"start 3", "step 1", "step 2", "finish"}},
        ProgressRow{"locked", {{wire::Op::PutRecord, code::Locked, 3}}, {"start 3", "finish"}}),
    [](const testing::TestParamInfo<ProgressRow>& row) { return row.param.name; });

// The part limit counts organizer bytes after transliteration: a lone capital Щ becomes
// "SHCH", so 3581 characters can fill a part and 3582 need two.
struct LengthenRow {
  const char* name;
  // Number of 'x' put before the one letter that grows to four bytes.
  std::size_t plain;
  std::vector<std::size_t> lengths;
};
void PrintTo(const LengthenRow& row, std::ostream* out) {
  *out << row.name;
}

class SendMemoOfText : public testing::TestWithParam<LengthenRow> {};

TEST_P(SendMemoOfText, SplitsAtTheOrganizersBytes) {
  const LengthenRow& row = GetParam();
  test::LinkRig upload;
  upload.BeginSession();
  const std::u16string body = std::u16string(row.plain, u'x') + u"\u0429";
  EXPECT_TRUE(upload.link.upload.SendMemo(u"Trip", body, 0).Ok());
  // One source character was changed, however many bytes it became and even when the cut divides
  // them.
  EXPECT_EQ(upload.link.upload.ChangedCharacters(), 1u);
  const std::vector<test::DeviceMemo> memos = upload.Memos();
  ASSERT_EQ(memos.size(), row.lengths.size());
  std::string sent;
  for (std::size_t i = 0; i < memos.size(); ++i) {
    EXPECT_EQ(memos[i].body.size(), row.lengths[i]);
    sent += memos[i].body;
  }
  EXPECT_EQ(sent, std::string(row.plain, 'x') + "SHCH");
}

// 3580 + 4 bytes fill one part. With 3581 the total is 3585, and the cut falls inside the letter's
// own bytes: part 1 ends in "SHC" and part 2 is the single "H".
INSTANTIATE_TEST_SUITE_P(
    Rows, SendMemoOfText,
    testing::Values(LengthenRow{"fills_one_part_exactly", 3580, {3584}},
                    LengthenRow{"one_byte_over_makes_two_parts", 3581, {3584, 1}}),
    [](const testing::TestParamInfo<LengthenRow>& row) { return row.param.name; });

// ---- A record stored as it is -------------------------------------------------------------

struct StoreRow {
  const char* name;
  std::string title;
  std::size_t bodyLength;
  int16_t category;
  std::optional<ErrorKind> failure;  // nullopt: stored
  std::size_t calls;                 // library calls made
};
void PrintTo(const StoreRow& row, std::ostream* out) {
  *out << row.name;
}

class StoreRecord : public testing::TestWithParam<StoreRow> {};

TEST_P(StoreRecord, StoresOneRecordUncutOrNothing) {
  const StoreRow& row = GetParam();
  test::LinkRig rig;
  rig.BeginSession();
  const std::string body(row.bodyLength, 'b');
  EXPECT_EQ(FailureKind(rig.link.upload.StoreRecord(row.title, body, row.category)), row.failure);
  // A stored record takes two calls, the request for an ID and the store. For a refused one the
  // expected number is 0, so title, body and category must be checked before the library is
  // called.
  EXPECT_EQ(rig.journal.entries.size(), row.calls);
  const std::vector<test::DeviceMemo> memos = rig.Memos();
  // Stops the test when the record is missing, as memos[0] is read below.
  ASSERT_EQ(memos.size(), row.failure ? 0U : 1U);
  if (!row.failure) {
    EXPECT_EQ(memos[0].title, row.title);
    EXPECT_EQ(memos[0].body, body);
    EXPECT_EQ(memos[0].category, row.category);
  }
}

// The rows sit on both sides of each limit: titles of 256 and 257 bytes, bodies of 3584 and 3585,
// categories 7 and 8. SendMemo would cut the long title or split the long body, while StoreRecord
// turns them down, and it adds no number to a title that already carries one.
INSTANTIATE_TEST_SUITE_P(
    Rows, StoreRecord,
    testing::Values(StoreRow{"a_part_title_stays_as_it_is", "Trip  2 of 3", 3584, 4, std::nullopt,
                             2},
                    StoreRow{"a_full_title_field", std::string(256, 't'), 10, 7, std::nullopt, 2},
                    StoreRow{"a_title_beyond_its_field_is_not_sent", std::string(257, 't'), 10, 0,
                             ErrorKind::NotStorable, 0},
                    StoreRow{"a_body_beyond_one_record_is_not_sent", "Trip", 3585, 0,
                             ErrorKind::NotStorable, 0},
                    StoreRow{"no_such_category", "Trip", 1, 8, ErrorKind::NotStorable, 0}),
    [](const testing::TestParamInfo<StoreRow>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace orlisk
