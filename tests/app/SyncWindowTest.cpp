// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The window's sync with a folder over the organizer in process, the archive in memory and a
// real folder: which folder it syncs with (remembered, asked about, chosen), and what it says
// of each outcome.

#include <QAction>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/ConfigFrm.h"
#include "support/FileBytes.h"
#include "sync/ConflictStamp.h"
#include "tests/app/AppFixture.h"

using orlisk::test::AppFixture;
using orlisk::test::ReadWhole;
using orlisk::test::WriteWhole;

// Triggers the window's sync action and compares the fixture's journal of questions, dialogs,
// status texts, pointer changes and messages, in exact order, with what each case expects, then
// checks the files and the remembered folder where they matter. Most cases fill the organizer with
// Hold, write the settings, call Start, and only then set the answers that the question and the
// folder dialog will give, all before Sync. SyncSaying builds the entries of a sync that began,
// and the case prepends the question or dialog that led to it. Qt Test runs a slot once per row of
// the slot with the same name plus _data.
class SyncWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void firstSyncChoosesTheFolderAndCarriesMemosBothWays();
  void rememberedFolderIsAskedAbout_data();
  void rememberedFolderIsAskedAbout();
  void cancelledChoiceDoesNothing_data();
  void cancelledChoiceDoesNothing();
  void anArchiveThatCannotBeUsedIsSaid();
  void lockedOrganizerTakesTheWindowsPassword_data();
  void lockedOrganizerTakesTheWindowsPassword();
  void outcomesAreSaidWithWhatWasDone_data();
  void outcomesAreSaidWithWhatWasDone();
};

namespace {

namespace fs = std::filesystem;

// The category is an index into the names that Hold assigns, so 0 is Work and 1 is Home; these
// names are also the folders in the expected file paths.
struct Memo {
  uint8_t category;
  std::string title;
  std::string body;
};

// The organizer holds memos (record IDs from 100) in categories named Work, Home, Trips, ...
void Hold(AppFixture& app, const std::vector<Memo>& memos) {
  // Edits go to a local copy and reach the store only with the Commit at the end.
  orlisk::sim::StoreState state = app.rig.store.State();
  int32_t id = state.nextRecordId;
  for (const Memo& memo : memos) {
    state.memos[id++] =
        orlisk::sim::StoredMemo{memo.category, orlisk::LiveState, memo.title, memo.body};
  }
  // Moves the counter past the IDs just used: two memos added from 100 take 100 and 101, and 102
  // is written back.
  state.nextRecordId = id;
  // The loop indexes this array up to CategoryCount, so it needs at least that many names.
  const char* names[] = {"Work", "Home", "Trips", "D", "E", "F", "G", "H"};
  for (std::size_t c = 0; c < orlisk::CategoryCount; ++c) {
    state.categories[c] = names[c];
  }
  // QVERIFY returns from this helper only; after a failure the calling test is marked failed but
  // still runs on.
  QVERIFY(app.rig.store.Commit(std::move(state)).Ok());
}

// The organizer's memos as "category title: body".
QStringList Held(const AppFixture& app) {
  QStringList held;
  for (const orlisk::test::DeviceMemo& memo : app.rig.Memos()) {
    held << QString::fromStdString(std::to_string(memo.category) + " " + memo.title + ": " +
                                   memo.body);
  }
  return held;
}

// Notivex > Sync with folder..., the journal emptied first; false when there is no such item.
[[nodiscard]] bool Sync(AppFixture& app) {
  // With the journal emptied here, a case that syncs twice compares only the entries of its second
  // sync.
  app.journal.Clear();
  auto* item = app.window->findChild<QAction*>(QStringLiteral("SyncFolder"));
  if (item == nullptr) {
    return false;
  }
  // The cases check journal and files as soon as this returns, so the whole sync has to run inside
  // trigger().
  item->trigger();
  return true;
}

// What the window did, in order, without the organizer's calls.
QStringList Said(const AppFixture& app) {
  QStringList said;
  for (const QString& entry : app.Entries()) {
    if (!entry.startsWith(QLatin1String("TOPS_"))) {
      said << entry;
    }
  }
  return said;
}

bool SessionOpened(const AppFixture& app) {
  // Looks in the unfiltered entries, since Said drops those starting with TOPS_; filter() matches
  // the text anywhere in an entry.
  return !app.Entries().filter(QStringLiteral("TOPS_BeginSession")).isEmpty();
}

// A sync that began, ending with its message: the status text and the busy pointer first, then
// the session's end.
QStringList SyncSaying(const QString& message) {
  // The message comes last, after pointer and status are reset. Callers rely on these positions
  // when they insert or prepend entries.
  return {"status: ' Syncing with the folder'", "pointer: busy", "pointer: default", "status: ''",
          "message: " + message};
}

std::string Remembered(const AppFixture& app) {
  return app.settings.Read("Orlisk", "Configuration", "SyncFolder");
}

}  // namespace

