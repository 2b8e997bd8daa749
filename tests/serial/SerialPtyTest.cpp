// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The client over a real pseudo-terminal: opening, exclusive use, why a port could not be
// opened, and the Begin time-out on the system clock. These wait on real time, so they check
// bounds, never exact times.

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "link/Records.h"
#include "link/serial/SerialPort.h"
#include "link/serial/SerialTops.h"
#include "link/wire/WireProtocol.h"
#include "support/WithoutAccess.h"

namespace orlisk {
namespace {

using namespace std::chrono_literals;
using Wall = std::chrono::steady_clock;

// A pseudo-terminal whose slave side stands in for the serial device. The test keeps a slave
// descriptor open, so the master never sees a hang-up between two client sessions.
class Pty {
 public:
  Pty() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) == 0) {
      path_ = ttyname(slave_);
      fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
  }
  ~Pty() {
    if (master_ >= 0) {
      close(master_);
      close(slave_);
    }
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  [[nodiscard]] bool Ok() const { return !path_.empty(); }
  [[nodiscard]] const std::string& Path() const { return path_; }
  [[nodiscard]] int Master() const { return master_; }

  // Everything the client has written so far, as frames.
  std::vector<wire::Frame> DrainFrames() {
    std::vector<wire::Frame> frames;
    uint8_t buffer[1024];
    for (int i = 0; i < 1000; ++i) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) {
        break;
      }
      for (ssize_t k = 0; k < n; ++k) {
        if (auto frame = decoder_.Push(buffer[k])) {
          frames.push_back(std::move(*frame));
        }
      }
    }
    return frames;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  wire::FrameDecoder decoder_;
};

// Answers every request on the master side with "done" (GetSysInfo grants ID 42) until
// stopped.
class Peer {
 public:
  explicit Peer(int master)
      : thread_([this, master](std::stop_token stop) { Run(master, stop); }) {}

 private:
  void Run(int master, const std::stop_token& stop) {
    wire::FrameDecoder decoder;
    while (!stop.stop_requested()) {
      pollfd entry{master, POLLIN, 0};
      if (poll(&entry, 1, 20) <= 0) {
        continue;
      }
      uint8_t buffer[512];
      const ssize_t n = read(master, buffer, sizeof buffer);
      for (ssize_t k = 0; k < n; ++k) {
        std::optional<wire::Frame> frame = decoder.Push(buffer[k]);
        if (!frame) {
          continue;
        }
        const auto op = static_cast<wire::Op>(frame->header.op);
        wire::Response response;
        response.recordId = 42;
        wire::Header header = frame->header;
        header.op = static_cast<uint8_t>(header.op | wire::ResponseBit);
        const std::vector<uint8_t> answer =
            wire::EncodeFrame(header, wire::EncodeResponse(op, response));
        (void)write(master, answer.data(), answer.size());
      }
    }
  }

  std::jthread thread_;
};

class SerialPtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pty.Ok()) {
      GTEST_SKIP() << "no pseudo-terminal available (is /dev/pts mounted?)";
    }
  }
  // The detail of opening the terminal as a user without access, or Opened.
  [[nodiscard]] test::WithoutAccessRun OpenWithoutAccess() const {
    return test::RunWithoutAccess([this] {
      SteadyClock clock;
      const SerialPort::Opened opened = SerialPort::Open(pty.Path(), 115200, clock);
      return opened.port ? std::string(Opened) : PortFailureDetail(opened.failure);
    });
  }
  static constexpr const char* Opened = "opened";
  static constexpr const char* PermissionsIgnored =
      "the terminal opened all the same: this user is not held to file permissions";

  [[nodiscard]] SerialOptions OnPty() const {
    return {115200, [path = pty.Path()](int port) { return port == 1 ? path : std::string(); }};
  }

  Pty pty;
};

TEST_F(SerialPtyTest, PortZeroFailsAtOnce) {
  SerialTops tops(OnPty());
  char name[] = "TI PPP PS/LINK";
  const auto start = Wall::now();
  EXPECT_EQ(tops.Library().TOPS_BeginSession(0, 1, name), 0);
  EXPECT_LT(Wall::now() - start, 100ms);
  EXPECT_TRUE(pty.DrainFrames().empty());
  EXPECT_EQ(PortFailureDetail(tops.LastPortFailure()),
            "No COM port is selected. Choose one on the Configuration panel.");
}

