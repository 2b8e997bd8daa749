// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <cstdint>

namespace orlisk {

// MemoCount after a refresh that the organizer refused (locked, or the tag list refused).
inline constexpr int16_t ResultLocked = -9;

// The window-level variables that every panel shares, for as long as the main window lives.
// The window owns them and hands each panel what it uses: the composer and the archive window
// read only (const), the others write what they change, as listed. They stay in one place, not
// in the panels that change them, because the window's start-up sets three of them before any
// of those panels is made (the panels are made when first opened), and the window reads the
// tray option itself.
struct WindowState {
  // COM port for every link session. Written by the start-up and the configuration panel.
  int16_t PortNumber = 0;
  // Written by the start-up and the configuration panel; the window's close reads it.
  bool TrayOption = false;
  // Written by the start-up, the web panel and its page capture.
  bool PageLoadFailed = false;
  // Memos in the cache after the last refresh, or ResultLocked. Written by the memo browser.
  int16_t MemoCount = 0;
  // Written by the web panel; its page capture reads it.
  bool FetchAborted = false;
};

}  // namespace orlisk
