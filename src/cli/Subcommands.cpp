// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The subcommands: the table, and one function each. Adding one is an entry here and its
// function; options, sessions, the password and exit statuses come from Invocation.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <set>

#include "archive/ArchiveFolder.h"
#include "archive/ArchiveService.h"
#include "archive/MemoRestore.h"
#include "base/Cp1252.h"
#include "cli/CliText.h"
#include "cli/Invocation.h"
#include "import/DocWordApplication.h"
#include "import/TextFile.h"
#include "import/WordName.h"
#include "link/MemoUpload.h"
#include "link/Records.h"

namespace orlisk::cli {
namespace {

namespace fs = std::filesystem;

// Standard input is read whole into a private file for the text reader; more than the reader
// takes of a file is refused as it would be, before it is all held.
constexpr std::size_t InputLimit = TextFileByteLimit;

int Send(Invocation& run);
int List(Invocation& run);
int Get(Invocation& run);
int Delete(Invocation& run);
int Categories(Invocation& run);
int Backup(Invocation& run);
int ArchiveList(Invocation& run);
int Export(Invocation& run);
int Import(Invocation& run);
int Restore(Invocation& run);

// ---- reading what send sends

struct Body {
  std::u16string text;
  std::string fileName;  // without its folder; empty for standard input
  std::string note;      // what the text reader had to guess (DecodedText::note)
};

// Standard input as the text reader reads a file: copied into a file only this user can read,
// which is gone again before the function returns.
std::optional<DecodedText> ReadInput(Invocation& run, std::string& why) {
  std::error_code noFolder;
  const fs::path folder = fs::temp_directory_path(noFolder);
  if (noFolder) {
    why = "no temporary file for it: " + noFolder.message();
    return std::nullopt;
  }
  std::string path = (folder / "orlisk-input-XXXXXX").string();
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) {
    why = std::string("no temporary file for it: ") + std::strerror(errno);
    return std::nullopt;
  }
  ::unlink(path.c_str());
  std::size_t total = 0;
  bool ok = true;
  char buffer[65536];
  for (std::size_t got; ok && (got = std::fread(buffer, 1, sizeof buffer, run.Term().in)) > 0;) {
    total += got;
    if (total > InputLimit) {
      why = TextFileTooLongReason;
      ok = false;
      break;
    }
    for (std::size_t done = 0; done < got;) {
      const ssize_t written = ::write(fd, buffer + done, got - done);
      if (written <= 0) {
        why = std::strerror(errno);
        ok = false;
        break;
      }
      done += static_cast<std::size_t>(written);
    }
  }
  if (ok && std::ferror(run.Term().in) != 0) {
    why = "it could not be read";
    ok = false;
  }
  std::optional<DecodedText> text;
  if (ok) {
    // The file is unlinked; its descriptor still names it.
    Result<DecodedText> read = ReadTextFile("/proc/self/fd/" + std::to_string(fd));
    if (read) {
      text = std::move(read).Value();
    } else {
      why = read.Reason().empty() ? "it could not be read" : read.Reason();
    }
  }
  ::close(fd);
  return text;
}

std::string Reason(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error) {
    return error.message();
  }
  if (fs::is_directory(status)) {
    return "it is a folder";
  }
  if (!fs::is_regular_file(status)) {
    return "it is no regular file";
  }
  return "it could not be read";
}

// The body, or nullopt with the failure reported and its status in failed.
std::optional<Body> ReadBody(Invocation& run, const std::string& file, int& failed) {
  Body body;
  if (file.empty() || file == "-") {
    std::string why;
    std::optional<DecodedText> text = ReadInput(run, why);
    if (!text) {
      failed = run.Fail(why == TextFileTooLongReason ? ExitNotStorable : ExitUsage,
                        "standard input", why);
      return std::nullopt;
    }
    body.text = std::move(text->text);
    body.note = std::move(text->note);
    return body;
  }
  body.fileName = fs::path(file).filename().string();
  if (IsWordDocumentName(file)) {
    DocWordApplication word;
    Status opened = word.Start();
    if (opened) {
      opened = word.Open(file);
    }
    Result<std::u16string> text = opened ? word.MainText() : Result<std::u16string>(opened.Error());
    (void)word.Close();
    (void)word.Quit();
    word.Release();
    if (!text) {
      failed = run.Fail(ExitUsage, file, text.Reason().empty() ? Reason(file) : text.Reason());
      return std::nullopt;
    }
    body.text = WithLineFeeds(text.Value());
    return body;
  }
  Result<DecodedText> text = ReadTextFile(file);
  if (!text) {
    // A reason says the text is longer than the organizer can ever hold.
    failed = run.Fail(text.Reason().empty() ? ExitUsage : ExitNotStorable, file,
                      text.Reason().empty() ? Reason(file) : text.Reason());
    return std::nullopt;
  }
  body.text = std::move(text.Value().text);
  body.note = std::move(text.Value().note);
  return body;
}

