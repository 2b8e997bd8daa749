// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "import/WordReader.h"

#include <array>
#include <optional>
#include <vector>

#include "base/Fields.h"
#include "import/CompoundFile.h"

namespace orlisk {
namespace {

constexpr uint16_t WordIdent = 0xA5EC;
constexpr uint16_t FirstWord97Fib = 193;
constexpr uint16_t EncryptedFlag = 0x0100;
constexpr uint16_t WhichTableFlag = 0x0200;
constexpr uint16_t ObfuscatedFlag = 0x8000;
constexpr std::size_t FcClxIndex = 33;  // fcClx/lcbClx pair in the FIB's offset table
constexpr uint32_t CompressedFlag = 0x40000000;
constexpr uint32_t FcMask = 0x3FFFFFFF;

constexpr char16_t FieldBegin = 0x13;
constexpr char16_t FieldSeparator = 0x14;
constexpr char16_t FieldEnd = 0x15;
constexpr char16_t CellEnd = 0x07;
constexpr char16_t ParagraphMark = 0x0D;

// 8-bit ("compressed") text is Windows-1252 except that Word maps only these codes of
// 0x80-0x9F; the rest (0x80, 0x8E, 0x9E among them) stand for the code itself.
constexpr std::array<char16_t, 32> CompressedHigh = {
    0x0080, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x008E, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x009E, 0x0178};

char16_t FromCompressed(uint8_t byte) {
  return byte >= 0x80 && byte <= 0x9F ? CompressedHigh[byte - 0x80] : char16_t{byte};
}

// Turns the stored story into the range's text one character at a time, so the stored text
// is never held whole.
class RangeBuilder {
 public:
  explicit RangeBuilder(std::size_t expected) { text_.reserve(expected); }
  void Add(char16_t c) {
    if (c == FieldBegin) {
      fields_.push_back(false);
      ++inCode_;
    } else if (c == FieldSeparator) {
      if (!fields_.empty() && !fields_.back()) {
        fields_.back() = true;
        --inCode_;
      }
    } else if (c == FieldEnd) {
      if (!fields_.empty()) {
        if (!fields_.back()) {
          --inCode_;
        }
        fields_.pop_back();
      }
    } else if (inCode_ == 0) {
      if (c == CellEnd) {
        text_.push_back(ParagraphMark);
      }
      text_.push_back(c);
    }
  }
  std::u16string Take() { return std::move(text_); }

