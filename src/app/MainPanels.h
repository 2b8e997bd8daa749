// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>

#include "app_base/AppServices.h"
#include "app_base/WindowState.h"
#include "archive/MemoRestore.h"
#include "link/Credentials.h"
#include "link/ViveZir.h"
#include "tray/cSysTray.h"

class QMainWindow;
class QWidget;

namespace orlisk {

class ArchiveFrm;
class ConfigFrm;
class ListMemoFrm;
class NewMemoFrm;
class SyncWithFolder;
class SysTrayFace;
class WebFrm;

// The main window's four panels in one rectangle, one shown at a time, the archive window, and
// the sync with a folder.
// The composer is made with the window (in its central area); the others when first opened or
// asked for, so no start-up pays for them. Each panel gets only the parts of the link, the
// window's state and the platform that it uses. The panels are the window's children.
class MainPanels {
 public:
  MainPanels(const AppServices& services, ViveZir& link, WindowState& state,
             Credentials& credentials, cSysTray& sysTray, QMainWindow& window);
  // The tray control's face goes with the panels; the control, ending after it, removes the
  // icon.
  ~MainPanels();
  MainPanels(const MainPanels&) = delete;
  MainPanels& operator=(const MainPanels&) = delete;

  // The window's start-up: the composer shown, every other panel made so far hidden.
  void ShowStartPanel();

  // The menu handlers' panel switches.
  void ShowComposer();
  void ShowMemoList();
  void ShowArchive();
  void ShowWebPanel();
  void ShowConfiguration();
  // The menu's sync with a folder; no panel is switched.
  void SyncFolder();
  // A captured page: the composer's title and body filled, then the composer shown; its
  // category list is not refilled.
  void ShowPageInComposer(const QString& title, const QString& body);

  NewMemoFrm* composer() const { return newMemoFrm_; }
  WebFrm* webPanel();
  void WhenWebPanelMade(std::function<void(WebFrm&)> made) { webPanelMade_ = std::move(made); }
  ConfigFrm* configuration();
  ListMemoFrm* memoBrowser();
  ArchiveFrm* archiveWindow() const { return archiveFrm_; }

 private:
  static void PlaceAndShow(QWidget* panel);
  static void HideAll(std::initializer_list<QWidget*> panels);

  AppServices services_;
  ViveZir& link_;
  WindowState& state_;
  Credentials& credentials_;
  cSysTray& sysTray_;
  QMainWindow& window_;
  MemoRestore restore_;
  QWidget* area_;  // the window's central widget, where the panels lie
  NewMemoFrm* newMemoFrm_;
  ListMemoFrm* listMemoFrm_ = nullptr;
  WebFrm* webFrm_ = nullptr;
  std::function<void(WebFrm&)> webPanelMade_;
  ConfigFrm* configFrm_ = nullptr;
  ArchiveFrm* archiveFrm_ = nullptr;
  std::unique_ptr<SyncWithFolder> syncWithFolder_;
  SysTrayFace* sysTrayFace_ = nullptr;
};

}  // namespace orlisk
