// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "sim/DeviceLine.h"

namespace orlisk::sim {

DeviceLine::DeviceLine(OrganizerDevice& device, const FaultSettings& faults)
    : device_(device), settings_(faults), faults_(faults) {}

void DeviceLine::Receive(std::span<const uint8_t> bytes) {
  for (uint8_t raw : bytes) {
    if (disconnected_) {
      return;
    }
    const std::optional<uint8_t> byte = faults_.Incoming(raw);
    if (!byte) {
      continue;
    }
    if (std::optional<wire::Frame> frame = decoder_.Push(*byte)) {
      HandleFrame(*frame);
    }
  }
}

void DeviceLine::HandleFrame(const wire::Frame& frame) {
  ++framesReceived_;
  const std::optional<OrganizerDevice::Answer> answer = device_.Handle(frame);
  if (answer) {
    bool lost = false;
    if (answer->executed) {
      ++requestsExecuted_;
      // The request took effect; only its answer goes missing, so the retry meets the cache.
      lost = settings_.loseFinalAnswer == requestsExecuted_;
    }
    if (!lost) {
      const std::vector<OutByte> line = faults_.Outgoing(answer->frame);
      outgoing_.insert(outgoing_.end(), line.begin(), line.end());
    }
  }
  if (settings_.disconnectAfter && framesReceived_ >= *settings_.disconnectAfter) {
    disconnected_ = true;
  }
}

std::vector<OutByte> DeviceLine::TakeOutgoing() {
  std::vector<OutByte> taken;
  taken.swap(outgoing_);
  return taken;
}

}  // namespace orlisk::sim
