// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// A reader of OLE2 compound files (the container of Word 97-2003 documents), over bytes
// already in memory.
//
// The input is hostile: every sector number, chain and size comes from the file and is
// checked before use. A chain that runs past the file, comes back to a sector it passed, or ends
// before its stream's size makes the file damaged, as does a size that needs more sectors than
// the file has; nothing is ever read outside the given bytes, every loop is bounded by the
// number of sectors the file can hold, and no stream read is larger than the file.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace orlisk {

class CompoundFile {
 public:
  enum class Status {
    Ok,
    NotCompound,  // no compound-file signature, or a header no writer produces
    Damaged,      // a chain, size or directory that does not fit the file
  };

  // Reads the header, the allocation tables and the directory. The bytes must outlive this.
  explicit CompoundFile(std::span<const uint8_t> file);

  [[nodiscard]] Status status() const { return status_; }

  // A stream directly under the root storage, by name (ASCII, compared ignoring case as the
  // format says): its bytes, nullopt when there is none, a failure when its chain is bad. Only
  // for a file whose status is Ok, which a read leaves as it was.
  Result<std::optional<std::vector<uint8_t>>> ReadStream(std::string_view name);

 private:
  struct Entry {
    std::u16string name;
    uint8_t type = 0;
    uint32_t left = 0, right = 0, child = 0;
    uint32_t start = 0;
    uint64_t size = 0;
  };

  bool ReadHeaderAndTables();
  bool ReadDirectory();
  bool AppendSector(std::vector<uint8_t>& out, uint32_t sector, std::size_t count) const;
  // A stream's bytes through the allocation table, or through the mini table from the mini
  // stream; each at most as large as the space its chain runs through.
  [[nodiscard]] std::optional<std::vector<uint8_t>> ReadChain(uint32_t start, uint64_t size);
  [[nodiscard]] std::optional<std::vector<uint8_t>> ReadMiniChain(uint32_t start, uint64_t size);
  [[nodiscard]] std::size_t SectorsInFile() const { return file_.size() / sectorSize_; }
  [[nodiscard]] const Entry* FindInRoot(std::string_view name) const;

  std::span<const uint8_t> file_;
  Status status_ = Status::Ok;
  uint32_t sectorSize_ = 512;
  uint32_t miniSectorSize_ = 64;
  uint32_t miniCutoff_ = 4096;
  uint32_t firstDirectorySector_ = 0;
  uint32_t firstMiniFatSector_ = 0;
  std::vector<uint32_t> fat_;
  std::vector<uint32_t> miniFat_;
  std::vector<Entry> entries_;
  std::optional<std::vector<uint8_t>> miniStream_;
};

}  // namespace orlisk
