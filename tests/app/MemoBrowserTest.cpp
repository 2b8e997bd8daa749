// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include "app/ListMemoFrm.h"
#include "platform/QtPrinter.h"
#include "support/QtTestSkips.h"
#include "tests/app/AppFixture.h"

using orlisk::test::AppFixture;

class MemoBrowserTest : public QObject {
  Q_OBJECT

 private slots:
  void controlsSitAtTheirTwips_data();
  void controlsSitAtTheirTwips();
  void startsWithOnlyRefreshEnabled();
  void refreshShowsTheFirstMemo_data();
  void refreshShowsTheFirstMemo();
  void refreshOfALockedOrganizerClearsThePanel();
  void refreshOfAnOrganizerFullerThanItsListSaysSo();
  void refreshThatFailsKeepsWhatItShowed_data();
  void refreshThatFailsKeepsWhatItShowed();
  void stepsStayInsideTheList();
  void deleteBoxHandlerRunsOnTheProgramsChanges();
  void aMemoNotReadCannotBeMarked();
  void refreshUnmarksAMarkedFirstMemo();
  void aMarkBeyondAFullQueueUnchecksTheBox();
  void startUpEmptiesTheQueueOfMarks();
  void printSendsTitleCarriageReturnAndBody();
  void printFailureSkipsTheRestAndSaysSo_data();
  void printFailureSkipsTheRestAndSaysSo();
  void printedPdfHoldsTheMemoAtItsMargins();
  void printIntoAnUnwritableFileSaysSo();
  void refreshArchivesWhatItRead_data();
  void refreshArchivesWhatItRead();
  void archivingChangesNothingTheRefreshDoes();
};

namespace {

// The panel must have been made first, by StartWithBrowser or by a call to memoBrowser; before
// that there is nothing to find.
orlisk::ListMemoFrm* Browser(AppFixture& app) {
  return app.Find<orlisk::ListMemoFrm>("ListMemoFrm");
}

// Starts the window with the memo browser made but not opened (it is made when first opened),
// for tests that drive its controls directly.
void StartWithBrowser(AppFixture& app) {
  app.Start();
  app.window->memoBrowser();
}

// The same over the real printer, printing into a PDF file.
void StartWithPrinter(AppFixture& app, orlisk::QtPrinter& printer) {
  app.window = app.Wiring(printer).Window(app.rig.link);
  app.window->Load();
  app.window->memoBrowser();  // made, not opened
}

// The organizer holds memos 100, 101, ... titled "Memo 0", "Memo 1", ..., bodies of two lines,
// in category k % 8 whose name is "Cat k % 8".
void Hold(AppFixture& app, int memos, int16_t firstState = orlisk::LiveState) {
  // Adds to a copy of the present state and commits it whole. With memos at 0 only the categories
  // are named. The firstState argument applies to memo 100 alone, the others are live: Hold(app,
  // 2, MarkedState) gives 100 marked and 101 live.
  orlisk::sim::StoreState state = app.rig.store.State();
  for (int k = 0; k < memos; ++k) {
    const std::string n = std::to_string(k);
    // The organizer's line break is a carriage return and a line feed, whereas the panel's text
    // box gives back a single line feed.
    state.memos[100 + k] = orlisk::sim::StoredMemo{
        static_cast<uint8_t>(k % 8), k == 0 ? firstState : orlisk::LiveState, "Memo " + n,
        "Line one of " + n + "\r\nLine two"};
  }
  for (std::size_t c = 0; c < orlisk::CategoryCount; ++c) {
    state.categories[c] = "Cat " + std::to_string(c);
  }
  // A failure here marks the test as failed but returns only from this helper, so the calling test
  // still runs on.
  QVERIFY(app.rig.store.Commit(std::move(state)).Ok());
}

// What the panel shows: position, title, category, and which controls are enabled.
QString Shown(AppFixture& app) {
  // Each name brings its own leading space, so a panel with nothing enabled ends in a bare bar, as
  // in "'0/0' '' '' |". Refresh is left out, as it is not among the controls that follow the list.
  QString enabled;
  for (const char* name : {"MemoLeft", "MemoRight", "DeleteChk", "PrintBtn"}) {
    if (app.Find<QWidget>(name)->isEnabled()) {
      enabled += QLatin1Char(' ') + QLatin1String(name);
    }
  }
  // All four values go into one call, which replaces the markers in a single pass. A percent sign
  // in a memo's title is therefore not taken for a marker.
  return QStringLiteral("'%1' '%2' '%3' |%4")
      .arg(app.Find<QLabel>("PosLbl")->text(), app.Find<QLineEdit>("MemoTitle")->text(),
           app.Find<QLabel>("CatLabel")->text(), enabled);
}

// Writes each queued mark as record=state, oldest first: "101=8" marks memo 101 for deletion and
// "101=0" takes the mark back.
QStringList Queue(AppFixture& app) {
  const orlisk::PendingTagList& pending = app.rig.link.memoList.Pending();
  QStringList queue;
  for (int16_t i = 0; i < pending.count; ++i) {
    const orlisk::TagEntry entry = pending.At(static_cast<std::size_t>(i));
    queue << QStringLiteral("%1=%2").arg(entry.recordId).arg(entry.state);
  }
  return queue;
}

// Fills the boxes directly, as a user typing would, so the printing tests need neither memos nor a
// refresh.
void Type(AppFixture& app, const QString& title, const QString& body) {
  app.Find<QLineEdit>("MemoTitle")->setText(title);
  app.Find<QPlainTextEdit>("MemoBody")->setPlainText(body);
}

}  // namespace

