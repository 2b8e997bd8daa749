// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The far end of the line for client tests: a scripted peer built on the production codec,
// behind the client's ByteStream, on a fake clock.
//
// Each request frame the client writes takes the next step of the script; the step says what
// the device sends back and after how long. Requests beyond the script go unanswered. A read
// with nothing due before its deadline moves the clock to the deadline, as a real wait would.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "link/serial/ByteStream.h"
#include "link/wire/WireProtocol.h"
#include "support/FakeClock.h"

namespace orlisk::test {

using namespace std::chrono_literals;

struct Outgoing {
  Clock::Duration delay{};
  std::vector<uint8_t> bytes;
};
using Reply = std::function<std::vector<Outgoing>(const wire::Frame& request)>;

// Replies. Delays count from the moment the request arrived.
inline constexpr Clock::Duration ReplyDelay = 2ms;
[[nodiscard]] Reply Answer(wire::Response response, Clock::Duration delay = ReplyDelay);
[[nodiscard]] Reply Done();
[[nodiscard]] Reply Refuse(int32_t code);
[[nodiscard]] Reply Silence();
// A correctly addressed answer frame carrying payload as it is, however malformed.
[[nodiscard]] Reply AnswerPayload(std::vector<uint8_t> payload);
// The bytes of first, then those of second.
[[nodiscard]] Reply Both(Reply first, Reply second);

// The answer's payload, as the device would encode it for request.
[[nodiscard]] std::vector<uint8_t> AnswerFrame(const wire::Frame& request,
                                               const wire::Response& response);

class FakeDevice final : public ByteStream {
 public:
  explicit FakeDevice(FakeClock& clock) : clock_(clock) {}

  void Then(Reply reply) { script_.push_back(std::move(reply)); }
  void Then(int times, const Reply& reply);

  [[nodiscard]] IoResult Write(std::span<const uint8_t> bytes, Clock::TimePoint deadline) override;
  [[nodiscard]] IoResult Read(std::span<uint8_t> buffer, Clock::TimePoint deadline) override;

  // Every request frame received, decoded, and the bytes of each Write call.
  [[nodiscard]] const std::vector<wire::Frame>& Requests() const { return requests_; }
  [[nodiscard]] const std::vector<std::vector<uint8_t>>& Writes() const { return writes_; }
  // Reads and writes the client made, to show that a call did not touch the line.
  [[nodiscard]] int IoCalls() const { return ioCalls_; }
  [[nodiscard]] std::size_t ScriptLeft() const { return script_.size(); }

 private:
  struct Pending {
    Clock::TimePoint due;
    std::vector<uint8_t> bytes;
    std::size_t sent = 0;
  };

  FakeClock& clock_;
  std::deque<Reply> script_;
  wire::FrameDecoder decoder_;
  std::vector<wire::Frame> requests_;
  std::vector<std::vector<uint8_t>> writes_;
  std::deque<Pending> pending_;
  int ioCalls_ = 0;
};

// Hands the client a stream it does not own (it destroys what the opener gives it on End).
class StreamRef final : public ByteStream {
 public:
  StreamRef(ByteStream& target, int& closes) : target_(target), closes_(closes) {}
  ~StreamRef() override { ++closes_; }
  [[nodiscard]] IoResult Write(std::span<const uint8_t> bytes, Clock::TimePoint deadline) override {
    return target_.Write(bytes, deadline);
  }
  [[nodiscard]] IoResult Read(std::span<uint8_t> buffer, Clock::TimePoint deadline) override {
    return target_.Read(buffer, deadline);
  }

 private:
  ByteStream& target_;
  int& closes_;
};

// Moves bytes both ways until a budget is spent, then fails as a line that went away does
// (KeePassXC's FailDevice). Unlimited until Arm.
class FailingStream final : public ByteStream {
 public:
  explicit FailingStream(ByteStream& inner) : inner_(inner) {}
  void Arm(std::size_t budget) { budget_ = budget; }

  [[nodiscard]] IoResult Write(std::span<const uint8_t> bytes, Clock::TimePoint deadline) override;
  [[nodiscard]] IoResult Read(std::span<uint8_t> buffer, Clock::TimePoint deadline) override;

 private:
  ByteStream& inner_;
  std::optional<std::size_t> budget_;
};

}  // namespace orlisk::test
