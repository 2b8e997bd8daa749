// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "sim/FaultInjector.h"

namespace orlisk::sim {

FaultInjector::FaultInjector(const FaultSettings& settings)
    : settings_(settings), in_(settings.seed), out_(settings.seed ^ 0x9E3779B97F4A7C15ull) {}

double FaultInjector::Unit(std::mt19937_64& random) {
  return static_cast<double>(random() >> 11) * 0x1.0p-53;
}

bool FaultInjector::Hit(std::mt19937_64& random, double rate) {
  // No draw at all for a fault that is off, so turning one on leaves the others' schedules
  // as they would be with it alone.
  return rate > 0 && Unit(random) < rate;
}

bool FaultInjector::Applies(Direction direction, Direction way) {
  return direction == Direction::Both || direction == way;
}

std::optional<uint8_t> FaultInjector::Incoming(uint8_t byte) {
  if (Applies(settings_.dropByteDirection, Direction::In) && Hit(in_, settings_.dropByteRate)) {
    return std::nullopt;
  }
  if (Applies(settings_.flipDirection, Direction::In) && Hit(in_, settings_.flipRate)) {
    byte ^= static_cast<uint8_t>(1u << (in_() % 8));
  }
  return byte;
}

std::vector<OutByte> FaultInjector::Outgoing(std::span<const uint8_t> frame) {
  std::vector<OutByte> line;
  if (Hit(out_, settings_.dropFrameRate)) {
    return line;
  }
  line.reserve(frame.size());
  const bool drops = Applies(settings_.dropByteDirection, Direction::Out);
  const bool flips = Applies(settings_.flipDirection, Direction::Out);
  const uint64_t spread = uint64_t{settings_.delayMaxMs} - settings_.delayMinMs + 1;
  for (uint8_t byte : frame) {
    if (drops && Hit(out_, settings_.dropByteRate)) {
      continue;
    }
    OutByte out{byte, 0};
    if (flips && Hit(out_, settings_.flipRate)) {
      out.byte ^= static_cast<uint8_t>(1u << (out_() % 8));
    }
    if (Hit(out_, settings_.delayRate)) {
      out.delayMs = settings_.delayMinMs + static_cast<uint32_t>(out_() % spread);
    }
    line.push_back(out);
  }
  return line;
}

}  // namespace orlisk::sim
