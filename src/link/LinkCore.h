// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// What every part of the organizer link module shares: the library it calls the organizer
// through and what tells why its sessions failed to open, the reporter of the organizer's own
// messages, and where long operations report how far they have come.
//
// Results: library calls succeed when they return 1. The module's own operations return a
// Result (base/Result.h) whose failure has the kind that the organizer's answer or the line
// gave (KindOfResponse) and the reason a caller shows; the organizer library's codes stay here.

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/Result.h"
#include "link/PortFailure.h"
#include "link/tops.h"
#include "platform/CallRunner.h"
#include "platform/MessageSink.h"
#include "platform/Progress.h"

namespace orlisk {

struct LinkCore {
  const TopsLibrary& library;
  // Where the organizer's own messages ("Insufficient space in memory") are shown, at the
  // moment its refusal is read: an upload goes on with its next part after one, so the message
  // cannot wait for the operation's result. The window supplies its message boxes, the command
  // line its lines on standard error. Nothing else of the link is shown from here: every other
  // failure goes up to the caller as a Failure.
  MessageSink& organizerMessages;
  Progress& progress = NoProgressShown();
  const PortDiagnosis& ports = NoPortDiagnosis();  // why the library's Begin failed
  // What a session that does not open advises: the window's panel or the command line's options.
  PortAdvice portAdvice = PortAdvice::Window;
};

inline constexpr std::string_view LockedMessage = "Please unlock your Avigo first!";
inline constexpr std::string_view NoLinkMessage = "Could not open Avigo - Check connection!";
inline constexpr std::string_view NotSentMessage = "Memo could not be sent - Check connection!";
// Beneath NoLinkMessage when the session opened but a call of it got no answer.
inline constexpr std::string_view StoppedAnsweringDetail =
    "The organizer stopped answering. Is it switched on and connected?";

// The kind of failure an organizer's response code stands for: Locked, NoRoom (out of memory
// or record IDs, a low battery) or Refused; nullopt (no code: the call was lost on the line)
// is Unreachable.
[[nodiscard]] ErrorKind KindOfResponse(std::optional<int32_t> response);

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
