// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include <qpa/qwindowsysteminterface.h>
#include <QApplication>
#include <QCloseEvent>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <functional>

#include "app/ConfigFrm.h"
#include "platform/QtTrayShell.h"
#include "tests/app/AppFixture.h"
#include "tray/SysTrayFace.h"

using orlisk::test::AppFixture;

// The main window living in the tray, over the recording tray shell.
class TrayWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void startUpFollowsTrayOption_data();
  void startUpFollowsTrayOption();
  void closeBoxHidesOnlyInTheTray_data();
  void closeBoxHidesOnlyInTheTray();
  void quitFromTheSessionAlwaysCloses_data();
  void quitFromTheSessionAlwaysCloses();
  void doubleClickShowsWindowWhereItWas_data();
  void doubleClickShowsWindowWhereItWas();
  void iconMenuShowsAndQuits();
  void enableAndDisableSwitchTheIconAtOnce();
  void faceKeepsItsSizeAndIcon();
  void activationsBecomeMouseMessages_data();
  void activationsBecomeMouseMessages();
  void statusNotifierActivationsBecomeMouseMessages_data();
  void statusNotifierActivationsBecomeMouseMessages();
  void qtShellShowsChangesAndRemovesTheIcon();
  void qtShellSurvivesRemovalInsideAnActivation();
};

namespace {

// Runs the event loop around an action; true when the program ended there, as it does when
// its last window closes.
bool ProgramEnds(const std::function<void()>& action) {
  bool ended = true;
  QTimer guard;  // stops with this frame, so it never ends a later loop
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&ended] {
    ended = false;
    QCoreApplication::exit(1);
  });
  guard.start(300);
  QTimer::singleShot(0, qApp, action);
  QApplication::exec();
  return ended;
}

// A close as the window system sends it from the close box or the system menu.
bool CloseByCloseBox(QWidget& window) {
  return ProgramEnds([&window] {
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
        window.windowHandle());
  });
}

}  // namespace

void TrayWindowTest::startUpFollowsTrayOption_data() {
  QTest::addColumn<QString>("stored");
  QTest::addColumn<bool>("trayAvailable");
  QTest::addColumn<QStringList>("requests");
  QTest::addColumn<bool>("hidden");
  const QString add = QStringLiteral("tray: add flags 7 callback 1125 icon 100 tip 'Orlisk'");
  QTest::newRow("YES") << "YES" << true << QStringList{add} << true;
  QTest::newRow("NO") << "NO" << true << QStringList{} << false;
  QTest::newRow("yes in small letters") << "yes" << true << QStringList{} << false;
  // Without a notification area the window never hides: it could not be brought back.
  QTest::newRow("YES without a tray") << "YES" << false << QStringList{add} << false;
}

void TrayWindowTest::startUpFollowsTrayOption() {
  QFETCH(QString, stored);
  QFETCH(bool, trayAvailable);
  QFETCH(QStringList, requests);
  QFETCH(bool, hidden);
  AppFixture app;
  app.settings.Write("Orlisk", "Configuration", "ShowSysTray", stored.toStdString());
  app.tray.available = trayAvailable;
  app.window = app.Wiring().Window(app.rig.link);
  QCOMPARE(app.Entries(), QStringList{});  // the window's own instance starts out of the tray
  app.window->Load();
  QCOMPARE(app.Entries(), requests);
  QCOMPARE(app.window->sysTray().InTray(), stored == "YES");
  QCOMPARE(app.window->HiddenAtStart(), hidden);
}

void TrayWindowTest::closeBoxHidesOnlyInTheTray_data() {
  QTest::addColumn<QString>("stored");
  QTest::addColumn<bool>("trayAvailable");
  QTest::addColumn<bool>("ends");
  QTest::newRow("option on") << "YES" << true << false;
  QTest::newRow("option off") << "NO" << true << true;
  QTest::newRow("option on without a tray") << "YES" << false << true;
}

void TrayWindowTest::closeBoxHidesOnlyInTheTray() {
  QFETCH(QString, stored);
  QFETCH(bool, trayAvailable);
  QFETCH(bool, ends);
  AppFixture app;
  app.settings.Write("Orlisk", "Configuration", "ShowSysTray", stored.toStdString());
  app.tray.available = trayAvailable;
  orlisk::OrliskMain& window = app.Start();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QCOMPARE(CloseByCloseBox(window), ends);
  QVERIFY(!window.isVisible());
  // The icon stays while the program runs; it goes only when the control ends.
  QCOMPARE(app.tray.shown.size(), stored == "YES" ? 1U : 0U);
  app.window.reset();
  QVERIFY(app.tray.shown.empty());
}

