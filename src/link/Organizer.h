// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// What the organizer and the program agree on besides the record layouts of Records.h: the
// response codes and the program's words for them, the tag states and GetTags flags, the link
// name and the password block. The link module, the wire codec, the serial client and the
// simulator all take them from here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orlisk {

// ResponseCode values: the code a refused call leaves for TOPS_GetUnexpectedResponse.
namespace code {
inline constexpr int32_t Locked = 0;  // no message of its own; every caller reads it as locked
inline constexpr int32_t NoRecord = 1;
inline constexpr int32_t NoMemory = 2;
inline constexpr int32_t Busy = 3;  // no message
inline constexpr int32_t IdTableFull = 4;
inline constexpr int32_t BadUsage = 5;
inline constexpr int32_t WrongSize = 6;
inline constexpr int32_t LowBattery = 7;
}  // namespace code

// The message the program shows for a response code, or empty when the code carries none
// (0, 3 and every code not listed above).
[[nodiscard]] std::string_view ResponseMessage(int32_t responseCode);

// Tag states, as TOPS_GetTags lists them and TOPS_PutTags sends them. Any other value is
// carried as it comes.
inline constexpr int16_t LiveState = 0;     // no deletion mark
inline constexpr int16_t DeletedState = 4;  // the tag stands for no memo (a deleted record)
inline constexpr int16_t MarkedState = 8;   // marked for deletion

// TOPS_GetTags flags: list the memo records, and tell the organizer that the PC has a password
// set. The program sends 8, or 264 when a password is set.
inline constexpr int16_t ListMemosFlag = 8;
inline constexpr int16_t PasswordSetFlag = 256;
[[nodiscard]] constexpr int16_t GetTagsFlags(bool passwordSet) {
  return passwordSet ? static_cast<int16_t>(ListMemosFlag | PasswordSetFlag) : ListMemosFlag;
}

// 52 characters: "TI PPP PS/LINK" and 38 blanks. Names the link to the library.
inline constexpr std::string_view LinkName = "TI PPP PS/LINK                                      ";
// The most bytes of a link name that travel to the organizer; a longer name is cut.
inline constexpr std::size_t LinkNameLimit = 64;

// PasswordBlock: the password's 8-bit codes from byte 0, zero-filled.
inline constexpr std::size_t PasswordCapacity = 8;
using PasswordBlock = std::array<uint8_t, PasswordCapacity>;
// Fills block with password; false (and a zero block) when it has more than PasswordCapacity
// characters.
[[nodiscard]] bool MakePasswordBlock(std::string_view password, PasswordBlock& block);

}  // namespace orlisk
