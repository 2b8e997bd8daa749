// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include "AppFixture.h"
#include "app/AboutFrm.h"

using orlisk::test::AppFixture;

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void startUpReadsComPort_data();
  void startUpReadsComPort();
  void startUpSaysWhyTheSettingsCannotBeRead();
  void startUpReadsTrayOption_data();
  void startUpReadsTrayOption();
  void startUpShowsComposerOnly();
  void windowHasFixedInnerAreaAndCaption();
  void menusCarryTheirItems();
  void panelsHaveTheirCaptionsAndPlace();
  void composerControlsSitAtTheirTwips_data();
  void composerControlsSitAtTheirTwips();
  void menuSwitchesPanelAndEmptiesStatus();
  void aboutBoxShowsVersionAndCloses();
};

void MainWindowTest::startUpReadsComPort_data() {
  QTest::addColumn<QString>("stored");
  QTest::addColumn<bool>("missing");
  QTest::addColumn<int>("port");
  QTest::addColumn<bool>("message");
  QTest::newRow("missing") << QString() << true << 0 << true;
  QTest::newRow("port 0") << " 0" << false << 0 << true;
  QTest::newRow("port 3") << " 3" << false << 3 << false;
  QTest::newRow("not a number") << "COM2" << false << 0 << true;
}

void MainWindowTest::startUpReadsComPort() {
  QFETCH(QString, stored);
  QFETCH(bool, missing);
  QFETCH(int, port);
  QFETCH(bool, message);
  const std::string value = stored.toStdString();
  AppFixture app(missing ? nullptr : value.c_str());
  app.window = app.Wiring().Window(app.rig.link);
  app.window->Load();
  QCOMPARE(app.window->state().PortNumber, port);
  const QStringList expected =
      message
          ? QStringList{"message: Check setting for COM-Port! Select Configuration in the menu."}
          : QStringList{};
  // Start-up neither touches the status line nor the organizer.
  QCOMPARE(app.Entries(), expected);
}

void MainWindowTest::startUpSaysWhyTheSettingsCannotBeRead() {
  AppFixture app(nullptr);
  app.settings.readFailure =
      "/home/me/.config/Orlisk/Orlisk.conf cannot be read: it is a folder, "
      "not a file.";
  app.window = app.Wiring().Window(app.rig.link);
  app.window->Load();
  QCOMPARE(app.Entries(),
           QStringList{"message: Check setting for COM-Port! Select Configuration in the menu. | "
                       "/home/me/.config/Orlisk/Orlisk.conf cannot be read: it is a folder, not "
                       "a file."});
}

void MainWindowTest::startUpReadsTrayOption_data() {
  QTest::addColumn<QString>("stored");
  QTest::addColumn<bool>("tray");
  QTest::newRow("YES") << "YES" << true;
  QTest::newRow("yes in small letters") << "yes" << false;
  QTest::newRow("NO") << "NO" << false;
  QTest::newRow("missing") << "" << false;
}

void MainWindowTest::startUpReadsTrayOption() {
  QFETCH(QString, stored);
  QFETCH(bool, tray);
  AppFixture app;
  if (!stored.isEmpty()) {
    app.settings.Write("Orlisk", "Configuration", "ShowSysTray", stored.toStdString());
  }
  app.Start();
  QCOMPARE(app.window->state().TrayOption, tray);
}

void MainWindowTest::startUpShowsComposerOnly() {
  AppFixture app;
  app.Start();
  app.window->show();
  QVERIFY(app.Find<QWidget>("NewMemoFrm")->isVisible());
  for (const char* hidden : {"ListMemoFrm", "WebFrm", "ConfigFrm"}) {
    QVERIFY2(!app.Find<QWidget>(hidden)->isVisible(), hidden);
  }
  QCOMPARE(app.Find<QComboBox>("CatCombo")->count(), 0);
  const orlisk::WindowState& state = app.window->state();
  QCOMPARE(state.MemoCount, 0);
  QVERIFY(!state.FetchAborted);
  QVERIFY(!state.PageLoadFailed);
}

void MainWindowTest::windowHasFixedInnerAreaAndCaption() {
  AppFixture app;
  app.Start();
  orlisk::OrliskMain& window = *app.window;
  QCOMPARE(window.windowTitle(), QStringLiteral("Orlisk (1.5)"));
  const Qt::WindowFlags flags = window.windowFlags();
  QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
  QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
  QCOMPARE(window.minimumSize(), window.maximumSize());
  QCOMPARE(window.width(), 5160 / 15);
  QCOMPARE(window.height() - window.menuBar()->sizeHint().height(), 3540 / 15);
  auto* bar = app.Find<QStatusBar>("StatusBar1");
  QVERIFY(bar != nullptr);
  QCOMPARE(bar->height(), 375 / 15);
  // Every panel, its bottom row of buttons included, lies above the status bar.
  window.show();
  const QRect panel = app.Find<QWidget>("NewMemoFrm")->geometry();
  const QPoint panelBottom = window.centralWidget()->mapTo(&window, panel.bottomLeft());
  QVERIFY(panelBottom.y() < bar->geometry().top());
}

