// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <cstddef>
#include <string>

#include "app_base/AppServices.h"
#include "app_base/WindowState.h"
#include "link/Credentials.h"
#include "link/ViveZir.h"
#include "sync/FolderSync.h"

namespace orlisk {

// What the sync with a folder acts through besides its commands: the archive that keeps the
// sync's state, the folder chooser, and the setting that remembers the folder.
struct FolderSyncServices : CommandServices {
  ArchiveService& archive;
  FileDialog& fileDialog;
  SettingsStore& settings;
};

// Shown after a sync: at most this many of its lines, then how many more there are.
inline constexpr std::size_t ShownSyncLines = 20;

// The menu's "Sync with folder...": the organizer's memos and a folder of text files made one
// set of memos, as `orlisk sync` does. The folder is the one last synced with, once the user
// says Yes to it, or else the one the folder chooser gives (remembered from then on). Talks to
// the organizer as the panels do: through the gate, under the busy pointer and a status text,
// with the organizer's own messages; then says in one message how it went and what was done.
class SyncWithFolder {
 public:
  // The sync's downloads give the password that credentials hold then.
  SyncWithFolder(FolderSyncServices services, ViveZir& link, const WindowState& state,
                 const Credentials& credentials)
      : services_(services), link_(link), state_(state), credentials_(credentials) {}

  // Handler.
  void Run();

 private:
  // The folder to sync with, the user asked; empty when the chooser was cancelled.
  [[nodiscard]] std::string Folder();
  void ShowReport(const sync::SyncReport& report);

  FolderSyncServices services_;
  ViveZir& link_;             // the sync reads and writes the organizer's memos through all of it
  const WindowState& state_;  // read only: the port of the session
  const Credentials& credentials_;
};

}  // namespace orlisk
