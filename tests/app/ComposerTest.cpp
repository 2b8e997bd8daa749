// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include <QComboBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QtTest>
#include <algorithm>

#include "tests/app/AppFixture.h"

using orlisk::test::AppFixture;
using orlisk::test::BeginCall;
using orlisk::test::NoLinkOnPort;

class ComposerTest : public QObject {
  Q_OBJECT

 private slots:
  void send_data();
  void send();
  void sendSaysHowManyCharactersChanged_data();
  void sendSaysHowManyCharactersChanged();
  void sendNeedsTitleAndBody_data();
  void sendNeedsTitleAndBody();
  void sendUsesCategoryZeroWithoutSelection();
  void sendRefusesMoreThanTheOrganizerLists_data();
  void sendRefusesMoreThanTheOrganizerLists();
  void sendsLineBreaksAsTheOrganizerStoresThem();
  void newRefillsTheListFromTheTable();
  void showingAgainKeepsCategoryAndLine_data();
  void showingAgainKeepsCategoryAndLine();
  void splitWarning_data();
  void splitWarning();
  void changeWarning_data();
  void changeWarning();
  void plainTitleLeavesTheStatusLine();
  void editInsideALineIsCountedAgain();
  void clearEmptiesBodyThenTitle();
};

void ComposerTest::send_data() {
  QTest::addColumn<QString>("port");
  QTest::addColumn<bool>("attached");
  QTest::addColumn<QString>("password");
  QTest::addColumn<bool>("lineDown");
  QTest::addColumn<int>("stored");
  QTest::addColumn<QStringList>("expected");
  QTest::newRow("with open session") << " 3" << true << "" << false << 1
                                     << QStringList{"status: ' Sending memo'",
                                                    "pointer: busy",
                                                    BeginCall(3),
                                                    "TOPS_GetSysInfo(30, size 38)",
                                                    "TOPS_PutRecord(1, 100, 0, 'Trip', 13)",
                                                    "status: ''",
                                                    "TOPS_EndSession()",
                                                    "pointer: default",
                                                    "status: ''"};
  QTest::newRow("when the link cannot open")
      << " 2" << false << "" << false << 0
      << QStringList{"status: ' Sending memo'", "pointer: busy"} +
             NoLinkOnPort(2,
                          "/dev/ttyUSB0 does not exist. Is the cable plugged in? Choose the "
                          "device on the Configuration panel.");
  QTest::newRow("to a locked organizer") << " 1" << true << "secret" << false << 0
                                         << QStringList{"status: ' Sending memo'",
                                                        "pointer: busy",
                                                        BeginCall(1),
                                                        "TOPS_GetSysInfo(30, size 26)",
                                                        "TOPS_GetUnexpectedResponse()",
                                                        "message: Please unlock your Avigo first!",
                                                        "status: ''",
                                                        "TOPS_EndSession()",
                                                        "pointer: default",
                                                        "status: ''"};
  QTest::newRow("that loses a part")
      << " 1" << true << "" << true << 0
      << QStringList{"status: ' Sending memo'",
                     "pointer: busy",
                     BeginCall(1),
                     "TOPS_GetSysInfo(30, size 26)",
                     "TOPS_GetUnexpectedResponse()",
                     "message: Memo could not be sent - Check connection!",
                     "status: ''",
                     "TOPS_EndSession()",
                     "pointer: default",
                     "status: ''"};
}

