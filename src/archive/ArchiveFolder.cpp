// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "archive/ArchiveFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "base/Descriptor.h"
#include "link/Records.h"
#include "link/StrNumber.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t NameLimit = 255;  // bytes of one name on the file systems in use
constexpr std::string_view FileSuffix = ".txt";
constexpr std::string_view FirstLine = "Orlisk archive export";
// The longest body a memo can have: as many parts as the organizer lists, each a full part.
constexpr std::size_t BodyLimit =
    static_cast<std::size_t>(MemoPartLength) * tag_entry::TableCapacity;
// Its memo file: a Windows-1252 character is at most 3 bytes of UTF-8.
constexpr std::size_t MemoFileLimit = 3 * BodyLimit;
// The longest index line: such a body with every byte percent-encoded.
constexpr std::size_t LineLimit = std::string_view("body ").size() + 3 * BodyLimit;
// Index text gathered before it is written, and read at a time.
constexpr std::size_t WriteChunk = 64 * 1024;
constexpr std::size_t ReadChunk = 64 * 1024;

// The category folders of an export's or an import's folder as the memos come to them: each
// opened once (never through a link, only a folder) and kept open while the walk goes on. Export
// makes them and import finds them; both reach a memo's file through here.
class CategoryFolders {
 public:
  explicit CategoryFolders(int top) : top_(top) {}
  // The folder name of the top folder, opened; -1 (errno set) when it is missing, a link or no
  // folder.
  int Open(const std::string& name) {
    if (const auto found = open_.find(name); found != open_.end()) {
      return found->second->Get();
    }
    if (open_.size() >= KeptOpen) {
      open_.clear();  // an import's index may name any number of folders
    }
    auto dir = std::make_unique<Descriptor>(
        openat(top_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir->Ok()) {
      return -1;
    }
    return open_.emplace(name, std::move(dir)).first->second->Get();
  }

 private:
  // The organizer has 256 categories at most; more folders than this are reopened as they come.
  static constexpr std::size_t KeptOpen = 300;
  int top_;
  std::map<std::string, std::unique_ptr<Descriptor>> open_;
};

std::string Why(const fs::path& path, std::string_view why) {
  return path.string() + ": " + std::string(why);
}

// Writes all of bytes; false on any failure.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// A new file in the folder dir, never through a link and never over an existing file. No
// fsync: an export of 100,000 memos would wait for the disk 100,000 times, and a cut-off
// export is simply made again.
bool WriteNewFile(int dir, const std::string& name, std::string_view bytes) {
  const int fd =
      openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    return false;
  }
  const bool written = WriteAll(fd, bytes);
  return close(fd) == 0 && written;
}

// Percent-encoding keeps the index in printable ASCII, one value a line, for any bytes.
std::string Encode(std::string_view bytes) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (b > 0x20 && b < 0x7F && b != '%') {
      out += c;
    } else {
      out += '%';
      out += Hex[b >> 4];
      out += Hex[b & 0xF];
    }
  }
  return out;
}

