// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The real executable over its pseudo-terminal: the few tests here wait on real time, always
// with a bound.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "sim/harness/SimulatorProcess.h"
#include "tests/sim/DeviceHarness.h"

namespace orlisk::sim {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// These limits are upper bounds and not pauses: a wait ends as soon as the line, answer or exit it
// is looking for arrives, so raising them slows down only failing runs.
constexpr auto StartLimit = 5s;
// Bounds one answer, and separately the writing of one request, so a single Call can take up to
// twice this long before it gives up.
constexpr auto AnswerLimit = 2s;
// For tests that need just one session. The kill test spells out its two ids because it has to
// tell them apart.
constexpr uint32_t Session = 0xA1;

using Clock = std::chrono::steady_clock;

// Reads the non-blocking fd into seen until stop says so, or the limit; what stop said last.
template <typename Stop>
bool ReadWhile(int fd, std::string& seen, std::chrono::milliseconds limit, Stop stop) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    pollfd wait{fd, POLLIN, 0};
    // Polls in slices of 50 ms so that the deadline and stop are looked at even while nothing
    // arrives.
    const bool ready = ::poll(&wait, 1, 50) > 0;
    char buffer[4096];
    // A failed read or an end of file gives no positive count and is treated like a round without
    // bytes.
    const ssize_t n = ready ? ::read(fd, buffer, sizeof buffer) : 0;
    if (n > 0) {
      seen.append(buffer, static_cast<std::size_t>(n));
    }
    // Runs every round, with or without data, and is told which it was. That lets a caller wait
    // for text in seen or for a stretch of silence.
    if (stop(n > 0)) {
      return true;
    }
  }
  return false;
}

// The newline must come after the text, because a read can end in the middle of a line. "ready on
// /tmp" without its line end does not count yet.
bool HasLine(const std::string& seen, const std::string& text) {
  const std::size_t at = seen.find(text);
  return at != std::string::npos && seen.find('\n', at) != std::string::npos;
}