// Positions are in twips, 15 to the pixel: MemoLeft at 120, 1920 lies at 8, 128 and is 25 pixels
// square. PrintBtn has no caption because it shows a picture.
void MemoBrowserTest::controlsSitAtTheirTwips_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("twips");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("tooltip");
  auto row = [](const char* name, QRect twips, const char* caption, const char* tooltip) {
    QTest::newRow(name) << QString(name) << twips << QString(caption) << QString(tooltip);
  };
  row("Label5", {480, 480, 495, 375}, "Title", "");
  row("MemoTitle", {1080, 360, 3735, 375}, "", "");
  row("Label6", {480, 840, 495, 375}, "Body", "");
  row("MemoBody", {1080, 840, 3735, 1575}, "", "");
  row("PosLbl", {120, 1320, 855, 375}, "", "Position in list");
  row("MemoLeft", {120, 1920, 375, 375}, "<", "Move to previous memo");
  row("MemoRight", {600, 1920, 375, 375}, ">", "Move to next memo");
  row("MemoRefresh", {120, 2520, 855, 375}, "Refresh", "Get new list of memos from Avigo");
  row("Label7", {1320, 2640, 735, 255}, "Category", "");
  row("CatLabel", {2040, 2520, 1215, 375}, "", "The category for this memo");
  row("DeleteChk", {3360, 2520, 855, 375}, "Delete", "Delete memo on next refresh");
  row("PrintBtn", {4320, 2520, 495, 375}, "", "Print this memo");
}

void MemoBrowserTest::controlsSitAtTheirTwips() {
  QFETCH(QString, name);
  QFETCH(QRect, twips);
  QFETCH(QString, caption);
  QFETCH(QString, tooltip);
  AppFixture app;
  StartWithBrowser(app);
  orlisk::test::CheckControlAtTwips(Browser(app), name, twips, caption, tooltip);
  // The helper's failed checks return only from the helper, so the test has to stop here itself
  // before it uses the control.
  if (QTest::currentTestFailed()) {
    return;
  }
  auto* control = Browser(app)->findChild<QWidget*>(name);
  // Only the title is in the memo font.
  QCOMPARE(control->font().families().contains(QStringLiteral("Courier New")), name == "MemoTitle");
}

void MemoBrowserTest::startsWithOnlyRefreshEnabled() {
  AppFixture app;
  StartWithBrowser(app);
  QCOMPARE(Browser(app)->title(), QStringLiteral("ListMemo"));
  for (const char* name : {"MemoLeft", "MemoRight", "DeleteChk", "PrintBtn"}) {
    QVERIFY2(!app.Find<QWidget>(name)->isEnabled(), name);
  }
  QVERIFY(app.Find<QWidget>("MemoRefresh")->isEnabled());
  QVERIFY(!app.Find<QCheckBox>("DeleteChk")->isChecked());
  QCOMPARE(app.Find<QLabel>("PosLbl")->text(), QString());
  // The box sits to the right of its caption; the printer button shows a 16 x 16 picture.
  QCOMPARE(app.Find<QCheckBox>("DeleteChk")->layoutDirection(), Qt::RightToLeft);
  const QIcon icon = app.Find<QPushButton>("PrintBtn")->icon();
  // The first available size is the one compared; an icon without pictures would give an invalid
  // size and fail here rather than crash.
  QCOMPARE(icon.availableSizes().value(0), QSize(16, 16));
}

