// The client over a real pseudo-terminal: opening, exclusive use and the Begin time-out on the
// system clock. These wait on real time, so they check bounds, never exact times.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "link/Records.h"
#include "link/serial/SerialPort.h"
#include "link/serial/SerialTops.h"
#include "link/wire/WireProtocol.h"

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
}

struct DeviceRow {
  std::string name;
  std::string path;
};

void PrintTo(const DeviceRow& row, std::ostream* out) {
  *out << row.name;
}

class UnopenableDeviceTest : public SerialPtyTest,
                             public ::testing::WithParamInterface<DeviceRow> {};

TEST_P(UnopenableDeviceTest, BeginFailsAtOnce) {
  SerialTops tops({115200, [](int) { return GetParam().path; }});
  char name[] = "TI PPP PS/LINK";
  const auto start = Wall::now();
  EXPECT_EQ(tops.Library().TOPS_BeginSession(1, 1, name), 0);
  EXPECT_LT(Wall::now() - start, 100ms);
}

INSTANTIATE_TEST_SUITE_P(Rows, UnopenableDeviceTest,
                         ::testing::Values(DeviceRow{"missing_device", "/dev/orlisk-no-such-tty"},
                                           DeviceRow{"not_a_terminal", "/dev/null"},
                                           DeviceRow{"a_folder", "/"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(SerialPtyTest, DefaultDeviceOfAPortIsTtySOneLower) {
  EXPECT_EQ(DevicePathFor(1, nullptr), "/dev/ttyS0");
  EXPECT_EQ(DevicePathFor(4, [](int) { return std::string(); }), "/dev/ttyS3");
  EXPECT_EQ(DevicePathFor(2, [](int port) { return "/dev/pts/" + std::to_string(port); }),
            "/dev/pts/2");
}

TEST_F(SerialPtyTest, SecondOpenFailsWhileTheFirstHoldsTheDevice) {
  SteadyClock clock;
  SerialPort::Opened first = SerialPort::Open(pty.Path(), 115200, clock);
  ASSERT_EQ(first.error, PortError::None);
  const SerialPort::Opened second = SerialPort::Open(pty.Path(), 115200, clock);
  EXPECT_EQ(second.error, PortError::InUse);
  EXPECT_EQ(second.port, nullptr);
  first.port.reset();
  EXPECT_EQ(SerialPort::Open(pty.Path(), 115200, clock).error, PortError::None);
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

  // The first still has its line, and gives it up with End.
  const RecordIdRequest request = MakeRecordIdRequest(3);
  int32_t id = 0;
  EXPECT_EQ(first.Library().TOPS_GetSysInfo(RecordIdInfoCode, request.data(), &id), 1);
  EXPECT_EQ(id, 42);
  EXPECT_EQ(first.Library().TOPS_EndSession(), 1);
  EXPECT_EQ(second.Library().TOPS_BeginSession(1, 1, name), 1);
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
}

}  // namespace
}  // namespace orlisk
