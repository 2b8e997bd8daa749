// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <QGroupBox>
#include <string>
#include <string_view>

#include "app_base/AppServices.h"
#include "app_base/WindowState.h"
#include "link/CategoryTable.h"
#include "link/LinkSessions.h"
#include "link/MemoUpload.h"
#include "link/OrganizerText.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace orlisk {

// What the composer acts through besides its commands: the file dialog and the word processor
// of Browse.
struct ComposerServices : CommandServices {
  FileDialog& fileDialog;
  WordApplication& word;
};

// The composer panel: title, body, category list, Clear, Browse, Categories and Send; Ctrl+Return
// is Send too, and Ctrl+Tab types a tab in the body, where Tab goes on to the next control.
class NewMemoFrm : public QGroupBox {
  Q_OBJECT

 public:
  // Uses the link's sessions, its category table and memo upload.
  NewMemoFrm(ComposerServices services, LinkSessions& sessions, CategoryTable& categories,
             MemoUpload& upload, const WindowState& state, QWidget* parent = nullptr);

  // Empties the category list and fills it with the eight category names; the category the
  // memo would have gone to stays selected (the first when the list was never filled).
  void RefillCategoryList();
  // Shows the body's and title's warnings again (WarnIfSplit) after a panel switch emptied the
  // status line; with no warning the line is left as it is.
  void ShowWarnings();

  // Puts a text into the title and then the body, replacing what they held.
  void SetPage(const QString& title, const QString& body);

  // Handlers.
  void Clear();
  // The status line while the body changes: " Memo will be split" when the body's organizer
  // bytes exceed one part, and what will change of title and body (ChangeWarning), split first:
  // " Memo will be split; 3 characters will change: → ✓ 😀 (→→-> ✓→? 😀→?)". Without changes,
  // exactly the split warning or empty.
  void WarnIfSplit();
  // The title changed: the status line follows only where the title holds characters that
  // will change, or held them before, so that typing a plain title leaves the line as it is.
  void WarnOfTitleChanges();
  // After a Send that reached the organizer, the status line says how many characters were
  // changed (ShowChangedReport), once the closing steps have emptied it.
  void Send();
  void LoadCategories();
  void Browse();

  // The body as the organizer gets it: line breaks as CR LF (a lone LF or CR where imported text
  // had one), organizer text (EncodeOrganizerText).
  [[nodiscard]] std::string OrganizerBody() const;
  // The category the memo goes in: the selected position, 0 when nothing is selected.

  QLineEdit* title() const { return title_; }
  QPlainTextEdit* memo() const { return memo_; }
  QComboBox* categories() const { return catCombo_; }
  QPushButton* browseButton() const { return browse_; }

 private:
  // Puts organizer text into the body: CR LF as a line break, a lone LF or CR kept as such.
  void ShowBody(std::u16string_view text);
  // The body as organizer text, not yet in 8 bits.
  [[nodiscard]] QString BodyText() const;
  // What EncodeOrganizerText makes of BodyText(): its length and changes, counted again only
  // for the blocks that changed since the last call.
  [[nodiscard]] OrganizerTextSummary BodySummary() const;
  // The status line as WarnIfSplit writes it; notes the title's changes.
  [[nodiscard]] std::string WarningLine();
  [[nodiscard]] bool ConvertWordDocument(const std::string& name);
  void LoadTextFile(const std::string& name);

  ComposerServices services_;
  LinkSessions& sessions_;
  CategoryTable& categoryTable_;
  MemoUpload& upload_;
  const WindowState& state_;  // read only: the port of every session
  QLineEdit* title_;
  QPlainTextEdit* memo_;
  QComboBox* catCombo_;
  QPushButton* browse_;
  std::size_t titleChanges_ = 0;  // how many characters of the title will change
};

}  // namespace orlisk
