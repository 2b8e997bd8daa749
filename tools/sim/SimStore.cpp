#include "SimStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "TerminalText.h"
#include "link/Records.h"
#include "link/wire/Fields.h"
#include "link/wire/WireProtocol.h"

namespace orlisk::sim {
namespace {

constexpr std::array<uint8_t, 8> Magic = {'O', 'R', 'L', 'S', 'I', 'M', 'S', 'T'};
constexpr uint16_t Version = 1;

std::string ErrnoText(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// Writes the whole buffer, retrying short writes; a bounded loop since each pass writes >= 1.
bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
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

}  // namespace

std::array<std::string, CategoryCount> DefaultCategories() {
  return {"Unfiled", "Business", "Personal", "Ideas", "To Do", "Travel", "Shopping", "Misc"};
}

StoreState FreshState() {
  StoreState state;
  state.categories = DefaultCategories();
  return state;
}

std::vector<uint8_t> SerializeStore(const StoreState& state) {
  wire::FieldWriter w;
  auto text16 = [&w](const std::string& text) {
    w.U16(static_cast<uint16_t>(text.size()));
    w.Bytes(text.data(), text.size());
  };
  w.Bytes(Magic.data(), Magic.size());
  w.U16(Version);
  w.U32(static_cast<uint32_t>(state.nextRecordId));
  for (const std::string& name : state.categories) {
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
  w.U32(wire::Crc32c(w.View()));
  return w.Take();
}

std::optional<StoreState> ParseStore(std::span<const uint8_t> bytes, std::string& why) {
  // The check comes first, so that nothing below ever looks at damaged bytes.
  if (bytes.size() < Magic.size() + 2 || !std::equal(Magic.begin(), Magic.end(), bytes.begin())) {
    why = "not an organizer-sim store (bad header)";
    return std::nullopt;
  }
  const uint16_t version = static_cast<uint16_t>(bytes[8] | bytes[9] << 8);
  if (version != Version) {
    why = "store version " + std::to_string(version) + " is not supported (expected " +
          std::to_string(Version) + ")";
    return std::nullopt;
  }
  if (bytes.size() < Magic.size() + 2 + 4) {
    why = "store is truncated";
    return std::nullopt;
  }
  const std::size_t body = bytes.size() - 4;
  wire::FieldReader tail(bytes.subspan(body));
  if (wire::Crc32c(bytes.first(body)) != tail.U32()) {
    why = "store is corrupt or truncated (check failed)";
    return std::nullopt;
  }

  wire::FieldReader r(bytes.subspan(Magic.size() + 2, body - Magic.size() - 2));
  StoreState state;
  auto fail = [&why](const char* what) {
    why = std::string("store is inconsistent: ") + what;
    return std::nullopt;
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
  const uint32_t grants = r.U32();
  if (!r.Ok() || grants > r.Left() / 8) {
    return fail("grant count past the end");
  }
  for (uint32_t i = 0; i < grants; ++i) {
    const auto id = static_cast<int32_t>(r.U32());
    const auto size = static_cast<int32_t>(r.U32());
    if (id < FirstRecordId || id >= state.nextRecordId || !state.grants.emplace(id, size).second) {
      return fail("bad granted record id");
    }
  }
  const uint32_t memos = r.U32();
  if (!r.Ok() || memos > r.Left() / 11) {
    return fail("memo count past the end");
  }
  for (uint32_t i = 0; i < memos; ++i) {
    const auto id = static_cast<int32_t>(r.U32());
    StoredMemo memo;
    memo.category = r.U8();
    memo.state = static_cast<int16_t>(r.U16());
    memo.title = r.Text(r.U16());
    memo.body = r.Text(r.U16());
    if (!r.Ok()) {
      break;
    }
    if (memo.category >= CategoryCount || memo.title.size() > memo_record::TitleCapacity ||
        memo.body.size() > memo_record::BodyCapacity) {
      return fail("memo field out of range");
    }
    if (id < FirstRecordId || id >= state.nextRecordId ||
        !state.memos.emplace(id, std::move(memo)).second) {
      return fail("bad memo record id");
    }
  }
  const uint16_t tombstones = r.U16();
  if (tombstones > TombstoneCapacity) {
    return fail("more than 32 tombstones");
  }
  for (uint16_t i = 0; i < tombstones; ++i) {
    state.tombstones.push_back(static_cast<int32_t>(r.U32()));
  }
  if (!r.Ok()) {
    return fail("a field runs past the end");
  }
  if (r.Left() != 0) {
    return fail("bytes left over after the last field");
  }
  return state;
}

std::string ListStore(const StoreState& state) {
  std::string out;
  for (const auto& [id, memo] : state.memos) {
    out += std::to_string(id) + "\t" + std::to_string(memo.category) + "\t" +
           ToTerminal(memo.title) + "\t" + std::to_string(memo.body.size()) + "\n";
  }
  return out;
}

SimStore::SimStore(std::string path) : path_(std::move(path)), state_(FreshState()) {}

std::optional<std::string> SimStore::Load() {
  if (path_.empty()) {
    return std::nullopt;
  }
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      state_ = FreshState();
      return std::nullopt;
    }
    return ErrnoText("cannot open store " + path_);
  }
  std::vector<uint8_t> bytes;
  std::array<uint8_t, 65536> chunk;
  bool readFailed = false;
  // Bounded by the file's size: every pass reads at least one byte or stops.
  for (;;) {
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      readFailed = true;
      break;
    }
    if (n == 0) {
      break;
    }
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
  }
  const int savedErrno = errno;
  ::close(fd);
  if (readFailed) {
    errno = savedErrno;
    return ErrnoText("cannot read store " + path_);
  }
  std::string why;
  std::optional<StoreState> state = ParseStore(bytes, why);
  if (!state) {
    return "store " + path_ + ": " + why;
  }
  state_ = std::move(*state);
  return std::nullopt;
}

std::optional<std::string> SimStore::Commit(StoreState next) {
  if (!path_.empty()) {
    const std::string temp = path_ + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
      return ErrnoText("cannot create " + temp);
    }
    const bool written = WriteAll(fd, SerializeStore(next)) && ::fsync(fd) == 0;
    const int savedErrno = errno;
    ::close(fd);
    if (!written) {
      errno = savedErrno;
      std::string problem = ErrnoText("cannot write " + temp);
      ::unlink(temp.c_str());
      return problem;
    }
    if (::rename(temp.c_str(), path_.c_str()) != 0) {
      std::string problem = ErrnoText("cannot replace store " + path_);
      ::unlink(temp.c_str());
      return problem;
    }
    // The rename itself is only durable once the folder's entry is on disk.
    std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    if (folder.empty()) {
      folder = ".";
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
  state_ = std::move(next);
  return std::nullopt;
}

}  // namespace orlisk::sim
