// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTimer>
#include <QtTest>

#include "app/AboutFrm.h"
#include "app/DeferredIconStyle.h"
#include "tests/app/AppFixture.h"

using orlisk::test::AppFixture;

// Runs the main window in a test fixture and compares what it shows and does with expected values.
// Apart from the icon test, which sets two styles side by side, every test builds its own
// AppFixture, so no state passes between tests. Where a test stores settings or memos, it does so
// before the window loads, because start-up is what reads the settings. Tests then act through
// menu items and controls found by object name, and read back widget properties, the window's
// state or the fixture's journal of messages, status texts, pointer changes and organizer calls.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row,
  // so the two names must change together.
  void startUpReadsComPort_data();
  void startUpReadsComPort();
  void startUpSaysWhyTheSettingsCannotBeRead();
  void startUpReadsTrayOption_data();
  void startUpReadsTrayOption();
  void startUpShowsComposerOnly();
  void configurationAndMemoBrowserAreMadeWhenFirstOpened();
  void windowHasFixedInnerAreaAndCaption();
  void menusCarryTheirItems();
  void menuBarExtensionIconIsTheStylesOnceDrawn();
  void panelsHaveTheirCaptionsAndPlace();
  void composerControlsSitAtTheirTwips_data();
  void composerControlsSitAtTheirTwips();
  void menuSwitchesPanelAndEmptiesStatus();
  void aboutBoxShowsVersionAndCloses();
};

// Stored numbers carry a leading space: " 3" reads as port 3. A missing value, a stored 0 and text
// such as "COM2" all end as port 0, and port 0 is what brings up the message.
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
  // A null pointer stands for a setting that is not there, which differs from an empty text. The
  // other rows pass a pointer into value, so value has to be a named local that outlives the call.
  AppFixture app(missing ? nullptr : value.c_str());
  app.window = app.Wiring().Window(app.rig.link);
  app.window->Load();
  QCOMPARE(app.window->state().PortNumber, port);
  // The box as it was, with a detail line that points to the simulator.
  const QStringList expected =
      message
          ? QStringList{"message: Check setting for COM-Port! Select Configuration in the menu. | "
                        "To try Orlisk without an organizer, start its simulator in a terminal: "
                        "organizer-sim --link ~/avigo & Then select a COM port on the "
                        "Configuration panel and choose the simulator's link (the device list "
                        "offers it) as its device."}
          : QStringList{};
  // Start-up neither touches the status line nor the organizer.
  QCOMPARE(app.Entries(), expected);
}

// When the settings cannot be read, the detail after the bar gives the reason in place of the hint
// about the simulator. The port message before it stays the same.
void MainWindowTest::startUpSaysWhyTheSettingsCannotBeRead() {
  AppFixture app(nullptr);
  // Set before Load(), which is where the window meets the failure and reports it.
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

// Only the exact text "YES" turns the option on; the comparison respects case, so "yes" counts as
// off.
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
  // The "missing" row writes nothing at all, so it tests an absent value and not an empty one.
  if (!stored.isEmpty()) {
    app.settings.Write("Orlisk", "Configuration", "ShowSysTray", stored.toStdString());
  }
  app.Start();
  QCOMPARE(app.window->state().TrayOption, tray);
}

void MainWindowTest::startUpShowsComposerOnly() {
  AppFixture app;
  app.Start();
  // Made when first asked for, before the window shows: they stay hidden with it.
  app.window->configuration();
  app.window->memoBrowser();
  // isVisible() is true only when the parents are shown as well. Without this call the composer
  // check would fail and the checks for hidden panels would prove nothing.
  app.window->show();
  QVERIFY(app.Find<QWidget>("NewMemoFrm")->isVisible());
  for (const char* hidden : {"ListMemoFrm", "ConfigFrm"}) {
    QVERIFY2(!app.Find<QWidget>(hidden)->isVisible(), hidden);
  }
  // The web panel is made when first opened.
  QVERIFY(app.Find<QWidget>("WebFrm") == nullptr);
  QCOMPARE(app.Find<QComboBox>("CatCombo")->count(), 0);
  const orlisk::WindowState& state = app.window->state();
  QCOMPARE(state.MemoCount, 0);
  QVERIFY(!state.FetchAborted);
  QVERIFY(!state.PageLoadFailed);
}

