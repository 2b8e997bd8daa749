// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <QGroupBox>

#include "app_base/AppServices.h"
#include "app_base/WindowState.h"
#include "link/Credentials.h"
#include "link/LinkSessions.h"
#include "link/MemoListCache.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace orlisk {

// What the memo list acts through besides its commands: the printer and the archive that every
// Refresh fills.
struct MemoListServices : CommandServices {
  Printer& printer;
  ArchiveService& archive;
};

// The memo browser: Refresh downloads the organizer's memos (sending queued deletion marks
// first), < and > step through them, Delete marks the memo on show for the next refresh, and
// the printer button prints it. Only Refresh talks to the organizer; F5 is Refresh too.
class ListMemoFrm : public QGroupBox {
  Q_OBJECT

 public:
  // Uses the link's sessions and its memo list cache; Refresh gives the password
  // that credentials hold then.
  ListMemoFrm(MemoListServices services, LinkSessions& sessions, MemoListCache& memoList,
              WindowState& state, const Credentials& credentials, QWidget* parent = nullptr);

  // Handlers.
  void Refresh();
  void Next();
  void Previous();
  void DeleteChanged(bool checked);  // every change of the check mark, the program's too
  void Print();

 private:
  void ShowFirstMemo();
  void ShowNoMemo();
  void ShowMemo(const SteppedMemo& memo);
  void SetDeleteFromState(const SteppedMemo& memo);

  MemoListServices services_;
  LinkSessions& sessions_;
  MemoListCache& memoList_;
  WindowState& state_;
  const Credentials& credentials_;
  QLineEdit* memoTitle_;
  QPlainTextEdit* memoBody_;
  QLabel* posLbl_;
  QPushButton* memoLeft_;
  QPushButton* memoRight_;
  QLabel* catLabel_;
  QCheckBox* deleteChk_;
  QPushButton* printBtn_;
};

}  // namespace orlisk
