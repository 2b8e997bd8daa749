// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "app/AppWiring.h"

namespace orlisk {

AppServices AppWiring::Services() const {
  const CommandServices commands{.messages = platform_.messages,
                                 .pointer = platform_.pointer,
                                 .status = platform_.status,
                                 .gate = gate_};
  return AppServices{commands,       platform_.settings, platform_.printer, platform_.fileDialog,
                     platform_.word, platform_.browser,  platform_.tray,    archive_};
}

std::unique_ptr<OrliskMain> AppWiring::Window(ViveZir& link) const {
  return std::make_unique<OrliskMain>(Services(), link);
}

}  // namespace orlisk
