// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "app_base/LinkSession.h"

#include "app_base/Text.h"
#include "base/ScopeExit.h"

namespace orlisk {

void InLinkSession(CommandServices& services, LinkSessions& sessions, int16_t port,
                   const std::function<void()>& work) {
  // The text is on screen before the first call, also where the calls block the event loop.
  services.status.ShowNow();
  // Message boxes inside the session run the event loop; a page that completes meanwhile
  // waits until the session is closed.
  services.gate.Hold([&] {
    {
      // An exception from the work still closes the session before it goes on to the
      // command's boundary; one from closing it is lost to the one under way.
      bool closed = false;
      const ScopeExit close([&] {
        if (!closed) {
          try {
            sessions.CloseLinkSession();
          } catch (...) {
          }
        }
      });
      if (const Status opened = sessions.OpenLinkSession(port)) {
        work();
      } else {
        services.pointer.SetDefault();
        services.messages.ShowMessage(NoLinkMessage, opened.Reason());
      }
      closed = true;
      sessions.CloseLinkSession();
    }
    services.pointer.SetDefault();
    services.status.SetText("");
  });
}

void ShowFailure(MessageSink& messages, const Status& status) {
  if (!status && !status.Reason().empty()) {
    messages.ShowMessage(status.Reason());
  }
}

void ShowChangedReport(StatusLine& status, const Status& sent, std::size_t changed) {
  if (sent.Ok() || sent.Reason().empty()) {
    const std::string report = ChangedReport(changed);
    if (!report.empty()) {
      status.SetText(report);
    }
  }
}

}  // namespace orlisk
