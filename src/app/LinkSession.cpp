#include "app/LinkSession.h"

namespace orlisk {

void InLinkSession(AppServices& services, LinkSessions& sessions, int16_t port,
                   const std::function<void()>& work) {
  // Message boxes inside the session run the event loop; a page that completes meanwhile
  // waits until the session is closed.
  // The session keeps the event loop from painting until it ends.
  services.status.ShowNow();
  services.gate.Hold([&] {
    if (sessions.OpenLinkSession(port)) {
      work();
    } else {
      services.pointer.SetDefault();
      services.messages.ShowMessage(NoLinkMessage);
    }
    sessions.CloseLinkSession();
    services.pointer.SetDefault();
    services.status.SetText("");
  });
}

}  // namespace orlisk
