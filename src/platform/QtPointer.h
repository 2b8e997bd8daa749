// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include "platform/Pointer.h"

namespace orlisk {

// The application's override cursor: the hourglass while busy, none otherwise.
class QtPointer : public Pointer {
 public:
  void SetBusy() override;
  void SetDefault() override;
};

}  // namespace orlisk
