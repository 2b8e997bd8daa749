// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "app/OrliskMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QIcon>
#include <QMenuBar>
#include <QStatusBar>

#include "app/AboutFrm.h"
#include "app/ArchiveFrm.h"
#include "app/ConfigFrm.h"
#include "app/Fonts.h"
#include "app/ListMemoFrm.h"
#include "app/NewMemoFrm.h"
#include "app/ProgramIcon.h"
#include "app_base/Command.h"
#include "base/Twips.h"
#include "base/Version.h"
#include "link/StrNumber.h"
#include "platform/QtText.h"
#include "tray/SysTrayFace.h"
#include "web/WebFrm.h"

namespace orlisk {
namespace {

constexpr int StatusBarHeight = 375 / TwipsPerPixel;
// Where every panel lies, one at a time.
constexpr PixelRect PanelPlace = Twips(120, 120, 4935, 3015);

}  // namespace

OrliskMain::OrliskMain(AppServices services, ViveZir& link, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                              Qt::MSWindowsFixedSizeDialogHint),
      services_(services),
      link_(link),
      restore_(link.core, link.sessions, link.categories, link.upload),
      sysTray_(services.tray) {
  setObjectName(QStringLiteral("OrliskMain"));
  setWindowTitle(QStringLiteral("Orlisk (") + FromUtf8(ProgramVersion()) + QStringLiteral(")"));
  setFont(WindowFont());

  auto* area = new QWidget(this);
  setCentralWidget(area);
  newMemoFrm_ = new NewMemoFrm(ComposerServices{services_, services_.fileDialog, services_.word},
                               link.sessions, link.categories, link.upload, state_, area);
  newMemoFrm_->setGeometry(PanelPlace);

  auto* bar = new QStatusBar(this);
  bar->setObjectName(QStringLiteral("StatusBar1"));
  bar->setSizeGripEnabled(false);
  bar->setFixedHeight(StatusBarHeight);
  setStatusBar(bar);

  BuildMenus();
  BuildTray();
  setFixedSize(InnerWidth, InnerHeight + menuBar()->sizeHint().height());
}

void OrliskMain::BuildMenus() {
  auto addMenu = [this](const char* name, const QString& caption) {
    QMenu* menu = menuBar()->addMenu(caption);
    menu->setObjectName(QLatin1String(name));
    return menu;
  };
  auto addItem = [this](QMenu* menu, const char* name, const QString& caption, auto handler) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    // A panel switch waits for organizer work to end, as every command does.
    ConnectCommand(services_, this, action, &QAction::triggered,
                   [this, handler] { (this->*handler)(); });
  };

  QMenu* notivex = addMenu("Notivex", QStringLiteral("Notivex"));
  addItem(notivex, "NewMemo", QStringLiteral("New"), &OrliskMain::ShowComposer);
  addItem(notivex, "ListMemo", QStringLiteral("List"), &OrliskMain::ShowMemoList);
  addItem(notivex, "ArchiveMemo", QStringLiteral("Archive"), &OrliskMain::ShowArchive);

  QMenu* pagivex = addMenu("Pagivex", QStringLiteral("Pagivex"));
  addItem(pagivex, "GetAndSend", QStringLiteral("Get and Send"), &OrliskMain::ShowWebPanel);

  QMenu* orlisk = addMenu("Orlisk", QStringLiteral("Orlisk"));
  addItem(orlisk, "Configuration", QStringLiteral("Configuration"), &OrliskMain::ShowConfiguration);
  orlisk->addSeparator()->setObjectName(QStringLiteral("Sep"));
  // The About box neither talks to the organizer nor switches panels: nothing to wait for, and
  // while it is open nothing else waits for it.
  QAction* about = orlisk->addAction(QStringLiteral("About"));
  about->setObjectName(QStringLiteral("About"));
  ConnectLocal(this, about, &QAction::triggered, &OrliskMain::ShowAbout);
}

OrliskMain::~OrliskMain() {
  // The face goes with the panels; the control, ending after it, removes the icon.
  delete sysTrayFace_;
}

void OrliskMain::BuildTray() {
  // The instance's stored properties, as the window's form keeps them.
  PropertyBag stored;
  stored.Write("InTray", false);
  stored.Write("TrayIcon", cSysTray::LoadIconPicture(services_.tray, TrayIconImage));
  stored.Write("TrayTip", std::u16string(u"Orlisk"));
  sysTray_.ReadProperties(stored);
  // The tray's choices stay outside the gate: showing the window works while organizer work
  // runs, and a quit then ends that work first (QuitProgram).
  sysTray_.events.MouseDblClick = [this](int16_t&, int32_t&) { ShowFromTray(); };
  services_.tray.SetMenu(
      {{"Show Orlisk", [this] { ShowFromTray(); }}, {"Quit", [this] { QuitProgram(); }}});
}