void TrayWindowTest::quitFromTheSessionAlwaysCloses_data() {
  QTest::addColumn<bool>("byEvent");
  QTest::newRow("application quit") << false;
  // The session manager's end of the session reaches the program as a quit event.
  QTest::newRow("quit event") << true;
}

void TrayWindowTest::quitFromTheSessionAlwaysCloses() {
  QFETCH(bool, byEvent);
  AppFixture app;
  app.settings.Write("Orlisk", "Configuration", "ShowSysTray", "YES");
  orlisk::OrliskMain& window = app.Start();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  // A window that only hid itself would not count as closed.
  int closed = 0;
  QObject::connect(qApp, &QGuiApplication::lastWindowClosed, &window, [&closed] { ++closed; });
  // What a quit from the session or the desktop does: every window is asked to close.
  QVERIFY(ProgramEnds([byEvent] {
    if (byEvent) {
      QEvent quit(QEvent::Quit);
      QCoreApplication::sendEvent(qApp, &quit);
    } else {
      QCoreApplication::quit();
    }
  }));
  QVERIFY(!window.isVisible());
  QCOMPARE(closed, 1);
}

void TrayWindowTest::doubleClickShowsWindowWhereItWas_data() {
  QTest::addColumn<uint>("mouseMessage");
  QTest::addColumn<bool>("shows");
  QTest::newRow("left double-click") << 515U << true;
  QTest::newRow("right double-click") << 518U << true;
  QTest::newRow("left click") << 513U << false;
  QTest::newRow("right click") << 516U << false;
  QTest::newRow("middle double-click") << 521U << false;
}

void TrayWindowTest::doubleClickShowsWindowWhereItWas() {
  QFETCH(uint, mouseMessage);
  QFETCH(bool, shows);
  AppFixture app;
  app.settings.Write("Orlisk", "Configuration", "ShowSysTray", "YES");
  orlisk::OrliskMain& window = app.Start();
  window.move(40, 30);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  const QPoint place = window.pos();
  QVERIFY(!CloseByCloseBox(window));
  QVERIFY(!window.isVisible());
  app.journal.Clear();
  app.tray.Deliver(mouseMessage);
  QCOMPARE(window.isVisible(), shows);
  if (shows) {
    QCOMPARE(window.pos(), place);
  }
  QCOMPARE(app.Entries(), QStringList{});  // the icon stays in the tray
}

void TrayWindowTest::iconMenuShowsAndQuits() {
  AppFixture app;
  app.settings.Write("Orlisk", "Configuration", "ShowSysTray", "YES");
  orlisk::OrliskMain& window = app.Start();
  QCOMPARE(app.tray.menu.size(), 2U);
  QCOMPARE(app.tray.menu[0].text, std::string("Show Orlisk"));
  QCOMPARE(app.tray.menu[1].text, std::string("Quit"));
  app.tray.Choose("Show Orlisk");
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  int closed = 0;
  QObject::connect(qApp, &QGuiApplication::lastWindowClosed, &window, [&closed] { ++closed; });
  QVERIFY(ProgramEnds([&app] { app.tray.Choose("Quit"); }));
  QVERIFY(!window.isVisible());
  QCOMPARE(closed, 1);  // closed, as with the option off, not hidden
  app.window.reset();
  QVERIFY(app.tray.shown.empty());
}

void TrayWindowTest::enableAndDisableSwitchTheIconAtOnce() {
  AppFixture app;
  orlisk::OrliskMain& window = app.Start();
  QStringList seen;
  // Connected after the window's own connection, so it sees the icon already switched.
  QObject::connect(window.configuration(), &orlisk::ConfigFrm::TrayOptionChanged, [&](bool inTray) {
    const std::string stored = app.settings.Read("Orlisk", "Configuration", "ShowSysTray");
    seen << QStringLiteral("switch %1, icon %2, stored '%3'")
                .arg(inTray)
                .arg(window.sysTray().IconAdded())
                .arg(QString::fromStdString(stored));
  });
  window.ShowConfiguration();  // the first opening runs Disable: the icon is already absent
  QTest::mouseClick(app.Find<QRadioButton>("EnableOpt"), Qt::LeftButton);
  QTest::mouseClick(app.Find<QRadioButton>("DisableOpt"), Qt::LeftButton);
  QCOMPARE(seen, (QStringList{"switch 0, icon 0, stored ''", "switch 1, icon 1, stored 'NO'",
                              "switch 0, icon 0, stored 'YES'"}));
  QStringList requests;
  for (const QString& entry : app.Entries()) {
    if (entry.startsWith("tray:")) {
      requests << entry;
    }
  }
  QCOMPARE(requests, (QStringList{"tray: add flags 7 callback 1125 icon 100 tip 'Orlisk'",
                                  "tray: delete flags 0"}));
}

