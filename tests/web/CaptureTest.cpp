// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// Page capture on DocumentComplete, over the recording browser: the composer path, the
// failure path and its flag, frames, aborted loads, and completions held during organizer
// work.

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

#include "tests/web/WebFixture.h"

using orlisk::PageDocument;
using orlisk::test::Page;
using orlisk::test::WebFixture;

namespace {

PageDocument Failed(const std::string& description) {
  PageDocument document;
  document.failure = description;
  return document;
}

PageDocument NoBody() {
  PageDocument document;
  document.title = "Frames";
  return document;
}

const QStringList FailurePath(const QString& description) {
  return {"status: 'Sending..'", "message: Web page could not be loaded!",
          "message: Error: " + description, "browser: stop", "status: ''"};
}

}  // namespace

class CaptureTest : public QObject {
  Q_OBJECT

 private slots:
  void intoComposer_data();
  void intoComposer();
  void intoComposerReplacesWhateverItHeld();
  void longPageSplitWarningIsOverwritten();
  void pageWithCharactersToChangeEndsWithTheWarning();
  void noBodyFailsAndBlocksUntilNextFetch();
  void oneFetchCapturesOnePage();
  void failedLoadTakesTheFailurePath();
  void frameCompletionOnlyDisablesAbort();
  void abortedLoadIsIgnored();
  void completionDuringCategoriesIsHeld();
  void completionDuringRefreshOpensItsSessionAfterwards();
};

void CaptureTest::intoComposer_data() {
  QTest::addColumn<bool>("asHtml");
  QTest::addColumn<QString>("body");
  QTest::newRow("as text") << false << "Line one\nLine two";
  QTest::newRow("as HTML") << true << "<p>Line one<br>Line two</p>";
}

void CaptureTest::intoComposer() {
  QFETCH(bool, asHtml);
  QFETCH(QString, body);
  WebFixture app;
  app.OpenWebPanel();
  app.ClickOption("MemoOpt");
  app.Find<QCheckBox>("HTMLChk")->setChecked(asHtml);
  // The composer's categories stay as they were, selection included.
  auto* composerCategories = app.Find<QComboBox>("CatCombo");
  composerCategories->addItems({"Work", "Home", "Trips"});
  composerCategories->setCurrentIndex(2);
  app.Type(QStringLiteral("http://127.0.0.1/trip.html"));
  app.Click("Command4");
  app.journal.Clear();
  app.status.shown.clear();
  app.browser.Complete(Page("Trip", "Line one\nLine two", "<p>Line one<br>Line two</p>"));
  // The split warning of the body change comes between.
  QCOMPARE(app.Entries(), (QStringList{"status: 'Sending..'", "status: ''", "status: ''"}));
  // Nothing blocks on the way to the composer: the texts wait for the window's next paint
  // rather than composing the window, preview included, each time.
  QVERIFY(app.status.shown.empty());
  QCOMPARE(app.Find<QLineEdit>("Title")->text(), QStringLiteral("Trip"));
  QCOMPARE(app.Find<QPlainTextEdit>("Memo")->toPlainText(), body);
  QVERIFY(!app.Find<QWidget>("NewMemoFrm")->isHidden());
  QVERIFY(app.Find<QWidget>("WebFrm")->isHidden());
  QCOMPARE(app.CategoryItems(), (QStringList{"Work", "Home", "Trips"}));
  QCOMPARE(composerCategories->currentIndex(), 2);
  QVERIFY(!app.Enabled("AbortBtn"));
}

void CaptureTest::intoComposerReplacesWhateverItHeld() {
  WebFixture app;
  app.Start();
  app.SetTitle("Mine");
  app.SetBody("My own text");
  app.window->ShowMemoList();
  app.window->ShowWebPanel();
  app.ClickOption("MemoOpt");
  app.Find<QCheckBox>("HTMLChk")->setChecked(false);
  app.window->ShowConfiguration();  // the page completes while another panel is shown
  app.browser.Complete(Page("", "Page text"));
  QCOMPARE(app.Find<QLineEdit>("Title")->text(), QString());
  QCOMPARE(app.Find<QPlainTextEdit>("Memo")->toPlainText(), QStringLiteral("Page text"));
  QVERIFY(!app.Find<QWidget>("NewMemoFrm")->isHidden());
  QVERIFY(app.Find<QWidget>("ConfigFrm")->isHidden());
}

