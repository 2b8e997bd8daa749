// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "sim/SimStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>

#include "base/Fields.h"
#include "link/Records.h"
#include "link/wire/WireProtocol.h"
#include "sim/OrganizerDevice.h"
#include "sim/TerminalText.h"

namespace orlisk::sim {
namespace {

// Keeps the memos of the simulated organizer in one binary file and turns that file into a
// StoreState and back. SerializeStore and ParseStore mirror each other field by field, and
// LargestStoreSize adds up the same layout as a bound for reading. Lock, Load and Commit work on
// the path that FindTarget settles once; with an empty path they touch no file and the state lives
// in memory. Load and Commit neither take nor test the lock, so Lock has to come first to keep
// other processes out. The remaining functions build or print a StoreState without touching files.
constexpr std::array<uint8_t, 8> Magic = {'O', 'R', 'L', 'S', 'I', 'M', 'S', 'T'};
// CheckHeader refuses every other number, so a change to the layout needs a new one here, or old
// files would be read with the wrong fields.
constexpr uint16_t Version = 1;
// A chain of symlinks longer than this is taken for a loop (the kernel's own limit).
constexpr int MostSymlinkHops = 40;

namespace fs = std::filesystem;

// Writes the whole buffer, retrying short writes; a bounded loop since each pass writes >= 1.
bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  // Bytes already written. If 3000 of 8000 bytes go out in the first pass, the second starts at
  // offset 3000.
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads up to limit bytes into bytes (appending); false on a read error (errno kept). A
// bounded loop: every pass reads at least one byte or stops.
bool ReadUpTo(int fd, std::vector<uint8_t>& bytes, std::size_t limit) {
  // The limit counts what bytes already holds, so a second call with a larger limit carries on
  // where the first stopped. The end of the file also returns true; a caller that needs a full
  // length must check the size itself.
  std::array<uint8_t, 65536> chunk;
  while (bytes.size() < limit) {
    const ssize_t n = ::read(fd, chunk.data(), std::min(chunk.size(), limit - bytes.size()));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      return false;
    }
    if (n == 0) {
      break;
    }
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
  }
  return true;
}

// Whether a file of this kind can be a store; the reason says what keeps it from being one.
Status CheckKind(const struct stat& info) {
  // The reasons have no subject, because Lock and Load put the store's name in front of them.
  if (S_ISDIR(info.st_mode)) {
    return Failure{ErrorKind::Unreadable, "is a folder, not a store file"};
  }
  if (!S_ISREG(info.st_mode)) {
    return Failure{ErrorKind::Unreadable, "is not a regular file"};
  }
  return {};
}

}  // namespace

// The position is the category number stored in a memo, so 0 is Unfiled and 3 is Ideas; reordering
// the names would relabel existing memos.
std::array<std::string, CategoryCount> DefaultCategories() {
  return {"Unfiled", "Business", "Personal", "Ideas", "To Do", "Travel", "Shopping", "Misc"};
}

StoreState FreshState() {
  StoreState state;
  state.categories = DefaultCategories();
  return state;
}

std::vector<uint8_t> SerializeStore(const StoreState& state) {
  FieldWriter w;
  // The length goes out in 16 bits and would wrap above 65535, while the text is written whole.
  // Callers must keep title and body within their record capacities, which ParseStore enforces
  // when reading.
  auto text16 = [&w](const std::string& text) {
    w.U16(static_cast<uint16_t>(text.size()));
    w.Bytes(text.data(), text.size());
  };
  w.Bytes(Magic.data(), Magic.size());
  w.U16(Version);
  w.U32(static_cast<uint32_t>(state.nextRecordId));
  for (const std::string& name : state.categories) {
    // A longer name is cut, since ParseStore refuses a length above the capacity and the whole
    // store would then be unreadable.
    const std::size_t n = std::min(name.size(), CategoryNameCapacity);
    w.U8(static_cast<uint8_t>(n));
    w.Bytes(name.data(), n);
  }
  w.U32(static_cast<uint32_t>(state.grants.size()));
  for (const auto& [id, size] : state.grants) {
    w.U32(static_cast<uint32_t>(id));
    w.U32(static_cast<uint32_t>(size));
  }
  w.U32(static_cast<uint32_t>(state.memos.size()));
  for (const auto& [id, memo] : state.memos) {
    w.U32(static_cast<uint32_t>(id));
    w.U8(memo.category);
    w.U16(static_cast<uint16_t>(memo.state));
    text16(memo.title);
    text16(memo.body);
  }
  w.U16(static_cast<uint16_t>(state.tombstones.size()));
  for (int32_t id : state.tombstones) {
    w.U32(static_cast<uint32_t>(id));
  }
  // The check covers everything before it, header included, so it must stay the last field
  // written.
  w.U32(wire::Crc32c(w.View()));
  return w.Take();
}

