// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// Link sessions and the organizer's responses: opening and closing the link, fetching and
// showing the organizer's last unexpected response, and unlocking a password-protected
// organizer. None of them keeps state between calls, except the code last read, for callers
// that must tell a lock from a full memory without a message box to show it in.

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/Result.h"
#include "link/LinkCore.h"

namespace orlisk {

class LinkSessions {
 public:
  explicit LinkSessions(LinkCore core) : core_(core) {}

  // Opens a link session on a COM port. When the library did not open it, the reason is the
  // line shown beneath NoLinkMessage (PortFailureDetail): why the port could not be opened or
  // nothing answered on it; empty when the library cannot tell (the organizer refused the
  // session, or the library has no port diagnosis).
  [[nodiscard]] Status OpenLinkSession(int16_t port);
  // Ends the session; never reports anything.
  void CloseLinkSession();

  // Fetches the organizer's last response code and shows its message, if it has one, through
  // the core's organizerMessages.
  // Returns the code (0, 1, 2, 4 to 7) or -1 for a code without message or no code at all.
  int16_t ReadDeviceResponse() { return ReadFailure().response; }

  // How the last call failed, read as ReadDeviceResponse reads it (and with its message
  // shown). A call refused by the organizer leaves a response code; one that failed on the
  // line (no answer within its limit, the line gone) leaves none.
  struct Failure {
    int16_t response = -1;                    // what ReadDeviceResponse returns
    bool onLine = false;                      // no response code: the organizer did not answer
    ErrorKind kind = ErrorKind::Unreachable;  // KindOfResponse of the code read
  };
  [[nodiscard]] Failure ReadFailure();

  // Sends the password (8-bit text) to the organizer. Fails as Locked when the organizer
  // refused it (a password of more than 8 characters is refused here without any call), as
  // Unreachable when the call got no answer.
  [[nodiscard]] Status UnlockOrganizer(std::string_view password);
  // The same, telling a refused password from a call that failed on the line.
  enum class Unlock { Taken, Refused, LineFailed };
  [[nodiscard]] Unlock TryUnlock(std::string_view password);

  // The response code that the last ReadDeviceResponse of this session fetched, whatever it
  // showed; nullopt when it fetched none, or none was asked since the session was opened.
  [[nodiscard]] std::optional<int32_t> LastResponse() const { return lastResponse_; }

 private:
  LinkCore core_;
  std::optional<int32_t> lastResponse_;
};

}  // namespace orlisk
