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

// Builds small worlds of memos, files and pairings, gives them to Reconcile, and compares what
// Describe prints with the lines written in the table. Rows starts from a world in sync or an
// empty one and changes it by hand; the test body then lets Apply change that same World in place
// and plans once more. A plan with a missing step or a wrong pairing therefore shows up as steps
// in the second plan. Memos are found by record ID, files and pairings by path. The stamp is fixed
// so that the names of conflict copies can be written out in the expected lines.
constexpr const char* kStamp = "20270104-124500";

// Both sides and the base; a content hash is the text itself.
struct World {
  // An empty base stands for a first sync: nothing tells which side changed, so memos and files
  // are matched by title and text alone.
  SyncBase base;
  // The two categories match the folders PathOf gives. A file under another folder, such as
  // Misc/c.txt, has no category to go to.
  OrganizerSide organizer{
      .memos = {}, .categories = {{1, "Work"}, {2, "Home"}}, .tagTableCut = false};
  FolderSide folder;
};

// Gives a whole memo with a single record ID. It is archived because a deleted file deletes its
// memo only then; rows that need a memo with parts missing or outside the archive change the
// fields afterwards.
OrganizerMemo Memo(RecordId id, int category, std::string title, std::string text) {
  return {.recordIds = {id},
          .category = category,
          .title = std::move(title),
          .hash = std::move(text),
          .archived = true,
          .partsMissing = false};
}

// Leaves sentTitle and sentHash empty, which Apply reads as a file that the organizer can hold
// exactly as it is.
FolderFile File(std::string path, std::string text) {
  return {.path = std::move(path),
          .hash = std::move(text),
          .readable = true,
          .archived = true,
          .sentTitle = {},
          .sentHash = {}};
}

// Knows categories 1 and 2 only: any number other than 1 gives Home. Category 2 with title "c"
// gives Home/c.txt.
std::string PathOf(int category, const std::string& title) {
  return (category == 1 ? "Work/" : "Home/") + title + ".txt";
}

// A file whose name or text the organizer cannot hold: what the organizer gets once it is sent.
FolderFile SentFile(std::string path, std::string text, std::string sentTitle,
                    std::string sentText) {
  FolderFile file = File(std::move(path), std::move(text));
  // Path and hash keep the file's own form and only the sent fields differ from it: a file with
  // text "A2☕" may have the sent text "A2?".
  file.sentTitle = std::move(sentTitle);
  file.sentHash = std::move(sentText);
  return file;
}

// A memo in sync on both sides, its file at path.
void AddPaired(World& world, RecordId id, int category, const std::string& title,
               const std::string& path, const std::string& text) {
  // The same text goes into the memo, the file and both hashes of the pairing, so neither side
  // counts as changed. A row makes an edit by changing one of these afterwards. Title and path are
  // separate so that title "a" can have the file Work/a (2).txt.
  world.organizer.memos.push_back(Memo(id, category, title, text));
  world.folder.files.push_back(File(path, text));
  world.base.pairings.push_back({.recordIds = {id},
                                 .category = category,
                                 .title = title,
                                 .organizerHash = text,
                                 .path = path,
                                 .fileHash = text,
                                 .conflictCopy = {}});
}

// A memo in sync on both sides, its file where the export puts it.
void AddSynced(World& world, RecordId id, int category, const std::string& title,
               const std::string& text) {
  AddPaired(world, id, category, title, PathOf(category, title), text);
}

// Has two memos so that a row can delete "a" on one side and still leave "b" there. With a single
// memo the side would be empty and the plan would be refused instead.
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
    // Pads the number to three digits, so 7 gives "m007". The check on the size keeps the unsigned
    // subtraction from wrapping once a number has more than three digits.
    title = "m" + std::string(title.size() < 3 ? 3 - title.size() : 0, '0') + title;
    // The memo at index i has record ID i + 1; the rows that build their expected lines in a loop
    // count on this.
    AddSynced(world, static_cast<RecordId>(i + 1), 1, title, "text " + title);
  }
  return world;
}

// Looks at the first record ID only. The memo must be there, as the iterator is dereferenced
// unchecked, and the reference holds only until memos are added or erased.
OrganizerMemo& MemoOf(World& world, RecordId id) {
  return *std::ranges::find_if(world.organizer.memos,
                               [&](const OrganizerMemo& m) { return m.recordIds.front() == id; });
}

// Compares the path exactly, case included. The file must be there, and after a row changes its
// path it is found under the new one.
FolderFile& FileOf(World& world, const std::string& path) {
  return *std::ranges::find(world.folder.files, path, &FolderFile::path);
}

// Compares the whole list of IDs, so {1} does not erase a memo held as {1, 5}. If none matches,
// nothing happens.
void EraseMemo(World& world, const std::vector<RecordId>& ids) {
  std::erase_if(world.organizer.memos, [&](const OrganizerMemo& m) { return m.recordIds == ids; });
}