std::size_t LargestStoreSize() {
  constexpr std::size_t categories = CategoryCount * (1 + CategoryNameCapacity);
  // In order: ID, category, state, title length, title, body length, body. A field added to
  // SerializeStore must be added here too, or Load would refuse a full store as too large.
  constexpr std::size_t memo =
      4 + 1 + 2 + 2 + memo_record::TitleCapacity + 2 + memo_record::BodyCapacity;
  return HeaderSize + 4 + categories + 4 + 8 * RecordCapacity + 4 + memo * RecordCapacity + 2 +
         4 * TombstoneCapacity + 4;
}

Status CheckHeader(std::span<const uint8_t> header) {
  // The length test must come first: std::equal reads as many bytes from header as Magic has,
  // without looking at where header ends.
  if (header.size() < HeaderSize || !std::equal(Magic.begin(), Magic.end(), header.begin())) {
    return Failure{ErrorKind::Unreadable, "not an organizer-sim store (bad header)"};
  }
  // Low byte first: the bytes 1 and 0 give version 1.
  const uint16_t version = static_cast<uint16_t>(header[8] | header[9] << 8);
  if (version != Version) {
    return Failure{ErrorKind::Unreadable, "version " + std::to_string(version) +
                                              " is not supported (expected " +
                                              std::to_string(Version) + ")"};
  }
  return {};
}

