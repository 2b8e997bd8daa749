// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// orlisk's subcommands as a script runs them: the real orlisk binary, with no display, against
// the real organizer-sim over a pseudo-terminal. What they print is checked against what the
// simulator holds, read back by its own --list and through the link.

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "archive/MemoArchive.h"
#include "base/Cp1252.h"
#include "base/Version.h"
#include "cli/Cli.h"
#include "cli/CliText.h"
#include "cli/Invocation.h"
#include "cli/JsonKeys.h"
#include "link/Organizer.h"
#include "link/wire/WireProtocol.h"
#include "sim/SimStore.h"
#include "sim/harness/SimulatorProcess.h"
#include "support/FileBytes.h"
#include "tests/integration/LinkFixture.h"

namespace orlisk::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto RunLimit = 60s;
constexpr std::string_view Password = "s3cr\xE9t";  // the simulator's, as organizer bytes

// How the run's standard streams are set up, and what the test does while it runs.
struct Streams {
  bool errOnTerminal = false;  // standard error a pseudo-terminal, as when a person watches
  bool outClosed = false;      // standard output closed, as `>&-` leaves it
  std::string inPath;          // standard input from this file instead of the input given
  bool inOnTerminal = false;   // standard input a pseudo-terminal, typed the input and Ctrl-D
  std::function<void(pid_t)> whileRunning;  // called again and again until orlisk ends
};

Streams OnTerminal() {
  Streams streams;
  streams.errOnTerminal = true;
  return streams;
}

Streams OutClosed() {
  Streams streams;
  streams.outClosed = true;
  return streams;
}

Streams TypedIn() {
  Streams streams;
  streams.inOnTerminal = true;
  return streams;
}

Streams InputFrom(std::string path) {
  Streams streams;
  streams.inPath = std::move(path);
  return streams;
}

struct Ran {
  int status = -1;
  int signal = 0;  // the signal that ended it, if one did
  std::string out;
  std::string err;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// A Word fixture's main text as the composer's import makes it: paragraph marks as CR LF,
// in organizer bytes.
std::string WordBody(const char* expectedFile) {
  std::string text = ReadWhole(fs::path(ORLISK_IMPORT_DATA) / expectedFile);
  std::string body;
  for (char c : text) {
    body += c;
    if (c == '\r') {
      body += '\n';
    }
  }
  return EncodeCp1252(cli::FromUtf8(body));
}

class OrliskCommandTest : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    if (IsSkipped()) {
      return;
    }
    fs::create_directories(Folder() / "config");
    // COM1 opens the simulator's link, as `orlisk --set-port 1` leaves the settings.
    ASSERT_EQ(Run({"--set-port", "1", LinkPath()}).status, 0);
  }

  // Runs orlisk with args, input as its standard input, in this test's settings folder and
  // with no display; env adds or (with an empty value) removes variables.
  Ran Run(const std::vector<std::string>& args, std::string_view input = {},
          const std::map<std::string, std::string>& env = {}, const Streams& streams = {}) {
    const bool errOnTerminal = streams.errOnTerminal;
    const fs::path in = Folder() / "run.in";
    const fs::path out = Folder() / ("run" + std::to_string(++runs_) + ".out");
    const fs::path err = Folder() / ("run" + std::to_string(runs_) + ".err");
    WriteWhole(in, input);
    std::map<std::string, std::string> variables;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      variables[entry.substr(0, entry.find('='))] = entry.substr(entry.find('=') + 1);
    }
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "ORLISK_PASSWORD_FILE"}) {
      variables.erase(name);
    }
    variables["XDG_CONFIG_HOME"] = (Folder() / "config").string();
    variables["XDG_DATA_HOME"] = (Folder() / "data").string();  // the archive
    for (const auto& [name, value] : env) {
      if (value.empty()) {
        variables.erase(name);
      } else {
        variables[name] = value;
      }
    }
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables) {
      entries.push_back(name + "=" + value);
    }
    std::vector<char*> envp = sim::SpawnWords(entries);
    std::vector<std::string> words = {program_};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv = sim::SpawnWords(words);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int typist = -1;
    int keyboard = -1;
    if (streams.inOnTerminal) {
      // The input as typed into a terminal (no echo), then Ctrl-D at the start of a line.
      EXPECT_EQ(::openpty(&typist, &keyboard, nullptr, nullptr, nullptr), 0);
      termios mode{};
      ::tcgetattr(keyboard, &mode);
      mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      ::tcsetattr(keyboard, TCSANOW, &mode);
      const std::string typed = std::string(input) + "\n\x04";
      EXPECT_EQ(::write(typist, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
      posix_spawn_file_actions_adddup2(&actions, keyboard, 0);
    } else {
      posix_spawn_file_actions_addopen(
          &actions, 0, streams.inPath.empty() ? in.c_str() : streams.inPath.c_str(), O_RDONLY, 0);
    }
    if (streams.outClosed) {
      posix_spawn_file_actions_addclose(&actions, 1);
    } else if (!outTo_.empty()) {
      posix_spawn_file_actions_addopen(&actions, 1, outTo_.c_str(), O_WRONLY, 0);
    } else {
      posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0600);
    }
    int master = -1;
    int slave = -1;
    if (errOnTerminal) {
      EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
      ::fcntl(master, F_SETFL, O_NONBLOCK);
      posix_spawn_file_actions_adddup2(&actions, slave, 2);
    } else {
      posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0600);
    }
    std::string terminal;
    auto drain = [&] {
      char buffer[4096];
      for (ssize_t got; master >= 0 && (got = ::read(master, buffer, sizeof buffer)) > 0;) {
        terminal.append(buffer, static_cast<std::size_t>(got));
      }
    };
    pid_t pid = -1;
    Ran ran;
    if (::posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
      const auto deadline = std::chrono::steady_clock::now() + RunLimit;
      int status = 0;
      while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          ::kill(pid, SIGKILL);
          ::waitpid(pid, &status, 0);
          ADD_FAILURE() << "orlisk did not end within the limit";
          break;
        }
        drain();  // a full terminal would hold the child up
        if (streams.whileRunning) {
          streams.whileRunning(pid);
        }
        std::this_thread::sleep_for(2ms);
      }
      ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      ran.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    if (streams.inOnTerminal) {
      ::close(typist);
      ::close(keyboard);
    }
    ran.out = streams.outClosed ? std::string() : ReadWhole(out);
    if (errOnTerminal) {
      drain();
      ::close(master);
      ::close(slave);
      ran.err = terminal;
    } else {
      ran.err = ReadWhole(err);
    }
    return ran;
  }

  // Memos stored through the link itself, each one part; their record IDs.
  std::vector<int32_t> Store(const std::vector<std::pair<std::string, std::string>>& memos,
                             int16_t category = 2) {
    std::vector<int32_t> ids;
    EXPECT_TRUE(link_.sessions.OpenLinkSession(SimPort));
    for (const auto& [title, body] : memos) {
      EXPECT_TRUE(link_.upload.SendMemo(title, body, category).Ok());
      ids.push_back(link_.upload.StoredParts().at(0).recordId);
    }
    link_.sessions.CloseLinkSession();
    return ids;
  }

  // Title and body of a stored memo, read through the link.
  std::pair<std::string, std::string> Stored(int32_t id) {
    EXPECT_TRUE(link_.sessions.OpenLinkSession(SimPort));
    const std::optional<MemoRecord> record = ReadMemo(id);
    link_.sessions.CloseLinkSession();
    EXPECT_TRUE(record.has_value()) << "memo " << id;
    return record ? std::pair{TitleOf(*record), BodyOf(*record)}
                  : std::pair<std::string, std::string>{};
  }

  // The archive the subcommands use, opened here as well.
  std::unique_ptr<MemoArchive> OpenArchive() {
    Result<std::unique_ptr<MemoArchive>> archive =
        MemoArchive::Open(Folder() / "data" / "Orlisk" / "archive.sqlite");
    EXPECT_TRUE(archive.Ok()) << archive.Reason();
    return archive ? std::move(archive.Value()) : nullptr;
  }

  Ran InterruptedSend(const std::vector<std::string>& options, bool& signalled);

  int runs_ = 0;
  fs::path outTo_;  // standard output of the next runs, when not a file of their own
  std::string program_ = ORLISK_PATH;  // what the next runs run
};

// ---- the archive: backup, archive, export, import, restore