void MainWindowTest::menusCarryTheirItems() {
  AppFixture app;
  app.Start();
  QStringList seen;
  for (QAction* menuAction : app.window->menuBar()->actions()) {
    QMenu* menu = menuAction->menu();
    QString line = menu->objectName() + " \"" + menu->title() + "\":";
    for (QAction* item : menu->actions()) {
      line += item->isSeparator()
                  ? QStringLiteral(" %1 -").arg(item->objectName())
                  : QStringLiteral(" %1 \"%2\"").arg(item->objectName(), item->text());
    }
    seen << line;
  }
  const QStringList expected = {
      "Notivex \"Notivex\": NewMemo \"New\" ListMemo \"List\" ArchiveMemo \"Archive\"",
      "Pagivex \"Pagivex\": GetAndSend \"Get and Send\"",
      "Orlisk \"Orlisk\": Configuration \"Configuration\" Sep - About \"About\""};
  QCOMPARE(seen, expected);
}

void MainWindowTest::panelsHaveTheirCaptionsAndPlace() {
  AppFixture app;
  app.Start();
  const QList<QPair<const char*, QString>> panels = {{"NewMemoFrm", "NewMemo"},
                                                     {"ListMemoFrm", "ListMemo"},
                                                     {"WebFrm", "Pagivex"},
                                                     {"ConfigFrm", "Configuration"}};
  for (const auto& [name, caption] : panels) {
    auto* panel = app.Find<QGroupBox>(name);
    QVERIFY2(panel != nullptr, name);
    QCOMPARE(panel->title(), caption);
    QCOMPARE(panel->geometry(), QRect(8, 8, 329, 201));
  }
}

void MainWindowTest::composerControlsSitAtTheirTwips_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("twips");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("tooltip");
  auto row = [](const char* name, QRect twips, const char* caption, const char* tooltip) {
    QTest::newRow(name) << QString(name) << twips << QString(caption) << QString(tooltip);
  };
  row("Label1", {360, 480, 495, 375}, "Title", "");
  row("Title", {960, 360, 3855, 375}, "", "Enter title of the new memo");
  row("Label2", {360, 840, 495, 375}, "Body", "");
  row("Memo", {960, 840, 3855, 1575}, "", "Enter body of the new memo");
  row("Command7", {120, 1320, 735, 375}, "Clear", "Clear the memo");
  row("Command3", {120, 1800, 735, 375}, "Browse", "Load a local file");
  row("catCommand", {960, 2520, 975, 375}, "Categories", "Load list of categories from Avigo");
  row("CatCombo", {2160, 2520, 1815, 315}, "", "");
  row("Command1", {4080, 2520, 735, 375}, "Send", "Send the memo to Avigo");
}

void MainWindowTest::composerControlsSitAtTheirTwips() {
  QFETCH(QString, name);
  QFETCH(QRect, twips);
  QFETCH(QString, caption);
  QFETCH(QString, tooltip);
  AppFixture app;
  app.Start();
  auto* composer = app.Find<QWidget>("NewMemoFrm");
  orlisk::test::CheckControlAtTwips(composer, name, twips, caption, tooltip);
  if (QTest::currentTestFailed()) {
    return;
  }
  auto* control = composer->findChild<QWidget*>(name);
  if (name == "Title" || name == "Memo") {
    QCOMPARE(control->font().pointSizeF(), 8.25);
    QCOMPARE(control->font().families().value(0), QStringLiteral("Courier New"));
  }
}

void MainWindowTest::menuSwitchesPanelAndEmptiesStatus() {
  AppFixture app;
  app.Start();
  app.window->show();
  const QList<QPair<const char*, const char*>> switches = {{"ListMemo", "ListMemoFrm"},
                                                           {"GetAndSend", "WebFrm"},
                                                           {"Configuration", "ConfigFrm"},
                                                           {"NewMemo", "NewMemoFrm"}};
  for (const auto& [item, panel] : switches) {
    app.journal.Clear();
    app.window->findChild<QAction*>(QLatin1String(item))->trigger();
    for (const char* other : {"NewMemoFrm", "ListMemoFrm", "WebFrm", "ConfigFrm"}) {
      QCOMPARE(app.Find<QWidget>(other)->isVisible(), qstrcmp(other, panel) == 0);
    }
    QCOMPARE(app.Entries().value(0), QStringLiteral("status: ''"));
  }
}

void MainWindowTest::aboutBoxShowsVersionAndCloses() {
  AppFixture app;
  app.Start();
  app.window->show();
  QStringList seen;
  bool closedByButton = false;
  QSize pictureSize;
  std::function<void()> inspect = [&] {
    auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (about == nullptr) {
      QTimer::singleShot(10, inspect);  // the box is not up yet
      return;
    }
    seen << about->objectName() << about->windowTitle();
    for (auto* label : about->findChildren<QLabel*>()) {
      if (!label->text().isEmpty()) {
        seen << label->text();
      }
    }
    pictureSize = about->findChild<QLabel*>("Picture1")->pixmap().size();
    about->findChild<QPushButton*>("Command1")->click();
    closedByButton = true;
  };
  QTimer::singleShot(0, inspect);
  app.window->findChild<QAction*>("About")->trigger();
  QVERIFY(closedByButton);
  QCOMPARE(seen.value(0), QStringLiteral("AboutFrm"));
  QCOMPARE(pictureSize, QSize(150, 213));
  QCOMPARE(seen.value(1), QStringLiteral("About Orlisk"));
  QVERIFY(seen.contains("Version 1.5"));
  QVERIFY(seen.join(' ').contains(QLatin1String(orlisk::FeedbackAddress)));
  // The closed box keeps nothing alive: closing the window ends the program.
  QTimer::singleShot(0, app.window.get(), &QWidget::close);
  QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });  // only if it failed to end
  QCOMPARE(QApplication::exec(), 0);
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