// Gives each test its own folder and at most one open port. A test starts a simulator on Link(),
// waits for its "ready on" line, calls OpenPort and then talks through Call or Write; opening
// before that line could find no link.
class EndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    // Only finds out whether this machine can make pseudo-terminals. Without them the tests are
    // skipped and not failed, and folder_ stays empty.
    const int probe = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (probe < 0) {
      GTEST_SKIP() << "needs pseudo-terminals (/dev/ptmx, devpts mounted)";
    }
    ::close(probe);
    // The process id and the test name keep parallel runs apart. Names of parameterized tests
    // contain a slash, so the path can be several folders deep and needs create_directories.
    folder_ =
        fs::temp_directory_path() / ("orlisk-sim-e2e-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a folder of the same name may be left over from an aborted run;
    // its store would upset the record ids the tests expect.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    if (port_ >= 0) {
      ::close(port_);
    }
    // TearDown also runs after a skipped SetUp, when there is no folder to remove.
    if (!folder_.empty()) {
      fs::remove_all(folder_);
    }
  }

  [[nodiscard]] std::string Link() const { return (folder_ / "avigo").string(); }
  [[nodiscard]] std::string Store() const { return (folder_ / "memos.store").string(); }

  // Can be called again in the same test: the old descriptor is closed first, and the link is
  // followed anew.
  void OpenPort() {
    if (port_ >= 0) {
      ::close(port_);
    }
    // O_NOCTTY keeps the port from becoming the test's controlling terminal. O_NONBLOCK makes
    // reads and writes return at once, which the deadlines in Write and Call depend on.
    port_ = ::open(Link().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(port_, 0) << "cannot open " << Link();
    termios raw{};
    ASSERT_EQ(::tcgetattr(port_, &raw), 0);
    ::cfmakeraw(&raw);
    // Raw mode is needed for binary frames: by default a terminal echoes input, translates line
    // ends and acts on control characters, which would change the bytes.
    ASSERT_EQ(::tcsetattr(port_, TCSANOW, &raw), 0);
  }

  // Writes one request frame whole, waiting for room; false when the limit came first.
  bool Write(uint32_t session, uint16_t sequence, const wire::Request& request) {
    const auto frame = wire::EncodeFrame(
        wire::Header{session, sequence, static_cast<uint8_t>(wire::OpOf(request))},
        wire::EncodeRequest(request));
    const auto deadline = std::chrono::steady_clock::now() + AnswerLimit;
    // A non-blocking write may take only part of the frame, so done moves on by what was accepted.
    // If 100 of 300 bytes fit, the next round offers the other 200.
    for (std::size_t done = 0; done < frame.size();) {
      const ssize_t n = ::write(port_, frame.data() + done, frame.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      // A full port and a failed write are handled alike: wait up to 50 ms for room, then try
      // again until the deadline.
      if (std::chrono::steady_clock::now() >= deadline) {
        return false;
      }
      pollfd room{port_, POLLOUT, 0};
      ::poll(&room, 1, 50);
    }
    return true;
  }

  // Sends one request and reads until its answer frame is complete, or the limit.
  std::optional<wire::Response> Call(uint32_t session, uint16_t sequence,
                                     const wire::Request& request) {
    if (!Write(session, sequence, request)) {
      return std::nullopt;
    }
    // A new decoder for each call, so half a frame left from an earlier one cannot mix with this
    // answer.
    wire::FrameDecoder decoder;
    const auto deadline = std::chrono::steady_clock::now() + AnswerLimit;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd wait{port_, POLLIN, 0};
      ::poll(&wait, 1, 50);
      uint8_t buffer[512];
      // Called even if poll timed out: the port is non-blocking, so the read then returns -1 and
      // the loop below does nothing.
      const ssize_t n = ::read(port_, buffer, sizeof buffer);
      for (ssize_t i = 0; i < n; ++i) {
        if (auto answer = decoder.Push(buffer[i])) {
          // The first complete frame is taken as the answer. A wrong sequence number fails the
          // test but still returns the response, so the caller can go on and show more.
          EXPECT_EQ(answer->header.sequence, sequence);
          return wire::ParseResponse(wire::OpOf(request), answer->payload);
        }
      }
    }
    return std::nullopt;
  }

  // Empty until SetUp has found pseudo-terminals; TearDown takes that as nothing to remove.
  fs::path folder_;
  // -1 means no port has been opened.
  int port_ = -1;
};

TEST_F(EndToEnd, StoresAMemoOverThePortAndKeepsItThroughAKill) {
  {
    SimulatorProcess sim(folder_, "sim", {"--link", Link(), "--store", Store()});
    ASSERT_TRUE(sim.WaitForLine("ready on " + Link(), StartLimit)) << sim.Errors();
    OpenPort();
    auto begun = Call(0xA1, 0, wire::BeginRequest{1, "TI PPP PS/LINK"});
    ASSERT_TRUE(begun);
    EXPECT_FALSE(begun->refused);
    // The id in this answer is the one the memo must be stored under, so the grant has to come
    // before the put. The 5 is the length of "hello".
    const auto granted = Call(0xA1, 1, Grant(5));
    ASSERT_TRUE(granted);
    ASSERT_FALSE(granted->refused);
    const auto stored = Call(0xA1, 2, Put(granted->recordId, "Over the line", "hello", 4));
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->refused);
    // Seeing the log line first makes sure the kill below comes after the store was reported.
    EXPECT_TRUE(sim.WaitForLine("stored memo", AnswerLimit));

    // The program closes the port between commands; the next session still gets through.
    OpenPort();
    // A new session id with its sequence starting again at 0, as from a second run of the program.
    begun = Call(0xB2, 0, wire::BeginRequest{1, "TI PPP PS/LINK"});
    ASSERT_TRUE(begun);
    EXPECT_FALSE(begun->refused);

    // SIGKILL cannot be caught, so the simulator gets no chance to save on its way out. Whatever
    // the listing below shows was already in the file.
    sim.Signal(SIGKILL);
    EXPECT_FALSE(sim.WaitForExit(StartLimit).has_value());  // died of the signal
  }
  SimulatorProcess list(folder_, "list", {"--store", Store(), "--list"});
  EXPECT_EQ(list.WaitForExit(StartLimit), 0) << list.Errors();
  // The columns are id, category, title and body length: record 1, category 4 as given to Put, and
  // the 5 bytes of "hello".
  EXPECT_TRUE(list.WaitForLine("1\t4\tOver the line\t5", AnswerLimit));

  // The link left behind by the kill is stale; a restart replaces it and removes it at exit.
  SimulatorProcess again(folder_, "again", {"--link", Link(), "--store", Store()});
  ASSERT_TRUE(again.WaitForLine("ready on", StartLimit)) << again.Errors();
  // SIGTERM, unlike SIGKILL, can be handled, so here a tidy exit with status 0 and no link left
  // behind is expected.
  again.Signal(SIGTERM);
  EXPECT_EQ(again.WaitForExit(StartLimit), 0);
  EXPECT_FALSE(fs::is_symlink(Link()));
}

