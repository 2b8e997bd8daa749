// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The archive window over the organizer in process and the archive in memory: what it lists
// and finds, Remove after the question, Export into the chosen folder, its place remembered,
// and an archive that cannot be used.

#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <vector>

#include "app/ArchiveFrm.h"
#include "archive/ArchiveFolder.h"
#include "tests/app/AppFixture.h"

using orlisk::test::AppFixture;

class ArchiveWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void titlesShowEscapedNamedAndWhole_data();
  void titlesShowEscapedNamedAndWhole();
  void searchNarrowsTheListAsOneTypes_data();
  void searchNarrowsTheListAsOneTypes();
  void removeTakesTheSelectedMemosOnlyAfterYes_data();
  void removeTakesTheSelectedMemosOnlyAfterYes();
  void exportWritesIntoTheChosenFolder();
  void exportMakesAChosenFolderNotThereYet();
  void importReadsAFolderThatExportWrote_data();
  void importReadsAFolderThatExportWrote();
  void importRefusesAFolderWithTheReason();
  void aRestoreThatFindsEveryMemoThereSaysSo();
  void itsMessagesAreOverIt();
  void remembersItsSizeAndPlace();
  void anArchiveThatCannotBeUsedIsSaidAndNotOpened();
};

namespace {

// Three memos archived by a download, and the window opened.
orlisk::ArchiveFrm* OpenWithThreeMemos(AppFixture& app) {
  const orlisk::MemoDownload download{{{100, 0, "Caf\xE9", "cr\xE8me br\xFBl\xE9\x65", "Work"},
                                       {101, 1, "Trip", "Lyon by train", "Home"},
                                       {102, 1, "Trains", "timetable", "Home"}},
                                      true};
  if (!app.archive.Archive()->ArchiveDownload(download, 5000).Ok()) {
    return nullptr;
  }
  app.Start();
  app.window->findChild<QAction*>(QStringLiteral("ArchiveMemo"))->trigger();
  return app.window->archiveWindow();
}

// The pause in typing that starts a search, without waiting for it.
bool PauseTyping(orlisk::ArchiveFrm* window) {
  auto* pause = window->findChild<QTimer*>(QStringLiteral("SearchPause"));
  if (pause == nullptr || !pause->isActive()) {
    return false;
  }
  pause->stop();
  return QMetaObject::invokeMethod(pause, "timeout");
}

QStringList Titles(orlisk::ArchiveFrm* window) {
  auto* list = window->findChild<QTableView*>(QStringLiteral("ArchiveList"));
  QStringList titles;
  for (int row = 0; row < list->model()->rowCount(); ++row) {
    titles << list->model()->index(row, 0).data().toString();
  }
  return titles;
}

}  // namespace

void ArchiveWindowTest::titlesShowEscapedNamedAndWhole_data() {
  QTest::addColumn<QByteArray>("title");  // organizer bytes
  QTest::addColumn<QString>("shown");     // in the list and above the text
  QTest::newRow("control bytes") << QByteArray("Ti\x1B]0;x\x07tle\r")
                                 << QStringLiteral("Ti\\x1B]0;x\\x07tle\\x0D");
  QTest::newRow("a tab") << QByteArray("To\tdo") << QStringLiteral("To\\x09do");
  QTest::newRow("empty") << QByteArray() << QStringLiteral("Untitled");
  QTest::newRow("accents stay") << QByteArray("Caf\xE9 \x80") << QStringLiteral("Caf\u00E9 \u20AC");
  QTest::newRow("5000 characters") << QByteArray(5000, 'w') << QString(5000, u'w');
}

