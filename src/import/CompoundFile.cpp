// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "import/CompoundFile.h"

#include <algorithm>
#include <array>

#include "base/Fields.h"

namespace orlisk {
namespace {

constexpr std::array<uint8_t, 8> Signature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::size_t HeaderSize = 512;
constexpr std::size_t HeaderFatEntries = 109;
constexpr std::size_t DirectoryEntrySize = 128;
constexpr uint32_t EndOfChain = 0xFFFFFFFE;
constexpr uint32_t NoStream = 0xFFFFFFFF;
constexpr uint8_t StreamEntry = 2;
constexpr uint8_t RootEntry = 5;

// Little-endian 32-bit words, as the allocation tables store sector numbers.
std::vector<uint32_t> Words(std::span<const uint8_t> bytes) {
  FieldReader in(bytes);
  std::vector<uint32_t> words(bytes.size() / 4);
  for (uint32_t& word : words) {
    word = in.U32();
  }
  return words;
}

char16_t Upper(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool SameName(const std::u16string& stored, std::string_view wanted) {
  return stored.size() == wanted.size() &&
         std::equal(stored.begin(), stored.end(), wanted.begin(), [](char16_t a, char b) {
           return Upper(a) == Upper(static_cast<unsigned char>(b));
         });
}

// The first `wanted` sectors of the chain from `start` through `table`, or all of it up to its
// end. A chain is finite: one that names a sector past the `room` there is, or comes back to a
// sector it passed, is damaged, so no chain is longer than its space can hold.
std::optional<std::vector<uint32_t>> Chain(const std::vector<uint32_t>& table, uint32_t start,
                                           std::size_t room,
                                           std::size_t wanted = static_cast<std::size_t>(-1)) {
  std::vector<bool> seen(std::min(table.size(), room), false);
  std::vector<uint32_t> chain;
  for (uint32_t sector = start; chain.size() < wanted && sector != EndOfChain;
       sector = table[sector]) {
    if (sector >= seen.size() || seen[sector]) {
      return std::nullopt;
    }
    seen[sector] = true;
    chain.push_back(sector);
  }
  return chain;
}

// Sectors of the given size needed for a stream of the given size.
uint64_t SectorsFor(uint64_t size, uint32_t sectorSize) {
  return size / sectorSize + (size % sectorSize != 0 ? 1 : 0);
}

}  // namespace

CompoundFile::CompoundFile(std::span<const uint8_t> file) : file_(file) {
  if (file_.size() < HeaderSize || !std::equal(Signature.begin(), Signature.end(), file_.begin())) {
    status_ = Status::NotCompound;
    return;
  }
  if (!ReadHeaderAndTables() || !ReadDirectory()) {
    if (status_ == Status::Ok) {
      status_ = Status::Damaged;
    }
  }
}

bool CompoundFile::ReadHeaderAndTables() {
  FieldReader header(file_.first(HeaderSize));
  header.Skip(0x1C);
  const uint16_t byteOrder = header.U16();
  const uint16_t sectorShift = header.U16();
  const uint16_t miniShift = header.U16();
  header.Skip(6 + 4);  // reserved; directory sector count (version 4 only)
  const uint32_t fatSectors = header.U32();
  firstDirectorySector_ = header.U32();
  header.Skip(4);  // transaction signature
  miniCutoff_ = header.U32();
  firstMiniFatSector_ = header.U32();
  const uint32_t miniFatSectors = header.U32();
  uint32_t difatSector = header.U32();
  const uint32_t difatSectors = header.U32();
  if (byteOrder != 0xFFFE || (sectorShift != 9 && sectorShift != 12) || miniShift != 6) {
    status_ = Status::NotCompound;
    return false;
  }
  sectorSize_ = 1u << sectorShift;
  miniSectorSize_ = 1u << miniShift;

  // No table can name more sectors than the file holds; this also bounds every loop below.
  const std::size_t sectorsInFile = SectorsInFile();
  if (fatSectors > sectorsInFile || difatSectors > sectorsInFile ||
      miniFatSectors > sectorsInFile) {
    return false;
  }

  std::vector<uint32_t> fatSectorList;
  for (std::size_t i = 0; i < HeaderFatEntries && fatSectorList.size() < fatSectors; ++i) {
    fatSectorList.push_back(header.U32());
  }
  const std::size_t perDifatSector = sectorSize_ / 4 - 1;
  for (uint32_t n = 0; n < difatSectors && fatSectorList.size() < fatSectors; ++n) {
    std::vector<uint8_t> sector;
    if (!AppendSector(sector, difatSector, sectorSize_)) {
      return false;
    }
    const std::vector<uint32_t> words = Words(sector);
    for (std::size_t i = 0; i < perDifatSector && fatSectorList.size() < fatSectors; ++i) {
      fatSectorList.push_back(words[i]);
    }
    difatSector = words[perDifatSector];
  }
  if (fatSectorList.size() < fatSectors) {
    return false;
  }

  std::vector<uint8_t> fatBytes;
  fatBytes.reserve(static_cast<std::size_t>(fatSectors) * sectorSize_);
  for (const uint32_t sector : fatSectorList) {
    if (!AppendSector(fatBytes, sector, sectorSize_)) {
      return false;
    }
  }
  fat_ = Words(fatBytes);

  if (miniFatSectors > 0) {
    const auto miniFatBytes =
        ReadChain(firstMiniFatSector_, static_cast<uint64_t>(miniFatSectors) * sectorSize_);
    if (!miniFatBytes) {
      return false;
    }
    miniFat_ = Words(*miniFatBytes);
  }
  return true;
}

bool CompoundFile::ReadDirectory() {
  const auto chain = Chain(fat_, firstDirectorySector_, SectorsInFile());
  if (!chain || chain->empty()) {
    return false;
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(chain->size() * sectorSize_);
  for (const uint32_t sector : *chain) {
    if (!AppendSector(bytes, sector, sectorSize_)) {
      return false;
    }
  }
  const bool wide = sectorSize_ == 4096;  // version 4 keeps 64-bit stream sizes
  for (std::size_t at = 0; at + DirectoryEntrySize <= bytes.size(); at += DirectoryEntrySize) {
    FieldReader raw(std::span<const uint8_t>(bytes.data() + at, DirectoryEntrySize));
    std::u16string name(32, u'\0');
    for (char16_t& c : name) {
      c = static_cast<char16_t>(raw.U16());
    }
    // The length counts bytes with the terminating zero.
    const uint16_t nameBytes = raw.U16();
    name.resize(nameBytes >= 2 && nameBytes <= 64 ? nameBytes / 2 - 1 : 0);
    Entry entry;
    entry.name = std::move(name);
    entry.type = raw.U8();
    raw.Skip(1);  // colour in the tree
    entry.left = raw.U32();
    entry.right = raw.U32();
    entry.child = raw.U32();
    raw.Skip(16 + 4 + 16);  // class, state bits, times
    entry.start = raw.U32();
    const uint32_t sizeLow = raw.U32();
    const uint32_t sizeHigh = raw.U32();
    // Version 3 writers may leave the high half as garbage; only version 4 uses it.
    entry.size = wide ? (static_cast<uint64_t>(sizeHigh) << 32 | sizeLow) : sizeLow;
    entries_.push_back(std::move(entry));
  }
  return !entries_.empty() && entries_[0].type == RootEntry;
}

bool CompoundFile::AppendSector(std::vector<uint8_t>& out, uint32_t sector,
                                std::size_t count) const {
  const uint64_t offset = (static_cast<uint64_t>(sector) + 1) * sectorSize_;
  if (count > sectorSize_ || offset > file_.size() || count > file_.size() - offset) {
    return false;
  }
  out.insert(out.end(), file_.begin() + static_cast<std::ptrdiff_t>(offset),
             file_.begin() + static_cast<std::ptrdiff_t>(offset + count));
  return true;
}

std::optional<std::vector<uint8_t>> CompoundFile::ReadChain(uint32_t start, uint64_t size) {
  // A size that needs more sectors than the file has is damaged before anything is held for it.
  const uint64_t needed = SectorsFor(size, sectorSize_);
  if (needed > SectorsInFile()) {
    return std::nullopt;
  }
  const auto chain = Chain(fat_, start, SectorsInFile(), static_cast<std::size_t>(needed));
  if (!chain || chain->size() < needed) {
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  uint64_t left = size;
  for (const uint32_t sector : *chain) {
    const std::size_t count = static_cast<std::size_t>(std::min<uint64_t>(left, sectorSize_));
    if (!AppendSector(bytes, sector, count)) {
      return std::nullopt;
    }
    left -= count;
  }
  return bytes;
}

std::optional<std::vector<uint8_t>> CompoundFile::ReadMiniChain(uint32_t start, uint64_t size) {
  const std::vector<uint8_t>& mini = *miniStream_;
  const uint64_t needed = SectorsFor(size, miniSectorSize_);
  const std::size_t room = static_cast<std::size_t>(SectorsFor(mini.size(), miniSectorSize_));
  if (needed > room) {
    return std::nullopt;
  }
  const auto chain = Chain(miniFat_, start, room, static_cast<std::size_t>(needed));
  if (!chain || chain->size() < needed) {
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  uint64_t left = size;
  for (const uint32_t sector : *chain) {
    const uint64_t offset = static_cast<uint64_t>(sector) * miniSectorSize_;
    const std::size_t count = static_cast<std::size_t>(std::min<uint64_t>(left, miniSectorSize_));
    if (offset + count > mini.size()) {
      return std::nullopt;
    }
    bytes.insert(bytes.end(), mini.begin() + static_cast<std::ptrdiff_t>(offset),
                 mini.begin() + static_cast<std::ptrdiff_t>(offset + count));
    left -= count;
  }
  return bytes;
}

const CompoundFile::Entry* CompoundFile::FindInRoot(std::string_view name) const {
  // The root's children form a binary tree through left and right; visit each entry once.
  std::vector<bool> seen(entries_.size(), false);
  std::vector<uint32_t> pending = {entries_[0].child};
  while (!pending.empty()) {
    const uint32_t id = pending.back();
    pending.pop_back();
    if (id == NoStream || id >= entries_.size() || seen[id]) {
      continue;
    }
    seen[id] = true;
    const Entry& entry = entries_[id];
    if (entry.type == StreamEntry && SameName(entry.name, name)) {
      return &entry;
    }
    pending.push_back(entry.left);
    pending.push_back(entry.right);
  }
  return nullptr;
}

Result<std::optional<std::vector<uint8_t>>> CompoundFile::ReadStream(std::string_view name) {
  if (status_ != Status::Ok) {
    return Failure{ErrorKind::Unreadable, "the file is no compound file it can read"};
  }
  const Entry* entry = FindInRoot(name);
  if (entry == nullptr) {
    return std::optional<std::vector<uint8_t>>();
  }
  std::optional<std::vector<uint8_t>> bytes;
  if (entry->size >= miniCutoff_) {
    bytes = ReadChain(entry->start, entry->size);
  } else {
    if (!miniStream_) {
      miniStream_ = ReadChain(entries_[0].start, entries_[0].size);
    }
    if (miniStream_) {
      bytes = ReadMiniChain(entry->start, entry->size);
    }
  }
  if (!bytes) {
    return Failure{ErrorKind::Unreadable,
                   "the chain of stream " + std::string(name) + " does not fit the file"};
  }
  return bytes;
}

}  // namespace orlisk