TEST_F(EndToEnd, UnreadStdoutNeverHoldsUpAnAnswer) {
  int out[2];
  // The test makes its own pipe for the simulator's stdout so that it can stop reading whenever it
  // likes.
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  ASSERT_EQ(::fcntl(out[0], F_SETFL, O_NONBLOCK), 0);  // ours only: the simulator's end blocks
  ::fcntl(out[1], F_SETPIPE_SZ, 4096);                 // a dozen lines fill it
  SimulatorProcess sim(folder_, "sim", {"--link", Link()}, out[1]);
  ::close(out[1]);
  std::string seen;
  ASSERT_TRUE(ReadWhile(out[0], seen, StartLimit, [&](bool) { return HasLine(seen, "ready on"); }));

  // From here nobody reads: 400 lines of 250 bytes are more than the pipe and the log hold.
  OpenPort();
  ASSERT_TRUE(Call(Session, 0, wire::BeginRequest{1, "TI PPP PS/LINK"}));
  uint16_t sequence = 1;
  // Long titles make long log lines, so the pipe fills after few memos.
  const std::string title(200, 'T');
  for (int k = 0; k < 400; ++k) {
    const auto granted = Call(Session, sequence++, Grant(1));
    // If writing the log blocked the simulator, a Call would run into its limit here and the
    // message would name the memo at which it happened.
    ASSERT_TRUE(granted && !granted->refused) << "memo " << k;
    const auto stored = Call(Session, sequence++, Put(granted->recordId, title, "x"));
    ASSERT_TRUE(stored && !stored->refused) << "memo " << k;
  }

  // A reader again: what the log kept comes first, then how much it dropped, then new lines.
  ASSERT_TRUE(ReadWhile(out[0], seen, StartLimit, [quiet = 0](bool got) mutable {
    quiet = got ? 0 : quiet + 1;
    return quiet >= 4;
  }));
  // One more memo after the drain, number 401, gives a line that is certainly written with a
  // reader present.
  const auto granted = Call(Session, sequence++, Grant(1));
  ASSERT_TRUE(granted && !granted->refused);
  ASSERT_TRUE(Call(Session, sequence++, Put(granted->recordId, "last", "x")));
  ASSERT_TRUE(
      ReadWhile(out[0], seen, StartLimit, [&](bool) { return HasLine(seen, "stored memo 401:"); }));
  // The log keeps its earliest lines and drops later ones: memo 1 is there and memo 400 is not.
  // The note about the gap must stand before memo 401, so that a reader sees where lines are
  // lacking.
  const std::size_t dropped = seen.find("lines dropped: nobody was reading");
  EXPECT_NE(seen.find("stored memo 1:"), std::string::npos);
  ASSERT_NE(dropped, std::string::npos);
  EXPECT_LT(dropped, seen.find("stored memo 401:"));
  EXPECT_EQ(seen.find("stored memo 400:"), std::string::npos);  // among the dropped
  ::close(out[0]);
}

