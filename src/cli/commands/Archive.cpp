// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// orlisk archive: the archive listed or searched, newest first.

#include "cli/Commands.h"

#include <ctime>
#include <string>

#include "archive/MemoArchive.h"
#include "cli/ArchiveAccess.h"
#include "cli/CliText.h"
#include "cli/Invocation.h"
#include "cli/JsonKeys.h"

namespace orlisk::cli {
namespace {

// A time as UTC, 2026-01-04T10:56:12Z; "unknown" when it is none the archive can hold.
std::string Iso8601(int64_t seconds) {
  if (!IsArchiveTime(seconds)) {
    return "unknown";
  }
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&time, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

int ArchiveList(Invocation& run) {
  int status = ExitDone;
  MemoArchive* archive = OpenArchive(run, status);
  if (archive == nullptr) {
    return status;
  }
  if (run.Args().Has("--check")) {
    if (!run.Args().operands.empty()) {
      return run.Fail(ErrorKind::Usage, "--check takes no QUERY");
    }
    // Every page read and each index cross-checked against its table: a while on a large
    // archive, which is why opening does not.
    const Status checked = archive->Check();
    if (!checked) {
      return run.Fail(checked.Kind(), ArchiveOf(run).Path().string(), checked.Reason());
    }
    run.Write(ArchiveOf(run).Path().string() + ": no damage found\n");
    return ExitDone;
  }
  ArchiveQuery query;
  for (const std::string& word : run.Args().operands) {
    query.query += (query.query.empty() ? "" : " ") + word;
  }
  query.order = ArchiveOrder::LastSeen;
  const bool json = run.Args().Has("--json");
  // One read of the archive, written out as it is read: a backup meanwhile changes nothing of
  // it, and what is held does not grow with the archive.
  constexpr std::size_t Chunk = 64 * 1024;
  std::string lines;
  JsonOut out;
  out.BeginArray();
  const Status walked = archive->Walk(query, json, [&](const ArchivedMemo& memo) {
    if (!json) {
      lines += std::to_string(memo.id) + "\t" + FieldFromOrganizer(memo.categoryName) + "\t" +
               FieldFromOrganizer(memo.title) + "\t" + Iso8601(memo.lastSeen) + "\t" +
               (memo.onOrganizer ? "on" : "gone") + "\n";
      if (lines.size() >= Chunk) {
        run.Write(lines);
        lines.clear();
      }
      return true;
    }
    // A time the archive cannot hold is shown as unknown, not as a date that never was.
    auto time = [&out](int64_t seconds) {
      IsArchiveTime(seconds) ? out.String(Iso8601(seconds)) : out.Null();
    };
    out.BeginObject();
    out.Key(json::ArchiveId);
    out.Number(memo.id);
    out.Key(json::RecordId);
    out.Number(memo.recordId);
    out.Key(json::Category);
    out.Number(memo.category);
    out.Key(json::CategoryName);
    out.String(Utf8FromOrganizer(memo.categoryName));
    out.Key(json::Title);
    out.String(Utf8FromOrganizer(memo.title));
    out.Key(json::Body);
    out.String(Utf8FromOrganizer(memo.body));
    out.Key(json::FirstSeen);
    time(memo.firstSeen);
    out.Key(json::LastSeen);
    time(memo.lastSeen);
    out.Key(json::OnOrganizer);
    out.Bool(memo.onOrganizer);
    out.Key(json::GoneSince);
    if (memo.goneSince) {
      time(*memo.goneSince);
    } else {
      out.Null();
    }
    out.EndObject();
    if (out.Text().size() >= Chunk) {
      run.Write(out.Take());
    }
    return true;
  });
  if (!walked) {
    run.Write(lines);
    // Its kind says whose it is: a search past its bounds is the user's (Usage), a file that
    // cannot be read the archive's.
    return run.Fail(walked.Kind(), "the search", walked.Reason());
  }
  out.EndArray();
  run.Write(json ? out.Take() + "\n" : lines);
  return ExitDone;
}

}  // namespace

const Subcommand& ArchiveCommand() {
  static const Subcommand command = {
      "archive",
      "[--json] [QUERY] | --check",
      "list or search the archive\n"
      "One line each, newest first: archive ID, category name, title, last seen (UTC), on or\n"
      "gone. QUERY: words of title or text (accents ignored), word* a prefix, \"a phrase\".",
      {{"--json", "",
        "one JSON array of {archiveId, recordId, category, categoryName, title, body, "
        "firstSeen, lastSeen, onOrganizer, goneSince}"},
       {"--check", "",
        "read the whole archive file and check it (every page, each index against its table) "
        "instead of listing; exit status 5 when it is damaged"}},
      ArchiveList,
      Reach::ArchiveOnly};
  return command;
}

}  // namespace orlisk::cli
