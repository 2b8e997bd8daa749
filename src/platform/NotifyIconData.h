// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The shell's notification record in its 8-bit-text form: 88 bytes, every field little-endian.
//
//   offset  0  cbSize            always 88
//           4  hWnd              the window the icon belongs to
//           8  uID               the icon's identifier within that window
//          12  uFlags            which of the fields below the request sets
//          16  uCallbackMessage  the window message that carries the icon's mouse messages
//          20  hIcon             the icon image's handle
//          24  szTip             64 bytes of 8-bit text

#include <array>
#include <cstddef>
#include <cstdint>

namespace orlisk {

inline constexpr std::size_t NotifyIconDataSize = 88;
inline constexpr std::size_t TipFieldSize = 64;
using NotifyIconRecord = std::array<uint8_t, NotifyIconDataSize>;

// Shell messages.
inline constexpr uint32_t NimAdd = 0;
inline constexpr uint32_t NimModify = 1;
inline constexpr uint32_t NimDelete = 2;

// uFlags bits.
inline constexpr uint32_t NifMessage = 1;
inline constexpr uint32_t NifIcon = 2;
inline constexpr uint32_t NifTip = 4;

struct NotifyIconData {
  uint32_t cbSize = NotifyIconDataSize;
  uint32_t hWnd = 0;
  uint32_t uID = 0;
  uint32_t uFlags = 0;
  uint32_t uCallbackMessage = 0;
  uint32_t hIcon = 0;
  std::array<uint8_t, TipFieldSize> szTip{};
};

[[nodiscard]] NotifyIconRecord EncodeNotifyIconData(const NotifyIconData& data);
[[nodiscard]] NotifyIconData DecodeNotifyIconData(const NotifyIconRecord& record);

}  // namespace orlisk
