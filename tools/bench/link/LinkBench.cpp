// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// link-bench: how much of a 115200-baud line the link turns into memo text. It runs the real
// serial client against organizer-sim throttled to the line rate, with a byte-counting relay
// between them, and prints for an upload of one long memo and a download of 256 full memos:
//   line-rate use  payload bytes / (elapsed seconds x line bytes per second)
//   wire overhead  bytes on the line (both directions) per payload byte
// Payload is the memo text the caller hands over or gets back: titles and bodies.
//
//   link-bench [--memos N]   (N full memos to download, 1-256, default 256)

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "link/Organizer.h"
#include "link/Records.h"
#include "link/ViveZir.h"
#include "link/serial/SerialTops.h"
#include "sim/harness/SimulatorProcess.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Wall = std::chrono::steady_clock;

constexpr int Baud = 115200;
constexpr double LineBytesPerSecond = Baud / 10.0;  // 8N1: ten bits a byte
constexpr double Target = 0.95;
constexpr int Port = 1;
constexpr std::size_t UploadLength = 40000;

// Copies bytes both ways between the client's pseudo-terminal and the simulator's, counting
// them. The client's side is a pty of our own whose slave the serial client opens.
class CountingRelay {
 public:
  CountingRelay(int clientMaster, int simPort) : client_(clientMaster), sim_(simPort) {
    thread_ = std::thread([this] { Run(); });
  }
  ~CountingRelay() {
    stop_ = true;
    thread_.join();
  }
  CountingRelay(const CountingRelay&) = delete;
  CountingRelay& operator=(const CountingRelay&) = delete;

  [[nodiscard]] uint64_t Total() const { return toSim_ + toClient_; }
  [[nodiscard]] bool Failed() const { return failed_; }

 private:
  void Run() {
    std::array<pollfd, 2> fds{{{client_, POLLIN, 0}, {sim_, POLLIN, 0}}};
    while (!stop_ && !failed_) {
      if (::poll(fds.data(), fds.size(), 20) <= 0) {
        continue;
      }
      if (fds[0].revents & POLLIN) {
        Move(client_, sim_, toSim_);
      }
      if (fds[1].revents & POLLIN) {
        Move(sim_, client_, toClient_);
      }
    }
  }

  void Move(int from, int to, std::atomic<uint64_t>& counter) {
    std::array<uint8_t, 4096> buffer;
    const ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n <= 0) {
      return;  // EAGAIN, or the client's side closed between sessions
    }
    counter += static_cast<uint64_t>(n);
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(to, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (w > 0) {
        done += w;
      } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
        failed_ = true;
        return;
      } else {
        pollfd out{to, POLLOUT, 0};
        ::poll(&out, 1, 20);
      }
    }
  }

  int client_;
  int sim_;
  std::atomic<uint64_t> toSim_{0};
  std::atomic<uint64_t> toClient_{0};
  std::atomic<bool> stop_{false};
  std::atomic<bool> failed_{false};
  std::thread thread_;
};

bool MakeRaw(int fd) {
  termios raw{};
  if (::tcgetattr(fd, &raw) != 0) {
    return false;
  }
  ::cfmakeraw(&raw);
  return ::tcsetattr(fd, TCSANOW, &raw) == 0;
}

struct Figures {
  uint64_t payload = 0;
  uint64_t wire = 0;
  double seconds = 0;
  int memos = 0;
};

void Report(const char* what, const Figures& f) {
  const double use = static_cast<double>(f.payload) / (f.seconds * LineBytesPerSecond);
  std::printf("%s\n", what);
  std::printf("  elapsed          %.2f s\n", f.seconds);
  std::printf("  payload          %llu bytes (%.0f a memo)\n",
              static_cast<unsigned long long>(f.payload), static_cast<double>(f.payload) / f.memos);
  std::printf("  on the wire      %llu bytes (%.0f a memo), %.4f per payload byte\n",
              static_cast<unsigned long long>(f.wire), static_cast<double>(f.wire) / f.memos,
              static_cast<double>(f.wire) / static_cast<double>(f.payload));
  std::printf("  line-rate use    %.3f (target %.2f: %s)\n", use, Target,
              use >= Target ? "met" : "missed");
}

