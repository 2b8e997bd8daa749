// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <QWidget>

#include "tray/cSysTray.h"

namespace orlisk {

// The tray control's face: 510 x 510 twips, its background picture at the top left and a
// raised soft edge around the whole surface.
class SysTrayFace : public QWidget {
  Q_OBJECT

 public:
  SysTrayFace(cSysTray& control, QWidget* parent);
  ~SysTrayFace() override;

  static constexpr int SizeInTwips = 510;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  cSysTray& control_;
};

}  // namespace orlisk
