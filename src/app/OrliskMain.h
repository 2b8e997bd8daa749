// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <QMainWindow>
#include <functional>
#include <memory>
#include <string_view>

#include "app/MainPanels.h"
#include "app_base/AppServices.h"
#include "app_base/WindowState.h"
#include "link/Credentials.h"
#include "link/ViveZir.h"
#include "tray/cSysTray.h"

namespace orlisk {

// Beneath the start-up's COM-port message when the settings could be read: the simulator that
// comes with Orlisk, as installed, and how its link is chosen.
inline constexpr std::string_view TryWithoutOrganizerDetail =
    "To try Orlisk without an organizer, start its simulator in a terminal: "
    "organizer-sim --link ~/avigo & Then select a COM port on the Configuration panel and "
    "choose the simulator's link (the device list offers it) as its device.";

// The main window: three menus, four panels in one rectangle (one shown at a time) and the
// status line. Load() is the start-up, run once before the window is first shown; the window is
// then shown unless HiddenAtStart(). With the tray option on, the window lives in the tray: the
// close box hides it and a double-click on the icon shows it again.
class OrliskMain : public QMainWindow {
  Q_OBJECT

 public:
  // Hands each panel the parts of link that it uses.
  OrliskMain(AppServices services, ViveZir& link, QWidget* parent = nullptr);
  ~OrliskMain() override;

  void Load();
  // Opens the archive and says so when it cannot be used. The program calls it once the window
  // is up.
  void OpenArchive();
  [[nodiscard]] bool HiddenAtStart() const { return hiddenAtStart_; }

  // The tray icon control's InTray: Enable and Disable set it right after TrayOption.
  void SetInTray(bool inTray);
  // The icon's double-click and its menu's "Show Orlisk": the window where it was.
  void ShowFromTray();
  // The icon menu's "Quit": ends the program as a close with the tray option off does.
  void QuitProgram();

  // Menu handlers: the panel switches are the panels' (MainPanels).
  void ShowComposer() { panels_->ShowComposer(); }            // "New"
  void ShowMemoList() { panels_->ShowMemoList(); }            // "List"
  void ShowArchive() { panels_->ShowArchive(); }              // "Archive"
  void SyncFolder() { panels_->SyncFolder(); }                // "Sync with folder..."
  void ShowWebPanel() { panels_->ShowWebPanel(); }            // "Get and Send"
  void ShowConfiguration() { panels_->ShowConfiguration(); }  // "Configuration"
  void ShowAbout();                                           // "About"
  // A captured page: the composer's title and body filled, then the composer shown; its
  // category list is not refilled.
  void ShowPageInComposer(const QString& title, const QString& body) {
    panels_->ShowPageInComposer(title, body);
  }

  WindowState& state() { return state_; }
  NewMemoFrm* composer() const { return panels_->composer(); }
  // The web panel, made (hidden) when first opened or asked for: no start-up pays for it.
  WebFrm* webPanel() { return panels_->webPanel(); }
  // Called with the web panel as it is made; the program gives it the browser's preview.
  void WhenWebPanelMade(std::function<void(WebFrm&)> made) {
    panels_->WhenWebPanelMade(std::move(made));
  }
  // The configuration panel, made (hidden) when first opened or asked for, and before the memo
  // browser and the archive window: its password box fills the window's credentials, which
  // those two read.
  ConfigFrm* configuration() { return panels_->configuration(); }
  // The memo browser, made (hidden) when first opened or asked for.
  ListMemoFrm* memoBrowser() { return panels_->memoBrowser(); }
  ArchiveFrm* archiveWindow() const { return panels_->archiveWindow(); }
  cSysTray& sysTray() { return sysTray_; }

  // The area below the menu bar, status bar included: 5160 x 3540 twips.
  static constexpr int InnerWidth = 344;
  static constexpr int InnerHeight = 236;

 protected:
  // The close box hides a window that lives in the tray; any other close ends the program,
  // during organizer work only once the work has ended.
  void closeEvent(QCloseEvent* event) override;
  // Notes the application's quit, where closes do not say whether the desktop sent them.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenus();
  void BuildTray();
  [[nodiscard]] bool LivesInTray() const;
  // Whether a close came from the window's close box or the desktop, not from a quit.
  [[nodiscard]] bool CloseFromDesktop(const QCloseEvent& event) const;

  AppServices services_;
  ViveZir& link_;  // its memo list's deletion marks are emptied at start-up
  WindowState state_;
  Credentials credentials_;  // the organizer's password, for this run only
  cSysTray sysTray_;
  std::unique_ptr<MainPanels> panels_;  // ends before the tray control: its face goes first
  bool hiddenAtStart_ = false;
  bool quitRequested_ = false;
  // Qt's Wayland client hands the compositor's close on as a close the program asked for; there,
  // a close is the desktop's unless the application was asked to quit.
  bool closesUnmarked_ = false;
  bool applicationQuit_ = false;
};

}  // namespace orlisk
