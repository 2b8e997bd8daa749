// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include "app_base/WorkGate.h"
#include "archive/ArchiveService.h"
#include "platform/Browser.h"
#include "platform/FileDialog.h"
#include "platform/MessageSink.h"
#include "platform/Pointer.h"
#include "platform/Printer.h"
#include "platform/SettingsStore.h"
#include "platform/StatusLine.h"
#include "platform/TrayShell.h"
#include "platform/WordApplication.h"
#include "settings/Settings.h"

namespace orlisk {

// What every command and link session acts through: the gate in front of it; the pointer, the
// status line and a message when it fails.
struct CommandServices {
  MessageSink& messages;
  Pointer& pointer;
  StatusLine& status;
  WorkGate& gate;  // keeps events and commands out of organizer work
};

// The whole platform that the window's handlers act through, and the archive of downloaded
// memos; the window hands each panel the part it uses. The organizer link is handed to each
// panel apart, as the parts of ViveZir that the panel uses.
struct AppServices : CommandServices {
  SettingsStore& settings;
  Printer& printer;
  FileDialog& fileDialog;  // one dialog for the whole window
  WordApplication& word;
  Browser& browser;
  TrayShell& tray;
  ArchiveService& archive = NoArchive();  // where every download is archived
};

// Said once at start-up when the archive file cannot be used; the detail names it and why.
inline constexpr const char* ArchiveUnusableMessage =
    "The archive of memos cannot be used; Orlisk goes on without archiving.";

}  // namespace orlisk
