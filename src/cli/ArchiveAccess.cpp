// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include <filesystem>
#include <memory>
#include <string>

#include "cli/ArchiveAccess.h"

namespace orlisk::cli {
namespace {

namespace fs = std::filesystem;

// The archive file: $XDG_DATA_HOME/Orlisk/archive.sqlite, else under ~/.local/share.
fs::path ArchivePath(Invocation& run) {
  const auto env = [&run](const char* name) {
    return run.Term().environment ? run.Term().environment(name) : std::string();
  };
  const std::string data = env("XDG_DATA_HOME");
  const fs::path base =
      !data.empty() && data[0] == '/'
          ? fs::path(data)
          : fs::path(env("HOME").empty() ? "." : env("HOME")) / ".local" / "share";
  return base / "Orlisk" / "archive.sqlite";
}

}  // namespace

// The archive of this run, opened at the first ask.
FileArchiveService& ArchiveOf(Invocation& run) {
  static std::unique_ptr<FileArchiveService> service;
  if (!service || service->Path() != ArchivePath(run)) {
    service = std::make_unique<FileArchiveService>(ArchivePath(run));
  }
  return *service;
}

// The archive, or nullptr with the reason reported.
MemoArchive* OpenArchive(Invocation& run, int& status) {
  FileArchiveService& service = ArchiveOf(run);
  MemoArchive* archive = service.Archive();
  if (archive == nullptr) {
    status = run.Fail(ExitArchive, "the archive", service.Problem());
  }
  return archive;
}

// What a download read goes into the archive; one that cannot be used is said, and the
// download's own work goes on.
std::optional<ArchiveSummary> ArchiveRead(Invocation& run, ViveZir& link) {
  FileArchiveService& service = ArchiveOf(run);
  if (service.Archive() == nullptr) {
    run.Note("not archived: " + service.Problem());
    return std::nullopt;
  }
  Result<ArchiveSummary> summary = ArchiveLastDownload(service, link.memoList);
  if (!summary) {
    run.Note("not archived: " + summary.Reason());
    return std::nullopt;
  }
  return summary.Value();
}

}  // namespace orlisk::cli
