// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/FileDialog.h"

namespace orlisk {

// QFileDialog, modal to the window given to Attach. Keeps the folder of the last chosen file,
// so the next ShowOpen starts there. The folder chooser is Qt's own: a native one takes no new
// folder's name.
class QtFileDialog : public FileDialog {
 public:
  void Attach(QWidget* owner) { owner_ = owner; }
  void SetFilter(std::string_view filter) override;
  void ShowOpen() override;
  void ShowFolder() override;
  [[nodiscard]] std::string FileName() const override { return fileName_; }

  // "HTML (*.html;*.htm)|*.html;*.htm" in QFileDialog's words: "HTML (*.html *.htm)".
  [[nodiscard]] static QString QtFilter(std::string_view filter);

 private:
  QPointer<QWidget> owner_;
  QString filter_;
  QString folder_;
  std::string fileName_;
};

}  // namespace orlisk
