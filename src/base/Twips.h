// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once

namespace orlisk {

// Window layouts are written in twips, as the form designer stored them; 15 twips make one
// logical pixel.
inline constexpr int TwipsPerPixel = 15;

// A rectangle in logical pixels. It becomes any rectangle type made from left, top, width and
// height (QRect), so that the bottom library needs no toolkit.
struct PixelRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  template <typename Rect>
  constexpr operator Rect() const {
    return Rect(left, top, width, height);
  }
};

constexpr PixelRect Twips(int left, int top, int width, int height) {
  return {left / TwipsPerPixel, top / TwipsPerPixel, width / TwipsPerPixel, height / TwipsPerPixel};
}

}  // namespace orlisk