void ComposerTest::send() {
  QFETCH(QString, port);
  QFETCH(bool, attached);
  QFETCH(QString, password);
  QFETCH(bool, lineDown);
  QFETCH(int, stored);
  QFETCH(QStringList, expected);
  const std::string comPort = port.toStdString();
  AppFixture app(comPort.c_str());
  app.Start();
  app.rig.attached = attached;
  if (!attached) {  // the reason the serial client gives then
    app.ports.failure.error = orlisk::PortError::NoDevice;
    app.ports.failure.device = "/dev/ttyUSB0";
  }
  if (!password.isEmpty()) {
    app.rig.Conditions().password = password.toStdString();
  }
  if (lineDown) {
    app.rig.LineDiesAfter(1);  // silent after the Begin
  }
  app.SetTitle("Trip");
  app.SetBody(stored > 0 ? "Pack the tent" : "x");
  app.journal.Clear();
  app.status.shown.clear();
  app.Click("Command1");
  QCOMPARE(app.Entries(), expected);
  // The text is on screen before the session keeps the window from painting.
  QCOMPARE(app.status.shown, std::vector<std::string>{"' Sending memo' after 2"});
  QCOMPARE(app.rig.Memos().size(), static_cast<std::size_t>(stored));
  // Title and body stay for the user to clear.
  QCOMPARE(app.Find<QLineEdit>("Title")->text(), QStringLiteral("Trip"));
}

void ComposerTest::sendSaysHowManyCharactersChanged_data() {
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("body");
  QTest::addColumn<bool>("attached");
  QTest::addColumn<QString>("password");
  QTest::addColumn<QStringList>("expected");  // from the session's end on
  const QStringList ended = {"TOPS_EndSession()", "pointer: default", "status: ''"};
  QTest::newRow("one in the body") << "Trip" << QString::fromUtf8("Pack → go") << true << ""
                                   << ended + QStringList{"status: ' 1 character was changed'"};
  QTest::newRow("title and body counted")
      << QString::fromUtf8("Café →") << QString::fromUtf8("Москва​") << true << ""
      << ended + QStringList{"status: ' 8 characters were changed'"};
  QTest::newRow("nothing changed") << "Trip" << QString::fromUtf8("Grüße €") << true << "" << ended;
  // The earlier send's count is not said again for a memo that did not go.
  QTest::newRow("link cannot open")
      << "Trip" << QString::fromUtf8("Pack → go") << false << "" << ended;
  QTest::newRow("organizer locked")
      << "Trip" << QString::fromUtf8("Pack → go") << true << "secret" << ended;
}

// After a Send that stored the memo, the line says how many characters the organizer got in
// place of those it cannot hold, once the closing steps have emptied it.
void ComposerTest::sendSaysHowManyCharactersChanged() {
  QFETCH(QString, title);
  QFETCH(QString, body);
  QFETCH(bool, attached);
  QFETCH(QString, password);
  QFETCH(QStringList, expected);
  AppFixture app;
  app.Start();
  app.SetTitle(QString::fromUtf8("→ first"));
  app.SetBody(QString::fromUtf8("✓✓"));
  app.Click("Command1");  // a send that changed characters before
  QCOMPARE(app.status.text, std::string(" 3 characters were changed"));
  app.rig.attached = attached;
  if (!password.isEmpty()) {
    app.rig.Conditions().password = password.toStdString();
  }
  app.SetTitle(title);
  app.SetBody(body);
  app.journal.Clear();
  app.Click("Command1");
  const QStringList entries = app.Entries();
  QCOMPARE(entries.mid(entries.lastIndexOf(QStringLiteral("TOPS_EndSession()"))), expected);
}

void ComposerTest::sendNeedsTitleAndBody_data() {
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("body");
  QTest::newRow("no body") << "Trip"
                           << "";
  QTest::newRow("no title") << ""
                            << "Pack";
  QTest::newRow("neither") << ""
                           << "";
}

void ComposerTest::sendNeedsTitleAndBody() {
  QFETCH(QString, title);
  QFETCH(QString, body);
  AppFixture app;
  app.Start();
  app.SetTitle(title);
  app.SetBody(body);
  app.journal.Clear();
  app.Click("Command1");
  QCOMPARE(app.Entries(), QStringList{"message: Please enter a title and a body for the memo!"});
}

