// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The window while the organizer answers: a store or a memo read that blocks on the call
// runner's worker thread until the test lets it go on, and what the window does meanwhile.

#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>
#include <condition_variable>
#include <mutex>

#include "link/Records.h"
#include "link/RoutedTops.h"
#include "platform/QtCallRunner.h"
#include "tests/app/AppFixture.h"

using orlisk::test::AppFixture;
using orlisk::test::BeginCall;

namespace {

using namespace std::chrono_literals;

enum class Held { Store, MemoRead };

// The organizer's table with every TOPS_PutRecord (Store) or every TOPS_GetRecord of a memo
// (MemoRead) waiting until Release.
class HeldCall {
 public:
  HeldCall(const orlisk::TopsLibrary& organizer, Held held) : library(organizer) {
    if (held == Held::Store) {
      library.TOPS_PutRecord = [this, &organizer](int32_t type, int32_t id, int32_t flags,
                                                  const uint8_t* record) {
        Wait();
        return organizer.TOPS_PutRecord(type, id, flags, record);
      };
    } else {
      library.TOPS_GetRecord = [this, &organizer](int32_t type, int32_t id, int32_t* status,
                                                  uint8_t* record) {
        if (type == orlisk::MemoRecordType) {
          Wait();
        }
        return organizer.TOPS_GetRecord(type, id, status, record);
      };
    }
  }
  ~HeldCall() { Release(); }
  HeldCall(const HeldCall&) = delete;
  HeldCall& operator=(const HeldCall&) = delete;

  bool Entered() {
    const std::lock_guard lock(mutex_);
    return entered_;
  }
  void Release() {
    {
      const std::lock_guard lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }

  orlisk::TopsLibrary library;

 private:
  void Wait() {
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.wait(lock, [this] { return released_; });
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool released_ = false;
};

class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++paints;
    }
    return QObject::eventFilter(watched, event);
  }
};

// Counts the double-clicks it gets, as Qt's tray icon widget on X11 turns them into the icon's
// activation; it carries that widget's name.
class TrayIconWidget : public QWidget {
 public:
  TrayIconWidget() { setObjectName(QStringLiteral("QSystemTrayIconSys")); }
  int doubleClicks = 0;

 protected:
  void mouseDoubleClickEvent(QMouseEvent*) override { ++doubleClicks; }
};

// The real window over the recording fakes, its library routed through the Qt call runner to
// an organizer whose stores or memo reads are held.
struct HeldWindow {
  AppFixture app;
  orlisk::QtCallRunner runner;
  orlisk::TopsLibrary journaled = app.rig.library;  // the organizer's calls, journaled
  HeldCall store;
  orlisk::RoutedTops routed{store.library, runner};

  explicit HeldWindow(Held held = Held::Store) : store(journaled, held) {
    app.rig.library = routed.Library();
    app.Start();
    app.window->show();
  }

  // Clicks button; while the held call waits, during() runs once, then the call goes on as soon
  // as until() holds (or after 5 s, so a fault cannot hang the test).
  void ClickWhileHeld(const char* button, const std::function<void()>& during,
                      const std::function<bool()>& until) {
    bool ran = false;
    QElapsedTimer clock;
    clock.start();
    QTimer watcher;
    watcher.setInterval(1);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      if (!ran && store.Entered()) {
        ran = true;
        during();
      }
      if ((ran && until()) || clock.elapsed() > 5000) {
        watcher.stop();
        store.Release();
      }
    });
    watcher.start();
    app.Click(button);
    QVERIFY2(ran, "the held call was never reached while the window waited");
    QVERIFY2(clock.elapsed() <= 5000, "the condition to release the call never came true");
  }
  void SendWhileHeld(const std::function<void()>& during, const std::function<bool()>& until) {
    ClickWhileHeld("Command1", during, until);
  }
};

QStringList SentOnce(int port, const QString& body) {
  return {"status: ' Sending memo'",
          "pointer: busy",
          BeginCall(port),
          QStringLiteral("TOPS_GetSysInfo(30, size %1)").arg(body.size() + 25),
          QStringLiteral("TOPS_PutRecord(1, 100, 0, 'Trip', %1)").arg(body.size()),
          "status: ''",
          "TOPS_EndSession()",
          "pointer: default",
          "status: ''"};
}

}  // namespace

class LiveWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void repaintsAndTicksButTakesNoInput();
  void closeDuringWorkEndsItAfterTheCallAtHand();
  void pageCompletedDuringARefreshIsCapturedAfterIt();
  void trayDoubleClickShowsTheWindowDuringWork();
  void secondSendDuringAFirstSendsNothing();
  void throwingLibraryCallEndsTheSendAndTheNextSendWorks();
};

