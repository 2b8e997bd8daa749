// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// orlisk send: one memo from a file or standard input, in as many parts as it takes.

#include "cli/Commands.h"

#include <csignal>
#include <new>
#include <optional>
#include <string>

#include "base/Cp1252.h"
#include "base/Utf8.h"
#include "cli/CliText.h"
#include "cli/Invocation.h"
#include "cli/JsonKeys.h"
#include "cli/MemoInput.h"
#include "cli/OrganizerCategories.h"
#include "link/MemoUpload.h"
#include "link/OrganizerText.h"

namespace orlisk::cli {
namespace {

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

int SendInSession(Invocation& run, const std::u16string& title, const Body& body,
                  const std::string* categoryArg, std::optional<int16_t> category);

// What --json reports of a send, also of one cut off: the parts stored are on the organizer.
void WriteSent(Invocation& run, const MemoUpload& upload, const std::u16string& title,
               int16_t category) {
  JsonOut out;
  out.BeginObject();
  out.Key(json::RecordIds);
  out.BeginArray();
  for (const StoredPart& part : upload.StoredParts()) {
    out.Number(part.recordId);
  }
  out.EndArray();
  out.Key(json::Category);
  out.Number(category);
  out.Key(json::Title);
  out.String(ToUtf8(title));
  out.Key(json::Parts);
  out.Count(upload.PartCount());
  out.Key(json::ChangedCharacters);
  out.Count(upload.ChangedCharacters());
  out.EndObject();
  run.Write(out.Text() + "\n");
}

int Send(Invocation& run) {
  const Arguments& args = run.Args();
  if (args.operands.size() > 1) {
    return run.Fail(ErrorKind::Usage, "one FILE at most (see orlisk send --help)");
  }
  const std::string file = args.operands.empty() ? std::string() : args.operands[0];
  if ((file.empty() || file == "-") && run.PasswordFromInput()) {
    return run.Fail(ErrorKind::Usage, "standard input cannot bring both the password and the body");
  }
  const std::string* categoryArg = args.Value("--category");
  std::optional<int16_t> category = categoryArg ? CategoryNumber(*categoryArg) : int16_t{0};
  if (categoryArg && categoryArg->empty()) {
    return run.Fail(ErrorKind::Usage, "--category", "the category is empty");
  }

  std::optional<Body> body;
  int unread = ExitUsage;
  try {
    body = ReadBody(run, file, unread);
  } catch (const std::bad_alloc&) {
    // A text too large for the memory left: as a file that cannot be read.
    return run.Fail(ErrorKind::Usage, file.empty() ? "standard input" : file,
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
    return run.Fail(ErrorKind::Usage, "the memo has no body");
  }
  if (title.empty()) {
    return run.Fail(ErrorKind::Usage, "the memo has no title: give one with --title");
  }
  // A memo the organizer could never list whole is refused before the link is opened.
  if (const MemoParts parts = CountMemoParts(std::u16string_view(body->text));
      parts.count > MemoPartLimit) {
    return run.Fail(ErrorKind::NotStorable,
                    "the memo is too long for the organizer: its " + std::to_string(parts.bytes) +
                        " characters make " + std::to_string(parts.count) +
                        " parts, and it lists at most " + std::to_string(MemoPartLimit) +
                        " memos; nothing was sent");
  }
  // A signal lets the part at hand finish and the session close; the parts stored are said.
  int status = ExitDone;
  {
    const SignalStop signals;
    status = SendInSession(run, title, *body, categoryArg, category);
  }
  return run.EndBySignal(status);
}

int SendInSession(Invocation& run, const std::u16string& title, const Body& body,
                  const std::string* categoryArg, std::optional<int16_t> category) {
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
        return run.Fail(ErrorKind::Usage, "--category",
                        "the organizer has no category '" + *categoryArg +
                            "' (it has: " + CategoryList(link) + ")");
      }
    }
    Status result;
    link.upload.StopWhenSet(SignalStop::Flag());
    const bool json = run.Args().Has("--json");
    // Each part is said as it is stored: a second signal ends the program at once. With
    // --json the one document comes at the end.
    link.upload.WhenStored([&](const StoredPart& part) {
      if (json) {
        return;
      }
      run.Write(std::to_string(part.recordId) + "\t" + std::to_string(*category) + "\t" +
                FieldFromOrganizer(part.title) + "\n");
      run.Flush();
    });
    do {
      // The link makes organizer text of it: what Windows-1252 lacks is transliterated.
      result = link.upload.SendMemo(std::u16string_view(title), std::u16string_view(body.text),
                                    *category);
      // A lock refuses every part; nothing was stored that a second try could store twice.
    } while (!result && result.Kind() == ErrorKind::Locked && link.upload.StoredParts().empty() &&
             run.UnlockAfterLock(link));
    if (const std::size_t changed = link.upload.ChangedCharacters(); changed > 0) {
      // Nothing is replaced without the user seeing it; on standard error, so the stored
      // parts stay the only data.
      run.Note(ChangedCharactersText(changed) + " for the organizer's character set");
    }
    if (json) {
      WriteSent(run, link.upload, title, *category);
    }
    const std::size_t stored = link.upload.StoredParts().size();
    if (stored == link.upload.PartCount()) {
      return ExitDone;
    }
    if (result.Kind() == ErrorKind::Stopped) {
      return Stopped(run, link.upload);
    }
    return run.Refused(result.Kind(), link,
                       std::to_string(link.upload.PartCount() - stored) + " of " +
                           std::to_string(link.upload.PartCount()) + " parts were not stored");
  });
}

}  // namespace

const Subcommand& SendCommand() {
  static const Subcommand command = {
      "send",
      "[--title TITLE] [--category NAME|NUMBER] [--json] [FILE|-]",
      "send a memo from FILE or standard input\n"
      "The body comes from FILE (a .doc or .DOC through the Word reader, any other file as\n"
      "text), or from standard input with - or no FILE. The title is TITLE, else the file's\n"
      "name, else the body's first line. A long body goes as numbered parts. Prints a line for\n"
      "each part stored: record ID, category number, title.",
      {{"--title", "TITLE", "the memo's title"},
       {"--category", "NAME|NUMBER", "the organizer's name (any case) or number 0-7; default 0"},
       {"--json", "",
        "no line a part: at the end one JSON object of {recordIds, category, title, parts, "
        "changedCharacters}"}},
      Send};
  return command;
}

}  // namespace orlisk::cli