void ComposerTest::sendUsesCategoryZeroWithoutSelection() {
  AppFixture app;
  app.Start();
  app.SetTitle("Trip");
  app.SetBody("x");
  app.Click("Command1");  // the list was never filled
  app.Click("catCommand");
  auto* combo = app.Find<QComboBox>("CatCombo");
  combo->setCurrentIndex(4);
  app.Click("Command1");
  combo->setEditText(QStringLiteral("No such category"));
  app.Click("Command1");
  const std::vector<orlisk::test::DeviceMemo> memos = app.rig.Memos();
  QCOMPARE(memos.size(), std::size_t{3});
  QCOMPARE(memos[0].category, 0);
  QCOMPARE(memos[1].category, 4);
  QCOMPARE(memos[2].category, 0);
}

void ComposerTest::sendRefusesMoreThanTheOrganizerLists_data() {
  QTest::addColumn<int>("lines");
  QTest::addColumn<QStringList>("expected");
  // Lines of 3582 characters and CR LF: one part each.
  QTest::newRow("as many parts as it lists") << 256 << QStringList();
  QTest::newRow("one part more")
      << 257
      << QStringList{
             "message: The memo is too long for the Avigo: its 921086 characters make 257 "
             "parts, and the Avigo lists at most 256 memos. Nothing was sent."};
}

// Refused before the link is opened: nothing else happens.
void ComposerTest::sendRefusesMoreThanTheOrganizerLists() {
  QFETCH(int, lines);
  QFETCH(QStringList, expected);
  AppFixture app;
  app.Start();
  app.SetTitle("Long");
  QStringList body;
  for (int i = 0; i < lines; ++i) {
    body << QString(3582, QChar(u'a' + i % 26));
  }
  app.SetBody(body.join(QLatin1Char('\n')));
  app.journal.Clear();
  app.Click("Command1");
  if (expected.isEmpty()) {
    QCOMPARE(app.rig.Memos().size(), static_cast<std::size_t>(lines));
  } else {
    QCOMPARE(app.Entries(), expected);
    QVERIFY(app.rig.Memos().empty());
  }
}

void ComposerTest::sendsLineBreaksAsTheOrganizerStoresThem() {
  AppFixture app;
  app.Start();
  app.SetTitle(QString::fromUtf8("Caf\u00e9 \u20ac"));
  app.SetBody("one\ntwo");
  app.Click("Command1");
  const std::vector<orlisk::test::DeviceMemo> memos = app.rig.Memos();
  QCOMPARE(memos.size(), std::size_t{1});
  QCOMPARE(memos[0].title, std::string("Caf\xE9 \x80"));
  QCOMPARE(memos[0].body, std::string("one\r\ntwo"));
}

void ComposerTest::newRefillsTheListFromTheTable() {
  AppFixture app;
  app.Start();
  app.window->findChild<QAction*>("NewMemo")->trigger();
  QCOMPARE(app.CategoryItems(), QStringList(8, QString()));
  QCOMPARE(app.Find<QComboBox>("CatCombo")->currentIndex(), 0);
  QCOMPARE(app.Entries(), QStringList{"status: ''"});  // New never contacts the organizer

  app.rig.SetCategory(0, "Work", 129);
  app.Click("catCommand");
  app.Find<QComboBox>("CatCombo")->setCurrentIndex(3);
  app.window->findChild<QAction*>("NewMemo")->trigger();
  QCOMPARE(app.CategoryItems().value(1), QStringLiteral("Work"));
  QCOMPARE(app.Find<QComboBox>("CatCombo")->currentIndex(), 3);  // the memo's category stays
}

void ComposerTest::showingAgainKeepsCategoryAndLine_data() {
  QTest::addColumn<QString>("away");  // the panel shown between, empty for New on New
  QTest::addColumn<QString>("body");
  QTest::addColumn<int>("category");  // -1: a typed text that names no entry
  QTest::addColumn<QStringList>("expected");
  QTest::newRow("characters to change, back from List")
      << "List" << QString::fromUtf8("Αθήνα") << 3
      << QStringList{"status: ''",
                     "status: ' 5 characters will change: Α θ ή (Α→A "
                     "θ→th ή→e)'"};
  QTest::newRow("long body, back from Configuration")
      << "Configuration" << QString(3585, QLatin1Char('x')) << 7
      << QStringList{"status: ''", "status: ' Memo will be split'"};
  QTest::newRow("plain text, New again") << ""
                                         << "Pack the tent" << 5 << QStringList{"status: ''"};
  QTest::newRow("typed category, back from List")
      << "List"
      << "Pack the tent" << -1 << QStringList{"status: ''"};
}

