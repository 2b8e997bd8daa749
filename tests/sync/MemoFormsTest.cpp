// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// A file's sent form against what the upload really stores and the organizer side reads back,
// and the keys under which two names are one on a folder that ignores case.

#include "sync/MemoForms.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/Utf8.h"
#include "link/MemoUpload.h"
#include "link/Records.h"
#include "support/LinkRig.h"
#include "sync/ContentHash.h"
#include "sync/OrganizerRead.h"

namespace orlisk::sync {
namespace {

// A body of length characters, each line "line N" ending in CR LF, so parts meet inside lines
// and at line ends.
std::string Lines(std::size_t length) {
  std::string text;
  for (std::size_t n = 1; text.size() < length; ++n) {
    text += "line " + std::to_string(n) + "\r\n";
  }
  text.resize(length);
  return text;
}

struct SentRow {
  const char* name;
  std::string title;
  std::string bytes;
  // What the organizer holds, read back as UTF-8.
  std::string title8;
  std::string body;
  std::size_t parts;
  std::size_t changed;
  bool tooManyParts = false;
};
void PrintTo(const SentRow& row, std::ostream* out) {
  *out << row.name;
}

class SentFormRows : public testing::TestWithParam<SentRow> {};

TEST_P(SentFormRows, IsWhatTheOrganizerHoldsReadBack) {
  const SentRow& row = GetParam();
  const SentMemo sent = SentForm(row.title, row.bytes);
  EXPECT_EQ(sent.title8, row.title8);
  EXPECT_EQ(sent.title, OrganizerTextToUtf8(row.title8));
  EXPECT_EQ(FileBytesOf(sent.body8), row.body);
  EXPECT_EQ(sent.hash, HashOf(row.body));
  EXPECT_EQ(sent.parts, row.parts);
  EXPECT_EQ(sent.changedCharacters, row.changed);
  EXPECT_EQ(sent.tooManyParts, row.tooManyParts);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SentFormRows,
    testing::Values(
        SentRow{"ascii", "Trip", "Hotel\r\nTrain 12:15", "Trip", "Hotel\r\nTrain 12:15", 1, 0},
        SentRow{"windows_1252_kept", "Caf\u00E9 \u20AC", "na\u00EFve \u2013 \u201Cquoted\u201D",
                "Caf\xE9 \x80", "na\u00EFve \u2013 \u201Cquoted\u201D", 1, 0},
        SentRow{"outside_windows_1252", "\u041C\u043E\u0441\u043A\u0432\u0430",
                "\u041C\u043E\u0441\u043A\u0432\u0430 \u2192 Kyiv", "Moskva", "Moskva -> Kyiv", 1,
                13},
        SentRow{"nfd_title_is_the_nfc_title", "Cafe\u0301", "Cafe\u0301 noir", "Caf\xE9",
                "Caf\u00E9 noir", 1, 0},
        SentRow{"nfc_title", "Caf\u00E9", "Caf\u00E9 noir", "Caf\xE9", "Caf\u00E9 noir", 1, 0},
        SentRow{"malformed_utf8", "Bad\xFF", "a\xC3(b\xE2\x82", "Bad?", "a?(b??", 1, 4},
        SentRow{"byte_order_mark_dropped", "Note", "\xEF\xBB\xBFHello\r\n", "Note", "Hello\r\n", 1,
                1},
        SentRow{"empty_file_is_one_part", "Empty", "", "Empty", "", 1, 0},
        SentRow{"one_part_title_cut_to_its_field", std::string(300, 't'), "short",
                std::string(256, 't'), "short", 1, 0},
        SentRow{"two_parts_keep_room_for_2_of_2", std::string(300, 't'), std::string(3585, 'b'),
                std::string(256 - 8, 't'), std::string(3585, 'b'), 2, 0},
        SentRow{"forty_thousand_characters", std::string(250, 'T'), Lines(40000),
                std::string(256 - 10, 'T'), Lines(40000), 12, 0},
        SentRow{"more_parts_than_the_organizer_lists", "Huge",
                std::string((MemoPartLimit * MemoPartLength) + 1, 'x'), "Huge",
                std::string((MemoPartLimit * MemoPartLength) + 1, 'x'), MemoPartLimit + 1, 0,
                true}),
    [](const testing::TestParamInfo<SentRow>& row) { return row.param.name; });

// The file written from a memo is what the memo is compared as.
TEST(OrganizerHash, IsTheHashOfTheFileWrittenFromTheMemo) {
  const std::string body8 = "\x80 caf\xE9\r\n\x81\x9D end";
  EXPECT_EQ(FileBytesOf(body8), "\u20AC caf\u00E9\r\n\u0081\u009D end");
  EXPECT_EQ(OrganizerHash(body8), HashOf(FileBytesOf(body8)));
  EXPECT_NE(OrganizerHash(body8), OrganizerHash("\x80 caf\xE9\r\n"));
}

// The sent form is what the real upload stores: each file goes through MemoUpload, and the
// organizer side reads the stored parts back as one memo with the sent title and hash.
struct RoundTripRow {
  const char* name;
  std::string title;
  std::string bytes;
  // What the upload counts as changed when it differs from the sent form's count.
  std::optional<std::size_t> uploadChanges = std::nullopt;
};
void PrintTo(const RoundTripRow& row, std::ostream* out) {
  *out << row.name;
}

class SentFormRoundTrip : public testing::TestWithParam<RoundTripRow> {};

TEST_P(SentFormRoundTrip, ReadsBackAsTheSentForm) {
  const RoundTripRow& row = GetParam();
  const SentMemo sent = SentForm(row.title, row.bytes);
  test::LinkRig rig;
  rig.BeginSession();
  ASSERT_TRUE(rig.link.upload.SendMemo(Utf16FromUtf8(row.title), Utf16FromUtf8(row.bytes), 3).Ok());
  EXPECT_EQ(rig.link.upload.PartCount(), sent.parts);
  EXPECT_EQ(rig.link.upload.ChangedCharacters(),
            row.uploadChanges.value_or(sent.changedCharacters));

  MemoDownload download{.memos = {}, .complete = true};
  // The organizer lists them by record ID; the reading must not lean on the order.
  const std::vector<test::DeviceMemo> stored = rig.Memos();
  for (auto memo = stored.rbegin(); memo != stored.rend(); ++memo) {
    download.memos.push_back({memo->recordId, memo->category, memo->title, memo->body, ""});
  }
  const OrganizerReading reading = ReadOrganizer(download, {}, false, {});
  ASSERT_EQ(reading.side.memos.size(), 1u);
  const OrganizerMemo& memo = reading.side.memos[0];
  std::vector<RecordId> ids;
  for (const StoredPart& part : rig.link.upload.StoredParts()) {
    ids.push_back(static_cast<RecordId>(part.recordId));
  }
  EXPECT_EQ(memo.recordIds, ids);
  EXPECT_EQ(memo.recordIds.size(), sent.parts);
  EXPECT_FALSE(memo.partsMissing);
  EXPECT_EQ(memo.category, 3);
  EXPECT_EQ(memo.title, sent.title);
  EXPECT_EQ(memo.hash, sent.hash);
  EXPECT_EQ(reading.texts[0], (MemoText{sent.title8, sent.body8}));

  // The sent form itself, sent as organizer text, is stored as the same records.
  test::LinkRig again;
  again.BeginSession();
  ASSERT_TRUE(again.link.upload.SendMemo(sent.title8, sent.body8, 3).Ok());
  const std::vector<test::DeviceMemo> storedAgain = again.Memos();
  ASSERT_EQ(storedAgain.size(), stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    EXPECT_EQ(storedAgain[i].title, stored[i].title);
    EXPECT_EQ(storedAgain[i].body, stored[i].body);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SentFormRoundTrip,
    testing::Values(
        RoundTripRow{"ascii", "Trip", "Hotel\r\nTrain"},
        // The upload takes each combining mark for a change, though the letter and its mark
        // arrive as the one letter; the sent form, normalised first, changes nothing.
        RoundTripRow{"nfd", "Cafe\u0301", "Cre\u0300me bru\u0302le\u0301e", 4},
        RoundTripRow{"outside_windows_1252", "\u041C\u043E\u0441\u043A\u0432\u0430",
                     "\u041C\u043E\u0441\u043A\u0432\u0430 \u2192 \u0141\u00F3d\u017A"},
        RoundTripRow{"byte_order_mark", "Note", "\xEF\xBB\xBFHello"},
        RoundTripRow{"forty_thousand_characters_long_title", std::string(250, 'T'), Lines(40000)},
        // The CR of the line end at 3584 goes into the second part with its LF.
        RoundTripRow{"line_end_across_a_part", "Cut", std::string(3583, 'x') + "\r\nrest"},
        RoundTripRow{"empty_title_in_parts", "", std::string(8000, 'e')},
        RoundTripRow{"title_ending_in_blanks", "Spaced  ", std::string(4000, 's')}),
    [](const testing::TestParamInfo<RoundTripRow>& row) { return row.param.name; });

// ---- Names -------------------------------------------------------------------------------------

struct NameRow {
  const char* name;
  std::string a;
  std::string b;
  bool same;
};
void PrintTo(const NameRow& row, std::ostream* out) {
  *out << row.name;
}

class NameKeyRows : public testing::TestWithParam<NameRow> {};

TEST_P(NameKeyRows, SaysWhetherTwoNamesAreOneOnAFolderThatIgnoresCase) {
  const NameRow& row = GetParam();
  EXPECT_EQ(NameKey(row.a) == NameKey(row.b), row.same)
      << NameKey(row.a) << " / " << NameKey(row.b);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NameKeyRows,
    testing::Values(NameRow{"case", "Work/Trip.txt", "WORK/trip.TXT", true},
                    NameRow{"nfc_and_nfd", "Caf\u00E9", "Cafe\u0301", true},
                    NameRow{"nfd_and_upper_nfc", "cafe\u0301", "CAF\u00C9", true},
                    NameRow{"sharp_s_folds_to_ss", "Stra\u00DFe", "STRASSE", true},
                    NameRow{"capital_sharp_s", "STRA\u1E9EE", "strasse", true},
                    NameRow{"final_sigma", "\u039F\u03A3", "\u03BF\u03C2", true},
                    NameRow{"different_letters", "Trip", "Trips", false},
                    NameRow{"accent_is_a_letter", "Cafe", "Caf\u00E9", false},
                    NameRow{"dotless_i_is_not_i", "\u0131", "i", false}),
    [](const testing::TestParamInfo<NameRow>& row) { return row.param.name; });

TEST(NameKey, IsFoldedNfcText) {
  EXPECT_EQ(NameKey("Stra\u00DFe"), "strasse");
  EXPECT_EQ(NameKey("CAFE\u0301"), "caf\u00E9");
  EXPECT_EQ(NameKey(""), "");
}

}  // namespace
}  // namespace orlisk::sync