TEST_F(EndToEnd, AnswersNobodyReadsAreDroppedOldestFirst) {
  SimulatorProcess sim(folder_, "sim", {"--link", Link()});
  ASSERT_TRUE(sim.WaitForLine("ready on", StartLimit)) << sim.Errors();
  OpenPort();
  ASSERT_TRUE(Call(Session, 0, wire::BeginRequest{1, "TI PPP PS/LINK"}));
  // The grant and the body must agree on the size, 3584 bytes; the large body makes every read
  // below produce a large answer.
  const auto granted = Call(Session, 1, Grant(3584));
  ASSERT_TRUE(granted && !granted->refused);
  ASSERT_TRUE(Call(Session, 2, Put(granted->recordId, "Full", std::string(3584, 'b'))));

  // Full-memo reads whose answers nobody reads: 15 MB of answers, then one more request.
  constexpr int Unread = 4000;
  for (int k = 0; k < Unread; ++k) {
    // Sequences run from 3 to 4002. Write succeeds only while the simulator goes on taking
    // requests although its answers pile up; if it stopped, the port would fill and the limit
    // would end the test.
    ASSERT_TRUE(Write(Session, static_cast<uint16_t>(3 + k),
                      wire::GetRecordRequest{MemoRecordType, granted->recordId}));
  }
  ASSERT_TRUE(Write(Session, 3 + Unread, ListTags()));

  // One decoder for the whole stream, because frames are split across reads at arbitrary places.
  wire::FrameDecoder decoder;
  int reads = 0;
  bool tagsAnswered = false;
  std::string ignored;
  ReadWhile(port_, ignored, 10s, [&](bool) {
    for (const char byte : ignored) {
      if (const auto frame = decoder.Push(static_cast<uint8_t>(byte))) {
        // Frames with op 0x86 are counted as read answers, and one with 0x87 ends the wait.
        reads += frame->header.op == 0x86;
        tagsAnswered = tagsAnswered || frame->header.op == 0x87;
      }
    }
    // These bytes have been given to the decoder. Left in place, they would be pushed a second
    // time in the next round.
    ignored.clear();
    return tagsAnswered;
  });
  EXPECT_TRUE(tagsAnswered);  // the newest answer is kept
  // 4000 / 20 is 200, so at most 199 of the read answers may have been kept.
  EXPECT_LT(reads, Unread / 20) << "answers kept of " << Unread;
  // An ordinary exchange must still work after the flood, with the next free sequence, 4004.
  const auto after = Call(Session, 4 + Unread, ListTags());
  ASSERT_TRUE(after);
  EXPECT_FALSE(after->refused);
}

TEST_F(EndToEnd, SecondSimulatorOnTheSameStoreRefusesNamingTheFirst) {
  SimulatorProcess first(folder_, "first", {"--link", Link(), "--store", Store()});
  ASSERT_TRUE(first.WaitForLine("ready on", StartLimit)) << first.Errors();
  // A second name for the same file: the refusal has to depend on the file itself and not on the
  // path it was given.
  const fs::path alias = folder_ / "alias.store";
  fs::create_symlink(Store(), alias);
  for (const std::string& store : {Store(), alias.string()}) {
    const std::string other = (folder_ / "other").string();
    SimulatorProcess second(folder_, "second", {"--link", other, "--store", store});
    EXPECT_EQ(second.WaitForExit(StartLimit), 1);
    // The message must carry the process id of the running simulator, so a user can find the one
    // that holds the store.
    EXPECT_NE(second.Errors().find(": in use by another organizer-sim (process " +
                                   std::to_string(first.Pid()) + ")"),
              std::string::npos)
        << second.Errors();
    // symlink_status looks at the link itself, so even a link leading nowhere would be noticed.
    // The refused simulator must not have left one.
    EXPECT_FALSE(fs::exists(fs::symlink_status(other)));
  }
  EXPECT_EQ(first.Stop(), 0);
  // Once the first has exited, the same store must open again: the hold on it ends with the
  // process.
  SimulatorProcess third(folder_, "third", {"--link", Link(), "--store", Store()});
  EXPECT_TRUE(third.WaitForLine("ready on", StartLimit)) << third.Errors();
}

