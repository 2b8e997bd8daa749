// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The real main window over recording fakes and the organizer in process (LinkRig).

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <functional>
#include <memory>

#include "app/AppWiring.h"
#include "app/NewMemoFrm.h"
#include "app/OrliskMain.h"
#include "support/LinkRig.h"
#include "support/MemoryArchive.h"
#include "support/RecordingAppPlatform.h"
#include "support/RecordingPlatform.h"

namespace orlisk::test {

struct AppFixture {
  LinkRig rig;  // its journal and message sink are the window's too
  Journal& journal = rig.journal;
  RecordingMessageSink& messages = rig.messages;
  RecordingAppPlatform platform{journal, messages};
  RecordingPointer& pointer = platform.pointer;
  RecordingStatusLine& status = platform.status;
  MemorySettingsStore& settings = platform.settings;
  RecordingPrinter& printer = platform.printer;
  RecordingFileDialog& fileDialog = platform.fileDialog;
  RecordingWordApplication& word = platform.word;
  RecordingBrowser& browser = platform.browser;
  RecordingTrayShell& tray = platform.tray;
  std::function<void()> cutShort;  // what a close during work does to the work; a test sets it
  WorkGate gate{[this] {
    if (cutShort) {
      cutShort();
    }
  }};
  FixedPortDiagnosis& ports = rig.ports;  // why the serial client could not open a port
  MemoryArchiveService archive;           // every download lands here
  bool archiving = true;                  // false: the window is built without an archive
  std::unique_ptr<OrliskMain> window;

  explicit AppFixture(const char* comPort = " 1") {
    if (comPort != nullptr) {
      settings.Write("Orlisk", "Configuration", "ComPort", comPort);
    }
  }

  // Builds the window and runs its start-up; the journal then starts empty.
  OrliskMain& Start() {
    window = Wiring().Window(rig.link);
    window->Load();
    journal.Clear();
    return *window;
  }

  // The program's wiring over the recording platform; a test may print through a printer of its
  // own.
  AppWiring Wiring() { return Wiring(printer); }
  AppWiring Wiring(Printer& printing) {
    platform.Use(printing);
    return AppWiring(platform.Platform(), gate,
                     archiving ? static_cast<ArchiveService&>(archive) : NoArchive());
  }

  template <typename T>
  T* Find(const char* name) const {
    return window->findChild<T*>(QLatin1String(name));
  }
  void Click(const char* button) { Find<QPushButton>(button)->click(); }
  void SetTitle(const QString& text) { Find<QLineEdit>("Title")->setText(text); }
  void SetBody(const QString& text) { Find<QPlainTextEdit>("Memo")->setPlainText(text); }

  QStringList Entries() const {
    QStringList list;
    for (const std::string& e : journal.entries) {
      list << QString::fromStdString(e);
    }
    return list;
  }

  QStringList CategoryItems() const {
    QStringList items;
    auto* combo = Find<QComboBox>("CatCombo");
    for (int i = 0; i < combo->count(); ++i) {
      items << combo->itemText(i);
    }
    return items;
  }
};

inline QString BeginCall(int port) {
  return QStringLiteral("TOPS_BeginSession(%1, 1, 'TI PPP PS/LINK%2')")
      .arg(port)
      .arg(QString(38, QLatin1Char(' ')));
}

// What a command journals from its Begin on when the link session cannot be opened on port:
// the default pointer, the message (the detail beneath it, when there is one), the session's
// close, the default pointer again and an empty status line.
inline QStringList NoLinkOnPort(int port, const QString& detail = {}) {
  QString message = QStringLiteral("message: Could not open Avigo - Check connection!");
  if (!detail.isEmpty()) {
    message += QStringLiteral(" | ") + detail;
  }
  return {BeginCall(port),     "pointer: default", message,
          "TOPS_EndSession()", "pointer: default", "status: ''"};
}

// Checks that control name sits in panel (its parent) at twips, with caption (a label's or a
// button's text) and tooltip.
inline void CheckControlAtTwips(QWidget* panel, const QString& name, const QRect& twips,
                                const QString& caption, const QString& tooltip) {
  auto* control = panel->findChild<QWidget*>(name);
  QVERIFY2(control != nullptr, qPrintable(name));
  QCOMPARE(control->parentWidget(), panel);
  QCOMPARE(control->geometry(),
           QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15));
  QCOMPARE(control->toolTip(), tooltip);
  if (auto* label = qobject_cast<QLabel*>(control)) {
    QCOMPARE(label->text(), caption);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    QCOMPARE(button->text(), caption);
  }
}

}  // namespace orlisk::test