std::optional<std::string> Decode(std::string_view text) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') {
      return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
      return c - 'A' + 10;
    }
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (text[i] == '%') {
      if (i + 2 >= text.size()) {
        return std::nullopt;
      }
      const int high = digit(text[i + 1]);
      const int low = digit(text[i + 2]);
      if (high < 0 || low < 0) {
        return std::nullopt;
      }
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else if (b > 0x20 && b < 0x7F) {
      out += text[i];
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// Cuts UTF-8 text to at most limit bytes without splitting a character.
std::string CutUtf8(std::string text, std::size_t limit) {
  if (text.size() <= limit) {
    return text;
  }
  std::size_t end = limit;
  while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) {
    --end;
  }
  text.resize(end);
  return text;
}

// The names used in one folder, and for each name asked for the number to try next: many memos
// of one title each take one look, not one for every name before theirs.
struct FolderNames {
  std::set<std::string> used;
  std::map<std::string, int> next;
};

// A name not yet used in one folder: name, then "name (2)", "name (3)" ..., each with suffix
// and within NameLimit. The numbers below next[base] were all found used, and stay so.
std::string UniqueName(const std::string& base, std::string_view suffix, FolderNames& names) {
  int& n = names.next.try_emplace(base, 1).first->second;
  for (;; ++n) {
    const std::string number = n == 1 ? std::string() : " (" + std::to_string(n) + ")";
    std::string name =
        CutUtf8(base, NameLimit - suffix.size() - number.size()) + number + std::string(suffix);
    if (names.used.insert(name).second) {
      ++n;
      return name;
    }
  }
}

std::string CategoryFallback(uint8_t category) {
  return "Category" + StrNumber(category);
}

// ---- The index ---------------------------------------------------------------------------------

struct IndexedMemo {
  ArchivedMemo memo;
  std::string file;  // CATEGORY/NAME, UTF-8
};

std::string IndexHeader(int64_t count) {
  return std::string(FirstLine) + " " + std::to_string(ArchiveFolderVersion) + "\n" + "memos " +
         std::to_string(count) + "\n";
}

std::string IndexBlock(const ArchivedMemo& memo, const std::string& file) {
  std::string text = "memo " + std::to_string(memo.id) + "\n";
  text += "file " + Encode(file) + "\n";
  text += "category " + std::to_string(memo.category) + "\n";
  text += "category-name " + Encode(memo.categoryName) + "\n";
  text += "record-id " + std::to_string(memo.recordId) + "\n";
  text += "first-seen " + std::to_string(memo.firstSeen) + "\n";
  text += "last-seen " + std::to_string(memo.lastSeen) + "\n";
  text += std::string("on-organizer ") + (memo.onOrganizer ? "1" : "0") + "\n";
  text += "gone-since " + (memo.goneSince ? std::to_string(*memo.goneSince) : "-") + "\n";
  text += "title " + Encode(memo.title) + "\n";
  text += "body " + Encode(memo.body) + "\n";
  text += "end\n";
  return text;
}

std::optional<int64_t> Number(std::string_view text, int64_t low, int64_t high) {
  if (text.empty() || text.size() > 20) {
    return std::nullopt;
  }
  std::size_t i = 0;
  const bool negative = text[0] == '-';
  i += negative ? 1 : 0;
  if (i == text.size()) {
    return std::nullopt;
  }
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9' || value > (INT64_MAX - 9) / 10) {
      return std::nullopt;
    }
    value = value * 10 + (text[i] - '0');
  }
  value = negative ? -value : value;
  if (value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// A file of an import folder, opened for reading: never through a link, never waiting on a FIFO
// or a device (O_NONBLOCK), and only when it is a regular file. -1 with why otherwise.
int OpenRegularFile(int dir, const char* name, struct stat& info, std::string& why) {
  const int fd = openat(dir, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    why = errno == ELOOP ? "is a link" : errno == ENOENT ? "is missing" : std::strerror(errno);
    return -1;
  }
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    why = "is not a regular file";
    close(fd);
    return -1;
  }
  return fd;
}

// The lines of a file, read a block at a time: it holds one line and one block, never the
// whole file. A line is at most LineLimit bytes and ends with LF.
class LineReader {
 public:
  enum class Got { Line, End, TooLong, Unended, Unreadable };

  explicit LineReader(int fd) : fd_(fd) {}
  Got Next(std::string& line) {
    // Each round reads one more block or gives a line; the limit ends a line with no LF.
    for (;;) {
      const std::size_t end = buffer_.find('\n', scanned_);
      if (end != std::string::npos) {
        const std::size_t length = end - at_;
        line.assign(buffer_, at_, length);
        at_ = end + 1;
        scanned_ = at_;
        ++number_;
        return length > LineLimit ? Got::TooLong : Got::Line;
      }
      scanned_ = buffer_.size();
      if (buffer_.size() - at_ > LineLimit) {
        ++number_;
        return Got::TooLong;
      }
      if (ended_) {
        ++number_;
        return at_ == buffer_.size() ? Got::End : Got::Unended;
      }
      buffer_.erase(0, at_);
      scanned_ -= at_;
      at_ = 0;
      char block[ReadChunk];
      const ssize_t n = read(fd_, block, sizeof block);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n < 0) {
        return Got::Unreadable;
      }
      ended_ = n == 0;
      buffer_.append(block, static_cast<std::size_t>(n));
    }
  }
  // The line Next last looked at, counted from 1.
  [[nodiscard]] std::size_t Number() const { return number_; }

 private:
  int fd_;
  std::string buffer_;
  std::size_t at_ = 0;       // where the next line starts
  std::size_t scanned_ = 0;  // no LF before this
  std::size_t number_ = 0;
  bool ended_ = false;
};

