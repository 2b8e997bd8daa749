// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The tray window procedure: while a control's icon is shown, it stands in front of the
// window's own procedure, hands the icon's notifications to the control and passes every
// message on.

#include <cstdint>

#include "platform/TrayShell.h"

namespace orlisk::mSysTray {

// The icon's callback message: the first private window message (1024) plus 101.
inline constexpr uint32_t TrayCallbackMessage = 1125;

// The procedure the control replaced. One for the whole program, so at most one control may
// show its icon at a time.
extern WindowProc PreviousWindowProc;

// A 1125 goes to the control found in the window's user data, with the mouse message (second
// parameter) and the icon id (first); then every message, 1125 too, goes to PreviousWindowProc
// and its result is returned.
int32_t TrayWindowProc(TrayShell& shell, WindowHandle window, uint32_t message, uint32_t wParam,
                       int32_t lParam);

// What a mouse message of the icon raises.
enum class TrayEvent { None, MouseMove, MouseDown, MouseUp, MouseDblClick };
struct Notification {
  TrayEvent event = TrayEvent::None;
  int16_t button = 0;  // 1 left, 2 right; 0 for a move or none
};
[[nodiscard]] Notification NotificationFor(int32_t mouseMessage);

}  // namespace orlisk::mSysTray