// The body's first line, without the blanks around it.
std::u16string FirstLine(std::u16string_view body) {
  std::u16string_view line = body.substr(0, body.find_first_of(u"\r\n"));
  const std::size_t start = line.find_first_not_of(u" \t");
  if (start == std::u16string_view::npos) {
    return {};
  }
  line = line.substr(start);
  return std::u16string(line.substr(0, line.find_last_not_of(u" \t") + 1));
}

// ---- the organizer's categories

std::optional<int16_t> CategoryNumber(std::string_view text) {
  if (text.size() == 1 && text[0] >= '0' && text[0] < '0' + static_cast<int>(CategoryCount)) {
    return static_cast<int16_t>(text[0] - '0');
  }
  return std::nullopt;
}

// Loads the category table, unlocking the organizer when it has to. Returns ExitDone or the
// status of the refusal it reported.
int LoadCategories(Invocation& run, ViveZir& link) {
  for (;;) {
    if (link.categories.LoadCategoryTable()) {
      return ExitDone;
    }
    (void)link.sessions.ReadDeviceResponse();
    if (!run.UnlockAfterLock(link)) {
      return run.Refused(link, "the categories were not read");
    }
  }
}

std::string CategoryList(const ViveZir& link) {
  std::string names;
  for (std::size_t n = 0; n < CategoryCount; ++n) {
    names +=
        (n ? ", " : "") + Utf8FromOrganizer(link.categories.CategoryName(static_cast<uint8_t>(n)));
  }
  return names;
}

// ---- record IDs on the command line

std::optional<int32_t> RecordId(std::string_view text) {
  int32_t id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (error != std::errc() || end != text.data() + text.size() || id < 0) {
    return std::nullopt;
  }
  return id;
}

// Downloads the tag list, unlocking when it has to; ExitDone or the status reported.
int RefreshTags(Invocation& run, ViveZir& link) {
  if (link.memoList.RefreshTagList(run.Password()) >= 0) {
    return ExitDone;
  }
  return run.Refused(link, "the memo list was not read");
}

// The code the organizer refused the last call with, read without showing its message;
// nullopt when the call was lost on the line. Only right after the call that failed.
std::optional<int32_t> RefusalCode(const ViveZir& link) {
  int32_t reserved = 0;
  int32_t response = 0;
  if (CallLibrary(link.core.library.TOPS_GetUnexpectedResponse, &reserved, &response) != 1) {
    return std::nullopt;
  }
  return response;
}

// How much of what it holds a cut list shows: "the organizer lists only 256 of its 262
// entries (224 memos listed, up to 6 more not)". Deleted records keep their entries.
std::string CutListText(const MemoListCache& list) {
  const TagTable& tags = list.Tags();
  int listed = 0;
  for (std::size_t k = 0; k < static_cast<std::size_t>(tags.count); ++k) {
    listed += tags.At(k).state != DeletedState ? 1 : 0;
  }
  return "the organizer lists only part of what it holds: " + std::to_string(tags.count) +
         " of its " + std::to_string(list.TagsHeld()) + " entries (" + std::to_string(listed) +
         " memos listed, up to " + std::to_string(list.TagsHeld() - tags.count) + " more not)";
}

// The memos of the last download whose read failed, if any: how the walk ended.
std::optional<std::string> WalkCutShort(const ViveZir& link) {
  const MemoCache& cache = link.memoList.Cache();
  const auto read = std::count_if(cache.entries.begin(), cache.entries.end(),
                                  [](const MemoCacheEntry& entry) { return entry.read; });
  if (static_cast<std::size_t>(read) == cache.entries.size()) {
    return std::nullopt;
  }
  return std::to_string(read) + " of " + std::to_string(cache.count) + " memos";
}