void EraseFile(World& world, const std::string& path) {
  std::erase_if(world.folder.files, [&](const FolderFile& f) { return f.path == path; });
}

// Carries a plan out as the writer will: new memos get fresh record IDs, and a pairing without
// IDs takes those its file's memo got in this run.
void Apply(const SyncPlan& plan, World& world) {
  // Starts above the IDs that the rows use, which go up to 200, so a memo stored here cannot be
  // taken for one that was there before.
  RecordId next = 1000;
  // Maps a file's path to the IDs its memo got. The plan is made before the memo is stored, so its
  // pairing comes without IDs and prints as "(new)".
  std::map<std::string, std::vector<RecordId>> stored;
  // The order of the steps counts: a file moved from Work/a.txt to Home/a.txt is overwritten under
  // its new path, and a pairing without IDs needs its memo stored first.
  for (const SyncStep& step : plan.steps) {
    switch (step.kind) {
      case StepKind::ReplaceMemo:
        // A replacement is the old memo erased and a new one stored, so the memo changes its
        // record ID. That is why the case falls through to sending.
        EraseMemo(world, step.recordIds);
        [[fallthrough]];
      case StepKind::SendNewMemo: {
        // The organizer holds the file's sent form.
        const FolderFile& file = FileOf(world, step.path);
        // For a file with text "A2☕" and sent text "A2?" the memo gets "A2?". The second plan must
        // then see both sides as equal although their texts differ.
        OrganizerMemo memo =
            Memo(next++, step.category, file.sentTitle.empty() ? step.title : file.sentTitle,
                 file.sentHash.empty() ? file.hash : file.sentHash);
        stored[step.path] = memo.recordIds;
        world.organizer.memos.push_back(memo);
        break;
      }
      case StepKind::WriteNewFile:
        // The text comes from the memo, which must still be listed at this step. It came from the
        // organizer, so the new file needs no sent form.
        world.folder.files.push_back(File(step.path, MemoOf(world, step.recordIds.front()).hash));
        break;
      case StepKind::OverwriteFile:
        FileOf(world, step.path).hash = MemoOf(world, step.recordIds.front()).hash;
        break;
      case StepKind::MoveFile:
        // Changes the file alone; the base still has the old path until the pairing step that
        // follows.
        FileOf(world, step.path).path = step.target;
        break;
      case StepKind::DeleteMemo:
        EraseMemo(world, step.recordIds);
        break;
      case StepKind::DeleteFile:
        EraseFile(world, step.path);
        break;
      case StepKind::WriteConflictCopy:
        // The organizer's text goes into the copy, and the file at step.path keeps its own text.
        world.folder.files.push_back(File(step.target, MemoOf(world, step.recordIds.front()).hash));
        break;
      case StepKind::RecordPairing: {
        // Drops the pairing under step.path and adds step.pairing, whose path may be another one,
        // as when Work/a.txt has become Work/z.txt. An empty step.path drops nothing, which suits
        // a memo or file paired for the first time.
        std::erase_if(world.base.pairings, [&](const PairingBase& p) {
          return !step.path.empty() && p.path == step.path;
        });
        PairingBase pairing = step.pairing;
        // The at() call throws when no memo was stored for the path, so a plan that pairs before
        // it sends fails the row.
        if (pairing.recordIds.empty())
          pairing.recordIds = stored.at(pairing.path);
        world.base.pairings.push_back(pairing);
        break;
      }
      case StepKind::DropPairing:
        // Removes the base entry only. The memo or file goes by a delete step of its own, so
        // "unpair" alone leaves both sides as they are.
        std::erase_if(world.base.pairings,
                      [&](const PairingBase& p) { return p.path == step.path; });
        break;
    }
  }
}

// A line break at the end gives no extra empty line, and empty text gives an empty list, which is
// what a plan with nothing to say is compared with.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

struct Row {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  std::string name;
  World world;
  SyncOptions options;
  // Compared in order and in full: refusals stand alone, and otherwise the steps come first and
  // the "left alone" lines after them.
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
  // Takes the world by value, so passing w stores a copy. A row may use the same w again with
  // other options, or w may be changed for the next row.
  const auto add = [&](std::string name, World world, std::vector<std::string> plan,
                       SyncOptions options = Options()) {
    rows.push_back({std::move(name), std::move(world), options, std::move(plan)});
  };
  World w;

