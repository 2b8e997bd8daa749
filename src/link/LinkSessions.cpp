// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "link/LinkSessions.h"

#include <algorithm>
#include <array>
#include <string>

#include "link/Organizer.h"

namespace orlisk {

// Turns the library's bare success or failure into a reason a caller can act on. A failed opening
// is explained by the port diagnosis, a failed unlock by ReadFailure, which fetches the response
// code and so tells a refusal from a lost call. That code stays in lastResponse_ until the next
// ReadFailure or opening.
Status LinkSessions::OpenLinkSession(int16_t port) {
  // The library may write into the name; it gets a copy that is dropped afterwards.
  std::array<char, LinkName.size() + 1> name{};
  // The array is zero-filled and one longer than LinkName, so the copy stays zero-terminated.
  std::copy(LinkName.begin(), LinkName.end(), name.begin());
  lastResponse_.reset();
  if (CallLibrary(core_.library.TOPS_BeginSession, int32_t{port}, int32_t{1}, name.data()) == 1) {
    return {};
  }
  return orlisk::Failure{ErrorKind::Unreachable,
                         PortFailureDetail(core_.ports.LastPortFailure(), core_.portAdvice)};
}

void LinkSessions::CloseLinkSession() {
  (void)CallLibrary(core_.library.TOPS_EndSession);
}

LinkSessions::Failure LinkSessions::ReadFailure() {
  int32_t reserved = 0;
  int32_t responseCode = 0;
  if (CallLibrary(core_.library.TOPS_GetUnexpectedResponse, &reserved, &responseCode) != 1) {
    // The library keeps a code only for a refusal; without one the call was lost.
    lastResponse_.reset();
    return {-1, true, ErrorKind::Unreachable};
  }
  lastResponse_ = responseCode;
  const ErrorKind kind = KindOfResponse(responseCode);
  // Locked returns 0 without showing a message, so a caller holding a password can try it first.
  if (responseCode == code::Locked) {
    return {0, false, kind};
  }
  const std::string_view message = ResponseMessage(responseCode);
  if (message.empty()) {
    // The response is -1 here as for a lost call; onLine and kind tell the two apart.
    return {-1, false, kind};
  }
  core_.organizerMessages.ShowMessage(message);
  return {static_cast<int16_t>(responseCode), false, kind};
}

Status LinkSessions::UnlockOrganizer(std::string_view password) {
  switch (TryUnlock(password)) {
    case Unlock::Taken:
      return {};
    case Unlock::Refused:
      return orlisk::Failure{ErrorKind::Locked, "the organizer refused the password"};
    case Unlock::LineFailed:
      break;
  }
  return orlisk::Failure{ErrorKind::Unreachable, std::string(StoppedAnsweringDetail)};
}

LinkSessions::Unlock LinkSessions::TryUnlock(std::string_view password) {
  PasswordBlock block{};
  // This path makes no library call, so lastResponse_ keeps its earlier value.
  if (!MakePasswordBlock(password, block)) {
    return Unlock::Refused;
  }
  const uint8_t* bytes = block.data();
  if (CallLibrary(core_.library.TOPS_PutCommand, int32_t{0}, bytes) == 1) {
    return Unlock::Taken;
  }
  // Whatever code was read counts as Refused, not just Locked.
  return ReadFailure().onLine ? Unlock::LineFailed : Unlock::Refused;
}

}  // namespace orlisk
