// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// Each row gives the base and both sides, and the plan as --dry-run prints it. The plan is then
// carried out on a model of both sides and planned again: the second run must write nothing.

#include "sync/SyncPlan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace orlisk::sync {
namespace {

constexpr const char* kStamp = "20270104-124500";

// Both sides and the base; a content hash is the text itself.
struct World {
  SyncBase base;
  OrganizerSide organizer{
      .memos = {}, .categories = {{1, "Work"}, {2, "Home"}}, .tagTableCut = false};
  FolderSide folder;
};

OrganizerMemo Memo(RecordId id, int category, std::string title, std::string text) {
  return {.recordIds = {id},
          .category = category,
          .title = std::move(title),
          .hash = std::move(text),
          .archived = true,
          .partsMissing = false};
}

FolderFile File(std::string path, std::string text) {
  return {.path = std::move(path),
          .hash = std::move(text),
          .readable = true,
          .archived = true,
          .sentTitle = {},
          .sentHash = {}};
}

std::string PathOf(int category, const std::string& title) {
  return (category == 1 ? "Work/" : "Home/") + title + ".txt";
}

// A memo in sync on both sides.
void AddSynced(World& world, RecordId id, int category, const std::string& title,
               const std::string& text) {
  world.organizer.memos.push_back(Memo(id, category, title, text));
  world.folder.files.push_back(File(PathOf(category, title), text));
  world.base.pairings.push_back({.recordIds = {id},
                                 .category = category,
                                 .title = title,
                                 .organizerHash = text,
                                 .path = PathOf(category, title),
                                 .fileHash = text,
                                 .conflictCopy = {}});
}

World Synced() {
  World world;
  AddSynced(world, 1, 1, "a", "A");
  AddSynced(world, 2, 1, "b", "B");
  return world;
}

World SyncedMany(int count) {
  World world;
  for (int i = 0; i < count; ++i) {
    std::string title = std::to_string(i);
    title = "m" + std::string(title.size() < 3 ? 3 - title.size() : 0, '0') + title;
    AddSynced(world, static_cast<RecordId>(i + 1), 1, title, "text " + title);
  }
  return world;
}

OrganizerMemo& MemoOf(World& world, RecordId id) {
  return *std::ranges::find_if(world.organizer.memos,
                               [&](const OrganizerMemo& m) { return m.recordIds.front() == id; });
}

FolderFile& FileOf(World& world, const std::string& path) {
  return *std::ranges::find(world.folder.files, path, &FolderFile::path);
}

void EraseMemo(World& world, const std::vector<RecordId>& ids) {
  std::erase_if(world.organizer.memos, [&](const OrganizerMemo& m) { return m.recordIds == ids; });
}

void EraseFile(World& world, const std::string& path) {
  std::erase_if(world.folder.files, [&](const FolderFile& f) { return f.path == path; });
}

// Carries a plan out as the writer will: new memos get fresh record IDs, and a pairing without
// IDs takes those its file's memo got in this run.
void Apply(const SyncPlan& plan, World& world) {
  RecordId next = 1000;
  std::map<std::string, std::vector<RecordId>> stored;
  for (const SyncStep& step : plan.steps) {
    switch (step.kind) {
      case StepKind::ReplaceMemo:
        EraseMemo(world, step.recordIds);
        [[fallthrough]];
      case StepKind::SendNewMemo: {
        OrganizerMemo memo = Memo(next++, step.category, step.title, FileOf(world, step.path).hash);
        stored[step.path] = memo.recordIds;
        world.organizer.memos.push_back(memo);
        break;
      }
      case StepKind::WriteNewFile:
        world.folder.files.push_back(File(step.path, MemoOf(world, step.recordIds.front()).hash));
        break;
      case StepKind::OverwriteFile:
        FileOf(world, step.path).hash = MemoOf(world, step.recordIds.front()).hash;
        break;
      case StepKind::MoveFile:
        FileOf(world, step.path).path = step.target;
        break;
      case StepKind::DeleteMemo:
        EraseMemo(world, step.recordIds);
        break;
      case StepKind::DeleteFile:
        EraseFile(world, step.path);
        break;
      case StepKind::WriteConflictCopy:
        world.folder.files.push_back(File(step.target, MemoOf(world, step.recordIds.front()).hash));
        break;
      case StepKind::RecordPairing: {
        std::erase_if(world.base.pairings, [&](const PairingBase& p) {
          return !step.path.empty() && p.path == step.path;
        });
        PairingBase pairing = step.pairing;
        if (pairing.recordIds.empty())
          pairing.recordIds = stored.at(pairing.path);
        world.base.pairings.push_back(pairing);
        break;
      }
      case StepKind::DropPairing:
        std::erase_if(world.base.pairings,
                      [&](const PairingBase& p) { return p.path == step.path; });
        break;
    }
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

struct Row {
  std::string name;
  World world;
  SyncOptions options;
  std::vector<std::string> plan;
};

// A failing row is named, not dumped as bytes.
void PrintTo(const Row& row, std::ostream* out) {
  *out << row.name;
}

SyncOptions Options(bool force = false, bool resync = false) {
  return {.force = force, .resync = resync, .conflictStamp = kStamp};
}

const std::string kCopyA = std::string("Work/a.sync-conflict-") + kStamp + ".txt";

std::vector<Row> Rows() {
  std::vector<Row> rows;
  const auto add = [&](std::string name, World world, std::vector<std::string> plan,
                       SyncOptions options = Options()) {
    rows.push_back({std::move(name), std::move(world), options, std::move(plan)});
  };
  World w;

  add("nothing_changed", Synced(), {});
  w = Synced();
  MemoOf(w, 1).hash = "A2";
  add("organizer_edited", w, {"overwrite file Work/a.txt from #1", "pair #1 with Work/a.txt"});
  w = Synced();
  FileOf(w, "Work/a.txt").hash = "A2";
  add("file_edited", w,
      {"replace memo #1 with Work/a.txt (category 1, \"a\")", "pair (new) with Work/a.txt"});
  w = Synced();
  MemoOf(w, 1).hash = "A2";
  FileOf(w, "Work/a.txt").hash = "A3";
  add("both_edited_differently", w,
      {"write conflict copy " + kCopyA + " from #1", "pair #1 with Work/a.txt",
       "left alone Work/a.txt: conflict"});
  w = Synced();
  MemoOf(w, 1).hash = "A2";
  FileOf(w, "Work/a.txt").hash = "A2";
  add("both_edited_the_same", w, {"pair #1 with Work/a.txt"});
  w = Synced();
  EraseMemo(w, {1});
  FileOf(w, "Work/a.txt").hash = "A2";
  add("memo_deleted_file_edited", w,
      {"send new memo Work/a.txt (category 1, \"a\")", "pair (new) with Work/a.txt"});
  w = Synced();
  EraseFile(w, "Work/a.txt");
  MemoOf(w, 1).hash = "A2";
  add("file_deleted_memo_edited", w,
      {"write new file Work/a.txt from #1", "pair #1 with Work/a.txt"});
  w = Synced();
  EraseMemo(w, {1});
  EraseFile(w, "Work/a.txt");
  add("deleted_on_both", w, {"unpair Work/a.txt"});
  w = Synced();
  EraseMemo(w, {1});
  add("memo_deleted", w, {"delete file Work/a.txt", "unpair Work/a.txt"});
  w = Synced();
  EraseFile(w, "Work/a.txt");
  add("file_deleted", w, {"delete memo #1", "unpair Work/a.txt"});
  w = Synced();
  EraseFile(w, "Work/a.txt");
  MemoOf(w, 1).archived = false;
  add("file_deleted_memo_not_archived", w,
      {"left alone Work/a.txt: not in the archive, not deleted"});
  w = Synced();
  w.organizer.memos.push_back(Memo(3, 2, "c", "C"));
  add("new_memo", w, {"write new file Home/c.txt from #3", "pair #3 with Home/c.txt"});
  w = Synced();
  w.folder.files.push_back(File("Home/c.txt", "C"));
  add("new_file", w,
      {"send new memo Home/c.txt (category 2, \"c\")", "pair (new) with Home/c.txt"});
  w = Synced();
  w.folder.files.push_back(File("Misc/c.txt", "C"));
  add("new_file_in_unknown_category", w,
      {"left alone Misc/c.txt: no such category on the organizer"});
  w = Synced();
  FileOf(w, "Work/a.txt").path = "Work/z.txt";
  add("file_renamed", w,
      {"replace memo #1 with Work/z.txt (category 1, \"z\")", "pair (new) with Work/z.txt"});
  w = Synced();
  FileOf(w, "Work/a.txt").path = "Home/a.txt";
  add("file_moved", w,
      {"replace memo #1 with Home/a.txt (category 2, \"a\")", "pair (new) with Home/a.txt"});
  w = Synced();
  MemoOf(w, 1).title = "z";
  add("organizer_title_changed", w,
      {"move file Work/a.txt -> Work/z.txt", "pair #1 with Work/z.txt"});
  w = Synced();
  MemoOf(w, 1).category = 2;
  MemoOf(w, 1).hash = "A2";
  add("organizer_category_and_body_changed", w,
      {"move file Work/a.txt -> Home/a.txt", "overwrite file Home/a.txt from #1",
       "pair #1 with Home/a.txt"});

  w = Synced();
  w.organizer.memos.clear();
  add("organizer_lists_nothing", w,
      {"refused: the organizer lists no memo (--force goes on)",
       "refused: most paired memos are gone from the organizer (--resync goes on)"});
  w = Synced();
  w.folder.files.clear();
  add("folder_empty", w, {"refused: the folder holds no memo file (--force goes on)"});
  std::vector<std::string> deleteThirty;
  w = SyncedMany(200);
  for (int i = 0; i < 30; ++i) {
    const std::string path = w.folder.files[static_cast<std::size_t>(i)].path;
    deleteThirty.push_back("delete memo #" + std::to_string(i + 1));
    deleteThirty.push_back("unpair " + path);
  }
  w.folder.files.erase(w.folder.files.begin(), w.folder.files.begin() + 30);
  add("thirty_of_200_deleted", w, deleteThirty);
  add("thirty_of_200_deleted_forced", w, deleteThirty, Options(true));
  std::vector<std::string> deleteFortyOne;
  w = SyncedMany(200);
  for (int i = 0; i < 41; ++i) {
    const std::string path = w.folder.files[static_cast<std::size_t>(i)].path;
    deleteFortyOne.push_back("delete file " + path);
    deleteFortyOne.push_back("unpair " + path);
  }
  w.organizer.memos.erase(w.organizer.memos.begin(), w.organizer.memos.begin() + 41);
  add("forty_one_of_200_deleted", w, {"refused: too many files to delete (--force goes on)"});
  add("forty_one_of_200_deleted_forced", w, deleteFortyOne, Options(true));

  w = Synced();
  for (OrganizerMemo& memo : w.organizer.memos)
    memo.recordIds.front() += 100;
  add("organizer_reset", w,
      {"refused: most paired memos are gone from the organizer (--resync goes on)"});
  add("organizer_reset_forced", w,
      {"refused: most paired memos are gone from the organizer (--resync goes on)"}, Options(true));
  add("organizer_reset_resync", w,
      {"unpair Work/a.txt", "unpair Work/b.txt", "pair #101 with Work/a.txt",
       "pair #102 with Work/b.txt"},
      Options(false, true));

  w = World{};
  w.organizer.memos.push_back(Memo(1, 1, "a", "A"));
  w.folder.files.push_back(File("Home/c.txt", "C"));
  add("first_sync_disjoint", w,
      {"write new file Work/a.txt from #1", "pair #1 with Work/a.txt",
       "send new memo Home/c.txt (category 2, \"c\")", "pair (new) with Home/c.txt"});
  w = Synced();
  w.base = {};
  add("first_sync_identical", w, {"pair #1 with Work/a.txt", "pair #2 with Work/b.txt"});
  w = World{};
  w.organizer.memos.push_back(Memo(1, 1, "a", "A"));
  w.folder.files.push_back(File("Work/a.txt", "X"));
  add("first_sync_same_title_different_text", w,
      {"write conflict copy " + kCopyA + " from #1", "pair #1 with Work/a.txt",
       "left alone Work/a.txt: conflict"});
  w = World{};
  w.organizer.memos = {Memo(1, 1, "a", "A"), Memo(2, 1, "a", "X")};
  w.folder.files.push_back(File("Work/a.txt", "X"));
  add("first_sync_repeated_title", w,
      {"pair #2 with Work/a.txt", "write new file Work/a (2).txt from #1",
       "pair #1 with Work/a (2).txt"});

  w = Synced();
  w.base.pairings[0].conflictCopy = kCopyA;
  w.base.pairings[0].fileHash = "A3";
  FileOf(w, "Work/a.txt").hash = "A4";
  w.folder.files.push_back(File(kCopyA, "A"));
  add("conflict_copy_present", w,
      {"left alone " + kCopyA + ": ignored", "left alone Work/a.txt: conflict copy still there"});
  w = Synced();
  w.base.pairings[0].conflictCopy = kCopyA;
  w.base.pairings[0].fileHash = "A3";
  FileOf(w, "Work/a.txt").hash = "A3";
  add("conflict_copy_deleted", w,
      {"replace memo #1 with Work/a.txt (category 1, \"a\")", "pair (new) with Work/a.txt"});
  w = Synced();
  w.folder.files.push_back(File("Work/b.sync-conflict-20260101-000000.txt", "old"));
  add("stray_conflict_copy_never_sent", w,
      {"left alone Work/b.sync-conflict-20260101-000000.txt: ignored"});
  w = Synced();
  for (const char* path : {"Work/.a.txt.swp", "Work/a.txt~", "Work/.#a.txt", ".hidden/x.txt",
                           "Work/.x.txt", "notes.txt", "Work/x.md"})
    w.folder.files.push_back(File(path, "junk"));
  FileOf(w, "Work/b.txt").readable = false;
  add("temporary_hidden_and_unreadable_files_ignored", w,
      {"left alone Work/b.txt: unreadable", "left alone Work/.a.txt.swp: ignored",
       "left alone Work/a.txt~: ignored", "left alone Work/.#a.txt: ignored",
       "left alone .hidden/x.txt: ignored", "left alone Work/.x.txt: ignored",
       "left alone notes.txt: ignored", "left alone Work/x.md: ignored"});
  w = Synced();
  EraseMemo(w, {1});
  w.organizer.tagTableCut = true;
  add("cut_tag_table", w, {"left alone Work/a.txt: organizer list cut, not read as deleted"});
  w = Synced();
  w.organizer.memos.clear();
  w.organizer.tagTableCut = true;
  add("cut_tag_table_lists_nothing", w,
      {"left alone Work/a.txt: organizer list cut, not read as deleted",
       "left alone Work/b.txt: organizer list cut, not read as deleted"});
  return rows;
}

class SyncPlanTest : public ::testing::TestWithParam<Row> {};

TEST_P(SyncPlanTest, PlansThenChangesNothingOnTheSecondRun) {
  Row row = GetParam();
  const SyncPlan plan =
      Reconcile(row.world.base, row.world.organizer, row.world.folder, row.options);
  EXPECT_EQ(Lines(Describe(plan)), row.plan);
  EXPECT_TRUE(plan.refusals.empty() || plan.steps.empty());

  Apply(plan, row.world);
  SyncOptions again = row.options;
  again.resync = false;
  const SyncPlan second = Reconcile(row.world.base, row.world.organizer, row.world.folder, again);
  EXPECT_TRUE(second.steps.empty()) << Describe(second);
}

INSTANTIATE_TEST_SUITE_P(Rules, SyncPlanTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& row) { return row.param.name; });

}  // namespace
}  // namespace orlisk::sync