  add("nothing_changed", Synced(), {});
  w = Synced();
  // The memo differs from the base and the file does not, so the change goes to the file and the
  // memo keeps its ID.
  MemoOf(w, 1).hash = "A2";
  add("organizer_edited", w, {"overwrite file Work/a.txt from #1", "pair #1 with Work/a.txt"});
  w = Synced();
  FileOf(w, "Work/a.txt").hash = "A2";
  add("file_edited", w,
      {"replace memo #1 with Work/a.txt (category 1, \"a\")", "pair (new) with Work/a.txt"});
  w = Synced();
  // Both differ from the base text "A" and from each other. The file stays as it is and the
  // organizer's "A2" goes beside it, so no text is lost.
  MemoOf(w, 1).hash = "A2";
  FileOf(w, "Work/a.txt").hash = "A3";
  add("both_edited_differently", w,
      {"write conflict copy " + kCopyA + " from #1", "pair #1 with Work/a.txt",
       "left alone Work/a.txt: conflict"});
  w = Synced();
  // Both sides reached the same text on their own, so there is nothing to write and only the base
  // is brought up to "A2".
  MemoOf(w, 1).hash = "A2";
  FileOf(w, "Work/a.txt").hash = "A2";
  add("both_edited_the_same", w, {"pair #1 with Work/a.txt"});
  w = Synced();
  // An edit wins over a deletion: the base has "A" and the file "A2", so the file is sent again.
  // The next row has it the other way round.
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
  // The memo stays, and so does its pairing, so the next run reports the same line again.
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
  // The old path is gone and a file with the same text is at a new one. The plan must be one
  // replacement that takes its title from the new name, not a deletion and a new memo.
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
  // The move comes before the overwrite, so the overwrite names Home/a.txt. In the other order it
  // would need the old path.
  MemoOf(w, 1).category = 2;
  MemoOf(w, 1).hash = "A2";
  add("organizer_category_and_body_changed", w,
      {"move file Work/a.txt -> Home/a.txt", "overwrite file Home/a.txt from #1",
       "pair #1 with Home/a.txt"});