void SyncWindowTest::firstSyncChoosesTheFolderAndCarriesMemosBothWays() {
  QTemporaryDir dir;
  // The blank and the accented letters take such a path through the dialog, the setting and the
  // file writing.
  const fs::path folder = dir.path().toStdString() + "/Notes \u00E9t\u00E9";
  fs::create_directories(folder);
  WriteWhole(folder / "Home" / "Plan.txt", "pack the tent");
  AppFixture app;
  Hold(app, {{0, "Trip", "Lyon by train"}});
  app.Start();
  app.fileDialog.nextChoice = folder.string();
  QVERIFY(Sync(app));
  // "wrote" is a memo that became a file, "sent" a file that became a memo. With no folder
  // remembered, the dialog opens without a question before it.
  QStringList expected =
      SyncSaying("Synced with the folder. | wrote Work/Trip.txt\nsent Home/Plan.txt");
  expected.prepend("dialog: show folders");
  QCOMPARE(Said(app), expected);
  QCOMPARE(Remembered(app), folder.string());
  QCOMPARE(ReadWhole(folder / "Work" / "Trip.txt"), std::string("Lyon by train"));
  // Plan gets category 1 because its file lay in the folder Home.
  QCOMPARE(Held(app), (QStringList{"0 Trip: Lyon by train", "1 Plan: pack the tent"}));
}

void SyncWindowTest::rememberedFolderIsAskedAbout_data() {
  QTest::addColumn<bool>("yes");
  QTest::newRow("yes: the folder remembered") << true;
  QTest::newRow("no: the folder chosen, and remembered") << false;
}

void SyncWindowTest::rememberedFolderIsAskedAbout() {
  QFETCH(bool, yes);
  QTemporaryDir remembered;
  QTemporaryDir chosen;
  AppFixture app;
  Hold(app, {{1, "Trip", "Lyon by train"}});
  app.settings.Write("Orlisk", "Configuration", "SyncFolder", remembered.path().toStdString());
  app.Start();
  app.messages.answer = yes;
  // Set in the "yes" row too, so a dialog shown there by mistake would sync the wrong folder and
  // fail the checks.
  app.fileDialog.nextChoice = chosen.path().toStdString();
  QVERIFY(Sync(app));
  QStringList expected = SyncSaying("Synced with the folder. | wrote Home/Trip.txt");
  // Prepending the dialog first and the question second puts the question ahead of the dialog in
  // the expected order.
  if (!yes) {
    expected.prepend("dialog: show folders");
  }
  expected.prepend("question: Sync with the folder " + remembered.path() +
                   "? Choose No to pick another folder.");
  QCOMPARE(Said(app), expected);
  const QString synced = yes ? remembered.path() : chosen.path();
  QCOMPARE(QString::fromStdString(Remembered(app)), synced);
  QVERIFY(fs::is_regular_file(synced.toStdString() + "/Home/Trip.txt"));
  // After "no", the folder remembered before must stay untouched, so Home exists in it only in the
  // "yes" row.
  QCOMPARE(fs::exists(remembered.path().toStdString() + "/Home"), yes);
}

void SyncWindowTest::cancelledChoiceDoesNothing_data() {
  QTest::addColumn<bool>("remembered");
  QTest::newRow("no folder remembered") << false;
  QTest::newRow("another folder asked for") << true;
}

