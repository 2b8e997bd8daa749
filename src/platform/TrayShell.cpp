// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "platform/TrayShell.h"

namespace orlisk {

int32_t DefaultWindowProc(TrayShell&, WindowHandle, uint32_t, uint32_t, int32_t) {
  return 0;
}

WindowHandle TrayShell::CreateWindow() {
  const WindowHandle window = nextWindow_++;
  windows_[window] = Window{};
  return window;
}

void TrayShell::DestroyWindow(WindowHandle window) {
  windows_.erase(window);
}

WindowProc TrayShell::SetWindowProc(WindowHandle window, WindowProc proc) {
  const auto it = windows_.find(window);
  if (it == windows_.end()) {
    return nullptr;
  }
  const WindowProc previous = it->second.proc;
  it->second.proc = proc != nullptr ? proc : DefaultWindowProc;
  return previous;
}

WindowProc TrayShell::GetWindowProc(WindowHandle window) const {
  const auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : it->second.proc;
}

void TrayShell::SetUserData(WindowHandle window, uintptr_t value) {
  const auto it = windows_.find(window);
  if (it != windows_.end()) {
    it->second.userData = value;
  }
}

uintptr_t TrayShell::GetUserData(WindowHandle window) const {
  const auto it = windows_.find(window);
  return it == windows_.end() ? 0 : it->second.userData;
}

int32_t TrayShell::CallWindowProc(WindowProc proc, WindowHandle window, uint32_t message,
                                  uint32_t wParam, int32_t lParam) {
  return proc != nullptr ? proc(*this, window, message, wParam, lParam) : 0;
}

int32_t TrayShell::SendMessage(WindowHandle window, uint32_t message, uint32_t wParam,
                               int32_t lParam) {
  return CallWindowProc(GetWindowProc(window), window, message, wParam, lParam);
}

}  // namespace orlisk