void ArchiveWindowTest::titlesShowEscapedNamedAndWhole() {
  QFETCH(QByteArray, title);
  QFETCH(QString, shown);
  AppFixture app;
  const orlisk::MemoDownload download{{{100, 0, title.toStdString(), "the text", "Work"}}, true};
  QVERIFY(app.archive.Archive()->ArchiveDownload(download, 5000).Ok());
  app.Start();
  app.window->findChild<QAction*>(QStringLiteral("ArchiveMemo"))->trigger();
  orlisk::ArchiveFrm* window = app.window->archiveWindow();
  QVERIFY(window != nullptr);
  QCOMPARE(Titles(window), QStringList{shown});
  auto* preview = window->findChild<QPlainTextEdit*>(QStringLiteral("ArchiveTitle"));
  QVERIFY(preview != nullptr);
  QCOMPARE(preview->toPlainText(), QString());
  window->findChild<QTableView*>(QStringLiteral("ArchiveList"))->selectRow(0);
  QCOMPARE(preview->toPlainText(), shown);
  QCOMPARE(window->findChild<QPlainTextEdit*>(QStringLiteral("ArchiveText"))->toPlainText(),
           QStringLiteral("the text"));
}

void ArchiveWindowTest::searchNarrowsTheListAsOneTypes_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QStringList>("titles");  // by title, A-Z
  QTest::addColumn<QString>("count");
  QTest::newRow("nothing typed") << "" << QStringList{"Caf\u00E9", "Trains", "Trip"} << "3 memos";
  QTest::newRow("a word of a body, accents left out")
      << "creme" << QStringList{"Caf\u00E9"} << "1 memo";
  QTest::newRow("a prefix") << "trai*" << QStringList{"Trains", "Trip"} << "2 memos";
  QTest::newRow("a phrase") << "\"by train\"" << QStringList{"Trip"} << "1 memo";
  QTest::newRow("no such word") << "tram" << QStringList{} << "0 memos";
  QTest::newRow("punctuation only") << "\"(*)\"" << QStringList{} << "0 memos";
  QTest::newRow("a prefix too short")
      << "trip tr*" << QStringList{}
      << "A word ending in * needs at least 3 letters before it (tr*)";
  QTest::newRow("too many words") << QString("train ").repeated(17) << QStringList{}
                                  << "The search has more than 16 words";
  QTest::newRow("too long") << QString("x").repeated(257) << QStringList{}
                            << "The search is longer than 256 characters";
}

void ArchiveWindowTest::searchNarrowsTheListAsOneTypes() {
  QFETCH(QString, typed);
  QFETCH(QStringList, titles);
  QFETCH(QString, count);
  AppFixture app;
  orlisk::ArchiveFrm* window = OpenWithThreeMemos(app);
  QVERIFY(window != nullptr && window->isVisible());
  auto* list = window->findChild<QTableView*>(QStringLiteral("ArchiveList"));
  list->sortByColumn(0, Qt::AscendingOrder);
  QTest::keyClicks(window->findChild<QLineEdit*>(QStringLiteral("SearchBox")), typed);
  // Nothing is searched while the keys come: the list is the one before the first of them.
  QCOMPARE(Titles(window), (QStringList{"Caf\u00E9", "Trains", "Trip"}));
  QCOMPARE(PauseTyping(window), !typed.isEmpty());
  QCOMPARE(Titles(window), titles);
  QCOMPARE(window->findChild<QLabel*>(QStringLiteral("ArchiveCount"))->text(), count);
}

void ArchiveWindowTest::removeTakesTheSelectedMemosOnlyAfterYes_data() {
  QTest::addColumn<bool>("yes");
  QTest::addColumn<QStringList>("left");
  QTest::newRow("yes") << true << QStringList{"Caf\u00E9", "Trains"};
  QTest::newRow("no") << false << QStringList{"Caf\u00E9", "Trains", "Trip"};
}

void ArchiveWindowTest::removeTakesTheSelectedMemosOnlyAfterYes() {
  QFETCH(bool, yes);
  QFETCH(QStringList, left);
  AppFixture app;
  orlisk::ArchiveFrm* window = OpenWithThreeMemos(app);
  QVERIFY(window != nullptr);
  auto* list = window->findChild<QTableView*>(QStringLiteral("ArchiveList"));
  list->sortByColumn(0, Qt::AscendingOrder);
  list->selectRow(2);
  QCOMPARE(window->findChild<QPlainTextEdit*>(QStringLiteral("ArchiveText"))->toPlainText(),
           QStringLiteral("Lyon by train"));
  app.messages.answer = yes;
  app.journal.Clear();
  window->findChild<QPushButton*>(QStringLiteral("RemoveBtn"))->click();
  QCOMPARE(app.Entries(), QStringList{"question: Remove the selected memos from the archive?"});
  QCOMPARE(Titles(window), left);
  QCOMPARE(app.archive.Archive()->Count({}), left.size());
}

