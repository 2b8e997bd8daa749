// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "tray/mSysTray.h"

#include <array>

#include "tray/cSysTray.h"

namespace orlisk::mSysTray {

WindowProc PreviousWindowProc = DefaultWindowProc;

int32_t TrayWindowProc(TrayShell& shell, WindowHandle window, uint32_t message, uint32_t wParam,
                       int32_t lParam) {
  if (message == TrayCallbackMessage) {
    // Not an owning reference: the control outlives its shown icon, and ends by removing it.
    auto* control = reinterpret_cast<cSysTray*>(shell.GetUserData(window));
    if (control != nullptr) {
      control->HandleNotification(lParam, wParam);
    }
  }
  return shell.CallWindowProc(PreviousWindowProc, window, message, wParam, lParam);
}

Notification NotificationFor(int32_t mouseMessage) {
  struct Row {
    int32_t message;
    Notification notification;
  };
  static constexpr std::array<Row, 7> Table{{
      {WmMouseMove, {TrayEvent::MouseMove, 0}},
      {WmLButtonDown, {TrayEvent::MouseDown, 1}},
      {WmLButtonUp, {TrayEvent::MouseUp, 1}},
      {WmLButtonDblClk, {TrayEvent::MouseDblClick, 1}},
      {WmRButtonDown, {TrayEvent::MouseDown, 2}},
      {WmRButtonUp, {TrayEvent::MouseUp, 2}},
      {WmRButtonDblClk, {TrayEvent::MouseDblClick, 2}},
  }};
  for (const Row& row : Table) {
    if (row.message == mouseMessage) {
      return row.notification;
    }
  }
  return {};
}

}  // namespace orlisk::mSysTray
