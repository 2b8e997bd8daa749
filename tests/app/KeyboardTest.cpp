// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The window from the keyboard alone: Tab through every panel and the archive window in
// reading order, out of the memo texts too (Ctrl+Tab types a tab there), and the keys that do
// what a button does, through the same gate, with the same steps in the same order.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>
#include <algorithm>
#include <memory>

#include "app/ArchiveFrm.h"
#include "app/ConfigFrm.h"
#include "app/ListMemoFrm.h"
#include "tests/app/AppFixture.h"
#include "web/WebFrm.h"

using orlisk::test::AppFixture;

// Drives the window with simulated key presses and checks where the focus lands and which steps
// the fixture's journal records. The slots ending in _data fill a table, and Qt Test runs the slot
// of the same name once for each row. Every run builds a fresh AppFixture, so no focus, text or
// journal carries over. Where a test needs stored memos, Hold puts them in before Open starts the
// application and brings up the panel or window. Tests that compare the journal clear it once the
// set-up is done, so that its entries come from the key or click under test.
class KeyboardTest : public QObject {
  Q_OBJECT

 private slots:
  void tabGoesThroughAPanelInReadingOrder_data();
  void tabGoesThroughAPanelInReadingOrder();
  void theArrowsReachEveryOptionOfARow_data();
  void theArrowsReachEveryOptionOfARow();
  void tabLeavesTheComposersBodyAndCtrlTabTypesATab();
  void aKeyDoesWhatItsButtonDoesThroughTheGate_data();
  void aKeyDoesWhatItsButtonDoesThroughTheGate();
  void aPanelsKeyDoesNothingWhileAnotherPanelIsShown_data();
  void aPanelsKeyDoesNothingWhileAnotherPanelIsShown();
  void deleteInTheSearchFieldDeletesACharacter();
  void ctrlFGoesToTheSearch();
  void escapeAndCtrlWCloseTheArchiveWindow_data();
  void escapeAndCtrlWCloseTheArchiveWindow();
};

namespace {

// The organizer holds two memos; the archive holds three, one of them "Trip".
void Hold(AppFixture& app) {
  // Works on a copy of the store's state and commits it whole, so whatever else the state holds
  // stays as it was.
  orlisk::sim::StoreState state = app.rig.store.State();
  state.memos[100] = orlisk::sim::StoredMemo{0, orlisk::LiveState, "Memo 0", "Line one"};
  state.memos[101] = orlisk::sim::StoredMemo{1, orlisk::LiveState, "Memo 1", "Line two"};
  // A failing QVERIFY returns from Hold only: the failure is recorded, but the calling test runs
  // on.
  QVERIFY(app.rig.store.Commit(std::move(state)).Ok());
  // IDs 100 and 101 are in the organizer too, with other titles and texts, so what is shown tells
  // which side it came from. A hex escape takes in every hex digit that follows it: the one in the
  // first memo's text ends only because the next letter is m, and a letter from a to f there would
  // change the character.
  const orlisk::MemoDownload download{{{100, 0, "Caf\xE9", "cr\xE8me", "Work"},
                                       {101, 1, "Trip", "Lyon by train", "Home"},
                                       {102, 1, "Trains", "timetable", "Home"}},
                                      true};
  QVERIFY(app.archive.Archive()->ArchiveDownload(download, 5000).Ok());
}

// The window on show and active, with the menu entry's panel or window opened (none: the
// composer), the focus on its first control; the window that holds the panel.
QWidget* Open(AppFixture& app, const QString& entry) {
  app.Start();
  app.window->show();
  app.window->activateWindow();
  // Qt has a focus widget only while one of the application's windows is active, and the key
  // presses in these tests are sent to that widget.
  if (!QTest::qWaitForWindowActive(app.window.get())) {
    return nullptr;
  }
  QWidget* window = app.window.get();
  if (!entry.isEmpty()) {
    app.window->findChild<QAction*>(entry)->trigger();
  }
  if (entry == QLatin1String("ArchiveMemo")) {
    window = app.window->archiveWindow();
    if (window != nullptr) {
      window->activateWindow();
    }
    // The window system's activation comes after the window's own, as its events are handled.
    if (window == nullptr ||
        !QTest::qWaitFor([window] { return QApplication::activeWindow() == window; })) {
      return nullptr;
    }
  }
  return window;
}

// The control that has the focus, by its name: an editable box's own line has none.
QString FocusName() {
  for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
    if (!w->objectName().isEmpty()) {
      return w->objectName();
    }
  }
  // Reached when nothing has the focus, or when neither the focused widget nor any of its parents
  // has a name. A failed comparison then shows this text instead of an empty string.
  return QStringLiteral("(none)");
}

