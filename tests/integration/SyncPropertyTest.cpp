// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The sync in random rounds against organizer-sim over a pseudo-terminal, a fixed seed a test.
// Each round a person edits both sides (files in the folder; memos in the organizer's store while
// it is off, as at the device), the sync is cut off at random (the line going dead after some
// frames, or the process killed after some steps) and run again until one is done. After each
// round:
//   nothing is lost: every text either side held is still on a side or in the archive;
//   a side changes only to carry the other side's change, and what the person wrote stays;
//   a second sync has nothing to do, both sides hold the same memos, and each memo once;
//   a conflict keeps both texts: the file's in the file, the organizer's on it and in the copy.
// A failure names the seed, the round and what the person did in it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "archive/MemoArchive.h"
#include "base/Utf8.h"
#include "link/OrganizerText.h"
#include "sim/SimStore.h"
#include "support/FileBytes.h"
#include "sync/ContentHash.h"
#include "sync/FolderSync.h"
#include "sync/MemoForms.h"
#include "sync/SyncFolder.h"
#include "tests/integration/LinkFixture.h"

namespace orlisk::test {
namespace {

namespace fs = std::filesystem;
using sync::SyncReport;

const std::vector<std::string> CategoryNames = {"Work", "Home", "Trips", "D", "E", "F", "G", "H"};
const std::vector<std::string> Categories = {"--categories", "Work,Home,Trips,D,E,F,G,H"};
// The categories the person uses.
constexpr std::size_t UsedCategories = 3;

// Words the organizer holds as they are, and words it gets transliterated.
const std::vector<std::string> Words = {"tent",        "stove",       "map",          "x",
                                        "caf\u00e9",   "na\u00efve",  "\u20ac12",     "\u0152uvre",
                                        "M\u00fcller", "ma\u00f1ana", "soup\u00e7on", "a\u2013b"};
const std::vector<std::string> ForeignWords = {"\u041f\u0440\u0438\u0432\u0435\u0442", "\u2192",
                                               "\u0141\u00f3d\u017a",
                                               "\u03a9\u03bc\u03ad\u03b3\u03b1"};

constexpr std::string_view ConflictMark = ".sync-conflict-";

bool IsCopy(std::string_view path) {
  return path.find(ConflictMark) != std::string_view::npos;
}

std::string FolderOf(const std::string& path) {
  return path.substr(0, path.find('/'));
}

std::string TitleOfPath(const std::string& path) {
  const std::string name = path.substr(path.find('/') + 1);
  return name.substr(0, name.size() - 4);
}

std::string Organizer8(std::string_view utf8) {
  return EncodeOrganizerText(Utf16FromUtf8(utf8)).bytes;
}

// The same numbers from a seed on every platform (the distributions of the library may differ).
class Dice {
 public:
  explicit Dice(uint64_t seed) : engine_(seed) {}
  std::size_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(engine_() % n); }
  bool Chance(std::size_t percent) { return Below(100) < percent; }
  template <typename T>
  const T& Of(const std::vector<T>& items) {
    return items[Below(items.size())];
  }

 private:
  std::mt19937_64 engine_;
};

using Files = std::map<std::string, std::string>;    // by path, hidden ones apart
using Records = std::map<int32_t, sim::StoredMemo>;  // the live memos by record ID

struct Sides {
  Files files;
  Records records;
};

// What the person did in a round.
struct Edits {
  // Files written, renamed or moved, as they were left: path -> bytes.
  Files written;
  // Memo files written, renamed or moved (both paths), deleted, or whose conflict copy was
  // deleted: the changes the organizer may be given.
  std::set<std::string> fileTouched;
  // Paths a file left: deleted, renamed or moved away; conflict copies deleted.
  std::set<std::string> fileRemoved;
  // Records stored or changed, as they were left.
  Records stored;
  // Records stored, changed or deleted: the changes the folder may be given.
  std::set<int32_t> recordTouched;
  std::vector<std::string> log;
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += "  " + line + "\n";
  }
  return text;
}

enum class Cut { None, Line, Kill };

class SyncPropertyTest : public LinkFixture, public testing::WithParamInterface<uint64_t> {
 protected:
  SyncPropertyTest() : dice_(GetParam()) {}

  void SetUp() override {
    LinkFixture::SetUp();
    if (IsSkipped()) {
      return;
    }
    StartSimulator(Categories);
    OpenArchive();
  }

