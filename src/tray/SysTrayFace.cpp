// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "tray/SysTrayFace.h"

#include <QPainter>
#include <QPixmap>

#include "base/Twips.h"

namespace orlisk {
SysTrayFace::SysTrayFace(cSysTray& control, QWidget* parent) : QWidget(parent), control_(control) {
  setObjectName(QStringLiteral("SysTray1"));
  // Every resize comes back to 510 x 510 twips.
  setFixedSize(SizeInTwips / TwipsPerPixel, SizeInTwips / TwipsPerPixel);
  control_.FaceChanged = [this] { update(); };
}

SysTrayFace::~SysTrayFace() {
  control_.FaceChanged = nullptr;
}

void SysTrayFace::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (const PictureRef& picture = control_.Background()) {
    painter.drawPixmap(0, 0, QPixmap(QString::fromStdString(picture->image)));
  }
  // A raised outer edge: light above and left, dark shadow below and right; soft corners
  // leave the two corners where light meets dark to the dark line.
  const int right = width() - 1;
  const int bottom = height() - 1;
  painter.setPen(palette().color(QPalette::Light));
  painter.drawLine(0, 0, right - 1, 0);
  painter.drawLine(0, 0, 0, bottom - 1);
  painter.setPen(palette().color(QPalette::Shadow));
  painter.drawLine(right, 0, right, bottom);
  painter.drawLine(0, bottom, right, bottom);
}

}  // namespace orlisk