// The reads column lists one GetRecord per memo, in list order. With no memo there are none, and
// the position reads "0/0" without the space that otherwise stands before each number.
void MemoBrowserTest::refreshShowsTheFirstMemo_data() {
  QTest::addColumn<int>("memos");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<QStringList>("reads");
  QTest::newRow("one memo") << 1 << "' 1/ 1' 'Memo 0' 'Cat 0' | DeleteChk PrintBtn"
                            << QStringList{"TOPS_GetRecord(1, 100)"};
  QTest::newRow("three memos") << 3 << "' 1/ 3' 'Memo 0' 'Cat 0' | MemoRight DeleteChk PrintBtn"
                               << QStringList{"TOPS_GetRecord(1, 100)", "TOPS_GetRecord(1, 101)",
                                              "TOPS_GetRecord(1, 102)"};
  QTest::newRow("no memo") << 0 << "'0/0' '' '' |" << QStringList{};
}

void MemoBrowserTest::refreshShowsTheFirstMemo() {
  QFETCH(int, memos);
  QFETCH(QString, shown);
  QFETCH(QStringList, reads);
  AppFixture app(" 2");
  Hold(app, memos);
  StartWithBrowser(app);
  app.Click("MemoRefresh");
  QCOMPARE(Shown(app), shown);
  QCOMPARE(app.window->state().MemoCount, memos);
  // The order matters: the user sees the status text and the busy pointer before the session
  // opens, and both are put back only after it has ended. Record 32772 holds the categories and is
  // read before the tags.
  QStringList expected = {"status: ' Refreshing list'", "pointer: busy", orlisk::test::BeginCall(2),
                          "TOPS_GetRecord(32772, 1)", "TOPS_GetTags(1, 8)"};
  expected << reads << "TOPS_EndSession()"
           << "pointer: default"
           << "status: ''";
  // The journal was not cleared before the click, so this also shows that start-up and making the
  // panel left no entry.
  QCOMPARE(app.Entries(), expected);
  if (memos > 0) {
    // The body's own line breaks show as separate lines.
    auto* body = app.Find<QPlainTextEdit>("MemoBody");
    QCOMPARE(body->toPlainText(), QStringLiteral("Line one of 0\nLine two"));
    // Two blocks, not three: the carriage return and line feed together have to count as one
    // break.
    QCOMPARE(body->document()->blockCount(), 2);
  }
}

// 260 memos: the list holds the first 256, shown as every list is; the status line, emptied
// by the closing steps, then says how much of the organizer it shows.
void MemoBrowserTest::refreshOfAnOrganizerFullerThanItsListSaysSo() {
  AppFixture app;
  Hold(app, 260);
  StartWithBrowser(app);
  app.Click("MemoRefresh");
  QCOMPARE(app.window->state().MemoCount, 256);
  QCOMPARE(Shown(app), QStringLiteral("' 1/ 256' 'Memo 0' 'Cat 0' | MemoRight DeleteChk PrintBtn"));
  const QStringList entries = app.Entries();
  QCOMPARE(entries.mid(entries.size() - 4),
           (QStringList{"TOPS_EndSession()", "pointer: default", "status: ''",
                        "status: ' Avigo lists only 256 of its 260 entries'"}));
}

void MemoBrowserTest::refreshOfALockedOrganizerClearsThePanel() {
  AppFixture app;
  Hold(app, 2);
  StartWithBrowser(app);
  app.Click("MemoRefresh");
  // Checking the box from code runs the same handler as a click, so memo 100 is now queued for
  // deletion and the next refresh has something to send.
  app.Find<QCheckBox>("DeleteChk")->setChecked(true);
  app.rig.Conditions().password = "pw";  // locked from the next session on
  app.journal.Clear();
  app.Click("MemoRefresh");
  // The queued mark goes out first and meets the lock. The refresh then asks for the reason, tells
  // the user and ends the session without trying to read the list.
  const QStringList expected = {"status: ' Refreshing list'",
                                "pointer: busy",
                                orlisk::test::BeginCall(1),
                                "TOPS_PutTags(1, 1: 100=8)",
                                "TOPS_GetUnexpectedResponse()",
                                "message: Please unlock your Avigo first!",
                                "TOPS_EndSession()",
                                "pointer: default",
                                "status: ''"};
  QCOMPARE(app.Entries(), expected);
  // The count doubles as a result code: here it holds the locked result in place of a number of
  // memos, and the panel treats that as an empty list.
  QCOMPARE(app.window->state().MemoCount, orlisk::ResultLocked);
  QCOMPARE(Shown(app), QStringLiteral("'0/0' '' '' |"));
  QCOMPARE(app.Find<QPlainTextEdit>("MemoBody")->toPlainText(), QString());
  // The box keeps its check mark, disabled.
  QVERIFY(app.Find<QCheckBox>("DeleteChk")->isChecked());
}