// Returns the name of the focused control after each press, so a key that moves nothing repeats
// the name it started from.
QStringList Presses(Qt::Key key, Qt::KeyboardModifiers modifiers, qsizetype times) {
  QStringList reached;
  for (qsizetype i = 0; i < times; ++i) {
    // The target is looked up again for every press, so each key goes to the control the previous
    // one reached.
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    reached << FocusName();
  }
  return reached;
}

}  // namespace

void KeyboardTest::tabGoesThroughAPanelInReadingOrder_data() {
  QTest::addColumn<QString>("entry");  // the menu entry that opens it
  QTest::addColumn<QStringList>("order");
  // An empty entry makes Open trigger no menu action, which leaves the composer showing as it is
  // at the start.
  QTest::newRow("composer") << "" << QStringList{"Title",      "Memo",     "Command7", "Command3",
                                                 "catCommand", "CatCombo", "Command1"};
  QTest::newRow("memo browser") << "ListMemo"
                                << QStringList{"MemoTitle",   "MemoBody",  "MemoLeft", "MemoRight",
                                               "MemoRefresh", "DeleteChk", "PrintBtn"};
  // A row of options is one stop, where the arrows go from option to option.
  QTest::newRow("web panel") << "GetAndSend"
                             << QStringList{"url",       "Command5", "AvigoOpt", "CatCmd",
                                            "catCombo1", "HTMLChk",  "Command4", "AbortBtn"};
  QTest::newRow("configuration") << "Configuration"
                                 << QStringList{"ComCombo", "EnableOpt", "Password", "Command9",
                                                "PortDeviceCombo"};
  QTest::newRow("archive window") << "ArchiveMemo"
                                  << QStringList{"SearchBox",  "ArchiveList", "ArchiveText",
                                                 "RestoreBtn", "ExportBtn",   "RemoveBtn"};
}

// Walks one row's order in both directions. The first name gets the focus directly, so a row of n
// names needs n - 1 presses each way.
void KeyboardTest::tabGoesThroughAPanelInReadingOrder() {
  QFETCH(QString, entry);
  QFETCH(QStringList, order);
  AppFixture app;
  Hold(app);
  QWidget* window = Open(app, entry);
  QVERIFY(window != nullptr);
  // Every control of the order enabled, as the panel's own states make them one by one.
  for (const QString& name : order) {
    auto* control = window->findChild<QWidget*>(name);
    QVERIFY2(control != nullptr && control->isVisible(), qPrintable(name));
    // Tab passes over a disabled control, so one left disabled would drop out of the walk and
    // shift every name after it.
    control->setEnabled(true);
  }
  window->findChild<QWidget*>(order.first())->setFocus(Qt::OtherFocusReason);
  QCOMPARE(FocusName(), order.first());
  // Forward from the first control to the last, and back again.
  QCOMPARE(Presses(Qt::Key_Tab, Qt::NoModifier, order.size() - 1), order.mid(1));
  // The way back leaves out the last control, where the forward walk ended. For the archive
  // window, five presses from RemoveBtn give ExportBtn, RestoreBtn, ArchiveText, ArchiveList and
  // SearchBox.
  QStringList back = order.mid(0, order.size() - 1);
  std::reverse(back.begin(), back.end());
  // Qt delivers Shift+Tab as its own key, Key_Backtab, with the Shift modifier still set.
  QCOMPARE(Presses(Qt::Key_Backtab, Qt::ShiftModifier, order.size() - 1), back);
}

void KeyboardTest::theArrowsReachEveryOptionOfARow_data() {
  QTest::addColumn<QString>("entry");
  QTest::addColumn<QString>("from");
  QTest::addColumn<int>("key");
  QTest::addColumn<QString>("to");
  QTest::newRow("where the page goes") << "GetAndSend"
                                       << "AvigoOpt" << int(Qt::Key_Down) << "MemoOpt";
  QTest::newRow("the tray option") << "Configuration"
                                   << "EnableOpt" << int(Qt::Key_Right) << "DisableOpt";
}

void KeyboardTest::theArrowsReachEveryOptionOfARow() {
  QFETCH(QString, entry);
  QFETCH(QString, from);
  QFETCH(int, key);
  QFETCH(QString, to);
  AppFixture app;
  QWidget* window = Open(app, entry);
  QVERIFY(window != nullptr);
  window->findChild<QWidget*>(from)->setFocus(Qt::TabFocusReason);
  // A single press has to land on the other option. If the arrow did nothing, the list would hold
  // the starting name and the comparison would fail.
  QCOMPARE(Presses(Qt::Key(key), Qt::NoModifier, 1), QStringList{to});
}