void CaptureTest::longPageSplitWarningIsOverwritten() {
  WebFixture app;
  app.OpenWebPanel();
  app.ClickOption("MemoOpt");
  app.Find<QCheckBox>("HTMLChk")->setChecked(false);
  app.browser.Complete(Page("Long", std::string(3585, 'x')));
  QCOMPARE(app.Entries(),
           (QStringList{"status: 'Sending..'", "status: ' Memo will be split'", "status: ''"}));
}

// The composer now holds text that will change before Send: the end of the capture leaves the
// warning instead of emptying the line.
void CaptureTest::pageWithCharactersToChangeEndsWithTheWarning() {
  WebFixture app;
  app.OpenWebPanel();
  app.ClickOption("MemoOpt");
  app.Find<QCheckBox>("HTMLChk")->setChecked(false);
  app.browser.Complete(Page("Men\xC3\xBC \xE2\x86\x92", std::string(3585, 'x')));
  QCOMPARE(app.Entries().last(),
           QStringLiteral("status: ' 1 character will change: \u2192 (\u2192\u2192->)'"));
}

void CaptureTest::noBodyFailsAndBlocksUntilNextFetch() {
  WebFixture app;
  app.OpenWebPanel();
  app.ClickOption("MemoOpt");
  app.browser.Complete(NoBody());
  QCOMPARE(app.Entries(), FailurePath("The document has no body."));
  QVERIFY(app.window->state().PageLoadFailed);
  // A later page (a link followed in the preview) only shows Sending.. and clears it.
  app.journal.Clear();
  app.browser.Complete(Page("Next", "Next text"));
  QCOMPARE(app.Entries(), (QStringList{"status: 'Sending..'", "status: ''"}));
  QVERIFY(app.Find<QLineEdit>("Title")->text().isEmpty());
  // Fetch && Send lifts the block.
  app.Type(QStringLiteral("http://127.0.0.1/next.html"));
  app.Click("Command4");
  app.browser.Complete(Page("Next", "Next text"));
  QCOMPARE(app.Find<QLineEdit>("Title")->text(), QStringLiteral("Next"));
}

void CaptureTest::oneFetchCapturesOnePage() {
  WebFixture app;
  app.OpenWebPanel();
  app.ClickOption("MemoOpt");
  app.Find<QCheckBox>("HTMLChk")->setChecked(false);
  app.Type(QStringLiteral("http://127.0.0.1/again.html"));
  app.Click("Command4");
  app.browser.Complete(Page("First", "First text"));
  QCOMPARE(app.Find<QLineEdit>("Title")->text(), QStringLiteral("First"));
  // The page reloads itself, again and again: only Sending.. and its end each time.
  app.SetBody("edited");
  app.journal.Clear();
  app.browser.Complete(Page("Again", "Again text"));
  app.browser.Complete(Page("Again", "Again text"));
  QCOMPARE(app.Entries(),
           (QStringList{"status: 'Sending..'", "status: ''", "status: 'Sending..'", "status: ''"}));
  QCOMPARE(app.Find<QLineEdit>("Title")->text(), QStringLiteral("First"));
  QCOMPARE(app.Find<QPlainTextEdit>("Memo")->toPlainText(), QStringLiteral("edited"));
  QVERIFY(!app.Enabled("AbortBtn"));
  // The next Fetch && Send captures again.
  app.window->ShowWebPanel();
  app.ClickOption("MemoOpt");
  app.Type(QStringLiteral("http://127.0.0.1/again.html"));
  app.Click("Command4");
  app.browser.Complete(Page("Next", "Next text"));
  QCOMPARE(app.Find<QLineEdit>("Title")->text(), QStringLiteral("Next"));
}

void CaptureTest::failedLoadTakesTheFailurePath() {
  WebFixture app;
  app.OpenWebPanel();
  app.ClickOption("MemoOpt");
  app.SetBody("kept");
  app.journal.Clear();
  app.browser.Complete(Failed("net::ERR_NAME_NOT_RESOLVED"));
  QCOMPARE(app.Entries(), FailurePath("net::ERR_NAME_NOT_RESOLVED"));
  QCOMPARE(app.Find<QPlainTextEdit>("Memo")->toPlainText(), QStringLiteral("kept"));
  QVERIFY(app.window->state().PageLoadFailed);
}

void CaptureTest::frameCompletionOnlyDisablesAbort() {
  WebFixture app;
  app.OpenWebPanel();
  app.Type(QStringLiteral("http://127.0.0.1/frames.html"));
  app.Click("Command4");
  app.journal.Clear();
  PageDocument frame = Page("Frame", "Frame text");
  frame.topLevel = false;
  app.browser.Complete(frame);
  QVERIFY(app.journal.entries.empty());
  QVERIFY(!app.Enabled("AbortBtn"));
}