// A download whose walk a failed read ended: one line on why, and its status. Only right
// after the download, while the organizer's code is still kept.
int WalkFailure(Invocation& run, const ViveZir& link, const std::string& got) {
  const std::optional<int32_t> response = RefusalCode(link);
  if (!response) {
    return run.Fail(ExitUnreachable, "the organizer stopped answering after " + got);
  }
  return run.RefusedWith(response, "the organizer gave " + got);
}

constexpr const char* NamesNotRead =
    "the organizer's category names were not read: categories are given by their numbers";

// The category as a line shows it: its name, or its number when the names were not read.
std::string CategoryField(const ViveZir& link, const MemoCacheEntry& entry) {
  return link.memoList.CategoriesRead() ? FieldFromOrganizer(entry.categoryName)
                                        : std::to_string(entry.category);
}

// ---- the archive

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

// ---- the subcommands

// A send that a signal stopped between parts: which parts are on the organizer, so that the
// user can finish or remove them, and 128 + the signal.
int Stopped(Invocation& run, const MemoUpload& upload) {
  const int signal = SignalStop::Signal();
  const std::size_t stored = upload.StoredParts().size();
  std::string text = std::string("stopped by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM");
  if (stored == 0) {
    text += " before the first part: nothing was sent";
  } else {
    std::string ids;
    for (const StoredPart& part : upload.StoredParts()) {
      ids += " " + std::to_string(part.recordId);
    }
    text += " after " + std::to_string(stored) + " of " + std::to_string(upload.PartCount()) +
            " parts: the rest was not sent (orlisk delete" + ids + " removes the stored ones)";
  }
  run.Note(text);
  return ExitSignalBase + signal;
}

int Send(Invocation& run) {
  const Arguments& args = run.Args();
  if (args.operands.size() > 1) {
    return run.Fail(ExitUsage, "one FILE at most (see orlisk send --help)");
  }
  const std::string file = args.operands.empty() ? std::string() : args.operands[0];
  if ((file.empty() || file == "-") && run.PasswordFromInput()) {
    return run.Fail(ExitUsage, "standard input cannot bring both the password and the body");
  }
  const std::string* categoryArg = args.Value("--category");
  std::optional<int16_t> category = categoryArg ? CategoryNumber(*categoryArg) : int16_t{0};
  if (categoryArg && categoryArg->empty()) {
    return run.Fail(ExitUsage, "--category", "the category is empty");
  }

  std::optional<Body> body;
  int unread = ExitUsage;
  try {
    body = ReadBody(run, file, unread);
  } catch (const std::bad_alloc&) {
    // A text too large for the memory left: as a file that cannot be read.
    return run.Fail(ExitUsage, file.empty() ? "standard input" : file,
                    "it is too large for the memory left");
  }
  if (!body) {
    return unread;
  }
  if (!body->note.empty()) {
    run.Note((file.empty() || file == "-" ? std::string("standard input") : file) +
             " was read as Windows-1252: " + body->note);
  }
  std::u16string title;
  if (const std::string* given = args.Value("--title")) {
    title = FromUtf8(*given);
  } else if (!body->fileName.empty()) {
    title = FromUtf8(body->fileName);
  } else {
    title = FirstLine(body->text);
  }
  // The composer's rule: no memo without a title and a body.
  if (body->text.empty()) {
    return run.Fail(ExitUsage, "the memo has no body");
  }
  if (title.empty()) {
    return run.Fail(ExitUsage, "the memo has no title: give one with --title");
  }
  // A memo the organizer could never list whole is refused before the link is opened.
  if (const MemoParts parts = CountMemoParts(std::u16string_view(body->text));
      parts.count > MemoPartLimit) {
    return run.Fail(ExitNotStorable,
                    "the memo is too long for the organizer: its " + std::to_string(parts.bytes) +
                        " characters make " + std::to_string(parts.count) +
                        " parts, and it lists at most " + std::to_string(MemoPartLimit) +
                        " memos; nothing was sent");
  }
  // A signal lets the part at hand finish and the session close; the parts stored are said.
  const SignalStop signals;
  return run.InSession([&](ViveZir& link) {
    if (!category) {
      if (const int status = LoadCategories(run, link); status != ExitDone) {
        return status;
      }
      const std::u16string wanted = FromUtf8(*categoryArg);
      for (std::size_t n = 0; n < CategoryCount && !category; ++n) {
        if (SameIgnoringCase(DecodeCp1252(link.categories.CategoryName(static_cast<uint8_t>(n))),
                             wanted)) {
          category = static_cast<int16_t>(n);
        }
      }
      if (!category) {
        return run.Fail(ExitUsage, "--category",
                        "the organizer has no category '" + *categoryArg +
                            "' (it has: " + CategoryList(link) + ")");
      }
    }
    int16_t result = 0;
    link.upload.StopWhenSet(SignalStop::Flag());
    do {
      // The link makes organizer text of it: what Windows-1252 lacks is transliterated.
      result = link.upload.SendMemo(std::u16string_view(title), std::u16string_view(body->text),
                                    *category);
      // A lock refuses every part; nothing was stored that a second try could store twice.
    } while (result == ResultLocked && link.upload.StoredParts().empty() &&
             run.UnlockAfterLock(link));
    for (const StoredPart& part : link.upload.StoredParts()) {
      run.Write(std::to_string(part.recordId) + "\t" + std::to_string(*category) + "\t" +
                FieldFromOrganizer(part.title) + "\n");
    }
    if (const std::size_t changed = link.upload.ChangedCharacters(); changed > 0) {
      // Nothing is replaced without the user seeing it; on standard error, so the stored
      // parts stay the only data.
      run.Note(std::to_string(changed) +
               (changed == 1 ? " character was changed" : " characters were changed") +
               " for the organizer's character set");
    }
    const std::size_t stored = link.upload.StoredParts().size();
    if (stored == link.upload.PartCount()) {
      return ExitDone;
    }
    if (result == ResultStopped) {
      return Stopped(run, link.upload);
    }
    return run.Refused(link, std::to_string(link.upload.PartCount() - stored) + " of " +
                                 std::to_string(link.upload.PartCount()) +
                                 " parts were not stored");
  });
}

