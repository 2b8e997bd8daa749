#pragma once
#include <QRect>

namespace orlisk {

// Window layouts are written in twips, as the form designer stored them; 15 twips make one
// logical pixel.
inline constexpr int TwipsPerPixel = 15;

inline QRect Twips(int left, int top, int width, int height) {
  return {left / TwipsPerPixel, top / TwipsPerPixel, width / TwipsPerPixel, height / TwipsPerPixel};
}

}  // namespace orlisk