void TrayWindowTest::faceKeepsItsSizeAndIcon() {
  AppFixture app;
  orlisk::cSysTray control(app.tray);
  QWidget parent;
  orlisk::SysTrayFace face(control, &parent);
  face.resize(100, 60);
  QCOMPARE(face.size(), QSize(34, 34));  // 510 x 510 twips

  const QImage before = face.grab().toImage();
  control.SetTrayIcon(std::make_shared<const orlisk::Picture>(
      orlisk::Picture{orlisk::PictureType::Bitmap, ":/about.png", 9}));
  QCOMPARE(face.grab().toImage(), before);
  // The built-in icon within a raised edge: light at the top left, dark at the bottom right.
  QCOMPARE(before.pixel(0, 10), face.palette().color(QPalette::Light).rgb());
  QCOMPARE(before.pixel(33, 10), face.palette().color(QPalette::Shadow).rgb());
  QCOMPARE(before.pixel(10, 33), face.palette().color(QPalette::Shadow).rgb());
  QCOMPARE(before.pixel(16, 16), QImage(":/icons/orlisk-32.png").pixel(16, 16));
}

void TrayWindowTest::activationsBecomeMouseMessages_data() {
  QTest::addColumn<int>("reason");
  QTest::addColumn<QList<uint>>("messages");
  QTest::newRow("click") << int(QSystemTrayIcon::Trigger) << QList<uint>{513, 514};
  QTest::newRow("double-click") << int(QSystemTrayIcon::DoubleClick) << QList<uint>{515};
  QTest::newRow("context button") << int(QSystemTrayIcon::Context) << QList<uint>{516, 517};
  QTest::newRow("middle button") << int(QSystemTrayIcon::MiddleClick) << QList<uint>{519, 520};
  QTest::newRow("unknown") << int(QSystemTrayIcon::Unknown) << QList<uint>{};
}

void TrayWindowTest::activationsBecomeMouseMessages() {
  QFETCH(int, reason);
  QFETCH(QList<uint>, messages);
  const std::vector<uint32_t> got =
      orlisk::QtTrayShell::MouseMessages(static_cast<QSystemTrayIcon::ActivationReason>(reason));
  QCOMPARE(QList<uint>(got.begin(), got.end()), messages);
}

// A StatusNotifierItem host reports a click as the item's activation and has no double-click:
// the activation is the double-click, which shows the window.
void TrayWindowTest::statusNotifierActivationsBecomeMouseMessages_data() {
  QTest::addColumn<int>("reason");
  QTest::addColumn<QList<uint>>("messages");
  QTest::newRow("activation") << int(QSystemTrayIcon::Trigger) << QList<uint>{515};
  QTest::newRow("context menu") << int(QSystemTrayIcon::Context) << QList<uint>{516, 517};
  QTest::newRow("secondary activation")
      << int(QSystemTrayIcon::MiddleClick) << QList<uint>{519, 520};
}

void TrayWindowTest::statusNotifierActivationsBecomeMouseMessages() {
  QFETCH(int, reason);
  QFETCH(QList<uint>, messages);
  const std::vector<uint32_t> got =
      orlisk::QtTrayShell::MouseMessages(static_cast<QSystemTrayIcon::ActivationReason>(reason),
                                         orlisk::QtTrayShell::TrayHost::StatusNotifier);
  QCOMPARE(QList<uint>(got.begin(), got.end()), messages);
}

namespace {

// The control's events as text, "down 1 0" for MouseDown(1, 0).
void RecordEvents(orlisk::cSysTray& control, QStringList& seen) {
  auto record = [&seen](const char* event) {
    return [&seen, event](int16_t& button, int32_t& id) {
      seen << QStringLiteral("%1 %2 %3").arg(QLatin1String(event)).arg(button).arg(id);
    };
  };
  control.events.MouseMove = [&seen](int32_t& id) { seen << QStringLiteral("move %1").arg(id); };
  control.events.MouseDown = record("down");
  control.events.MouseUp = record("up");
  control.events.MouseDblClick = record("double");
}

}  // namespace