void MemoBrowserTest::refreshThatFailsKeepsWhatItShowed_data() {
  QTest::addColumn<bool>("attached");      // false: nothing answers on the port
  QTest::addColumn<int>("lineDiesAfter");  // calls the line carries, or -1 for all
  QTest::addColumn<QStringList>("calls");  // after "pointer: busy"
  QTest::newRow("cannot open") << false << -1 << orlisk::test::NoLinkOnPort(1);
  QTest::newRow("the line stops answering at the tags")
      << true << 2  // Begin, categories
      << QStringList{orlisk::test::BeginCall(1),
                     "TOPS_GetRecord(32772, 1)",
                     "TOPS_GetTags(1, 8)",
                     "TOPS_GetUnexpectedResponse()",
                     "pointer: default",
                     "message: Could not open Avigo - Check connection! | The organizer "
                     "stopped answering. Is it switched on and connected?",
                     "TOPS_EndSession()",
                     "pointer: default",
                     "status: ''"};
}

void MemoBrowserTest::refreshThatFailsKeepsWhatItShowed() {
  QFETCH(bool, attached);
  QFETCH(int, lineDiesAfter);
  QFETCH(QStringList, calls);
  AppFixture app;
  Hold(app, 3);
  StartWithBrowser(app);
  app.Click("MemoRefresh");
  app.Click("MemoRight");
  app.Click("MemoRight");
  const QString before = Shown(app);
  QCOMPARE(before, QStringLiteral("' 3/ 3' 'Memo 2' 'Cat 2' | MemoLeft DeleteChk PrintBtn"));
  app.rig.attached = attached;
  if (lineDiesAfter >= 0) {
    app.rig.LineDiesAfter(static_cast<uint64_t>(lineDiesAfter));
  }
  app.journal.Clear();
  app.Click("MemoRefresh");
  QCOMPARE(app.Entries(), QStringList({"status: ' Refreshing list'", "pointer: busy"}) + calls);
  QCOMPARE(app.window->state().MemoCount, 3);
  QCOMPARE(Shown(app), before);
  // The position is still on the last memo, so the way back works and leads inside the list.
  app.Click("MemoLeft");
  QCOMPARE(Shown(app),
           QStringLiteral("' 2/ 3' 'Memo 1' 'Cat 1' | MemoLeft MemoRight DeleteChk PrintBtn"));
}

void MemoBrowserTest::stepsStayInsideTheList() {
  AppFixture app;
  Hold(app, 3);
  StartWithBrowser(app);
  app.Click("MemoRefresh");
  // At either end the button leading out of the list is disabled, which is what keeps the position
  // between 1 and 3.
  QCOMPARE(Shown(app), QStringLiteral("' 1/ 3' 'Memo 0' 'Cat 0' | MemoRight DeleteChk PrintBtn"));
  app.Click("MemoRight");
  QCOMPARE(Shown(app),
           QStringLiteral("' 2/ 3' 'Memo 1' 'Cat 1' | MemoLeft MemoRight DeleteChk PrintBtn"));
  app.Click("MemoRight");
  QCOMPARE(Shown(app), QStringLiteral("' 3/ 3' 'Memo 2' 'Cat 2' | MemoLeft DeleteChk PrintBtn"));
  app.Click("MemoLeft");
  QCOMPARE(Shown(app),
           QStringLiteral("' 2/ 3' 'Memo 1' 'Cat 1' | MemoLeft MemoRight DeleteChk PrintBtn"));
  app.Click("MemoLeft");
  QCOMPARE(Shown(app), QStringLiteral("' 1/ 3' 'Memo 0' 'Cat 0' | MemoRight DeleteChk PrintBtn"));
  // Typed text is lost at the next step; switching panels changes nothing.
  app.Find<QLineEdit>("MemoTitle")->setText(QStringLiteral("typed"));
  app.window->ShowComposer();
  app.window->ShowMemoList();
  QCOMPARE(app.Find<QLineEdit>("MemoTitle")->text(), QStringLiteral("typed"));
  // A step fills the boxes from the fetched list, so the typed title is replaced by that of memo
  // 101 and not carried along.
  app.Click("MemoRight");
  QCOMPARE(app.Find<QLineEdit>("MemoTitle")->text(), QStringLiteral("Memo 1"));
}