WebFrm* OrliskMain::webPanel() {
  if (webFrm_ != nullptr) {
    return webFrm_;
  }
  webFrm_ = new WebFrm(
      WebServices{services_, services_.browser, services_.fileDialog, services_.settings},
      link_.sessions, link_.categories, link_.upload, state_,
      [this](const QString& title, const QString& body) { ShowPageInComposer(title, body); },
      centralWidget());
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

ConfigFrm* OrliskMain::configuration() {
  if (configFrm_ != nullptr) {
    return configFrm_;
  }
  // Its fields are filled when it is opened (Fill), from the state Load read.
  configFrm_ = new ConfigFrm(services_.settings, state_, centralWidget());
  configFrm_->setGeometry(PanelPlace);
  configFrm_->setVisible(false);
  // Enable and Disable: the icon is added or removed at once, before the option is saved.
  ConnectLocal(this, configFrm_, &ConfigFrm::TrayOptionChanged, &OrliskMain::SetInTray);
  return configFrm_;
}

ListMemoFrm* OrliskMain::memoBrowser() {
  if (listMemoFrm_ != nullptr) {
    return listMemoFrm_;
  }
  const ConfigFrm& config = *configuration();  // Refresh reads the password from it
  listMemoFrm_ = new ListMemoFrm(MemoListServices{services_, services_.printer, services_.archive},
                                 link_.sessions, link_.memoList, state_, config, centralWidget());
  listMemoFrm_->setGeometry(PanelPlace);
  listMemoFrm_->setVisible(false);
  return listMemoFrm_;
}

void OrliskMain::Load() {
  link_.memoList.ResetPendingTags();

  const std::string comPort = ComPortSetting().Read(services_.settings);
  state_.PortNumber = ParseStrNumber(comPort);
  if (state_.PortNumber < 1) {
    // Settings that cannot be read read as empty; the detail says why.
    services_.messages.ShowMessage("Check setting for COM-Port! Select Configuration in the menu.",
                                   services_.settings.ReadFailure(SettingsApplication));
  }

  state_.TrayOption = ShowSysTraySetting().Read(services_.settings) == "YES";
  sysTray_.SetInTray(state_.TrayOption);

  PlaceAndShow(newMemoFrm_);
  HideAll({listMemoFrm_, webFrm_, configFrm_});
  state_.PageLoadFailed = false;
  hiddenAtStart_ = LivesInTray();
}

void OrliskMain::OpenArchive() {
  // Through the gate: a command started before the window first showed may still be talking
  // to the organizer, and the check must not run inside its wait.
  RunCommand(services_, [this] {
    // One that cannot be used is left as it is, and said so once.
    if (services_.archive.Archive() == nullptr && !services_.archive.Problem().empty()) {
      services_.messages.ShowMessage(ArchiveUnusableMessage, services_.archive.Problem());
    }
  });
}

bool OrliskMain::LivesInTray() const {
  // Without a notification area a hidden window could not be brought back.
  return state_.TrayOption && services_.tray.Available();
}

void OrliskMain::SetInTray(bool inTray) {
  sysTray_.SetInTray(inTray);
}

void OrliskMain::ShowFromTray() {
  show();
  raise();
  activateWindow();
}

void OrliskMain::QuitProgram() {
  if (services_.gate.Held()) {
    // As a close during work: the work ends at its next library call, the quit comes then.
    services_.gate.EndThen([this] { QuitProgram(); });
    return;
  }
  quitRequested_ = true;
  close();
  QApplication::quit();
}

void OrliskMain::closeEvent(QCloseEvent* event) {
  // A spontaneous close comes from the window's close box or system menu; a quit from the
  // session or the desktop closes the window from inside the program, and always goes on.
  if (event->spontaneous() && !quitRequested_ && LivesInTray()) {
    event->ignore();
    hide();
    return;
  }
  if (services_.gate.Held()) {
    // The work ends at its next library call and closes its session; the window closes then.
    event->ignore();
    services_.gate.EndThen([this] { close(); });
    return;
  }
  QMainWindow::closeEvent(event);
}

void OrliskMain::PlaceAndShow(QWidget* panel) {
  panel->move(QRect(Twips(120, 120, 0, 0)).topLeft());
  panel->setVisible(true);
}

void OrliskMain::HideAll(std::initializer_list<QWidget*> panels) {
  for (QWidget* panel : panels) {
    if (panel != nullptr) {  // a panel not made yet is hidden
      panel->setVisible(false);
    }
  }
}

void OrliskMain::ShowComposer() {
  PlaceAndShow(newMemoFrm_);
  HideAll({listMemoFrm_, webFrm_, configFrm_});
  services_.status.SetText("");
  newMemoFrm_->RefillCategoryList();
}

void OrliskMain::ShowMemoList() {
  PlaceAndShow(memoBrowser());
  HideAll({newMemoFrm_, webFrm_, configFrm_});
  services_.status.SetText("");
}

void OrliskMain::ShowArchive() {
  if (services_.archive.Archive() == nullptr) {
    services_.messages.ShowMessage(ArchiveUnusableMessage, services_.archive.Problem());
    return;
  }
  if (archiveFrm_ == nullptr) {
    archiveFrm_ = new ArchiveFrm(ArchiveWindowServices{services_, services_.archive,
                                                       services_.fileDialog, services_.settings},
                                 link_.sessions, restore_, state_, *configuration(), this);
  }
  archiveFrm_->Open();
}

void OrliskMain::ShowWebPanel() {
  WebFrm* panel = webPanel();
  PlaceAndShow(panel);
  HideAll({listMemoFrm_, newMemoFrm_, configFrm_});
  panel->Open();
}

void OrliskMain::ShowPageInComposer(const QString& title, const QString& body) {
  newMemoFrm_->SetPage(title, body);
  PlaceAndShow(newMemoFrm_);
  HideAll({listMemoFrm_, webFrm_, configFrm_});
}

void OrliskMain::ShowConfiguration() {
  ConfigFrm* panel = configuration();
  panel->move(QRect(Twips(120, 120, 0, 0)).topLeft());
  HideAll({listMemoFrm_, newMemoFrm_, webFrm_});
  services_.status.SetText("");
  panel->Fill();
  panel->setVisible(true);
}

void OrliskMain::ShowAbout() {
  AboutFrm about(this);
  about.exec();
}

}  // namespace orlisk