// The memos of the last download in the order of the tag list: record ID and entry.
template <typename Each>
void ForEachMemo(const ViveZir& link, Each each) {
  for (const MemoCacheEntry& entry : link.memoList.Cache().entries) {
    each(entry.recordId, entry);
  }
}

std::string_view TitleOf(const MemoCacheEntry& entry) {
  const auto length = std::min<std::size_t>(static_cast<uint16_t>(GetLE16(entry.titleLength, 0)),
                                            entry.title.size());
  return {reinterpret_cast<const char*>(entry.title.data()), length};
}

std::string_view BodyOf(const MemoCacheEntry& entry) {
  const auto length =
      std::min<std::size_t>(static_cast<uint16_t>(GetLE16(entry.bodyLength, 0)), entry.body.size());
  return {reinterpret_cast<const char*>(entry.body.data()), length};
}

int List(Invocation& run) {
  if (!run.Args().operands.empty()) {
    return run.Fail(ExitUsage, "no operands are taken (see orlisk list --help)");
  }
  const bool json = run.Args().Has("--json");
  return run.InSession([&](ViveZir& link) {
    if (link.memoList.RefreshMemoList(run.Password()) < 0) {
      return run.Refused(link, "the memo list was not read");
    }
    if (const std::optional<std::string> got = WalkCutShort(link)) {
      const int status = WalkFailure(run, link, *got);
      if (link.memoList.CategoriesRead()) {
        ArchiveRead(run, link);
      }
      return status;
    }
    if (link.memoList.CategoriesRead()) {
      ArchiveRead(run, link);
    }
    // What a cut list names is printed, and the status says it is not the whole organizer.
    const auto ended = [&run, &link] {
      if (link.memoList.TagListCut()) {
        return run.Fail(ExitPartial, CutListText(link.memoList));
      }
      return link.memoList.CategoriesRead() ? ExitDone : run.Fail(ExitUnreachable, NamesNotRead);
    };
    if (!json) {
      std::string lines;
      ForEachMemo(link, [&](int32_t id, const MemoCacheEntry& entry) {
        lines += std::to_string(id) + "\t" + CategoryField(link, entry) + "\t" +
                 FieldFromOrganizer(TitleOf(entry)) + "\t" + std::to_string(BodyOf(entry).size()) +
                 "\n";
      });
      run.Write(lines);
      return ended();
    }
    JsonWriter out;
    out.BeginArray();
    ForEachMemo(link, [&](int32_t id, const MemoCacheEntry& entry) {
      out.BeginObject();
      out.Key("id");
      out.Number(id);
      out.Key("category");
      out.Number(entry.category);
      if (link.memoList.CategoriesRead()) {
        out.Key("categoryName");
        out.String(Utf8FromOrganizer(entry.categoryName));
      }
      out.Key("title");
      out.String(Utf8FromOrganizer(TitleOf(entry)));
      out.Key("body");
      out.String(Utf8FromOrganizer(BodyOf(entry)));
      out.Key("length");
      out.Number(static_cast<int64_t>(BodyOf(entry).size()));
      out.EndObject();
    });
    out.EndArray();
    run.Write(out.Text() + "\n");
    return ended();
  });
}