Result<StoreState> ParseStore(std::span<const uint8_t> bytes) {
  // The check comes first, so that nothing below ever looks at damaged bytes.
  if (Status header = CheckHeader(bytes); !header) {
    return Failure{ErrorKind::Unreadable, header.Reason()};
  }
  // Ensures that body is at least HeaderSize, so the subtraction for the field reader below cannot
  // wrap around.
  if (bytes.size() < HeaderSize + 4) {
    return Failure{ErrorKind::Unreadable, "truncated"};
  }
  const std::size_t body = bytes.size() - 4;
  FieldReader tail(bytes.subspan(body));
  if (wire::Crc32c(bytes.first(body)) != tail.U32()) {
    return Failure{ErrorKind::Unreadable, "corrupt or truncated (check failed)"};
  }

  FieldReader r(bytes.subspan(HeaderSize, body - HeaderSize));
  StoreState state;
  auto fail = [](const char* what) {
    return Failure{ErrorKind::Unreadable, std::string("inconsistent: ") + what};
  };
  state.nextRecordId = static_cast<int32_t>(r.U32());
  if (state.nextRecordId < FirstRecordId) {
    return fail("next record id below the first");
  }
  for (std::string& name : state.categories) {
    const uint8_t n = r.U8();
    if (n > CategoryNameCapacity) {
      return fail("category name longer than 16 bytes");
    }
    name = r.Text(n);
  }
  // An ID counts as issued from FirstRecordId up to, but not including, the next one. With a next
  // ID of 10, 9 passes and 10 is refused. This is why nextRecordId is read before any list of IDs.
  auto issued = [&state](int32_t id) { return id >= FirstRecordId && id < state.nextRecordId; };
  const uint32_t grants = r.U32();
  // A grant takes 8 bytes, so the count is held against what is left before the loop trusts it:
  // with 20 bytes left, 2 grants can fit and a count of 3 is refused.
  if (!r.Ok() || grants > r.Left() / 8) {
    return fail("grant count past the end");
  }
  if (grants > RecordCapacity) {
    return fail("more grants than the ID table holds");
  }
  for (uint32_t i = 0; i < grants; ++i) {
    const auto id = static_cast<int32_t>(r.U32());
    const auto size = static_cast<int32_t>(r.U32());
    // emplace reports false for an ID already in the table, so a repeated grant fails here as
    // well.
    if (!issued(id) || !state.grants.emplace(id, size).second) {
      return fail("bad granted record id");
    }
    if (size < SmallestRecord || size > LargestRecord) {
      return fail("grant of a record size outside 25..3609");
    }
  }
  const uint32_t memos = r.U32();
  // 11 bytes is the smallest memo, one with empty title and body: 4 for the ID, 1 for the
  // category, 2 for the state and 2 for each length.
  if (!r.Ok() || memos > r.Left() / 11) {
    return fail("memo count past the end");
  }
  if (memos > RecordCapacity) {
    return fail("more memos than the ID table holds");
  }
  for (uint32_t i = 0; i < memos; ++i) {
    const auto id = static_cast<int32_t>(r.U32());
    StoredMemo memo;
    memo.category = r.U8();
    memo.state = static_cast<int16_t>(r.U16());
    memo.title = r.Text(r.U16());
    memo.body = r.Text(r.U16());
    // Leaves before a half-read memo is judged or stored. The tombstone loop tests Ok too, and the
    // check after it reports the field that ran out.
    if (!r.Ok()) {
      break;
    }
    if (memo.category >= CategoryCount || memo.title.size() > memo_record::TitleCapacity ||
        memo.body.size() > memo_record::BodyCapacity) {
      return fail("memo field out of range");
    }
    // Only live memos are kept: a mark deletes at once, a deleted memo is a tombstone.
    if (memo.state != LiveState) {
      return fail("memo tag state other than 0");
    }
    if (!issued(id) || !state.memos.emplace(id, std::move(memo)).second) {
      return fail("bad memo record id");
    }
  }
  const uint16_t tombstones = r.U16();
  if (tombstones > TombstoneCapacity) {
    return fail("more than 32 tombstones");
  }
  std::set<int32_t> buried;
  for (uint16_t i = 0; i < tombstones && r.Ok(); ++i) {
    const auto id = static_cast<int32_t>(r.U32());
    if (!r.Ok()) {
      break;
    }
    // Needs the memos already parsed, because an ID cannot be both deleted and live. The set finds
    // repeats, while the list in the state keeps the order of the file.
    if (!issued(id) || !buried.insert(id).second || state.memos.contains(id)) {
      return fail("tombstone that repeats, was never granted or is a live memo");
    }
    state.tombstones.push_back(id);
  }
  if (!r.Ok()) {
    return fail("a field runs past the end");
  }
  // Surplus bytes mean the counts and the content disagree, even though the check matched.
  if (r.Left() != 0) {
    return fail("bytes left over after the last field");
  }
  return state;
}

StoreState FilledUpTo(StoreState state, std::size_t memos) {
  // Every live memo and every open grant holds an ID of the table.
  while (state.memos.size() < memos && state.memos.size() + state.grants.size() < RecordCapacity &&
         state.nextRecordId < std::numeric_limits<int32_t>::max()) {
    const int32_t id = state.nextRecordId++;
    const std::string number = std::to_string(id);
    StoredMemo memo;
    // Spreads the memos over the categories: with 8 of them, ID 13 lands in category 5.
    memo.category = static_cast<uint8_t>(static_cast<std::size_t>(id) % CategoryCount);
    memo.title = "Memo " + number + ":";
    // Whole phrases are added until the field is full or overrun, then resize cuts to the exact
    // capacity. The body below is built the same way, so its last line may break off in the
    // middle.
    while (memo.title.size() < memo_record::TitleCapacity) {
      memo.title += " a title as long as its field";
    }
    memo.title.resize(memo_record::TitleCapacity);
    for (int line = 1; memo.body.size() < memo_record::BodyCapacity; ++line) {
      memo.body += "Line " + std::to_string(line) + " of memo " + number + ", filled in.\r\n";
    }
    memo.body.resize(memo_record::BodyCapacity);
    state.memos.emplace(id, std::move(memo));
  }
  return state;
}