// Going to another panel and back with New keeps what the composer showed: the next Send goes
// where the list said and the line warns of what the text still holds.
void ComposerTest::showingAgainKeepsCategoryAndLine() {
  QFETCH(QString, away);
  QFETCH(QString, body);
  QFETCH(int, category);
  QFETCH(QStringList, expected);
  AppFixture app;
  app.Start();
  app.rig.SetCategory(0, "Travel", 131);  // category 3
  app.Click("catCommand");
  auto* combo = app.Find<QComboBox>("CatCombo");
  if (category >= 0) {
    combo->setCurrentIndex(category);
  } else {
    combo->setEditText(QStringLiteral("No such category"));
  }
  app.SetTitle("Trip");
  app.SetBody(body);
  if (away == "List") {
    app.window->findChild<QAction*>("ListMemo")->trigger();
  } else if (away == "Configuration") {
    app.window->findChild<QAction*>("Configuration")->trigger();
  }
  app.journal.Clear();
  app.window->findChild<QAction*>("NewMemo")->trigger();
  QCOMPARE(app.Entries(), expected);
  QCOMPARE(combo->currentIndex(), std::max(category, 0));
  QCOMPARE(app.CategoryItems().value(3), QStringLiteral("Travel"));
  app.Click("Command1");
  const std::vector<orlisk::test::DeviceMemo> memos = app.rig.Memos();
  QCOMPARE(memos.size(), static_cast<std::size_t>(body.size() > 3584 ? 2 : 1));
  QCOMPARE(memos[0].category, std::max(category, 0));
}

void ComposerTest::splitWarning_data() {
  QTest::addColumn<int>("length");
  QTest::addColumn<QString>("status");
  QTest::newRow("exactly 3584 characters") << 3584 << "";
  QTest::newRow("3585 characters") << 3585 << " Memo will be split";
}

void ComposerTest::splitWarning() {
  QFETCH(int, length);
  QFETCH(QString, status);
  AppFixture app;
  app.Start();
  app.SetBody(QString(length, QLatin1Char('x')));
  QCOMPARE(QString::fromStdString(app.status.text), status);
}

void ComposerTest::changeWarning_data() {
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("body");
  QTest::addColumn<QString>("status");
  const QString x3580(3580, QLatin1Char('x'));
  QTest::newRow("nothing changes") << "Caf\u00e9"
                                   << "Gr\u00fc\u00dfe \u2026 \u20ac"
                                   << "";
  QTest::newRow("body changes")
      << "Trip"
      << "Men\u00fc \u2212 Preise \u2192 heute"
      << " 2 characters will change: \u2212 \u2192 (\u2212\u2192- \u2192\u2192->)";
  QTest::newRow("title changes, first few distinct")
      << "\u041c\u043e\u0441\u043a\u0432\u0430 \u2192"
      << "\u2192 x"
      << " 8 characters will change: \u041c \u043e \u0441 (\u041c\u2192M \u043e\u2192o "
         "\u0441\u2192s)";
  QTest::newRow("invisible shown by its code") << "Trip"
                                               << "a\u200bb"
                                               << " 1 character will change: U+200B "
                                                  "(U+200B\u2192(dropped))";
  QTest::newRow("split and changes") << "Trip" << QString(3585, QLatin1Char('x')) + "\u2713"
                                     << " Memo will be split; 1 character will change: \u2713 "
                                        "(\u2713\u2192?)";
  // 3584 characters whose organizer bytes are longer: "Щука" is "Shchuka".
  QTest::newRow("3584 characters that lengthen split")
      << "Trip" << x3580 + "\u0429\u0443\u043a\u0430"
      << " Memo will be split; 4 characters will change: \u0429 \u0443 \u043a (\u0429\u2192SHCH "
         "\u0443\u2192u \u043a\u2192k)";
  // Control characters go as '?' and are shown by their codes; tab and line breaks stay.
  QTest::newRow("controls change")
      << "Trip" << QStringLiteral("a\tb\u0001c") + QChar(0) + QStringLiteral("d\u001be\u0001")
      << " 4 characters will change: U+0001 U+0000 U+001B (U+0001\u2192? U+0000\u2192? "
         "U+001B\u2192?)";
  QTest::newRow("line separator is a line break")
      << "Trip" << QStringLiteral("one") + QChar(QChar::LineSeparator) + QStringLiteral("two")
      << "";
  // 3585 characters of which one is dropped: 3584 bytes, one part.
  QTest::newRow("each shown with what it becomes") << "Trip" << QString::fromUtf8("Αθήνα")
                                                   << " 5 characters will change: Α θ ή (Α→A θ→th "
                                                      "ή→e)";
  QTest::newRow("no Latin form becomes a question mark")
      << "Trip" << QString::fromUtf8("Smile 😀") << " 1 character will change: 😀 (😀→?)";
  QTest::newRow("3585 characters that shorten stay one part")
      << "Trip" << QString(3584, QLatin1Char('x')) + "\u200b"
      << " 1 character will change: U+200B (U+200B\u2192(dropped))";
}