void ArchiveWindowTest::exportWritesIntoTheChosenFolder() {
  QTemporaryDir folder;
  AppFixture app;
  orlisk::ArchiveFrm* window = OpenWithThreeMemos(app);
  QVERIFY(window != nullptr);
  // An empty folder takes the export; one that holds it gets a folder inside.
  for (const char* into : {"", "/Orlisk archive"}) {
    app.fileDialog.nextChoice = folder.path().toStdString();
    app.journal.Clear();
    window->findChild<QPushButton*>(QStringLiteral("ExportBtn"))->click();
    const std::string exported = folder.path().toStdString() + into;
    QCOMPARE(app.Entries(),
             (QStringList{"dialog: show folders", "pointer: busy", "pointer: default",
                          QString::fromStdString("message: 3 memos exported. | " + exported)}));
    QVERIFY(std::filesystem::is_regular_file(std::filesystem::path(exported) /
                                             std::string(orlisk::ArchiveIndexName)));
    QVERIFY(
        std::filesystem::is_regular_file(std::filesystem::path(exported) / "Home" / "Trip.txt"));
  }
  // Cancelled: nothing happens.
  app.fileDialog.nextChoice.clear();
  app.journal.Clear();
  window->findChild<QPushButton*>(QStringLiteral("ExportBtn"))->click();
  QCOMPARE(app.Entries(), QStringList{"dialog: show folders"});
}

void ArchiveWindowTest::exportMakesAChosenFolderNotThereYet() {
  QTemporaryDir folder;
  AppFixture app;
  orlisk::ArchiveFrm* window = OpenWithThreeMemos(app);
  QVERIFY(window != nullptr);
  const std::string made = folder.path().toStdString() + "/New memos";
  app.fileDialog.nextChoice = made;
  app.journal.Clear();
  window->findChild<QPushButton*>(QStringLiteral("ExportBtn"))->click();
  QCOMPARE(app.Entries(),
           (QStringList{"dialog: show folders", "pointer: busy", "pointer: default",
                        QString::fromStdString("message: 3 memos exported. | " + made)}));
  QVERIFY(std::filesystem::is_regular_file(std::filesystem::path(made) / "Home" / "Trip.txt"));

  // One whose parent is not there either is refused, and nothing is made.
  const std::string deeper = folder.path().toStdString() + "/No such/New memos";
  app.fileDialog.nextChoice = deeper;
  app.journal.Clear();
  window->findChild<QPushButton*>(QStringLiteral("ExportBtn"))->click();
  const QStringList entries = app.Entries();
  QCOMPARE(entries.size(), 4);
  QVERIFY2(entries[3].startsWith(QStringLiteral("message: The archive could not be exported. | ")),
           qPrintable(entries[3]));
  QVERIFY(!std::filesystem::exists(folder.path().toStdString() + "/No such"));
}

void ArchiveWindowTest::importReadsAFolderThatExportWrote_data() {
  QTest::addColumn<bool>("empty");  // the archive imported into holds nothing
  QTest::addColumn<QString>("said");
  QTest::newRow("into an empty archive")
      << true << "3 memos imported. | 3 imported, 0 already there, 0 merged";
  QTest::newRow("into the archive it came from")
      << false << "3 memos imported. | 0 imported, 3 already there, 0 merged";
}

