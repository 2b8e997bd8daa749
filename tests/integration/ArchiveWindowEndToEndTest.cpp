// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The archive window over the real serial client, a real pseudo-terminal and the real
// organizer-sim: memos sent and refreshed are found by a word of their text after the
// organizer lost them all, and Restore puts each back exactly once.

#include <QItemSelectionModel>
#include <QTableView>
#include <QtTest>
#include <filesystem>
#include <map>

#include "app/ArchiveFrm.h"
#include "support/QtTestSkips.h"
#include "tests/integration/ProgramOnSimulator.h"

namespace {

using orlisk::test::HavePseudoTerminals;
using orlisk::test::Program;

// Title and how often the organizer holds it.
std::map<std::string, int> Held(const Program& program) {
  std::map<std::string, int> held;
  for (const orlisk::sim::ListedMemo& memo : program.Listed()) {
    ++held[memo.title];
  }
  return held;
}

// What the list shows: its titles, top to bottom.
QStringList Titles(QTableView* list) {
  QStringList titles;
  for (int row = 0; row < list->model()->rowCount(); ++row) {
    titles << list->model()->index(row, 0).data().toString();
  }
  return titles;
}

// The pointer, status and message entries of the journal from index from on.
QStringList Steps(const Program& program, std::size_t from) {
  QStringList steps;
  for (std::size_t i = from; i < program.journal.entries.size(); ++i) {
    const std::string& entry = program.journal.entries[i];
    if (entry.starts_with("pointer") || entry.starts_with("status") ||
        entry.starts_with("message")) {
      steps << QString::fromStdString(entry);
    }
  }
  return steps;
}

}  // namespace

class ArchiveWindowEndToEndTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    if (!HavePseudoTerminals()) {
      QSKIP("needs pseudo-terminals (/dev/ptmx with devpts mounted)");
    }
  }
  void findsAMemoByItsTextAndRestoresEachOnce();
};

void ArchiveWindowEndToEndTest::findsAMemoByItsTextAndRestoresEachOnce() {
  Program program;
  QVERIFY(program.StartSimulator());
  program.Send(QStringLiteral("Caf\u00E9"), QStringLiteral("cr\u00E8me br\u00FBl\u00E9e at nine"));
  program.Send(QStringLiteral("Trip"), QString(5000, u't'));
  program.Send(QStringLiteral("Groceries"), QStringLiteral("milk\nbread"));
  // The simulator writes its store right after it answered.
  QTRY_COMPARE_WITH_TIMEOUT(Held(program).size(), 4u, 5000);
  const std::map<std::string, int> sent = Held(program);
  program.Menu("ListMemo");
  program.Click("MemoRefresh");

  // Dead batteries: a new, empty store.
  program.sim.reset();
  std::filesystem::remove(program.StorePath());
  QVERIFY(program.StartSimulator());

  program.Menu("ArchiveMemo");
  auto* window = program.Find<orlisk::ArchiveFrm>("ArchiveFrm");
  QVERIFY(window != nullptr && window->isVisible());
  auto* list = window->findChild<QTableView*>(QStringLiteral("ArchiveList"));
  QCOMPARE(list->model()->rowCount(), 4);

  // A word of the body, typed without its accents: searched at the pause after it.
  QTest::keyClicks(window->findChild<QLineEdit*>(QStringLiteral("SearchBox")), "creme");
  QTRY_COMPARE_WITH_TIMEOUT(Titles(list), QStringList{QStringLiteral("Caf\u00E9")}, 5000);
  list->selectRow(0);
  QCOMPARE(window->findChild<QPlainTextEdit*>(QStringLiteral("ArchiveText"))->toPlainText(),
           QStringLiteral("cr\u00E8me br\u00FBl\u00E9e at nine"));

  // The selected memo alone.
  std::size_t from = program.journal.entries.size();
  program.Click("RestoreBtn");
  QTRY_COMPARE_WITH_TIMEOUT(Held(program), (std::map<std::string, int>{{"Caf\u00E9", 1}}), 5000);
  QCOMPARE(Steps(program, from),
           (QStringList{"status: ' Restoring memos'", "pointer: busy", "pointer: default",
                        "status: ''", "message: 1 memo restored to the Avigo."}));

  // Nothing selected: every memo of the last listing the organizer no longer has; then again,
  // nothing.
  window->findChild<QLineEdit*>(QStringLiteral("SearchBox"))->clear();
  list->clearSelection();
  program.Click("RestoreBtn");
  QTRY_COMPARE_WITH_TIMEOUT(Held(program), sent, 5000);
  program.Click("RestoreBtn");
  QTRY_COMPARE_WITH_TIMEOUT(Held(program), sent, 5000);
  QCOMPARE(program.Messages().mid(1),
           (QStringList{"3 memos restored to the Avigo. 1 memo was on it already.",
                        "0 memos restored to the Avigo. 4 memos were on it already. | Nothing "
                        "needed restoring: every memo chosen is on the Avigo already."}));
}

ORLISK_QTEST_MAIN(ArchiveWindowEndToEndTest)
#include "ArchiveWindowEndToEndTest.moc"
