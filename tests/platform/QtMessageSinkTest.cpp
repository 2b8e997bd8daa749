// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The real message box: the program's text as it stands, the detail beneath it, over the window
// it belongs to.

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "platform/QtMessageSink.h"

// Drives the message sink through real modal boxes. A call that shows a box blocks until the box
// is closed, so each test first queues a zero-length timer; the box's own event loop fires it, and
// the callback records what it needs and clicks a button. Control then returns to the test, which
// compares the record.
class QtMessageSinkTest : public QObject {
  Q_OBJECT

 private slots:
  void textStaysAsItIsWithTheDetailBeneath_data();
  void textStaysAsItIsWithTheDetailBeneath();
  void markupIsShownAsPlainText();
  void aBoxBelongsToTheWindowItIsFor();
};

void QtMessageSinkTest::textStaysAsItIsWithTheDetailBeneath_data() {
  QTest::addColumn<QString>("detail");
  QTest::newRow("no detail") << QString();
  QTest::newRow("why the port failed") << "/dev/ttyS0 is in use by another program.";
}

void QtMessageSinkTest::textStaysAsItIsWithTheDetailBeneath() {
  QFETCH(QString, detail);
  struct Seen {
    QString title, text, informative;
    // Starts as an icon the test does not expect, so a box that was never read cannot pass the
    // check for NoIcon.
    QMessageBox::Icon icon = QMessageBox::Warning;
    int buttons = 0;
  } seen;
  // The box is modal: read it once it shows, then close it.
  QTimer::singleShot(0, [&seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      return;
    }
    // Everything is copied before the click, since the box need not outlive the call that showed
    // it.
    seen = {box->windowTitle(), box->text(), box->informativeText(), box->icon(),
            static_cast<int>(box->buttons().size())};
    box->button(QMessageBox::Ok)->click();
  });
  orlisk::QtMessageSink sink;
  sink.ShowMessage("Could not open Avigo - Check connection!", detail.toStdString());
  QCOMPARE(seen.title, QStringLiteral("Orlisk"));
  QCOMPARE(seen.text, QStringLiteral("Could not open Avigo - Check connection!"));
  QCOMPARE(seen.informative, detail);
  QCOMPARE(seen.icon, QMessageBox::NoIcon);
  QCOMPARE(seen.buttons, 1);
}

void QtMessageSinkTest::markupIsShownAsPlainText() {
  QStringList formats;
  QTimer::singleShot(0, [&formats] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      return;
    }
    // These are the object names Qt gives the box's two text labels. Both are looked up because
    // the text and the detail each have a format of their own.
    for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
      auto* label = box->findChild<QLabel*>(QLatin1String(name));
      // A label that is not found is recorded as "none", so the comparison fails with a readable
      // value instead of a null pointer being used.
      formats << (label == nullptr                       ? QStringLiteral("none")
                  : label->textFormat() == Qt::PlainText ? QStringLiteral("plain")
                                                         : QStringLiteral("markup"));
    }
    box->button(QMessageBox::Ok)->click();
  });
  orlisk::QtMessageSink sink;
  sink.ShowMessage("Error: <strong>page</strong>", "<a href='http://127.0.0.1/'>here</a>");
  QCOMPARE(formats, (QStringList{"plain", "plain"}));
}

void QtMessageSinkTest::aBoxBelongsToTheWindowItIsFor() {
  QWidget main;
  // The Qt::Window flag makes this a window of its own although it has a parent. Being declared
  // after its parent, it is destroyed first, so the parent never tries to delete an object on the
  // stack.
  QWidget other(&main, Qt::Window);
  orlisk::QtMessageSink sink;
  sink.Attach(&main);
  const std::unique_ptr<orlisk::MessageSink> others = sink.For(other);
  QList<const QWidget*> parents;
  // Serves one box only, so it has to be called again before each call that shows one.
  const auto closeNextBox = [&parents] {
    QTimer::singleShot(0, [&parents] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) {
        return;
      }
      parents << box->parentWidget();
      // Takes whichever button comes first, as the same closure ends both messages and questions.
      box->buttons().first()->click();
    });
  };
  closeNextBox();
  sink.ShowMessage("main");
  closeNextBox();
  others->ShowMessage("other");
  closeNextBox();
  (void)others->AskYesNo("other?");
  closeNextBox();
  (void)sink.AskYesNo("main?");
  // The calls alternate between the sinks, so the order shows that using one does not change the
  // other's parent.
  QCOMPARE(parents, (QList<const QWidget*>{&main, &other, &other, &main}));

  // Silenced with the sink that made it.
  sink.Silence();
  // No timer is queued here: a box that did appear would have nothing to close it.
  others->ShowMessage("not shown");
  QVERIFY(!others->AskYesNo("not asked?"));
}

QTEST_MAIN(QtMessageSinkTest)
#include "QtMessageSinkTest.moc"
