#include "app/LinkSession.h"

namespace orlisk {

void InLinkSession(AppServices& services, LinkSessions& sessions, int16_t port,
                   const std::function<void()>& work) {
  services.work.Begin();
  if (sessions.OpenLinkSession(port)) {
    work();
  } else {
    services.pointer.SetDefault();
    services.messages.ShowMessage(NoLinkMessage);
  }
  sessions.CloseLinkSession();
  services.pointer.SetDefault();
  services.status.SetText("");
  services.work.End();
}

}  // namespace orlisk