void LiveWindowTest::repaintsAndTicksButTakesNoInput() {
  HeldWindow held;
  AppFixture& app = held.app;
  QVERIFY(QTest::qWaitForWindowExposed(app.window.get()));
  app.SetTitle("Trip");
  app.SetBody("Pack the tent");
  app.journal.Clear();

  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(10ms);
  PaintCounter counter;
  app.window->statusBar()->installEventFilter(&counter);

  TrayIconWidget trayIcon;
  trayIcon.show();
  int ticksAtEntry = 0;
  int paintsAtEntry = 0;
  held.SendWhileHeld(
      [&] {
        ticksAtEntry = ticks;
        paintsAtEntry = counter.paints;
        app.window->statusBar()->update();
        // Another command, the body's Clear and typing: all dropped, none kept for later.
        QTest::mouseClick(app.Find<QPushButton>("catCommand"), Qt::LeftButton);
        QTest::mouseClick(app.Find<QPushButton>("Command7"), Qt::LeftButton);
        QTest::keyClicks(app.Find<QLineEdit>("Title"), "x");
        QTest::mouseDClick(app.Find<QLineEdit>("Title"), Qt::LeftButton);
        // The tray icon's double-click alone gets through: it shows the window.
        QTest::mouseDClick(&trayIcon, Qt::LeftButton);
        // Something that would start a command, arriving as an event would: held.
        app.gate.WhenOpen([&] { app.journal.Add("held command"); });
      },
      [&] { return ticks >= ticksAtEntry + 3 && counter.paints > paintsAtEntry; });

  QVERIFY(ticks >= ticksAtEntry + 3);
  QVERIFY(counter.paints > paintsAtEntry);
  // The held command runs once the Send has ended, and nothing else runs, then or later.
  QCOMPARE(app.Entries(), SentOnce(1, "Pack the tent") << "held command");
  // Anything dropped input could have left for later is an event already queued: run them all.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  QCOMPARE(app.Entries(), SentOnce(1, "Pack the tent") << "held command");
  QCOMPARE(app.Find<QLineEdit>("Title")->text(), QStringLiteral("Trip"));
  QCOMPARE(app.Find<QPlainTextEdit>("Memo")->toPlainText(), QStringLiteral("Pack the tent"));
  QCOMPARE(app.rig.Memos().size(), std::size_t{1});
  QCOMPARE(trayIcon.doubleClicks, 1);
}

void LiveWindowTest::closeDuringWorkEndsItAfterTheCallAtHand() {
  HeldWindow held;
  AppFixture& app = held.app;
  // The program's own cut-short, less the silenced messages, so the journal shows them.
  app.cutShort = [&] { held.routed.Stop(); };
  QVERIFY(QTest::qWaitForWindowExposed(app.window.get()));
  app.SetTitle("Trip");
  app.SetBody(QString(orlisk::MemoPartLength * 3, QLatin1Char('x')));
  app.journal.Clear();

  bool visibleAfterClose = false;
  held.SendWhileHeld(
      [&] {
        // What waits, and what comes after the close, never runs: the program is ending.
        app.gate.WhenOpen([&] { app.journal.Add("held before the close"); });
        app.window->close();
        visibleAfterClose = app.window->isVisible();
        app.gate.WhenOpen([&] { app.journal.Add("held after the close"); });
      },
      [] { return true; });

  QVERIFY(visibleAfterClose);
  // The part at hand was stored; the other two failed at once, without touching the library.
  const QStringList expected = {"status: ' Sending memo'",
                                "pointer: busy",
                                BeginCall(1),
                                "TOPS_GetSysInfo(30, size 3609)",
                                "TOPS_PutRecord(1, 100, 0, 'Trip  1 of 3', 3584)",
                                "message: Memo could not be sent - Check connection!",
                                "status: ''",
                                "TOPS_EndSession()",
                                "pointer: default",
                                "status: ''"};
  QCOMPARE(app.Entries(), expected);
  QCOMPARE(app.rig.Memos().size(), std::size_t{1});
  QTRY_VERIFY(!app.window->isVisible());
}

