#include <QComboBox>
#include <QtTest>

#include "AppFixture.h"

using orlisk::test::AppFixture;
using orlisk::test::BeginCall;

class ComposerTest : public QObject {
  Q_OBJECT

 private slots:
  void sendWithOpenSession();
  void sendWhenTheLinkCannotOpen();
  void sendToALockedOrganizer();
  void sendThatLosesAPart();
  void sendNeedsTitleAndBody_data();
  void sendNeedsTitleAndBody();
  void sendUsesCategoryZeroWithoutSelection();
  void sendsLineBreaksAsTheOrganizerStoresThem();
  void categoriesFillTheList();
  void categoriesKeepTheListWhenTheLinkCannotOpen();
  void newRefillsTheListFromTheTable();
  void splitWarning_data();
  void splitWarning();
  void clearEmptiesBodyThenTitle();
};

void ComposerTest::sendWithOpenSession() {
  AppFixture app(" 3");
  app.Start();
  app.SetTitle("Trip");
  app.SetBody("Pack the tent");
  app.journal.Clear();
  app.Click("Command1");
  const QStringList expected = {"status: ' Sending memo'",
                                "pointer: busy",
                                BeginCall(3),
                                "TOPS_GetSysInfo(30, size 38)",
                                "TOPS_PutRecord(1, 100, 0, 'Trip', 13)",
                                "status: ''",
                                "TOPS_EndSession()",
                                "pointer: default",
                                "status: ''"};
  QCOMPARE(app.Entries(), expected);
  // Title and body stay for the user to clear.
  QCOMPARE(app.Find<QLineEdit>("Title")->text(), QStringLiteral("Trip"));
}

void ComposerTest::sendWhenTheLinkCannotOpen() {
  AppFixture app(" 2");
  app.Start();
  app.organizer.linkAvailable = false;
  app.ports.failure.error = orlisk::PortError::NoDevice;
  app.ports.failure.device = "/dev/ttyUSB0";
  app.SetTitle("Trip");
  app.SetBody("x");
  app.journal.Clear();
  app.Click("Command1");
  const QStringList expected = {"status: ' Sending memo'",
                                "pointer: busy",
                                BeginCall(2),
                                "pointer: default",
                                "message: Could not open Avigo - Check connection! | /dev/ttyUSB0 "
                                "does not exist. Is the cable plugged in? Choose the device on "
                                "the Configuration panel.",
                                "TOPS_EndSession()",
                                "pointer: default",
                                "status: ''"};
  QCOMPARE(app.Entries(), expected);
}

void ComposerTest::sendToALockedOrganizer() {
  AppFixture app;
  app.Start();
  app.organizer.password = "secret";
  app.SetTitle("Trip");
  app.SetBody("x");
  app.journal.Clear();
  app.Click("Command1");
  const QStringList expected = {"status: ' Sending memo'",
                                "pointer: busy",
                                BeginCall(1),
                                "TOPS_GetSysInfo(30, size 26)",
                                "TOPS_GetUnexpectedResponse()",
                                "message: Please unlock your Avigo first!",
                                "status: ''",
                                "TOPS_EndSession()",
                                "pointer: default",
                                "status: ''"};
  QCOMPARE(app.Entries(), expected);
  QVERIFY(app.organizer.memos.empty());
}

void ComposerTest::sendThatLosesAPart() {
  AppFixture app;
  app.Start();
  app.organizer.lineDown = true;
  app.SetTitle("Trip");
  app.SetBody("x");
  app.journal.Clear();
  app.Click("Command1");
  const QStringList expected = {"status: ' Sending memo'",
                                "pointer: busy",
                                BeginCall(1),
                                "TOPS_GetSysInfo(30, size 26)",
                                "TOPS_GetUnexpectedResponse()",
                                "message: Memo could not be sent - Check connection!",
                                "status: ''",
                                "TOPS_EndSession()",
                                "pointer: default",
                                "status: ''"};
  QCOMPARE(app.Entries(), expected);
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
  QCOMPARE(app.organizer.memos.size(), std::size_t{3});
  QCOMPARE(app.organizer.memos[0].category, 0);
  QCOMPARE(app.organizer.memos[1].category, 4);
  QCOMPARE(app.organizer.memos[2].category, 0);
}

void ComposerTest::sendsLineBreaksAsTheOrganizerStoresThem() {
  AppFixture app;
  app.Start();
  app.SetTitle(QString::fromUtf8("Caf\u00e9 \u20ac"));
  app.SetBody("one\ntwo");
  app.Click("Command1");
  QCOMPARE(app.organizer.memos.size(), std::size_t{1});
  QCOMPARE(app.organizer.memos[0].title, std::string("Caf\xE9 \x80"));
  QCOMPARE(app.organizer.memos[0].body, std::string("one\r\ntwo"));
}

void ComposerTest::categoriesFillTheList() {
  AppFixture app(" 4");
  app.Start();
  const char* names[] = {"Unfiled", "Work", "Home", "Ideas", "ToDo", "Travel", "Shop", "Misc"};
  for (int k = 0; k < 8; ++k) {
    app.organizer.SetCategory(7 - k, names[k], static_cast<uint8_t>(128 + k));
  }
  app.Click("catCommand");
  const QStringList expected = {"pointer: busy",     "status: ' Loading categories'",
                                BeginCall(4),        "TOPS_GetRecord(32772, 1)",
                                "TOPS_EndSession()", "pointer: default",
                                "status: ''"};
  QCOMPARE(app.Entries(), expected);
  QCOMPARE(app.CategoryItems(),
           QStringList({"Unfiled", "Work", "Home", "Ideas", "ToDo", "Travel", "Shop", "Misc"}));
  QCOMPARE(app.Find<QComboBox>("CatCombo")->currentIndex(), 0);
}

void ComposerTest::categoriesKeepTheListWhenTheLinkCannotOpen() {
  AppFixture app;
  app.Start();
  app.organizer.SetCategory(0, "Work", 128);
  app.Click("catCommand");
  app.organizer.linkAvailable = false;
  app.journal.Clear();
  app.Click("catCommand");
  const QStringList expected = {"pointer: busy",
                                "status: ' Loading categories'",
                                BeginCall(1),
                                "pointer: default",
                                "message: Could not open Avigo - Check connection!",
                                "TOPS_EndSession()",
                                "pointer: default",
                                "status: ''"};
  QCOMPARE(app.Entries(), expected);
  QCOMPARE(app.CategoryItems().value(0), QStringLiteral("Work"));
  QCOMPARE(app.CategoryItems().size(), 8);
}

void ComposerTest::newRefillsTheListFromTheTable() {
  AppFixture app;
  app.Start();
  app.window->findChild<QAction*>("NewMemo")->trigger();
  QCOMPARE(app.CategoryItems(), QStringList(8, QString()));
  QCOMPARE(app.Find<QComboBox>("CatCombo")->currentIndex(), 0);
  QCOMPARE(app.Entries(), QStringList{"status: ''"});  // New never contacts the organizer

  app.organizer.SetCategory(0, "Work", 129);
  app.Click("catCommand");
  app.Find<QComboBox>("CatCombo")->setCurrentIndex(3);
  app.window->findChild<QAction*>("NewMemo")->trigger();
  QCOMPARE(app.CategoryItems().value(1), QStringLiteral("Work"));
  QCOMPARE(app.Find<QComboBox>("CatCombo")->currentIndex(), 0);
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
