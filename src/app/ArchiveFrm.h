// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <QWidget>
#include <memory>
#include <string>

#include "app_base/AppServices.h"
#include "app_base/WindowState.h"
#include "archive/MemoRestore.h"
#include "link/Credentials.h"
#include "link/LinkSessions.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace orlisk {

class ArchiveListModel;

// What the archive window acts through besides its commands: the archive, the file dialog of
// export and import, and the settings that keep its place.
struct ArchiveWindowServices : CommandServices {
  ArchiveService& archive;
  FileDialog& fileDialog;
  SettingsStore& settings;
};

// The archive window, a window of its own: a search field (results at each pause in typing), the
// archived memos (title, category, last seen, still on the organizer; sortable), the selected
// memo's text, and Restore to Avigo (the selected memos, or with none selected every memo the
// organizer no longer has), Export..., Import... (a folder that Export wrote) and Remove from
// archive. It remembers its size and place.
// Restore talks to the organizer as the panels do: through the gate, under the busy pointer,
// with the progress bar and the organizer's messages. From the keyboard: Ctrl+F goes to the
// search, Delete in the list is Remove, Esc and Ctrl+W close the window.
class ArchiveFrm : public QWidget {
  Q_OBJECT

 public:
  // A restore's download gives the password that credentials hold then.
  ArchiveFrm(ArchiveWindowServices services, LinkSessions& sessions, MemoRestore& restore,
             const WindowState& state, const Credentials& credentials, QWidget* parent = nullptr);
  ~ArchiveFrm() override;

  // Shows the window where it was last, with the list read afresh.
  void Open();

  // Handlers.
  void Search(const QString& words);
  void SelectionChanged();
  void Restore();
  void Export();
  void Import();
  // The folder the user chose for the archive (archive set); empty when there is no archive to
  // use (said) or the choice was cancelled.
  [[nodiscard]] std::string ChooseFolder(MemoArchive*& archive);
  void Remove();

  static constexpr const char* Caption = "Orlisk - Archive";

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  [[nodiscard]] std::vector<int64_t> SelectedIds() const;
  void ShowCount();
  void SaveGeometry();

  std::unique_ptr<MessageSink> messages_;  // its boxes are its own, over it
  ArchiveWindowServices services_;         // with messages_
  LinkSessions& sessions_;
  MemoRestore& restore_;
  const WindowState& state_;  // read only: the port of every session
  const Credentials& credentials_;
  ArchiveListModel* model_;
  QLineEdit* search_;
  QTimer* searchPause_;  // the pause in typing that starts a search
  QTableView* list_;
  QPlainTextEdit* text_;
  QPlainTextEdit* title_;  // the selected memo's whole title, above its text
  QLabel* count_;
  QPushButton* restoreBtn_;
  QPushButton* exportBtn_;
  QPushButton* importBtn_;
  QPushButton* removeBtn_;
};

}  // namespace orlisk
