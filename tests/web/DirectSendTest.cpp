// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// A page sent straight to the organizer in process, and the web panel's Categories twin.

#include <QtTest>

#include "link/MemoUpload.h"
#include "link/Organizer.h"
#include "link/wire/WireProtocol.h"
#include "tests/web/WebFixture.h"

using orlisk::test::BeginCall;
using orlisk::test::NoLinkOnPort;
using orlisk::test::Page;
using orlisk::test::WebFixture;

class DirectSendTest : public QObject {
  Q_OBJECT

 private slots:
  void send_data();
  void send();
  void categoryIsTheSelectedEntryOrZero_data();
  void categoryIsTheSelectedEntryOrZero();
  void completionDuringADirectSendIsHeld();
  void reportsTheCharactersItChanged();
  void aPageOfTooManyPartsIsRefusedInsideTheSession();
  void aRefusalTheOrganizerExplainedIsShownOnceAndTheChangesSaid();
};

void DirectSendTest::send_data() {
  QTest::addColumn<bool>("attached");
  QTest::addColumn<QString>("password");
  QTest::addColumn<bool>("lineDown");
  QTest::addColumn<int>("stored");
  QTest::addColumn<QStringList>("expected");
  QTest::newRow("sent") << true << "" << false << 1
                        << QStringList{"status: 'Sending..'",
                                       "pointer: busy",
                                       BeginCall(1),
                                       "TOPS_GetSysInfo(30, size 39)",
                                       "TOPS_PutRecord(1, 100, 0, 'Trip', 14)",
                                       "TOPS_EndSession()",
                                       "pointer: default",
                                       "status: ''"};
  QTest::newRow("cannot open") << false << "" << false << 0
                               << QStringList{"status: 'Sending..'", "pointer: busy"} +
                                      NoLinkOnPort(1);
  QTest::newRow("locked") << true << "secret" << false << 0
                          << QStringList{"status: 'Sending..'",
                                         "pointer: busy",
                                         BeginCall(1),
                                         "TOPS_GetSysInfo(30, size 39)",
                                         "TOPS_GetUnexpectedResponse()",
                                         "message: Please unlock your Avigo first!",
                                         "TOPS_EndSession()",
                                         "pointer: default",
                                         "status: ''"};
  QTest::newRow("loses the memo") << true << "" << true << 0
                                  << QStringList{
                                         "status: 'Sending..'",
                                         "pointer: busy",
                                         BeginCall(1),
                                         "TOPS_GetSysInfo(30, size 39)",
                                         "TOPS_GetUnexpectedResponse()",
                                         "message: Memo could not be sent - Check connection!",
                                         "TOPS_EndSession()",
                                         "pointer: default",
                                         "status: ''"};
}

void DirectSendTest::send() {
  QFETCH(bool, attached);
  QFETCH(QString, password);
  QFETCH(bool, lineDown);
  QFETCH(int, stored);
  QFETCH(QStringList, expected);
  WebFixture app;
  app.OpenWebPanel();
  app.rig.attached = attached;
  if (!password.isEmpty()) {
    app.rig.Conditions().password = password.toStdString();
  }
  if (lineDown) {
    app.rig.LineDiesAfter(1);  // silent after the Begin
  }
  app.status.shown.clear();
  app.browser.Complete(Page("Trip", "Pack\nthe tent", "<b>not this</b>"));
  QCOMPARE(app.Entries(), expected);
  QCOMPARE(app.status.shown, std::vector<std::string>{"'Sending..' after 2"});
  QCOMPARE(app.rig.Memos().size(), static_cast<std::size_t>(stored));
  if (stored > 0) {
    // Plain text with the organizer's line breaks, whatever "as HTML" says.
    QCOMPARE(app.rig.Memos()[0].body, std::string("Pack\r\nthe tent"));
  }
  QVERIFY(app.Find<QWidget>("NewMemoFrm")->isHidden());
}

void DirectSendTest::categoryIsTheSelectedEntryOrZero_data() {
  QTest::addColumn<int>("pick");  // -1: a typed text that names no entry
  QTest::addColumn<int>("category");
  QTest::newRow("fifth entry") << 4 << 4;
  QTest::newRow("first entry") << 0 << 0;
  QTest::newRow("none selected") << -1 << 0;
}