void SyncWindowTest::cancelledChoiceDoesNothing() {
  QFETCH(bool, remembered);
  QTemporaryDir folder;
  AppFixture app;
  Hold(app, {{1, "Trip", "Lyon by train"}});
  if (remembered) {
    app.settings.Write("Orlisk", "Configuration", "SyncFolder", folder.path().toStdString());
  }
  app.Start();
  app.messages.answer = false;
  // An empty choice stands for a dialog that was cancelled.
  app.fileDialog.nextChoice.clear();
  QVERIFY(Sync(app));
  QStringList expected{"dialog: show folders"};
  if (remembered) {
    expected.prepend("question: Sync with the folder " + folder.path() +
                     "? Choose No to pick another folder.");
  }
  // Compares all entries, not Said, so that any call to the organizer fails the case as well.
  QCOMPARE(app.Entries(), expected);
  QVERIFY(!SessionOpened(app));
  // Cancelling must not overwrite or clear the setting: the old folder stays, or the setting still
  // reads as empty.
  QCOMPARE(QString::fromStdString(Remembered(app)), remembered ? folder.path() : QString());
  QVERIFY(fs::is_empty(folder.path().toStdString()));
}

void SyncWindowTest::anArchiveThatCannotBeUsedIsSaid() {
  AppFixture app;
  app.archive.problem = "/home/u/.local/share/Orlisk/archive.sqlite: file is not a database";
  // A folder is remembered, yet the expected journal holds neither question nor dialog: the
  // archive's problem is told before any folder is asked about.
  app.settings.Write("Orlisk", "Configuration", "SyncFolder", "/home/u/Notes");
  app.Start();
  QVERIFY(Sync(app));
  QCOMPARE(app.Entries(),
           QStringList{"message: The archive of memos cannot be used; Orlisk goes on without "
                       "archiving. | /home/u/.local/share/Orlisk/archive.sqlite: file is not a "
                       "database"});
}

void SyncWindowTest::lockedOrganizerTakesTheWindowsPassword_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QStringList>("said");
  QTest::newRow("the password typed")
      << "secret" << SyncSaying("Synced with the folder. | wrote Home/Trip.txt");
  QTest::newRow("none typed: nothing synced")
      << "" << SyncSaying("Nothing was synced. | Please unlock your Avigo first!");
}

void SyncWindowTest::lockedOrganizerTakesTheWindowsPassword() {
  QFETCH(QString, typed);
  QFETCH(QStringList, said);
  QTemporaryDir folder;
  AppFixture app;
  Hold(app, {{1, "Trip", "Lyon by train"}});
  app.rig.Conditions().password = "secret";
  app.settings.Write("Orlisk", "Configuration", "SyncFolder", folder.path().toStdString());
  app.Start();
  app.window->configuration()->findChild<QLineEdit*>(QStringLiteral("Password"))->setText(typed);
  QVERIFY(Sync(app));
  // Added here and not in the data rows, because the temporary folder's path is known only once
  // the test runs.
  said.prepend("question: Sync with the folder " + folder.path() +
               "? Choose No to pick another folder.");
  QCOMPARE(Said(app), said);
  QCOMPARE(fs::exists(folder.path().toStdString() + "/Home/Trip.txt"), !typed.isEmpty());
}

void SyncWindowTest::outcomesAreSaidWithWhatWasDone_data() {
  QTest::addColumn<QString>("outcome");
  QTest::newRow("a conflict") << "conflict";
  QTest::newRow("nothing changed since") << "again";
  QTest::newRow("another archive's folder") << "guarded";
  QTest::newRow("no folder to use") << "folder";
  QTest::newRow("more lines than shown") << "many";
  QTest::newRow("the organizer full after a file was written") << "full";
}