// A full memo straight through the library: 256-byte title, 3584-byte body.
bool StoreFullMemo(const TopsLibrary& tops, int k) {
  namespace mr = memo_record;
  int32_t id = 0;
  const RecordIdRequest request = MakeRecordIdRequest(static_cast<int>(mr::BodyCapacity));
  if (tops.TOPS_GetSysInfo(RecordIdInfoCode, request.data(), &id) != 1) {
    return false;
  }
  MemoRecord record{};
  record[mr::CategoryOffset] = static_cast<uint8_t>(k % 8);
  PutLE16(record, mr::TitleLengthOffset, static_cast<int16_t>(mr::TitleCapacity));
  PutLE16(record, mr::BodyLengthOffset, static_cast<int16_t>(mr::BodyCapacity));
  for (std::size_t i = 0; i < mr::TitleCapacity; ++i) {
    record[mr::TitleOffset + i] =
        static_cast<uint8_t>('A' + (static_cast<std::size_t>(k) + i) % 26);
  }
  for (std::size_t i = 0; i < mr::BodyCapacity; ++i) {
    // Text with line breaks; now and then a byte the framing has to escape.
    record[mr::BodyOffset + i] =
        static_cast<uint8_t>(i % 64 == 63   ? '\n'
                             : i % 997 == 5 ? 0x7E
                                            : 'a' + (static_cast<std::size_t>(k) + i) % 26);
  }
  return tops.TOPS_PutRecord(MemoRecordType, id, 0, record.data()) == 1;
}

class Bench {
 public:
  explicit Bench(fs::path folder)
      : folder_(std::move(folder)),
        tops_(SerialOptions{Baud, [this](int port) { return port == Port ? device_ : ""; }}) {}

  bool StartSimulator(bool throttled) {
    sim_.reset();
    sim_ = sim::StartReadySimulator(folder_, Link(), (folder_ / "store").string(),
                                    throttled ? Baud : 0, "link-bench");
    return sim_ != nullptr;
  }

