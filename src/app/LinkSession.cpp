#include "app/LinkSession.h"

namespace orlisk {

void InLinkSession(AppServices& services, int16_t port, const std::function<void()>& work) {
  services.work.Begin();
  if (services.link.OpenLinkSession(port)) {
    work();
  } else {
    services.pointer.SetDefault();
    services.messages.ShowMessage(NoLinkMessage);
  }
  services.link.CloseLinkSession();
  services.pointer.SetDefault();
  services.status.SetText("");
  services.work.End();
}

}  // namespace orlisk