// Each branch prepares its outcome, runs the sync and leaves the final message in said; the shared
// end builds the full journal around it. The last branch serves the "many" row.
void SyncWindowTest::outcomesAreSaidWithWhatWasDone() {
  QFETCH(QString, outcome);
  QTemporaryDir dir;
  const fs::path folder = dir.path().toStdString();
  AppFixture app;
  std::vector<Memo> memos{{0, "Trip", "Lyon by train"}};
  if (outcome == "many") {
    // Makes Memo 101 to Memo 122. Three digits throughout keep the order by name the same as the
    // order by number.
    for (int i = 1; i <= 22; ++i) {
      memos.push_back({1, "Memo " + std::to_string(100 + i), "text"});
    }
  }
  Hold(app, memos);
  app.Start();
  QString said;
  if (outcome == "again") {
    // A file that is no memo file is still reported by the second sync, which has nothing else to
    // do.
    WriteWhole(folder / "Notes.md", "not a memo");
    app.fileDialog.nextChoice = folder.string();
    QVERIFY(Sync(app));
    QVERIFY(Sync(app));
    said = "Nothing to sync. | left alone 1 file that is no memo file (--dry-run lists them)";
  } else if (outcome == "conflict") {
    // Synced once; then the memo is edited on both sides.
    app.fileDialog.nextChoice = folder.string();
    QVERIFY(Sync(app));
    orlisk::sim::StoreState state = app.rig.store.State();
    // This row holds a single memo, so begin() is Trip.
    state.memos.begin()->second.body = "Lyon by bus";
    QVERIFY(app.rig.store.Commit(std::move(state)).Ok());
    WriteWhole(folder / "Work" / "Trip.txt", "Lyon by car");
    // The clock is set before the copy's name is computed and before the second sync, so both use
    // the same stamp.
    app.archive.now = 2000;
    const std::string copy =
        "Work/Trip.sync-conflict-" + orlisk::sync::ConflictStamp(app.archive.now) + ".txt";
    QVERIFY(Sync(app));
    QCOMPARE(ReadWhole(folder / "Work" / "Trip.txt"), std::string("Lyon by car"));
    QCOMPARE(ReadWhole(folder / copy), std::string("Lyon by bus"));
    said = QString::fromStdString(
        "Synced with the folder; 1 memo is left as a conflict: its file kept its text, the "
        "organizer's is beside it. | conflict: Work/Trip.txt kept, the organizer's text in " +
        copy + "\nleft alone Work/Trip.txt: conflict");
  } else if (outcome == "guarded") {
    // The folder was synced with the archive of another window.
    AppFixture other;
    // An empty list adds no memos but still names the categories.
    Hold(other, {});
    other.Start();
    other.fileDialog.nextChoice = folder.string();
    QVERIFY(Sync(other));
    app.fileDialog.nextChoice = folder.string();
    QVERIFY(Sync(app));
    said =
        "Nothing was synced. | the folder was synced with another archive (its marker is not "
        "this archive's): nothing was synced; --resync pairs it with this one afresh";
  } else if (outcome == "folder") {
    WriteWhole(folder / "file", "not a folder");
    app.fileDialog.nextChoice = (folder / "file").string();
    QVERIFY(Sync(app));
    said = QString::fromStdString("Nothing was synced. | " + (folder / "file").string() +
                                  ": is not a folder");
  } else if (outcome == "full") {
    // Set after Hold has stored Trip. Trip is written to the folder first, then sending Plan fails
    // for lack of space, which leaves a sync that is partly done.
    app.rig.Conditions().memoryLimit = 1;
    WriteWhole(folder / "Home" / "Plan.txt", "pack the tent");
    app.fileDialog.nextChoice = folder.string();
    QVERIFY(Sync(app));
    // The organizer's own message says why; the window's what was done before.
    said = "The sync stopped before it was done. | wrote Work/Trip.txt";
    QVERIFY(fs::is_regular_file(folder / "Work" / "Trip.txt"));
  } else {
    app.fileDialog.nextChoice = folder.string();
    QVERIFY(Sync(app));
    // There are 23 files, Trip and 22 others. Trip and Memo 101 to 119 make the 20 lines shown,
    // which leaves 3 for the closing line.
    QStringList lines{"wrote Work/Trip.txt"};
    for (int i = 1; i <= 19; ++i) {
      lines << QStringLiteral("wrote Home/Memo %1.txt").arg(100 + i);
    }
    lines << "... and 3 more";
    said = "Synced with the folder. | " + lines.join(QLatin1Char('\n'));
  }
  QStringList expected = SyncSaying(said);
  if (outcome == "full") {
    // Index 2 lies between "pointer: busy" and "pointer: default", so the organizer's message
    // appears while the sync is running. This has to precede the prepend below, which shifts the
    // positions.
    expected.insert(2, "message: Insufficient space in memory");
  }
  // These two rows check a second sync, when the first has already stored the folder, so the
  // window asks about it; the other rows choose a folder for the first time.
  expected.prepend(outcome == "conflict" || outcome == "again"
                       ? "question: Sync with the folder " + dir.path() +
                             "? Choose No to pick another folder."
                       : "dialog: show folders");
  QCOMPARE(Said(app), expected);
}

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(SyncWindowTest)
#include "SyncWindowTest.moc"