TEST_F(EndToEnd, StoreBehindASymlinkIsWrittenWhereItLeads) {
  fs::create_directories(folder_ / "real");
  const fs::path link = folder_ / "memos.link";
  fs::create_symlink("real/memos.store", link);  // relative, and leading nowhere yet
  {
    SimulatorProcess sim(folder_, "sim", {"--link", Link(), "--store", link.string()});
    ASSERT_TRUE(sim.WaitForLine("ready on", StartLimit)) << sim.Errors();
    OpenPort();
    ASSERT_TRUE(Call(Session, 0, wire::BeginRequest{1, "TI PPP PS/LINK"}));
    const auto granted = Call(Session, 1, Grant(5));
    ASSERT_TRUE(granted && !granted->refused);
    const auto stored = Call(Session, 2, Put(granted->recordId, "Linked", "hello"));
    ASSERT_TRUE(stored && !stored->refused);
    // Stopped before the checks below, so they look at the store as it is after a normal exit.
    EXPECT_EQ(sim.Stop(), 0);
  }
  // Replacing the link by a regular file at its own path would also save the memo, but would cut
  // the link off from its target. Hence the checks that the link is still a link and that the
  // target is a real file.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder_ / "real" / "memos.store")));
  const Result<std::vector<ListedMemo>> listed = ListStore(folder_, link);
  ASSERT_TRUE(listed.Ok()) << listed.Reason();
  // Record 1 with category 0, read back through the link; Put was given no category here.
  EXPECT_EQ(listed.Value(), (std::vector<ListedMemo>{{1, 0, "Linked", 5}}));
}

// The parameter is the signal number to send.
class Stopped : public EndToEnd, public testing::WithParamInterface<int> {};

TEST_P(Stopped, BySignalExitsCleanlyAndRemovesTheLink) {
  SimulatorProcess sim(folder_, "sim", {"--link", Link()});
  ASSERT_TRUE(sim.WaitForLine("ready on", StartLimit)) << sim.Errors();
  // Checked before the signal, so that the missing link at the end is known to have been removed
  // and not simply never made.
  ASSERT_TRUE(fs::is_symlink(Link()));
  sim.Signal(GetParam());
  EXPECT_EQ(sim.WaitForExit(StartLimit), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(Link())));
}

// Names the tests after the signals: INT, TERM and HUP.
INSTANTIATE_TEST_SUITE_P(Signals, Stopped, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& row) { return std::string(sigabbrev_np(row.param)); });

// One command line that must fail at start: the exit status it gives and a piece of the message it
// must print.
struct ExitRow {
  const char* name;
  // A function and not a ready list, because rows are built before any test has its folder.
  // Lambdas without captures convert to this pointer.
  std::vector<std::string> (*args)(const std::string& folder);
  int status;
  const char* says;
};
// GoogleTest calls this when it describes a parameter; the name says more than a dump of the
// struct's bytes.
void PrintTo(const ExitRow& row, std::ostream* out) {
  *out << row.name;
}

class BadStart : public EndToEnd, public testing::WithParamInterface<ExitRow> {};