int Get(Invocation& run) {
  const Arguments& args = run.Args();
  if (args.operands.size() != 1) {
    return run.Fail(ExitUsage, "one record ID is taken (see orlisk get --help)");
  }
  const std::optional<int32_t> id = RecordId(args.operands[0]);
  if (!id) {
    return run.Fail(ExitUsage, "'" + args.operands[0] + "' is no record ID");
  }
  return run.InSession([&](ViveZir& link) {
    if (const int status = RefreshTags(run, link); status != ExitDone) {
      return status;
    }
    if (!link.memoList.FindTag(*id)) {
      if (link.memoList.TagListCut()) {
        return run.Fail(ExitPartial, "memo " + std::to_string(*id) +
                                         " is not in the list: " + CutListText(link.memoList));
      }
      return run.Fail(ExitNotFound, "no memo " + std::to_string(*id) + " on the organizer");
    }
    // The name of the memo's category comes with the table a tag download has just loaded.
    MemoCacheEntry entry;
    if (!link.memoList.ReadMemo(*id, entry)) {
      return run.Refused(link, "memo " + std::to_string(*id) + " was not read");
    }
    const std::string_view body = BodyOf(entry);
    run.Write(args.Has("--raw") ? std::string(body) : Utf8FromOrganizer(body));
    const std::string category = link.memoList.CategoriesRead()
                                     ? ForMessage(Utf8FromOrganizer(entry.categoryName))
                                     : std::to_string(entry.category);
    const std::string about = "Title: " + ForMessage(Utf8FromOrganizer(TitleOf(entry))) +
                              "\nCategory: " + category + "\n";
    std::fputs(about.c_str(), run.Term().err);
    return link.memoList.CategoriesRead() ? ExitDone : run.Fail(ExitUnreachable, NamesNotRead);
  });
}

int Delete(Invocation& run) {
  const Arguments& args = run.Args();
  if (args.operands.empty()) {
    return run.Fail(ExitUsage, "give the record IDs to delete (see orlisk delete --help)");
  }
  std::vector<int32_t> ids;
  std::set<int32_t> seen;
  for (const std::string& operand : args.operands) {
    const std::optional<int32_t> id = RecordId(operand);
    if (!id) {
      return run.Fail(ExitUsage, "'" + operand + "' is no record ID");
    }
    if (seen.insert(*id).second) {
      ids.push_back(*id);
    }
  }
  return run.InSession([&](ViveZir& link) {
    if (const int status = RefreshTags(run, link); status != ExitDone) {
      return status;
    }
    int status = ExitDone;
    std::vector<int32_t> marked;
    for (const int32_t id : ids) {
      if (link.memoList.MarkForDeletion(id)) {
        marked.push_back(id);
      } else if (!link.memoList.FindTag(id) && link.memoList.TagListCut()) {
        status = run.Fail(ExitPartial, "memo " + std::to_string(id) +
                                           " is not in the list: " + CutListText(link.memoList));
      } else if (!link.memoList.FindTag(id)) {
        status = run.Fail(ExitNotFound, "no memo " + std::to_string(id) + " on the organizer");
      } else {
        status = run.Fail(ExitUnreachable, "memo " + std::to_string(id) +
                                               " was not deleted: no more marks fit one session");
      }
    }
    if (marked.empty()) {
      return status;
    }
    // The marks go with the next download of the tag list, whose answer then shows which
    // memos are gone: those are the ones the organizer deleted.
    const int before = run.MessagesShown();
    if (link.memoList.RefreshTagList(run.Password()) < 0) {
      return run.Refused(link, "no memo was deleted");
    }
    std::string deleted;
    std::size_t kept = 0;
    for (const int32_t id : marked) {
      if (link.memoList.FindTag(id)) {
        ++kept;
      } else {
        deleted += "deleted " + std::to_string(id) + "\n";
      }
    }
    run.Write(deleted);
    if (kept == 0) {
      return status;
    }
    const std::string lost =
        std::to_string(kept) + " of " + std::to_string(marked.size()) + " memos were not deleted";
    if (run.MessagesShown() > before) {
      return run.Refused(link, lost);  // the organizer's message said why
    }
    return run.Fail(ExitUnreachable, lost + ": the organizer did not confirm");
  });
}