// A memo file of the folder that export could have written: two safe names, neither a link,
// the first a folder and the second a regular file no larger than a memo's file can be.
bool IsMemoFile(CategoryFolders& folders, const std::string& file, std::string& why) {
  const std::size_t slash = file.find('/');
  if (slash == std::string::npos || file.find('/', slash + 1) != std::string::npos) {
    why = "is not CATEGORY/NAME";
    return false;
  }
  const std::string category = file.substr(0, slash);
  const std::string name = file.substr(slash + 1);
  if (SafeFileName(category, "-", NameLimit) != category ||
      SafeFileName(name, "-", NameLimit) != name) {
    why = "is not a safe name";
    return false;
  }
  const int dir = folders.Open(category);
  if (dir < 0) {
    why = "has no folder of its own (or it is a link)";
    return false;
  }
  struct stat info {};
  const Descriptor memoFile(OpenRegularFile(dir, name.c_str(), info, why));
  if (!memoFile.Ok()) {
    return false;
  }
  if (static_cast<uint64_t>(info.st_size) > MemoFileLimit) {
    why = "is larger than any memo's file (" + std::to_string(MemoFileLimit) + " bytes)";
    return false;
  }
  return true;
}

// An index read one memo block at a time. Refused says why: the index's line, or the memo file.
class IndexReader {
 public:
  enum class Got { Memo, Done, Refused };

  IndexReader(int fd, fs::path folder) : lines_(fd), folder_(std::move(folder)) {}

  // The first two lines: the format, its version and the number of memos.
  bool Header(std::string& problem) {
    std::string line;
    const LineReader::Got got = lines_.Next(line);
    if (got != LineReader::Got::Line) {
      return Refuse(got, "", problem);
    }
    if (!line.starts_with(std::string(FirstLine) + " ")) {
      problem = Where("not an Orlisk archive index");
      return false;
    }
    const auto version = Number(std::string_view(line).substr(FirstLine.size() + 1), 1, INT32_MAX);
    if (!version) {
      problem = Where("line 1: no format version");
      return false;
    }
    if (*version > ArchiveFolderVersion) {
      problem = Where("written by a newer Orlisk (format " + std::to_string(*version) +
                      ", this one reads up to " + std::to_string(ArchiveFolderVersion) + ")");
      return false;
    }
    std::string_view value;
    if (!Field("memos", value, problem)) {
      return false;
    }
    const auto count = Number(value, 0, INT32_MAX);
    if (!count) {
      return Fail("not a memo count", problem);
    }
    left_ = *count;
    return true;
  }

  // The next memo of the index; Done after the last, when the index ends there.
  Got Next(IndexedMemo& m, std::string& problem) {
    if (left_ == 0) {
      std::string line;
      const LineReader::Got got = lines_.Next(line);
      if (got == LineReader::Got::End) {
        return Got::Done;
      }
      if (got == LineReader::Got::Line || got == LineReader::Got::TooLong) {
        Fail("more than the index counts", problem);
      } else {
        Refuse(got, "", problem);
      }
      return Got::Refused;
    }
    --left_;
    return Block(m, problem) ? Got::Memo : Got::Refused;
  }

 private:
  bool Block(IndexedMemo& m, std::string& problem) {
    std::optional<int64_t> n;
    std::optional<std::string> bytes;
    std::string_view value;
    if (!Field("memo", value, problem)) {
      return false;
    }
    if (!(n = Number(value, 1, INT64_MAX))) {
      return Fail("not a memo number", problem);
    }
    m.memo.id = *n;
    if (!Field("file", value, problem)) {
      return false;
    }
    if (!(bytes = Decode(value))) {
      return Fail("not a file name", problem);
    }
    m.file = *bytes;
    if (!Field("category", value, problem)) {
      return false;
    }
    if (!(n = Number(value, 0, 255))) {
      return Fail("not a category number", problem);
    }
    m.memo.category = static_cast<uint8_t>(*n);
    if (!Field("category-name", value, problem)) {
      return false;
    }
    if (!(bytes = Decode(value))) {
      return Fail("not a category name", problem);
    }
    m.memo.categoryName = *bytes;
    if (!Field("record-id", value, problem)) {
      return false;
    }
    if (!(n = Number(value, INT32_MIN, INT32_MAX))) {
      return Fail("not a record ID", problem);
    }
    m.memo.recordId = static_cast<int32_t>(*n);
    if (!Field("first-seen", value, problem)) {
      return false;
    }
    if (!(n = Time(value))) {
      return Fail(NotATime, problem);
    }
    m.memo.firstSeen = *n;
    if (!Field("last-seen", value, problem)) {
      return false;
    }
    if (!(n = Time(value))) {
      return Fail(NotATime, problem);
    }
    m.memo.lastSeen = *n;
    if (!Field("on-organizer", value, problem)) {
      return false;
    }
    if (!(n = Number(value, 0, 1))) {
      return Fail("not 0 or 1", problem);
    }
    m.memo.onOrganizer = *n == 1;
    if (!Field("gone-since", value, problem)) {
      return false;
    }
    if (value != "-") {
      if (!(n = Time(value))) {
        return Fail(NotATime, problem);
      }
      m.memo.goneSince = *n;
    }
    if (!Field("title", value, problem)) {
      return false;
    }
    if (!(bytes = Decode(value))) {
      return Fail("not a title", problem);
    }
    m.memo.title = *bytes;
    if (!Field("body", value, problem, m.file)) {
      return false;
    }
    if (!(bytes = Decode(value))) {
      return Fail("not a body", problem);
    }
    if (bytes->size() > BodyLimit) {
      problem = TooLongBody(m.file);
      return false;
    }
    m.memo.body = std::move(*bytes);
    std::string_view end;
    if (!Field("end", end, problem, {}, true)) {
      return false;
    }
    return true;
  }