// Each row gets all the prepared files, though it uses one at most, which keeps the rows free of
// setup of their own.
TEST_P(BadStart, ExitsAtOnceWithAMessage) {
  std::ofstream(folder_ / "plain-file") << "not a link";
  std::ofstream(folder_ / "corrupt.store") << "ORLSIMST garbage";
  // Opening a fifo normally blocks until the other end is opened too, so a simulator that did not
  // look at the file type first would hang here instead of exiting within the limit.
  ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0644), 0);
  // Sparse: 3 GB that take no room, all zeros past the header.
  {
    std::ofstream huge(folder_ / "huge.store", std::ios::binary);
    huge << "ORLSIMST\x01";
    // Added on its own because << stops at the first zero byte of a C string. The header written
    // here is ten bytes long.
    huge.put('\0');
  }
  // Done after the block has closed the stream, so the header is in the file before it is
  // stretched.
  fs::resize_file(folder_ / "huge.store", 3'000'000'000);
  SimulatorProcess sim(folder_, "bad", GetParam().args(folder_.string()));
  // Tells a simulator that could not be launched from one that ran and refused.
  ASSERT_TRUE(sim.Started());
  EXPECT_EQ(sim.WaitForExit(StartLimit), GetParam().status);
  EXPECT_TRUE(sim.Errors().starts_with("organizer-sim: ")) << sim.Errors();
  EXPECT_NE(sim.Errors().find(GetParam().says), std::string::npos) << sim.Errors();
  // Matters most for the row that names this file as its link: an existing file must not be
  // replaced by the link.
  EXPECT_TRUE(fs::exists(folder_ / "plain-file"));
}

// The link path is free and usable, so that the store is the only thing wrong with the command
// line.
std::vector<std::string> Serve(const std::string& folder, const std::string& store) {
  return {"--link", folder + "/l", "--store", store};
}

// Status 2 means the command line was refused from its text alone, 1 that the store or the link
// turned out unusable. So a store named nodir/ gives 2 for its trailing slash, while nodir/s gives
// 1, since only a look at the disk shows that the folder is not there.
INSTANTIATE_TEST_SUITE_P(
    Rows, BadStart,
    testing::Values(
        ExitRow{"unknown flag", [](const std::string&) { return std::vector<std::string>{"--x"}; },
                2, "unknown argument '--x'"},
        ExitRow{"no link",
                [](const std::string& f) {
                  return std::vector<std::string>{"--store", f + "/s"};
                },
                2, "--link PATH is needed"},
        ExitRow{"list of a missing store",
                [](const std::string& f) {
                  return std::vector<std::string>{"--store", f + "/none", "--list"};
                },
                1, "store "},
        ExitRow{"corrupt store",
                [](const std::string& f) { return Serve(f, f + "/corrupt.store"); }, 1, "store "},
        ExitRow{"link onto a plain file",
                [](const std::string& f) {
                  return std::vector<std::string>{"--link", f + "/plain-file"};
                },
                1, "link "},
        ExitRow{"store is a fifo", [](const std::string& f) { return Serve(f, f + "/fifo"); }, 1,
                "is not a regular file"},
        ExitRow{"list of a fifo",
                [](const std::string& f) {
                  return std::vector<std::string>{"--store", f + "/fifo", "--list"};
                },
                1, "is not a regular file"},
        ExitRow{"store is dev zero", [](const std::string& f) { return Serve(f, "/dev/zero"); }, 1,
                "is not a regular file"},
        ExitRow{"store is a folder", [](const std::string& f) { return Serve(f, f); }, 1,
                "is a folder, not a store file"},
        ExitRow{"store of 3 GB", [](const std::string& f) { return Serve(f, f + "/huge.store"); },
                1, "3000000000 bytes, larger than any store"},
        ExitRow{"empty store name", [](const std::string& f) { return Serve(f, ""); }, 2,
                "--store needs a file name"},
        ExitRow{"store naming a missing folder",
                [](const std::string& f) { return Serve(f, f + "/nodir/"); }, 2,
                "--store needs a file name, not a folder"},
        ExitRow{"store in a missing folder",
                [](const std::string& f) { return Serve(f, f + "/nodir/s"); }, 1,
                "there is no folder"}),
    [](const auto& row) { return TestName(row.param.name); });

}  // namespace
}  // namespace orlisk::sim
