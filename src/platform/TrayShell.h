// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The desktop's notification area and the window subclassing that carries the icon's mouse
// messages, as the tray control uses them.
//
// An icon is added, changed and removed by NotifyIcon with the 88-byte record; the shell's
// answer says whether it took the request. While an icon is shown, every mouse action on it
// reaches the icon's window as that record's callback message, with the icon's id as first
// and the mouse message (512..521) as second parameter, through the procedure that window has
// at that moment. Windows, their procedures and user data are the same for every shell and live
// in this base class; only what touches the desktop is virtual.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/NotifyIconData.h"

namespace orlisk {

using WindowHandle = uint32_t;
class TrayShell;

// A window procedure. It runs under the shell it was given, as a Windows procedure runs under
// the process's user interface.
using WindowProc = int32_t (*)(TrayShell& shell, WindowHandle window, uint32_t message,
                               uint32_t wParam, int32_t lParam);

// What a window without a procedure of its own answers: nothing, 0.
int32_t DefaultWindowProc(TrayShell& shell, WindowHandle window, uint32_t message, uint32_t wParam,
                          int32_t lParam);

// One entry of the icon's context menu.
struct TrayMenuEntry {
  std::string text;  // UTF-8
  std::function<void()> chosen;
};

// Mouse messages as the shell delivers them.
inline constexpr uint32_t WmMouseMove = 512;
inline constexpr uint32_t WmLButtonDown = 513;
inline constexpr uint32_t WmLButtonUp = 514;
inline constexpr uint32_t WmLButtonDblClk = 515;
inline constexpr uint32_t WmRButtonDown = 516;
inline constexpr uint32_t WmRButtonUp = 517;
inline constexpr uint32_t WmRButtonDblClk = 518;
inline constexpr uint32_t WmMButtonDown = 519;
inline constexpr uint32_t WmMButtonUp = 520;
inline constexpr uint32_t WmMButtonDblClk = 521;

class TrayShell {
 public:
  virtual ~TrayShell() = default;

  // Shell_NotifyIcon: NimAdd, NimModify or NimDelete with the record.
  virtual bool NotifyIcon(uint32_t message, const NotifyIconRecord& record) = 0;
  // Whether the desktop has a notification area at this moment.
  [[nodiscard]] virtual bool Available() const = 0;
  // The handle of an icon image, for hIcon; the same image gives the same handle for the run.
  [[nodiscard]] virtual uint32_t LoadIcon(std::string_view image) = 0;
  // The entries of every icon's context menu, offered after the context button's messages.
  virtual void SetMenu(std::vector<TrayMenuEntry> entries) = 0;

  // A new window whose procedure is DefaultWindowProc and whose user data is 0.
  [[nodiscard]] WindowHandle CreateWindow();
  void DestroyWindow(WindowHandle window);
  // SetWindowLong with GWL_WNDPROC: puts proc in place and returns the one that was there
  // (nullptr for a window that does not exist, which is left alone).
  WindowProc SetWindowProc(WindowHandle window, WindowProc proc);
  [[nodiscard]] WindowProc GetWindowProc(WindowHandle window) const;
  // SetWindowLong / GetWindowLong with GWL_USERDATA.
  void SetUserData(WindowHandle window, uintptr_t value);
  [[nodiscard]] uintptr_t GetUserData(WindowHandle window) const;
  // CallWindowProc.
  int32_t CallWindowProc(WindowProc proc, WindowHandle window, uint32_t message, uint32_t wParam,
                         int32_t lParam);
  // Runs the window's present procedure; 0 for a window that does not exist.
  int32_t SendMessage(WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam);

 private:
  struct Window {
    WindowProc proc = DefaultWindowProc;
    uintptr_t userData = 0;
  };
  std::map<WindowHandle, Window> windows_;
  WindowHandle nextWindow_ = 1;
};

}  // namespace orlisk