void ArchiveWindowTest::importReadsAFolderThatExportWrote() {
  QFETCH(bool, empty);
  QFETCH(QString, said);
  QTemporaryDir folder;
  const std::string exported = folder.path().toStdString() + "/exported";
  {
    AppFixture from;
    QVERIFY(OpenWithThreeMemos(from) != nullptr);
    QVERIFY(orlisk::ExportArchive(*from.archive.Archive(), exported).ok);
  }
  AppFixture app;
  orlisk::ArchiveFrm* window = nullptr;
  if (empty) {
    app.Start();
    app.window->findChild<QAction*>(QStringLiteral("ArchiveMemo"))->trigger();
    window = app.window->archiveWindow();
  } else {
    window = OpenWithThreeMemos(app);
  }
  QVERIFY(window != nullptr);
  auto* list = window->findChild<QTableView*>(QStringLiteral("ArchiveList"));
  list->sortByColumn(0, Qt::AscendingOrder);
  QCOMPARE(Titles(window).size(), empty ? 0 : 3);
  app.fileDialog.nextChoice = exported;
  app.journal.Clear();
  window->findChild<QPushButton*>(QStringLiteral("ImportBtn"))->click();
  QCOMPARE(app.Entries(), (QStringList{"dialog: show folders", "pointer: busy", "pointer: default",
                                       "message: " + said}));
  // The list and its count are read again.
  QCOMPARE(Titles(window), (QStringList{"Caf\u00E9", "Trains", "Trip"}));
  QCOMPARE(window->findChild<QLabel*>(QStringLiteral("ArchiveCount"))->text(),
           QStringLiteral("3 memos"));
  QCOMPARE(app.archive.Archive()->Count({}), 3);

  // Cancelled: nothing happens.
  app.fileDialog.nextChoice.clear();
  app.journal.Clear();
  window->findChild<QPushButton*>(QStringLiteral("ImportBtn"))->click();
  QCOMPARE(app.Entries(), QStringList{"dialog: show folders"});
}

void ArchiveWindowTest::importRefusesAFolderWithTheReason() {
  QTemporaryDir folder;
  AppFixture app;
  orlisk::ArchiveFrm* window = OpenWithThreeMemos(app);
  QVERIFY(window != nullptr);
  // A folder without the index, and a memo file the index lists gone: nothing is taken in.
  QTemporaryDir other;
  const std::string exported = other.path().toStdString() + "/exported";
  QVERIFY(orlisk::ExportArchive(*app.archive.Archive(), exported).ok);
  std::filesystem::remove(std::filesystem::path(exported) / "Home" / "Trip.txt");
  QVERIFY(app.archive.Archive()->Remove({app.archive.Archive()->List({}, 0, 3).Value()[0].id}));
  window->Open();
  const struct {
    std::string chosen, reason;
  } cases[] = {
      {folder.path().toStdString(), folder.path().toStdString() + "/orlisk-archive.index: "},
      {exported, exported + "/Home/Trip.txt: "},
  };
  for (const auto& c : cases) {
    app.fileDialog.nextChoice = c.chosen;
    app.journal.Clear();
    window->findChild<QPushButton*>(QStringLiteral("ImportBtn"))->click();
    const QStringList entries = app.Entries();
    QCOMPARE(entries.size(), 4);
    QCOMPARE(entries.mid(0, 3),
             (QStringList{"dialog: show folders", "pointer: busy", "pointer: default"}));
    const QString prefix =
        QString::fromStdString("message: The folder could not be imported. | " + c.reason);
    QVERIFY2(entries[3].startsWith(prefix), qPrintable(entries[3]));
    QCOMPARE(Titles(window).size(), 2);
    QCOMPARE(app.archive.Archive()->Count({}), 2);
  }
}

