// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// Faults from a seed, the line in front of the device, and the line-rate pacer.

#include <gtest/gtest.h>

#include "sim/DeviceLine.h"
#include "sim/FaultInjector.h"
#include "sim/LinePacer.h"
#include "tests/sim/DeviceHarness.h"

namespace orlisk::sim {
namespace {

std::vector<uint8_t> Counting(std::size_t n) {
  std::vector<uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) {
    bytes[i] = static_cast<uint8_t>(i * 7);
  }
  return bytes;
}

FaultSettings Noisy(uint64_t seed) {
  FaultSettings s;
  s.seed = seed;
  s.flipRate = 0.05;
  s.dropByteRate = 0.05;
  s.delayRate = 0.05;
  s.delayMinMs = 1;
  s.delayMaxMs = 20;
  return s;
}

std::vector<OutByte> Schedule(FaultInjector& faults, std::size_t frames) {
  std::vector<OutByte> all;
  for (std::size_t i = 0; i < frames; ++i) {
    const auto line = faults.Outgoing(Counting(200));
    all.insert(all.end(), line.begin(), line.end());
    all.push_back({faults.Incoming(0x55).value_or(0), 9999});  // a marker of the in-stream
  }
  return all;
}

TEST(Faults, SameSeedSameScheduleOtherSeedAnother) {
  FaultInjector a(Noisy(42));
  FaultInjector b(Noisy(42));
  FaultInjector c(Noisy(43));
  const auto first = Schedule(a, 20);
  EXPECT_EQ(first, Schedule(b, 20));
  EXPECT_NE(first, Schedule(c, 20));
}

TEST(Faults, NoneConfiguredIsAClearLine) {
  FaultInjector faults(FaultSettings{});
  const auto bytes = Counting(300);
  const auto line = faults.Outgoing(bytes);
  ASSERT_EQ(line.size(), bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    EXPECT_EQ(line[i], (OutByte{bytes[i], 0}));
  }
}

TEST(Faults, DirectionLimitsWhereBitsFlip) {
  FaultSettings s;
  s.flipRate = 1;
  s.flipDirection = Direction::In;
  FaultInjector faults(s);
  const auto line = faults.Outgoing(Counting(50));
  for (std::size_t i = 0; i < line.size(); ++i) {
    EXPECT_EQ(line[i].byte, Counting(50)[i]);
  }
  const auto in = faults.Incoming(0x00);
  ASSERT_TRUE(in);
  EXPECT_EQ(__builtin_popcount(*in), 1);  // exactly one bit flipped
}

TEST(Faults, DroppedFrameSendsNothing) {
  FaultSettings s;
  s.dropFrameRate = 1;
  FaultInjector faults(s);
  EXPECT_TRUE(faults.Outgoing(Counting(10)).empty());
}

// ---- The line in front of the device --------------------------------------------------------

class Line : public testing::Test {
 protected:
  std::vector<uint8_t> Frame(uint16_t sequence, const wire::Request& request) {
    return wire::EncodeFrame(
        wire::Header{TestSession, sequence, static_cast<uint8_t>(wire::OpOf(request))},
        wire::EncodeRequest(request));
  }
  static std::vector<std::vector<uint8_t>> Answers(const std::vector<OutByte>& line) {
    std::vector<std::vector<uint8_t>> frames;
    wire::FrameDecoder decoder;
    for (const OutByte& out : line) {
      if (auto frame = decoder.Push(out.byte)) {
        frames.push_back(frame->payload);
      }
    }
    return frames;
  }
  SimStore store_;
  OrganizerDevice device_{store_, {}};
};

TEST_F(Line, GarbageIsDroppedAndTheNextFrameAnswered) {
  DeviceLine line(device_, {});
  std::vector<uint8_t> garbage = {0x7D, 0x7E, 0x7D, 0x5F, 0x00, 0xFF, 0x7E, 0x7E};
  const auto noise = Counting(5000);  // flags, escapes and runs longer than any frame
  garbage.insert(garbage.end(), noise.begin(), noise.end());
  line.Receive(garbage);
  const auto begin = Frame(0, wire::BeginRequest{1, "TI"});
  // Split across reads at every byte, as a slow line would deliver it.
  for (uint8_t byte : begin) {
    line.Receive(std::span(&byte, 1));
  }
  EXPECT_EQ(Answers(line.TakeOutgoing()).size(), 1u);
  EXPECT_GT(line.FramesRejected(), 0u);
}

TEST_F(Line, LostFinalAnswerIsExecutedAndTheRetryMeetsTheCache) {
  FaultSettings s;
  s.loseFinalAnswer = 3;  // Begin, GetSysInfo, then the PutRecord
  DeviceLine line(device_, s);
  line.Receive(Frame(0, wire::BeginRequest{1, "TI"}));
  line.Receive(Frame(1, Grant(2)));
  EXPECT_EQ(Answers(line.TakeOutgoing()).size(), 2u);
  const auto put = Frame(2, Put(FirstRecordId, "t", "ab"));
  line.Receive(put);
  EXPECT_TRUE(line.TakeOutgoing().empty());
  EXPECT_EQ(store_.State().memos.size(), 1u);
  line.Receive(put);
  EXPECT_EQ(Answers(line.TakeOutgoing()).size(), 1u);
  EXPECT_EQ(store_.State().memos.size(), 1u);
  EXPECT_EQ(line.RequestsExecuted(), 3u);
}

TEST_F(Line, DisconnectAfterNFramesGoesSilent) {
  FaultSettings s;
  s.disconnectAfter = 2;
  DeviceLine line(device_, s);
  line.Receive(Frame(0, wire::BeginRequest{1, "TI"}));
  line.Receive(Frame(1, ListTags()));
  EXPECT_EQ(Answers(line.TakeOutgoing()).size(), 2u);
  EXPECT_TRUE(line.Disconnected());
  line.Receive(Frame(2, ListTags()));
  EXPECT_TRUE(line.TakeOutgoing().empty());
  EXPECT_EQ(line.FramesReceived(), 2u);
}

TEST_F(Line, SameSeedSameTrafficSameBytesOut) {
  auto replay = [this](uint64_t seed) {
    SimStore store;
    OrganizerDevice device(store, {});
    FaultSettings s = Noisy(seed);
    s.dropFrameRate = 0.2;
    s.flipDirection = s.dropByteDirection = Direction::Out;  // every request gets through
    DeviceLine line(device, s);
    std::vector<OutByte> out;
    for (uint16_t seq = 0; seq < 30; ++seq) {
      line.Receive(seq == 0 ? Frame(0, wire::BeginRequest{1, "TI"}) : Frame(seq, ListTags()));
      const auto chunk = line.TakeOutgoing();
      out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
  };
  EXPECT_EQ(replay(7), replay(7));
  EXPECT_NE(replay(7), replay(8));
}

// ---- Pacing ---------------------------------------------------------------------------------

TEST(Pacer, HoldsBytesToTheLineRate) {
  using namespace std::chrono;
  LinePacer pacer(9600);  // 960 bytes a second
  LinePacer::Clock::time_point now{seconds(100)};
  std::size_t passed = 0;
  for (int ms = 0; ms < 1000; ++ms) {
    const std::size_t n = pacer.Allowance(now);
    pacer.Consume(n, now);
    passed += n;
    now += milliseconds(1);
  }
  EXPECT_GE(passed, 955u);
  EXPECT_LE(passed, 966u);
}

TEST(Pacer, IdleTimeEarnsOnlyAFewMilliseconds) {
  using namespace std::chrono;
  LinePacer pacer(115200);  // 11520 bytes a second, about 58 in 5 ms
  const LinePacer::Clock::time_point later{seconds(1000)};
  EXPECT_LE(pacer.Allowance(later), 60u);
  EXPECT_GE(pacer.Allowance(later), 1u);
}

TEST(Pacer, NoBaudNoLimit) {
  LinePacer pacer(0);
  EXPECT_FALSE(pacer.Paced());
  EXPECT_GT(pacer.Allowance(LinePacer::Clock::now()), 1'000'000u);
}

}  // namespace
}  // namespace orlisk::sim
