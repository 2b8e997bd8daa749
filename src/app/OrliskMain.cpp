// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "app/OrliskMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMenuBar>
#include <QStatusBar>

#include "app/AboutFrm.h"
#include "app/Fonts.h"
#include "app/MainPanels.h"
#include "app/ProgramIcon.h"
#include "app_base/Command.h"
#include "base/Twips.h"
#include "base/Version.h"
#include "link/StrNumber.h"
#include "platform/QtText.h"

namespace orlisk {
namespace {

constexpr int StatusBarHeight = 375 / TwipsPerPixel;

}  // namespace

OrliskMain::OrliskMain(AppServices services, ViveZir& link, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                              Qt::MSWindowsFixedSizeDialogHint),
      services_(services),
      link_(link),
      sysTray_(services.tray) {
  setObjectName(QStringLiteral("OrliskMain"));
  setWindowTitle(QStringLiteral("Orlisk (") + FromUtf8(ProgramVersion()) + QStringLiteral(")"));
  setFont(WindowFont());

  panels_ = std::make_unique<MainPanels>(services_, link, state_, credentials_, sysTray_, *this);

  auto* bar = new QStatusBar(this);
  bar->setObjectName(QStringLiteral("StatusBar1"));
  bar->setSizeGripEnabled(false);
  bar->setFixedHeight(StatusBarHeight);
  setStatusBar(bar);

  BuildMenus();
  BuildTray();
  closesUnmarked_ = QGuiApplication::platformName() == QLatin1String("wayland");
  if (closesUnmarked_) {
    qApp->installEventFilter(this);
  }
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
  addItem(notivex, "SyncFolder", QStringLiteral("Sync with folder..."), &OrliskMain::SyncFolder);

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

OrliskMain::~OrliskMain() = default;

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

void OrliskMain::Load() {
  link_.memoList.ResetPendingTags();

  const std::string comPort = ComPortSetting().Read(services_.settings);
  state_.PortNumber = ParseStrNumber(comPort);
  if (state_.PortNumber < 1) {
    // Settings that cannot be read read as empty; the detail says why, and that comes first:
    // no device chosen could be stored. Else the detail shows how to try without an organizer.
    std::string detail = services_.settings.ReadFailure(SettingsApplication);
    if (detail.empty()) {
      detail = std::string(TryWithoutOrganizerDetail);
    }
    services_.messages.ShowMessage("Check setting for COM-Port! Select Configuration in the menu.",
                                   detail);
  }

  state_.TrayOption = ShowSysTraySetting().Read(services_.settings) == "YES";
  sysTray_.SetInTray(state_.TrayOption);

  panels_->ShowStartPanel();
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

bool OrliskMain::eventFilter(QObject* watched, QEvent* event) {
  // A quit that a close refuses (during organizer work) ends the program once the work has
  // ended: the mark stays.
  if (watched == qApp && event->type() == QEvent::Quit) {
    applicationQuit_ = true;
  }
  return QMainWindow::eventFilter(watched, event);
}

bool OrliskMain::CloseFromDesktop(const QCloseEvent& event) const {
  return event.spontaneous() || (closesUnmarked_ && !applicationQuit_);
}

void OrliskMain::closeEvent(QCloseEvent* event) {
  // A spontaneous close comes from the window's close box or system menu; a quit from the
  // session or the desktop closes the window from inside the program, and always goes on.
  if (CloseFromDesktop(*event) && !quitRequested_ && LivesInTray()) {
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

void OrliskMain::ShowAbout() {
  AboutFrm about(this);
  about.exec();
}

}  // namespace orlisk
