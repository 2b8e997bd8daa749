// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The real folder chooser: a folder that is there, or a new one's name typed, which it makes.

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "platform/QtFileDialog.h"

class QtFileDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void theFolderChooserTakesANewFolderAndMakesIt_data();
  void theFolderChooserTakesANewFolderAndMakesIt();
};

void QtFileDialogTest::theFolderChooserTakesANewFolderAndMakesIt_data() {
  QTest::addColumn<QString>("typed");   // into the name field, in the folder it opens on
  QTest::addColumn<bool>("choosable");  // the choice can be taken
  QTest::newRow("a folder that is there") << "Old memos" << true;
  QTest::newRow("a new folder") << "New memos" << true;
  QTest::newRow("in a folder not there") << "No such/New memos" << false;
  QTest::newRow("a file") << "notes.txt" << false;
}

void QtFileDialogTest::theFolderChooserTakesANewFolderAndMakesIt() {
  QFETCH(QString, typed);
  QFETCH(bool, choosable);
  QTemporaryDir root;
  QVERIFY(QDir(root.path()).mkdir(QStringLiteral("Old memos")));
  QFile file(root.filePath(QStringLiteral("notes.txt")));
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.close();
  const QString chosen = root.filePath(typed);
  const bool wasThere = QFileInfo::exists(chosen);

  bool seen = false;
  bool enabled = false;
  // The chooser is modal: type the name once it shows, then take the choice (or cancel).
  QTimer::singleShot(0, [&] {
    auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (chooser == nullptr) {
      return;
    }
    seen = true;
    chooser->setDirectory(root.path());
    auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QPushButton* choose = chooser->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                              ->button(QDialogButtonBox::Open);
    QTest::keyClicks(name, typed);
    enabled = choose->isEnabled();
    if (enabled) {
      choose->click();
    } else {
      chooser->reject();
    }
  });
  orlisk::QtFileDialog dialog;
  dialog.ShowFolder();
  QVERIFY(seen);
  QCOMPARE(enabled, choosable);
  QCOMPARE(QString::fromStdString(dialog.FileName()), choosable ? chosen : QString());
  QCOMPARE(QFileInfo(chosen).isDir(), choosable);
  QCOMPARE(QFileInfo::exists(chosen), wasThere || choosable);
}

QTEST_MAIN(QtFileDialogTest)
#include "QtFileDialogTest.moc"
