// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// Little-endian fields in byte buffers: written to a growing payload, read back from untrusted
// bytes, or put and got at fixed places of a record, with every access checked against the
// buffer's end. Shared by the records, the wire codec, the simulator's store, the tray's
// notification record and the Word document reader.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orlisk {

// Appends little-endian fields to a payload.
class FieldWriter {
 public:
  // Most payloads are small; one allocation up front spares the early regrowths.
  FieldWriter() { bytes_.reserve(64); }
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      U8(static_cast<uint8_t>(v >> (8 * i)));
    }
  }
  void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void Bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
  }
  [[nodiscard]] std::size_t Size() const { return bytes_.size(); }
  [[nodiscard]] std::span<const uint8_t> View() const { return bytes_; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

// Reads little-endian fields from a hostile payload: every read is checked against what is
// left, and a failed read poisons the reader so that the caller checks once at the end.
class FieldReader {
 public:
  explicit FieldReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool Has(std::size_t n) const { return ok_ && bytes_.size() - pos_ >= n; }
  uint8_t U8() { return Has(1) ? bytes_[pos_++] : Fail<uint8_t>(); }
  uint16_t U16() {
    if (!Has(2)) {
      return Fail<uint16_t>();
    }
    const auto v = static_cast<uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  uint32_t U32() {
    if (!Has(4)) {
      return Fail<uint32_t>();
    }
    uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      v |= static_cast<uint32_t>(bytes_[pos_ + i]) << (8 * i);
    }
    pos_ += 4;
    return v;
  }
  int16_t I16() { return static_cast<int16_t>(U16()); }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  std::string Text(std::size_t n) {
    if (!Has(n)) {
      return Fail<std::string>();
    }
    std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
    pos_ += n;
    return s;
  }
  // Passes over n bytes: fields the caller does not need.
  void Skip(std::size_t n) {
    if (!Has(n)) {
      ok_ = false;
      return;
    }
    pos_ += n;
  }
  bool Copy(uint8_t* out, std::size_t n) {
    if (!Has(n)) {
      ok_ = false;
      return false;
    }
    std::copy_n(bytes_.data() + pos_, n, out);
    pos_ += n;
    return true;
  }
  [[nodiscard]] bool Ok() const { return ok_; }
  [[nodiscard]] std::size_t Left() const { return ok_ ? bytes_.size() - pos_ : 0; }
  // True when every read succeeded and nothing is left over.
  [[nodiscard]] bool Exact() const { return ok_ && pos_ == bytes_.size(); }

 private:
  template <typename T>
  T Fail() {
    ok_ = false;
    return T{};
  }
  std::span<const uint8_t> bytes_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// Fields at fixed places of a fixed-layout record. A field that would run past the end of the
// record is not written, and reads as 0. The 16-bit forms take and give signed values, as the
// records' length and state fields are declared; a caller wanting the unsigned length casts.
void PutLE16(std::span<uint8_t> record, std::size_t at, int16_t value);
[[nodiscard]] int16_t GetLE16(std::span<const uint8_t> record, std::size_t at);
void PutLE32(std::span<uint8_t> record, std::size_t at, int32_t value);
[[nodiscard]] int32_t GetLE32(std::span<const uint8_t> record, std::size_t at);

}  // namespace orlisk
