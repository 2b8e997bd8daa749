// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "platform/QtFileDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <filesystem>
#include <system_error>

#include "platform/QtText.h"

namespace orlisk {
namespace {

// A folder chooser that also takes a folder not there yet: a new name typed into its name
// field, in a folder that is there. The folder is made when the choice is taken. Qt's own
// chooser, as a native one takes no new name.
class FolderChooser : public QFileDialog {
 public:
  FolderChooser(QWidget* owner, const QString& folder) : QFileDialog(owner, QString(), folder) {
    setFileMode(QFileDialog::Directory);
    setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    name_ = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    choose_ = buttons != nullptr ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (name_ != nullptr && choose_ != nullptr) {
      // After the dialog's own check, which takes only a folder that is there.
      connect(name_, &QLineEdit::textChanged, this, [this] {
        if (!NewFolder().isEmpty()) {
          choose_->setEnabled(true);
        }
      });
    }
  }

  void accept() override {
    const QString folder = NewFolder();
    if (!folder.isEmpty()) {
      std::error_code error;
      if (!std::filesystem::create_directory(folder.toStdString(), error) && error) {
        QMessageBox::warning(
            this, windowTitle(),
            folder + QStringLiteral("\n") + QString::fromStdString(error.message()));
        return;
      }
    }
    QFileDialog::accept();
  }

 private:
  // The folder the typed name names, when it is not there yet and the folder it would be in is;
  // empty otherwise.
  [[nodiscard]] QString NewFolder() const {
    if (name_ == nullptr || name_->text().isEmpty()) {
      return {};
    }
    const QStringList chosen = selectedFiles();
    if (chosen.size() != 1) {
      return {};
    }
    const QFileInfo info(chosen.first());
    if (info.exists() || info.isSymLink() || !info.dir().exists()) {
      return {};
    }
    return info.absoluteFilePath();
  }

  QLineEdit* name_ = nullptr;
  QPushButton* choose_ = nullptr;
};

}  // namespace

QString QtFileDialog::QtFilter(std::string_view filter) {
  const QStringList parts = FromUtf8(filter).split(u'|');
  QStringList choices;
  // Pairs of label and patterns; a label without patterns is dropped.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString label = parts[i];
    const QString patterns = QString(parts[i + 1]).replace(u';', u' ');
    // Windows labels often name their patterns already ("HTML (*.html;*.htm)"); Qt reads the
    // patterns from the parentheses, so they must be the real ones.
    const qsizetype open = label.indexOf(u'(');
    if (open >= 0) {
      label.truncate(open);
    }
    choices << label.trimmed() + QStringLiteral(" (") + patterns + u')';
  }
  return choices.join(QStringLiteral(";;"));
}

void QtFileDialog::SetFilter(std::string_view filter) {
  filter_ = QtFilter(filter);
}

void QtFileDialog::ShowOpen() {
  const QString chosen = QFileDialog::getOpenFileName(owner_, QString(), folder_, filter_);
  fileName_ = chosen.toStdString();
  if (!chosen.isEmpty()) {
    folder_ = QFileInfo(chosen).absolutePath();
  }
}

void QtFileDialog::ShowFolder() {
  FolderChooser chooser(owner_, folder_);
  const QString chosen = chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty()
                             ? QDir::cleanPath(chooser.selectedFiles().first())
                             : QString();
  fileName_ = chosen.toStdString();
  if (!chosen.isEmpty()) {
    folder_ = chosen;
  }
}

}  // namespace orlisk
