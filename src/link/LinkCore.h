// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// What every part of the organizer link module shares: the library it calls the organizer
// through and what tells why its sessions failed to open, the sink its messages for the user go
// to, where long operations report how far they have come, and the results its operations give.
//
// Results: library calls succeed when they return 1. The module's own operations return true
// or false, a count, or a small negative code (ResultLocked, ResultNotSent, ResultLineFailed,
// ResultTooManyParts).

#include <cstdint>
#include <string_view>

#include "link/PortFailure.h"
#include "link/tops.h"
#include "platform/CallRunner.h"
#include "platform/MessageSink.h"
#include "platform/Progress.h"

namespace orlisk {

struct LinkCore {
  const TopsLibrary& library;
  MessageSink& messages;
  Progress& progress = NoProgressShown();
  const PortDiagnosis& ports = NoPortDiagnosis();  // why the library's Begin failed
};

// The organizer reported that it is locked (response code 0).
inline constexpr int16_t ResultLocked = -9;
// A memo part was neither stored nor explained to the user by an organizer message: the line
// failed, or the organizer refused with a code that has no message.
inline constexpr int16_t ResultNotSent = -7;
// A call got no answer (none within its limit, or the line gone): the organizer refused
// nothing, so this is no lock; the caller says so as it says that a session could not open.
inline constexpr int16_t ResultLineFailed = -11;
// The caller asked a transfer to stop (a signal on the command line): the record at hand was
// finished and no further one begun.
inline constexpr int16_t ResultStopped = -12;
// A memo needs more parts than the organizer can list: nothing of it was sent, and the user has
// been told why.
inline constexpr int16_t ResultTooManyParts = -13;

inline constexpr std::string_view LockedMessage = "Please unlock your Avigo first!";
inline constexpr std::string_view NoLinkMessage = "Could not open Avigo - Check connection!";
inline constexpr std::string_view NotSentMessage = "Memo could not be sent - Check connection!";
// Beneath NoLinkMessage when the session opened but a call of it got no answer.
inline constexpr std::string_view StoppedAnsweringDetail =
    "The organizer stopped answering. Is it switched on and connected?";

// The message a result of the module's operations is shown with as it is: a lock, or a memo
// not sent; empty for a count or success. ResultLineFailed has none here: the caller says it
// as a session that could not open, with StoppedAnsweringDetail beneath.
[[nodiscard]] std::string_view ResultMessage(int16_t result);
// Shows ResultMessage(result), when there is one.
void ShowResultMessage(MessageSink& messages, int16_t result);

// Calls a library function; an absent one counts as a failed call.
template <typename Fn, typename... Args>
[[nodiscard]] int32_t CallLibrary(const Fn& fn, Args... args) {
  return fn ? fn(args...) : 0;
}

// The same, carried out through runner (on its thread); a call the runner does not run fails
// too. An absent function fails without reaching the runner.
template <typename Fn, typename... Args>
[[nodiscard]] int32_t CallLibrary(CallRunner& runner, const Fn& fn, Args... args) {
  if (!fn) {
    return 0;
  }
  int32_t result = 0;
  return runner.Run([&] { result = fn(args...); }) ? result : 0;
}

}  // namespace orlisk
