#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the Orlisk developers
# SPDX-License-Identifier: MIT

# Draws the program icon with ImageMagick: a small organizer with a memo on its screen and its
# stylus. One 256 x 256 drawing, scaled to 128, 64 and 48; the 16-colour 32 x 32 one drawn apart.
set -euo pipefail
cd "$(dirname "$0")"

convert -size 256x256 xc:none \
  -fill '#1f2f5c' -stroke '#0d1530' -strokewidth 6 -draw 'roundrectangle 40,14 200,242 26,26' \
  -fill '#3a5a9c' -stroke none -draw 'roundrectangle 50,24 190,60 14,14' \
  -fill '#d8f0c8' -stroke '#0d1530' -strokewidth 5 -draw 'rectangle 58,40 182,176' \
  -fill '#1f2f5c' -stroke none -draw 'rectangle 70,54 170,72' \
  -fill '#2c3c2c' -draw 'rectangle 70,88 168,98' -draw 'rectangle 70,110 150,120' \
  -draw 'rectangle 70,132 164,142' -draw 'rectangle 70,154 130,164' \
  -fill '#f0c020' -stroke '#0d1530' -strokewidth 4 \
  -draw 'circle 82,208 82,222' -draw 'circle 120,208 120,222' -draw 'circle 158,208 158,222' \
  -fill '#d03030' -stroke '#0d1530' -strokewidth 5 -draw 'polygon 214,40 238,64 150,200 126,176' \
  -fill '#f0e0b0' -draw 'polygon 126,176 150,200 112,214' \
  orlisk-256.png

for size in 128 64 48; do
  convert orlisk-256.png -filter Lanczos -resize "${size}x${size}" "orlisk-${size}.png"
done
# The 32 x 32 one, for the tray and the control's face, is drawn pixel by pixel rather than
# scaled (a scaled stylus blurs into the buttons): no smoothing, so it keeps to 16 colours and
# a hard-edged transparency, as an icon of that depth has.
convert -size 32x32 xc:none +antialias \
  -fill '#1f2f5c' -stroke '#0d1530' -strokewidth 1 -draw 'roundrectangle 5,1 25,30 3,3' \
  -fill '#3a5a9c' -stroke none -draw 'rectangle 7,2 23,4' \
  -fill '#d8f0c8' -stroke '#0d1530' -draw 'rectangle 7,5 22,21' \
  -stroke none -fill '#1f2f5c' -draw 'rectangle 9,7 20,8' \
  -fill '#2c3c2c' -draw 'rectangle 9,11 20,11' -draw 'rectangle 9,14 18,14' \
  -draw 'rectangle 9,17 19,17' \
  -fill '#f0c020' -stroke '#0d1530' \
  -draw 'rectangle 8,24 11,27' -draw 'rectangle 14,24 17,27' -draw 'rectangle 20,24 23,27' \
  -fill '#d03030' -draw 'polygon 27,3 30,6 19,23 16,20' \
  -fill '#f0e0b0' -draw 'polygon 16,20 19,23 14,25' \
  -dither None -colors 16 PNG8:orlisk-32.png