  fs::path Dir() const { return Folder() / "notes"; }
  fs::path ArchivePath() const { return Folder() / "archive.sqlite"; }

  void OpenArchive() {
    Result<std::unique_ptr<MemoArchive>> archive = MemoArchive::Open(ArchivePath());
    ASSERT_TRUE(archive.Ok()) << archive.Reason();
    archive_ = std::move(archive.Value());
  }

  sync::SyncRequest Request(bool dryRun) {
    sync::SyncRequest request;
    request.folder = Dir();
    request.dryRun = dryRun;
    // A stamp of its own for each sync, so conflicts in turn get copies of their own.
    const int seconds = 12 * 3600 + ++syncs_;
    const auto two = [](int n) { return std::string(1, char('0' + n / 10)) + char('0' + n % 10); };
    request.stamp = "20270104-" + two(seconds / 3600) + two(seconds / 60 % 60) + two(seconds % 60);
    request.now = 1798000000 + syncs_;
    return request;
  }

  SyncReport Sync(bool dryRun = false) {
    const sync::SyncRequest request = Request(dryRun);
    SyncReport report;
    report.outcome = Failure{ErrorKind::Unreachable, "the session did not open"};
    if (link_.sessions.OpenLinkSession(SimPort)) {
      report = sync::FolderSync(link_, *archive_, Folder() / "archive.lock").Run(request);
    }
    link_.sessions.CloseLinkSession();
    return report;
  }

  // A sync over a line that goes dead after frames good frames.
  void SyncOverDyingLine(std::size_t frames) {
    std::vector<std::string> flags = Categories;
    flags.insert(flags.end(), {"--disconnect-after", std::to_string(frames)});
    StartSimulator(flags);
    const SyncReport report = Sync();
    Note("line dead after " + std::to_string(frames) +
         " frames: " + (report.outcome.Ok() ? "the sync was done" : report.outcome.Reason()));
    StartSimulator(Categories);
  }

  // A sync in a child process that kills itself (SIGKILL) the moment its k-th step is done,
  // with a link and an archive connection of its own. This process runs no other thread and
  // holds neither open meanwhile (a database connection must not cross a fork), so the child
  // starts clean.
  void SyncKilledAfter(std::size_t k) {
    sync::SyncRequest request = Request(false);
    const std::string link = LinkPath();
    archive_.reset();
    const pid_t child = ::fork();
    if (child < 0) {
      OpenArchive();
      FAIL() << "fork failed";
    }
    if (child == 0) {
      SerialTops tops(SerialOptions{
          115200, [&link](int port) { return port == SimPort ? link : std::string(); }});
      Journal journal;
      RecordingMessageSink messages(journal);
      ViveZir viveZir(tops.Library(), messages);
      Result<std::unique_ptr<MemoArchive>> archive = MemoArchive::Open(ArchivePath());
      if (!archive || !viveZir.sessions.OpenLinkSession(SimPort)) {
        ::_exit(3);
      }
      std::size_t steps = 0;
      request.stepDone = [&](const std::string&) {
        if (++steps == k) {
          ::raise(SIGKILL);
        }
      };
      const SyncReport report =
          sync::FolderSync(viveZir, *archive.Value(), Folder() / "archive.lock").Run(request);
      ::_exit(report.outcome.Ok() ? 0 : 4);
    }
    int status = 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::waitpid(child, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > limit) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        ADD_FAILURE() << "the killed sync's child did not end";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Note("killed after step " + std::to_string(k) + ": " +
         (WIFSIGNALED(status) ? "killed"
                              : "ended by itself with " + std::to_string(WEXITSTATUS(status))));
    OpenArchive();
  }

  void Note(std::string line) { edits_.log.push_back(std::move(line)); }

  // The store changed while the organizer is off: a person at the device.
  void OnDevice(const sim::StoreState& state) {
    (void)StopSimulator();
    {
      sim::SimStore store(StorePath());
      ASSERT_TRUE(store.Load().Ok());
      ASSERT_TRUE(store.Commit(state).Ok());
    }
    StartSimulator(Categories);
  }

  sim::StoreState Store() {
    sim::SimStore store(StorePath());
    EXPECT_TRUE(store.Load().Ok()) << "store unreadable";
    return store.State();
  }

