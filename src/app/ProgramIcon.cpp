// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "app/ProgramIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <optional>

namespace orlisk {
namespace {

// Hands every request to the icon that make gives, made at the first request.
class DeferredIconEngine : public QIconEngine {
 public:
  DeferredIconEngine(std::function<QIcon()> make, bool null)
      : make_(std::move(make)), null_(null) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().actualSize(size, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override {
    return Icon().pixmap(size, scale, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Icon().availableSizes(mode, state);
  }
  // Asked by the controls as they are laid out, so it is answered without making the icon.
  bool isNull() override { return null_; }
  QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

 private:
  const QIcon& Icon() {
    if (!icon_) {
      icon_.emplace(make_());
    }
    return *icon_;
  }

  std::function<QIcon()> make_;
  bool null_;
  std::optional<QIcon> icon_;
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
  // A file is there to be read.
  return QIcon(new DeferredIconEngine([file] { return QIcon(file); }, file.isEmpty()));
}

QIcon DeferredIcon(std::function<QIcon()> make) {
  return QIcon(new DeferredIconEngine(std::move(make), false));
}

}  // namespace orlisk