int Categories(Invocation& run) {
  if (!run.Args().operands.empty()) {
    return run.Fail(ExitUsage, "no operands are taken (see orlisk categories --help)");
  }
  const bool json = run.Args().Has("--json");
  return run.InSession([&](ViveZir& link) {
    if (const int status = LoadCategories(run, link); status != ExitDone) {
      return status;
    }
    JsonWriter out;
    std::string lines;
    out.BeginArray();
    for (std::size_t n = 0; n < CategoryCount; ++n) {
      const std::string name = link.categories.CategoryName(static_cast<uint8_t>(n));
      lines += std::to_string(n) + "\t" + FieldFromOrganizer(name) + "\n";
      out.BeginObject();
      out.Key("category");
      out.Number(static_cast<int64_t>(n));
      out.Key("name");
      out.String(Utf8FromOrganizer(name));
      out.EndObject();
    }
    out.EndArray();
    run.Write(json ? out.Text() + "\n" : lines);
    return ExitDone;
  });
}

int Backup(Invocation& run) {
  if (!run.Args().operands.empty()) {
    return run.Fail(ExitUsage, "no operands are taken (see orlisk backup --help)");
  }
  int status = ExitDone;
  if (OpenArchive(run, status) == nullptr) {
    return status;
  }
  return run.InSession([&](ViveZir& link) {
    if (link.memoList.RefreshMemoList(run.Password()) < 0) {
      return run.Refused(link, "the memo list was not read");
    }
    const std::optional<std::string> cutShort = WalkCutShort(link);
    // Read now: the organizer's code is kept only until the next call.
    const std::optional<int32_t> response = cutShort ? RefusalCode(link) : std::nullopt;
    if (!link.memoList.CategoriesRead()) {
      if (!cutShort) {
        return run.Fail(ExitUnreachable, "nothing was archived: " + std::string(CategoriesNotRead));
      }
      return response ? run.RefusedWith(response, "nothing was archived: the organizer gave " +
                                                      *cutShort + " and not its category names")
                      : run.Fail(ExitUnreachable,
                                 "nothing was archived: the organizer stopped answering after " +
                                     *cutShort);
    }
    Result<ArchiveSummary> summary = ArchiveLastDownload(ArchiveOf(run), link.memoList);
    if (!summary) {
      return run.Fail(ExitArchive, "not archived: " + summary.Reason());
    }
    const bool complete = link.memoList.LastDownloadComplete();
    run.Write(std::to_string(summary.Value().archived) + " memos archived, " +
              std::to_string(summary.Value().added) + " new, " +
              std::to_string(summary.Value().gone) + " gone" +
              (complete ? "" : " (the list was not read whole: none marked gone)") + "\n");
    if (cutShort) {
      return response
                 ? run.RefusedWith(response, "the organizer gave " + *cutShort)
                 : run.Fail(ExitUnreachable, "the organizer stopped answering after " + *cutShort);
    }
    if (link.memoList.TagListCut()) {
      return run.Fail(ExitPartial, CutListText(link.memoList));
    }
    return ExitDone;
  });
}

int ArchiveList(Invocation& run) {
  int status = ExitDone;
  MemoArchive* archive = OpenArchive(run, status);
  if (archive == nullptr) {
    return status;
  }
  ArchiveQuery query;
  for (const std::string& word : run.Args().operands) {
    query.query += (query.query.empty() ? "" : " ") + word;
  }
  query.order = ArchiveOrder::LastSeen;
  // A search past its bounds is the user's to change, not the archive's fault.
  if (const Status bounded = MemoArchive::CheckSearch(query.query); !bounded) {
    return run.Fail(ExitUsage, "the search", bounded.Reason());
  }
  const bool json = run.Args().Has("--json");
  // One read of the archive, written out as it is read: a backup meanwhile changes nothing of
  // it, and what is held does not grow with the archive.
  constexpr std::size_t Chunk = 64 * 1024;
  std::string lines;
  JsonWriter out;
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
    out.Key("archiveId");
    out.Number(memo.id);
    out.Key("recordId");
    out.Number(memo.recordId);
    out.Key("category");
    out.Number(memo.category);
    out.Key("categoryName");
    out.String(Utf8FromOrganizer(memo.categoryName));
    out.Key("title");
    out.String(Utf8FromOrganizer(memo.title));
    out.Key("body");
    out.String(Utf8FromOrganizer(memo.body));
    out.Key("firstSeen");
    time(memo.firstSeen);
    out.Key("lastSeen");
    time(memo.lastSeen);
    out.Key("onOrganizer");
    out.Bool(memo.onOrganizer);
    out.Key("goneSince");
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
    return run.Fail(ExitArchive, "the search", walked.Reason());
  }
  out.EndArray();
  run.Write(json ? out.Take() + "\n" : lines);
  return ExitDone;
}