// The first List makes the memo browser and, hidden, the configuration panel whose password
// its Refresh reads; the first Configuration then fills that panel from the stored settings.
void MainWindowTest::configurationAndMemoBrowserAreMadeWhenFirstOpened() {
  AppFixture app(" 3");
  // The memo is added to a state taken from the store and takes effect with Commit(). It uses
  // record 100 directly, so nextRecordId moves on to 101 to keep the two from meeting.
  orlisk::sim::StoreState held = app.rig.store.State();
  held.memos[100] = orlisk::sim::StoredMemo{0, orlisk::LiveState, "Kept", "Kept memo"};
  held.nextRecordId = 101;
  QVERIFY(app.rig.store.Commit(std::move(held)).Ok());
  // Locks the organizer with a password that the Refresh below can only get from the configuration
  // panel.
  app.rig.Conditions().password = "pw";
  app.Start();
  app.window->show();
  QVERIFY(app.Find<QWidget>("ConfigFrm") == nullptr);
  QVERIFY(app.Find<QWidget>("ListMemoFrm") == nullptr);
  // Triggering the action takes the same path as choosing the menu item, and the panel has been
  // switched by the time the call returns.
  auto choose = [&app](const char* item) {
    app.window->findChild<QAction*>(QLatin1String(item))->trigger();
  };

  choose("ListMemo");
  auto* browser = app.Find<QGroupBox>("ListMemoFrm");
  auto* config = app.Find<QGroupBox>("ConfigFrm");
  QVERIFY(browser != nullptr && config != nullptr);
  QVERIFY(browser->isVisible());
  QVERIFY(!config->isVisible());
  QCOMPARE(browser->geometry(), QRect(8, 8, 329, 201));
  QCOMPARE(app.Find<QLabel>("PosLbl")->text(), QString());
  QVERIFY(app.Find<QWidget>("MemoRefresh")->isEnabled());
  QVERIFY(!app.Find<QWidget>("MemoRight")->isEnabled());

  choose("Configuration");
  // Still one panel: opening Configuration uses the one made along with the memo browser, so the
  // pointer taken above stays good.
  QCOMPARE(app.window->findChildren<QWidget*>(QStringLiteral("ConfigFrm")).size(), 1);
  QVERIFY(config->isVisible());
  QVERIFY(!browser->isVisible());
  QCOMPARE(config->geometry(), QRect(8, 8, 329, 201));
  // The list counts from zero, so port 3 is entry 2.
  QCOMPARE(app.Find<QComboBox>("ComCombo")->currentIndex(), 2);
  QCOMPARE(app.Find<QLabel>("PortDeviceLbl")->text(), QStringLiteral("COM3 device"));
  QVERIFY(app.Find<QRadioButton>("DisableOpt")->isChecked());
  // The tray option switches the icon, as the window connected it when the panel was made.
  QVERIFY(!app.window->sysTray().IconAdded());
  QTest::mouseClick(app.Find<QRadioButton>("EnableOpt"), Qt::LeftButton);
  QVERIFY(app.window->sysTray().IconAdded());

  // Matches the password set on the organizer; Refresh reads it from this box even while the panel
  // is hidden.
  app.Find<QLineEdit>("Password")->setText(QStringLiteral("pw"));
  choose("ListMemo");
  QCOMPARE(app.window->findChildren<QWidget*>(QStringLiteral("ListMemoFrm")).size(), 1);
  // Emptied here so that positions in the journal count from the Refresh click.
  app.journal.Clear();
  app.Click("MemoRefresh");
  QVERIFY2(app.Entries().filter(QStringLiteral("message:")).isEmpty(),
           qPrintable(app.Entries().join(u'\n')));
  // Entries 0 and 1 are the status text and the busy pointer, so the session's opening call is
  // entry 2. Its port comes from the stored " 3".
  QCOMPARE(app.Entries().value(2), orlisk::test::BeginCall(3));
  QCOMPARE(app.Find<QLabel>("PosLbl")->text(), QStringLiteral(" 1/ 1"));
  QCOMPARE(app.Find<QLineEdit>("MemoTitle")->text(), QStringLiteral("Kept"));
}

