// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "sync/ContentHash.h"

#include "base/Sha256.h"

namespace orlisk::sync {

ContentHash HashOf(std::string_view bytes) {
  return "sha256:" + Sha256Hex(bytes);
}

}  // namespace orlisk::sync