  Sides Now() {
    Sides sides;
    for (const auto& [id, memo] : Store().memos) {
      sides.records[id] = memo;
    }
    if (!fs::exists(Dir())) {
      return sides;
    }
    for (auto it = fs::recursive_directory_iterator(Dir()); it != fs::end(it); ++it) {
      if (it->path().filename().string().starts_with(".")) {
        if (it->is_directory()) {
          it.disable_recursion_pending();
        }
        continue;
      }
      if (it->is_regular_file()) {
        sides.files[fs::relative(it->path(), Dir()).string()] = ReadWhole(it->path());
      }
    }
    return sides;
  }

  // The pairings the archive holds for the folder, as the last sync left them.
  std::vector<SyncPairing> Pairings() {
    Result<std::unique_ptr<sync::SyncFolder>> folder = sync::SyncFolder::Open(Dir(), false);
    if (!folder) {
      return {};
    }
    Result<std::optional<std::string>> token = folder.Value()->ReadMarker();
    if (!token || !token.Value()) {
      return {};
    }
    Result<std::optional<SyncFolderState>> state = archive_->SyncFolder(*token.Value());
    EXPECT_TRUE(state.Ok()) << state.Reason();
    return state && state.Value() ? state.Value()->pairings : std::vector<SyncPairing>{};
  }

  // Every text both sides hold now, to be found again at the end of each round.
  void Observe() {
    const Sides sides = Now();
    for (const auto& [path, bytes] : sides.files) {
      seenFiles_.emplace(bytes, path);
    }
    for (const auto& [id, memo] : sides.records) {
      seenRecords_.insert({memo.category, memo.title, memo.body});
    }
  }

  std::string Unique() { return std::to_string(++made_); }

  // A text of a few words, now and then a line break; foreign adds words the organizer lacks.
  std::string Text(bool foreign, std::string_view lineEnd) {
    std::string text = "v" + Unique();
    const std::size_t words = 1 + dice_.Below(8);
    for (std::size_t i = 0; i < words; ++i) {
      text += dice_.Chance(20) ? std::string(lineEnd) : std::string(" ");
      text += foreign && dice_.Chance(40) ? dice_.Of(ForeignWords) : dice_.Of(Words);
    }
    if (dice_.Chance(50)) {
      text += lineEnd;
    }
    return text;
  }

  // A text of two or three organizer memos' length.
  std::string LongText() {
    const std::size_t length = 4000 + dice_.Below(5000);
    std::string text = "v" + Unique() + "\n";
    while (text.size() < length) {
      text += "line " + std::to_string(text.size()) + " " + dice_.Of(Words) + "\n";
    }
    return text;
  }

  std::string FileText() {
    if (dice_.Chance(10)) {
      return LongText();
    }
    return Text(dice_.Chance(25), dice_.Chance(50) ? "\n" : "\r\n");
  }

  std::string Title(bool foreign) {
    return "M" + Unique() + " " + (foreign ? dice_.Of(ForeignWords) : dice_.Of(Words));
  }

  // The first memos on both sides, and the first sync.
  void Begin() {
    sim::StoreState state = Store();
    for (int i = 0; i < 4; ++i) {
      NewRecord(state, dice_.Below(UsedCategories), Organizer8(Title(false)),
                Organizer8(Text(false, "\r\n")));
    }
    OnDevice(state);
    for (int i = 0; i < 3; ++i) {
      WriteWhole(Dir() / CategoryNames[dice_.Below(UsedCategories)] / (Title(i == 0) + ".txt"),
                 i == 1 ? LongText() : FileText());
    }
  }

  static int32_t NewRecord(sim::StoreState& state, std::size_t category, std::string title8,
                           std::string body8) {
    const int32_t id = state.nextRecordId++;
    state.grants[id] = static_cast<int32_t>(body8.size()) + RecordOverhead;
    state.memos[id] =
        sim::StoredMemo{static_cast<uint8_t>(category), 0, std::move(title8), std::move(body8)};
    return id;
  }

  static void DeleteRecord(sim::StoreState& state, int32_t id) {
    state.memos.erase(id);
    state.grants.erase(id);
    state.tombstones.push_back(id);
    if (state.tombstones.size() > sim::TombstoneCapacity) {
      state.tombstones.pop_front();
    }
  }

