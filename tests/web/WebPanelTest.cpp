// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The web panel's controls and handlers over the recording browser and file dialog.

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include "base/Twips.h"
#include "tests/web/WebFixture.h"

using orlisk::Twips;
using orlisk::test::WebFixture;

class WebPanelTest : public QObject {
  Q_OBJECT

 private slots:
  void controlsSitAtTheirTwips_data();
  void controlsSitAtTheirTwips();
  void startsWithoutTheEngine();
  void openingStepsInOrder();
  void sendToOptionsEnableTheirControls();
  void fetchChecksTheLength_data();
  void fetchChecksTheLength();
  void fetchStepsInOrder();
  void onlyWebAndLocalAddressesAreLoaded_data();
  void onlyWebAndLocalAddressesAreLoaded();
  void eleventhAddressPushesOutTheTenth();
  void pickedAddressLeavesHistoryTypedOneIsAddedAgain();
  void browseGivesAFileAddress();
  void browseCancelledGivesAnAddressTooShort();
  void abortStopsAndStaysEnabled();
  void progressShowsOrIsDropped();
};

void WebPanelTest::controlsSitAtTheirTwips_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("container");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QRect>("place");
  QTest::addColumn<QString>("tooltip");
  QTest::newRow("Label3") << "Label3"
                          << "WebFrm"
                          << "URL" << QRect(Twips(120, 480, 375, 255)) << "";
  QTest::newRow("url") << "url"
                       << "WebFrm"
                       << "" << QRect(Twips(600, 360, 3015, 315)) << "";
  QTest::newRow("Command5") << "Command5"
                            << "WebFrm"
                            << "Browse.." << QRect(Twips(3720, 360, 975, 375))
                            << "Load a local Web page";
  QTest::newRow("Frame5") << "Frame5"
                          << "WebFrm"
                          << "Send to..." << QRect(Twips(120, 840, 4575, 1815)) << "";
  QTest::newRow("AvigoOpt") << "AvigoOpt"
                            << "Frame5"
                            << "Avigo" << QRect(Twips(240, 240, 975, 375))
                            << "Send directly to Avigo as text";
  QTest::newRow("CatCmd") << "CatCmd"
                          << "Frame5"
                          << "Categories" << QRect(Twips(1200, 240, 975, 375)) << "";
  QTest::newRow("catCombo1") << "catCombo1"
                             << "Frame5"
                             << "" << QRect(Twips(2280, 240, 2055, 315)) << "";
  QTest::newRow("MemoOpt") << "MemoOpt"
                           << "Frame5"
                           << "NewMemo" << QRect(Twips(240, 840, 1095, 375))
                           << "Allows editing of the Web page";
  QTest::newRow("HTMLChk") << "HTMLChk"
                           << "Frame5"
                           << "as HTML" << QRect(Twips(1560, 840, 1335, 375))
                           << "Edit HTML or plain text";
  QTest::newRow("Command4") << "Command4"
                            << "Frame5"
                            << "Fetch && Send" << QRect(Twips(3120, 840, 1215, 375))
                            << "Load the Web page and send it to Avigo";
  QTest::newRow("AbortBtn") << "AbortBtn"
                            << "Frame5"
                            << "Abort" << QRect(Twips(3600, 1320, 735, 315)) << "";
  QTest::newRow("WebBrowser1") << "WebBrowser1"
                               << "WebFrm"
                               << "" << QRect(Twips(1920, 1680, 255, 255))
                               << "A miniature view of the Web page";
}

void WebPanelTest::controlsSitAtTheirTwips() {
  QFETCH(QString, name);
  QFETCH(QString, container);
  QFETCH(QString, caption);
  QFETCH(QRect, place);
  QFETCH(QString, tooltip);
  WebFixture app;
  app.Start();
  app.window->webPanel();  // made, not opened
  auto* widget = app.window->findChild<QWidget*>(name);
  QVERIFY(widget != nullptr);
  QCOMPARE(widget->parentWidget()->objectName(), container);
  QCOMPARE(widget->geometry(), place);
  QCOMPARE(widget->toolTip(), tooltip);
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    QCOMPARE(button->text(), caption);
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    QCOMPARE(label->text(), caption);
  } else if (auto* frame = qobject_cast<QGroupBox*>(widget)) {
    QCOMPARE(frame->title(), caption);
  }
}

