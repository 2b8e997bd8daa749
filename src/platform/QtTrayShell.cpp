// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "platform/QtTrayShell.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QGuiApplication>
#include <algorithm>

#include "base/Cp1252.h"
#include "platform/QtText.h"

namespace orlisk {
namespace {

QString TipText(const std::array<uint8_t, TipFieldSize>& field) {
  // The tip ends at its zero; a field without one is read whole, never past its end.
  const auto end = std::find(field.begin(), field.end(), uint8_t{0});
  const std::u16string text = DecodeCp1252(std::string_view(
      reinterpret_cast<const char*>(field.data()), static_cast<std::size_t>(end - field.begin())));
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Qt's own test, which it makes once, when it makes its first icon: a StatusNotifierWatcher on
// the session bus with a host registered. Only the desktop platforms have that tray; elsewhere
// (offscreen) the bus is not asked.
QtTrayShell::TrayHost HostOfIcons() {
  const QString platform = QGuiApplication::platformName();
  if (platform != QLatin1String("xcb") && platform != QLatin1String("wayland")) {
    return QtTrayShell::TrayHost::XTray;
  }
  const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || bus.interface() == nullptr ||
      !bus.interface()->isServiceRegistered(watcherName).value()) {
    return QtTrayShell::TrayHost::XTray;
  }
  const QDBusInterface watcher(watcherName, QStringLiteral("/StatusNotifierWatcher"), watcherName,
                               bus);
  return watcher.property("IsStatusNotifierHostRegistered").toBool()
             ? QtTrayShell::TrayHost::StatusNotifier
             : QtTrayShell::TrayHost::XTray;
}

}  // namespace

QtTrayShell::QtTrayShell() : menu_(std::make_unique<QMenu>()) {}

QtTrayShell::~QtTrayShell() {
  for (auto& [key, shown] : icons_) {
    delete shown.icon;
  }
  for (const QPointer<QSystemTrayIcon>& icon : removed_) {
    delete icon.data();
  }
}

bool QtTrayShell::NotifyIcon(uint32_t message, const NotifyIconRecord& record) {
  const NotifyIconData data = DecodeNotifyIconData(record);
  if (data.cbSize != NotifyIconDataSize) {
    return false;
  }
  const IconKey key{data.hWnd, data.uID};
  const auto it = icons_.find(key);
  switch (message) {
    case NimAdd: {
      if (it != icons_.end()) {
        return false;
      }
      if (!host_) {
        host_ = HostOfIcons();
      }
      auto* icon = new QSystemTrayIcon;
      icon->setContextMenu(menu_.get());
      QObject::connect(icon, &QSystemTrayIcon::activated, icon,
                       [this, key](QSystemTrayIcon::ActivationReason reason) {
                         for (uint32_t mouseMessage : MouseMessages(reason, Host())) {
                           Deliver(key, mouseMessage);
                         }
                       });
      Apply(*icon, data);
      icons_[key] = ShownIcon{icon, (data.uFlags & NifMessage) != 0 ? data.uCallbackMessage : 0};
      icon->show();
      return true;
    }
    case NimModify:
      if (it == icons_.end()) {
        return false;
      }
      Apply(*it->second.icon, data);
      if ((data.uFlags & NifMessage) != 0) {
        it->second.callbackMessage = data.uCallbackMessage;
      }
      return true;
    case NimDelete:
      if (it == icons_.end()) {
        return false;
      }
      it->second.icon->hide();
      // The request may come from inside the icon's own activation.
      it->second.icon->deleteLater();
      removed_.emplace_back(it->second.icon);
      icons_.erase(it);
      return true;
    default:
      return false;
  }
}

void QtTrayShell::Apply(QSystemTrayIcon& icon, const NotifyIconData& data) {
  if ((data.uFlags & NifIcon) != 0) {
    icon.setIcon(Image(data.hIcon));
  }
  if ((data.uFlags & NifTip) != 0) {
    icon.setToolTip(TipText(data.szTip));
  }
}

QSystemTrayIcon* QtTrayShell::QtIcon(WindowHandle window, uint32_t id) const {
  const auto it = icons_.find(IconKey{window, id});
  return it != icons_.end() ? it->second.icon : nullptr;
}

bool QtTrayShell::Available() const {
  return QSystemTrayIcon::isSystemTrayAvailable();
}

uint32_t QtTrayShell::LoadIcon(std::string_view image) {
  const auto it = iconHandles_.find(image);
  if (it != iconHandles_.end()) {
    return it->second;
  }
  const auto handle = static_cast<uint32_t>(iconHandles_.size() + 1);
  iconHandles_.emplace(std::string(image), handle);
  // Loaded at start-up, shown perhaps never: the picture is decoded when it is.
  iconFiles_[handle] = FromUtf8(image);
  return handle;
}

QIcon QtTrayShell::Image(uint32_t handle) {
  auto decoded = iconImages_.find(handle);
  if (decoded == iconImages_.end()) {
    const auto file = iconFiles_.find(handle);
    if (file == iconFiles_.end()) {
      return {};
    }
    decoded = iconImages_.emplace(handle, QIcon(file->second)).first;
  }
  return decoded->second;
}

void QtTrayShell::SetMenu(std::vector<TrayMenuEntry> entries) {
  menu_->clear();
  for (TrayMenuEntry& entry : entries) {
    QAction* action = menu_->addAction(QString::fromStdString(entry.text));
    QObject::connect(action, &QAction::triggered, menu_.get(), [chosen = std::move(entry.chosen)] {
      if (chosen) {
        chosen();
      }
    });
  }
}

std::vector<uint32_t> QtTrayShell::MouseMessages(QSystemTrayIcon::ActivationReason reason,
                                                 TrayHost host) {
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      if (host == TrayHost::StatusNotifier) {
        return {WmLButtonDblClk};
      }
      return {WmLButtonDown, WmLButtonUp};
    case QSystemTrayIcon::DoubleClick:
      return {WmLButtonDblClk};
    case QSystemTrayIcon::Context:
      return {WmRButtonDown, WmRButtonUp};
    case QSystemTrayIcon::MiddleClick:
      return {WmMButtonDown, WmMButtonUp};
    case QSystemTrayIcon::Unknown:
      break;
  }
  return {};
}

void QtTrayShell::Deliver(IconKey key, uint32_t mouseMessage) {
  // Looked up for every message: the one before may have removed the icon.
  const auto it = icons_.find(key);
  if (it == icons_.end() || it->second.callbackMessage == 0) {
    return;
  }
  SendMessage(key.first, it->second.callbackMessage, key.second,
              static_cast<int32_t>(mouseMessage));
}

}  // namespace orlisk
