// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "app/ListMemoFrm.h"

#include <QCheckBox>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <limits>

#include "app/Fonts.h"
#include "app/ProgramIcon.h"
#include "app_base/Command.h"
#include "app_base/LinkSession.h"
#include "app_base/Text.h"
#include "app_base/Widgets.h"
#include "base/Twips.h"
#include "link/StrNumber.h"

namespace orlisk {
namespace {

// A label with a fixed single border.
QLabel* MakeBoxLabel(QWidget* parent, const char* name, const QString& tooltip, QRect twips) {
  QLabel* label = MakeLabel(parent, name, QString(), twips);
  label->setToolTip(tooltip);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setLineWidth(1);
  return label;
}

// Line breaks as the text box shows them: CR LF is one, and so is the CR CR LF that a stored
// CR LF comes out as; the text box takes a lone CR as one too.
QString ShownText(std::string_view organizerText) {
  return FromOrganizerText(organizerText).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// The box's text as printed: its line breaks as CR LF.
std::string PrintedText(QString text) {
  return text.replace(QLatin1Char('\n'), QLatin1String("\r\n")).toStdString();
}

constexpr const char* PrinterTrouble = "Please check printer connection";

// " Avigo lists only 256 of its 262 entries": deleted records keep theirs.
std::string CutListStatus(const MemoListCache& memoList) {
  return " Avigo lists only" + StrNumber(memoList.Tags().count) + " of its" +
         StrNumber(memoList.TagsHeld()) + " entries";
}

}  // namespace

ListMemoFrm::ListMemoFrm(MemoListServices services, LinkSessions& sessions, MemoListCache& memoList,
                         WindowState& state, const Credentials& credentials, QWidget* parent)
    : QGroupBox(QStringLiteral("ListMemo"), parent),
      services_(services),
      sessions_(sessions),
      memoList_(memoList),
      state_(state),
      credentials_(credentials) {
  setObjectName(QStringLiteral("ListMemoFrm"));

  QLabel* titleLabel =
      MakeLabel(this, "Label5", QStringLiteral("Title"), Twips(480, 480, 495, 375));
  memoTitle_ = new QLineEdit(this);
  memoTitle_->setObjectName(QStringLiteral("MemoTitle"));
  memoTitle_->setGeometry(Twips(1080, 360, 3735, 375));
  memoTitle_->setMaxLength(std::numeric_limits<int>::max());  // no length limit
  memoTitle_->setFont(MemoFont());

  QLabel* bodyLabel = MakeLabel(this, "Label6", QStringLiteral("Body"), Twips(480, 840, 495, 375));
  memoBody_ = new QPlainTextEdit(this);
  memoBody_->setObjectName(QStringLiteral("MemoBody"));
  memoBody_->setGeometry(Twips(1080, 840, 3735, 1575));
  memoBody_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  posLbl_ =
      MakeBoxLabel(this, "PosLbl", QStringLiteral("Position in list"), Twips(120, 1320, 855, 375));
  posLbl_->setAlignment(Qt::AlignCenter);
  memoLeft_ = MakeButton(this, "MemoLeft", QStringLiteral("<"),
                         QStringLiteral("Move to previous memo"), Twips(120, 1920, 375, 375));
  memoRight_ = MakeButton(this, "MemoRight", QStringLiteral(">"),
                          QStringLiteral("Move to next memo"), Twips(600, 1920, 375, 375));
  auto* refresh =
      MakeButton(this, "MemoRefresh", QStringLiteral("Refresh"),
                 QStringLiteral("Get new list of memos from Avigo"), Twips(120, 2520, 855, 375));

  MakeLabel(this, "Label7", QStringLiteral("Category"), Twips(1320, 2640, 735, 255));
  catLabel_ = MakeBoxLabel(this, "CatLabel", QStringLiteral("The category for this memo"),
                           Twips(2040, 2520, 1215, 375));
  deleteChk_ = new QCheckBox(QStringLiteral("Delete"), this);
  deleteChk_->setObjectName(QStringLiteral("DeleteChk"));
  deleteChk_->setToolTip(QStringLiteral("Delete memo on next refresh"));
  deleteChk_->setGeometry(Twips(3360, 2520, 855, 375));
  deleteChk_->setLayoutDirection(Qt::RightToLeft);  // the box to the right of its caption
  printBtn_ = MakeButton(this, "PrintBtn", QString(), QStringLiteral("Print this memo"),
                         Twips(4320, 2520, 495, 375));
  printBtn_->setIcon(PictureIcon(QStringLiteral(":/printer.xpm")));
  printBtn_->setIconSize(QSize(16, 16));

  memoLeft_->setEnabled(false);
  memoRight_->setEnabled(false);
  deleteChk_->setEnabled(false);
  printBtn_->setEnabled(false);

  // The buttons' commands pass the gate: none starts inside organizer work. The delete box's
  // handler does not, as Refresh runs it inside its own steps.
  ConnectCommand(services_, this, refresh, &QPushButton::clicked, [this] { Refresh(); });
  ConnectCommand(services_, this, memoRight_, &QPushButton::clicked, [this] { Next(); });
  ConnectCommand(services_, this, memoLeft_, &QPushButton::clicked, [this] { Previous(); });
  ConnectLocal(this, deleteChk_, &QCheckBox::toggled, &ListMemoFrm::DeleteChanged);
  ConnectCommand(services_, this, printBtn_, &QPushButton::clicked, [this] { Print(); });

  // What a screen reader says: each field by its label, each control by what it does.
  setAccessibleName(QStringLiteral("Memo list"));
  titleLabel->setBuddy(memoTitle_);
  bodyLabel->setBuddy(memoBody_);
  memoTitle_->setAccessibleName(QStringLiteral("Memo title"));
  memoTitle_->setAccessibleDescription(QStringLiteral("The title of the memo on show"));
  memoBody_->setAccessibleName(QStringLiteral("Memo text"));
  memoBody_->setAccessibleDescription(
      QStringLiteral("The text of the memo on show. Tab moves on; Ctrl+Tab types a tab."));
  posLbl_->setAccessibleName(QStringLiteral("Position in list"));
  memoLeft_->setAccessibleName(QStringLiteral("Previous memo"));
  memoRight_->setAccessibleName(QStringLiteral("Next memo"));
  refresh->setAccessibleName(QStringLiteral("Refresh memo list"));
  refresh->setAccessibleDescription(QStringLiteral("Get new list of memos from Avigo (F5)"));
  catLabel_->setAccessibleName(QStringLiteral("Category"));
  deleteChk_->setAccessibleName(QStringLiteral("Delete memo"));
  printBtn_->setAccessibleName(QStringLiteral("Print memo"));

  // The keyboard: Tab in reading order, out of the body too; F5 is Refresh, through the gate
  // as the button's command.
  TabMovesFocus(memoBody_);
  SetTabOrder({memoTitle_, memoBody_, memoLeft_, memoRight_, refresh, deleteChk_, printBtn_});
  auto* refreshKey = new QShortcut(QKeySequence(Qt::Key_F5), this);
  refreshKey->setObjectName(QStringLiteral("RefreshKey"));
  refreshKey->setContext(Qt::WindowShortcut);
  ConnectCommand(services_, this, refreshKey, &QShortcut::activated, [this] { Refresh(); });
}

void ListMemoFrm::Refresh() {
  services_.status.SetText(" Refreshing list");
  services_.pointer.SetBusy();
  bool opened = false;
  InLinkSession(services_, sessions_, state_.PortNumber, [&] {
    const Result<int16_t> result = memoList_.RefreshMemoList(credentials_.Password());
    if (!result && result.Kind() == ErrorKind::Unreachable) {
      // Said and left as a session that did not open: MemoCount and the panel stay.
      services_.pointer.SetDefault();
      services_.messages.ShowMessage(NoLinkMessage, result.Reason());
      return;
    }
    opened = true;
    state_.MemoCount = result ? result.Value() : ResultLocked;
    if (!result) {
      services_.messages.ShowMessage(result.Reason());
    } else {
      // What was read is kept; an archive that refuses changes nothing the panel does.
      // The new memos' words are indexed right after, once the panel shows the list.
      if (ArchiveLastDownload(services_.archive, memoList_).Ok()) {
        QTimer::singleShot(0, this, [this] {
          if (MemoArchive* archive = services_.archive.Archive()) {
            (void)archive->CatchUpIndex();
          }
        });
      }
    }
  });
  // An organizer that holds more entries than its list has room for shows only part of its
  // memos; the status line says how much, after the closing steps emptied it.
  if (opened && state_.MemoCount >= 0 && memoList_.TagListCut()) {
    services_.status.SetText(CutListStatus(memoList_));
  }
  if (state_.MemoCount > 0 && opened) {
    ShowFirstMemo();
  } else if (state_.MemoCount <= 0) {
    ShowNoMemo();
  }
  // A failed open, or a line that stopped answering, with memos from an earlier refresh: the
  // panel and the cache's position stay as the user left them, so every step stays inside the
  // cached list.
}

void ListMemoFrm::ShowFirstMemo() {
  memoLeft_->setEnabled(true);
  memoRight_->setEnabled(true);
  SteppedMemo memo;
  const int16_t code = memoList_.StepMemo(true, memo);
  if (code == NavAtFirst) {
    memoLeft_->setEnabled(false);
  } else if (code == NavOnlyOne) {
    memoRight_->setEnabled(false);
    memoLeft_->setEnabled(false);
  }
  deleteChk_->setEnabled(memo.read);
  deleteChk_->setChecked(false);  // withdraws the first memo's mark when it has one
  printBtn_->setEnabled(true);
  ShowMemo(memo);
}

void ListMemoFrm::ShowNoMemo() {
  memoRight_->setEnabled(false);
  memoLeft_->setEnabled(false);
  deleteChk_->setEnabled(false);  // its check mark stays
  printBtn_->setEnabled(false);
  memoTitle_->clear();
  memoBody_->clear();
  catLabel_->clear();
  posLbl_->setText(QStringLiteral("0/0"));
}

void ListMemoFrm::ShowMemo(const SteppedMemo& memo) {
  memoTitle_->setText(FromOrganizerText(memo.title));
  memoBody_->setPlainText(ShownText(memo.body));
  catLabel_->setText(FromOrganizerText(memo.categoryName));
  posLbl_->setText(
      QString::fromStdString(StrNumber(memo.position) + "/" + StrNumber(state_.MemoCount)));
}

void ListMemoFrm::SetDeleteFromState(const SteppedMemo& memo) {
  deleteChk_->setChecked(memo.state == MarkedState);
  // A memo that was never read cannot be marked: the box is no use on it.
  deleteChk_->setEnabled(memo.read);
}

void ListMemoFrm::Next() {
  SteppedMemo memo;
  const int16_t code = memoList_.StepMemo(true, memo);
  SetDeleteFromState(memo);
  memoLeft_->setEnabled(true);
  if (code == NavAtLast) {
    memoRight_->setEnabled(false);
  }
  ShowMemo(memo);
}

void ListMemoFrm::Previous() {
  SteppedMemo memo;
  const int16_t code = memoList_.StepMemo(false, memo);
  SetDeleteFromState(memo);
  memoRight_->setEnabled(true);
  if (code == NavAtFirst) {
    memoLeft_->setEnabled(false);
  }
  ShowMemo(memo);
}

void ListMemoFrm::DeleteChanged(bool checked) {
  if (!checked) {
    memoList_.UnmarkForDeletion();
  } else if (!memoList_.MarkForDeletion()) {
    // The queue is full: the memo is not marked, and the box says so.
    deleteChk_->setChecked(false);
  }
}

void ListMemoFrm::Print() {
  services_.status.SetText(" Printing..");
  services_.status.ShowNow();
  Printer& printer = services_.printer;
  const bool printed =
      printer.MoveOrigin(720, 1080) && printer.SetPosition(0, 0) &&
      printer.PrintLine(memoTitle_->text().toStdString()) && printer.PrintLine("\r") &&
      printer.PrintLine(PrintedText(memoBody_->toPlainText())) && printer.EndDocument();
  if (!printed) {
    services_.messages.ShowMessage(PrinterTrouble);
  }
  services_.status.SetText("");
}

}  // namespace orlisk
