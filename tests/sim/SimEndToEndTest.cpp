// The real executable over its pseudo-terminal: the few tests here wait on real time, always
// with a bound.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "DeviceHarness.h"
#include "harness/SimulatorProcess.h"

namespace orlisk::sim {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto StartLimit = 5s;
constexpr auto AnswerLimit = 2s;

class EndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    const int probe = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (probe < 0) {
      GTEST_SKIP() << "needs pseudo-terminals (/dev/ptmx, devpts mounted)";
    }
    ::close(probe);
    folder_ =
        fs::temp_directory_path() / ("orlisk-sim-e2e-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    if (port_ >= 0) {
      ::close(port_);
    }
    if (!folder_.empty()) {
      fs::remove_all(folder_);
    }
  }

  [[nodiscard]] std::string Link() const { return (folder_ / "avigo").string(); }
  [[nodiscard]] std::string Store() const { return (folder_ / "memos.store").string(); }

  void OpenPort() {
    if (port_ >= 0) {
      ::close(port_);
    }
    port_ = ::open(Link().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(port_, 0) << "cannot open " << Link();
    termios raw{};
    ASSERT_EQ(::tcgetattr(port_, &raw), 0);
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(port_, TCSANOW, &raw), 0);
  }

  // Sends one request and reads until its answer frame is complete, or the limit.
  std::optional<wire::Response> Call(uint32_t session, uint16_t sequence,
                                     const wire::Request& request) {
    const auto frame = wire::EncodeFrame(
        wire::Header{session, sequence, static_cast<uint8_t>(wire::OpOf(request))},
        wire::EncodeRequest(request));
    if (::write(port_, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) {
      return std::nullopt;
    }
    wire::FrameDecoder decoder;
    const auto deadline = std::chrono::steady_clock::now() + AnswerLimit;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd wait{port_, POLLIN, 0};
      ::poll(&wait, 1, 50);
      uint8_t buffer[512];
      const ssize_t n = ::read(port_, buffer, sizeof buffer);
      for (ssize_t i = 0; i < n; ++i) {
        if (auto answer = decoder.Push(buffer[i])) {
          EXPECT_EQ(answer->header.sequence, sequence);
          return wire::ParseResponse(wire::OpOf(request), answer->payload);
        }
      }
    }
    return std::nullopt;
  }

  fs::path folder_;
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
    const auto granted = Call(0xA1, 1, Grant(5));
    ASSERT_TRUE(granted);
    ASSERT_FALSE(granted->refused);
    const auto stored = Call(0xA1, 2, Put(granted->recordId, "Over the line", "hello", 4));
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->refused);
    EXPECT_TRUE(sim.WaitForLine("stored memo", AnswerLimit));

    // The program closes the port between commands; the next session still gets through.
    OpenPort();
    begun = Call(0xB2, 0, wire::BeginRequest{1, "TI PPP PS/LINK"});
    ASSERT_TRUE(begun);
    EXPECT_FALSE(begun->refused);

    sim.Signal(SIGKILL);
    EXPECT_FALSE(sim.WaitForExit(StartLimit).has_value());  // died of the signal
  }
  SimulatorProcess list(folder_, "list", {"--store", Store(), "--list"});
  EXPECT_EQ(list.WaitForExit(StartLimit), 0) << list.Errors();
  EXPECT_TRUE(list.WaitForLine("1\t4\tOver the line\t5", AnswerLimit));

  // The link left behind by the kill is stale; a restart replaces it and removes it at exit.
  SimulatorProcess again(folder_, "again", {"--link", Link(), "--store", Store()});
  ASSERT_TRUE(again.WaitForLine("ready on", StartLimit)) << again.Errors();
  again.Signal(SIGTERM);
  EXPECT_EQ(again.WaitForExit(StartLimit), 0);
  EXPECT_FALSE(fs::is_symlink(Link()));
}

struct ExitRow {
  const char* name;
  std::vector<std::string> (*args)(const std::string& folder);
  int status;
};
void PrintTo(const ExitRow& row, std::ostream* out) {
  *out << row.name;
}

class BadStart : public EndToEnd, public testing::WithParamInterface<ExitRow> {};

TEST_P(BadStart, ExitsNonZeroWithAMessage) {
  std::ofstream(folder_ / "plain-file") << "not a link";
  std::ofstream(folder_ / "corrupt.store") << "ORLSIMST garbage";
  SimulatorProcess sim(folder_, "bad", GetParam().args(folder_.string()));
  ASSERT_TRUE(sim.Started());
  EXPECT_EQ(sim.WaitForExit(StartLimit), GetParam().status);
  EXPECT_NE(sim.Errors().find("organizer-sim: "), std::string::npos);
  EXPECT_TRUE(fs::exists(folder_ / "plain-file"));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BadStart,
    testing::Values(
        ExitRow{"unknown flag", [](const std::string&) { return std::vector<std::string>{"--x"}; },
                2},
        ExitRow{"no link",
                [](const std::string& f) {
                  return std::vector<std::string>{"--store", f + "/s"};
                },
                2},
        ExitRow{"list of a missing store",
                [](const std::string& f) {
                  return std::vector<std::string>{"--store", f + "/none", "--list"};
                },
                1},
        ExitRow{
            "corrupt store",
            [](const std::string& f) {
              return std::vector<std::string>{"--link", f + "/l", "--store", f + "/corrupt.store"};
            },
            1},
        ExitRow{"link onto a plain file",
                [](const std::string& f) {
                  return std::vector<std::string>{"--link", f + "/plain-file"};
                },
                1}),
    [](const auto& info) { return TestName(info.param.name); });

}  // namespace
}  // namespace orlisk::sim
