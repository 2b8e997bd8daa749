// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// Line faults drawn from a seed: flipped bits, lost bytes, lost frames and late bytes. The
// incoming and outgoing directions draw from two streams of their own, so the schedule of
// one direction depends only on the bytes that went that way: the same seed and the same
// traffic give the same faults, however the reads happened to be cut.

#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <vector>

namespace orlisk::sim {

enum class Direction { In, Out, Both };

struct FaultSettings {
  uint64_t seed = 1;
  double flipRate = 0;  // per byte: one random bit flipped
  Direction flipDirection = Direction::Both;
  double dropByteRate = 0;  // per byte: the byte lost
  Direction dropByteDirection = Direction::Both;
  double dropFrameRate = 0;  // per outgoing frame: the whole frame lost
  double delayRate = 0;      // per outgoing byte: held back for MIN..MAX ms
  uint32_t delayMinMs = 0;
  uint32_t delayMaxMs = 0;
  std::optional<uint64_t> loseFinalAnswer;  // the Nth executed request loses its answer
  std::optional<uint64_t> disconnectAfter;  // silent after N good frames
};

// One byte for the line, and how long the sender waits before it goes out.
struct OutByte {
  uint8_t byte = 0;
  uint32_t delayMs = 0;
  bool operator==(const OutByte&) const = default;
};

class FaultInjector {
 public:
  explicit FaultInjector(const FaultSettings& settings);

  // A byte that came in: nullopt when it is lost, else the byte as the decoder sees it.
  [[nodiscard]] std::optional<uint8_t> Incoming(uint8_t byte);
  // A whole frame going out, as the line carries it (possibly nothing at all).
  [[nodiscard]] std::vector<OutByte> Outgoing(std::span<const uint8_t> frame);

 private:
  // A draw in [0, 1), computed here so that no library's distribution changes the schedule.
  static double Unit(std::mt19937_64& random);
  static bool Hit(std::mt19937_64& random, double rate);
  static bool Applies(Direction direction, Direction way);

  FaultSettings settings_;
  std::mt19937_64 in_;
  std::mt19937_64 out_;
};

}  // namespace orlisk::sim
