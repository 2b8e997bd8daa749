// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "app/ProgramIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <optional>

namespace orlisk {
namespace {

// Hands every request to the icon of the file, made at the first request.
class PictureIconEngine : public QIconEngine {
 public:
  explicit PictureIconEngine(QString file) : file_(std::move(file)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Picture().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Picture().actualSize(size, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Picture().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override {
    return Picture().pixmap(size, scale, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Picture().availableSizes(mode, state);
  }
  // Asked by the controls as they are laid out; a file is there to be read.
  bool isNull() override { return file_.isEmpty(); }
  QIconEngine* clone() const override { return new PictureIconEngine(*this); }

 private:
  const QIcon& Picture() {
    if (!picture_) {
      picture_.emplace(file_);
    }
    return *picture_;
  }

  QString file_;
  std::optional<QIcon> picture_;
};

}  // namespace

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/icons/orlisk-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

QIcon PictureIcon(const QString& file) {
  return QIcon(new PictureIconEngine(file));
}

}  // namespace orlisk
