// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The result of an operation of the program's own code: a value, or why it failed, as a kind
// from ErrorKind and in words a message or a log can show as they are. The organizer library's
// own codes stay at its boundary; every layer above it (the link, the archive, the command line
// and the window) passes failures on as these.

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace orlisk {

// What kind of failure it was: what a caller decides on (the command line's exit status, the
// window's message), where the reason is only shown.
enum class ErrorKind {
  Usage,        // bad options or operands
  Unreadable,   // an input file (a text, a document, a password file) cannot be read
  Unreachable,  // no session, or the organizer stopped answering: it refused nothing
  Refused,      // the organizer refused, for a reason other than those below
  Locked,       // the organizer is locked
  NoRoom,       // the organizer is out of memory or record IDs, or its battery is low
  NotFound,     // a memo named by its number is not there
  Partial,      // the organizer lists only part of what it holds (a cut tag table)
  NotStorable,  // a memo too long for what the organizer can hold; nothing of it was sent
  Archive,      // the archive cannot be opened, read or written
  OutputLost,   // the work was done, but its report could not be written
  Stopped,      // the caller asked the work to stop, and it stopped between two steps
  Conflict,     // done, but memos changed on both sides are left for the user to resolve
  Guarded,      // nothing was written: a guard saw too much to delete, or another folder
  Folder,       // a synced folder cannot be read or written, or another sync holds it
  Internal,     // the program failed unexpectedly; stays last, where a walk over every kind ends
};

// Why an operation failed. The reason is empty only where the failing step cannot tell why (a
// library that answers 0 and nothing more); the caller's own message then stands alone.
struct Failure {
  ErrorKind kind = ErrorKind::Internal;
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
  // What kind of failure it was; only on failure.
  [[nodiscard]] ErrorKind Kind() const { return std::get<1>(state_).kind; }
  // The failure as it is, to pass on; only on failure.
  [[nodiscard]] const Failure& Error() const { return std::get<1>(state_); }

  // A result equals a value when it holds one equal to it; a failure equals none.
  friend bool operator==(const Result& result, const T& value) {
    return result.Ok() && result.Value() == value;
  }

 private:
  std::variant<T, Failure> state_;
};

// An operation that gives nothing back but may fail.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)), ok_(false) {}  // NOLINT

  [[nodiscard]] bool Ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  [[nodiscard]] const std::string& Reason() const { return failure_.reason; }
  // What kind of failure it was; only on failure.
  [[nodiscard]] ErrorKind Kind() const { return failure_.kind; }
  // The failure as it is, to pass on; only on failure.
  [[nodiscard]] const Failure& Error() const { return failure_; }

 private:
  Failure failure_;
  bool ok_ = true;
};

using Status = Result<void>;

// The kind of a result's failure; nullopt on success. For callers that compare outcomes whole.
template <typename T>
[[nodiscard]] std::optional<ErrorKind> FailureKind(const Result<T>& result) {
  return result.Ok() ? std::nullopt : std::optional<ErrorKind>(result.Kind());
}

}  // namespace orlisk
