// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "app/MainPanels.h"

#include <QMainWindow>

#include "app/ArchiveFrm.h"
#include "app/ConfigFrm.h"
#include "app/ListMemoFrm.h"
#include "app/NewMemoFrm.h"
#include "app/SyncWithFolder.h"
#include "app_base/Command.h"
#include "base/Twips.h"
#include "tray/SysTrayFace.h"
#include "web/WebFrm.h"

namespace orlisk {
namespace {

// Where every panel lies, one at a time.
constexpr PixelRect PanelPlace = Twips(120, 120, 4935, 3015);

}  // namespace

MainPanels::MainPanels(const AppServices& services, ViveZir& link, WindowState& state,
                       Credentials& credentials, cSysTray& sysTray, QMainWindow& window)
    : services_(services),
      link_(link),
      state_(state),
      credentials_(credentials),
      sysTray_(sysTray),
      window_(window),
      restore_(link.core, link.sessions, link.categories, link.upload),
      area_(new QWidget(&window)) {
  window.setCentralWidget(area_);
  newMemoFrm_ = new NewMemoFrm(ComposerServices{services_, services_.fileDialog, services_.word},
                               link.sessions, link.categories, link.upload, state_, area_);
  newMemoFrm_->setGeometry(PanelPlace);
}

MainPanels::~MainPanels() {
  delete sysTrayFace_;
}

void MainPanels::ShowStartPanel() {
  PlaceAndShow(newMemoFrm_);
  HideAll({listMemoFrm_, webFrm_, configFrm_});
}

WebFrm* MainPanels::webPanel() {
  if (webFrm_ != nullptr) {
    return webFrm_;
  }
  webFrm_ = new WebFrm(
      WebServices{services_, services_.browser, services_.fileDialog, services_.settings},
      link_.sessions, link_.categories, link_.upload, state_,
      [this](const QString& title, const QString& body) { ShowPageInComposer(title, body); },
      area_);
  webFrm_->setGeometry(PanelPlace);
  webFrm_->setVisible(false);
  // The tray control's face has no use at run time; it sits hidden in the web panel.
  sysTrayFace_ = new SysTrayFace(sysTray_, webFrm_);
  sysTrayFace_->move(QRect(Twips(4320, 240, 0, 0)).topLeft());
  sysTrayFace_->setVisible(false);
  if (webPanelMade_) {
    webPanelMade_(*webFrm_);
  }
  return webFrm_;
}

ConfigFrm* MainPanels::configuration() {
  if (configFrm_ != nullptr) {
    return configFrm_;
  }
  // Its fields are filled when it is opened (Fill), from the state Load read.
  configFrm_ = new ConfigFrm(services_.settings, state_, credentials_, area_);
  configFrm_->setGeometry(PanelPlace);
  configFrm_->setVisible(false);
  // Enable and Disable: the icon is added or removed at once, before the option is saved.
  ConnectLocal(configFrm_, configFrm_, &ConfigFrm::TrayOptionChanged,
               [this](bool inTray) { sysTray_.SetInTray(inTray); });
  return configFrm_;
}

ListMemoFrm* MainPanels::memoBrowser() {
  if (listMemoFrm_ != nullptr) {
    return listMemoFrm_;
  }
  // The configuration panel comes first, as the box that fills the credentials Refresh gives.
  configuration();
  listMemoFrm_ = new ListMemoFrm(MemoListServices{services_, services_.printer, services_.archive},
                                 link_.sessions, link_.memoList, state_, credentials_, area_);
  listMemoFrm_->setGeometry(PanelPlace);
  listMemoFrm_->setVisible(false);
  return listMemoFrm_;
}

void MainPanels::PlaceAndShow(QWidget* panel) {
  panel->move(QRect(Twips(120, 120, 0, 0)).topLeft());
  panel->setVisible(true);
}

void MainPanels::HideAll(std::initializer_list<QWidget*> panels) {
  for (QWidget* panel : panels) {
    if (panel != nullptr) {  // a panel not made yet is hidden
      panel->setVisible(false);
    }
  }
}

void MainPanels::ShowComposer() {
  PlaceAndShow(newMemoFrm_);
  HideAll({listMemoFrm_, webFrm_, configFrm_});
  services_.status.SetText("");
  newMemoFrm_->RefillCategoryList();
  // Title and body kept their text, so the line says again what it said of them.
  newMemoFrm_->ShowWarnings();
}

void MainPanels::ShowMemoList() {
  PlaceAndShow(memoBrowser());
  HideAll({newMemoFrm_, webFrm_, configFrm_});
  services_.status.SetText("");
}

void MainPanels::ShowArchive() {
  if (services_.archive.Archive() == nullptr) {
    services_.messages.ShowMessage(ArchiveUnusableMessage, services_.archive.Problem());
    return;
  }
  if (archiveFrm_ == nullptr) {
    configuration();  // as for the memo browser: its box fills the credentials a restore gives
    archiveFrm_ = new ArchiveFrm(ArchiveWindowServices{services_, services_.archive,
                                                       services_.fileDialog, services_.settings},
                                 link_.sessions, restore_, state_, credentials_, &window_);
  }
  archiveFrm_->Open();
}

void MainPanels::SyncFolder() {
  if (syncWithFolder_ == nullptr) {
    syncWithFolder_ = std::make_unique<SyncWithFolder>(
        FolderSyncServices{services_, services_.archive, services_.fileDialog, services_.settings},
        link_, state_, credentials_);
  }
  syncWithFolder_->Run();
}

void MainPanels::ShowWebPanel() {
  WebFrm* panel = webPanel();
  PlaceAndShow(panel);
  HideAll({listMemoFrm_, newMemoFrm_, configFrm_});
  panel->Open();
}

void MainPanels::ShowPageInComposer(const QString& title, const QString& body) {
  newMemoFrm_->SetPage(title, body);
  PlaceAndShow(newMemoFrm_);
  HideAll({listMemoFrm_, webFrm_, configFrm_});
}

void MainPanels::ShowConfiguration() {
  ConfigFrm* panel = configuration();
  panel->move(QRect(Twips(120, 120, 0, 0)).topLeft());
  HideAll({listMemoFrm_, newMemoFrm_, webFrm_});
  services_.status.SetText("");
  panel->Fill();
  panel->setVisible(true);
}

}  // namespace orlisk