// A cron job's backup, then dead batteries: the archive lists and finds the memos, restores
// each once (twice run), and survives an export and an import into an empty archive.
TEST_F(OrliskCommandTest, BackupArchiveRestoreExportImport) {
  StartSimulator();
  Store({{"Trip", "Lyon by train"}, {"Caf\xE9", "cr\xE8me"}});
  Ran ran = Run({"backup"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "2 memos archived, 2 new, 0 gone\n");
  ran = Run({"archive", "creme"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  ASSERT_EQ(Lines(ran.out).size(), 1U);
  EXPECT_TRUE(ran.out.starts_with("2\tPersonal\tCaf\xC3\xA9\t")) << ran.out;
  EXPECT_TRUE(ran.out.ends_with("\ton\n")) << ran.out;
  ran = Run({"archive", "--json", "lyon"});
  EXPECT_NE(ran.out.find("\"body\":\"Lyon by train\""), std::string::npos) << ran.out;

  (void)StopSimulator();
  fs::remove(StorePath());
  StartSimulator();
  ran = Run({"restore", "--all"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "2 memos restored, 0 on the organizer already\n");
  ran = Run({"restore", "1", "2"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "0 memos restored, 2 on the organizer already\n");
  EXPECT_EQ(ListedMemos().size(), 2U);

  ASSERT_EQ(Run({"export", (Folder() / "out").string()}).status, 0);
  const std::map<std::string, std::string> other = {
      {"XDG_DATA_HOME", (Folder() / "other").string()}};
  ran = Run({"import", (Folder() / "out").string()}, {}, other);
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "2 imported, 0 already there, 0 merged\n");
  EXPECT_EQ(Run({"archive"}, {}, other).out, Run({"archive"}).out);
  ran = Run({"import", (Folder() / "out").string()}, {}, other);
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "0 imported, 2 already there, 0 merged\n");
}

// ---- sync

// The memos on the organizer, "title|body" (8-bit), as often as they are there.
std::multiset<std::string> HeldMemos(const std::string& store) {
  sim::SimStore held(store);
  std::multiset<std::string> memos;
  if (!held.Load().Ok()) {
    ADD_FAILURE() << "store unreadable";
    return memos;
  }
  for (const auto& [id, memo] : held.State().memos) {
    memos.insert(memo.title + "|" + memo.body);
  }
  return memos;
}

// A memo edited on the device while the organizer is off.
void EditOnDevice(const std::string& store, const std::string& title, const std::string& body) {
  sim::SimStore held(store);
  ASSERT_TRUE(held.Load().Ok());
  sim::StoreState state = held.State();
  for (auto& [id, memo] : state.memos) {
    if (memo.title == title) {
      memo.body = body;
    }
  }
  ASSERT_TRUE(held.Commit(std::move(state)).Ok());
}

TEST_F(OrliskCommandTest, SyncSaysWhatItDidAndItsStatusWhatIsLeft) {
  StartSimulator();
  Store({{"Trip", "tent"}});
  const fs::path notes = Folder() / "notes";
  WriteWhole((fs::create_directories(notes / "Business"), notes / "Business" / "Plan.txt"),
             "Ship it");
  Ran ran = Run({"sync", "--dry-run", notes.string()});
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(Lines(ran.out),
            (std::vector<std::string>{"write new file Personal/Trip.txt from #1",
                                      "pair #1 with Personal/Trip.txt",
                                      "send new memo Business/Plan.txt (category 1, \"Plan\")",
                                      "pair (new) with Business/Plan.txt"}));
  EXPECT_FALSE(fs::exists(notes / ".orlisk-sync"));
  EXPECT_EQ(HeldMemos(StorePath()).size(), 1U);

  ran = Run({"sync", notes.string()});
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "wrote Personal/Trip.txt\nsent Business/Plan.txt\n");
  ran = Run({"sync", notes.string()});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "nothing to sync\n");

  // Edited on both sides: the file keeps its text, the organizer's goes beside it.
  WriteWhole(notes / "Personal" / "Trip.txt", "tent (file)");
  (void)StopSimulator();
  EditOnDevice(StorePath(), "Trip", "tent (organizer)");
  StartSimulator();
  ran = Run({"sync", notes.string()});
  EXPECT_EQ(ran.status, cli::ExitConflict) << ran.err;
  ASSERT_EQ(Lines(ran.out).size(), 2U) << ran.out;
  EXPECT_TRUE(Lines(ran.out)[0].starts_with(
      "conflict: Personal/Trip.txt kept, the organizer's text in Personal/Trip.sync-conflict-"))
      << ran.out;
  EXPECT_EQ(Lines(ran.out)[1], "left alone Personal/Trip.txt: conflict");
  EXPECT_EQ(ran.err,
            "orlisk: sync: 1 memo is left as conflicts: each file kept its text, the organizer's "
            "is in the file beside it; delete that copy and sync again to send the file's\n");
  EXPECT_EQ(FolderFiles(notes).size(), 3U);

  // Another sync holds the folder.
  const int lock = ::open((notes / ".orlisk-sync.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  ran = Run({"sync", notes.string()});
  ::close(lock);
  EXPECT_EQ(ran.status, cli::ExitFolder) << ran.err;
  EXPECT_NE(ran.err.find("another sync is using the folder"), std::string::npos) << ran.err;

  // A folder without its marker is not the folder synced before.
  fs::remove(notes / ".orlisk-sync");
  ran = Run({"sync", notes.string()});
  EXPECT_EQ(ran.status, cli::ExitGuarded) << ran.err;
  EXPECT_NE(ran.err.find("--resync"), std::string::npos) << ran.err;
  EXPECT_EQ(ran.out, "");
}

// A sync killed (SIGKILL) after each of its steps in turn, then run again: the sides end as one
// uninterrupted sync leaves them, with no memo stored twice and nothing left to do.
TEST_F(OrliskCommandTest, ASyncKilledAtAnyStepIsFinishedByTheNext) {
  const fs::path notes = Folder() / "notes";
  const auto world = [&] {
    (void)StopSimulator();
    fs::remove(StorePath());
    fs::remove_all(notes);
    fs::remove_all(Folder() / "data");
    // At the line's own rate, so that a step takes the time it takes over a cable.
    StartSimulator({"--baud", "115200"});
    Store({{"Trip", "tent"}, {"Call", "Anna"}, {"Gone", "old"}, {"Long", std::string(4000, 'l')}});
    fs::create_directories(notes / "Business");
    WriteWhole(notes / "Business" / "Plan.txt", "Ship it");
    ASSERT_EQ(Run({"sync", notes.string()}).status, 0);
    WriteWhole(notes / "Personal" / "Call.txt", "Anna and Ben");
    WriteWhole(notes / "Personal" / "Long.txt", std::string(4500, 'L'));
    WriteWhole(notes / "Business" / "New.txt", "new");
    fs::remove(notes / "Personal" / "Gone.txt");
    (void)StopSimulator();
    EditOnDevice(StorePath(), "Trip", "tent, stove");
    StartSimulator({"--baud", "115200"});
  };
  world();
  Ran ran = Run({"sync", notes.string()});
  ASSERT_EQ(ran.status, 0) << ran.err;
  const std::size_t steps = Lines(ran.out).size();
  ASSERT_GE(steps, 5U) << ran.out;
  const auto files = FolderFiles(notes);
  const auto held = HeldMemos(StorePath());
  std::size_t killed = 0;
  for (std::size_t k = 1; k <= steps; ++k) {
    SCOPED_TRACE("killed after step " + std::to_string(k));
    world();
    Streams streams;
    streams.whileRunning = [&](pid_t pid) {
      const std::string out = ReadWhole(Folder() / ("run" + std::to_string(runs_) + ".out"));
      if (static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')) >= k) {
        ::kill(pid, SIGKILL);
      }
    };
    ran = Run({"sync", notes.string()}, {}, {}, streams);
    killed += ran.signal == SIGKILL ? 1 : 0;
    ran = Run({"sync", notes.string()});
    EXPECT_EQ(ran.status, 0) << ran.err;
    ran = Run({"sync", notes.string()});
    EXPECT_EQ(ran.out, "nothing to sync\n") << ran.err;
    EXPECT_EQ(FolderFiles(notes), files);
    EXPECT_EQ(HeldMemos(StorePath()), held);
  }
  // Each run was killed in the middle, not after it had ended by itself.
  EXPECT_EQ(killed, steps);
}

// A time no date can show (an archive written by something else) is listed as unknown, never
// as a date that never was.
TEST_F(OrliskCommandTest, ArchiveListsATimeOutOfRangeAsUnknown) {
  {
    Result<std::unique_ptr<MemoArchive>> archive =
        MemoArchive::Open(Folder() / "data" / "Orlisk" / "archive.sqlite");
    ASSERT_TRUE(archive.Ok()) << archive.Reason();
    ArchivedMemo memo;
    memo.title = "Trip";
    memo.body = "Lyon";
    memo.categoryName = "Business";
    memo.firstSeen = 6918627869146000;
    memo.lastSeen = 6918627869146000;
    memo.goneSince = -1;
    ASSERT_TRUE(archive.Value()->Merge({memo}).Ok());
  }
  Ran ran = Run({"archive"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "1\tBusiness\tTrip\tunknown\tgone\n");
  ran = Run({"archive", "--json"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_NE(ran.out.find("\"firstSeen\":null,\"lastSeen\":null,\"onOrganizer\":false,"
                         "\"goneSince\":null}"),
            std::string::npos)
      << ran.out;
}

// A full organizer, as the recipe makes it: 262 memos, the first 32 deleted. Its list holds
// 256 entries, 32 of them the deleted ones': list, get and backup say how much it shows and
// exit 7, and backup marks nothing gone.
TEST_F(OrliskCommandTest, AnOrganizerFullerThanItsListIsNeverTakenAsWhole) {
  StartSimulator({"--fill", "262"});
  std::vector<std::string> erase = {"delete"};
  for (int id = 1; id <= 32; ++id) {
    erase.push_back(std::to_string(id));
  }
  ASSERT_EQ(Run(erase).status, 0);
  ASSERT_EQ(ListedMemos().size(), 230U);
  const std::string cut =
      "the organizer lists only part of what it holds: 256 of its 262 entries (224 memos "
      "listed, up to 6 more not)\n";

  Ran ran = Run({"list"});
  EXPECT_EQ(ran.status, 7);
  EXPECT_EQ(Lines(ran.out).size(), 224U);
  EXPECT_EQ(ran.err, "orlisk: list: " + cut);
  ran = Run({"get", "262"});
  EXPECT_EQ(ran.status, 7);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err, "orlisk: get: memo 262 is not in the list: " + cut);
  EXPECT_EQ(Run({"get", "100"}).status, 0);
  ran = Run({"delete", "262"});
  EXPECT_EQ(ran.status, 7);
  EXPECT_EQ(ran.err, "orlisk: delete: memo 262 is not in the list: " + cut);
  ran = Run({"backup"});
  EXPECT_EQ(ran.status, 7);
  EXPECT_EQ(ran.out,
            "224 memos archived, 0 new, 0 gone (the list was not read whole: none marked gone)\n");
  EXPECT_EQ(ran.err, "orlisk: backup: " + cut);
}

// Dead batteries, then ten memos sent before the restore: the organizer ends up holding more
// than its list shows, and a second restore --all stores nothing rather than what it cannot
// see.
TEST_F(OrliskCommandTest, RestoreStopsBeforeStoringWhenItCannotSeeTheWholeOrganizer) {
  StartSimulator({"--fill", "250"});
  ASSERT_EQ(Run({"backup"}).out, "250 memos archived, 250 new, 0 gone\n");
  (void)StopSimulator();
  fs::remove(StorePath());
  StartSimulator();
  std::vector<std::pair<std::string, std::string>> sent;
  for (int k = 0; k < 10; ++k) {
    sent.emplace_back("Sent " + std::to_string(k), "new");
  }
  (void)Store(sent);
  Ran ran = Run({"restore", "--all"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "250 memos restored, 0 on the organizer already\n");
  ran = Run({"restore", "--all"});
  EXPECT_EQ(ran.status, 7);
  EXPECT_EQ(ran.out, "");
  EXPECT_NE(ran.err.find("lists only 256 of its 260 entries, so what it holds cannot be checked: "
                         "nothing was restored"),
            std::string::npos)
      << ran.err;
  EXPECT_EQ(ListedMemos().size(), 260U);
}

// restore --all brings back the organizer as its last complete listing saw it: not the memo
// deleted on it before that listing, nor the version a change replaced; those come back by
// their number. A number given twice is one memo.
TEST_F(OrliskCommandTest, RestoreAllBringsBackTheLastCompleteListing) {
  StartSimulator();
  const std::vector<int32_t> ids = Store(
      {{"Kept", "as it was"}, {"Dropped", "deleted on purpose"}, {"Changed", "first version"}});
  ASSERT_EQ(Run({"backup"}).status, 0);
  ASSERT_EQ(Run({"delete", std::to_string(ids[1]), std::to_string(ids[2])}).status, 0);
  (void)Store({{"Changed", "second version"}});
  ASSERT_EQ(Run({"backup"}).out, "2 memos archived, 1 new, 2 gone\n");

  (void)StopSimulator();
  fs::remove(StorePath());
  StartSimulator();
  Ran ran = Run({"restore", "--all"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "2 memos restored, 0 on the organizer already\n");
  std::vector<std::string> titles;
  for (const ListedMemo& memo : ListedMemos()) {
    titles.push_back(memo.title + ":" + std::to_string(memo.bodyLength));
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Kept:9", "Changed:14"}));

  // The deleted memo by its number, given three times: one copy.
  ran = Run({"restore", "2", "2", "2"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "1 memos restored, 0 on the organizer already\n");
  EXPECT_EQ(ListedMemos().size(), 3U);
}

// A memo no organizer record can hold (an import may bring one) is left out and said, with its
// own status; the others are restored.
TEST_F(OrliskCommandTest, RestoreOfAMemoTooLongForOneRecordEndsWithItsStatus) {
  StartSimulator();
  {
    std::unique_ptr<MemoArchive> archive = OpenArchive();
    ASSERT_NE(archive, nullptr);
    ArchivedMemo fits;
    fits.id = 1;
    fits.title = "Fits";
    fits.body = "short";
    ArchivedMemo overlong = fits;
    overlong.id = 2;
    overlong.title = "Too long";
    overlong.body = std::string(MemoPartLength + 1, 'x');
    ASSERT_TRUE(archive->Merge({fits, overlong}).Ok());
  }
  const Ran ran = Run({"restore", "1", "2"});
  EXPECT_EQ(ran.status, 8);
  EXPECT_EQ(ran.out, "1 memos restored, 0 on the organizer already, 1 too long for one memo\n");
  EXPECT_NE(ran.err.find("1 memo is no record the organizer can hold"), std::string::npos)
      << ran.err;
  EXPECT_EQ(ListedMemos().size(), 1U);
}

// A report that cannot be written after the memo was stored: status 9 and the write error,
// so that nobody sends it again.
TEST_F(OrliskCommandTest, AStoredMemoWhoseReportIsLostEndsWithItsOwnStatus) {
  if (!fs::exists("/dev/full")) {
    GTEST_SKIP() << "needs /dev/full";
  }
  StartSimulator();
  outTo_ = "/dev/full";
  const Ran ran = Run({"send", "--title", "Once"}, "a memo\n");
  outTo_.clear();
  EXPECT_EQ(ran.status, 9);
  EXPECT_NE(ran.err.find("orlisk: standard output: No space left on device: the work was done"),
            std::string::npos)
      << ran.err;
  EXPECT_EQ(ListedMemos().size(), 1U);
}

// The category record refused once: the memos are listed with their category numbers, the
// line says why, and nothing is archived under an empty name.
TEST_F(OrliskCommandTest, CategoryNamesThatWereNotReadAreNeitherPrintedNorArchivedEmpty) {
  StartSimulator({"--fill", "2", "--refuse", "get-record=1:1"});
  Ran ran = Run({"list"});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err,
            "orlisk: list: the organizer's category names were not read: categories are given "
            "by their numbers\n");
  // The filled memos 1 and 2 are in categories 1 and 2.
  const std::vector<std::string> lines = Lines(ran.out);
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_TRUE(lines[0].starts_with("1\t1\tMemo 1:")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("2\t2\tMemo 2:")) << lines[1];
  EXPECT_EQ(Run({"archive"}).out, "");
}

struct ArchiveUsageCase {
  const char* name;
  std::vector<std::string> args;
  std::string err;  // part of the line on standard error
  int status = 2;
};
void PrintTo(const ArchiveUsageCase& c, std::ostream* out) {
  *out << c.name;
}

class ArchiveUsageTest : public OrliskCommandTest,
                         public testing::WithParamInterface<ArchiveUsageCase> {};

// Refused before the organizer is asked anything: exit status 2 (5 for an archive that cannot
// be used) and the reason.
TEST_P(ArchiveUsageTest, IsRefusedWithTheReason) {
  const ArchiveUsageCase& c = GetParam();
  fs::create_directories(Folder() / "data" / "Orlisk");
  if (std::string_view(c.name).starts_with("a_damaged_archive")) {
    WriteWhole(Folder() / "data" / "Orlisk" / "archive.sqlite", std::string(4096, 'x'));
  }
  const Ran ran = Run(c.args);
  EXPECT_EQ(ran.status, c.status);
  EXPECT_NE(ran.err.find(c.err), std::string::npos) << ran.err;
  EXPECT_EQ(ran.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveUsageTest,
    testing::Values(
        ArchiveUsageCase{
            "a_damaged_archive", {"archive"}, "archive.sqlite: file is not a database", 5},
        ArchiveUsageCase{"a_damaged_archive_to_back_up",
                         {"backup"},
                         "archive.sqlite: file is not a database",
                         5},
        ArchiveUsageCase{
            "restore_of_no_archived_memo",
            {"restore", "4242", "1"},
            "no memo 4242, 1 in the archive (see orlisk archive): nothing was restored",
            6},
        ArchiveUsageCase{"a_damaged_archive_checked",
                         {"archive", "--check"},
                         "archive.sqlite: file is not a database",
                         5},
        ArchiveUsageCase{"a_check_with_a_query", {"archive", "--check", "trip"}, "takes no QUERY"},
        ArchiveUsageCase{"a_search_past_its_bounds",
                         {"archive", "tr*"},
                         "needs at least 3 letters before it (tr*)"},
        ArchiveUsageCase{"restore_needs_what", {"restore"}, "--all or ARCHIVE-IDs"},
        ArchiveUsageCase{"restore_not_both", {"restore", "--all", "3"}, "--all or ARCHIVE-IDs"},
        ArchiveUsageCase{"restore_a_bad_id", {"restore", "x1"}, "'x1' is no archive ID"},
        ArchiveUsageCase{"import_of_no_export", {"import", "/"}, "orlisk-archive.index"},
        ArchiveUsageCase{"export_needs_a_folder", {"export"}, "one DIR is needed"}),
    [](const testing::TestParamInfo<ArchiveUsageCase>& row) { return row.param.name; });

// Asked for, the check reads the whole archive and says it found nothing wrong.
TEST_F(OrliskCommandTest, ArchiveCheckOfASoundArchive) {
  const Ran ran = Run({"archive", "--check"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_NE(ran.out.find("archive.sqlite: no damage found"), std::string::npos) << ran.out;
}

// ---- send: where the body comes from, and how it splits

struct SendCase {
  const char* name;
  std::vector<std::string> args;  // after "send"; FILE stands for the case's file
  std::string fileName;           // a file written with fileBytes, or a fixture's path
  std::string fileBytes;
  std::string input;  // standard input
  std::vector<std::string> printed;
  std::vector<ListedMemo> listed;
  std::string firstBody;  // what the first part holds, organizer bytes
};

void PrintTo(const SendCase& c, std::ostream* out) {
  *out << c.name;
}

class SendTest : public OrliskCommandTest, public testing::WithParamInterface<SendCase> {};

TEST_P(SendTest, StoresTheBodyAndPrintsEachPart) {
  const SendCase& c = GetParam();
  StartSimulator();
  std::vector<std::string> args = {"send"};
  for (const std::string& arg : c.args) {
    if (arg != "FILE") {
      args.push_back(arg);
    } else if (c.fileBytes.empty()) {
      args.push_back(c.fileName);
    } else {
      WriteWhole(Folder() / c.fileName, c.fileBytes);
      args.push_back((Folder() / c.fileName).string());
    }
  }
  const Ran ran = Run(args, c.input);
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.err, "");  // no terminal: no progress bar
  EXPECT_EQ(Lines(ran.out), c.printed);
  EXPECT_EQ(ListedMemos(), c.listed);
  EXPECT_EQ(Stored(1).second, c.firstBody);
}

const std::string LongBody = std::string(3584, 'a') + "bc";

INSTANTIATE_TEST_SUITE_P(
    Sources, SendTest,
    testing::Values(
        // The category by name, in any case; the title is the file's name without its folder.
        SendCase{"TextFileByCategoryName",
                 {"FILE", "--category", "pERSONAL"},
                 "notes.txt",
                 "caf\xE9 list\r\nmilk\n",
                 "",
                 {"1\t2\tnotes.txt"},
                 {{1, 2, "notes.txt", 16}},
                 "caf\xE9 list\r\nmilk\n"},
        // No file: standard input, titled by its first line.
        SendCase{"StandardInput",
                 {"--category", "5"},
                 "",
                 "",
                 "  Shopping list \nmilk\n",
                 {"1\t5\tShopping list"},
                 {{1, 5, "Shopping list", 22}},
                 "  Shopping list \nmilk\n"},
        SendCase{"DashIsStandardInput",
                 {"--title", "Given", "-"},
                 "",
                 "",
                 "one line",
                 {"1\t0\tGiven"},
                 {{1, 0, "Given", 8}},
                 "one line"},
        // Paragraph marks become CR LF; characters of the code page arrive as its bytes.
        SendCase{"WordDocument",
                 {"FILE", "--title", "Doc"},
                 ORLISK_IMPORT_DATA "/three-paragraphs.doc",
                 "",
                 "",
                 {"1\t0\tDoc"},
                 {{1, 0, "Doc", WordBody("three-paragraphs.expected").size()}},
                 WordBody("three-paragraphs.expected")},
        // Numbered parts, as the composer sends them.
        SendCase{"BodyThatSplits",
                 {"--title", "Long", "--category", "1", "FILE"},
                 "long.txt",
                 LongBody,
                 "",
                 {"1\t1\tLong  1 of 2", "2\t1\tLong  2 of 2"},
                 {{1, 1, "Long  1 of 2", 3584}, {2, 1, "Long  2 of 2", 2}},
                 std::string(3584, 'a')}),
    [](const auto& row) { return row.param.name; });

TEST_F(OrliskCommandTest, ProgressBarOnlyWhenStandardErrorIsATerminal) {
  StartSimulator();
  const Ran ran = Run({"send", "--title", "Long"}, LongBody, {}, OnTerminal());
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(Lines(ran.out), (std::vector<std::string>{"1\t0\tLong  1 of 2", "2\t0\tLong  2 of 2"}));
  // Drawn over one line and cleared at the end; the data stays on standard output alone.
  EXPECT_NE(ran.err.find("\rsend ["), std::string::npos) << ran.err;
  EXPECT_NE(ran.err.find("] 2/2"), std::string::npos) << ran.err;
  EXPECT_TRUE(ran.err.ends_with("\r\033[K")) << ran.err;
}

// UTF-8 with a stray byte goes byte for byte, as the composer reads it, and standard error says
// so; a file longer than the organizer can hold is refused with the reason, nothing sent.
TEST_F(OrliskCommandTest, SendSaysWhatTheTextReaderGuessedOrWhyItRefused) {
  StartSimulator();
  const std::string stray = (Folder() / "stray.txt").string();
  WriteWhole(stray,
             "Gr\xC3\xBC\xC3\x9F"
             "e \xE9");
  const Ran noted = Run({"send", stray});
  EXPECT_EQ(noted.status, 0) << noted.err;
  EXPECT_EQ(noted.err, "orlisk: send: " + stray +
                           " was read as Windows-1252: Byte 0xE9 at offset 8 is not UTF-8; the "
                           "rest of the file is.\n");
  EXPECT_EQ(Stored(1).second,
            "Gr\xC3\xBC\xC3\x9F"
            "e \xE9");
  const std::string tooLong = (Folder() / "long.txt").string();
  WriteWhole(tooLong, std::string(917505, 'x'));
  const Ran refused = Run({"send", tooLong});
  EXPECT_EQ(refused.status, 8);
  EXPECT_EQ(refused.err, "orlisk: " + tooLong +
                             ": The file is too long: the organizer holds at most 256 memos of "
                             "3584 characters.\n");
  EXPECT_EQ(ListedMemos().size(), 1u);
}

TEST_F(OrliskCommandTest, AStoreWhoseAnswerWasLostIsStoredAndPrintedOnce) {
  // Begin, GetSysInfo, then the PutRecord: executed, its answer lost, the request sent again.
  StartSimulator({"--lose-final-answer", "3"});
  const Ran ran = Run({"send", "--title", "Once"}, "body");
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "1\t0\tOnce\n");
  EXPECT_EQ(ListedMemos(), (std::vector<ListedMemo>{{1, 0, "Once", 4}}));
}

// A memo of more parts than the organizer lists is refused before the link is opened: here
// fewer characters than the text reader's limit, each of which becomes four ("Щ" as "Shch").
TEST_F(OrliskCommandTest, AMemoOfMorePartsThanTheOrganizerListsIsNotSent) {
  StartSimulator();
  std::string body;
  for (int i = 0; i < 256 * 3584 / 4 + 1; ++i) {
    body += "\xD0\xA9";
  }
  const Ran ran = Run({"send", "--title", "Long"}, body);
  EXPECT_EQ(ran.status, 8) << ran.err;
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err,
            "orlisk: send: the memo is too long for the organizer: its 917508 characters make 257 "
            "parts, and it lists at most 256 memos; nothing was sent\n");
  EXPECT_TRUE(ListedMemos().empty());
}

// ---- exit statuses, each from the organizer's condition

struct StatusCase {
  const char* name;
  std::vector<std::string> simFlags;
  std::vector<std::string> args;
  std::optional<std::string> passwordFile;  // the file's first line, given by --password-file
  int status;
  std::string errorHas;  // in the one line on standard error
};

void PrintTo(const StatusCase& c, std::ostream* out) {
  *out << c.name;
}

class ExitStatusTest : public OrliskCommandTest, public testing::WithParamInterface<StatusCase> {};

TEST_P(ExitStatusTest, EndsWithItsStatusAndOneLine) {
  const StatusCase& c = GetParam();
  StartSimulator(c.simFlags);
  std::vector<std::string> args;
  for (const std::string& arg : c.args) {
    args.push_back(arg == "NOWHERE" ? (Folder() / "no-such-tty").string() : arg);
  }
  if (c.passwordFile) {
    WriteWhole(Folder() / "password", *c.passwordFile + "\n");
    args.insert(args.end(), {"--password-file", (Folder() / "password").string()});
  }
  const Ran ran = Run(args, "a memo\n");
  EXPECT_EQ(ran.status, c.status) << ran.err;
  if (c.status == 0) {
    EXPECT_EQ(ran.err, "");
  } else {
    EXPECT_EQ(Lines(ran.err).size(), 1u) << ran.err;
    EXPECT_TRUE(ran.err.starts_with("orlisk: ")) << ran.err;
    EXPECT_NE(ran.err.find(c.errorHas), std::string::npos) << ran.err;
    // Nothing is printed as done that the organizer did not confirm, and a send that failed,
    // a usage error before the session included, stored nothing.
    EXPECT_EQ(ran.out, "");
    if (c.args.at(0) == "send") {
      EXPECT_TRUE(ListedMemos().empty());
    }
  }
  // The password is in no output, whatever happened.
  for (const std::string& text : {ran.out, ran.err}) {
    EXPECT_EQ(text.find("s3cr"), std::string::npos) << text;
  }
}

const std::vector<std::string> Locked = {"--password", cli::Utf8FromOrganizer(Password)};

INSTANTIATE_TEST_SUITE_P(
    Conditions, ExitStatusTest,
    testing::Values(
        StatusCase{"Done", {}, {"send"}, std::nullopt, 0, ""},
        StatusCase{
            "NoDevice", {}, {"list", "--device", "NOWHERE"}, std::nullopt, 1, "does not exist"},
        StatusCase{
            "NoPortSelected", {}, {"categories", "--port", "3"}, std::nullopt, 1, "/dev/ttyS2"},
        StatusCase{"RefusedByTheOrganizer",
                   {"--refuse", "get-tags=5"},
                   {"list"},
                   std::nullopt,
                   1,
                   "Bad Usage"},
        // The line falls silent after Begin and GetSysInfo: the store is never confirmed.
        StatusCase{"LineDiesBeforeTheStore",
                   {"--disconnect-after", "2"},
                   {"send"},
                   std::nullopt,
                   1,
                   "1 of 1 parts were not stored: the organizer stopped answering"},
        // Begin, the categories, the tags and two of three memos; then nothing more answers.
        StatusCase{"LineDiesDuringTheList",
                   {"--fill", "3", "--disconnect-after", "5"},
                   {"list"},
                   std::nullopt,
                   1,
                   "the organizer stopped answering after 2 of 3 memos"},
        // Every memo read refused: the organizer's word, not a line that fell silent.
        StatusCase{"RefusedMemoReads",
                   {"--fill", "3", "--refuse", "get-record=1"},
                   {"list"},
                   std::nullopt,
                   1,
                   "the organizer gave 0 of 3 memos: the organizer refused: No Record ID of that "
                   "type exists (response code 1)"},
        StatusCase{"RefusedMemoReadsInABackup",
                   {"--fill", "3", "--refuse", "get-record=1"},
                   {"backup"},
                   std::nullopt,
                   1,
                   "nothing was archived: the organizer gave 0 of 3 memos and not its category "
                   "names: the organizer refused: No Record ID of that type exists (response "
                   "code 1)"},
        StatusCase{"RestoreOfARefusedList",
                   {"--refuse", "get-tags=5"},
                   {"restore", "--all"},
                   std::nullopt,
                   1,
                   "Bad Usage"},
        StatusCase{
            "GetOfNoSuchMemo", {}, {"get", "5"}, std::nullopt, 6, "no memo 5 on the organizer"},
        StatusCase{"UsageUnknownOption", {}, {"list", "--colour"}, std::nullopt, 2, "--colour"},
        StatusCase{"UsageUnknownCategory",
                   {},
                   {"send", "--category", "Work"},
                   std::nullopt,
                   2,
                   "no category 'Work'"},
        StatusCase{"UsageBadId", {}, {"get", "twelve"}, std::nullopt, 2, "twelve"},
        StatusCase{"UsageOverlongPassword", {}, {"list"}, "123456789", 2, "at most 8"},
        StatusCase{"LockedListWithoutPassword", Locked, {"list"}, std::nullopt, 3, "locked"},
        StatusCase{"LockedSendWithoutPassword", Locked, {"send"}, std::nullopt, 3, "locked"},
        StatusCase{"LockedWrongPassword", Locked, {"list"}, "s3cret", 3, "refused the password"},
        StatusCase{
            "LockedSendWrongPassword", Locked, {"send"}, "s3cret", 3, "refused the password"},
        StatusCase{
            "LockedRightPasswordList", Locked, {"list"}, cli::Utf8FromOrganizer(Password), 0, ""},
        StatusCase{
            "LockedRightPasswordSend", Locked, {"send"}, cli::Utf8FromOrganizer(Password), 0, ""},
        StatusCase{"LockedRightPasswordCategories",
                   Locked,
                   {"categories"},
                   cli::Utf8FromOrganizer(Password),
                   0,
                   ""},
        StatusCase{"LowBattery", {"--low-battery"}, {"send"}, std::nullopt, 4, "Low battery"},
        StatusCase{"MemoryFull",
                   {"--memory-limit", "0"},
                   {"send"},
                   std::nullopt,
                   4,
                   "Insufficient space in memory"},
        StatusCase{
            "RecordIdsUsedUp", {"--max-ids", "0"}, {"send"}, std::nullopt, 4, "ID table is full"}),
    [](const auto& row) { return row.param.name; });

// ---- help

// orlisk help is orlisk --help, and orlisk help SUBCOMMAND that subcommand's --help, as git's.
TEST_F(OrliskCommandTest, HelpIsTheHelpOption) {
  const Ran usage = Run({"--help"});
  ASSERT_EQ(usage.status, 0);
  EXPECT_NE(usage.out.find("orlisk help [SUBCOMMAND]"), std::string::npos) << usage.out;
  const Ran help = Run({"help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, usage.out);
  EXPECT_EQ(help.err, "");
  for (const cli::Subcommand& command : cli::Subcommands()) {
    const std::string name(command.name);
    const Ran own = Run({name, "--help"});
    const Ran asked = Run({"help", name});
    EXPECT_EQ(asked.status, 0) << name;
    EXPECT_TRUE(asked.out.starts_with("Usage: orlisk " + name + " ")) << asked.out;
    EXPECT_EQ(asked.out, own.out) << name;
    EXPECT_EQ(asked.err, "") << name;
  }
}

struct HelpMistake {
  const char* name;
  std::vector<std::string> args;
  std::string line;  // the one line on standard error
};

void PrintTo(const HelpMistake& c, std::ostream* out) {
  *out << c.name;
}

class HelpMistakeTest : public OrliskCommandTest,
                        public testing::WithParamInterface<HelpMistake> {};

TEST_P(HelpMistakeTest, IsAUsageError) {
  const Ran ran = Run(GetParam().args);
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err, GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Words, HelpMistakeTest,
    testing::Values(HelpMistake{"NoSuchSubcommand",
                                {"help", "frobnicate"},
                                "orlisk: 'frobnicate' is not a subcommand (see --help)\n"},
                    HelpMistake{
                        "ASlipOfTheFingers",
                        {"help", "sned"},
                        "orlisk: 'sned' is not a subcommand; did you mean 'send'? (see --help)\n"},
                    HelpMistake{"TwoSubcommands",
                                {"help", "send", "list"},
                                "orlisk: help takes one subcommand at most (see --help)\n"}),
    [](const auto& row) { return row.param.name; });

struct ProgramHelp {
  const char* name;
  std::string program;
  std::string usage;  // how its --help begins
};

void PrintTo(const ProgramHelp& c, std::ostream* out) {
  *out << c.name;
}

class ProgramHelpTest : public OrliskCommandTest,
                        public testing::WithParamInterface<ProgramHelp> {};

// Each installed program says its version, the project's, and its usage, on standard output.
TEST_P(ProgramHelpTest, SaysItsVersionAndUsage) {
  const ProgramHelp& c = GetParam();
  program_ = c.program;
  const std::string name = fs::path(c.program).filename().string();
  const Ran version = Run({"--version"});
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_EQ(version.out, name + " " + std::string(ProgramVersion()) + "\n");
  EXPECT_EQ(version.err, "");
  for (const char* help : {"--help", "-h"}) {
    const Ran ran = Run({help});
    EXPECT_EQ(ran.status, 0) << help << ": " << ran.err;
    EXPECT_TRUE(ran.out.starts_with(c.usage)) << help << ": " << ran.out;
    EXPECT_NE(ran.out.find("--version"), std::string::npos) << help;
    EXPECT_EQ(ran.err, "") << help;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramHelpTest,
    testing::Values(ProgramHelp{"Orlisk", ORLISK_PATH, "Usage: orlisk\n"},
                    ProgramHelp{"Simulator", sim::SimulatorProcess::Executable(),
                                "usage: organizer-sim --link PATH"},
                    ProgramHelp{"DocText", ORLISK_DOC_TEXT_PATH, "usage: orlisk-doc-text FILE\n"}),
    [](const auto& row) { return row.param.name; });

// An option is never read as a document; a file whose name starts with a hyphen comes after --.
TEST_F(OrliskCommandTest, DocTextTakesNoOptionForAFile) {
  program_ = ORLISK_DOC_TEXT_PATH;
  const Ran unknown = Run({"--colour"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err, "orlisk-doc-text: unknown option '--colour' (see --help)\n");
  const Ran two = Run({"a.doc", "b.doc"});
  EXPECT_EQ(two.status, 2);
  EXPECT_EQ(two.err, "orlisk-doc-text: one FILE only (see --help)\n");
  const Ran none = Run({});
  EXPECT_EQ(none.status, 2);
  EXPECT_TRUE(none.err.starts_with("usage: orlisk-doc-text FILE\n")) << none.err;
  // After --, even --help is the name of a file (there is none of that name).
  const Ran dashed = Run({"--", "--help"});
  EXPECT_EQ(dashed.status, 1);
  EXPECT_EQ(dashed.err, "orlisk-doc-text: --help: The file could not be read.\n");
  const std::string table = (fs::path(ORLISK_IMPORT_DATA) / "table.doc").string();
  const Ran read = Run({"--", table});
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out, ReadWhole(fs::path(ORLISK_IMPORT_DATA) / "table.expected"));
}

// ---- advice in the command line's own terms

struct AdviceCase {
  const char* name;
  std::vector<std::string> args;    // NOWHERE: a path where nothing is
  bool noSettings;                  // run with a settings folder of its own, empty
  std::vector<std::string> before;  // run first, when not empty
  std::string line;                 // on standard error; NOWHERE as in args
};

void PrintTo(const AdviceCase& c, std::ostream* out) {
  *out << c.name;
}

class AdviceTest : public OrliskCommandTest, public testing::WithParamInterface<AdviceCase> {};

// A port that cannot be opened names the options that choose the device, never the window's
// Configuration panel (the window's own texts stay as they are).
TEST_P(AdviceTest, NamesTheOptionsNotTheConfigurationPanel) {
  const AdviceCase& c = GetParam();
  const std::string nowhere = (Folder() / "no-such-tty").string();
  const auto placed = [&nowhere](const std::vector<std::string>& words) {
    std::vector<std::string> args;
    for (const std::string& word : words) {
      args.push_back(word == "NOWHERE" ? nowhere : word);
    }
    return args;
  };
  if (!c.before.empty()) {
    ASSERT_EQ(Run(placed(c.before)).status, 0);
  }
  const std::vector<std::string> args = placed(c.args);
  std::map<std::string, std::string> env;
  if (c.noSettings) {
    env["XDG_CONFIG_HOME"] = (Folder() / "fresh-config").string();
  }
  const Ran ran = Run(args, {}, env);
  EXPECT_EQ(ran.status, 1);
  std::string line = c.line;
  if (const std::size_t at = line.find("NOWHERE"); at != std::string::npos) {
    line.replace(at, 7, nowhere);
  }
  EXPECT_EQ(ran.err, line);
  EXPECT_EQ(ran.err.find("Configuration panel"), std::string::npos);
  EXPECT_EQ(ran.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Ports, AdviceTest,
    testing::Values(
        AdviceCase{"ListWithoutAPort",
                   {"list"},
                   true,
                   {},
                   "orlisk: list: could not open the organizer: No COM port is selected. Name "
                   "the device with --device PATH, or set a port's device with orlisk "
                   "--set-port N DEVICE.\n"},
        AdviceCase{"ADeviceThatIsNotThere",
                   {"categories", "--device", "NOWHERE"},
                   false,
                   {},
                   "orlisk: categories: could not open the organizer: NOWHERE does not exist. Is "
                   "the cable plugged in? Name the device with --device PATH, or set a port's "
                   "device with orlisk --set-port N DEVICE.\n"},
        AdviceCase{"APortWhoseDeviceIsNotThere",
                   {"delete", "3", "--port", "4"},
                   false,
                   {"--set-port", "4", "NOWHERE"},
                   "orlisk: delete: could not open the organizer: NOWHERE does not exist. Is "
                   "the cable plugged in? Name the device with --device PATH, or set a port's "
                   "device with orlisk --set-port N DEVICE.\n"}),
    [](const auto& row) { return row.param.name; });

// A person who typed `orlisk send` without a file is told what it waits for, once; a script
// that pipes the memo in, or names a file, is not.
TEST_F(OrliskCommandTest, SendFromATerminalSaysItReadsUntilCtrlD) {
  StartSimulator();
  const Ran typed = Run({"send", "--title", "Typed"}, "typed by hand", {}, TypedIn());
  EXPECT_EQ(typed.status, 0) << typed.err;
  EXPECT_EQ(typed.err, "orlisk: send: reading the memo from standard input until Ctrl-D\n");
  EXPECT_EQ(typed.out, "1\t0\tTyped\n");
  const std::string file = (Folder() / "memo.txt").string();
  WriteWhole(file, "from a file");
  const Ran named = Run({"send", file}, "typed but never read", {}, TypedIn());
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.err, "");
  const Ran piped = Run({"send", "--title", "Piped"}, "piped in");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(ListedMemos(), (std::vector<ListedMemo>{
                               {1, 0, "Typed", 14}, {2, 0, "memo.txt", 11}, {3, 0, "Piped", 8}}));
}

TEST_F(OrliskCommandTest, PasswordFromTheEnvironmentOrStandardInputIsNeverWritten) {
  StartSimulator(Locked);
  const std::string password = cli::Utf8FromOrganizer(Password);
  WriteWhole(Folder() / "password", password + "\r\n");
  const Ran fromEnvironment = Run({"send", "--title", "Env"}, "body",
                                  {{"ORLISK_PASSWORD_FILE", (Folder() / "password").string()}});
  EXPECT_EQ(fromEnvironment.status, 0) << fromEnvironment.err;
  const Ran fromInput = Run({"list", "--password-file", "-"}, password + "\n");
  EXPECT_EQ(fromInput.status, 0) << fromInput.err;
  EXPECT_EQ(Lines(fromInput.out), (std::vector<std::string>{"1\tUnfiled\tEnv\t4"}));
  // Standard input cannot bring both.
  EXPECT_EQ(Run({"send", "--password-file", "-"}, password + "\nbody").status, 2);

  // No file of the run holds it but the one it was given in: not the settings, not the store,
  // not any output.
  for (const auto& entry : fs::recursive_directory_iterator(Folder())) {
    if (entry.is_regular_file() && entry.path() != Folder() / "password" &&
        entry.path() != Folder() / "run.in") {
      const std::string bytes = ReadWhole(entry.path());
      EXPECT_EQ(bytes.find(password), std::string::npos) << entry.path();
      EXPECT_EQ(bytes.find(Password), std::string::npos) << entry.path();
    }
  }
}

// ---- list, get, delete, categories

TEST_F(OrliskCommandTest, ListShowsWhatTheSimulatorHolds) {
  StartSimulator({"--categories", "Unfiled,Work,Home,Ideas,To Do,Travel,Shopping,Misc"});
  Store({{"First", "one\r\ntwo"}, {"Tab\there \"q\"", "caf\xE9\n\\"}}, 1);
  const Ran ran = Run({"list"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  const std::vector<ListedMemo> listed = ListedMemos();
  std::vector<std::string> expected;
  for (const ListedMemo& memo : listed) {
    expected.push_back(std::to_string(memo.recordId) + "\tWork\t" + memo.title + "\t" +
                       std::to_string(memo.bodyLength));
  }
  EXPECT_EQ(Lines(ran.out), expected);
  EXPECT_EQ(expected.size(), 2u);

  const Ran json = Run({"list", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  QJsonParseError error;
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out;
  const QJsonArray memos = document.array();
  ASSERT_EQ(memos.size(), 2);
  for (qsizetype k = 0; k < memos.size(); ++k) {
    const QJsonObject memo = memos[k].toObject();
    const auto [title, body] = Stored(listed[static_cast<std::size_t>(k)].recordId);
    EXPECT_EQ(memo.value("recordId").toInt(), listed[static_cast<std::size_t>(k)].recordId);
    EXPECT_EQ(memo.value("category").toInt(), 1);
    EXPECT_EQ(memo.value("categoryName").toString(), QStringLiteral("Work"));
    EXPECT_EQ(memo.value("title").toString().toStdString(), cli::Utf8FromOrganizer(title));
    EXPECT_EQ(memo.value("body").toString().toStdString(), cli::Utf8FromOrganizer(body));
    EXPECT_EQ(memo.value("bodyLength").toInt(), static_cast<int>(body.size()));
    // The keys older scripts read, kept beside the new ones.
    EXPECT_EQ(memo.value("id"), memo.value("recordId"));
    EXPECT_EQ(memo.value("length"), memo.value("bodyLength"));
    EXPECT_EQ(memo.keys().size(), 8);
  }
}

TEST_F(OrliskCommandTest, GetPrintsTheBodyByteForByte) {
  StartSimulator();
  const std::string body = "caf\xE9\r\nlone LF\nlone CR\r\x80 end";
  const int32_t id = Store({{"Mixed", body}}, 3).at(0);

  const Ran raw = Run({"get", std::to_string(id), "--raw"});
  EXPECT_EQ(raw.status, 0) << raw.err;
  EXPECT_EQ(raw.out, body);
  const Ran text = Run({"get", std::to_string(id)});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, "caf\xC3\xA9\r\nlone LF\nlone CR\r\xE2\x82\xAC end");
  EXPECT_EQ(text.err, "Title: Mixed\nCategory: Ideas\n");

  const Ran missing = Run({"get", "99"});
  EXPECT_EQ(missing.status, 6);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "orlisk: get: no memo 99 on the organizer\n");
}

struct DeleteCase {
  const char* name;
  std::vector<std::string> ids;  // of the memos 1, 2 and 3
  int status;
  std::vector<std::string> printed;
  std::vector<int> left;
  std::string error;
};

void PrintTo(const DeleteCase& c, std::ostream* out) {
  *out << c.name;
}

class DeleteTest : public OrliskCommandTest, public testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteTest, DeletesWhatTheOrganizerConfirms) {
  const DeleteCase& c = GetParam();
  StartSimulator();
  Store({{"One", "1"}, {"Two", "2"}, {"Three", "3"}});
  std::vector<std::string> args = {"delete"};
  args.insert(args.end(), c.ids.begin(), c.ids.end());
  const Ran ran = Run(args);
  EXPECT_EQ(ran.status, c.status) << ran.err;
  EXPECT_EQ(Lines(ran.out), c.printed);
  EXPECT_EQ(ran.err, c.error);
  std::vector<int> left;
  for (const ListedMemo& memo : ListedMemos()) {
    left.push_back(memo.recordId);
  }
  EXPECT_EQ(left, c.left);
}

INSTANTIATE_TEST_SUITE_P(
    Ids, DeleteTest,
    testing::Values(DeleteCase{"One", {"2"}, 0, {"deleted 2"}, {1, 3}, ""},
                    DeleteCase{"Several", {"3", "1", "3"}, 0, {"deleted 3", "deleted 1"}, {2}, ""},
                    DeleteCase{"UnknownChangesNothingElse",
                               {"1", "7"},
                               6,
                               {"deleted 1"},
                               {2, 3},
                               "orlisk: delete: no memo 7 on the organizer\n"},
                    DeleteCase{"OnlyUnknown",
                               {"9"},
                               6,
                               {},
                               {1, 2, 3},
                               "orlisk: delete: no memo 9 on the organizer\n"}),
    [](const auto& row) { return row.param.name; });

TEST_F(OrliskCommandTest, DeleteWithLowBatteryDeletesNothing) {
  StartSimulator();
  Store({{"One", "1"}});
  StartSimulator({"--low-battery"});
  const Ran ran = Run({"delete", "1"});
  EXPECT_EQ(ran.status, 4);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err, "orlisk: delete: Low battery. Unable to complete operation\n");
  EXPECT_EQ(ListedMemos().size(), 1u);
}

TEST_F(OrliskCommandTest, CategoriesPrintsTheEightNames) {
  StartSimulator({"--categories", "Unfiled,Work,Home,Ideas,To Do,Caf\xC3\xA9,\"Q\",Misc"});
  const Ran ran = Run({"categories"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(
      ran.out,
      "0\tUnfiled\n1\tWork\n2\tHome\n3\tIdeas\n4\tTo Do\n5\tCaf\xC3\xA9\n6\t\"Q\"\n7\tMisc\n");
  const Ran json = Run({"categories", "--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  std::string expected = "[\n";
  const std::vector<std::string> names = {"Unfiled", "Work",        "Home",      "Ideas",
                                          "To Do",   "Caf\xC3\xA9", "\\\"Q\\\"", "Misc"};
  for (std::size_t n = 0; n < names.size(); ++n) {
    // name, the key older scripts read, beside categoryName.
    expected += "{\"category\":" + std::to_string(n) + ",\"categoryName\":\"" + names[n] +
                "\",\"name\":\"" + names[n] + "\"}" + (n + 1 < names.size() ? ",\n" : "\n");
  }
  EXPECT_EQ(json.out, expected + "]\n");
  // The README's example: the category by the organizer's name for it.
  WriteWhole(Folder() / "notes.txt", "n");
  const Ran send = Run({"send", (Folder() / "notes.txt").string(), "--category", "work"});
  EXPECT_EQ(send.out, "1\t1\tnotes.txt\n");
}

// ---- --json: one document, one vocabulary

struct JsonCase {
  const char* name;
  std::vector<std::vector<std::string>> before;  // run first; @DIR@ is a folder of the test
  std::map<std::string, std::string> files;      // written into @DIR@ first
  std::vector<std::string> args;
  std::string input;
  int status;
  bool array;                     // an array of objects, else one object
  std::vector<std::string> keys;  // each object has these (at least)
};

void PrintTo(const JsonCase& c, std::ostream* out) {
  *out << c.name;
}

// Every key of a document, at any depth.
void CollectKeys(const QJsonValue& value, std::set<std::string>& keys) {
  if (value.isArray()) {
    for (const QJsonValue& element : value.toArray()) {
      CollectKeys(element, keys);
    }
  } else if (value.isObject()) {
    const QJsonObject object = value.toObject();
    for (auto at = object.begin(); at != object.end(); ++at) {
      keys.insert(at.key().toStdString());
      CollectKeys(at.value(), keys);
    }
  }
}

class JsonOutputTest : public OrliskCommandTest, public testing::WithParamInterface<JsonCase> {
 protected:
  std::vector<std::string> Placed(std::vector<std::string> args) {
    for (std::string& arg : args) {
      if (arg == "@DIR@") {
        arg = (Folder() / "dir").string();
      }
    }
    return args;
  }
};

// Standard output is one JSON document and nothing else, and every key in it, at any depth,
// is one of the vocabulary's.
TEST_P(JsonOutputTest, IsOneDocumentOfTheVocabularysKeys) {
  const JsonCase& c = GetParam();
  StartSimulator({"--categories", "Unfiled,Work,Personal,Ideas,To Do,Travel,Shopping,Misc"});
  Store({{"Trip", "Lyon by train"}, {"Caf\xE9", "cr\xE8me"}});
  for (const auto& [path, text] : c.files) {
    const fs::path file = Folder() / "dir" / path;
    fs::create_directories(file.parent_path());
    WriteWhole(file, text);
  }
  for (const std::vector<std::string>& args : c.before) {
    const Ran ran = Run(Placed(args));
    ASSERT_EQ(ran.status, 0) << ran.err;
  }
  const Ran ran = Run(Placed(c.args), c.input);
  EXPECT_EQ(ran.status, c.status) << ran.err;
  QJsonParseError error;
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray::fromStdString(ran.out), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n"
                                                   << ran.out;
  ASSERT_EQ(document.isArray(), c.array) << ran.out;
  std::vector<QJsonObject> objects;
  if (c.array) {
    for (const QJsonValue& element : document.array()) {
      objects.push_back(element.toObject());
    }
    EXPECT_FALSE(objects.empty()) << ran.out;
  } else {
    objects.push_back(document.object());
  }
  for (const QJsonObject& object : objects) {
    for (const std::string& key : c.keys) {
      EXPECT_TRUE(object.contains(QString::fromStdString(key))) << key << " in " << ran.out;
    }
  }
  std::set<std::string> vocabulary;
  for (const cli::JsonKey& key : cli::JsonVocabulary()) {
    EXPECT_TRUE(vocabulary.insert(std::string(key.name)).second) << key.name << " twice";
  }
  std::set<std::string> keys;
  CollectKeys(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()),
              keys);
  for (const std::string& key : keys) {
    EXPECT_TRUE(vocabulary.contains(key)) << "'" << key << "' is no key of the vocabulary";
  }
}

const std::vector<std::string> BackedUp = {"backup"};
const std::vector<std::string> MemoKeys = {"recordId", "category", "categoryName",
                                           "title",    "body",     "bodyLength"};

INSTANTIATE_TEST_SUITE_P(
    EverySubcommand, JsonOutputTest,
    testing::Values(JsonCase{"Send",
                             {},
                             {},
                             {"send", "--json", "--title", "Reminder"},
                             "Call Anna",
                             0,
                             false,
                             {"recordIds", "category", "title", "parts", "changedCharacters"}},
                    JsonCase{"List", {}, {}, {"list", "--json"}, "", 0, true, MemoKeys},
                    JsonCase{"ListWithoutArchiving",
                             {},
                             {},
                             {"list", "--no-archive", "--json"},
                             "",
                             0,
                             true,
                             MemoKeys},
                    JsonCase{"Delete",
                             {},
                             {},
                             {"delete", "--json", "1", "9"},
                             "",
                             cli::ExitNotFound,
                             false,
                             {"deleted", "notDeleted"}},
                    JsonCase{"Categories",
                             {},
                             {},
                             {"categories", "--json"},
                             "",
                             0,
                             true,
                             {"category", "categoryName"}},
                    JsonCase{"Backup",
                             {},
                             {},
                             {"backup", "--json"},
                             "",
                             0,
                             false,
                             {"archived", "new", "gone", "complete"}},
                    JsonCase{"Archive",
                             {BackedUp},
                             {},
                             {"archive", "--json"},
                             "",
                             0,
                             true,
                             {"archiveId", "recordId", "category", "categoryName", "title", "body",
                              "firstSeen", "lastSeen", "onOrganizer", "goneSince"}},
                    JsonCase{"Restore",
                             {BackedUp},
                             {},
                             {"restore", "--json", "--all"},
                             "",
                             0,
                             false,
                             {"restored", "alreadyThere", "notRestorable", "missingCategoryNames"}},
                    JsonCase{"Export",
                             {BackedUp},
                             {},
                             {"export", "--json", "@DIR@"},
                             "",
                             0,
                             false,
                             {"exported", "folder"}},
                    JsonCase{"Import",
                             {BackedUp, {"export", "@DIR@"}},
                             {},
                             {"import", "--json", "@DIR@"},
                             "",
                             0,
                             false,
                             {"imported", "alreadyThere", "merged", "folder"}},
                    JsonCase{"SyncPlanned",
                             {},
                             {{"Work/Plan.txt", "Ship it"}, {"Work/Plan.txt~", "editor's"}},
                             {"sync", "--dry-run", "--json", "@DIR@"},
                             "",
                             0,
                             false,
                             {"folder", "dryRun", "paired", "planned", "done", "leftAlone",
                              "refused", "conflicts", "outcome"}},
                    JsonCase{"Sync",
                             {},
                             {{"Work/Plan.txt", "Ship it"}, {"Work/Plan.txt~", "editor's"}},
                             {"sync", "--json", "@DIR@"},
                             "",
                             0,
                             false,
                             {"folder", "dryRun", "paired", "planned", "done", "leftAlone",
                              "refused", "conflicts", "outcome"}}),
    [](const auto& row) { return row.param.name; });

// What the documents say is what was done: send's record IDs are the ones stored, delete's
// the ones gone and why the others are not, sync's steps the ones a sync without --json prints.
TEST_F(OrliskCommandTest, JsonReportsWhatWasDone) {
  StartSimulator();
  Ran ran = Run({"send", "--json", "--title", "Long"}, std::string(4000, 'x'));
  ASSERT_EQ(ran.status, 0) << ran.err;
  const QJsonObject sent = QJsonDocument::fromJson(QByteArray::fromStdString(ran.out)).object();
  QJsonArray ids;
  for (const ListedMemo& memo : ListedMemos()) {
    ids.append(memo.recordId);
  }
  EXPECT_EQ(ids.size(), 2);
  EXPECT_EQ(sent.value("recordIds").toArray(), ids) << ran.out;
  EXPECT_EQ(sent.value("parts").toInt(), 2);
  EXPECT_EQ(sent.value("title").toString(), QStringLiteral("Long"));

  ran = Run({"delete", "--json", std::to_string(ids[0].toInt()), "77"});
  EXPECT_EQ(ran.status, cli::ExitNotFound) << ran.err;
  EXPECT_EQ(ran.err, "orlisk: delete: no memo 77 on the organizer\n");
  const QJsonObject deleted = QJsonDocument::fromJson(QByteArray::fromStdString(ran.out)).object();
  EXPECT_EQ(deleted.value("deleted").toArray(), QJsonArray({ids[0]})) << ran.out;
  const QJsonArray notDeleted = deleted.value("notDeleted").toArray();
  ASSERT_EQ(notDeleted.size(), 1) << ran.out;
  EXPECT_EQ(notDeleted[0].toObject().value("recordId").toInt(), 77);
  EXPECT_EQ(notDeleted[0].toObject().value("reason").toString(), QStringLiteral("notFound"));

  ASSERT_EQ(Run({"delete", std::to_string(ids[1].toInt())}).status, 0);
  Store({{"Trip", "tent"}});
  const fs::path notes = Folder() / "notes";
  WriteWhole((fs::create_directories(notes / "Business"), notes / "Business" / "Plan.txt"),
             "Ship it");
  WriteWhole(notes / "Business" / "Plan.txt~", "");
  ran = Run({"sync", "--json", notes.string()});
  ASSERT_EQ(ran.status, 0) << ran.err;
  const QJsonObject synced = QJsonDocument::fromJson(QByteArray::fromStdString(ran.out)).object();
  EXPECT_EQ(synced.value("done").toArray(), QJsonArray({QStringLiteral("wrote Personal/Trip.txt"),
                                                        QStringLiteral("sent Business/Plan.txt")}))
      << ran.out;
  EXPECT_EQ(synced.value("dryRun").toBool(), false);
  EXPECT_EQ(synced.value("outcome").toString(), QStringLiteral("done"));
  const QJsonArray leftAlone = synced.value("leftAlone").toArray();
  ASSERT_EQ(leftAlone.size(), 1) << ran.out;
  EXPECT_EQ(leftAlone[0].toObject().value("path").toString(), QStringLiteral("Business/Plan.txt~"));
  EXPECT_EQ(leftAlone[0].toObject().value("reason").toString(), QStringLiteral("ignored"));

  // Refused: the document says so beside the line on standard error.
  fs::remove(notes / ".orlisk-sync");
  ran = Run({"sync", "--json", notes.string()});
  EXPECT_EQ(ran.status, cli::ExitGuarded) << ran.err;
  EXPECT_NE(ran.err.find("--resync"), std::string::npos) << ran.err;
  const QJsonObject refused = QJsonDocument::fromJson(QByteArray::fromStdString(ran.out)).object();
  EXPECT_EQ(refused.value("outcome").toString(), QStringLiteral("guarded")) << ran.out;
  EXPECT_EQ(refused.value("done").toArray(), QJsonArray()) << ran.out;
  EXPECT_NE(refused.value("why").toString().indexOf(QStringLiteral("--resync")), -1) << ran.out;
}

// list archives what it downloads, unless told not to.
TEST_F(OrliskCommandTest, ListWithoutArchivingLeavesTheArchiveAsItWas) {
  StartSimulator();
  Store({{"Trip", "Lyon by train"}});
  const fs::path archive = Folder() / "data" / "Orlisk" / "archive.sqlite";
  ASSERT_EQ(Run({"list", "--no-archive"}).status, 0);
  EXPECT_FALSE(fs::exists(archive));
  ASSERT_EQ(Run({"backup"}).status, 0);
  const std::string archived = Run({"archive"}).out;
  EXPECT_EQ(Lines(archived).size(), 1U);

  Store({{"Cafe", "creme"}});
  const Ran ran = Run({"list", "--no-archive"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(Lines(ran.out).size(), 2U);
  EXPECT_EQ(Run({"archive"}).out, archived);
  ASSERT_EQ(Run({"list"}).status, 0);
  EXPECT_EQ(Lines(Run({"archive"}).out).size(), 2U);
}

TEST_F(OrliskCommandTest, RunsWithoutAnyDisplayOrPlatformPlugin) {
  StartSimulator();
  // Qt reports every plugin it loads; a GUI application would load a platform plugin, and
  // without a display it could not start at all.
  const Ran ran = Run({"send", "--title", "Headless"}, "body",
                      {{"DISPLAY", ""},
                       {"WAYLAND_DISPLAY", ""},
                       {"QT_QPA_PLATFORM", ""},
                       {"QT_DEBUG_PLUGINS", "1"}});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "1\t0\tHeadless\n");
  EXPECT_EQ(ran.err.find("platforms"), std::string::npos) << ran.err;
}

// ---- the process: its descriptors, signals, inputs without end, and what reaches a terminal

// With standard output closed, the serial port must not become descriptor 1: the body would
// go onto the line, and a body that holds frames is a session the organizer obeys.
TEST_F(OrliskCommandTest, ClosedStandardOutputNeverReachesTheLine) {
  StartSimulator();
  Store({{"One", "1"}, {"Two", "2"}});
  std::string frames;
  uint16_t sequence = 0;
  for (const wire::Request& request :
       {wire::Request(wire::BeginRequest{1, "body"}),
        wire::Request(wire::PutTagsRequest{MemoRecordType, {{1, MarkedState}, {2, MarkedState}}}),
        wire::Request(wire::EndRequest{})}) {
    const std::vector<uint8_t> frame =
        wire::EncodeFrame({0x0B0D1E5, ++sequence, static_cast<uint8_t>(wire::OpOf(request))},
                          wire::EncodeRequest(request));
    frames.append(frame.begin(), frame.end());
  }
  // A line end, so that output to a terminal (the port is one) would go out at once.
  frames += '\n';
  const int32_t id = Store({{"Frames", frames}}).at(0);

  const Ran ran = Run({"get", std::to_string(id), "--raw"}, {}, {}, OutClosed());
  EXPECT_EQ(ran.status, cli::ExitOutputLost) << ran.err;
  EXPECT_NE(ran.err.find("orlisk: standard output: Bad file descriptor"), std::string::npos)
      << ran.err;
  EXPECT_EQ(ListedMemos().size(), 3u);
}

// The temporary file for standard input cannot be made: an input that cannot be read, said
// in one line, not an abort.
TEST_F(OrliskCommandTest, NoTemporaryFileForStandardInputIsAnUnreadableInput) {
  StartSimulator();
  const Ran ran = Run({"send", "--title", "T"}, "body", {{"TMPDIR", "/nonexistent"}});
  EXPECT_EQ(ran.status, cli::ExitUsage) << ran.err;
  EXPECT_TRUE(ran.err.starts_with("orlisk: standard input: no temporary file for it: ")) << ran.err;
  EXPECT_EQ(Lines(ran.err).size(), 1u) << ran.err;
  EXPECT_TRUE(ListedMemos().empty());
}

// Settings that fail by throwing, as a library below may.
class ThrowingSettings final : public SettingsStore {
 public:
  explicit ThrowingSettings(bool outOfMemory) : outOfMemory_(outOfMemory) {}
  [[nodiscard]] std::string Read(std::string_view, std::string_view,
                                 std::string_view) const override {
    if (outOfMemory_) {
      throw std::bad_alloc();
    }
    throw std::runtime_error("the settings went away");
  }
  void Write(std::string_view, std::string_view, std::string_view, std::string_view) override {}
  void Remove(std::string_view, std::string_view, std::string_view) override {}
  [[nodiscard]] std::string ReadFailure(std::string_view) const override { return {}; }

 private:
  bool outOfMemory_;
};

// Whatever a subcommand throws ends it with one line and the status for an unexpected failure.
TEST(SubcommandBoundary, AnExceptionEndsTheSubcommandWithALine) {
  for (const bool outOfMemory : {false, true}) {
    ThrowingSettings settings(outOfMemory);
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* err = ::open_memstream(&text, &size);
    ASSERT_NE(err, nullptr);
    cli::Terminal terminal;
    terminal.err = err;
    const int status = cli::RunSubcommand({"list"}, settings, terminal);
    std::fclose(err);
    const std::string said(text, size);
    std::free(text);
    EXPECT_EQ(status, cli::ExitInternal);
    EXPECT_EQ(said, outOfMemory ? "orlisk: list: out of memory\n"
                                : "orlisk: list: the settings went away\n");
  }
}

struct PasswordCase {
  const char* name;
  std::vector<std::string> args;  // FIFO, LONG and LATIN1 stand for files the test makes
  std::map<std::string, std::string> env;
  std::string input;  // a file's path as standard input, else none
  int status;
  std::string errorHas;
};

void PrintTo(const PasswordCase& c, std::ostream* out) {
  *out << c.name;
}

class PasswordSourceTest : public OrliskCommandTest,
                           public testing::WithParamInterface<PasswordCase> {};

// A password file that never ends, or never answers, is refused at once; the archive's
// subcommands read none and take no link options.
TEST_P(PasswordSourceTest, EndsWithoutReadingPastTheLimit) {
  const PasswordCase& c = GetParam();
  StartSimulator();
  const fs::path fifo = Folder() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  WriteWhole(Folder() / "long", std::string(100000, 'x'));
  WriteWhole(Folder() / "latin1", "caf\xE9\n");  // "café" as Windows-1252, not UTF-8
  std::vector<std::string> args;
  for (const std::string& arg : c.args) {
    args.push_back(arg == "FIFO"     ? fifo.string()
                   : arg == "LONG"   ? (Folder() / "long").string()
                   : arg == "LATIN1" ? (Folder() / "latin1").string()
                                     : arg);
  }
  const Ran ran = Run(args, {}, c.env, InputFrom(c.input));
  EXPECT_EQ(ran.status, c.status) << ran.err;
  EXPECT_NE(ran.err.find(c.errorHas), std::string::npos) << ran.err;
  EXPECT_LE(Lines(ran.err).size(), 1u) << ran.err;
}

INSTANTIATE_TEST_SUITE_P(
    Sources, PasswordSourceTest,
    testing::Values(PasswordCase{"DeviceWithoutEnd",
                                 {"list", "--password-file", "/dev/zero"},
                                 {},
                                 "",
                                 cli::ExitUsage,
                                 "password file /dev/zero: it is not a regular file"},
                    PasswordCase{"NamedPipe",
                                 {"list", "--password-file", "FIFO"},
                                 {},
                                 "",
                                 cli::ExitUsage,
                                 "it is not a regular file"},
                    PasswordCase{
                        "StandardInputWithoutEnd",
                        {"list", "--password-file", "-"},
                        {},
                        "/dev/zero",
                        cli::ExitUsage,
                        "password file (standard input): the organizer's password has at most"},
                    PasswordCase{"FirstLineWithoutEnd",
                                 {"categories", "--password-file", "LONG"},
                                 {},
                                 "",
                                 cli::ExitUsage,
                                 "the organizer's password has at most"},
                    PasswordCase{"NotUtf8IsRefusedNotSentChanged",
                                 {"list", "--password-file", "LATIN1"},
                                 {},
                                 "",
                                 cli::ExitUsage,
                                 "the password is not UTF-8 text of characters the organizer"},
                    PasswordCase{"ArchiveReadsNoPassword",
                                 {"archive"},
                                 {{"ORLISK_PASSWORD_FILE", "/dev/zero"}},
                                 "",
                                 cli::ExitDone,
                                 ""},
                    PasswordCase{"ArchiveTakesNoPasswordFile",
                                 {"archive", "--password-file", "/dev/zero"},
                                 {},
                                 "",
                                 cli::ExitUsage,
                                 "orlisk: archive: unknown option '--password-file'"},
                    PasswordCase{"ExportTakesNoPort",
                                 {"export", "--port", "1", "/nonexistent/out"},
                                 {},
                                 "",
                                 cli::ExitUsage,
                                 "orlisk: export: unknown option '--port'"},
                    PasswordCase{"ImportTakesNoDevice",
                                 {"import", "--device", "/dev/null", "/nonexistent/in"},
                                 {},
                                 "",
                                 cli::ExitUsage,
                                 "orlisk: import: unknown option '--device'"}),
    [](const auto& row) { return row.param.name; });

// SIGTERM in the middle of a long memo: the part at hand is finished, the session is ended,
// the parts stored are printed, and nothing else is on the organizer.
// A send of a long memo that SIGTERM stops once two parts or more are stored.
Ran OrliskCommandTest::InterruptedSend(const std::vector<std::string>& options, bool& signalled) {
  // At the client's own line rate, so that every part takes its time but none times out.
  StartSimulator({"--baud", "115200"});
  const std::string body(static_cast<std::size_t>(31 * MemoPartLength), 'm');
  auto last = std::chrono::steady_clock::now();
  Streams streams;
  streams.whileRunning = [&](pid_t pid) {
    if (signalled || std::chrono::steady_clock::now() - last < 50ms) {
      return;
    }
    last = std::chrono::steady_clock::now();
    if (ListedMemos().size() >= 2) {
      ::kill(pid, SIGTERM);
      signalled = true;
    }
  };
  std::vector<std::string> args = {"send", "--title", "Long"};
  args.insert(args.end(), options.begin(), options.end());
  return Run(args, body, {}, streams);
}

TEST_F(OrliskCommandTest, InterruptedSendEndsTheSessionAndSaysWhatWasStored) {
  bool signalled = false;
  const Ran ran = InterruptedSend({}, signalled);
  ASSERT_TRUE(signalled);
  // Ended by the signal itself once it has said what it stored, so a shell loop around it stops
  // too (its status there is 128 + 15).
  EXPECT_EQ(ran.signal, SIGTERM) << ran.err;
  const std::vector<ListedMemo> held = ListedMemos();
  ASSERT_GE(held.size(), 2u);
  ASSERT_LT(held.size(), 31u);
  std::vector<std::string> expected;
  std::string ids;
  for (const ListedMemo& memo : held) {
    expected.push_back(std::to_string(memo.recordId) + "\t0\t" + memo.title);
    ids += " " + std::to_string(memo.recordId);
  }
  EXPECT_EQ(Lines(ran.out), expected);
  EXPECT_EQ(ran.err, "orlisk: send: stopped by SIGTERM after " + std::to_string(held.size()) +
                         " of 31 parts: the rest was not sent (orlisk delete" + ids +
                         " removes the stored ones)\n");
  // The session was ended: the next command opens its own at once.
  const Ran list = Run({"list"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(Lines(list.out).size(), held.size());
}

// With --json, the parts a signal left on the organizer are in the one document at the end.
TEST_F(OrliskCommandTest, InterruptedSendWithJsonSaysWhatWasStored) {
  bool signalled = false;
  const Ran ran = InterruptedSend({"--json"}, signalled);
  ASSERT_TRUE(signalled);
  EXPECT_EQ(ran.signal, SIGTERM) << ran.err;
  QJsonParseError error;
  const QJsonObject sent =
      QJsonDocument::fromJson(QByteArray::fromStdString(ran.out), &error).object();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << ran.out;
  QJsonArray ids;
  for (const ListedMemo& memo : ListedMemos()) {
    ids.append(memo.recordId);
  }
  ASSERT_GE(ids.size(), 2);
  EXPECT_EQ(sent.value("recordIds").toArray(), ids) << ran.out;
  EXPECT_EQ(sent.value("parts").toInt(), 31);
  EXPECT_NE(ran.err.find("stopped by SIGTERM after"), std::string::npos) << ran.err;
}

// Names from the command line, the organizer and the archive are shown, not obeyed, in a
// message on a terminal; data on standard output stays as it is.
TEST_F(OrliskCommandTest, EscapesInMessagesAreShownEscaped) {
  StartSimulator({"--categories", "Unfiled,Wo\x1B[2Jrk,Home,Ideas,To Do,Travel,Shopping,Misc"});
  const int32_t id = Store({{"Ti\x1B]0;x\x07tle", "body"}}, 1).at(0);
  const Ran got = Run({"get", std::to_string(id)});
  EXPECT_EQ(got.out, "body");
  EXPECT_EQ(got.err, "Title: Ti\\x1B]0;x\\x07tle\nCategory: Wo\\x1B[2Jrk\n");

  const Ran send = Run({"send", (Folder() / "no\x1B[31mfile").string()});
  EXPECT_EQ(send.status, cli::ExitUsage);
  EXPECT_NE(send.err.find("no\\x1B[31mfile: No such file or directory\n"), std::string::npos)
      << send.err;
  const Ran import = Run({"import", (Folder() / "dir\x1B[31m").string()});
  EXPECT_EQ(import.status, cli::ExitUsage);
  EXPECT_NE(import.err.find("dir\\x1B[31m"), std::string::npos) << import.err;

  // The category's name is gone when the memo comes back.
  ASSERT_EQ(Run({"backup"}).status, 0);
  (void)StopSimulator();
  fs::remove(StorePath());
  StartSimulator();
  const Ran restore = Run({"restore", "--all"});
  EXPECT_EQ(restore.status, 0) << restore.err;
  EXPECT_NE(restore.err.find("no category is named 'Wo\\x1B[2Jrk' now"), std::string::npos)
      << restore.err;
  for (const Ran& ran : {got, send, import, restore}) {
    EXPECT_EQ(ran.err.find('\x1B'), std::string::npos) << ran.err;
  }
}

}  // namespace
}  // namespace orlisk::test
