// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The result of an operation of the program's own code: a value, or why it failed, in words a
// message or a log can show as they are. The organizer library's own codes stay at its
// boundary; this is for what the program adds around them (ports, files, settings).

#include <string>
#include <utility>
#include <variant>

namespace orlisk {

// Why an operation failed. The reason is empty only where the failing step cannot tell why (a
// library that answers 0 and nothing more); the caller's own message then stands alone.
struct Failure {
  std::string reason;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}            // NOLINT: a value is a success
  Result(Failure failure) : state_(std::move(failure)) {}  // NOLINT: as is a failure a failure

  [[nodiscard]] bool Ok() const { return state_.index() == 0; }
  explicit operator bool() const { return Ok(); }

  // The value; only on success.
  [[nodiscard]] const T& Value() const& { return std::get<0>(state_); }
  [[nodiscard]] T& Value() & { return std::get<0>(state_); }
  [[nodiscard]] T&& Value() && { return std::get<0>(std::move(state_)); }

  // Why it failed; empty on success.
  [[nodiscard]] const std::string& Reason() const {
    static const std::string none;
    return Ok() ? none : std::get<1>(state_).reason;
  }

 private:
  std::variant<T, Failure> state_;
};

// An operation that gives nothing back but may fail.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : reason_(std::move(failure.reason)), ok_(false) {}  // NOLINT

  [[nodiscard]] bool Ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  [[nodiscard]] const std::string& Reason() const { return reason_; }

 private:
  std::string reason_;
  bool ok_ = true;
};

using Status = Result<void>;

}  // namespace orlisk
