// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/TrayShell.h"

namespace orlisk {

// The notification area through QSystemTrayIcon: one QSystemTrayIcon per added (hWnd, uID).
// Its activations become mouse messages: a click 513 then 514, a double-click 515, the context
// button 516 then 517, the middle button 519 then 520.
//
// Qt shows the icons in an X tray, which reports every click, or, when the session bus has a
// StatusNotifierWatcher with a host, as StatusNotifierItems. Such a host asks the item to
// activate (a click on it, as most hosts have it) and never reports a double-click: there the
// activation is the icon's double-click, its default action.
class QtTrayShell : public TrayShell {
 public:
  enum class TrayHost { XTray, StatusNotifier };

  QtTrayShell();
  ~QtTrayShell() override;
  bool NotifyIcon(uint32_t message, const NotifyIconRecord& record) override;
  [[nodiscard]] bool Available() const override;
  [[nodiscard]] uint32_t LoadIcon(std::string_view image) override;
  void SetMenu(std::vector<TrayMenuEntry> entries) override;

  // The Qt icon shown for (window, id), or nullptr while none is.
  [[nodiscard]] QSystemTrayIcon* QtIcon(WindowHandle window, uint32_t id) const;

  // The mouse messages an activation becomes, in the order they are delivered.
  [[nodiscard]] static std::vector<uint32_t> MouseMessages(QSystemTrayIcon::ActivationReason reason,
                                                           TrayHost host = TrayHost::XTray);
  // Where the icons are shown, as Qt chose it for the first one; XTray before that.
  [[nodiscard]] TrayHost Host() const { return host_.value_or(TrayHost::XTray); }

 private:
  using IconKey = std::pair<WindowHandle, uint32_t>;
  struct ShownIcon {
    QSystemTrayIcon* icon = nullptr;
    uint32_t callbackMessage = 0;
  };
  void Apply(QSystemTrayIcon& icon, const NotifyIconData& data);
  [[nodiscard]] QIcon Image(uint32_t handle);
  void Deliver(IconKey key, uint32_t mouseMessage);

  std::unique_ptr<QMenu> menu_;
  std::map<IconKey, ShownIcon> icons_;
  std::vector<QPointer<QSystemTrayIcon>> removed_;  // deleted later, or at the end at the latest
  std::map<std::string, uint32_t, std::less<>> iconHandles_;
  std::map<uint32_t, QString> iconFiles_;
  std::map<uint32_t, QIcon> iconImages_;  // each decoded the first time it is shown
  std::optional<TrayHost> host_;
};

}  // namespace orlisk