  w = Synced();
  // Trips two checks at once, each lifted by an option of its own. A refused plan has no steps.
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
    // The paths are read before the files are erased below; afterwards the same indexes would give
    // other files.
    const std::string path = w.folder.files[static_cast<std::size_t>(i)].path;
    deleteThirty.push_back("delete memo #" + std::to_string(i + 1));
    deleteThirty.push_back("unpair " + path);
  }
  w.folder.files.erase(w.folder.files.begin(), w.folder.files.begin() + 30);
  add("thirty_of_200_deleted", w, deleteThirty);
  // Thirty deletions pass without force, and force must not change a plan that was not refused.
  add("thirty_of_200_deleted_forced", w, deleteThirty, Options(true));
  std::vector<std::string> deleteFortyOne;
  w = SyncedMany(200);
  for (int i = 0; i < 41; ++i) {
    const std::string path = w.folder.files[static_cast<std::size_t>(i)].path;
    deleteFortyOne.push_back("delete file " + path);
    deleteFortyOne.push_back("unpair " + path);
  }
  // Here the memos go, so the plan would delete 41 of the 200 files, which is refused unless force
  // is given.
  w.organizer.memos.erase(w.organizer.memos.begin(), w.organizer.memos.begin() + 41);
  add("forty_one_of_200_deleted", w, {"refused: too many files to delete (--force goes on)"});
  add("forty_one_of_200_deleted_forced", w, deleteFortyOne, Options(true));

  // The memos keep title and text but get IDs 101 and 102, so no pairing finds its memo although
  // the list is not empty. Force does not lift this refusal. Resync drops the pairings and matches
  // again by title and text, writing neither files nor memos.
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
  // With the pairings gone, equal title and text are enough to pair again, and nothing is written.
  w.base = {};
  add("first_sync_identical", w, {"pair #1 with Work/a.txt", "pair #2 with Work/b.txt"});
  w = World{};
  w.organizer.memos.push_back(Memo(1, 1, "a", "A"));
  w.folder.files.push_back(File("Work/a.txt", "X"));
  add("first_sync_same_title_different_text", w,
      {"write conflict copy " + kCopyA + " from #1", "pair #1 with Work/a.txt",
       "left alone Work/a.txt: conflict"});
  w = World{};
  // Both memos would have the name Work/a.txt. The file's text "X" is that of memo 2, so memo 2
  // gets the file although memo 1 is listed first, and memo 1 gets the next number.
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
  // The file edited while its copy is there: the base follows the file, so a move of it later
  // is known for a move, not a file deleted and a new one.
  add("conflict_copy_present", w,
      {"pair #1 with Work/a.txt", "left alone " + kCopyA + ": ignored",
       "left alone Work/a.txt: conflict copy still there"});
  w = Synced();
  // The base names a copy that is no longer in the folder, which marks the conflict as settled in
  // favour of the file. So "A3" is sent although the file has not changed since the base was
  // recorded.
  w.base.pairings[0].conflictCopy = kCopyA;
  w.base.pairings[0].fileHash = "A3";
  FileOf(w, "Work/a.txt").hash = "A3";
  add("conflict_copy_deleted", w,
      {"replace memo #1 with Work/a.txt (category 1, \"a\")", "pair (new) with Work/a.txt"});
  // A conflict left open (the file "A3" kept, the organizer's "A2" in its copy): the file's text
  // never reached the organizer, so a later change there is a conflict again, never a file
  // overwritten, moved or deleted for it.
  const std::string openCopy = "Work/a.sync-conflict-20270101-000000.txt";
  const auto conflictOpen = [&](bool copyThere) {
    World open = Synced();
    // The two hashes of the pairing differ while the conflict is open, and each side still matches
    // its own. Neither side counts as edited until a row changes it.
    open.base.pairings[0].organizerHash = "A2";
    open.base.pairings[0].fileHash = "A3";
    open.base.pairings[0].conflictCopy = openCopy;
    MemoOf(open, 1).hash = "A2";
    FileOf(open, "Work/a.txt").hash = "A3";
    if (copyThere)
      open.folder.files.push_back(File(openCopy, "A2"));
    return open;
  };
  w = conflictOpen(true);
  MemoOf(w, 1).hash = "A5";
  add("conflict_open_organizer_edited_again", w,
      {"write conflict copy " + kCopyA + " from #1", "pair #1 with Work/a.txt",
       "left alone " + openCopy + ": ignored", "left alone Work/a.txt: conflict"});
  // Deleting the copy settles the conflict only for the text it held. The organizer went on from
  // "A2" to "A5", so sending the file would lose "A5", and a new copy is written.
  w = conflictOpen(false);
  MemoOf(w, 1).hash = "A5";
  add("conflict_copy_deleted_organizer_edited_again", w,
      {"write conflict copy " + kCopyA + " from #1", "pair #1 with Work/a.txt",
       "left alone Work/a.txt: conflict"});
  w = conflictOpen(true);
  MemoOf(w, 1).title = "z";
  add("conflict_open_organizer_renamed", w,
      {"pair #1 with Work/a.txt", "left alone " + openCopy + ": ignored",
       "left alone Work/a.txt: conflict"});
  w = conflictOpen(true);
  // The file matches its base hash "A3", yet the missing memo must not delete it, because that
  // text is nowhere on the organizer. It is sent as a new memo.
  EraseMemo(w, {1});
  add("conflict_open_memo_deleted", w,
      {"send new memo Work/a.txt (category 1, \"a\")", "pair (new) with Work/a.txt",
       "left alone " + openCopy + ": ignored"});
  // A conflict of a file moved to Home with the memo edited in Work, then both given the same
  // text: the file's folder, which the organizer never had, goes there, unless the memo was
  // moved or renamed since, which the file follows.
  const std::string movedCopy = "Home/a.sync-conflict-20270101-000000.txt";
  const auto movedConflict = [&] {
    World moved = Synced();
    moved.base.pairings[0].organizerHash = "A2";
    // Only the path is changed; the pairing's category stays 1. That difference shows that the
    // organizer was never told of the move to Home.
    moved.base.pairings[0].path = "Home/a.txt";
    moved.base.pairings[0].fileHash = "A";
    moved.base.pairings[0].conflictCopy = movedCopy;
    MemoOf(moved, 1).hash = "A4";
    FileOf(moved, "Work/a.txt") = File("Home/a.txt", "A4");
    moved.folder.files.push_back(File(movedCopy, "A2"));
    return moved;
  };
  add("conflict_of_a_moved_file_given_the_same_text", movedConflict(),
      {"replace memo #1 with Home/a.txt (category 2, \"a\")", "pair (new) with Home/a.txt",
       "left alone " + movedCopy + ": ignored"});
  w = movedConflict();
  MemoOf(w, 1).title = "z";
  add("conflict_of_a_moved_file_given_the_same_text_memo_renamed", w,
      {"move file Home/a.txt -> Work/z.txt", "pair #1 with Work/z.txt",
       "left alone " + movedCopy + ": ignored"});
  // A sync cut off after the first of a memo's writes, before it recorded the pairing: the next
  // one takes what was written for the work done, with no second file, memo or conflict.
  w = Synced();
  // The folder already has the file under the new title with the new text, and the old file is
  // gone. Only the pairing is left to record.
  EraseFile(w, "Work/a.txt");
  MemoOf(w, 1).title = "z";
  MemoOf(w, 1).hash = "A2";
  w.folder.files.push_back(File("Work/z.txt", "A2"));
  add("cut_off_after_writing_the_new_file_of_a_memo_renamed_and_edited", w,
      {"pair #1 with Work/z.txt"});
  w = Synced();
  // The file was moved but still has the old text "A", so the overwrite is the one write left to
  // do.
  MemoOf(w, 1).category = 2;
  MemoOf(w, 1).hash = "A2";
  FileOf(w, "Work/a.txt").path = "Home/a.txt";
  add("cut_off_after_moving_the_file_of_a_memo_moved_and_edited", w,
      {"overwrite file Home/a.txt from #1", "pair #1 with Home/a.txt"});
  w = Synced();
  // No pairing names this copy; the name alone keeps it from being sent as a new memo.
  w.folder.files.push_back(File("Work/b.sync-conflict-20260101-000000.txt", "old"));
  add("stray_conflict_copy_never_sent", w,
      {"left alone Work/b.sync-conflict-20260101-000000.txt: ignored"});
  w = Synced();
  for (const char* path : {"Work/.a.txt.swp", "Work/a.txt~", "Work/.#a.txt", ".hidden/x.txt",
                           "Work/.x.txt", "notes.txt", "Work/x.md"})
    w.folder.files.push_back(File(path, "junk"));
  // The file is there but cannot be read, so it counts neither as edited nor as deleted, and memo
  // 2 stays.
  FileOf(w, "Work/b.txt").readable = false;
  add("temporary_hidden_and_unreadable_files_ignored", w,
      {"left alone Work/b.txt: unreadable", "left alone Work/.a.txt.swp: ignored",
       "left alone Work/a.txt~: ignored", "left alone Work/.#a.txt: ignored",
       "left alone .hidden/x.txt: ignored", "left alone Work/.x.txt: ignored",
       "left alone notes.txt: ignored", "left alone Work/x.md: ignored"});
  w = Synced();
  EraseMemo(w, {1});
  // With a cut list a missing memo may just not be listed. Without this flag the same world gives
  // "delete file Work/a.txt", as in the row memo_deleted.
  w.organizer.tagTableCut = true;
  add("cut_tag_table", w, {"left alone Work/a.txt: organizer list cut, not read as deleted"});
  w = Synced();
  w.organizer.memos.clear();
  // The flag also goes before the checks that refuse an empty list: both files are left alone and
  // no option is needed.
  w.organizer.tagTableCut = true;
  add("cut_tag_table_lists_nothing", w,
      {"left alone Work/a.txt: organizer list cut, not read as deleted",
       "left alone Work/b.txt: organizer list cut, not read as deleted"});
  // Names the organizer's memo does not give: the file keeps its name unless the organizer's
  // title or category changes.
  w = Synced();
  AddPaired(w, 3, 1, "a", "Work/a (2).txt", "A2");
  MemoOf(w, 3).hash = "A3";
  add("organizer_edited_numbered_file_keeps_its_name", w,
      {"overwrite file Work/a (2).txt from #3", "pair #3 with Work/a (2).txt"});
  w = Synced();
  AddPaired(w, 3, 1, "Café ?", "Work/Café ☕.txt", "C");
  MemoOf(w, 3).hash = "C2";
  add("organizer_edited_file_named_beyond_the_organizer_keeps_its_name", w,
      {"overwrite file Work/Café ☕.txt from #3", "pair #3 with Work/Café ☕.txt"});
  w = Synced();
  AddPaired(w, 3, 1, "x", "Work/a (2).txt", "X");
  // Work/a.txt belongs to memo 1, so the new title leads to "a (2)", the name this file already
  // has. A plan that counted it as taken by another would move it to "a (3)".
  MemoOf(w, 3).title = "a";
  add("organizer_renamed_onto_the_files_own_numbered_name", w, {"pair #3 with Work/a (2).txt"});
  w = Synced();
  // Memo 4 is planned first and wants "c", which memo 5 has. It must skip "c (2)" as well, because
  // that is the file of memo 3, and so it gets "c (3)".
  AddPaired(w, 4, 1, "q", "Work/r.txt", "R");
  AddPaired(w, 3, 1, "p", "Work/c (2).txt", "P");
  AddSynced(w, 5, 1, "c", "C");
  MemoOf(w, 4).title = "c";
  MemoOf(w, 3).title = "c";
  add("two_renames_onto_one_title_keep_a_files_own_number", w,
      {"move file Work/r.txt -> Work/c (3).txt", "pair #4 with Work/c (3).txt",
       "pair #3 with Work/c (2).txt"});
  w = Synced();
  // Names are compared without regard to case, but a file must not stand in the way of its own
  // rename, or it would get a number.
  MemoOf(w, 1).title = "A";
  add("organizer_case_only_rename", w,
      {"move file Work/a.txt -> Work/A.txt", "pair #1 with Work/A.txt"});
  w = Synced();
  w.organizer.memos.push_back(Memo(3, 1, "B", "C"));
  add("new_memo_named_as_a_file_but_for_case", w,
      {"write new file Work/B (2).txt from #3", "pair #3 with Work/B (2).txt"});
  w = Synced();
  w.organizer.memos.push_back(Memo(3, 2, "", "C"));
  add("empty_title", w,
      {"write new file Home/Untitled.txt from #3", "pair #3 with Home/Untitled.txt"});
  w = Synced();
  w.organizer.memos.push_back(Memo(3, 2, "c", "C1"));
  // A name given out earlier in the same plan counts as taken, though no such file exists yet.
  w.organizer.memos.push_back(Memo(4, 2, "c", "C2"));
  add("two_new_memos_with_one_title", w,
      {"write new file Home/c.txt from #3", "pair #3 with Home/c.txt",
       "write new file Home/c (2).txt from #4", "pair #4 with Home/c (2).txt"});
  std::vector<std::string> twenty;
  w = Synced();
  // IDs 3 to 22 give twenty memos: 3 gets c.txt, 4 gets "c (2)" and 22 gets "c (20)", so the
  // numbers go past one digit.
  for (RecordId id = 3; id < 23; ++id) {
    w.organizer.memos.push_back(Memo(id, 2, "c", "C" + std::to_string(id)));
    const std::string path =
        id == 3 ? std::string("Home/c.txt") : "Home/c (" + std::to_string(id - 2) + ").txt";
    twenty.push_back("write new file " + path + " from #" + std::to_string(id));
    twenty.push_back("pair #" + std::to_string(id) + " with " + path);
  }
  add("twenty_new_memos_with_one_title", w, twenty);
  // 200 two-byte characters: the names are cut at a character's start to 255 bytes with the
  // .txt, the second also to fit its number, so both would be the same name.
  std::string longTitle;
  for (int i = 0; i < 200; ++i)
    longTitle += "é";
  std::string cut1, cut2;
  for (int i = 0; i < 125; ++i)
    cut1 += "é";
  // Of 255 bytes, .txt takes 4 and leaves 251, room for 125 characters of two bytes. With "
  // (2).txt" 8 bytes go and 247 are left, room for 123.
  cut2 = cut1.substr(0, 2 * 123);
  w = Synced();
  w.organizer.memos.push_back(Memo(3, 2, longTitle + "1", "L1"));
  w.organizer.memos.push_back(Memo(4, 2, longTitle + "2", "L2"));
  add("long_titles_cut_to_one_name", w,
      {"write new file Home/" + cut1 + ".txt from #3", "pair #3 with Home/" + cut1 + ".txt",
       "write new file Home/" + cut2 + " (2).txt from #4",
       "pair #4 with Home/" + cut2 + " (2).txt"});
  // Both titles are "a", so on a resync the texts "A1" and "A2" decide which memo gets which file.
  w = World{};
  AddSynced(w, 1, 1, "a", "A1");
  AddPaired(w, 2, 1, "a", "Work/a (2).txt", "A2");
  add("resync_repeated_titles", w,
      {"unpair Work/a.txt", "unpair Work/a (2).txt", "pair #1 with Work/a.txt",
       "pair #2 with Work/a (2).txt"},
      Options(false, true));

  // The file's sent form is what the organizer is compared with.
  w = Synced();
  w.folder.files.push_back(SentFile("Work/Café ☕.txt", "C", "Café ?", "C"));
  add("new_file_named_beyond_the_organizer", w,
      {"send new memo Work/Café ☕.txt (category 1, \"Café ☕\")",
       "pair (new) with Work/Café ☕.txt"});
  w = Synced();
  FileOf(w, "Work/a.txt") = SentFile("Work/a.txt", "A2☕", "a", "A2?");
  add("file_edited_beyond_windows_1252", w,
      {"replace memo #1 with Work/a.txt (category 1, \"a\")", "pair (new) with Work/a.txt"});
  w = Synced();
  // The file changed, but its sent text is still the "A" that the organizer has. Sending it would
  // change nothing there, so only the base is updated.
  FileOf(w, "Work/a.txt") = SentFile("Work/a.txt", "A☕", "a", "A");
  add("file_edit_the_organizer_holds_already", w, {"pair #1 with Work/a.txt"});
  w = Synced();
  MemoOf(w, 1).hash = "A2?";
  FileOf(w, "Work/a.txt") = SentFile("Work/a.txt", "A2☕", "a", "A2?");
  add("both_edited_the_same_beyond_windows_1252", w, {"pair #1 with Work/a.txt"});
  w = Synced();
  AddPaired(w, 3, 1, "a", "Work/a (2).txt", "A2");
  MemoOf(w, 3).hash = "A3";
  FileOf(w, "Work/a (2).txt").hash = "A3";
  add("both_edited_the_same_numbered_file", w, {"pair #3 with Work/a (2).txt"});
  w = Synced();
  // The texts agree and need no write, but the new title still has to reach the file's name.
  MemoOf(w, 1).title = "z";
  MemoOf(w, 1).hash = "A2";
  FileOf(w, "Work/a.txt").hash = "A2";
  add("organizer_renamed_and_both_edited_the_same", w,
      {"move file Work/a.txt -> Work/z.txt", "pair #1 with Work/z.txt"});
  w = World{};
  w.organizer.memos.push_back(Memo(1, 1, "Café ?", "C"));
  w.folder.files.push_back(SentFile("Work/Café ☕.txt", "C", "Café ?", "C"));
  add("first_sync_pairs_by_sent_title", w, {"pair #1 with Work/Café ☕.txt"});
  w = World{};
  w.organizer.memos.push_back(Memo(1, 1, "a", "A?"));
  w.folder.files.push_back(SentFile("Work/a.txt", "A☕", "a", "A?"));
  add("first_sync_pairs_by_sent_text", w, {"pair #1 with Work/a.txt"});
  w = World{};
  w.organizer.memos.push_back(Memo(1, 1, "Café ?", "C"));
  // The titles match by the sent form and the texts do not, so this is a conflict. The copy takes
  // its name from the file, not from the memo's title.
  w.folder.files.push_back(SentFile("Work/Café ☕.txt", "X", "Café ?", "X"));
  add("first_sync_sent_title_different_text", w,
      {std::string("write conflict copy Work/Café ☕.sync-conflict-") + kStamp + ".txt from #1",
       "pair #1 with Work/Café ☕.txt", "left alone Work/Café ☕.txt: conflict"});

  // A sync cut off after storing a memo and before recording its pairing.
  w = Synced();
  FileOf(w, "Work/a.txt").hash = "A2";
  // Memo 7 already has the file's new text while the old memo 1 is still listed. The plan deletes
  // memo 1 and pairs memo 7 instead of sending the file again.
  w.organizer.memos.push_back(Memo(7, 1, "a", "A2"));
  add("cut_off_replacement_finished", w, {"delete memo #1", "pair #7 with Work/a.txt"});
  w = Synced();
  EraseMemo(w, {1});
  FileOf(w, "Work/a.txt").hash = "A2";
  w.organizer.memos.push_back(Memo(7, 1, "a", "A2"));
  add("cut_off_resent_memo_finished", w, {"pair #7 with Work/a.txt"});
  w = Synced();
  FileOf(w, "Work/a.txt") = SentFile("Work/a.txt", "A2☕", "a", "A2?");
  w.organizer.memos.push_back(Memo(7, 1, "a", "A2?"));
  add("cut_off_replacement_beyond_windows_1252_finished", w,
      {"delete memo #1", "pair #7 with Work/a.txt"});
  std::vector<std::string> finished;
  // Ten of twenty memos are deleted here without force. Each has its replacement already stored,
  // so these deletions must not count towards the limit.
  w = SyncedMany(20);
  for (RecordId id = 1; id <= 10; ++id) {
    FolderFile& file = w.folder.files[id - 1];
    file.hash += " edited";
    // The reference is used up before the push_back, since its argument is built first. After that
    // the vector may have moved, so it must not be used again in this pass.
    const OrganizerMemo& old = MemoOf(w, id);
    w.organizer.memos.push_back(Memo(id + 100, old.category, old.title, file.hash));
    finished.push_back("delete memo #" + std::to_string(id));
    finished.push_back("pair #" + std::to_string(id + 100) + " with " + file.path);
  }
  add("cut_off_replacements_finished_are_no_mass_deletion", w, finished);

  // A memo some of whose parts are not listed.
  w = Synced();
  // The pairing knows two parts and the organizer lists only 5. From the next line on the memo has
  // to be looked up by 5.
  w.base.pairings[0].recordIds = {1, 5};
  MemoOf(w, 1).recordIds = {5};
  MemoOf(w, 5).partsMissing = true;
  MemoOf(w, 5).hash = "A, part";
  FileOf(w, "Work/a.txt").hash = "A2";
  add("paired_memo_with_parts_missing_file_edited", w,
      {"left alone Work/a.txt: some of its parts are not listed, not read as the whole memo"});
  w = Synced();
  MemoOf(w, 1).partsMissing = true;
  EraseFile(w, "Work/a.txt");
  add("paired_memo_with_parts_missing_file_deleted", w,
      {"left alone Work/a.txt: some of its parts are not listed, not read as the whole memo"});
  w = Synced();
  MemoOf(w, 1).partsMissing = true;
  MemoOf(w, 1).title = "z";
  // A text made of some parts differs from the base, as does the title here, but neither may be
  // read as a change and moved or written to the file.
  MemoOf(w, 1).hash = "A, part";
  add("paired_memo_with_parts_missing_renamed", w,
      {"left alone Work/a.txt: some of its parts are not listed, not read as the whole memo"});
  w = World{};
  // Memo 1 has a file of its name and is reported by that path; memo 2 has none and is reported by
  // its ID.
  w.organizer.memos = {Memo(1, 1, "a", "A, part"), Memo(2, 2, "b", "B, part")};
  w.organizer.memos[0].partsMissing = true;
  w.organizer.memos[1].partsMissing = true;
  w.folder.files.push_back(File("Work/a.txt", "A"));
  add("unpaired_memos_with_parts_missing", w,
      {"left alone Work/a.txt: some of its parts are not listed, not read as the whole memo",
       "left alone #2: some of its parts are not listed, not read as the whole memo"});

  // Conflict copies: one already there with the organizer's text is the copy; past the copies
  // kept, none is written.
  const std::string oldCopy = "Work/a.sync-conflict-20270101-000000.txt";
  w = Synced();
  MemoOf(w, 1).hash = "A2";
  FileOf(w, "Work/a.txt").hash = "A3";
  // The older copy already holds "A2", so the plan records the pairing and writes no second copy
  // of the same text.
  w.folder.files.push_back(File(oldCopy, "A2"));
  add("conflict_copy_already_there", w,
      {"pair #1 with Work/a.txt", "left alone " + oldCopy + ": ignored",
       "left alone Work/a.txt: conflict"});
  std::vector<std::string> ninth;
  w = Synced();
  // The copies hold "A1" to "A8", so the organizer's "A9" matches none of them. The number is one
  // digit of the date in the name, and the expected message below says 8, so a change of the
  // constant needs both looked at.
  for (std::size_t i = 1; i <= ConflictCopiesKept; ++i) {
    const std::string copy = "Work/a.sync-conflict-2027010" + std::to_string(i) + "-000000.txt";
    w.folder.files.push_back(File(copy, "A" + std::to_string(i)));
    w.base.pairings[0].conflictCopy = copy;
    ninth.push_back("left alone " + copy + ": ignored");
  }
  w.base.pairings[0].fileHash = "A3";
  FileOf(w, "Work/a.txt").hash = "A4";
  MemoOf(w, 1).hash = "A9";
  ninth.push_back(
      "left alone Work/a.txt: conflict, no copy written: 8 conflict copies are beside it already "
      "(both sides keep their texts)");
  add("ninth_conflict_writes_no_copy", w, ninth);
  w = World{};
  // The copies for the two files would differ only in case. The first takes the name, and the
  // second conflict is reported without a copy and without a pairing.
  w.organizer.memos = {Memo(1, 1, "A", "X1"), Memo(2, 1, "a", "X2")};
  w.folder.files = {File("Work/A.txt", "Y1"), File("Work/a.txt", "Y2")};
  add("conflict_copy_name_taken_but_for_case", w,
      {std::string("write conflict copy Work/A.sync-conflict-") + kStamp + ".txt from #1",
       "pair #1 with Work/A.txt", "left alone Work/A.txt: conflict",
       "left alone Work/a.txt: conflict, no copy written: another file has the copy's name (both "
       "sides keep their texts)"});
  w = World{};
  w.organizer.memos.push_back(Memo(1, 1, longTitle, "L1"));
  w.folder.files.push_back(File("Work/" + cut1 + ".txt", "L2"));
  // The ending takes 34 bytes: 15 for ".sync-conflict-", 15 for the stamp and 4 for .txt. That
  // leaves 221 of 255, room for 110 characters of two bytes.
  add("conflict_copy_of_a_long_name_cut", w,
      {"write conflict copy Work/" + cut1.substr(0, 2 * 110) + ".sync-conflict-" + kStamp +
           ".txt from #1",
       "pair #1 with Work/" + cut1 + ".txt", "left alone Work/" + cut1 + ".txt: conflict"});
  return rows;
}

class SyncPlanTest : public ::testing::TestWithParam<Row> {};

TEST_P(SyncPlanTest, PlansThenChangesNothingOnTheSecondRun) {
  // A copy, because Apply changes the world and the parameter itself is const.
  Row row = GetParam();
  const SyncPlan plan =
      Reconcile(row.world.base, row.world.organizer, row.world.folder, row.options);
  EXPECT_EQ(Lines(Describe(plan)), row.plan);
  // A refusal must hold back the whole plan, or Apply would carry out part of what was refused.
  EXPECT_TRUE(plan.refusals.empty() || plan.steps.empty());

  Apply(plan, row.world);
  SyncOptions again = row.options;
  // Resync drops and records the pairings again on each run, so with it the second plan would have
  // steps even with both sides equal.
  again.resync = false;
  const SyncPlan second = Reconcile(row.world.base, row.world.organizer, row.world.folder, again);
  // Checks the steps only: refusals and "left alone" lines may well come again on the second run.
  EXPECT_TRUE(second.steps.empty()) << Describe(second);
}

INSTANTIATE_TEST_SUITE_P(Rules, SyncPlanTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& row) { return row.param.name; });

}  // namespace
}  // namespace orlisk::sync