  // The person's edits of a round, made on both sides: a few of them, or none.
  void Edit(const Sides& before, const std::vector<SyncPairing>& pairings) {
    sim::StoreState state = Store();
    const std::size_t count = dice_.Below(5);
    std::size_t filesDeleted = 0;
    std::size_t memosDeleted = 0;
    const bool mayDelete = pairings.size() >= 5;
    std::set<std::size_t> fileDone;
    std::set<std::size_t> memoDone;
    const auto pick = [&](bool file, bool memo, bool singlePart) -> std::optional<std::size_t> {
      std::vector<std::size_t> free;
      for (std::size_t i = 0; i < pairings.size(); ++i) {
        const SyncPairing& p = pairings[i];
        const bool fileFree = !fileDone.contains(i) && before.files.contains(p.path);
        const bool memoFree = !memoDone.contains(i) && (!singlePart || p.recordIds.size() == 1) &&
                              std::ranges::all_of(p.recordIds, [&](uint32_t id) {
                                return state.memos.contains(static_cast<int32_t>(id));
                              });
        if ((!file || fileFree) && (!memo || memoFree)) {
          free.push_back(i);
        }
      }
      if (free.empty()) {
        return std::nullopt;
      }
      const std::size_t i = dice_.Of(free);
      if (file) {
        fileDone.insert(i);
      }
      if (memo) {
        memoDone.insert(i);
      }
      return i;
    };
    const auto write = [&](const std::string& path, const std::string& bytes) {
      WriteWhole(Dir() / path, bytes);
      edits_.written[path] = bytes;
      edits_.fileTouched.insert(path);
    };
    const auto store = [&](int32_t id) {
      edits_.stored[id] = state.memos.at(id);
      edits_.recordTouched.insert(id);
    };
    const auto body8 = [&] { return Organizer8(Text(false, "\r\n")); };
    // A memo in parts is edited at one part, in place, as the device does it.
    const auto editMemo = [&](const SyncPairing& p) {
      const auto id = static_cast<int32_t>(p.recordIds[dice_.Below(p.recordIds.size())]);
      std::string& body = state.memos.at(id).body;
      if (p.recordIds.size() == 1) {
        body = body8();
      } else {
        body.replace(dice_.Below(body.size()), 1, "EDIT" + Unique());
        body.resize(std::min(body.size(), memo_record::BodyCapacity));
      }
      store(id);
      return id;
    };
    for (std::size_t n = 0; n < count; ++n) {
      switch (dice_.Below(13)) {
        case 0: {
          const std::string path =
              CategoryNames[dice_.Below(UsedCategories)] + "/" + Title(dice_.Chance(25)) + ".txt";
          write(path, FileText());
          Note("new file " + path);
          break;
        }
        case 1:
        case 2:
          if (const auto i = pick(true, false, false)) {
            write(pairings[*i].path, FileText());
            Note("edited file " + pairings[*i].path);
          }
          break;
        case 3:
        case 4:
          if (const auto i = pick(true, false, false)) {
            const std::string& from = pairings[*i].path;
            const bool move = dice_.Chance(50);
            std::string to;
            if (move) {
              const std::string folder = FolderOf(from);
              std::string other = folder;
              while (other == folder) {
                other = CategoryNames[dice_.Below(UsedCategories)];
              }
              to = other + from.substr(from.find('/'));
            } else {
              to = FolderOf(from) + "/" + Title(dice_.Chance(25)) + ".txt";
            }
            fs::create_directories((Dir() / to).parent_path());
            fs::rename(Dir() / from, Dir() / to);
            edits_.written[to] = before.files.at(from);
            edits_.fileTouched.insert({from, to});
            edits_.fileRemoved.insert(from);
            Note((move ? "moved file " : "renamed file ") + from + " to " + to);
          }
          break;
        case 5:
          if (mayDelete && filesDeleted < 2) {
            if (const auto i = pick(true, false, false)) {
              ++filesDeleted;
              fs::remove(Dir() / pairings[*i].path);
              edits_.fileTouched.insert(pairings[*i].path);
              edits_.fileRemoved.insert(pairings[*i].path);
              Note("deleted file " + pairings[*i].path);
            }
          }
          break;
        case 6: {
          std::vector<std::string> copies;
          for (const auto& [path, bytes] : before.files) {
            if (IsCopy(path) && !edits_.fileRemoved.contains(path)) {
              copies.push_back(path);
            }
          }
          if (copies.empty()) {
            break;
          }
          const std::string copy = dice_.Of(copies);
          fs::remove(Dir() / copy);
          edits_.fileRemoved.insert(copy);
          for (const SyncPairing& p : pairings) {
            if (p.conflictCopy == copy) {
              edits_.fileTouched.insert(p.path);
            }
          }
          Note("deleted conflict copy " + copy);
          break;
        }
        case 7: {
          const int32_t id =
              NewRecord(state, dice_.Below(UsedCategories), Organizer8(Title(false)), body8());
          store(id);
          Note("new memo #" + std::to_string(id));
          break;
        }
        case 8:
        case 9:
          if (const auto i = pick(false, true, false)) {
            const int32_t id = editMemo(pairings[*i]);
            Note("edited memo #" + std::to_string(id) + " of " + pairings[*i].path);
          }
          break;
        case 10:
          if (const auto i = pick(false, true, true)) {
            const auto id = static_cast<int32_t>(pairings[*i].recordIds.front());
            sim::StoredMemo& memo = state.memos.at(id);
            if (dice_.Chance(50)) {
              memo.title = Organizer8(Title(false));
              Note("renamed memo #" + std::to_string(id) + " of " + pairings[*i].path);
            } else {
              memo.category = static_cast<uint8_t>((memo.category + 1 + dice_.Below(2)) % 3);
              Note("moved memo #" + std::to_string(id) + " of " + pairings[*i].path);
            }
            store(id);
          }
          break;
        case 11:
          if (mayDelete && memosDeleted < 2) {
            if (const auto i = pick(false, true, false)) {
              ++memosDeleted;
              for (const uint32_t id : pairings[*i].recordIds) {
                DeleteRecord(state, static_cast<int32_t>(id));
                edits_.recordTouched.insert(static_cast<int32_t>(id));
              }
              Note("deleted memo of " + pairings[*i].path);
            }
          }
          break;
        case 12:
          // Both sides of one memo: the same text on both, or a conflict.
          if (const auto i = pick(true, true, true)) {
            const SyncPairing& p = pairings[*i];
            const auto id = static_cast<int32_t>(p.recordIds.front());
            if (dice_.Chance(40)) {
              const std::string text = Text(false, "\r\n");
              write(p.path, text);
              state.memos.at(id).body = Organizer8(text);
              store(id);
              Note("the same edit of " + p.path + " and #" + std::to_string(id));
            } else {
              write(p.path, FileText());
              editMemo(p);
              Note("conflicting edits of " + p.path + " and #" + std::to_string(id));
            }
          }
          break;
      }
    }
    if (!edits_.stored.empty() || !edits_.recordTouched.empty()) {
      OnDevice(state);
    }
    if (edits_.log.empty()) {
      Note("nothing edited");
    }
  }