void WebPanelTest::startsWithoutTheEngine() {
  WebFixture app;
  app.Start();
  app.window->webPanel();  // made, not opened
  // Start-up leaves the browser alone, and the panel starts as its table says.
  QVERIFY(!app.Entries().contains(QStringLiteral("browser: create")));
  QVERIFY(app.Find<QCheckBox>("HTMLChk")->isChecked());
  QVERIFY(!app.Enabled("AbortBtn"));
  QCOMPARE(app.Url()->currentText(), QString());
  QCOMPARE(app.Find<QComboBox>("catCombo1")->count(), 0);
  QCOMPARE(app.Find<QGroupBox>("WebFrm")->title(), QStringLiteral("Pagivex"));
}

void WebPanelTest::openingStepsInOrder() {
  WebFixture app;
  app.settings.Write("Orlisk", "Configuration", "Url 0", "http://127.0.0.1/newest.html");
  app.settings.Write("Orlisk", "Configuration", "Url 1", "");
  app.settings.Write("Orlisk", "Configuration", "Url 2", "http://127.0.0.1/older.html");
  app.Start();
  app.window->webPanel();  // made, not opened: the opening sets it up again
  app.window->state().FetchAborted = true;
  app.window->state().PageLoadFailed = true;
  app.ClickOption("MemoOpt");
  app.Type(QStringLiteral("typed before"));
  app.journal.Clear();
  app.window->ShowWebPanel();
  QCOMPARE(app.Entries(), (QStringList{"status: ''", "browser: create"}));
  QVERIFY(!app.Find<QWidget>("WebFrm")->isHidden());
  QVERIFY(app.Find<QWidget>("NewMemoFrm")->isHidden());
  QVERIFY(app.Find<QRadioButton>("AvigoOpt")->isChecked());
  QVERIFY(app.Enabled("CatCmd") && app.Enabled("catCombo1") && !app.Enabled("HTMLChk"));
  QVERIFY(!app.Enabled("AbortBtn"));
  QVERIFY(!app.window->state().FetchAborted);
  QVERIFY(app.window->state().PageLoadFailed);  // left as it was
  auto* categories = app.Find<QComboBox>("catCombo1");
  QCOMPARE(categories->count(), 8);  // the table's names in its present state
  QCOMPARE(categories->currentIndex(), 0);
  QCOMPARE(app.UrlItems(),
           (QStringList{"http://127.0.0.1/newest.html", "http://127.0.0.1/older.html"}));
  QCOMPARE(app.Url()->currentIndex(), -1);
  QCOMPARE(app.Url()->currentText(), QString());
}

void WebPanelTest::sendToOptionsEnableTheirControls() {
  WebFixture app;
  app.OpenWebPanel();
  app.Find<QCheckBox>("HTMLChk")->setChecked(false);
  app.ClickOption("MemoOpt");
  QVERIFY(!app.Enabled("CatCmd") && !app.Enabled("catCombo1") && app.Enabled("HTMLChk"));
  app.ClickOption("AvigoOpt");
  QVERIFY(app.Enabled("CatCmd") && app.Enabled("catCombo1") && !app.Enabled("HTMLChk"));
  QVERIFY(app.journal.entries.empty());
  // "as HTML" keeps its state across panel changes.
  app.window->ShowComposer();
  app.window->ShowWebPanel();
  QVERIFY(!app.Find<QCheckBox>("HTMLChk")->isChecked());
}

void WebPanelTest::fetchChecksTheLength_data() {
  QTest::addColumn<QString>("address");
  QTest::addColumn<bool>("loads");
  QTest::newRow("9 characters") << "http://a/" << false;
  QTest::newRow("10 characters") << "http://ab/" << true;
  QTest::newRow("empty") << "" << false;
}