void MainWindowTest::windowHasFixedInnerAreaAndCaption() {
  AppFixture app;
  app.Start();
  orlisk::OrliskMain& window = *app.window;
  QCOMPARE(window.windowTitle(), QStringLiteral("Orlisk (1.5)"));
  const Qt::WindowFlags flags = window.windowFlags();
  QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
  QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
  // Equal minimum and maximum sizes are what keep the user from resizing the window.
  QCOMPARE(window.minimumSize(), window.maximumSize());
  // Sizes are given in twips, 15 to a pixel: 5160 / 15 = 344 wide. The height of 3540 / 15 = 236
  // leaves out the menu bar but includes the 25 pixels of the status bar.
  QCOMPARE(window.width(), 5160 / 15);
  QCOMPARE(window.height() - window.menuBar()->sizeHint().height(), 3540 / 15);
  auto* bar = app.Find<QStatusBar>("StatusBar1");
  QVERIFY(bar != nullptr);
  QCOMPARE(bar->height(), 375 / 15);
  // Every panel, its bottom row of buttons included, lies above the status bar.
  window.show();
  // The panel starts at 8 and is 201 high, so its last row is 208. The inner 236 less the bar's 25
  // leaves rows 0 to 210, two more than needed. Mapping to the window adds the menu bar's height,
  // so both sides of the comparison use the same coordinates.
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
      // A separator has no text to show, so it is written as its object name and a dash, which
      // gives "Sep -" in the expected line.
      line += item->isSeparator()
                  ? QStringLiteral(" %1 -").arg(item->objectName())
                  : QStringLiteral(" %1 \"%2\"").arg(item->objectName(), item->text());
    }
    seen << line;
  }
  // Names, texts and order are compared as a whole, so a new, renamed or moved menu item must be
  // entered here too.
  const QStringList expected = {
      "Notivex \"Notivex\": NewMemo \"New\" ListMemo \"List\" ArchiveMemo \"Archive\" "
      "SyncFolder \"Sync with folder...\"",
      "Pagivex \"Pagivex\": GetAndSend \"Get and Send\"",
      "Orlisk \"Orlisk\": Configuration \"Configuration\" Sep - About \"About\""};
  QCOMPARE(seen, expected);
}

// The extension button's icon is made only when it is drawn or measured, and is then the base
// style's own; every other icon is the base style's as it is asked for.
void MainWindowTest::menuBarExtensionIconIsTheStylesOnceDrawn() {
  // A second Fusion style supplies the expected icons without passing through the style under
  // test.
  const std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
  QVERIFY(plain != nullptr);
  orlisk::DeferredIconStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
  for (const QStyle::StandardPixmap which :
       {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton,
        QStyle::SP_DialogOkButton}) {
    // The sizes are asked for before any pixmap is drawn, so an icon made late must already be
    // complete when it is only measured. The dialog button stands for the icons that are passed
    // straight through.
    const QIcon icon = style.standardIcon(which);
    const QIcon expected = plain->standardIcon(which);
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.availableSizes(), expected.availableSizes());
    QCOMPARE(icon.actualSize(QSize(16, 16)), expected.actualSize(QSize(16, 16)));
    QCOMPARE(icon.pixmap(16).toImage(), expected.pixmap(16).toImage());
  }
  // The direction in the option can change which arrow the base style gives, so the late-made icon
  // must still honour it when drawn.
  QStyleOption rightToLeft;
  rightToLeft.direction = Qt::RightToLeft;
  const auto extension = QStyle::SP_ToolBarHorizontalExtensionButton;
  QCOMPARE(style.standardIcon(extension, &rightToLeft).pixmap(16).toImage(),
           plain->standardIcon(extension, &rightToLeft).pixmap(16).toImage());
}

