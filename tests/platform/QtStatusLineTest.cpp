// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The real status bar: the program's text stays until the program changes it, whatever the
// menus show in passing, with the progress bar at its right end.

#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QtTest>

#include "platform/QtProgress.h"
#include "platform/QtStatusLine.h"

namespace {

// What the bar shows: a passing message over its left part, and the texts of its widgets.
QStringList Shown(QStatusBar* bar) {
  QStringList shown;
  if (!bar->currentMessage().isEmpty()) {
    shown << bar->currentMessage();
  }
  for (const QLabel* label : bar->findChildren<QLabel*>()) {
    if (label->isVisible()) {
      shown << label->text();
    }
  }
  return shown;
}

struct Window {
  Window() {
    bar->setSizeGripEnabled(false);  // as the program has it
    window.setStatusBar(bar);
    menu = window.menuBar()->addMenu(QStringLiteral("Notivex"));
    action = menu->addAction(QStringLiteral("List"));
    status.Attach(bar);
    progress.Attach(bar);
    window.resize(344, 260);
    window.show();
  }
  QMainWindow window;
  QStatusBar* bar = new QStatusBar(&window);
  QMenu* menu = nullptr;
  QAction* action = nullptr;
  orlisk::QtStatusLine status;
  orlisk::QtProgress progress;
};

}  // namespace

class QtStatusLineTest : public QObject {
  Q_OBJECT

 private slots:
  void textStaysWhileMenusPass_data();
  void textStaysWhileMenusPass();
  void progressBarSitsAtTheRightEnd();
  void clippedTextCanBeReadWhole();
};

void QtStatusLineTest::textStaysWhileMenusPass_data() {
  QTest::addColumn<int>("passing");  // 0: an empty tip, 1: a tip, 2: the mouse over the menus
  QTest::newRow("empty status tip, as a menu without tips sends") << 0;
  QTest::newRow("a status tip") << 1;
  QTest::newRow("mouse across the menu bar and an open menu") << 2;
}

void QtStatusLineTest::textStaysWhileMenusPass() {
  QFETCH(int, passing);
  Window w;
  QVERIFY(QTest::qWaitForWindowExposed(&w.window));
  w.status.SetText(" Refreshing list");
  QCOMPARE(Shown(w.bar), QStringList{" Refreshing list"});
  if (passing < 2) {
    QStatusTipEvent tip(passing == 0 ? QString() : QStringLiteral("Lists the memos"));
    QCoreApplication::sendEvent(&w.window, &tip);
  } else {
    QMenuBar* menuBar = w.window.menuBar();
    const QPoint over = menuBar->actionGeometry(w.menu->menuAction()).center();
    QTest::mouseMove(menuBar, over);
    QTest::mouseClick(menuBar, Qt::LeftButton, {}, over);
    QVERIFY(QTest::qWaitForWindowExposed(w.menu));
    QTest::mouseMove(w.menu, w.menu->actionGeometry(w.action).center());
    QTRY_COMPARE(w.menu->activeAction(), w.action);
    w.menu->close();
    QTest::mouseMove(&w.window, w.window.rect().center());
  }
  QVERIFY2(Shown(w.bar).contains(QStringLiteral(" Refreshing list")),
           qPrintable(Shown(w.bar).join('|')));
  w.status.SetText("");
  QVERIFY(!Shown(w.bar).contains(QStringLiteral(" Refreshing list")));
}

void QtStatusLineTest::progressBarSitsAtTheRightEnd() {
  Window w;
  QVERIFY(QTest::qWaitForWindowExposed(&w.window));
  w.status.SetText(" Refreshing list");
  w.progress.Start(5);
  auto* bar = w.bar->findChild<QProgressBar*>(QStringLiteral("ProgressBar"));
  QVERIFY(bar != nullptr);
  QTRY_VERIFY(bar->isVisible());
  for (const QLabel* label : w.bar->findChildren<QLabel*>()) {
    QVERIFY(label->geometry().right() < bar->geometry().left());
  }
  QVERIFY2(w.bar->width() - bar->geometry().right() < 8,
           qPrintable(QStringLiteral("%1 %2").arg(w.bar->width()).arg(bar->geometry().right())));
}

// The composer's warning with what each character becomes does not fit the window's width.
void QtStatusLineTest::clippedTextCanBeReadWhole() {
  Window w;
  QVERIFY(QTest::qWaitForWindowExposed(&w.window));
  const QString line = QString::fromUtf8(
      " Memo will be split; 4 characters will change: \u0429 \u0443 \u043a (\u0429\u2192SHCH "
      "\u0443\u2192u \u043a\u2192k)");
  w.status.SetText(line.toStdString());
  auto* label = w.bar->findChild<QLabel*>(QStringLiteral("StatusText"));
  QVERIFY(label != nullptr);
  QVERIFY(label->fontMetrics().horizontalAdvance(line) > label->contentsRect().width());
  QCOMPARE(label->toolTip(), line);
  w.status.SetText("");
  QCOMPARE(label->toolTip(), QString());
}

QTEST_MAIN(QtStatusLineTest)
#include "QtStatusLineTest.moc"