  // The round's syncs: one cut off at random (the line dead after some frames, seconds of
  // waiting for it; or the process killed after some steps), now and then a second one killed,
  // then synced until one is done.
  void SyncRound() {
    for (int cuts = 0; cuts < 2; ++cuts) {
      const std::size_t roll = dice_.Below(100);
      const Cut cut = cuts == 0 && roll < 15           ? Cut::Line
                      : roll < (cuts == 0 ? 60U : 35U) ? Cut::Kill
                                                       : Cut::None;
      if (cut == Cut::None) {
        break;
      }
      const SyncReport planned = Sync(true);
      std::size_t steps = 0;
      for (const sync::SyncStep& step : planned.plan.steps) {
        if (step.kind != sync::StepKind::RecordPairing &&
            step.kind != sync::StepKind::DropPairing) {
          ++steps;
        }
      }
      if (steps == 0) {
        break;
      }
      if (cut == Cut::Line) {
        // Past the download, which a line dead there leaves with nothing written, into the writes.
        SyncOverDyingLine(Store().memos.size() + 4 + dice_.Below(6 * steps + 2));
      } else {
        SyncKilledAfter(1 + dice_.Below(steps));
      }
      Observe();
    }
    for (int attempt = 0;; ++attempt) {
      const SyncReport report = Sync();
      Observe();
      Note("synced:\n" + sync::Describe(report.plan));
      if (report.outcome.Ok()) {
        break;
      }
      Note("sync failed: " + report.outcome.Reason());
      ASSERT_LT(attempt, 3) << "no sync got done, seed " << GetParam() << ":\n"
                            << Joined(edits_.log);
    }
  }