void MainWindowTest::panelsHaveTheirCaptionsAndPlace() {
  AppFixture app;
  app.Start();
  // Made when first asked for.
  app.window->webPanel();
  app.window->configuration();
  app.window->memoBrowser();
  // All four share one rectangle because they take turns in the same place, one visible at a time.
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
  // The control's name is also the row's name, so a failure says which control is wrong.
  // Rectangles are x, y, width and height in twips: 960, 360, 3855, 375 comes to 64, 24, 257, 25
  // pixels at 15 to a pixel.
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
  // A failed check inside the helper only returns from the helper. Stopping here keeps the lines
  // below from using a control that was not found.
  if (QTest::currentTestFailed()) {
    return;
  }
  auto* control = composer->findChild<QWidget*>(name);
  if (name == "Title" || name == "Memo") {
    QCOMPARE(control->font().pointSizeF(), 8.25);
    // Courier New, named first where it is installed; elsewhere an installed family of the list
    // comes first, and the font is the one asking for Courier New first gives.
    const QStringList families = control->font().families();
    QVERIFY(families.contains(QStringLiteral("Courier New")));
    const QStringList installed = QFontDatabase::families();
    if (installed.contains(QStringLiteral("Courier New"), Qt::CaseInsensitive)) {
      QCOMPARE(families.value(0), QStringLiteral("Courier New"));
    }
    // A copy with only the family list replaced keeps the size and weight, so both fonts are
    // resolved under the same conditions.
    QFont asked = control->font();
    asked.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                       QStringLiteral("Cousine"), QStringLiteral("monospace")});
    QCOMPARE(QFontInfo(control->font()).family(), QFontInfo(asked).family());
    // The resolved name is required to come first only if it is an installed family. If the list
    // resolves to Liberation Mono, for example, that name must lead.
    if (installed.contains(QFontInfo(asked).family(), Qt::CaseInsensitive)) {
      QCOMPARE(families.value(0), QFontInfo(asked).family());
    }
  }
}

void MainWindowTest::menuSwitchesPanelAndEmptiesStatus() {
  AppFixture app;
  app.Start();
  app.window->show();
  // The composer is on show at the start, so it comes last; that way each of the four steps really
  // changes the panel.
  const QList<QPair<const char*, const char*>> switches = {{"ListMemo", "ListMemoFrm"},
                                                           {"GetAndSend", "WebFrm"},
                                                           {"Configuration", "ConfigFrm"},
                                                           {"NewMemo", "NewMemoFrm"}};
  for (const auto& [item, panel] : switches) {
    app.journal.Clear();
    app.window->findChild<QAction*>(QLatin1String(item))->trigger();
    for (const char* other : {"NewMemoFrm", "ListMemoFrm", "WebFrm", "ConfigFrm"}) {
      // A panel is not made before it is first opened.
      const auto* shown = app.Find<QWidget>(other);
      // A panel not yet made counts as hidden. Exactly the panel that belongs to the chosen item
      // may be visible.
      QCOMPARE(shown != nullptr && shown->isVisible(), qstrcmp(other, panel) == 0);
    }
    // Emptying the status line must be the first thing the switch records, ahead of anything the
    // opened panel does.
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
  // The About box is modal and holds up trigger() until it closes, so this check runs from a timer
  // inside the box's own event loop. It captures itself by reference to try again every 10 ms,
  // which works because it lives until the test ends.
  std::function<void()> inspect = [&] {
    auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (about == nullptr) {
      QTimer::singleShot(10, inspect);  // the box is not up yet
      return;
    }
    // Object name and title go in first, so they are entries 0 and 1 whatever order the labels are
    // found in.
    seen << about->objectName() << about->windowTitle();
    for (auto* label : about->findChildren<QLabel*>()) {
      if (!label->text().isEmpty()) {
        seen << label->text();
      }
    }
    pictureSize = about->findChild<QLabel*>("Picture1")->pixmap().size();
    // Closing the box is what lets trigger() return below; without the click the test would hang
    // there.
    about->findChild<QPushButton*>("Command1")->click();
    closedByButton = true;
  };
  // Has to be queued before trigger(), which does not return while the box is open.
  QTimer::singleShot(0, inspect);
  app.window->findChild<QAction*>("About")->trigger();
  QVERIFY(closedByButton);
  QCOMPARE(seen.value(0), QStringLiteral("AboutFrm"));
  QCOMPARE(pictureSize, QSize(150, 213));
  QCOMPARE(seen.value(1), QStringLiteral("About Orlisk"));
  QVERIFY(seen.contains("Version 1.5"));
  // The texts are joined because the address may be only part of a longer label, whereas the
  // version must be a label's whole text.
  QVERIFY(seen.join(' ').contains(QLatin1String(orlisk::FeedbackAddress)));
  // The closed box keeps nothing alive: closing the window ends the program.
  QTimer::singleShot(0, app.window.get(), &QWidget::close);
  QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });  // only if it failed to end
  // Closing the last window ends the loop with 0. If something kept the program running, the
  // 5-second timer would end it with 1, and the test would fail instead of hanging.
  QCOMPARE(QApplication::exec(), 0);
}

// The test class is declared in a source file, not a header, so its moc output has to be included
// after it for the slots to be built.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
