// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "archive/ArchiveFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "link/StrNumber.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t NameLimit = 255;  // bytes of one name on the file systems in use
constexpr std::string_view FileSuffix = ".txt";
constexpr std::string_view FirstLine = "Orlisk archive export";
// An index larger than this is not one this program wrote for an organizer's memos.
constexpr std::size_t IndexLimit = 1ULL << 30;

// A file descriptor closed at scope end.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  [[nodiscard]] int Get() const { return fd_; }
  [[nodiscard]] bool Ok() const { return fd_ >= 0; }

 private:
  int fd_;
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

// A name not yet used in one folder: name, then "name (2)", "name (3)" ..., each with suffix
// and within NameLimit.
std::string UniqueName(const std::string& base, std::string_view suffix,
                       std::set<std::string>& used) {
  for (int n = 1;; ++n) {
    const std::string number = n == 1 ? std::string() : " (" + std::to_string(n) + ")";
    std::string name =
        CutUtf8(base, NameLimit - suffix.size() - number.size()) + number + std::string(suffix);
    if (used.insert(name).second) {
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

std::string IndexText(const std::vector<IndexedMemo>& memos) {
  std::string text = std::string(FirstLine) + " " + std::to_string(ArchiveFolderVersion) + "\n";
  text += "memos " + std::to_string(memos.size()) + "\n";
  for (const IndexedMemo& m : memos) {
    text += "memo " + std::to_string(m.memo.id) + "\n";
    text += "file " + Encode(m.file) + "\n";
    text += "category " + std::to_string(m.memo.category) + "\n";
    text += "category-name " + Encode(m.memo.categoryName) + "\n";
    text += "record-id " + std::to_string(m.memo.recordId) + "\n";
    text += "first-seen " + std::to_string(m.memo.firstSeen) + "\n";
    text += "last-seen " + std::to_string(m.memo.lastSeen) + "\n";
    text += std::string("on-organizer ") + (m.memo.onOrganizer ? "1" : "0") + "\n";
    text += "gone-since " + (m.memo.goneSince ? std::to_string(*m.memo.goneSince) : "-") + "\n";
    text += "title " + Encode(m.memo.title) + "\n";
    text += "body " + Encode(m.memo.body) + "\n";
    text += "end\n";
  }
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

// Parses the index; on failure problem says which line and why.
bool ParseIndex(std::string_view text, std::vector<IndexedMemo>& memos, std::string& problem) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      problem = "the last line has no line end";
      return false;
    }
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  std::size_t at = 0;
  auto fail = [&](std::string_view why) {
    problem = "line " + std::to_string(at + 1) + ": " + std::string(why);
    return false;
  };
  // key, value of the next line, which must have this key.
  auto field = [&](std::string_view key, std::string_view& value) {
    if (at >= lines.size()) {
      return fail("ends early");
    }
    const std::string_view line = lines[at];
    if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ' ') {
      return fail("'" + std::string(key) + "' expected");
    }
    value = line.substr(key.size() + 1);
    ++at;
    return true;
  };
  std::string_view value;
  if (lines.empty() || !lines[0].starts_with(std::string(FirstLine) + " ")) {
    problem = "not an Orlisk archive index";
    return false;
  }
  const auto version = Number(lines[0].substr(FirstLine.size() + 1), 1, INT32_MAX);
  if (!version) {
    return fail("no format version");
  }
  if (*version > ArchiveFolderVersion) {
    problem = "written by a newer Orlisk (format " + std::to_string(*version) +
              ", this one reads up to " + std::to_string(ArchiveFolderVersion) + ")";
    return false;
  }
  ++at;
  if (!field("memos", value)) {
    return false;
  }
  const auto count = Number(value, 0, INT32_MAX);
  if (!count) {
    return fail("not a memo count");
  }
  for (int64_t k = 0; k < *count; ++k) {
    IndexedMemo m;
    std::optional<int64_t> n;
    std::optional<std::string> bytes;
    if (!field("memo", value) || !(n = Number(value, 1, INT64_MAX))) {
      return problem.empty() ? fail("not a memo number") : false;
    }
    m.memo.id = *n;
    if (!field("file", value) || !(bytes = Decode(value))) {
      return problem.empty() ? fail("not a file name") : false;
    }
    m.file = *bytes;
    if (!field("category", value) || !(n = Number(value, 0, 255))) {
      return problem.empty() ? fail("not a category number") : false;
    }
    m.memo.category = static_cast<uint8_t>(*n);
    if (!field("category-name", value) || !(bytes = Decode(value))) {
      return problem.empty() ? fail("not a category name") : false;
    }
    m.memo.categoryName = *bytes;
    if (!field("record-id", value) || !(n = Number(value, INT32_MIN, INT32_MAX))) {
      return problem.empty() ? fail("not a record ID") : false;
    }
    m.memo.recordId = static_cast<int32_t>(*n);
    if (!field("first-seen", value) || !(n = Number(value, INT64_MIN + 1, INT64_MAX))) {
      return problem.empty() ? fail("not a time") : false;
    }
    m.memo.firstSeen = *n;
    if (!field("last-seen", value) || !(n = Number(value, INT64_MIN + 1, INT64_MAX))) {
      return problem.empty() ? fail("not a time") : false;
    }
    m.memo.lastSeen = *n;
    if (!field("on-organizer", value) || !(n = Number(value, 0, 1))) {
      return problem.empty() ? fail("not 0 or 1") : false;
    }
    m.memo.onOrganizer = *n == 1;
    if (!field("gone-since", value)) {
      return false;
    }
    if (value != "-") {
      if (!(n = Number(value, INT64_MIN + 1, INT64_MAX))) {
        --at;
        return fail("not a time");
      }
      m.memo.goneSince = *n;
    }
    if (!field("title", value) || !(bytes = Decode(value))) {
      return problem.empty() ? fail("not a title") : false;
    }
    m.memo.title = *bytes;
    if (!field("body", value) || !(bytes = Decode(value))) {
      return problem.empty() ? fail("not a body") : false;
    }
    m.memo.body = *bytes;
    if (at >= lines.size() || lines[at] != "end") {
      return fail("'end' expected");
    }
    ++at;
    memos.push_back(std::move(m));
  }
  if (at != lines.size()) {
    return fail("more than the index counts");
  }
  return true;
}

// A file of the folder that export could have written: two safe names, neither a link, the
// first a folder and the second a regular file.
bool IsMemoFile(const fs::path& folder, const std::string& file, std::string& why) {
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
  struct stat info {};
  if (lstat((folder / category).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    why = "has no folder of its own (or it is a link)";
    return false;
  }
  if (lstat((folder / category / name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    why = "is missing (or is a link)";
    return false;
  }
  return true;
}

bool ReadSmallFile(const fs::path& path, std::string& bytes, std::string& why) {
  const Descriptor file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!file.Ok() || fstat(file.Get(), &info) != 0) {
    why = errno == ELOOP ? "is a link" : std::strerror(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode) || static_cast<std::size_t>(info.st_size) > IndexLimit) {
    why = "is not an index file";
    return false;
  }
  bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = read(file.Get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      why = "cannot be read";
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  return true;
}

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

  // Names follow the archive's ids, so the same archive always gives the same folder.
  std::set<std::string> topNames{std::string(ArchiveIndexName)};
  std::map<std::string, std::string> folderOf;  // safe category name -> folder name
  std::map<std::string, std::set<std::string>> namesIn;
  std::vector<IndexedMemo> indexed;
  Result<std::vector<ArchivedMemo>> memos = archive.All();
  if (!memos) {
    result.problem = memos.Reason();
    return result;
  }
  for (ArchivedMemo& memo : memos.Value()) {
    const std::string category = SafeFileName(OrganizerTextToUtf8(memo.categoryName),
                                              CategoryFallback(memo.category), NameLimit);
    auto [at, isNew] = folderOf.try_emplace(category);
    if (isNew) {
      at->second = UniqueName(category, "", topNames);
      if (mkdirat(top.Get(), at->second.c_str(), 0755) != 0) {
        result.problem = Why(folder / at->second, std::strerror(errno));
        return result;
      }
    }
    const std::string& dirName = at->second;
    const std::string base =
        SafeFileName(OrganizerTextToUtf8(memo.title), "Untitled", NameLimit - FileSuffix.size());
    const std::string name = UniqueName(base, FileSuffix, namesIn[dirName]);
    const Descriptor dir(
        openat(top.Get(), dirName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.Ok() || !WriteNewFile(dir.Get(), name, OrganizerTextToUtf8(memo.body))) {
      result.problem = Why(folder / dirName / name, std::strerror(errno));
      return result;
    }
    indexed.push_back({std::move(memo), dirName + "/" + name});
  }
  if (!WriteNewFile(top.Get(), std::string(ArchiveIndexName), IndexText(indexed))) {
    result.problem = Why(folder / ArchiveIndexName, std::strerror(errno));
    return result;
  }
  result.ok = true;
  result.memos = static_cast<int>(indexed.size());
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
  std::string text;
  std::string why;
  if (!ReadSmallFile(indexPath, text, why)) {
    result.problem = Why(indexPath, why);
    return result;
  }
  std::vector<IndexedMemo> memos;
  if (!ParseIndex(text, memos, why)) {
    result.problem = Why(indexPath, why);
    return result;
  }
  std::vector<ArchivedMemo> taken;
  taken.reserve(memos.size());
  for (IndexedMemo& m : memos) {
    if (!IsMemoFile(folder, m.file, why)) {
      result.problem = Why(folder / m.file, why);
      return result;
    }
    taken.push_back(std::move(m.memo));
  }
  if (const Status merged = archive.Merge(taken); !merged) {
    result.problem = merged.Reason();
    return result;
  }
  result.ok = true;
  result.memos = static_cast<int>(taken.size());
  return result;
}

}  // namespace orlisk