  // (3) A second sync has nothing to do; both sides hold the same memos, each once.
  void CheckOneSetOfMemos(const Sides& now, const std::vector<SyncPairing>& pairings,
                          const SyncReport& second) {
    ASSERT_TRUE(second.outcome.Ok()) << second.outcome.Reason();
    EXPECT_TRUE(second.plan.steps.empty() && second.plan.refusals.empty())
        << "a second sync planned work:\n"
        << sync::Describe(second.plan);
    // Memo files in open conflicts (the organizer left alone, the file as the person has it),
    // and those of them with as many copies beside them as are kept.
    std::set<std::string> open;
    std::set<std::string> full;
    for (const sync::LeftAlone& item : second.plan.leftAlone) {
      const bool copy = item.reason == sync::LeftAloneReason::Ignored && IsCopy(item.path);
      EXPECT_TRUE(copy || item.reason == sync::LeftAloneReason::ConflictPending ||
                  item.reason == sync::LeftAloneReason::ConflictCopiesFull)
          << "a second sync left alone what a sync should have done:\n"
          << sync::Describe(second.plan);
      if (item.reason == sync::LeftAloneReason::ConflictCopiesFull) {
        full.insert(item.path);
      }
      if (!copy) {
        open.insert(item.path);
      }
    }
    std::map<std::string, std::size_t> paths;
    std::map<int32_t, std::size_t> records;
    for (const SyncPairing& p : pairings) {
      ++paths[p.path];
      for (const uint32_t id : p.recordIds) {
        ++records[static_cast<int32_t>(id)];
      }
    }
    for (const auto& [path, bytes] : now.files) {
      if (!IsCopy(path)) {
        EXPECT_TRUE(paths[path] == 1 || (paths[path] == 0 && open.contains(path)))
            << "file " << path << " is not paired once";
        EXPECT_EQ(path.find(" ("), std::string::npos) << "a memo is twice in the folder: " << path;
      }
    }
    std::map<std::string, std::size_t> titles;
    for (const auto& [id, memo] : now.records) {
      EXPECT_EQ(records[id], 1U) << "memo #" << id << " \"" << memo.title
                                 << "\" is not paired once";
      EXPECT_EQ(++titles[memo.title], 1U) << "a memo is twice on the organizer: " << memo.title;
    }
    for (const SyncPairing& p : pairings) {
      SCOPED_TRACE("the memo of " + p.path);
      const bool conflict = !p.conflictCopy.empty() && now.files.contains(p.conflictCopy);
      const auto file = now.files.find(p.path);
      ASSERT_TRUE(file != now.files.end() || conflict) << "paired file missing";
      std::string body8;
      std::set<std::string> folders;
      for (const uint32_t id : p.recordIds) {
        const auto record = now.records.find(static_cast<int32_t>(id));
        ASSERT_NE(record, now.records.end()) << "paired memo #" << id << " missing";
        folders.insert(CategoryNames.at(record->second.category));
        body8 += record->second.body;
      }
      const std::string text = sync::FileBytesOf(body8);
      if (conflict) {
        // (4) An open conflict: the organizer keeps its text, and so does its copy.
        if (!full.contains(p.path)) {
          EXPECT_EQ(now.files.at(p.conflictCopy), text)
              << "the conflict copy " << p.conflictCopy << " lacks the organizer's text";
        }
        continue;
      }
      EXPECT_EQ(folders, std::set<std::string>{FolderOf(p.path)}) << "in another category";
      const sync::SentMemo sent = sync::SentForm(TitleOfPath(p.path), file->second);
      if (sent.changedCharacters == 0) {
        EXPECT_EQ(text, file->second) << "the two sides differ";
      }
      EXPECT_EQ(body8, sent.body8) << "the organizer does not hold the file's text";
      // Parts the device edited may be cut where the upload would not: their titles are the
      // upload's all the same.
      for (std::size_t i = 0; i < sent.parts && p.recordIds.size() == sent.parts; ++i) {
        const std::string number = sent.parts == 1 ? "" : sync::PartNumber(i + 1, sent.parts);
        EXPECT_EQ(now.records.at(static_cast<int32_t>(p.recordIds[i])).title, sent.title8 + number);
      }
    }
  }

