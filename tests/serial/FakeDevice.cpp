// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "tests/serial/FakeDevice.h"

#include <algorithm>

namespace orlisk::test {

std::vector<uint8_t> AnswerFrame(const wire::Frame& request, const wire::Response& response) {
  wire::Header header = request.header;
  header.op = static_cast<uint8_t>(header.op | wire::ResponseBit);
  const auto op = static_cast<wire::Op>(request.header.op);
  return wire::EncodeFrame(header, wire::EncodeResponse(op, response));
}

Reply Answer(wire::Response response, Clock::Duration delay) {
  return [response, delay](const wire::Frame& request) {
    return std::vector<Outgoing>{{delay, AnswerFrame(request, response)}};
  };
}

Reply Done() {
  return Answer(wire::Response{});
}

Reply Refuse(int32_t code) {
  wire::Response response;
  response.refused = true;
  response.responseCode = code;
  return Answer(response);
}

Reply Silence() {
  return [](const wire::Frame&) { return std::vector<Outgoing>{}; };
}

Reply AnswerPayload(std::vector<uint8_t> payload) {
  return [payload](const wire::Frame& request) {
    wire::Header header = request.header;
    header.op = static_cast<uint8_t>(header.op | wire::ResponseBit);
    return std::vector<Outgoing>{{ReplyDelay, wire::EncodeFrame(header, payload)}};
  };
}

Reply Both(Reply first, Reply second) {
  return [first, second](const wire::Frame& request) {
    std::vector<Outgoing> out = first(request);
    for (Outgoing& more : second(request)) {
      out.push_back(std::move(more));
    }
    return out;
  };
}

void FakeDevice::Then(int times, const Reply& reply) {
  for (int i = 0; i < times; ++i) {
    Then(reply);
  }
}

IoResult FakeDevice::Write(std::span<const uint8_t> bytes, Clock::TimePoint) {
  ++ioCalls_;
  writes_.emplace_back(bytes.begin(), bytes.end());
  for (uint8_t byte : bytes) {
    std::optional<wire::Frame> frame = decoder_.Push(byte);
    if (!frame) {
      continue;
    }
    requests_.push_back(*frame);
    if (script_.empty()) {
      continue;
    }
    const Reply reply = std::move(script_.front());
    script_.pop_front();
    for (Outgoing& out : reply(*frame)) {
      pending_.push_back({clock_.Now() + out.delay, std::move(out.bytes)});
    }
    // Bytes leave in the order they are due; equal times keep the script's order.
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const Pending& a, const Pending& b) { return a.due < b.due; });
  }
  return {IoStatus::Ok, bytes.size()};
}

IoResult FakeDevice::Read(std::span<uint8_t> buffer, Clock::TimePoint deadline) {
  ++ioCalls_;
  while (!pending_.empty() && pending_.front().sent == pending_.front().bytes.size()) {
    pending_.pop_front();
  }
  if (pending_.empty() || pending_.front().due > deadline) {
    clock_.AdvanceTo(deadline);
    return {IoStatus::TimedOut, 0};
  }
  Pending& next = pending_.front();
  clock_.AdvanceTo(next.due);
  const std::size_t count = std::min(buffer.size(), next.bytes.size() - next.sent);
  std::copy_n(next.bytes.begin() + static_cast<std::ptrdiff_t>(next.sent), count, buffer.begin());
  next.sent += count;
  return {IoStatus::Ok, count};
}

IoResult FailingStream::Write(std::span<const uint8_t> bytes, Clock::TimePoint deadline) {
  if (!budget_) {
    return inner_.Write(bytes, deadline);
  }
  const std::size_t allowed = std::min(bytes.size(), *budget_);
  IoResult result{IoStatus::Ok, 0};
  if (allowed > 0) {
    result = inner_.Write(bytes.first(allowed), deadline);
  }
  *budget_ -= result.count;
  if (allowed < bytes.size()) {
    result.status = IoStatus::Failed;
  }
  return result;
}

IoResult FailingStream::Read(std::span<uint8_t> buffer, Clock::TimePoint deadline) {
  if (!budget_) {
    return inner_.Read(buffer, deadline);
  }
  if (*budget_ == 0) {
    return {IoStatus::Failed, 0};
  }
  IoResult result = inner_.Read(buffer.first(std::min(buffer.size(), *budget_)), deadline);
  *budget_ -= result.count;
  return result;
}

}  // namespace orlisk::test
