// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The window's platform as the tests have it: a recording fake of each piece, all writing to
// one journal, and the settings in memory. The word processor records its calls over the real
// .doc reader. A fixture may put a piece of its own in place of one (Use), e.g. the real
// browser or a printer of a test's own.
//
//   test::RecordingAppPlatform platform{journal, messages};
//   auto window = AppWiring(platform.Platform(), gate).Window(link);

#include "app/AppWiring.h"
#include "import/DocWordApplication.h"
#include "support/Journal.h"
#include "support/RecordingPlatform.h"

namespace orlisk::test {

class RecordingAppPlatform {
 public:
  // The messages go to a sink of the caller's (the link shares it); everything to journal.
  RecordingAppPlatform(Journal& journal, RecordingMessageSink& sink)
      : messages(sink),
        pointer(journal),
        status(journal),
        printer(journal),
        fileDialog(journal),
        word(journal, reader),
        browser(journal),
        tray(journal) {}
  RecordingAppPlatform(const RecordingAppPlatform&) = delete;
  RecordingAppPlatform& operator=(const RecordingAppPlatform&) = delete;

  void Use(Printer& own) { printer_ = &own; }
  void Use(WordApplication& own) { word_ = &own; }
  void Use(Browser& own) { browser_ = &own; }

  // The pieces in use, for AppWiring.
  [[nodiscard]] AppPlatform Platform() {
    return AppPlatform{.messages = messages,
                       .pointer = pointer,
                       .status = status,
                       .settings = settings,
                       .printer = *printer_,
                       .fileDialog = fileDialog,
                       .word = *word_,
                       .browser = *browser_,
                       .tray = tray};
  }

  RecordingMessageSink& messages;
  RecordingPointer pointer;
  RecordingStatusLine status;
  MemorySettingsStore settings;
  RecordingPrinter printer;
  RecordingFileDialog fileDialog;
  DocWordApplication reader;
  RecordingWordApplication word;
  RecordingBrowser browser;
  RecordingTrayShell tray;

 private:
  Printer* printer_ = &printer;
  WordApplication* word_ = &word;
  Browser* browser_ = &browser;
};

}  // namespace orlisk::test