void WebPanelTest::fetchChecksTheLength() {
  QFETCH(QString, address);
  QFETCH(bool, loads);
  WebFixture app;
  app.OpenWebPanel();
  app.window->state().PageLoadFailed = true;
  app.Type(address);
  app.Click("Command4");
  if (loads) {
    QCOMPARE(app.Entries().last(), "browser: navigate '" + address + "'");
    QCOMPARE(QString::fromStdString(app.Stored(0)), address);
  } else {
    QCOMPARE(app.Entries(), QStringList{"message: Please enter a valid URL!"});
    QVERIFY(app.Stored(0).empty());
    QVERIFY(app.window->state().PageLoadFailed);
    QVERIFY(!app.Enabled("AbortBtn"));
  }
}

void WebPanelTest::fetchStepsInOrder() {
  WebFixture app;
  app.OpenWebPanel();
  app.window->state().PageLoadFailed = true;
  app.window->state().FetchAborted = true;
  app.Type(QStringLiteral("http://127.0.0.1:8080/a b.html"));
  app.Click("Command4");
  // The address goes to the browser unchanged.
  QCOMPARE(app.Entries(), (QStringList{"status: ' Fetching'",
                                       "browser: navigate 'http://127.0.0.1:8080/a b.html'"}));
  QVERIFY(app.Enabled("AbortBtn"));
  QVERIFY(!app.window->state().PageLoadFailed);
  QVERIFY(!app.window->state().FetchAborted);
  QCOMPARE(app.UrlItems(), QStringList{"http://127.0.0.1:8080/a b.html"});
}

void WebPanelTest::onlyWebAndLocalAddressesAreLoaded_data() {
  QTest::addColumn<QString>("address");
  QTest::addColumn<bool>("loads");
  QTest::newRow("http") << "HTTP://127.0.0.1/a.html" << true;
  QTest::newRow("https") << "https://127.0.0.1/a.html" << true;
  QTest::newRow("file") << "file:///tmp/page.html" << true;
  QTest::newRow("script") << "javascript:alert(document.cookie)" << false;
  QTest::newRow("data") << "data:text/html,<b>page</b>" << false;
  QTest::newRow("resource") << "qrc:/qt-project.org/page.html" << false;
  QTest::newRow("ftp") << "ftp://127.0.0.1/page.html" << false;
  QTest::newRow("no scheme") << "www.example.org/page.html" << false;
}

void WebPanelTest::onlyWebAndLocalAddressesAreLoaded() {
  QFETCH(QString, address);
  QFETCH(bool, loads);
  WebFixture app;
  app.OpenWebPanel();
  app.Type(address);
  app.Click("Command4");
  if (loads) {
    QCOMPARE(app.Entries().last(), "browser: navigate '" + address + "'");
    QCOMPARE(QString::fromStdString(app.Stored(0)), address);
    return;
  }
  // The failure path, and the address is not remembered.
  QCOMPARE(app.Entries(),
           (QStringList{"message: Web page could not be loaded!",
                        "message: Error: Only http, https and file addresses can be loaded.",
                        "browser: stop", "status: ''"}));
  QVERIFY(app.Stored(0).empty());
  QVERIFY(app.UrlItems().isEmpty());
  QVERIFY(app.window->state().PageLoadFailed);
  QVERIFY(!app.Enabled("AbortBtn"));
}

void WebPanelTest::eleventhAddressPushesOutTheTenth() {
  WebFixture app;
  for (int i = 0; i < 10; ++i) {
    app.settings.Write("Orlisk", "Configuration", "Url " + std::to_string(i),
                       "http://127.0.0.1/" + std::to_string(i));
  }
  app.OpenWebPanel();
  QCOMPARE(app.UrlItems().size(), 10);
  app.Type(QStringLiteral("http://127.0.0.1/new"));
  app.Click("Command4");
  // The list keeps all eleven until the panel is opened again.
  QCOMPARE(app.UrlItems().size(), 11);
  QCOMPARE(app.Stored(0), std::string("http://127.0.0.1/new"));
  for (int i = 1; i < 10; ++i) {
    QCOMPARE(app.Stored(i), "http://127.0.0.1/" + std::to_string(i - 1));
  }
  QVERIFY(app.settings.Read("Orlisk", "Configuration", "Url 10").empty());
  app.window->ShowWebPanel();
  QCOMPARE(app.UrlItems().size(), 10);
  QVERIFY(!app.UrlItems().contains(QStringLiteral("http://127.0.0.1/9")));
}

