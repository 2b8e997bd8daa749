// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "cli/MemoInput.h"
#include "import/DocWordApplication.h"
#include "import/TextFile.h"
#include "import/WordName.h"

namespace orlisk::cli {
namespace {

namespace fs = std::filesystem;

// Standard input is read whole into a private file for the text reader; more than the reader
// takes of a file is refused as it would be, before it is all held.
constexpr std::size_t InputLimit = TextFileByteLimit;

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

}  // namespace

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
    Result<std::u16string> text =
        opened ? word.MainText() : Result<std::u16string>(Failure{opened.Reason()});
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

}  // namespace orlisk::cli