void MemoBrowserTest::deleteBoxHandlerRunsOnTheProgramsChanges() {
  AppFixture app;
  Hold(app, 3);
  StartWithBrowser(app);
  app.Click("MemoRefresh");
  auto* box = app.Find<QCheckBox>("DeleteChk");
  app.Click("MemoRight");
  QTest::mouseClick(box, Qt::LeftButton);  // the user marks memo 101
  QVERIFY(box->isChecked());
  QCOMPARE(Queue(app), QStringList{"101=8"});
  // Stepping on unchecks the box, and its handler unmarks memo 102, which has no mark.
  app.Click("MemoRight");
  QVERIFY(!box->isChecked());
  QCOMPARE(Queue(app), QStringList{"101=8"});
  // Stepping back checks it again; marking memo 101 once more queues nothing.
  app.Click("MemoLeft");
  QVERIFY(box->isChecked());
  QCOMPARE(Queue(app), QStringList{"101=8"});
  // Unchecking before the next refresh withdraws the mark.
  QTest::mouseClick(box, Qt::LeftButton);
  // Withdrawing does not remove the entry but changes its state to 0, so the queue still holds a
  // single entry for memo 101.
  QCOMPARE(Queue(app), QStringList{"101=0"});
  app.journal.Clear();
  app.Click("MemoRefresh");
  // The withdrawn mark is still sent, as state 0, and the organizer therefore keeps all three
  // memos.
  QVERIFY(app.Entries().contains(QStringLiteral("TOPS_PutTags(1, 1: 101=0)")));
  QCOMPARE(app.window->state().MemoCount, 3);
}

void MemoBrowserTest::aMemoNotReadCannotBeMarked() {
  AppFixture app;
  Hold(app, 3);
  // Set before the refresh so that the fifth call, the read of memo 101, is the first to fail. The
  // tags are already in by then, which is why the count is 3 although only one memo was read.
  app.rig.LineDiesAfter(4);  // Begin, categories, tags, memo 100
  StartWithBrowser(app);
  app.Click("MemoRefresh");
  QCOMPARE(Shown(app), QStringLiteral("' 1/ 3' 'Memo 0' 'Cat 0' | MemoRight DeleteChk PrintBtn"));
  app.Click("MemoRight");
  // A memo that was not read still has its place in the list, but with empty boxes and the delete
  // box disabled, so the user cannot delete something never seen.
  QCOMPARE(Shown(app), QStringLiteral("' 2/ 3' '' '' | MemoLeft MemoRight PrintBtn"));
  auto* box = app.Find<QCheckBox>("DeleteChk");
  QTest::mouseClick(box, Qt::LeftButton);
  QVERIFY(!box->isChecked());
  QCOMPARE(Queue(app), QStringList{});
  // Even the handler itself queues nothing for it.
  Browser(app)->DeleteChanged(true);
  QCOMPARE(Queue(app), QStringList{});
  app.Click("MemoLeft");
  QCOMPARE(Shown(app), QStringLiteral("' 1/ 3' 'Memo 0' 'Cat 0' | MemoRight DeleteChk PrintBtn"));

  // Clears the faults, so the next refresh would get through with a mark if one had slipped into
  // the queue.
  app.rig.SetLineFaults({});
  app.journal.Clear();
  app.Click("MemoRefresh");
  QVERIFY(!app.Entries().join(QLatin1Char(' ')).contains(QStringLiteral("PutTags")));
  // Looks into the organizer's own store: nothing was deleted there.
  QCOMPARE(app.rig.Memos().size(), 3u);
}

void MemoBrowserTest::refreshUnmarksAMarkedFirstMemo() {
  AppFixture app;
  Hold(app, 2, orlisk::MarkedState);  // the organizer lists memo 100 marked
  StartWithBrowser(app);
  app.Click("MemoRefresh");
  auto* box = app.Find<QCheckBox>("DeleteChk");
  // The box is unchecked after the first refresh even though the organizer listed memo 100 as
  // marked.
  QVERIFY(!box->isChecked());
  app.Click("MemoRight");
  QTest::mouseClick(box, Qt::LeftButton);
  QCOMPARE(Queue(app), QStringList{"101=8"});
  // A refresh with the box checked unchecks it, and the handler withdraws the first memo's
  // mark; a refresh that finds none leaves it checked but disabled.
  app.Click("MemoRefresh");
  QVERIFY(!box->isChecked());
  // The list from the organizer had memo 100 marked, so a live state here can only come from the
  // handler that ran when the box was unchecked.
  QCOMPARE(app.rig.link.memoList.Cache().entries.at(0).state, orlisk::LiveState);
  // The refresh sent the mark of memo 101, which the organizer then dropped; of the two memos only
  // 100 is left.
  QCOMPARE(app.window->state().MemoCount, 1);
  QTest::mouseClick(box, Qt::LeftButton);  // memo 100
  // The mark of memo 100 goes out and the list comes back empty. With no first memo to show, the
  // box is not touched apart from being disabled.
  app.Click("MemoRefresh");
  QCOMPARE(app.window->state().MemoCount, 0);
  QVERIFY(box->isChecked());
  QVERIFY(!box->isEnabled());
}