int Export(Invocation& run) {
  if (run.Args().operands.size() != 1) {
    return run.Fail(ExitUsage, "one DIR is needed (see orlisk export --help)");
  }
  int status = ExitDone;
  MemoArchive* archive = OpenArchive(run, status);
  if (archive == nullptr) {
    return status;
  }
  const FolderResult result = ExportArchive(*archive, run.Args().operands[0]);
  if (!result.ok) {
    return run.Fail(result.archiveFault ? ExitArchive : ExitUsage, result.problem);
  }
  run.Write(std::to_string(result.memos) + " memos exported\n");
  return ExitDone;
}

int Import(Invocation& run) {
  if (run.Args().operands.size() != 1) {
    return run.Fail(ExitUsage, "one DIR is needed (see orlisk import --help)");
  }
  int status = ExitDone;
  MemoArchive* archive = OpenArchive(run, status);
  if (archive == nullptr) {
    return status;
  }
  const FolderResult result = ImportArchive(*archive, run.Args().operands[0]);
  if (!result.ok) {
    return run.Fail(result.archiveFault ? ExitArchive : ExitUsage, result.problem);
  }
  run.Write(std::to_string(result.merge.added) + " imported, " +
            std::to_string(result.merge.unchanged) + " already there, " +
            std::to_string(result.merge.merged) + " merged\n");
  return ExitDone;
}

int Restore(Invocation& run) {
  const Arguments& args = run.Args();
  const bool all = args.Has("--all");
  if (all == !args.operands.empty()) {
    return run.Fail(ExitUsage, "--all or ARCHIVE-IDs, one of them (see orlisk restore --help)");
  }
  std::vector<int64_t> ids;
  for (const std::string& operand : args.operands) {
    int64_t id = 0;
    const auto [end, error] = std::from_chars(operand.data(), operand.data() + operand.size(), id);
    if (error != std::errc() || end != operand.data() + operand.size() || id < 1) {
      return run.Fail(ExitUsage, "'" + operand + "' is no archive ID (see orlisk archive)");
    }
    ids.push_back(id);
  }
  int status = ExitDone;
  MemoArchive* archive = OpenArchive(run, status);
  if (archive == nullptr) {
    return status;
  }
  // A number that names nothing is a mistake in the command: nothing is restored for it.
  std::string absent;
  for (const int64_t id : ids) {
    const Result<std::optional<ArchivedMemo>> memo = archive->Memo(id);
    if (!memo) {
      return run.Fail(ExitArchive, "the archive", memo.Reason());
    }
    if (!memo.Value() && absent.find(" " + std::to_string(id) + ",") == std::string::npos) {
      absent += " " + std::to_string(id) + ",";
    }
  }
  if (!absent.empty()) {
    absent.pop_back();
    return run.Fail(ExitNotFound, "no memo" + absent +
                                      " in the archive (see orlisk archive): nothing was restored");
  }
  return run.InSession([&](ViveZir& link) {
    MemoRestore restore(link.core, link.sessions, link.categories, link.upload);
    const RestoreResult result = restore.RestoreMemos(ArchiveOf(run), ids, all, run.Password());
    if (result.code == ResultListIncomplete) {
      if (result.listCut) {
        return run.Fail(
            ExitPartial,
            "the organizer lists only " + std::to_string(tag_entry::TableCapacity) + " of its " +
                std::to_string(result.tagsHeld) +
                " entries, so what it holds cannot be checked: nothing was restored. Delete "
                "memos on the organizer until it holds at most " +
                std::to_string(tag_entry::TableCapacity) +
                " entries (deleted ones count until it drops them), then run restore again");
      }
      const std::optional<int32_t> response = RefusalCode(link);
      if (!response) {
        return run.Fail(ExitUnreachable,
                        "the organizer stopped answering before the last memo of its list: "
                        "nothing was restored");
      }
      return run.RefusedWith(response,
                             "the organizer's list was not read whole: nothing was restored");
    }
    if (result.archiveFailed) {
      return run.Fail(ExitArchive, "the archive cannot be read: nothing was restored");
    }
    if (!result.listed) {
      return run.Refused(link, "the memo list was not read: nothing was restored");
    }
    for (const std::string& name : result.missingCategoryNames) {
      run.Note("no category is named '" + Utf8FromOrganizer(name) +
               "' now: its memos went to the category with their number");
    }
    run.Write(std::to_string(result.restored) + " memos restored, " +
              std::to_string(result.alreadyThere) + " on the organizer already" +
              (result.notRestorable > 0
                   ? ", " + std::to_string(result.notRestorable) + " too long for one memo"
                   : std::string()) +
              "\n");
    if (result.code != 0) {
      return run.Refused(link, "the rest was not restored");
    }
    if (result.notRestorable > 0) {
      return run.Fail(ExitNotStorable,
                      std::to_string(result.notRestorable) +
                          (result.notRestorable == 1 ? " memo is" : " memos are") +
                          " no record the organizer can hold (too long, or no category 0 to 7): "
                          "not restored");
    }
    return ExitDone;
  });
}

}  // namespace

