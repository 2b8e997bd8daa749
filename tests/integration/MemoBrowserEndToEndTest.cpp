// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The whole window over the real serial client, a real pseudo-terminal and the real
// organizer-sim: memos sent from the composer come back in the browser, marked ones are gone
// after the next refresh, and a locked organizer opens with the configured password.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <memory>

#include "support/QtTestSkips.h"
#include "tests/integration/ProgramOnSimulator.h"

namespace {

using namespace std::chrono_literals;
using orlisk::sim::ListedMemo;
using orlisk::test::HavePseudoTerminals;
using orlisk::test::Program;
constexpr const char* Password = "k3y9";

}  // namespace

class MemoBrowserEndToEndTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    if (!HavePseudoTerminals()) {
      QSKIP("needs pseudo-terminals (/dev/ptmx with devpts mounted)");
    }
  }
  void sentMemosComeBackAndMarkedOnesGo();
  void lockedOrganizerOpensWithTheConfiguredPassword();
  void aMemoNotReadCannotBeMarked();
  void aLineThatStopsAnsweringIsNoLock();
};

void MemoBrowserEndToEndTest::sentMemosComeBackAndMarkedOnesGo() {
  Program program;
  QVERIFY(program.StartSimulator());
  program.Send("Memo 1", "Body of memo 1\nsecond line");
  program.Send("Memo 2", "Body of memo 2");
  program.Send("Memo 3", "Body of memo 3");
  QCOMPARE(program.Listed().size(), 3u);

  program.Menu("ListMemo");
  program.Click("MemoRefresh");
  QCOMPARE(program.window->state().MemoCount, 3);
  QCOMPARE(program.Shown(), QStringLiteral(" 1/ 3 Memo 1 [Work]"));
  QCOMPARE(program.Find<QPlainTextEdit>("MemoBody")->toPlainText(),
           QStringLiteral("Body of memo 1\nsecond line"));
  program.Click("MemoRight");
  QCOMPARE(program.Shown(), QStringLiteral(" 2/ 3 Memo 2 [Work]"));
  QTest::mouseClick(program.Find<QCheckBox>("DeleteChk"), Qt::LeftButton);
  QVERIFY(program.Find<QCheckBox>("DeleteChk")->isChecked());
  // Marked memos stay on the organizer until the next refresh.
  QCOMPARE(program.Listed().size(), 3u);

  program.Click("MemoRefresh");
  QCOMPARE(program.Shown(), QStringLiteral(" 1/ 2 Memo 1 [Work]"));
  QVERIFY(!program.Find<QCheckBox>("DeleteChk")->isChecked());
  program.Click("MemoRight");
  QCOMPARE(program.Shown(), QStringLiteral(" 2/ 2 Memo 3 [Work]"));
  QVERIFY(!program.Find<QPushButton>("MemoRight")->isEnabled());
  const std::vector<ListedMemo> left = program.Listed();
  QCOMPARE(left.size(), 2u);
  QCOMPARE(left[0].title, std::string("Memo 1"));
  QCOMPARE(left[1].title, std::string("Memo 3"));
  QCOMPARE(program.Messages(), QStringList{});
}

void MemoBrowserEndToEndTest::lockedOrganizerOpensWithTheConfiguredPassword() {
  Program program;
  QVERIFY(program.StartSimulator());
  program.Send("Kept", "stays");
  program.Send("Dropped", "goes");
  QVERIFY(program.StartSimulator({"--password", Password}));
  program.Menu("ListMemo");

  program.journal.Clear();
  program.Click("MemoRefresh");
  // The message shows while the pointer is still busy; the panel is cleared afterwards.
  const QStringList expected = {"status: ' Refreshing list'", "pointer: busy",
                                "message: Please unlock your Avigo first!", "pointer: default",
                                "status: ''"};
  QStringList seen;
  for (const std::string& entry : program.journal.entries) {
    seen << QString::fromStdString(entry);
  }
  QCOMPARE(seen, expected);
  QCOMPARE(program.Shown(), QStringLiteral("0/0  []"));

  program.Menu("Configuration");
  program.Find<QLineEdit>("Password")->setText(QString::fromLatin1(Password));
  program.Menu("ListMemo");
  program.Click("MemoRefresh");
  QCOMPARE(program.Shown(), QStringLiteral(" 1/ 2 Kept [Work]"));
  program.Click("MemoRight");
  QTest::mouseClick(program.Find<QCheckBox>("DeleteChk"), Qt::LeftButton);

  // The organizer locks again with every session; the marks reach it all the same.
  program.Click("MemoRefresh");
  QCOMPARE(program.Shown(), QStringLiteral(" 1/ 1 Kept [Work]"));
  QCOMPARE(program.Listed().size(), 1u);
  QCOMPARE(program.Messages(), QStringList{"Please unlock your Avigo first!"});

  program.Menu("Configuration");
  program.Find<QLineEdit>("Password")->setText(QStringLiteral("wrong"));
  program.Menu("ListMemo");
  program.Click("MemoRefresh");
  QCOMPARE(program.Shown(), QStringLiteral("0/0  []"));
  QCOMPARE(program.Messages().size(), 2);
}

// The line drops after the first memo; a Delete ticked on the third, which was never read,
// must not reach the organizer as a mark of any memo.
void MemoBrowserEndToEndTest::aMemoNotReadCannotBeMarked() {
  Program program;
  QVERIFY(program.StartSimulator({"--fill", "5", "--disconnect-after", "4"}));
  program.Menu("ListMemo");
  program.Click("MemoRefresh");
  QCOMPARE(program.Find<QLabel>("PosLbl")->text(), QStringLiteral(" 1/ 5"));
  program.Click("MemoRight");
  program.Click("MemoRight");
  QCOMPARE(program.Shown(), QStringLiteral(" 3/ 5  []"));
  auto* box = program.Find<QCheckBox>("DeleteChk");
  const bool enabled = box->isEnabled();
  QTest::mouseClick(box, Qt::LeftButton);

  QVERIFY(program.StartSimulator());
  program.Click("MemoRefresh");
  QCOMPARE(program.Find<QLabel>("PosLbl")->text(), QStringLiteral(" 1/ 5"));
  QCOMPARE(program.Listed().size(), 5u);
  QCOMPARE(program.Messages(), QStringList{});
  QVERIFY(!enabled);
}

// The organizer falls silent before the tag list comes: that is a lost line, not a lock, and
// the panel keeps what it showed.
void MemoBrowserEndToEndTest::aLineThatStopsAnsweringIsNoLock() {
  Program program;
  QVERIFY(program.StartSimulator({"--fill", "2"}));
  program.Menu("ListMemo");
  program.Click("MemoRefresh");
  program.Click("MemoRight");
  const QString before = program.Shown();
  QVERIFY(before.startsWith(QStringLiteral(" 2/ 2 ")));

  QVERIFY(program.StartSimulator({"--disconnect-after", "2"}));  // Begin, categories
  program.journal.Clear();
  program.Click("MemoRefresh");
  QCOMPARE(program.Messages(),
           QStringList{QString::fromLatin1(orlisk::NoLinkMessage.data()) + QStringLiteral(" | ") +
                       QString::fromLatin1(orlisk::StoppedAnsweringDetail.data())});
  QCOMPARE(program.window->state().MemoCount, 2);
  QCOMPARE(program.Shown(), before);
  QCOMPARE(program.Listed().size(), 2u);
}

ORLISK_QTEST_MAIN(MemoBrowserEndToEndTest)
#include "MemoBrowserEndToEndTest.moc"