  static constexpr std::string_view NotATime = "not a time from 1970 to 9999";

  static std::optional<int64_t> Time(std::string_view text) {
    return Number(text, 0, LatestArchiveTime);
  }

  // The next line, which must be key and a value (bare: key alone). Of the body line, file names
  // the memo when the line is too long for any memo.
  bool Field(std::string_view key, std::string_view& value, std::string& problem,
             const std::string& file = {}, bool bare = false) {
    const LineReader::Got got = lines_.Next(line_);
    if (got == LineReader::Got::End && bare) {
      return Fail("'" + std::string(key) + "' expected", problem);
    }
    if (got != LineReader::Got::Line) {
      return Refuse(got, file, problem);
    }
    const std::string_view line = line_;
    if (bare ? line != key
             : (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ' ')) {
      return Fail("'" + std::string(key) + "' expected", problem);
    }
    value = bare ? line : line.substr(key.size() + 1);
    return true;
  }

  bool Refuse(LineReader::Got got, const std::string& file, std::string& problem) {
    switch (got) {
      case LineReader::Got::TooLong:
        if (!file.empty()) {
          problem = TooLongBody(file);
          return false;
        }
        return Fail("longer than any line of an index", problem);
      case LineReader::Got::End:
        return Fail("ends early", problem);
      case LineReader::Got::Unended:
        problem = Where("the last line has no line end");
        return false;
      case LineReader::Got::Unreadable:
      case LineReader::Got::Line:
        break;
    }
    problem = Where("cannot be read");
    return false;
  }

  std::string TooLongBody(const std::string& file) const {
    return Why(folder_ / file, "its body is longer than the organizer can hold (" +
                                   std::to_string(BodyLimit) + " characters)");
  }
  std::string Where(std::string_view why) const { return Why(folder_ / ArchiveIndexName, why); }
  bool Fail(std::string_view why, std::string& problem) const {
    problem = Where("line " + std::to_string(lines_.Number()) + ": " + std::string(why));
    return false;
  }

  LineReader lines_;
  fs::path folder_;
  std::string line_;
  int64_t left_ = 0;  // memo blocks still to come
};

}  // namespace

std::string SafeFileName(std::string_view text, std::string_view fallback, std::size_t limit) {
  std::string name;
  name.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    // C1 controls arrive as U+0080-U+009F: C2 80 to C2 9F.
    const bool c1 = b == 0xC2 && i + 1 < text.size() && static_cast<uint8_t>(text[i + 1]) >= 0x80 &&
                    static_cast<uint8_t>(text[i + 1]) <= 0x9F;
    if (b < 0x20 || b == 0x7F || b == '/' || c1) {
      name += '_';
      i += c1 ? 1 : 0;
    } else {
      name += text[i];
    }
  }
  name = CutUtf8(std::move(name), limit);
  if (name.empty()) {
    name = CutUtf8(std::string(fallback), limit);
  }
  if (name == "." || name == "..") {
    name.replace(0, 1, "_");
  }
  return name;
}

