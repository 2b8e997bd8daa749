// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "app_base/AppServices.h"
#include "base/Result.h"
#include "link/LinkSessions.h"
#include "platform/MessageSink.h"
#include "platform/StatusLine.h"

namespace orlisk {

// How every command that talks to the organizer ends, once it has shown its busy pointer and
// status text: opens a link session on port through sessions and runs work in it; when the session
// cannot be opened, sets the default pointer and then says so, with the reason beneath. Closes the
// session in every case, also after a failed open, then sets the default pointer and empties the
// status line. Holds the services' gate from the open to the end.
void InLinkSession(CommandServices& services, LinkSessions& sessions, int16_t port,
                   const std::function<void()>& work);

// Shows why a link operation failed, as it is (LockedMessage, NotSentMessage, ...); nothing for
// a success, or for a failure without a reason: the organizer's own message has said it.
void ShowFailure(MessageSink& messages, const Status& status);

// After a send of text has ended its session: the status line says how many characters the
// organizer got replaced or dropped (ChangedReport), when the memo went (every part stored, or
// those not stored refused with the organizer's own message, which said what became of them).
// Otherwise, or with nothing changed, the line stays as the session left it.
void ShowChangedReport(StatusLine& status, const Status& sent, std::size_t changed);

}  // namespace orlisk