std::string ListStore(const StoreState& state) {
  std::string out;
  for (const auto& [id, memo] : state.memos) {
    // The size is that of the stored body in bytes.
    out += std::to_string(id) + "\t" + std::to_string(memo.category) + "\t" +
           ToTerminal(memo.title) + "\t" + std::to_string(memo.body.size()) + "\n";
  }
  return out;
}

std::optional<std::string> ShowMemo(const StoreState& state, int32_t id, bool raw) {
  const auto found = state.memos.find(id);
  if (found == state.memos.end()) {
    return std::nullopt;
  }
  const StoredMemo& memo = found->second;
  // The index is tested first, so a category number without a name is still printed, just by
  // itself.
  const std::string name =
      memo.category < state.categories.size() ? state.categories[memo.category] : std::string();
  std::string out = "Category: " + std::to_string(memo.category);
  if (!name.empty()) {
    out += " " + (raw ? name : ToTerminal(name));
  }
  out += "\nTitle: " + (raw ? memo.title : ToTerminal(memo.title));
  // Counts the stored bytes, which can differ from the length of the converted text printed below.
  out += "\nBody: " + std::to_string(memo.body.size()) + " bytes\n\n";
  out += raw ? memo.body : ToUtf8Text(memo.body);
  return out;
}

// Touches no file: until Load succeeds, the state is a fresh store.
SimStore::SimStore(std::string path) : path_(std::move(path)), state_(FreshState()) {}

SimStore::~SimStore() {
  // Closing the descriptor releases the lock; the lock file itself stays on disk.
  if (lockFd_ >= 0) {
    ::close(lockFd_);
  }
}

Status SimStore::FindTarget() {
  // Resolved once, so the lock, the load and each commit agree on one file even if a link changes
  // meanwhile. Callers must rule out an empty path first.
  if (!target_.empty()) {
    return {};
  }
  fs::path at = path_;
  for (int hop = 0; hop < MostSymlinkHops; ++hop) {
    std::error_code error;
    // A path that does not exist is no symlink either, so a dangling link settles on the file it
    // points to, and Commit creates the store there.
    if (!fs::is_symlink(fs::symlink_status(at, error))) {
      target_ = at.string();
      return {};
    }
    const fs::path next = fs::read_symlink(at, error);
    if (error) {
      return Failure{ErrorKind::Unreadable,
                     Subject() + ": cannot read the link " + at.string() + ": " + error.message()};
    }
    // A relative link counts from the folder holding it: /a/store pointing to ../b/memos becomes
    // /a/../b/memos.
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  return Failure{ErrorKind::Unreadable, Subject() + ": too many levels of symbolic links"};
}

Status SimStore::Lock() {
  if (path_.empty() || lockFd_ >= 0) {
    return {};
  }
  if (Status found = FindTarget(); !found) {
    return found;
  }
  fs::path folder = fs::path(target_).parent_path();
  if (folder.empty()) {
    folder = ".";
  }
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    return Failure{ErrorKind::Unreadable, Subject() + ": there is no folder " + folder.string()};
  }
  // Before the lock file is made beside it: a folder or a device is no store.
  struct stat info {};
  // A failed stat is let through, because a store that does not exist yet can be locked too.
  if (::stat(target_.c_str(), &info) == 0) {
    if (const Status kind = CheckKind(info); !kind) {
      return Failure{ErrorKind::Unreadable, Subject() + ": " + kind.Reason()};
    }
  }
  // The lock sits on a file of its own because Commit replaces the store by a rename; a lock on
  // the store would stay with the old file.
  const std::string lockPath = target_ + ".lock";
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    return WithErrno(Subject() + ": cannot open the lock file " + lockPath);
  }
  // Start and length stay zero, and a zero length reaches to the end of the file, so even an empty
  // lock file is covered. These locks belong to the process, and closing any other descriptor of
  // the lock file would drop them.
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (::fcntl(fd, F_SETLK, &whole) != 0) {
    // Noted before the message is built, which may change errno.
    const bool held = errno == EACCES || errno == EAGAIN;
    Failure failure = WithErrno(Subject() + ": cannot lock " + lockPath);
    if (held) {
      // F_GETLK overwrites the struct it is given. It reports F_UNLCK if the holder has gone in
      // the meantime, and the message then names no process.
      struct flock holder = whole;
      failure.reason = Subject() + ": in use by another organizer-sim";
      if (::fcntl(fd, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK) {
        failure.reason += " (process " + std::to_string(holder.l_pid) + ")";
      }
    }
    ::close(fd);
    return failure;
  }
  lockFd_ = fd;
  return {};
}

