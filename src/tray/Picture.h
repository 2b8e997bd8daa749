// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace orlisk {

// Picture types as a picture object reports them.
enum class PictureType : int16_t { None = 0, Bitmap = 1, Metafile = 2, Icon = 3 };

// A picture: its type, the image it shows (a resource name) and, for an icon, the handle the
// tray shell knows it by. Shared by reference, never changed once made.
struct Picture {
  PictureType type = PictureType::None;
  std::string image;
  uint32_t handle = 0;
};
using PictureRef = std::shared_ptr<const Picture>;

}  // namespace orlisk