  // Puts the counting relay between the client and the running simulator.
  bool Connect() {
    relay_.reset();
    CloseFds();
    int slave = -1;
    if (::openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) {
      std::perror("link-bench: openpty");
      return false;
    }
    device_ = ::ttyname(slave);
    // Held open so that the master does not hang up while the client's port is closed.
    slave_ = slave;
    simPort_ = ::open(Link().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (simPort_ < 0 || !MakeRaw(slave_) || !MakeRaw(simPort_)) {
      std::perror("link-bench: simulator's link");
      return false;
    }
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
    relay_ = std::make_unique<CountingRelay>(master_, simPort_);
    return true;
  }

  std::optional<Figures> Upload() {
    bench::PrintedMessages messages("link-bench: the link");
    ViveZir link(tops_.Library(), messages);
    std::string body;
    for (std::size_t i = 0; body.size() < UploadLength; ++i) {
      body += "Line " + std::to_string(i) + " of a long memo carried in numbered parts.\r\n";
    }
    body.resize(UploadLength);
    if (!link.sessions.OpenLinkSession(Port)) {
      std::fprintf(stderr, "link-bench: the organizer did not answer\n");
      return std::nullopt;
    }
    const uint64_t wireBefore = relay_->Total();
    const auto start = Wall::now();
    const Status result = link.upload.SendMemo("Benchmark", body, 1);
    const double seconds = std::chrono::duration<double>(Wall::now() - start).count();
    const uint64_t wire = relay_->Total() - wireBefore;
    link.sessions.CloseLinkSession();
    if (!result || messages.count != 0 || relay_->Failed()) {
      std::fprintf(stderr, "link-bench: upload failed (%s)\n", result.Reason().c_str());
      return std::nullopt;
    }
    // What arrived, as the simulator lists it: every part's title and body.
    const Result<std::vector<sim::ListedMemo>> listed = sim::ListStore(folder_, folder_ / "store");
    if (!listed) {
      std::fprintf(stderr, "link-bench: %s\n", listed.Reason().c_str());
      return std::nullopt;
    }
    Figures f{0, wire, seconds, 1};
    for (const sim::ListedMemo& memo : listed.Value()) {
      f.payload += memo.title.size() + memo.bodyLength;
    }
    return f;
  }

  bool Seed(int memos) {
    const TopsLibrary& tops = tops_.Library();
    std::string name(LinkName);
    bool ok = tops.TOPS_BeginSession(Port, 1, name.data()) == 1;
    for (int k = 0; ok && k < memos; ++k) {
      ok = StoreFullMemo(tops, k);
    }
    tops.TOPS_EndSession();
    if (!ok) {
      std::fprintf(stderr, "link-bench: could not store the memos to download\n");
    }
    return ok;
  }

  std::optional<Figures> Download(int memos) {
    namespace mr = memo_record;
    const TopsLibrary& tops = tops_.Library();
    std::string name(LinkName);
    if (tops.TOPS_BeginSession(Port, 1, name.data()) != 1) {
      std::fprintf(stderr, "link-bench: the organizer did not answer\n");
      return std::nullopt;
    }
    const uint64_t wireBefore = relay_->Total();
    const auto start = Wall::now();
    Figures f{0, 0, 0, 0};
    TagTableBytes table{};
    int16_t count = 0;
    bool ok = tops.TOPS_GetTags(MemoRecordType, 8, &count, table.data()) == 1;
    // The count is what the organizer holds; the table has the first 256.
    count = std::min<int16_t>(count, static_cast<int16_t>(tag_entry::TableCapacity));
    for (int16_t k = 0; ok && k < count; ++k) {
      const auto entry = TagEntryBytes(table.data(), static_cast<std::size_t>(k));
      if (GetLE16(entry, tag_entry::StateOffset) != 0) {
        continue;
      }
      MemoRecord record{};
      int32_t status = 0;
      ok = tops.TOPS_GetRecord(MemoRecordType, GetLE32(entry, tag_entry::RecordIdOffset), &status,
                               record.data()) == 1;
      f.payload += static_cast<uint16_t>(GetLE16(record, mr::TitleLengthOffset));
      f.payload += static_cast<uint16_t>(GetLE16(record, mr::BodyLengthOffset));
      ++f.memos;
    }
    f.seconds = std::chrono::duration<double>(Wall::now() - start).count();
    f.wire = relay_->Total() - wireBefore;
    tops.TOPS_EndSession();
    if (!ok || f.memos != memos || relay_->Failed()) {
      std::fprintf(stderr, "link-bench: download failed after %d memos\n", f.memos);
      return std::nullopt;
    }
    return f;
  }

  ~Bench() {
    relay_.reset();
    sim_.reset();
    CloseFds();
  }

 private:
  [[nodiscard]] std::string Link() const { return (folder_ / "avigo").string(); }

  void CloseFds() {
    for (int* fd : {&master_, &slave_, &simPort_}) {
      if (*fd >= 0) {
        ::close(*fd);
        *fd = -1;
      }
    }
  }

  fs::path folder_;
  std::string device_;
  SerialTops tops_;
  std::unique_ptr<sim::SimulatorProcess> sim_;
  std::unique_ptr<CountingRelay> relay_;
  int master_ = -1;
  int slave_ = -1;
  int simPort_ = -1;
};

int Run(int memos) {
  const bench::RunFolder run("link-bench", "orlisk-link-bench");
  if (!run.Made()) {
    return 1;
  }
  const fs::path& folder = run.Path();
  int status = 1;
  {
    Bench bench(folder);
    std::printf("link-bench: organizer-sim throttled to %d baud, %.0f bytes/s each way\n\n", Baud,
                LineBytesPerSecond);
    if (bench.StartSimulator(true) && bench.Connect()) {
      if (const auto up = bench.Upload()) {
        Report("upload: one memo of 40000 characters, sent as 12 parts", *up);
        // Seeding runs unthrottled; only the download is measured.
        fs::remove(folder / "store");
        if (bench.StartSimulator(false) && bench.Connect() && bench.Seed(memos) &&
            bench.StartSimulator(true) && bench.Connect()) {
          if (const auto down = bench.Download(memos)) {
            std::printf("\n");
            Report(("download: " + std::to_string(memos) +
                    " full memos (256-byte titles, 3584-byte bodies), GetTags then GetRecord")
                       .c_str(),
                   *down);
            status = 0;
          }
        }
      }
    }
  }
  return status;
}

}  // namespace
}  // namespace orlisk

int main(int argc, char** argv) {
  // Figures and complaints in the order they happen, also through a pipe.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int memos = 256;
  if (!orlisk::bench::ReadCounts(argc, argv, {{"--memos", &memos, 1, 256}})) {
    std::fprintf(stderr, "usage: link-bench [--memos N]   (N from 1 to 256, default 256)\n");
    return 2;
  }
  return orlisk::Run(memos);
}