Status SimStore::Load() {
  if (path_.empty()) {
    return {};
  }
  if (Status found = FindTarget(); !found) {
    return found;
  }
  // Non-blocking, so that a FIFO cannot hold the open up; it is refused just below.
  const int fd = ::open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    // A missing file is an empty store, not an error; the first Commit creates it.
    if (errno == ENOENT) {
      state_ = FreshState();
      return {};
    }
    return WithErrno(Subject() + ": cannot open");
  }
  std::vector<uint8_t> bytes;
  // Starts as success, and the first step of the chain that fails sets the reason. The steps do
  // not return, so the descriptor is closed in one place; the order refuses foreign files after
  // reading no more than a header.
  Status read;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    read = WithErrno(Subject() + ": cannot look at it");
  } else if (const Status kind = CheckKind(info); !kind) {
    read = Failure{ErrorKind::Unreadable, Subject() + ": " + kind.Reason()};
  } else if (static_cast<uint64_t>(info.st_size) > LargestStoreSize()) {
    read = Failure{ErrorKind::Unreadable, Subject() + ": " + std::to_string(info.st_size) +
                                              " bytes, larger than any store (at most " +
                                              std::to_string(LargestStoreSize()) + ")"};
  } else if (!ReadUpTo(fd, bytes, HeaderSize)) {
    read = WithErrno(Subject() + ": cannot read");
  } else if (const Status header = CheckHeader(bytes); !header) {
    read = Failure{ErrorKind::Unreadable, Subject() + ": " + header.Reason()};
  } else if (!ReadUpTo(fd, bytes, LargestStoreSize() + 1)) {
    // One byte past the largest store shows a file that grew meanwhile; the parse refuses it.
    read = WithErrno(Subject() + ": cannot read");
  }
  ::close(fd);
  if (!read) {
    return read;
  }
  Result<StoreState> state = ParseStore(bytes);
  if (!state) {
    return Failure{ErrorKind::Unreadable, Subject() + ": " + state.Reason()};
  }
  // Reached only after a full parse, so a failed load leaves the previous state in place.
  state_ = std::move(state).Value();
  return {};
}

Status SimStore::Commit(StoreState next) {
  if (!path_.empty()) {
    if (Status found = FindTarget(); !found) {
      return found;
    }
    // It sits beside the target because a rename cannot cross file systems. The name is fixed, so
    // two writers would overwrite each other's file without the lock; a leftover from a crash is
    // simply truncated.
    const std::string temp = target_ + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
      return WithErrno(Subject() + ": cannot create " + temp);
    }
    // The data must be on disk before the rename, or a crash could leave the store's name on an
    // incomplete file. Until then the old store is untouched.
    const bool written = WriteAll(fd, SerializeStore(next)) && ::fsync(fd) == 0;
    // close may change errno, and the message needs the error of the write or the sync.
    const int savedErrno = errno;
    ::close(fd);
    if (!written) {
      errno = savedErrno;
      Failure failure = WithErrno(Subject() + ": cannot write " + temp);
      ::unlink(temp.c_str());
      return failure;
    }
    if (::rename(temp.c_str(), target_.c_str()) != 0) {
      Failure failure = WithErrno(Subject() + ": cannot rename " + temp + " onto " + target_);
      ::unlink(temp.c_str());
      return failure;
    }
    // The rename itself is only durable once the folder's entry is on disk.
    fs::path folder = fs::path(target_).parent_path();
    if (folder.empty()) {
      folder = ".";
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
  // Comes last, so that a commit that fails to write or rename leaves memory matching the old
  // file.
  state_ = std::move(next);
  return {};
}

}  // namespace orlisk::sim