const std::vector<Subcommand>& Subcommands() {
  static const std::vector<Subcommand> table = {
      {"send",
       "[--title TITLE] [--category NAME|NUMBER] [FILE|-]",
       "send a memo from FILE or standard input\n"
       "The body comes from FILE (a .doc or .DOC through the Word reader, any other file as\n"
       "text), or from standard input with - or no FILE. The title is TITLE, else the file's\n"
       "name, else the body's first line. A long body goes as numbered parts. Prints a line for\n"
       "each part stored: record ID, category number, title.",
       {{"--title", "TITLE", "the memo's title"},
        {"--category", "NAME|NUMBER", "the organizer's name (any case) or number 0-7; default 0"}},
       Send},
      {"list",
       "[--json]",
       "list the organizer's memos\n"
       "One line each: record ID, category name, title, body length.",
       {{"--json", "", "one JSON array of {id, category, categoryName, title, body, length}"}},
       List},
      {"get",
       "ID [--raw]",
       "print one memo's body\n"
       "The body of memo ID in UTF-8, with its line ends as stored; its title and category go\n"
       "to standard error.",
       {{"--raw", "", "the organizer's bytes exactly as stored"}},
       Get},
      {"delete",
       "ID...",
       "delete memos by record ID\n"
       "Deletes them on the organizer in one session and prints a line for each one deleted.",
       {},
       Delete},
      {"categories",
       "[--json]",
       "print the eight category names\n"
       "One line each: number and name.",
       {{"--json", "", "one JSON array of {category, name}"}},
       Categories},
      {"backup",
       "",
       "download the organizer's memos into the archive\n"
       "Archives every memo the organizer holds (~/.local/share/Orlisk/archive.sqlite, or\n"
       "under $XDG_DATA_HOME) and prints one line: memos archived, new, gone.",
       {},
       Backup},
      {"archive",
       "[--json] [QUERY]",
       "list or search the archive\n"
       "One line each, newest first: archive ID, category name, title, last seen (UTC), on or\n"
       "gone. QUERY: words of title or text (accents ignored), word* a prefix, \"a phrase\".",
       {{"--json", "",
         "one JSON array of {archiveId, recordId, category, categoryName, title, body, "
         "firstSeen, lastSeen, onOrganizer, goneSince}"}},
       ArchiveList,
       Reach::ArchiveOnly},
      {"export",
       "DIR",
       "write the archive into a folder\n"
       "DIR (missing or empty) gets CATEGORY/TITLE.txt for each memo and an index that\n"
       "import reads back without loss.",
       {},
       Export,
       Reach::ArchiveOnly},
      {"import",
       "DIR",
       "read a folder that export wrote into the archive",
       {},
       Import,
       Reach::ArchiveOnly},
      {"restore",
       "[--all | ARCHIVE-ID...]",
       "put archived memos back on the organizer\n"
       "Reads the organizer's list first and sends only the memos it does not hold, each as\n"
       "the record it was; run again after a cut-off restore, it stores no memo twice. An\n"
       "organizer that lists only part of what it holds gets nothing.",
       {{"--all", "", "the last complete download's memos that the organizer no longer holds"}},
       Restore},
  };
  return table;
}

}  // namespace orlisk::cli
