// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "app_base/Command.h"

#include <exception>
#include <utility>

namespace orlisk {
namespace {

void Failed(CommandServices& services, std::string_view what) {
  services.pointer.SetDefault();
  services.status.SetText("");
  services.messages.ShowMessage(CommandFailedMessage, what);
}

}  // namespace

void RunCommand(CommandServices& services, std::function<void()> handler) {
  services.gate.WhenOpen([&services, handler = std::move(handler)] {
    try {
      handler();
    } catch (const std::exception& e) {
      Failed(services, e.what());
    } catch (...) {
      Failed(services, {});
    }
  });
}

}  // namespace orlisk