FolderResult ExportArchive(MemoArchive& archive, const fs::path& folder) {
  FolderResult result;
  struct stat info {};
  if (lstat(folder.c_str(), &info) == 0) {
    if (!S_ISDIR(info.st_mode)) {
      result.problem = Why(folder, "is not a folder (or is a link)");
      return result;
    }
    std::error_code error;
    if (!fs::is_empty(folder, error) || error) {
      result.problem = Why(folder, "is not empty");
      return result;
    }
  } else if (mkdir(folder.c_str(), 0755) != 0) {
    result.problem = Why(folder, std::strerror(errno));
    return result;
  }
  const Descriptor top(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!top.Ok()) {
    result.problem = Why(folder, std::strerror(errno));
    return result;
  }

  // The index is written as the memos are, a block at a time: no more than one memo and one
  // block of index text is held, however large the archive.
  Descriptor index(openat(top.Get(), std::string(ArchiveIndexName).c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!index.Ok()) {
    result.problem = Why(folder / ArchiveIndexName, std::strerror(errno));
    return result;
  }
  std::string indexText;
  auto flush = [&](std::size_t atLeast) {
    if (indexText.size() < atLeast) {
      return true;
    }
    if (!WriteAll(index.Get(), indexText)) {
      result.problem = Why(folder / ArchiveIndexName, std::strerror(errno));
      return false;
    }
    indexText.clear();
    return true;
  };

  // Names follow the archive's ids, so the same archive always gives the same folder.
  FolderNames topNames;
  topNames.used.insert(std::string(ArchiveIndexName));
  std::map<std::string, std::string> folderOf;  // safe category name -> folder name
  std::map<std::string, FolderNames> namesIn;
  CategoryFolders folders(top.Get());
  // The count and the memos come from one read of the archive: they agree.
  const Status walked = archive.WalkAll(
      [&](int64_t count) {
        indexText = IndexHeader(count);
        return true;
      },
      [&](const ArchivedMemo& memo) {
        const std::string category = SafeFileName(OrganizerTextToUtf8(memo.categoryName),
                                                  CategoryFallback(memo.category), NameLimit);
        auto [at, isNew] = folderOf.try_emplace(category);
        if (isNew) {
          at->second = UniqueName(category, "", topNames);
          if (mkdirat(top.Get(), at->second.c_str(), 0755) != 0) {
            result.problem = Why(folder / at->second, std::strerror(errno));
            return false;
          }
        }
        const std::string& dirName = at->second;
        const std::string base = SafeFileName(OrganizerTextToUtf8(memo.title), UntitledName,
                                              NameLimit - FileSuffix.size());
        const std::string name = UniqueName(base, FileSuffix, namesIn[dirName]);
        const int dir = folders.Open(dirName);
        if (dir < 0 || !WriteNewFile(dir, name, OrganizerTextToUtf8(memo.body))) {
          result.problem = Why(folder / dirName / name, std::strerror(errno));
          return false;
        }
        indexText += IndexBlock(memo, dirName + "/" + name);
        ++result.memos;
        return flush(WriteChunk);
      });
  if (!walked) {
    result.problem = walked.Reason();
    result.archiveFault = true;
    return result;
  }
  if (!result.problem.empty() || !flush(0)) {
    return result;
  }
  if (!index.Close()) {
    result.problem = Why(folder / ArchiveIndexName, std::strerror(errno));
    return result;
  }
  result.ok = true;
  return result;
}

FolderResult ImportArchive(MemoArchive& archive, const fs::path& folder) {
  FolderResult result;
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    result.problem = Why(folder, "is not a folder (or is a link)");
    return result;
  }
  const fs::path indexPath = folder / ArchiveIndexName;
  std::string why;
  const Descriptor index(OpenRegularFile(AT_FDCWD, indexPath.c_str(), info, why));
  if (!index.Ok()) {
    result.problem = Why(indexPath, why);
    return result;
  }
  IndexReader reader(index.Get(), folder);
  if (!reader.Header(result.problem)) {
    return result;
  }
  const Descriptor top(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!top.Ok()) {
    result.problem = Why(folder, std::strerror(errno));
    return result;
  }
  CategoryFolders folders(top.Get());
  // The merge takes the memos as the index gives them, and takes none if the index or a memo
  // file turns out wrong.
  bool refused = false;
  Result<MergeSummary> merged = archive.MergeFrom([&](ArchivedMemo& memo) -> Result<bool> {
    IndexedMemo m;
    std::string problem;
    const IndexReader::Got got = reader.Next(m, problem);
    if (got == IndexReader::Got::Done) {
      return false;
    }
    if (got == IndexReader::Got::Memo && IsMemoFile(folders, m.file, why)) {
      memo = std::move(m.memo);
      ++result.memos;
      return true;
    }
    if (got == IndexReader::Got::Memo) {
      problem = Why(folder / m.file, why);
    }
    refused = true;
    return Failure{ErrorKind::Archive, problem};
  });
  if (!merged) {
    result.problem = merged.Reason();
    result.archiveFault = !refused;
    return result;
  }
  result.ok = true;
  result.merge = merged.Value();
  return result;
}

std::string ImportSummary(const MergeSummary& merge) {
  return std::to_string(merge.added) + " imported, " + std::to_string(merge.unchanged) +
         " already there, " + std::to_string(merge.merged) + " merged";
}

}  // namespace orlisk
