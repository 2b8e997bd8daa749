// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <QDialog>

namespace orlisk {

// The About box: artwork, version and where to send comments.
class AboutFrm : public QDialog {
  Q_OBJECT

 public:
  explicit AboutFrm(QWidget* owner = nullptr);
};

// Where users send their comments and fault reports.
inline constexpr const char* FeedbackAddress = "feedback@orlisk.org";

}  // namespace orlisk