void WebPanelTest::pickedAddressLeavesHistoryTypedOneIsAddedAgain() {
  WebFixture app;
  app.settings.Write("Orlisk", "Configuration", "Url 0", "http://127.0.0.1/first");
  app.settings.Write("Orlisk", "Configuration", "Url 1", "http://127.0.0.1/second");
  app.OpenWebPanel();
  const auto before = app.settings.values;
  app.Url()->setCurrentIndex(1);
  emit app.Url()->activated(1);  // picked by the user
  app.Click("Command4");
  QCOMPARE(app.settings.values, before);
  QCOMPARE(app.Entries().last(), QStringLiteral("browser: navigate 'http://127.0.0.1/second'"));
  // Typed, though the list holds it: added at the top, twice for two presses.
  app.Url()->lineEdit()->clear();
  QTest::keyClicks(app.Url()->lineEdit(), QStringLiteral("http://127.0.0.1/second"));
  app.Click("Command4");
  app.Click("Command4");
  QCOMPARE(app.UrlItems(), (QStringList{"http://127.0.0.1/second", "http://127.0.0.1/second",
                                        "http://127.0.0.1/first", "http://127.0.0.1/second"}));
  QCOMPARE(app.Stored(0), std::string("http://127.0.0.1/second"));
  QCOMPARE(app.Stored(1), std::string("http://127.0.0.1/second"));
  QCOMPARE(app.Stored(2), std::string("http://127.0.0.1/first"));
  QCOMPARE(app.Stored(3), std::string("http://127.0.0.1/second"));
}

void WebPanelTest::browseGivesAFileAddress() {
  WebFixture app;
  app.OpenWebPanel();
  app.Url()->addItem(QStringLiteral("http://127.0.0.1/listed"));
  app.Url()->setCurrentIndex(0);
  emit app.Url()->activated(0);
  app.fileDialog.nextChoice = "/home/me/pages/Trip plan.html";
  app.Click("Command5");
  QCOMPARE(app.Entries(),
           (QStringList{"dialog filter: HTML (*.html;*.htm)|*.html;*.htm|All files (*)|*",
                        "dialog: show"}));
  QCOMPARE(app.Url()->currentText(), QStringLiteral("file:///home/me/pages/Trip plan.html"));
  // Nothing loads until Fetch && Send, which records it like a typed address.
  app.Click("Command4");
  QCOMPARE(app.Stored(0), std::string("file:///home/me/pages/Trip plan.html"));
}

void WebPanelTest::browseCancelledGivesAnAddressTooShort() {
  WebFixture app;
  app.OpenWebPanel();
  app.fileDialog.nextChoice = "";
  app.Click("Command5");
  QCOMPARE(app.Url()->currentText(), QStringLiteral("file://"));
  app.journal.Clear();
  app.Click("Command4");
  QCOMPARE(app.Entries(), QStringList{"message: Please enter a valid URL!"});
}

void WebPanelTest::abortStopsAndStaysEnabled() {
  WebFixture app;
  app.OpenWebPanel();
  app.Type(QStringLiteral("http://127.0.0.1/slow"));
  app.Click("Command4");
  app.journal.Clear();
  app.Click("AbortBtn");
  QCOMPARE(app.Entries(), (QStringList{"status: ' Fetching aborted'", "browser: stop"}));
  QVERIFY(app.window->state().FetchAborted);
  QVERIFY(app.Enabled("AbortBtn"));
}

void WebPanelTest::progressShowsOrIsDropped() {
  WebFixture app;
  app.OpenWebPanel();
  app.browser.Progress(3, 8);
  app.browser.Progress(0, 8);
  app.browser.Progress(5, 0);
  app.browser.Progress(1, 8);
  QCOMPARE(app.Entries(), (QStringList{"status: ' Fetched:  38 %'", "status: ' Fetched:  12 %'"}));
}

QTEST_MAIN(WebPanelTest)
#include "WebPanelTest.moc"
