// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once

namespace orlisk {

// The main window's mouse pointer. Not a stack: SetDefault always restores the normal pointer,
// however often SetBusy was called.
class Pointer {
 public:
  virtual ~Pointer() = default;
  virtual void SetBusy() = 0;
  virtual void SetDefault() = 0;
};

}  // namespace orlisk
