// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The device's end of the line without the line: bytes in, faults, the frame decoder, the
// OrganizerDevice, faults again, bytes out. It keeps no clock; the caller paces the bytes and
// honours each byte's delay, so a test drives it with plain byte strings.

#include <cstdint>
#include <span>
#include <vector>

#include "link/wire/WireProtocol.h"
#include "sim/FaultInjector.h"
#include "sim/OrganizerDevice.h"

namespace orlisk::sim {

class DeviceLine {
 public:
  DeviceLine(OrganizerDevice& device, const FaultSettings& faults);

  // Bytes as read from the line, in any cut.
  void Receive(std::span<const uint8_t> bytes);
  // Everything queued for the line since the last call, in order.
  [[nodiscard]] std::vector<OutByte> TakeOutgoing();

  // After --disconnect-after frames the line is dead: what comes in is thrown away.
  [[nodiscard]] bool Disconnected() const { return disconnected_; }
  [[nodiscard]] uint64_t FramesReceived() const { return framesReceived_; }
  [[nodiscard]] uint64_t RequestsExecuted() const { return requestsExecuted_; }
  [[nodiscard]] std::size_t FramesRejected() const { return decoder_.Rejected(); }

 private:
  void HandleFrame(const wire::Frame& frame);

  OrganizerDevice& device_;
  FaultSettings settings_;
  FaultInjector faults_;
  wire::FrameDecoder decoder_;
  std::vector<OutByte> outgoing_;
  uint64_t framesReceived_ = 0;
  uint64_t requestsExecuted_ = 0;
  bool disconnected_ = false;
};

}  // namespace orlisk::sim