void MemoBrowserTest::aMarkBeyondAFullQueueUnchecksTheBox() {
  // 129 memos marked twice over: every flush fails and keeps the queue.
  AppFixture app;
  // The queue takes 256 marks, so 129 memos need two rounds: 129 marks in the first and 127 in the
  // second, with a memo left over for the mark that no longer fits.
  Hold(app, 129);
  app.rig.Conditions().lowBattery = true;
  StartWithBrowser(app);
  auto* box = app.Find<QCheckBox>("DeleteChk");
  int marked = 0;
  for (int refresh = 0; refresh < 2; ++refresh) {
    app.Click("MemoRefresh");
    // The queue is measured before each mark, so the second round stops as soon as it is full. A
    // refresh in between brings the memos back unmarked, and marking them again adds new entries.
    for (int k = 0; k < 129 && Queue(app).size() < 256; ++k) {
      QTest::mouseClick(box, Qt::LeftButton);
      ++marked;
      // On the last memo there is nothing to the right, so the step is left out.
      if (k < 128) {
        app.Click("MemoRight");
      }
    }
  }
  QCOMPARE(marked, 256);
  // On the 128th memo of the second round: the 257th mark is refused and the box says so.
  QCOMPARE(app.Find<QLabel>("PosLbl")->text(), QStringLiteral(" 128/ 129"));
  QVERIFY(!box->isChecked());
  // The 257th mark. The box must not stay checked, or the user would believe that this memo will
  // be deleted.
  QTest::mouseClick(box, Qt::LeftButton);
  QVERIFY(!box->isChecked());
  QCOMPARE(Queue(app).size(), 256);
}

void MemoBrowserTest::startUpEmptiesTheQueueOfMarks() {
  AppFixture app;
  Hold(app, 2);
  StartWithBrowser(app);
  app.Click("MemoRefresh");
  QTest::mouseClick(app.Find<QCheckBox>("DeleteChk"), Qt::LeftButton);
  // Left unsent on purpose, so that the second start finds a mark in the link's queue.
  QCOMPARE(Queue(app), QStringList{"100=8"});
  // The link module lives for the run; a window starting over it begins with no marks.
  app.Start();
  QCOMPARE(Queue(app), QStringList{});
  // The flag has to go with the entries, as the link outlives the window and would otherwise still
  // count the emptied queue as changed.
  QVERIFY(!app.rig.link.memoList.Pending().dirty);
}

void MemoBrowserTest::printSendsTitleCarriageReturnAndBody() {
  AppFixture app;
  StartWithBrowser(app);
  // Whatever the boxes hold is printed, typed text included.
  Type(app, "Trip", "Pack the tent\nand the stove");
  // Status texts are recorded in two places, the journal and the status line's own list, so both
  // are emptied before printing.
  app.journal.Clear();
  app.status.shown.clear();
  Browser(app)->Print();
  // On screen before printing keeps the window from painting.
  QCOMPARE(app.status.shown, std::vector<std::string>{"' Printing..' after 1"});
  // Title, a lone carriage return as an empty line, then the whole body in one call with its line
  // feeds turned into carriage return and line feed. The origin is in twips, 1440 to the inch: 720
  // is half an inch and 1080 three quarters.
  const QStringList expected = {
      "status: ' Printing..'",  "printer: origin 720, 1080",
      "printer: position 0, 0", "printer: line 'Trip'",
      "printer: line '\r'",     "printer: line 'Pack the tent\r\nand the stove'",
      "printer: end",           "status: ''"};
  QCOMPARE(app.Entries(), expected);
}

// Printer calls are counted from 1: origin, position, title, carriage return, body, end. Failing
// call 3 therefore stops at the title, and failing call 6 lets the whole memo through and fails
// only on ending the document.
void MemoBrowserTest::printFailureSkipsTheRestAndSaysSo_data() {
  QTest::addColumn<int>("failingCall");
  QTest::addColumn<QStringList>("printerCalls");
  QTest::newRow("no printer") << 1 << QStringList{"printer: origin 720, 1080 (failed)"};
  QTest::newRow("title line fails")
      << 3
      << QStringList{"printer: origin 720, 1080", "printer: position 0, 0",
                     "printer: line 'Trip' (failed)"};
  QTest::newRow("ending the document fails")
      << 6 << QStringList{"printer: origin 720, 1080", "printer: position 0, 0",
                          "printer: line 'Trip'",      "printer: line '\r'",
                          "printer: line 'Tent'",      "printer: end (failed)"};
}