// A scratch folder with a regular file in it, for paths that are no serial device.
class Scratch {
 public:
  Scratch() {
    char pattern[] = "/tmp/orlisk-serial-XXXXXX";
    if (mkdtemp(pattern) != nullptr) {
      folder_ = pattern;
      std::ofstream(folder_ / "memo.txt") << "not a terminal\n";
    }
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  [[nodiscard]] std::string Path(const std::string& name) const { return folder_ / name; }

 private:
  std::filesystem::path folder_;
};

struct DeviceRow {
  std::string name;
  std::string path;  // inside the scratch folder unless absolute
  PortError error;
  std::string detailAfterPath;
};

void PrintTo(const DeviceRow& row, std::ostream* out) {
  *out << row.name;
}

class UnopenableDeviceTest : public SerialPtyTest, public ::testing::WithParamInterface<DeviceRow> {
 protected:
  Scratch scratch;
};

TEST_P(UnopenableDeviceTest, BeginFailsAtOnceAndSaysWhy) {
  const DeviceRow& row = GetParam();
  const std::string path = row.path.starts_with('/') ? row.path : scratch.Path(row.path);
  SerialTops tops({115200, [&path](int) { return path; }});
  char name[] = "TI PPP PS/LINK";
  const auto start = Wall::now();
  EXPECT_EQ(tops.Library().TOPS_BeginSession(1, 1, name), 0);
  EXPECT_LT(Wall::now() - start, 100ms);
  EXPECT_EQ(tops.LastPortFailure().error, row.error);
  EXPECT_EQ(PortFailureDetail(tops.LastPortFailure()), path + row.detailAfterPath);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UnopenableDeviceTest,
    ::testing::Values(
        DeviceRow{"missing_device", "ttyUSB0", PortError::NoDevice,
                  " does not exist. Is the cable plugged in? Choose the device on the "
                  "Configuration panel."},
        DeviceRow{"missing_folder_on_the_way", "memo.txt/ttyUSB0", PortError::NoDevice,
                  " does not exist. Is the cable plugged in? Choose the device on the "
                  "Configuration panel."},
        DeviceRow{"regular_file", "memo.txt", PortError::NotTerminal, " is not a serial device."},
        DeviceRow{"character_device_but_no_terminal", "/dev/null", PortError::NotTerminal,
                  " is not a serial device."},
        DeviceRow{"a_folder", "", PortError::NotTerminal, " is not a serial device."}),
    [](const auto& row) { return row.param.name; });

TEST_F(SerialPtyTest, PtyHeldByAnotherOpenIsInUse) {
  SteadyClock clock;
  const SerialPort::Opened holder = SerialPort::Open(pty.Path(), 115200, clock);
  ASSERT_EQ(holder.failure.error, PortError::None);
  SerialTops tops(OnPty());
  char name[] = "TI PPP PS/LINK";
  EXPECT_EQ(tops.Library().TOPS_BeginSession(1, 1, name), 0);
  EXPECT_EQ(tops.LastPortFailure().error, PortError::InUse);
  EXPECT_EQ(PortFailureDetail(tops.LastPortFailure()),
            pty.Path() + " is in use by another program.");
}

TEST_F(SerialPtyTest, DeviceWithoutPermissionNamesItsGroup) {
  ASSERT_TRUE(test::CloseToAll(pty.Path()));
  // Root hands the terminal to the group that owns serial devices on Debian, as a real one is.
  const group* dialout = getgrnam("dialout");
  if (geteuid() == 0 && dialout != nullptr) {
    ASSERT_EQ(chown(pty.Path().c_str(), static_cast<uid_t>(-1), dialout->gr_gid), 0);
  }
  struct stat info {};
  ASSERT_EQ(stat(pty.Path().c_str(), &info), 0);
  const group* owner = getgrgid(info.st_gid);
  if (owner == nullptr || info.st_gid == 0) {
    GTEST_SKIP() << "the pseudo-terminal's group " << info.st_gid
                 << " has no name or is root's, so no group can be named";
  }
  const std::string groupName = owner->gr_name;
  std::vector<gid_t> groups(64);
  const int count = getgroups(static_cast<int>(groups.size()), groups.data());
  const bool inGroup =
      getegid() == info.st_gid || std::find(groups.begin(), groups.begin() + std::max(count, 0),
                                            info.st_gid) != groups.begin() + std::max(count, 0);
  if (geteuid() != 0 && inGroup) {
    GTEST_SKIP() << "this user is in the terminal's group '" << groupName
                 << "', so joining it cannot be the advice";
  }
  const test::WithoutAccessRun run = OpenWithoutAccess();
  if (!run.result || *run.result == Opened) {
    GTEST_SKIP() << (run.result ? PermissionsIgnored : run.whyNot);
  }
  EXPECT_EQ(*run.result, pty.Path() + ": permission denied. Your user is not in the group '" +
                             groupName + "' that owns it; add it with: sudo usermod -aG " +
                             groupName + " $USER, then log in again.");
}

TEST_F(SerialPtyTest, DeviceWithoutPermissionForItsGroupNamesNone) {
  ASSERT_EQ(chmod(pty.Path().c_str(), 0), 0);
  const test::WithoutAccessRun run = OpenWithoutAccess();
  if (!run.result || *run.result == Opened) {
    GTEST_SKIP() << (run.result ? PermissionsIgnored : run.whyNot);
  }
  EXPECT_EQ(*run.result, pty.Path() + ": permission denied.");
}

TEST_F(SerialPtyTest, DefaultDeviceOfAPortIsTtySOneLower) {
  EXPECT_EQ(DevicePathFor(1, nullptr), "/dev/ttyS0");
  EXPECT_EQ(DevicePathFor(4, [](int) { return std::string(); }), "/dev/ttyS3");
  EXPECT_EQ(DevicePathFor(2, [](int port) { return "/dev/pts/" + std::to_string(port); }),
            "/dev/pts/2");
}

TEST_F(SerialPtyTest, SecondOpenFailsWhileTheFirstHoldsTheDevice) {
  SteadyClock clock;
  SerialPort::Opened first = SerialPort::Open(pty.Path(), 115200, clock);
  ASSERT_EQ(first.failure.error, PortError::None);
  const SerialPort::Opened second = SerialPort::Open(pty.Path(), 115200, clock);
  EXPECT_EQ(second.failure.error, PortError::InUse);
  EXPECT_EQ(second.port, nullptr);
  first.port.reset();
  EXPECT_EQ(SerialPort::Open(pty.Path(), 115200, clock).failure.error, PortError::None);
}

TEST_F(SerialPtyTest, SecondProgramOnAPortInUseFailsAtOnce) {
  Peer peer(pty.Master());
  SerialTops first(OnPty());
  SerialTops second(OnPty());
  char name[] = "TI PPP PS/LINK";
  ASSERT_EQ(first.Library().TOPS_BeginSession(1, 1, name), 1);

  const auto start = Wall::now();
  EXPECT_EQ(second.Library().TOPS_BeginSession(1, 1, name), 0);
  EXPECT_LT(Wall::now() - start, 100ms);
  EXPECT_EQ(PortFailureDetail(second.LastPortFailure()),
            pty.Path() + " is in use by another program.");

  // The first still has its line, and gives it up with End.
  const RecordIdRequest request = MakeRecordIdRequest(3);
  int32_t id = 0;
  EXPECT_EQ(first.Library().TOPS_GetSysInfo(RecordIdInfoCode, request.data(), &id), 1);
  EXPECT_EQ(id, 42);
  EXPECT_EQ(first.Library().TOPS_EndSession(), 1);
  EXPECT_EQ(second.Library().TOPS_BeginSession(1, 1, name), 1);
  EXPECT_EQ(second.LastPortFailure().error, PortError::None);
  (void)second.Library().TOPS_EndSession();
}

TEST_F(SerialPtyTest, BeginAgainstSilenceFailsWithinOneAndAHalfSeconds) {
  SerialTops tops(OnPty());
  char name[] = "TI PPP PS/LINK";
  const auto start = Wall::now();
  EXPECT_EQ(tops.Library().TOPS_BeginSession(1, 1, name), 0);
  const auto elapsed = Wall::now() - start;
  // 4 attempts of 350 ms; the rest of the bound is for a loaded machine.
  EXPECT_LT(elapsed, 1500ms);
  EXPECT_GE(elapsed, 1000ms);

  const std::vector<wire::Frame> frames = pty.DrainFrames();
  ASSERT_EQ(frames.size(), 4u);
  for (const wire::Frame& frame : frames) {
    EXPECT_EQ(frame, frames[0]);
  }
  EXPECT_EQ(frames[0].header.op, 0x01);
  EXPECT_NE(frames[0].header.session, 0u);
  EXPECT_EQ(PortFailureDetail(tops.LastPortFailure()),
            "No organizer answered on " + pty.Path() + ". Is it switched on and connected?");
}

}  // namespace
}  // namespace orlisk
