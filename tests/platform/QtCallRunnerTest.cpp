// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The call runner against the real Qt: a call on the worker thread while the caller's thread
// serves its events, a Run from inside such a wait, and a call that throws.

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "platform/QtCallRunner.h"

using orlisk::QtCallRunner;

class QtCallRunnerTest : public QObject {
  Q_OBJECT

 private slots:
  void callRunsOnAnotherThread();
  void runDuringARunIsRefusedAndItsCallNotRun();
  void exceptionFromTheCallIsThrownAgainAndTheNextRunWorks();
};

void QtCallRunnerTest::callRunsOnAnotherThread() {
  QtCallRunner runner;
  std::thread::id ranOn;
  QVERIFY(runner.Run([&] { ranOn = std::this_thread::get_id(); }));
  QVERIFY(ranOn != std::thread::id{});
  QVERIFY(ranOn != std::this_thread::get_id());
}

// An event served during the wait (a timer here) may try to run a call of its own: refused at
// once, while the first call goes on to its end.
void QtCallRunnerTest::runDuringARunIsRefusedAndItsCallNotRun() {
  QtCallRunner runner;
  std::atomic<bool> innerTried = false;
  bool innerAccepted = true;
  bool innerRan = false;
  QTimer::singleShot(0, [&] {
    innerAccepted = runner.Run([&] { innerRan = true; });
    innerTried = true;
  });
  QElapsedTimer clock;
  clock.start();
  bool outerRan = false;
  QVERIFY(runner.Run([&] {
    // Bounded: a runner that never serves the timer fails below rather than hanging.
    while (!innerTried && clock.elapsed() < 5000) {
      std::this_thread::yield();
    }
    outerRan = true;
  }));
  QVERIFY(innerTried);
  QVERIFY(!innerAccepted);
  QVERIFY(!innerRan);
  QVERIFY(outerRan);
  // Once the first has ended, the next call runs.
  bool nextRan = false;
  QVERIFY(runner.Run([&] { nextRan = true; }));
  QVERIFY(nextRan);
}

// The call's exception comes out of Run on the caller's thread; the input filter is gone and
// the runner takes the next call.
void QtCallRunnerTest::exceptionFromTheCallIsThrownAgainAndTheNextRunWorks() {
  QMainWindow window;
  auto* edit = new QLineEdit(&window);
  window.setCentralWidget(edit);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));

  QtCallRunner runner;
  QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                           (void)runner.Run([] { throw std::runtime_error("refused"); }));

  QTest::keyClicks(edit, "ok");
  QCOMPARE(edit->text(), QStringLiteral("ok"));
  bool ran = false;
  QVERIFY(runner.Run([&] { ran = true; }));
  QVERIFY(ran);
}

QTEST_MAIN(QtCallRunnerTest)
#include "QtCallRunnerTest.moc"