  // (1) Every text either side held is on a side now or in the archive.
  void CheckNothingLost(const Sides& now) {
    std::set<std::string> files;
    for (const auto& [path, bytes] : now.files) {
      files.insert(bytes);
    }
    for (const auto& [id, memo] : now.records) {
      files.insert(sync::FileBytesOf(memo.body));
    }
    for (const auto& [bytes, path] : seenFiles_) {
      if (files.contains(bytes)) {
        continue;
      }
      Result<std::optional<std::string>> kept = archive_->KeptFileVersion(sync::HashOf(bytes));
      ASSERT_TRUE(kept.Ok()) << kept.Reason();
      EXPECT_TRUE(kept.Value() && *kept.Value() == bytes)
          << "a text once in " << path << " is lost: " << bytes.substr(0, 60);
    }
    std::set<std::tuple<uint8_t, std::string, std::string>> held;
    for (const auto& [id, memo] : now.records) {
      held.insert({memo.category, memo.title, memo.body});
    }
    for (const auto& record : seenRecords_) {
      if (held.contains(record)) {
        continue;
      }
      const auto& [category, title, body] = record;
      Result<std::optional<int64_t>> found = archive_->Find(category, title, body);
      ASSERT_TRUE(found.Ok()) << found.Reason();
      EXPECT_TRUE(found.Value().has_value())
          << "the organizer's memo \"" << title << "\" is lost: " << body.substr(0, 60);
    }
  }

  // The pairing of path, or of record ID id, among pairings.
  static const SyncPairing* PairingAt(const std::vector<SyncPairing>& pairings,
                                      const std::string& path) {
    const auto found = std::ranges::find_if(
        pairings, [&](const SyncPairing& p) { return p.path == path || p.conflictCopy == path; });
    return found == pairings.end() ? nullptr : &*found;
  }
  static const SyncPairing* PairingOf(const std::vector<SyncPairing>& pairings, int32_t id) {
    const auto found = std::ranges::find_if(pairings, [&](const SyncPairing& p) {
      return std::ranges::find(p.recordIds, static_cast<uint32_t>(id)) != p.recordIds.end();
    });
    return found == pairings.end() ? nullptr : &*found;
  }