void KeyboardTest::tabLeavesTheComposersBodyAndCtrlTabTypesATab() {
  AppFixture app;
  QVERIFY(Open(app, {}) != nullptr);
  auto* body = app.Find<QPlainTextEdit>("Memo");
  app.SetBody("Pack");
  body->setFocus(Qt::OtherFocusReason);
  // With the cursor at the end, the tab and the word typed later come after "Pack" and not before
  // it.
  body->moveCursor(QTextCursor::End);
  QCOMPARE(Presses(Qt::Key_Tab, Qt::NoModifier, 1), QStringList{"Command7"});
  // The focus moving on is not enough: the same Tab must not have typed a character on its way
  // out.
  QCOMPARE(body->toPlainText(), QStringLiteral("Pack"));
  QCOMPARE(Presses(Qt::Key_Backtab, Qt::ShiftModifier, 1), QStringList{"Memo"});
  // The focus name stays the same here, so only the text compared next shows that the key was
  // taken as a tab.
  QCOMPARE(Presses(Qt::Key_Tab, Qt::ControlModifier, 1), QStringList{"Memo"});
  QCOMPARE(body->toPlainText(), QStringLiteral("Pack\t"));
  QTest::keyClicks(body, "tent");
  QCOMPARE(body->toPlainText(), QStringLiteral("Pack\ttent"));
}

void KeyboardTest::aKeyDoesWhatItsButtonDoesThroughTheGate_data() {
  QTest::addColumn<QString>("entry");
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("focus");  // where the key is pressed
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::newRow("Ctrl+Return sends") << ""
                                     << "Command1"
                                     << "Memo" << int(Qt::Key_Return) << int(Qt::ControlModifier);
  // The Enter key of the number pad is a different key from Return and carries the keypad
  // modifier, so it needs a row of its own.
  QTest::newRow("Ctrl+Enter sends")
      << ""
      << "Command1"
      << "Title" << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier);
  QTest::newRow("F5 refreshes the list") << "ListMemo"
                                         << "MemoRefresh"
                                         << "MemoTitle" << int(Qt::Key_F5) << int(Qt::NoModifier);
  QTest::newRow("Delete asks to remove the selected memo")
      << "ArchiveMemo"
      << "RemoveBtn"
      << "ArchiveList" << int(Qt::Key_Delete) << int(Qt::NoModifier);
}

// Runs the same set-up twice, once clicking the button and once pressing the key, and requires
// equal journals. The click thus supplies the expected steps, and no list of them is written here.
void KeyboardTest::aKeyDoesWhatItsButtonDoesThroughTheGate() {
  QFETCH(QString, entry);
  QFETCH(QString, button);
  QFETCH(QString, focus);
  QFETCH(int, key);
  QFETCH(int, modifiers);
  // The same start, then the button, or the key while organizer work holds the gate.
  const auto run = [&](bool byKey, QStringList& whileHeld) {
    auto app = std::make_unique<AppFixture>();
    Hold(*app);
    QWidget* window = Open(*app, entry);
    if (window == nullptr) {
      return QStringList{"not opened"};
    }
    app->SetTitle("Trip");
    app->SetBody("Pack the tent");
    if (auto* list = window->findChild<QTableView*>(QStringLiteral("ArchiveList"))) {
      // Sorting before selecting fixes which memo row 2 is, the last of the three held, so both
      // runs act on the same one. Where the opened window has no such table, the block is skipped.
      list->sortByColumn(0, Qt::AscendingOrder);
      list->selectRow(2);
    }
    app->messages.answer = true;
    app->journal.Clear();
    if (!byKey) {
      window->findChild<QPushButton*>(button)->click();
    } else {
      auto* control = window->findChild<QWidget*>(focus);
      control->setFocus(Qt::OtherFocusReason);
      app->gate.Hold([&] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                        Qt::KeyboardModifiers(modifiers));
        // Read while the gate is still held, so anything the key did too early shows up here. The
        // full list is read as soon as Hold returns, so the key's steps must have been taken by
        // then.
        whileHeld = app->Entries();
      });
    }
    QStringList entries = app->Entries();
    // Adds an entry if the memo text changed, since the journal alone might not show it. With the
    // focus in Memo, a Ctrl+Return that also broke the line would make the two lists differ.
    if (auto* body = app->Find<QPlainTextEdit>("Memo"); body->toPlainText() != "Pack the tent") {
      entries << "body changed: " + body->toPlainText();
    }
    return entries;
  };
  QStringList unused;
  const QStringList clicked = run(false, unused);
  // Without this, a button that did nothing would match a key that did nothing.
  QVERIFY(!clicked.isEmpty());
  // Stays in place if the second run never gets to the key. If the window failed to open in both
  // runs, their lists would be equal, and only the last comparison would fail.
  QStringList whileHeld{"not pressed"};
  QCOMPARE(run(true, whileHeld), clicked);
  QCOMPARE(whileHeld, QStringList{});
}