void ArchiveWindowTest::aRestoreThatFindsEveryMemoThereSaysSo() {
  AppFixture app;
  orlisk::ArchiveFrm* window = OpenWithThreeMemos(app);
  QVERIFY(window != nullptr);
  auto* list = window->findChild<QTableView*>(QStringLiteral("ArchiveList"));
  // The organizer holds none of them at first; each restore chooses again.
  const struct {
    std::vector<int> rows;  // by title, A-Z; none: every memo it no longer has
    QString said;
  } restores[] = {
      {{2}, "1 memo restored to the Avigo."},
      {{0, 1, 2}, "2 memos restored to the Avigo. 1 memo was on it already."},
      {{1},
       "0 memos restored to the Avigo. 1 memo was on it already. | Nothing needed restoring: "
       "every memo chosen is on the Avigo already."},
      {{0, 1, 2},
       "0 memos restored to the Avigo. 3 memos were on it already. | Nothing needed restoring: "
       "every memo chosen is on the Avigo already."},
      {{},
       "0 memos restored to the Avigo. 3 memos were on it already. | Nothing needed restoring: "
       "every memo chosen is on the Avigo already."},
  };
  for (const auto& restore : restores) {
    list->sortByColumn(0, Qt::AscendingOrder);
    list->clearSelection();
    for (const int row : restore.rows) {
      list->selectionModel()->select(list->model()->index(row, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    app.journal.Clear();
    window->findChild<QPushButton*>(QStringLiteral("RestoreBtn"))->click();
    QStringList said = app.Entries().filter(QRegularExpression(QStringLiteral("^message: ")));
    QVERIFY(!said.isEmpty());
    QCOMPARE(said.last(), "message: " + restore.said);
  }
  QCOMPARE(app.rig.Memos().size(), 3u);
}

void ArchiveWindowTest::itsMessagesAreOverIt() {
  QTemporaryDir folder;
  AppFixture app;
  orlisk::ArchiveFrm* window = OpenWithThreeMemos(app);
  QVERIFY(window != nullptr);
  app.messages.owners.clear();
  // An export, a refused import, a restore with no organizer, Remove's question.
  app.fileDialog.nextChoice = folder.path().toStdString();
  window->findChild<QPushButton*>(QStringLiteral("ExportBtn"))->click();
  app.fileDialog.nextChoice = folder.path().toStdString() + "/none";
  window->findChild<QPushButton*>(QStringLiteral("ImportBtn"))->click();
  app.rig.attached = false;
  window->findChild<QPushButton*>(QStringLiteral("RestoreBtn"))->click();
  window->findChild<QTableView*>(QStringLiteral("ArchiveList"))->selectRow(0);
  app.messages.answer = false;
  window->findChild<QPushButton*>(QStringLiteral("RemoveBtn"))->click();
  const QStringList said =
      app.Entries().filter(QRegularExpression(QStringLiteral("^(message|question): ")));
  QCOMPARE(said.size(), 4);
  QVERIFY2(said[2].startsWith(QStringLiteral("message: Could not open Avigo")),
           qPrintable(said[2]));
  QCOMPARE(app.messages.owners, std::vector<const QWidget*>(4, window));

  // The main window's own stay its own.
  app.messages.owners.clear();
  app.Click("Command1");
  QCOMPARE(app.messages.owners, std::vector<const QWidget*>(1, nullptr));
}

void ArchiveWindowTest::remembersItsSizeAndPlace() {
  AppFixture app;
  orlisk::ArchiveFrm* window = OpenWithThreeMemos(app);
  QVERIFY(window != nullptr);
  window->resize(700, 500);
  window->close();
  const std::string saved = app.settings.Read("Orlisk", "Archive", "Geometry");
  QVERIFY2(QString::fromStdString(saved).endsWith(",700,500"), saved.c_str());

  AppFixture again;
  again.settings.Write("Orlisk", "Archive", "Geometry", saved);
  orlisk::ArchiveFrm* reopened = OpenWithThreeMemos(again);
  QVERIFY(reopened != nullptr);
  QCOMPARE(reopened->size(), QSize(700, 500));
}

void ArchiveWindowTest::anArchiveThatCannotBeUsedIsSaidAndNotOpened() {
  AppFixture app;
  app.archive.problem = "/home/u/.local/share/Orlisk/archive.sqlite: file is not a database";
  app.Start();
  app.window->OpenArchive();
  app.window->findChild<QAction*>(QStringLiteral("ArchiveMemo"))->trigger();
  const QString said = QStringLiteral(
      "message: The archive of memos cannot be used; Orlisk goes on without archiving. | "
      "/home/u/.local/share/Orlisk/archive.sqlite: file is not a database");
  QCOMPARE(app.Entries(), (QStringList{said, said}));
  QVERIFY(app.window->archiveWindow() == nullptr);

  // Asked to open while organizer work runs (a Send started before the window first showed),
  // it waits for the work to end.
  AppFixture busy;
  busy.archive.problem = "/home/u/.local/share/Orlisk/archive.sqlite: file is not a database";
  busy.Start();
  busy.gate.Hold([&] {
    busy.window->OpenArchive();
    busy.journal.Add("work: ends");
  });
  QCOMPARE(busy.Entries(), (QStringList{"work: ends", said}));
}

QTEST_MAIN(ArchiveWindowTest)
#include "ArchiveWindowTest.moc"