 private:
  std::u16string text_;
  std::vector<bool> fields_;  // one per open field: true once its result shows
  std::size_t inCode_ = 0;    // open fields still in their code
};

struct Fib {
  uint16_t flags = 0;
  int32_t ccpText = 0;
  uint32_t fcClx = 0;
  uint32_t lcbClx = 0;
};

// The parts of the file information block this reader needs; each section is preceded by its
// count, so later Word versions with longer sections read the same way.
WordFailure ReadFib(std::span<const uint8_t> stream, Fib& fib) {
  FieldReader in(stream);
  const uint16_t ident = in.U16();
  const uint16_t nFib = in.U16();
  if (!in.Ok() || ident != WordIdent) {
    return WordFailure::NotWord97;
  }
  if (nFib < FirstWord97Fib) {
    return WordFailure::NotWord97;
  }
  in.Skip(6);
  fib.flags = in.U16();
  if (!in.Ok()) {
    return WordFailure::Damaged;
  }
  if ((fib.flags & (EncryptedFlag | ObfuscatedFlag)) != 0) {
    return WordFailure::Encrypted;
  }
  in.Skip(0x20 - 0x0C);
  const uint16_t csw = in.U16();
  in.Skip(2u * csw);
  const uint16_t cslw = in.U16();
  if (cslw < 4) {
    return WordFailure::Damaged;
  }
  in.Skip(12);  // cbMac and two reserved words
  fib.ccpText = in.I32();
  in.Skip(4u * (cslw - 4));
  const uint16_t cbRgFcLcb = in.U16();
  if (cbRgFcLcb <= FcClxIndex) {
    return WordFailure::Damaged;
  }
  in.Skip(8 * FcClxIndex);
  fib.fcClx = in.U32();
  fib.lcbClx = in.U32();
  return in.Ok() ? WordFailure::None : WordFailure::Damaged;
}

struct Piece {
  uint32_t cpStart = 0;
  uint32_t cpEnd = 0;
  uint32_t fc = 0;  // with the compressed flag
};

// The piece table: the Clx's property runs are passed over up to its one piece descriptor
// table, whose character positions must rise from 0.
std::optional<std::vector<Piece>> ReadPieces(std::span<const uint8_t> table, const Fib& fib) {
  if (static_cast<uint64_t>(fib.fcClx) + fib.lcbClx > table.size()) {
    return std::nullopt;
  }
  FieldReader clx(table.subspan(fib.fcClx, fib.lcbClx));
  while (clx.Ok() && clx.Left() > 0) {
    const uint8_t kind = clx.U8();
    if (kind == 1) {
      const int16_t size = clx.I16();
      if (size < 0) {
        return std::nullopt;
      }
      clx.Skip(static_cast<std::size_t>(size));
      continue;
    }
    if (kind != 2) {
      return std::nullopt;
    }
    const uint32_t lcb = clx.U32();
    if (!clx.Has(lcb) || lcb < 16 || (lcb - 4) % 12 != 0) {
      return std::nullopt;
    }
    const std::size_t count = (lcb - 4) / 12;
    std::vector<uint32_t> positions(count + 1);
    for (uint32_t& cp : positions) {
      cp = clx.U32();
    }
    std::vector<Piece> pieces(count);
    for (std::size_t i = 0; i < count; ++i) {
      clx.Skip(2);
      pieces[i].fc = clx.U32();
      clx.Skip(2);
      pieces[i].cpStart = positions[i];
      pieces[i].cpEnd = positions[i + 1];
      if (positions[i + 1] < positions[i]) {
        return std::nullopt;
      }
    }
    if (!clx.Ok() || positions[0] != 0) {
      return std::nullopt;
    }
    return pieces;
  }
  return std::nullopt;
}

// The first ccpText characters in piece order, through the range; nullopt when a piece lies
// outside the stream or the pieces hold fewer characters.
std::optional<std::u16string> MainRangeText(std::span<const uint8_t> stream,
                                            const std::vector<Piece>& pieces, std::size_t length) {
  RangeBuilder range(length);
  std::size_t done = 0;
  for (const Piece& piece : pieces) {
    if (done >= length) {
      break;
    }
    const std::size_t count = std::min<std::size_t>(piece.cpEnd - piece.cpStart, length - done);
    const bool compressed = (piece.fc & CompressedFlag) != 0;
    const uint64_t offset = compressed ? (piece.fc & FcMask) / 2 : piece.fc & FcMask;
    const uint64_t bytes = compressed ? count : 2 * static_cast<uint64_t>(count);
    if (offset + bytes > stream.size()) {
      return std::nullopt;
    }
    const uint8_t* at = stream.data() + offset;
    for (std::size_t i = 0; i < count; ++i) {
      range.Add(compressed ? FromCompressed(at[i])
                           : static_cast<char16_t>(at[2 * i] | (at[2 * i + 1] << 8)));
    }
    done += count;
  }
  if (done < length) {
    return std::nullopt;
  }
  return range.Take();
}

}  // namespace

std::string_view WordFailureReason(WordFailure failure) {
  switch (failure) {
    case WordFailure::None:
      return {};
    case WordFailure::NotWord97:
      return "Not a Word 97-2003 document.";
    case WordFailure::Encrypted:
      return "The document is encrypted.";
    case WordFailure::Damaged:
      return "The file is damaged.";
    case WordFailure::Unreadable:
      return "The file could not be read.";
  }
  return {};
}

std::u16string RangeText(std::u16string_view stored) {
  RangeBuilder range(stored.size());
  for (const char16_t c : stored) {
    range.Add(c);
  }
  return range.Take();
}

WordText ReadWordMainText(std::span<const uint8_t> file) {
  const auto fail = [](WordFailure failure) { return WordText{failure, {}}; };
  CompoundFile compound(file);
  if (compound.status() == CompoundFile::Status::NotCompound) {
    return fail(WordFailure::NotWord97);
  }
  if (compound.status() == CompoundFile::Status::Damaged) {
    return fail(WordFailure::Damaged);
  }
  const auto documentRead = compound.ReadStream("WordDocument");
  if (!documentRead) {
    return fail(WordFailure::Damaged);
  }
  const std::optional<std::vector<uint8_t>>& document = documentRead.Value();
  if (!document) {
    return fail(WordFailure::NotWord97);
  }
  Fib fib;
  if (const WordFailure failure = ReadFib(*document, fib); failure != WordFailure::None) {
    return fail(failure);
  }
  // Every character of the main text is stored at least once in this stream.
  if (fib.ccpText < 0 || static_cast<std::size_t>(fib.ccpText) > document->size()) {
    return fail(WordFailure::Damaged);
  }
  const auto tableRead =
      compound.ReadStream((fib.flags & WhichTableFlag) != 0 ? "1Table" : "0Table");
  if (!tableRead || !tableRead.Value()) {
    return fail(WordFailure::Damaged);
  }
  const std::vector<uint8_t>& table = *tableRead.Value();
  const auto pieces = ReadPieces(table, fib);
  if (!pieces) {
    return fail(WordFailure::Damaged);
  }
  auto text = MainRangeText(*document, *pieces, static_cast<std::size_t>(fib.ccpText));
  if (!text) {
    return fail(WordFailure::Damaged);
  }
  return WordText{WordFailure::None, std::move(*text)};
}

}  // namespace orlisk
