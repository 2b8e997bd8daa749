// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <cstdint>

namespace orlisk {

// MemoCount after a refresh that the organizer refused (locked, or the tag list refused).
inline constexpr int16_t ResultLocked = -9;

// The window-level variables that every panel shares, for as long as the main window lives.
struct WindowState {
  int16_t PortNumber = 0;  // COM port for every link session
  bool TrayOption = false;
  bool PageLoadFailed = false;
  int16_t MemoCount = 0;  // memos in the cache after the last refresh, or ResultLocked
  bool FetchAborted = false;
};

}  // namespace orlisk
