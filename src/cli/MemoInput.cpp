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
Result<DecodedText> ReadInput(Invocation& run) {
  const auto unreadable = [](std::string why) { return Failure{ErrorKind::Unreadable, why}; };
  std::error_code noFolder;
  const fs::path folder = fs::temp_directory_path(noFolder);
  if (noFolder) {
    return unreadable("no temporary file for it: " + noFolder.message());
  }
  std::string path = (folder / "orlisk-input-XXXXXX").string();
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) {
    return unreadable(std::string("no temporary file for it: ") + std::strerror(errno));
  }
  ::unlink(path.c_str());
  std::size_t total = 0;
  std::optional<Failure> failed;
  char buffer[65536];
  // The end is taken when it is first seen: a terminal gives it once per Ctrl-D, and reading
  // on would wait for a second one.
  for (std::size_t got; !failed && std::feof(run.Term().in) == 0 &&
                        (got = std::fread(buffer, 1, sizeof buffer, run.Term().in)) > 0;) {
    total += got;
    if (total > InputLimit) {
      failed = Failure{ErrorKind::NotStorable, std::string(TextFileTooLongReason)};
      break;
    }
    for (std::size_t done = 0; done < got;) {
      const ssize_t written = ::write(fd, buffer + done, got - done);
      if (written <= 0) {
        failed = unreadable(std::strerror(errno));
        break;
      }
      done += static_cast<std::size_t>(written);
    }
  }
  if (!failed && std::ferror(run.Term().in) != 0) {
    failed = unreadable("it could not be read");
  }
  if (failed) {
    ::close(fd);
    return *failed;
  }
  // The file is unlinked; its descriptor still names it.
  Result<DecodedText> text = ReadTextFile("/proc/self/fd/" + std::to_string(fd));
  ::close(fd);
  if (!text && text.Reason().empty()) {
    return unreadable("it could not be read");
  }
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
    if (run.Term().inIsTerminal) {
      // Else a person who forgot the file waits on a program that seems to hang.
      run.Note("reading the memo from standard input until Ctrl-D");
    }
    Result<DecodedText> text = ReadInput(run);
    if (!text) {
      failed = run.Fail(text.Kind(), "standard input", text.Reason());
      return std::nullopt;
    }
    body.text = std::move(text.Value().text);
    body.note = std::move(text.Value().note);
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
      failed = run.Fail(text.Kind(), file, text.Reason().empty() ? Reason(file) : text.Reason());
      return std::nullopt;
    }
    body.text = WithLineFeeds(text.Value());
    return body;
  }
  Result<DecodedText> text = ReadTextFile(file);
  if (!text) {
    // An unreadable file has no reason of its own; one too long for the organizer says so.
    failed = run.Fail(text.Kind(), file, text.Reason().empty() ? Reason(file) : text.Reason());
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