void CaptureTest::abortedLoadIsIgnored() {
  WebFixture app;
  app.OpenWebPanel();
  app.ClickOption("MemoOpt");
  app.Type(QStringLiteral("http://127.0.0.1/slow.html"));
  app.Click("Command4");
  app.Click("AbortBtn");
  app.journal.Clear();
  app.browser.Complete(Failed("net::ERR_ABORTED"));
  app.browser.Complete(Page("Late", "Late text"));
  QVERIFY(app.journal.entries.empty());
  QVERIFY(!app.Enabled("AbortBtn"));
  QVERIFY(!app.window->state().PageLoadFailed);
  QVERIFY(app.Find<QLineEdit>("Title")->text().isEmpty());
}

void CaptureTest::completionDuringCategoriesIsHeld() {
  WebFixture app;
  app.rig.attached = false;  // the session cannot open and says so in a message box
  app.OpenWebPanel();
  app.ClickOption("MemoOpt");
  app.Find<QCheckBox>("HTMLChk")->setChecked(false);
  app.Type(QStringLiteral("http://127.0.0.1/trip.html"));
  app.Click("Command4");
  // While the page loads the user asks the composer for the categories; the page completes
  // while that command's message box is up.
  app.window->ShowComposer();
  bool delivered = false;
  app.messages.whileShown = [&](std::string_view text) {
    if (!delivered && text == "Could not open Avigo - Check connection!") {
      delivered = true;
      app.browser.Complete(Page("Held", "Held text"));
    }
  };
  app.journal.Clear();
  app.Click("catCommand");
  QVERIFY(delivered);
  const QStringList entries = app.Entries();
  const auto closed = entries.indexOf(QStringLiteral("TOPS_EndSession()"));
  const auto sending = entries.indexOf(QStringLiteral("status: 'Sending..'"));
  QVERIFY2(closed >= 0 && sending > closed, qPrintable(entries.join(u'\n')));
  // Categories ended completely before the capture began.
  QCOMPARE(
      entries.mid(closed, sending - closed + 1),
      (QStringList{"TOPS_EndSession()", "pointer: default", "status: ''", "status: 'Sending..'"}));
  QCOMPARE(app.Find<QLineEdit>("Title")->text(), QStringLiteral("Held"));
  QCOMPARE(app.gate.Waiting(), std::size_t{0});
}

void CaptureTest::completionDuringRefreshOpensItsSessionAfterwards() {
  WebFixture app;
  app.rig.Conditions().password = "pw";  // Refresh reports the lock from inside its session
  app.OpenWebPanel();
  app.Type(QStringLiteral("http://127.0.0.1/trip.html"));
  app.Click("Command4");
  // The page goes straight to the organizer, and completes while the memo browser's Refresh
  // has its lock message up.
  app.window->ShowMemoList();
  bool delivered = false;
  app.messages.whileShown = [&](std::string_view text) {
    if (!delivered && text == "Please unlock your Avigo first!") {
      delivered = true;
      app.browser.Complete(Page("Held", "Held text"));
    }
  };
  app.journal.Clear();
  app.Click("MemoRefresh");
  QVERIFY(delivered);
  const QStringList entries = app.Entries();
  const auto closed = entries.indexOf(QStringLiteral("TOPS_EndSession()"));
  QVERIFY2(closed >= 0, qPrintable(entries.join(u'\n')));
  // One session at a time: Refresh's own ends, with its pointer and status, before the
  // capture opens the next.
  QCOMPARE(entries.mid(0, closed).count(orlisk::test::BeginCall(1)), 1);
  QCOMPARE(entries.mid(closed, 5),
           (QStringList{"TOPS_EndSession()", "pointer: default", "status: ''",
                        "status: 'Sending..'", "pointer: busy"}));
  QCOMPARE(entries.mid(closed + 5, 1), QStringList{orlisk::test::BeginCall(1)});
  // Still locked: the capture says so too, and closes its session.
  QCOMPARE(entries.count(QStringLiteral("message: Please unlock your Avigo first!")), 2);
  QCOMPARE(entries.count(QStringLiteral("TOPS_EndSession()")), 2);
  QCOMPARE(entries.last(), QStringLiteral("status: ''"));
  QCOMPARE(app.gate.Waiting(), std::size_t{0});
}

QTEST_MAIN(CaptureTest)
#include "CaptureTest.moc"
