// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The tray icon control: one icon in the desktop's notification area, its picture and tip, and
// mouse actions on it turned into the control's events.
//
// Properties: InTray (true adds the icon, false removes it; a repeated value does nothing),
// TrayIcon (takes only an icon picture), TrayTip (shown at once while the icon is in the tray).
// Every accepted write is reported to PropertyChanged under the property's name. The shell's
// answers are not examined: IconAdded follows the requests. While the icon is shown the
// control's window runs mSysTray::TrayWindowProc; the control ends by removing its icon.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/TrayShell.h"
#include "tray/Picture.h"
#include "tray/PropertyBag.h"

namespace orlisk {

class cSysTray {
 public:
  // Events, in this order of declaration. Button is 1 (left) or 2 (right); id is the IconId.
  // Both are passed by reference.
  struct Events {
    std::function<void(int32_t& id)> MouseMove;
    std::function<void(int16_t& Button, int32_t& id)> MouseDown;
    std::function<void(int16_t& Button, int32_t& id)> MouseUp;
    std::function<void(int16_t& Button, int32_t& id)> MouseDblClick;
  };

  // The image of the built-in icon (32 x 32, 16 colours) and the default tip.
  static constexpr std::string_view BuiltInIconImage = ":/icons/orlisk-32.png";
  static constexpr std::u16string_view DefaultTip = u"Tray icon";

  // userMode is false inside a form designer: there InTray is recorded but no icon is added.
  explicit cSysTray(TrayShell& shell, bool userMode = true);
  ~cSysTray();
  cSysTray(const cSysTray&) = delete;
  cSysTray& operator=(const cSysTray&) = delete;

  [[nodiscard]] bool InTray() const { return inTray_; }
  void SetInTray(bool value);
  [[nodiscard]] const PictureRef& TrayIcon() const { return trayIcon_; }
  void SetTrayIcon(PictureRef picture);
  [[nodiscard]] const std::u16string& TrayTip() const { return trayTip_; }
  void SetTrayTip(std::u16string_view tip);

  [[nodiscard]] uint32_t IconId() const { return iconId_; }
  [[nodiscard]] WindowHandle Window() const { return windowHandle_; }
  [[nodiscard]] bool IconAdded() const { return iconAdded_; }
  // The face's background picture.
  [[nodiscard]] const PictureRef& Background() const { return background_; }

  // First placement on a form; loading and saving "InTray", "TrayIcon", "TrayTip".
  void InitProperties();
  void ReadProperties(const PropertyBag& bag);
  void WriteProperties(PropertyBag& bag) const;

  // The notification handler: a mouse message of the icon raises its event (table in
  // mSysTray); any other message raises none.
  void HandleNotification(int32_t mouseMessage, uint32_t iconId);

  // An icon picture of an image, with its handle from the shell.
  [[nodiscard]] static PictureRef LoadIconPicture(TrayShell& shell, std::string_view image);

  Events events;
  std::function<void(std::string_view name)> PropertyChanged;
  std::function<void()> FaceChanged;

 private:
  [[nodiscard]] NotifyIconData Record() const;
  void AddIcon();

  TrayShell& shell_;
  const bool userMode_;
  bool inTray_ = false;
  const uint32_t iconId_ = 0;
  std::u16string trayTip_;
  WindowHandle windowHandle_;
  PictureRef trayIcon_;
  bool iconAdded_ = false;
  PictureRef background_;
};

// The tip as the record carries it: at most 63 characters in 8-bit text, a zero, then blanks.
[[nodiscard]] std::array<uint8_t, TipFieldSize> TipField(std::u16string_view tip);

}  // namespace orlisk