void MemoBrowserTest::printFailureSkipsTheRestAndSaysSo() {
  QFETCH(int, failingCall);
  QFETCH(QStringList, printerCalls);
  AppFixture app;
  StartWithBrowser(app);
  Type(app, "Trip", "Tent");
  app.printer.failFromCall = failingCall;
  app.journal.Clear();
  Browser(app)->Print();
  // After the failed call no further printer call may follow, not even the one that ends the
  // document. The message comes next, and the status line is emptied last.
  QStringList expected = QStringList{"status: ' Printing..'"} + printerCalls;
  expected << "message: Please check printer connection"
           << "status: ''";
  QCOMPARE(app.Entries(), expected);
  QVERIFY(!app.pointer.busy);
}

namespace {

// The words pdftotext finds in a PDF, with their boxes in points: "xMin yMin word".
QStringList WordsWithBoxes(const QString& pdf, QString& text) {
  // Runs pdftotext twice, once for the running text and once for the word boxes; a dash as file
  // name sends the output to standard output. If the program fails or takes too long, the results
  // stay empty and the caller's checks fail.
  QProcess plain;
  plain.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
  plain.waitForFinished(10000);
  text = QString::fromUtf8(plain.readAllStandardOutput());
  QProcess boxes;
  boxes.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
  boxes.waitForFinished(10000);
  QStringList words;
  // Takes the left and top edges and the word itself, and skips the right and bottom edges, which
  // the tests do not need.
  const QRegularExpression word(
      QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
  for (const auto& match : word.globalMatch(QString::fromUtf8(boxes.readAllStandardOutput()))) {
    words << match.captured(1) + " " + match.captured(2) + " " + match.captured(3);
  }
  return words;
}

}  // namespace

void MemoBrowserTest::printedPdfHoldsTheMemoAtItsMargins() {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
    QSKIP("needs pdftotext: apt-get install poppler-utils");
  }
  QTemporaryDir folder;
  const QString pdf = folder.filePath(QStringLiteral("memo.pdf"));
  orlisk::QtPrinter printer(pdf);
  AppFixture app;
  StartWithPrinter(app, printer);
  QString longLine;
  for (int i = 1; i <= 60; ++i) {
    longLine += QStringLiteral("word%1 ").arg(i);
  }
  Type(app, "Trip", "First line\nSecond line\n" + longLine.trimmed());
  app.journal.Clear();
  Browser(app)->Print();
  QCOMPARE(app.Entries(), (QStringList{"status: ' Printing..'", "status: ''"}));

  QString text;
  const QStringList words = WordsWithBoxes(pdf, text);
  // Title, then the body's own lines.
  QVERIFY2(text.startsWith(QStringLiteral("Trip\nFirst line\nSecond line\nword1 ")),
           qPrintable(text));
  // A line wider than the page wraps; none of it is lost.
  QVERIFY2(text.simplified().endsWith(longLine.simplified()), qPrintable(text));
  QVERIFY(text.count(QLatin1Char('\n')) > 5);

  // The origin lies half an inch right of and three quarters of an inch below the printable
  // area's corner: 36 and 54 points.
  QPrinter reference(QPrinter::HighResolution);
  reference.setOutputFormat(QPrinter::PdfFormat);
  const QMarginsF margins = reference.pageLayout().margins(QPageLayout::Point);
  QVERIFY(!words.isEmpty());
  const QStringList title = words.value(0).split(' ');
  QCOMPARE(title.value(2), QStringLiteral("Trip"));
  QVERIFY2(qAbs(title.value(0).toDouble() - (margins.left() + 36)) < 1.5, qPrintable(words[0]));
  QVERIFY2(qAbs(title.value(1).toDouble() - (margins.top() + 54)) < 4, qPrintable(words[0]));
  // Every line starts at the same left margin, and the carriage-return line stands empty
  // between title and body.
  auto box = [&](const char* word) {
    return words.filter(QRegularExpression(QStringLiteral(" %1$").arg(word))).value(0).split(' ');
  };
  QCOMPARE(box("First").value(0), title.value(0));
  QCOMPARE(box("Second").value(0), title.value(0));
  const double line = box("Second").value(1).toDouble() - box("First").value(1).toDouble();
  QVERIFY(line > 5);
  const double gap = box("First").value(1).toDouble() - title.value(1).toDouble();
  QVERIFY2(qAbs(gap - 2 * line) < 0.5, qPrintable(QStringLiteral("%1 %2").arg(gap).arg(line)));
}

