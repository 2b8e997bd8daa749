// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "app/SyncWithFolder.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <vector>

#include "app_base/LinkSession.h"
#include "settings/Settings.h"
#include "sync/ConflictStamp.h"

namespace orlisk {
namespace {

constexpr const char* SyncingStatus = " Syncing with the folder";
constexpr const char* SyncedMessage = "Synced with the folder.";
constexpr const char* NothingToSyncMessage = "Nothing to sync.";
constexpr const char* NothingSyncedMessage = "Nothing was synced.";
constexpr const char* StoppedMessage = "The sync stopped before it was done.";

std::string Question(const std::string& folder) {
  return "Sync with the folder " + folder + "? Choose No to pick another folder.";
}

std::string ConflictsMessage(std::size_t conflicts) {
  if (conflicts == 1) {
    return "Synced with the folder; 1 memo is left as a conflict: its file kept its text, the "
           "organizer's is beside it.";
  }
  return "Synced with the folder; " + std::to_string(conflicts) +
         " memos are left as conflicts: each file kept its text, the organizer's is beside it.";
}

// The lines of text, the first ShownSyncLines of them and then how many more there are, after
// first (when there is one), one a line: a message box grows with its detail.
std::string Detail(const std::string& first, std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    if (end > at) {
      lines.push_back(text.substr(at, end - at));
    }
    at = end + 1;
  }
  std::string detail = first;
  const auto add = [&detail](std::string_view line) {
    detail.append(detail.empty() ? "" : "\n").append(line);
  };
  for (std::size_t i = 0; i < lines.size() && i < ShownSyncLines; ++i) {
    add(lines[i]);
  }
  if (lines.size() > ShownSyncLines) {
    add("... and " + std::to_string(lines.size() - ShownSyncLines) + " more");
  }
  return detail;
}

}  // namespace

void SyncWithFolder::Run() {
  MemoArchive* archive = services_.archive.Archive();
  if (archive == nullptr) {
    services_.messages.ShowMessage(ArchiveUnusableMessage, services_.archive.Problem());
    return;
  }
  const std::string folder = Folder();
  if (folder.empty()) {
    return;
  }
  services_.status.SetText(SyncingStatus);
  services_.pointer.SetBusy();
  bool opened = false;
  sync::SyncReport report;
  InLinkSession(services_, link_.sessions, state_.PortNumber, [&] {
    opened = true;
    sync::SyncRequest request;
    request.folder = std::filesystem::path(folder);
    request.password = credentials_.Password();
    request.now = services_.archive.Now();
    request.stamp = sync::ConflictStamp(request.now);
    report = sync::FolderSync(link_, *archive, services_.archive.SyncLockPath()).Run(request);
  });
  if (opened) {
    ShowReport(report);
  }
}

std::string SyncWithFolder::Folder() {
  const Setting setting = SyncFolderSetting();
  const std::string remembered = setting.Read(services_.settings);
  if (!remembered.empty() && services_.messages.AskYesNo(Question(remembered))) {
    return remembered;
  }
  services_.fileDialog.ShowFolder();
  const std::string chosen = services_.fileDialog.FileName();
  if (!chosen.empty()) {
    setting.Write(services_.settings, chosen);
  }
  return chosen;
}

void SyncWithFolder::ShowReport(const sync::SyncReport& report) {
  const std::string summary = sync::SummaryOf(report);
  const Status& outcome = report.outcome;
  if (outcome.Ok()) {
    const std::string said = report.conflicts > 0  ? ConflictsMessage(report.conflicts)
                             : report.done.empty() ? NothingToSyncMessage
                                                   : SyncedMessage;
    services_.messages.ShowMessage(said, Detail({}, summary));
    return;
  }
  // A guard, a folder that is not the one synced before, or one that cannot be used, the
  // archive, the organizer: the reason says which, above what was done before.
  const char* said = report.done.empty() ? NothingSyncedMessage : StoppedMessage;
  if (!outcome.Reason().empty()) {
    services_.messages.ShowMessage(said, Detail(outcome.Reason(), summary));
  } else if (!report.done.empty()) {
    // The organizer's own message has said why; what was done before it is said here.
    services_.messages.ShowMessage(said, Detail({}, summary));
  }
}

}  // namespace orlisk
