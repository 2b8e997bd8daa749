#pragma once
#include <QGroupBox>

#include "app/AppServices.h"
#include "app/WindowState.h"
#include "link/CategoryTable.h"
#include "link/LinkSessions.h"
#include "link/MemoUpload.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace orlisk {

// The composer panel: title, body, category list, Clear, Browse, Categories and Send.
class NewMemoFrm : public QGroupBox {
  Q_OBJECT

 public:
  // Uses the link's sessions, its category table and memo upload.
  NewMemoFrm(AppServices services, LinkSessions& sessions, CategoryTable& categories,
             MemoUpload& upload, WindowState& state, QWidget* parent = nullptr);

  // Empties the category list and fills it with the eight category names, first selected.
  void RefillCategoryList();

  // Puts a text into the title and then the body, replacing what they held.
  void SetPage(const QString& title, const QString& body);

  // Handlers.
  void Clear();
  void WarnIfSplit();
  void Send();
  void LoadCategories();

  // The body as the organizer gets it: line breaks as CR LF, one byte per character.
  [[nodiscard]] std::string OrganizerBody() const;
  // The category the memo goes in: the selected position, 0 when nothing is selected.
  [[nodiscard]] int16_t SelectedCategory() const;

  QLineEdit* title() const { return title_; }
  QPlainTextEdit* memo() const { return memo_; }
  QComboBox* categories() const { return catCombo_; }
  QPushButton* browseButton() const { return browse_; }

 private:
  void AddCategoryNames();

  AppServices services_;
  LinkSessions& sessions_;
  CategoryTable& categoryTable_;
  MemoUpload& upload_;
  WindowState& state_;
  QLineEdit* title_;
  QPlainTextEdit* memo_;
  QComboBox* catCombo_;
  QPushButton* browse_;
};

}  // namespace orlisk
