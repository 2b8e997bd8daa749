// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "tray/cSysTray.h"

#include <algorithm>

#include "base/Cp1252.h"
#include "tray/mSysTray.h"

namespace orlisk {

std::array<uint8_t, TipFieldSize> TipField(std::u16string_view tip) {
  std::array<uint8_t, TipFieldSize> field;
  field.fill(' ');
  // One byte per character, so cutting the bytes cuts the characters; the last byte of the
  // field is always left for the zero.
  const std::string bytes = EncodeCp1252(tip);
  const std::size_t placed = std::min(bytes.size(), TipFieldSize - 1);
  std::copy_n(bytes.begin(), placed, field.begin());
  field[placed] = 0;
  return field;
}

cSysTray::cSysTray(TrayShell& shell, bool userMode)
    : shell_(shell),
      userMode_(userMode),
      windowHandle_(shell.CreateWindow()),
      background_(LoadIconPicture(shell, BuiltInIconImage)) {}

cSysTray::~cSysTray() {
  if (inTray_) {
    SetInTray(false);
  }
  shell_.DestroyWindow(windowHandle_);
}

PictureRef cSysTray::LoadIconPicture(TrayShell& shell, std::string_view image) {
  return std::make_shared<const Picture>(
      Picture{PictureType::Icon, std::string(image), shell.LoadIcon(image)});
}

NotifyIconData cSysTray::Record() const {
  NotifyIconData data;
  data.hWnd = windowHandle_;
  data.uID = iconId_;
  return data;
}

void cSysTray::AddIcon() {
  NotifyIconData data = Record();
  data.uFlags = NifMessage;
  data.uCallbackMessage = mSysTray::TrayCallbackMessage;
  if (trayIcon_) {
    data.uFlags |= NifIcon;
    data.hIcon = trayIcon_->handle;
  }
  if (!trayTip_.empty()) {
    data.uFlags |= NifTip;
    data.szTip = TipField(trayTip_);
  }
  shell_.NotifyIcon(NimAdd, EncodeNotifyIconData(data));
}

void cSysTray::SetInTray(bool value) {
  if (value == inTray_) {
    return;
  }
  if (value && userMode_) {
    mSysTray::PreviousWindowProc = shell_.SetWindowProc(windowHandle_, mSysTray::TrayWindowProc);
    shell_.SetUserData(windowHandle_, reinterpret_cast<uintptr_t>(this));
    AddIcon();
    iconAdded_ = true;
  }
  if (!value && iconAdded_) {
    shell_.NotifyIcon(NimDelete, EncodeNotifyIconData(Record()));
    shell_.SetWindowProc(windowHandle_, mSysTray::PreviousWindowProc);
    iconAdded_ = false;
  }
  inTray_ = value;
  if (PropertyChanged) {
    PropertyChanged("InTray");
  }
}

void cSysTray::SetTrayTip(std::u16string_view tip) {
  if (iconAdded_) {
    NotifyIconData data = Record();
    data.uFlags = NifTip;
    data.szTip = TipField(tip);
    shell_.NotifyIcon(NimModify, EncodeNotifyIconData(data));
  }
  trayTip_ = tip;
  if (PropertyChanged) {
    PropertyChanged("TrayTip");
  }
}

void cSysTray::SetTrayIcon(PictureRef picture) {
  if (!picture || picture->type != PictureType::Icon) {
    return;
  }
  if (iconAdded_) {
    NotifyIconData data = Record();
    data.uFlags = NifIcon;
    data.hIcon = picture->handle;
    shell_.NotifyIcon(NimModify, EncodeNotifyIconData(data));
  }
  trayIcon_ = picture;
  background_ = std::move(picture);
  if (FaceChanged) {
    FaceChanged();
  }
  if (PropertyChanged) {
    PropertyChanged("TrayIcon");
  }
}

void cSysTray::InitProperties() {
  SetInTray(false);
  SetTrayTip(DefaultTip);
  SetTrayIcon(LoadIconPicture(shell_, BuiltInIconImage));
}

void cSysTray::ReadProperties(const PropertyBag& bag) {
  // A stored value of the wrong kind reads as absent.
  const auto inTray = bag.Read("InTray");
  SetInTray(inTray && std::holds_alternative<bool>(*inTray) && std::get<bool>(*inTray));
  const auto icon = bag.Read("TrayIcon");
  SetTrayIcon(icon && std::holds_alternative<PictureRef>(*icon)
                  ? std::get<PictureRef>(*icon)
                  : LoadIconPicture(shell_, BuiltInIconImage));
  const auto tip = bag.Read("TrayTip");
  SetTrayTip(tip && std::holds_alternative<std::u16string>(*tip) ? std::get<std::u16string>(*tip)
                                                                 : std::u16string(DefaultTip));
}

void cSysTray::WriteProperties(PropertyBag& bag) const {
  bag.Write("InTray", inTray_);
  bag.Write("TrayIcon", trayIcon_);
  bag.Write("TrayTip", trayTip_);
}

void cSysTray::HandleNotification(int32_t mouseMessage, uint32_t iconId) {
  const mSysTray::Notification notification = mSysTray::NotificationFor(mouseMessage);
  int32_t id = static_cast<int32_t>(iconId);
  int16_t button = notification.button;
  switch (notification.event) {
    case mSysTray::TrayEvent::MouseMove:
      if (events.MouseMove) {
        events.MouseMove(id);
      }
      break;
    case mSysTray::TrayEvent::MouseDown:
      if (events.MouseDown) {
        events.MouseDown(button, id);
      }
      break;
    case mSysTray::TrayEvent::MouseUp:
      if (events.MouseUp) {
        events.MouseUp(button, id);
      }
      break;
    case mSysTray::TrayEvent::MouseDblClick:
      if (events.MouseDblClick) {
        events.MouseDblClick(button, id);
      }
      break;
    case mSysTray::TrayEvent::None:
      break;
  }
}

}  // namespace orlisk