// The web panel sends pages straight to the organizer; the page's load reports progress and
// completes while the Refresh waits for a memo. The status line keeps " Refreshing list" to the
// Refresh's end; then the progress shows and the page is captured and sent, in a session of its
// own.
void LiveWindowTest::pageCompletedDuringARefreshIsCapturedAfterIt() {
  HeldWindow held(Held::MemoRead);
  AppFixture& app = held.app;
  orlisk::sim::StoreState state = app.rig.store.State();
  state.memos[100] = orlisk::sim::StoredMemo{0, orlisk::LiveState, "Kept", "Kept memo"};
  state.nextRecordId = 101;
  QVERIFY(app.rig.store.Commit(std::move(state)).Ok());
  app.window->ShowWebPanel();
  app.window->ShowMemoList();
  QVERIFY(QTest::qWaitForWindowExposed(app.window.get()));
  app.journal.Clear();

  orlisk::PageDocument page;
  page.hasBody = true;
  page.title = "Page";
  page.bodyText = "A page's text";
  held.ClickWhileHeld(
      "MemoRefresh",
      [&] {
        app.browser.Progress(1, 2);
        app.browser.Complete(page);
      },
      [] { return true; });

  const QStringList refreshed = {
      "status: ' Refreshing list'", "pointer: busy",      BeginCall(1),
      "TOPS_GetRecord(32772, 1)",   "TOPS_GetTags(1, 8)", "TOPS_GetRecord(1, 100)",
      "TOPS_EndSession()",          "pointer: default",   "status: ''"};
  const QStringList captured = {"status: ' Fetched:  50 %'",
                                "status: 'Sending..'",
                                "pointer: busy",
                                BeginCall(1),
                                "TOPS_GetSysInfo(30, size 38)",
                                "TOPS_PutRecord(1, 101, 0, 'Page', 13)",
                                "TOPS_EndSession()",
                                "pointer: default",
                                "status: ''"};
  QCOMPARE(app.Entries(), refreshed + captured);
  QCOMPARE(app.window->state().MemoCount, 1);
  QCOMPARE(app.rig.Memos().size(), std::size_t{2});
}

// The window lives in the tray and is hidden; a double-click on the icon while a store is held
// shows it at once, and the Send goes on to its end untouched.
void LiveWindowTest::trayDoubleClickShowsTheWindowDuringWork() {
  HeldWindow held;
  AppFixture& app = held.app;
  app.window->SetInTray(true);
  app.SetTitle("Trip");
  app.SetBody("Pack the tent");
  app.window->hide();
  app.journal.Clear();

  bool shownDuringWork = false;
  held.SendWhileHeld(
      [&] {
        app.tray.Deliver(orlisk::WmLButtonDblClk);
        shownDuringWork = app.window->isVisible();
      },
      [] { return true; });

  QVERIFY(shownDuringWork);
  QCOMPARE(app.Entries(), SentOnce(1, "Pack the tent"));
}

// Send pressed again while the first Send's store is held: dropped, not kept for later.
void LiveWindowTest::secondSendDuringAFirstSendsNothing() {
  HeldWindow held;
  AppFixture& app = held.app;
  QVERIFY(QTest::qWaitForWindowExposed(app.window.get()));
  app.SetTitle("Trip");
  app.SetBody("Pack the tent");
  app.journal.Clear();

  held.SendWhileHeld(
      [&] {
        QTest::mouseClick(app.Find<QPushButton>("Command1"), Qt::LeftButton);
        QTest::keyClick(app.Find<QPushButton>("Command1"), Qt::Key_Space);
      },
      [] { return true; });

  QCOMPARE(app.Entries(), SentOnce(1, "Pack the tent"));
  QCOMPARE(app.rig.Memos().size(), std::size_t{1});
}

// A library call that throws on the worker thread ends its command at the command's boundary:
// the session is closed, the pointer and status line are restored, the user is told, and the
// next Send goes through as ever.
void LiveWindowTest::throwingLibraryCallEndsTheSendAndTheNextSendWorks() {
  AppFixture app;
  orlisk::QtCallRunner runner;
  const orlisk::TopsLibrary journaled = app.rig.library;
  orlisk::TopsLibrary throwing = journaled;
  int stores = 0;
  throwing.TOPS_PutRecord = [&](int32_t type, int32_t id, int32_t flags, const uint8_t* record) {
    if (++stores == 1) {
      throw std::runtime_error("the line went away");
    }
    return journaled.TOPS_PutRecord(type, id, flags, record);
  };
  orlisk::RoutedTops routed{throwing, runner};
  app.rig.library = routed.Library();
  app.Start();
  app.window->show();
  app.SetTitle("Trip");
  app.SetBody("Pack the tent");
  app.journal.Clear();

  app.Click("Command1");
  QCOMPARE(app.Entries(), (QStringList{"status: ' Sending memo'", "pointer: busy", BeginCall(1),
                                       "TOPS_GetSysInfo(30, size 38)", "TOPS_EndSession()",
                                       "pointer: default", "status: ''",
                                       "message: The work with Avigo ended unexpectedly - Check "
                                       "connection! | the line went away"}));
  QVERIFY(app.rig.Memos().empty());

  // The record ID granted to the lost store is not used again.
  QStringList sent = SentOnce(1, "Pack the tent");
  sent[4] = "TOPS_PutRecord(1, 101, 0, 'Trip', 13)";
  app.journal.Clear();
  app.Click("Command1");
  QCOMPARE(app.Entries(), sent);
  QCOMPARE(app.rig.Memos().size(), std::size_t{1});
}

QTEST_MAIN(LiveWindowTest)
#include "LiveWindowTest.moc"