  // (2) The sync changed a side only to carry the person's change of the other side, and kept
  // what the person wrote.
  void CheckOnlyChangesCarried(const Sides& before, const std::vector<SyncPairing>& pairedBefore,
                               const Sides& after, const std::vector<SyncPairing>& pairedAfter) {
    const Edits& edits = edits_;
    // What the person wrote stays where it was written; but when the other side came to hold the
    // same text, a name the other side had first may follow: the file moved, the memo replaced.
    std::set<std::string> files;
    for (const auto& [path, bytes] : after.files) {
      files.insert(bytes);
    }
    std::set<std::string> bodies;
    for (const auto& [id, memo] : after.records) {
      bodies.insert(memo.body);
    }
    for (const auto& [path, bytes] : edits.written) {
      const auto file = after.files.find(path);
      EXPECT_TRUE((file != after.files.end() && file->second == bytes) ||
                  (file == after.files.end() && files.contains(bytes)))
          << "the file " << path << " the person wrote was changed";
    }
    for (const auto& [id, memo] : edits.stored) {
      const auto record = after.records.find(id);
      EXPECT_TRUE((record != after.records.end() && record->second == memo) ||
                  (record == after.records.end() && bodies.contains(memo.body)))
          << "the memo #" << id << " the person stored on the device was changed";
    }
    // A record changed, gone or new: what its memo's file did asks for it, this round or in a
    // conflict left open (the file's text the organizer never had).
    // The file of a conflict may have moved meanwhile, and is paired by its old path.
    std::set<std::string> unsent;
    std::set<std::string> paired;
    for (const SyncPairing& p : pairedBefore) {
      paired.insert(p.path);
      if (!p.conflictCopy.empty()) {
        unsent.insert(p.path);
      }
    }
    for (const auto& [path, bytes] : before.files) {
      if (!IsCopy(path) && !paired.contains(path)) {
        unsent.insert(path);
      }
    }
    const auto fileTouched = [&](const SyncPairing* p) {
      return p != nullptr && (edits.fileTouched.contains(p->path) || unsent.contains(p->path));
    };
    const auto recordTouched = [&](const SyncPairing* p) {
      return p != nullptr && std::ranges::any_of(p->recordIds, [&](uint32_t id) {
               return edits.recordTouched.contains(static_cast<int32_t>(id));
             });
    };
    for (const auto& [id, memo] : before.records) {
      const auto now = after.records.find(id);
      if (edits.recordTouched.contains(id)) {
        continue;
      }
      if (now == after.records.end()) {
        EXPECT_TRUE(fileTouched(PairingOf(pairedBefore, id)))
            << "memo #" << id << " \"" << memo.title << "\" deleted for no change of its file";
      } else {
        EXPECT_EQ(now->second, memo) << "memo #" << id << " changed in place";
      }
    }
    for (const auto& [id, memo] : after.records) {
      if (!before.records.contains(id) && !edits.recordTouched.contains(id)) {
        EXPECT_TRUE(fileTouched(PairingOf(pairedAfter, id)))
            << "memo #" << id << " \"" << memo.title << "\" stored for no change of its file";
      }
    }
    // A file changed, gone or new: what its memo on the organizer did asks for it.
    for (const auto& [path, bytes] : before.files) {
      if (edits.written.contains(path) || edits.fileRemoved.contains(path)) {
        continue;
      }
      const auto now = after.files.find(path);
      if (now == after.files.end()) {
        EXPECT_FALSE(IsCopy(path)) << "the conflict copy " << path << " was deleted";
        EXPECT_TRUE(recordTouched(PairingAt(pairedBefore, path)))
            << "file " << path << " deleted for no change of its memo";
      } else if (now->second != bytes) {
        EXPECT_FALSE(IsCopy(path)) << "the conflict copy " << path << " was changed";
        EXPECT_TRUE(recordTouched(PairingAt(pairedAfter, path)))
            << "file " << path << " changed for no change of its memo";
      }
    }
    for (const auto& [path, bytes] : after.files) {
      if (!before.files.contains(path) && !edits.written.contains(path)) {
        EXPECT_TRUE(recordTouched(PairingAt(pairedAfter, path)))
            << "file " << path << " written for no change of its memo";
        // A conflict needs a change on both sides; a sync cut off makes none.
        EXPECT_TRUE(!IsCopy(path) || fileTouched(PairingAt(pairedAfter, path)))
            << "a false conflict: " << path << " written for no change of its file";
      }
    }
  }

  Dice dice_;
  std::unique_ptr<MemoArchive> archive_;
  int syncs_ = 0;
  std::size_t made_ = 0;
  Edits edits_;
  // Every file text seen (with a path it had), and every record's category, title and body.
  std::map<std::string, std::string> seenFiles_;
  std::set<std::tuple<uint8_t, std::string, std::string>> seenRecords_;
};

constexpr std::size_t Rounds = 15;

TEST_P(SyncPropertyTest, RandomEditsAndCutOffSyncsLoseNothingAndEndAsOneSetOfMemos) {
  Begin();
  Observe();
  SyncRound();
  ASSERT_FALSE(HasFatalFailure());
  for (std::size_t round = 0; round <= Rounds; ++round) {
    const Sides before = Now();
    const std::vector<SyncPairing> pairedBefore = Pairings();
    if (round > 0) {
      edits_ = {};
      Edit(before, pairedBefore);
      Observe();
      SyncRound();
    }
    SCOPED_TRACE("seed " + std::to_string(GetParam()) + ", round " + std::to_string(round) + ":\n" +
                 Joined(edits_.log));
    ASSERT_FALSE(HasFatalFailure());
    const SyncReport second = Sync();
    const Sides after = Now();
    const std::vector<SyncPairing> pairedAfter = Pairings();
    CheckOneSetOfMemos(after, pairedAfter, second);
    CheckNothingLost(after);
    if (round > 0) {
      CheckOnlyChangesCarried(before, pairedBefore, after, pairedAfter);
    }
    if (HasFailure()) {
      return;  // the rounds after a failure tell nothing more
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SyncPropertyTest, testing::Values(1, 2, 3, 4, 5, 6, 7, 8),
                         [](const testing::TestParamInfo<uint64_t>& seed) {
                           return "Seed" + std::to_string(seed.param);
                         });

}  // namespace
}  // namespace orlisk::test