void MemoBrowserTest::printIntoAnUnwritableFileSaysSo() {
  orlisk::QtPrinter printer(QStringLiteral("/nonexistent-folder/memo.pdf"));
  AppFixture app;
  StartWithPrinter(app, printer);
  Type(app, "Trip", "Tent");
  app.journal.Clear();
  Browser(app)->Print();
  const QStringList expected = {"status: ' Printing..'", "message: Please check printer connection",
                                "status: ''"};
  QCOMPARE(app.Entries(), expected);
}

// A first Refresh finds three memos; the organizer then loses Memo 1, and a second Refresh
// either reads all it lists or has its second read fail.
void MemoBrowserTest::refreshArchivesWhatItRead_data() {
  // The two rows differ only in whether the second refresh reads everything. Memo 1 is missing
  // from the organizer in both, yet it may be declared gone only in the first.
  QTest::addColumn<bool>("secondReadFails");
  QTest::addColumn<QStringList>("archived");  // title: on the organizer or gone since
  QTest::newRow("complete: the lost memo is gone")
      << false << QStringList{"Memo 0: on", "Memo 1: gone since 2000", "Memo 2: on"};
  QTest::newRow("a read failed: nothing is gone")
      << true << QStringList{"Memo 0: on", "Memo 1: on", "Memo 2: on"};
}

void MemoBrowserTest::refreshArchivesWhatItRead() {
  QFETCH(bool, secondReadFails);
  QFETCH(QStringList, archived);
  AppFixture app;
  Hold(app, 3);
  StartWithBrowser(app);
  app.Click("MemoRefresh");
  // The first refresh archived all three memos, so Memo 1 is known before the organizer loses it.
  QCOMPARE(app.archive.Archive()->Count({}), 3);

  orlisk::sim::StoreState state = app.rig.store.State();
  // Removed in the store behind the program's back, without a mark, so the archive can learn of
  // the loss only by comparing the lists.
  state.memos.erase(101);
  QVERIFY(app.rig.store.Commit(std::move(state)).Ok());
  if (secondReadFails) {
    // The line dies after Begin, the category record, GetTags and the first memo.
    app.rig.LineDiesAfter(4);
  }
  // The clock is moved after the first refresh, so a time of 2000 can only have been written by
  // the second.
  app.archive.now = 2000;
  app.Click("MemoRefresh");

  QStringList kept;
  const orlisk::Result<std::vector<orlisk::ArchivedMemo>> all = app.archive.Archive()->All();
  QVERIFY2(all.Ok(), all.Reason().c_str());
  for (const orlisk::ArchivedMemo& memo : all.Value()) {
    // goneSince holds a value only for a memo that has left the organizer, and is read only after
    // that has been checked.
    kept << QString::fromStdString(memo.title) +
                (memo.goneSince ? QStringLiteral(": gone since %1").arg(*memo.goneSince)
                                : QStringLiteral(": on"));
  }
  // In the failed row the read of memo 102 breaks off. Since not everything listed was read, the
  // archive draws no conclusion about what is absent and keeps all three as present.
  QCOMPARE(kept, archived);
}

// The same Refresh, Delete and Refresh with and without an archive: the same calls, pointer,
// status texts and messages, in the same order.
void MemoBrowserTest::archivingChangesNothingTheRefreshDoes() {
  QStringList journals[2];
  // Each pass gets a new fixture, so the runs share nothing and differ only in whether archiving
  // is on, which is set before the window starts.
  for (int withArchive = 0; withArchive < 2; ++withArchive) {
    AppFixture app;
    app.archiving = withArchive == 1;
    Hold(app, 3);
    StartWithBrowser(app);
    app.Click("MemoRefresh");
    app.Click("MemoRight");
    // Marks memo 101, so the second refresh also sends a mark and deletes a memo. That way the
    // comparison covers the writing path as well as the reading one.
    app.Find<QCheckBox>("DeleteChk")->setChecked(true);
    app.Click("MemoRefresh");
    journals[withArchive] = app.Entries();
    // Makes sure the comparison means something: with archiving on, all three memos are kept, the
    // deleted one included, and with it off there are none.
    QCOMPARE(app.archive.Archive()->Count({}), withArchive == 1 ? 3 : 0);
  }
  QCOMPARE(journals[1], journals[0]);
}

ORLISK_QTEST_MAIN(MemoBrowserTest)
#include "MemoBrowserTest.moc"