void KeyboardTest::aPanelsKeyDoesNothingWhileAnotherPanelIsShown_data() {
  QTest::addColumn<QString>("entry");  // the panel shown
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::newRow("Ctrl+Return in the memo browser")
      << "ListMemo" << int(Qt::Key_Return) << int(Qt::ControlModifier);
  QTest::newRow("Ctrl+Return in the web panel")
      << "GetAndSend" << int(Qt::Key_Return) << int(Qt::ControlModifier);
  QTest::newRow("F5 in the composer") << "NewMemo" << int(Qt::Key_F5) << int(Qt::NoModifier);
  QTest::newRow("F5 in the configuration")
      << "Configuration" << int(Qt::Key_F5) << int(Qt::NoModifier);
}

// Sends a key that belongs to one panel while another is showing, and expects an empty journal.
void KeyboardTest::aPanelsKeyDoesNothingWhileAnotherPanelIsShown() {
  QFETCH(QString, entry);
  QFETCH(int, key);
  QFETCH(int, modifiers);
  AppFixture app;
  Hold(app);
  QWidget* window = Open(app, entry);
  QVERIFY(window != nullptr);
  app.window->memoBrowser();  // made, and so its key, though not shown
  // Gives the composer a memo it could send, so an empty journal is not just the result of having
  // nothing to send.
  app.SetTitle("Trip");
  app.SetBody("Pack the tent");
  app.journal.Clear();
  QTest::keyClick(window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
  QCOMPARE(app.Entries(), QStringList{});
}

void KeyboardTest::deleteInTheSearchFieldDeletesACharacter() {
  AppFixture app;
  Hold(app);
  QWidget* window = Open(app, "ArchiveMemo");
  QVERIFY(window != nullptr);
  // Selects a memo so that Delete would have something to remove if the list's key took it instead
  // of the search field.
  window->findChild<QTableView*>(QStringLiteral("ArchiveList"))->selectRow(0);
  auto* search = window->findChild<QLineEdit*>(QStringLiteral("SearchBox"));
  search->setFocus(Qt::OtherFocusReason);
  QTest::keyClicks(search, "trip");
  // Home puts the cursor before the t, so Delete takes the character to its right and "trip"
  // becomes "rip".
  QTest::keyClick(search, Qt::Key_Home);
  app.journal.Clear();
  QTest::keyClick(search, Qt::Key_Delete);
  QCOMPARE(search->text(), QStringLiteral("rip"));
  QCOMPARE(app.Entries(), QStringList{});
}

void KeyboardTest::ctrlFGoesToTheSearch() {
  AppFixture app;
  Hold(app);
  QWidget* window = Open(app, "ArchiveMemo");
  QVERIFY(window != nullptr);
  auto* search = window->findChild<QLineEdit*>(QStringLiteral("SearchBox"));
  search->setText(QStringLiteral("trip"));
  // The shortcut has to work from outside the search field, so the focus starts in the text.
  // Setting the search text selected nothing, so the selection checked below comes from Ctrl+F.
  window->findChild<QWidget*>(QStringLiteral("ArchiveText"))->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
  QCOMPARE(FocusName(), QStringLiteral("SearchBox"));
  QCOMPARE(search->selectedText(), QStringLiteral("trip"));  // typing replaces it
}

void KeyboardTest::escapeAndCtrlWCloseTheArchiveWindow_data() {
  QTest::addColumn<QString>("focus");
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  // Three controls with two keys each make six rows, with names such as "Esc in SearchBox".
  for (const char* focus : {"SearchBox", "ArchiveList", "RestoreBtn"}) {
    QTest::addRow("Esc in %s", focus) << focus << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::addRow("Ctrl+W in %s", focus) << focus << int(Qt::Key_W) << int(Qt::ControlModifier);
  }
}

void KeyboardTest::escapeAndCtrlWCloseTheArchiveWindow() {
  QFETCH(QString, focus);
  QFETCH(int, key);
  QFETCH(int, modifiers);
  AppFixture app;
  Hold(app);
  QWidget* window = Open(app, "ArchiveMemo");
  QVERIFY(window != nullptr);
  // With text in the search field, a key that only cleared the search would leave the window open
  // and fail the test.
  window->findChild<QLineEdit*>(QStringLiteral("SearchBox"))->setText(QStringLiteral("trip"));
  window->findChild<QWidget*>(focus)->setFocus(Qt::OtherFocusReason);
  app.journal.Clear();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
  QVERIFY(!window->isVisible());
  // Only the archive window may close; the main window stays, and the empty journal shows that no
  // command ran.
  QVERIFY(app.window->isVisible());
  QCOMPARE(app.Entries(), QStringList{});
}

QTEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"