void DirectSendTest::categoryIsTheSelectedEntryOrZero() {
  QFETCH(int, pick);
  QFETCH(int, category);
  WebFixture app;
  app.OpenWebPanel();
  auto* list = app.Find<QComboBox>("catCombo1");
  if (pick >= 0) {
    list->setCurrentIndex(pick);
  } else {
    list->setEditText(QStringLiteral("No such category"));
  }
  app.browser.Complete(Page("", ""));  // no title, empty body: sent as they are
  QCOMPARE(app.rig.Memos().size(), std::size_t{1});
  QCOMPARE(app.rig.Memos()[0].category, category);
  QCOMPARE(app.rig.Memos()[0].title, std::string());
}

// No composer showed the page first: the line says afterwards how many characters the
// organizer got in another form.
void DirectSendTest::reportsTheCharactersItChanged() {
  WebFixture app;
  app.OpenWebPanel();
  app.browser.Complete(Page("Men\xC3\xBC \xE2\x86\x92 heute",
                            "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 \xE2\x88\x92 ok"));
  QCOMPARE(app.Entries().mid(app.Entries().size() - 3),
           (QStringList{"pointer: default", "status: ''", "status: ' 8 characters were changed'"}));
  QCOMPARE(app.rig.Memos().size(), std::size_t{1});
  QCOMPARE(app.rig.Memos()[0].title, std::string("Men\xFC -> heute"));
  QCOMPARE(app.rig.Memos()[0].body, std::string("Moskva - ok"));
}

// The link hands the refusal up; the capture shows it where the link used to, inside the
// session and before anything is asked of the organizer.
void DirectSendTest::aPageOfTooManyPartsIsRefusedInsideTheSession() {
  WebFixture app;
  app.OpenWebPanel();
  app.status.shown.clear();
  app.browser.Complete(Page("Huge", std::string(256 * orlisk::MemoPartLength + 1, 'h')));
  QCOMPARE(app.Entries(),
           (QStringList{"status: 'Sending..'", "pointer: busy", BeginCall(1),
                        "message: The memo is too long for the Avigo: its 917505 characters make "
                        "257 parts, and the Avigo lists at most 256 memos. Nothing was sent.",
                        "TOPS_EndSession()", "pointer: default", "status: ''"}));
  QCOMPARE(app.rig.Memos().size(), std::size_t{0});
}

// A part the organizer refused with its own message: that message once, nothing of the link's
// own after it, and the characters changed are still said.
void DirectSendTest::aRefusalTheOrganizerExplainedIsShownOnceAndTheChangesSaid() {
  WebFixture app;
  app.OpenWebPanel();
  app.rig.Conditions().refusals = {
      {orlisk::wire::Op::PutRecord, orlisk::code::NoMemory, std::uint64_t{1}}};
  app.browser.Complete(Page("A \xE2\x86\x92 B", "body"));
  const QStringList entries = app.Entries();
  QCOMPARE(entries.count(QStringLiteral("message: Insufficient space in memory")), 1);
  QCOMPARE(entries.filter(QStringLiteral("message: ")).size(), 1);
  QCOMPARE(entries.mid(entries.size() - 4),
           (QStringList{"TOPS_EndSession()", "pointer: default", "status: ''",
                        "status: ' 1 character was changed'"}));
  QCOMPARE(app.rig.Memos().size(), std::size_t{0});
}

void DirectSendTest::completionDuringADirectSendIsHeld() {
  WebFixture app;
  app.OpenWebPanel();
  app.rig.Conditions().password = "secret";
  // A page that forwards itself completes again while the first send's lock message is up.
  bool delivered = false;
  app.messages.whileShown = [&](std::string_view text) {
    if (!delivered && text == "Please unlock your Avigo first!") {
      delivered = true;
      app.browser.Complete(Page("Second", "second page"));
    }
  };
  app.browser.Complete(Page("First", "first page"));
  QVERIFY(delivered);
  const QStringList entries = app.Entries();
  // The second completion is handled only after the first send has closed its session; one
  // fetch sends one page, so it then shows Sending.. and clears it, and opens no session.
  QCOMPARE(entries.count(BeginCall(1)), 1);
  const auto firstEnd = entries.indexOf(QStringLiteral("TOPS_EndSession()"));
  QVERIFY2(firstEnd >= 0, qPrintable(entries.join(u'\n')));
  QCOMPARE(entries.mid(firstEnd), (QStringList{"TOPS_EndSession()", "pointer: default",
                                               "status: ''", "status: 'Sending..'", "status: ''"}));
  QCOMPARE(app.rig.Memos().size(), std::size_t{0});
}

QTEST_MAIN(DirectSendTest)
#include "DirectSendTest.moc"