// The real control over the Qt shell: the records become a QSystemTrayIcon and back.
void TrayWindowTest::qtShellShowsChangesAndRemovesTheIcon() {
  orlisk::QtTrayShell shell;
  orlisk::cSysTray control(shell);
  QStringList seen;
  RecordEvents(control, seen);
  QStringList chosen;
  shell.SetMenu({{"Show Orlisk", [&chosen] { chosen << "show"; }},
                 {"Quit", [&chosen] { chosen << "quit"; }}});
  control.SetTrayIcon(orlisk::cSysTray::LoadIconPicture(shell, ":/icons/orlisk-32.png"));
  control.SetTrayTip(u"Orlisk");
  QCOMPARE(shell.QtIcon(control.Window(), 0), nullptr);  // stored only, while absent

  control.SetInTray(true);
  QSystemTrayIcon* icon = shell.QtIcon(control.Window(), 0);
  QVERIFY(icon != nullptr);
  QVERIFY(icon->isVisible());
  QCOMPARE(icon->toolTip(), QStringLiteral("Orlisk"));
  QCOMPARE(icon->icon().pixmap(32).toImage().pixel(16, 16),
           QImage(":/icons/orlisk-32.png").pixel(16, 16));
  // A tip of 64 characters shows its first 63; 8-bit text comes back as it was typed.
  control.SetTrayTip(std::u16string(63, u'\u00e9') + u"x");
  QCOMPARE(icon->toolTip(), QString(63, QChar(0xE9)));
  control.SetTrayIcon(orlisk::cSysTray::LoadIconPicture(shell, ":/icons/orlisk-48.png"));
  QCOMPARE(icon->icon().pixmap(48).toImage().pixel(24, 24),
           QImage(":/icons/orlisk-48.png").pixel(24, 24));

  emit icon->activated(QSystemTrayIcon::Trigger);
  emit icon->activated(QSystemTrayIcon::DoubleClick);
  emit icon->activated(QSystemTrayIcon::Context);
  emit icon->activated(QSystemTrayIcon::MiddleClick);
  QCOMPARE(seen, (QStringList{"down 1 0", "up 1 0", "double 1 0", "down 2 0", "up 2 0"}));
  QVERIFY(icon->contextMenu() != nullptr);
  const QList<QAction*> entries = icon->contextMenu()->actions();
  QCOMPARE(entries.size(), 2);
  QCOMPARE(entries[0]->text(), QStringLiteral("Show Orlisk"));
  entries[1]->trigger();
  QCOMPARE(chosen, QStringList{"quit"});

  // The shell refuses what does not fit what it shows; the control never looks.
  orlisk::NotifyIconData data;
  data.hWnd = control.Window();
  QVERIFY(!shell.NotifyIcon(orlisk::NimAdd, orlisk::EncodeNotifyIconData(data)));
  data.cbSize = 87;
  QVERIFY(!shell.NotifyIcon(orlisk::NimDelete, orlisk::EncodeNotifyIconData(data)));
  QCOMPARE(shell.QtIcon(control.Window(), 0), icon);

  QPointer<QSystemTrayIcon> removed(icon);
  control.SetInTray(false);
  QCOMPARE(shell.QtIcon(control.Window(), 0), nullptr);
  QVERIFY(removed.isNull() || !removed->isVisible());
  data.cbSize = orlisk::NotifyIconDataSize;
  QVERIFY(!shell.NotifyIcon(orlisk::NimModify, orlisk::EncodeNotifyIconData(data)));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(removed.isNull());
}

void TrayWindowTest::qtShellSurvivesRemovalInsideAnActivation() {
  orlisk::QtTrayShell shell;
  orlisk::cSysTray control(shell);
  QStringList seen;
  RecordEvents(control, seen);
  // The button's down message removes the icon: its up message has nowhere to go.
  control.events.MouseDown = [&](int16_t&, int32_t&) {
    seen << "down, removing";
    control.SetInTray(false);
  };
  control.SetTrayIcon(orlisk::cSysTray::LoadIconPicture(shell, ":/icons/orlisk-32.png"));
  control.SetInTray(true);
  QPointer<QSystemTrayIcon> icon(shell.QtIcon(control.Window(), 0));
  QVERIFY(!icon.isNull());
  emit icon->activated(QSystemTrayIcon::Trigger);
  QCOMPARE(seen, QStringList{"down, removing"});
  QVERIFY(!icon.isNull());  // deleted only once its activation is over
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(icon.isNull());
}

QTEST_MAIN(TrayWindowTest)
#include "TrayWindowTest.moc"