void ComposerTest::changeWarning() {
  QFETCH(QString, title);
  QFETCH(QString, body);
  QFETCH(QString, status);
  AppFixture app;
  app.Start();
  app.SetTitle(title);
  app.SetBody(body);
  QCOMPARE(QString::fromStdString(app.status.text), status);
}

// Typing a title that holds nothing to change never touches the line; one that does shows it
// beside the split warning, and taking it out again leaves the split warning alone.
void ComposerTest::plainTitleLeavesTheStatusLine() {
  AppFixture app;
  app.Start();
  app.SetBody(QString(3585, QLatin1Char('x')));
  app.journal.Clear();
  app.SetTitle("Trip");
  QCOMPARE(app.Entries(), QStringList{});
  app.SetTitle(QString::fromUtf8("Trip \u2192"));
  app.SetTitle("Trip");
  QCOMPARE(app.Entries(),
           (QStringList{"status: ' Memo will be split; 1 character will change: \u2192 "
                        "(\u2192\u2192->)'",
                        "status: ' Memo will be split'"}));
}

// Each line keeps its count for the next keystroke; an edit that keeps the line's length, and
// its undo, are counted again all the same.
void ComposerTest::editInsideALineIsCountedAgain() {
  AppFixture app;
  app.Start();
  app.SetBody("one\ntwo\nthree");
  auto* memo = app.Find<QPlainTextEdit>("Memo");
  QTextCursor cursor(memo->document()->findBlockByNumber(1));
  cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor);
  cursor.insertText(QString::fromUtf8("\u2192"));  // "two" becomes "→wo"
  QCOMPARE(QString::fromStdString(app.status.text),
           QString::fromUtf8(" 1 character will change: \u2192 (\u2192\u2192->)"));
  memo->undo();
  QCOMPARE(QString::fromStdString(app.status.text), QString());
  QCOMPARE(app.window->composer()->OrganizerBody(), std::string("one\r\ntwo\r\nthree"));
}

void ComposerTest::clearEmptiesBodyThenTitle() {
  AppFixture app;
  app.Start();
  app.Click("Command7");  // empty body: the status line is not touched
  QCOMPARE(app.Entries(), QStringList{});
  app.SetTitle("Trip");
  app.SetBody(QString(3585, QLatin1Char('x')));
  app.journal.Clear();
  app.Click("Command7");
  QCOMPARE(app.Entries(), QStringList{"status: ''"});
  QVERIFY(app.Find<QLineEdit>("Title")->text().isEmpty());
  QVERIFY(app.Find<QPlainTextEdit>("Memo")->toPlainText().isEmpty());
}

QTEST_MAIN(ComposerTest)
#include "ComposerTest.moc"
