// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "app/ArchiveFrm.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStringList>
#include <QTableView>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>
#include <filesystem>
#include <set>
#include <utility>

#include "app/ArchiveListModel.h"
#include "app_base/Command.h"
#include "app_base/LinkSession.h"
#include "app_base/Text.h"
#include "app_base/Widgets.h"
#include "archive/ArchiveFolder.h"

namespace orlisk {
namespace {

// The window's place and size, "left,top,width,height", kept under one key.
constexpr const char* GeometrySection = "Archive";
constexpr const char* GeometryKey = "Geometry";
constexpr QSize DefaultSize(640, 420);
constexpr QSize LeastSize(320, 240);

constexpr const char* RestoringStatus = " Restoring memos";
constexpr const char* ListIncompleteMessage =
    "The memo list could not be read whole from the Avigo; nothing was restored.";
constexpr const char* CategoryByNumberMessage =
    "Some memos went to the category with their number: their category's name is no longer on "
    "the Avigo.";
constexpr const char* NothingToRestoreDetail =
    "Nothing needed restoring: every memo chosen is on the Avigo already.";
constexpr const char* RemoveQuestion = "Remove the selected memos from the archive?";
// The search waits for a pause in typing: a word typed at a steady pace is searched once, not
// at each of its letters.
constexpr std::chrono::milliseconds SearchPause(250);

QString ShownText(std::string_view organizerText) {
  return FromOrganizerText(organizerText).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// The services with other messages.
ArchiveWindowServices WithMessages(const ArchiveWindowServices& services, MessageSink& messages) {
  return {{messages, services.pointer, services.status, services.gate},
          services.archive,
          services.fileDialog,
          services.settings};
}

std::string Plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A plain widget is a filler to a screen reader: the archive window is said as a window.
QAccessibleInterface* WindowAccessible(const QString& className, QObject* object) {
  if (object != nullptr && object->isWidgetType() &&
      className == QLatin1String(ArchiveFrm::staticMetaObject.className())) {
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
  }
  return nullptr;
}

QShortcut* MakeShortcut(QWidget* parent, const char* name, QKeySequence keys,
                        Qt::ShortcutContext context) {
  auto* shortcut = new QShortcut(keys, parent);
  shortcut->setObjectName(QLatin1String(name));
  shortcut->setContext(context);
  return shortcut;
}

}  // namespace

ArchiveFrm::ArchiveFrm(ArchiveWindowServices services, LinkSessions& sessions, MemoRestore& restore,
                       const WindowState& state, const Credentials& credentials, QWidget* parent)
    : QWidget(parent, Qt::Window),
      messages_(services.messages.For(*this)),
      services_(WithMessages(services, *messages_)),
      sessions_(sessions),
      restore_(restore),
      state_(state),
      credentials_(credentials) {
  setObjectName(QStringLiteral("ArchiveFrm"));
  setWindowTitle(QLatin1String(Caption));
  setMinimumSize(LeastSize);

  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("SearchBox"));
  search_->setPlaceholderText(
      QStringLiteral("Search title and text: words, prefix*, \"a phrase\""));
  search_->setClearButtonEnabled(true);
  searchPause_ = new QTimer(this);
  searchPause_->setObjectName(QStringLiteral("SearchPause"));
  searchPause_->setSingleShot(true);
  searchPause_->setInterval(SearchPause);

  model_ = new ArchiveListModel(services_.archive, this);
  list_ = new QTableView(this);
  list_->setObjectName(QStringLiteral("ArchiveList"));
  list_->setModel(model_);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->verticalHeader()->hide();
  list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
  list_->horizontalHeader()->setStretchLastSection(false);
  list_->horizontalHeader()->setSectionResizeMode(ArchiveListModel::TitleColumn,
                                                  QHeaderView::Stretch);
  list_->horizontalHeader()->setSortIndicator(ArchiveListModel::LastSeenColumn,
                                              Qt::DescendingOrder);
  list_->setSortingEnabled(true);

  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QStringLiteral("ArchiveText"));
  text_->setReadOnly(true);

  // The whole title, however long: the list's cell shows its start only. A few lines high,
  // scrolled beyond them, above the memo's text; the two share the splitter's lower pane.
  title_ = new QPlainTextEdit(this);
  title_->setObjectName(QStringLiteral("ArchiveTitle"));
  title_->setAccessibleName(QStringLiteral("Title of the selected memo"));
  title_->setReadOnly(true);
  title_->setMaximumHeight(3 * title_->fontMetrics().lineSpacing() + 2 * title_->frameWidth() +
                           static_cast<int>(2 * title_->document()->documentMargin()));
  auto* memo = new QWidget(this);
  auto* memoLayout = new QVBoxLayout(memo);
  memoLayout->setContentsMargins(0, 0, 0, 0);
  memoLayout->addWidget(title_);
  memoLayout->addWidget(text_, 1);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->addWidget(list_);
  splitter->addWidget(memo);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);

  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("ArchiveCount"));
  auto makeButton = [this](const char* name, const QString& caption, const QString& tip) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(tip);
    return button;
  };
  restoreBtn_ = makeButton(
      "RestoreBtn", QStringLiteral("Restore to Avigo"),
      QStringLiteral("Put the selected memos back on the Avigo, or with none selected every memo "
                     "it no longer has; memos it holds are not sent again"));
  exportBtn_ = makeButton("ExportBtn", QStringLiteral("Export..."),
                          QStringLiteral("Write the archive into a folder of text files"));
  importBtn_ = makeButton("ImportBtn", QStringLiteral("Import..."),
                          QStringLiteral("Read a folder that Export wrote into the archive"));
  removeBtn_ = makeButton("RemoveBtn", QStringLiteral("Remove from archive"),
                          QStringLiteral("Delete the selected memos from the archive"));

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(count_, 1);
  buttons->addWidget(restoreBtn_);
  buttons->addWidget(exportBtn_);
  buttons->addWidget(importBtn_);
  buttons->addWidget(removeBtn_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(search_);
  layout->addWidget(splitter, 1);
  layout->addLayout(buttons);

  // Typing searches at its pause: each key starts the wait again, so a search typed over is
  // never done. The search and the buttons' commands pass the gate like every command.
  ConnectLocal(this, search_, &QLineEdit::textChanged, [this] { searchPause_->start(); });
  ConnectCommand(services_, this, searchPause_, &QTimer::timeout,
                 [this] { Search(search_->text()); });
  // The selected memo's text follows the selection at once; it reads only the archive.
  ConnectLocal(this, list_->selectionModel(), &QItemSelectionModel::selectionChanged,
               [this] { SelectionChanged(); });
  ConnectLocal(this, model_, &QAbstractItemModel::modelReset, [this] { SelectionChanged(); });
  const auto clicked = &QPushButton::clicked;
  ConnectCommand(services_, this, restoreBtn_, clicked, [this] { Restore(); });
  ConnectCommand(services_, this, exportBtn_, clicked, [this] { Export(); });
  ConnectCommand(services_, this, importBtn_, clicked, [this] { Import(); });
  ConnectCommand(services_, this, removeBtn_, clicked, [this] { Remove(); });

  // Where it was last, if that is still on a screen.
  resize(DefaultSize);
  const QStringList saved =
      FromUtf8(services_.settings.Read(SettingsApplication, GeometrySection, GeometryKey))
          .split(u',');
  if (saved.size() == 4) {
    bool ok[4] = {};
    const QRect rect(saved[0].toInt(&ok[0]), saved[1].toInt(&ok[1]), saved[2].toInt(&ok[2]),
                     saved[3].toInt(&ok[3]));
    if (ok[0] && ok[1] && ok[2] && ok[3] && rect.width() > 0 && rect.height() > 0) {
      resize(rect.size().expandedTo(LeastSize).boundedTo(QSize(10000, 10000)));
      const QScreen* screen = QGuiApplication::screenAt(rect.topLeft());
      if (screen != nullptr) {
        move(rect.topLeft());
      }
    }
  }
  removeBtn_->setEnabled(false);

  // What a screen reader says: the window as a window, each control by what it does.
  static const bool windowRole = (QAccessible::installFactory(&WindowAccessible), true);
  (void)windowRole;
  search_->setAccessibleName(QStringLiteral("Search the archive"));
  search_->setAccessibleDescription(search_->placeholderText() + QStringLiteral(" (Ctrl+F)"));
  for (QToolButton* clearSearch : search_->findChildren<QToolButton*>()) {
    clearSearch->setAccessibleName(QStringLiteral("Clear the search"));
  }
  list_->setAccessibleName(QStringLiteral("Archived memos"));
  list_->setAccessibleDescription(
      QStringLiteral("Delete removes the selected memos from the archive"));
  text_->setAccessibleName(QStringLiteral("Memo text"));
  text_->setAccessibleDescription(QStringLiteral("The text of the selected memo"));
  count_->setAccessibleName(QStringLiteral("Memos found"));

  // The keyboard: Tab in reading order, out of the text too; Ctrl+F goes to the search, Delete
  // in the list is Remove (its question first), Esc and Ctrl+W close the window.
  text_->setTabChangesFocus(true);
  list_->setTabKeyNavigation(false);  // the arrows go from memo to memo
  SetTabOrder({search_, list_, text_, restoreBtn_, exportBtn_, removeBtn_});
  ConnectLocal(
      this, MakeShortcut(this, "FindKey", QKeySequence(Qt::CTRL | Qt::Key_F), Qt::WindowShortcut),
      &QShortcut::activated, [this] {
        search_->setFocus(Qt::ShortcutFocusReason);
        search_->selectAll();
      });
  ConnectCommand(services_, this,
                 MakeShortcut(list_, "RemoveKey", QKeySequence(Qt::Key_Delete), Qt::WidgetShortcut),
                 &QShortcut::activated, [this] { Remove(); });
  for (const auto& [name, key] : {std::pair{"CloseKey", QKeySequence(Qt::CTRL | Qt::Key_W)},
                                  std::pair{"EscapeKey", QKeySequence(Qt::Key_Escape)}}) {
    ConnectLocal(this, MakeShortcut(this, name, key, Qt::WindowShortcut), &QShortcut::activated,
                 &QWidget::close);
  }
}

ArchiveFrm::~ArchiveFrm() {
  if (isVisible()) {
    SaveGeometry();
  }
}

void ArchiveFrm::Open() {
  model_->Reload();
  ShowCount();
  show();
  raise();
  activateWindow();
}

void ArchiveFrm::hideEvent(QHideEvent* event) {
  SaveGeometry();
  QWidget::hideEvent(event);
}

void ArchiveFrm::SaveGeometry() {
  const QRect place(pos(), size());
  const std::string value = std::to_string(place.x()) + "," + std::to_string(place.y()) + "," +
                            std::to_string(place.width()) + "," + std::to_string(place.height());
  services_.settings.Write(SettingsApplication, GeometrySection, GeometryKey, value);
}

void ArchiveFrm::Search(const QString& words) {
  model_->SetSearch(words);
  // The first page is on screen before the count, which reads every match, is made.
  if (list_->isVisible()) {
    list_->viewport()->repaint();
  }
  ShowCount();
}

void ArchiveFrm::ShowCount() {
  MemoArchive* archive = services_.archive.Archive();
  if (archive == nullptr) {
    count_->setText(QStringLiteral("No archive"));
    return;
  }
  if (!model_->Problem().isEmpty()) {
    // A search past its bounds, or past the work a search may take, says which; any other
    // was not understood.
    const Status bounded = MemoArchive::CheckSearch(search_->text().toStdString());
    QString problem = !bounded                                        ? FromUtf8(bounded.Reason())
                      : model_->Problem() == FromUtf8(SearchTooBroad) ? model_->Problem()
                                                                      : QString();
    if (!problem.isEmpty()) {
      problem[0] = problem[0].toUpper();
    }
    count_->setText(problem.isEmpty() ? QStringLiteral("Search not understood") : problem);
    return;
  }
  ArchiveQuery query;
  query.query = search_->text().toStdString();
  count_->setText(
      QString::fromStdString(Plural(static_cast<int>(archive->Count(query)), "memo", "memos")));
}

std::vector<int64_t> ArchiveFrm::SelectedIds() const {
  std::vector<int64_t> ids;
  for (const QModelIndex& row : list_->selectionModel()->selectedRows()) {
    ids.push_back(model_->IdAt(row.row()));
  }
  return ids;
}

void ArchiveFrm::SelectionChanged() {
  const std::vector<int64_t> ids = SelectedIds();
  removeBtn_->setEnabled(!ids.empty());
  MemoArchive* archive = services_.archive.Archive();
  const QModelIndex current = list_->selectionModel()->currentIndex();
  std::optional<ArchivedMemo> memo;
  if (archive != nullptr && !ids.empty() && current.isValid()) {
    // One that cannot be read shows as one removed meanwhile: no text.
    if (Result<std::optional<ArchivedMemo>> read = archive->Memo(model_->IdAt(current.row()))) {
      memo = std::move(read.Value());
    }
  }
  text_->setPlainText(memo ? ShownText(memo->body) : QString());
  title_->setPlainText(memo ? ArchiveListModel::ShownTitle(memo->title) : QString());
}

void ArchiveFrm::Restore() {
  const std::vector<int64_t> ids = SelectedIds();
  services_.status.SetText(RestoringStatus);
  services_.pointer.SetBusy();
  bool opened = false;
  RestoreResult result;
  InLinkSession(services_, sessions_, state_.PortNumber, [&] {
    opened = true;
    result = restore_.RestoreMemos(services_.archive, ids, ids.empty(), credentials_.Password());
    const Status& outcome = result.outcome;
    if (outcome.Ok()) {
      return;
    }
    if (outcome.Kind() == ErrorKind::Partial) {
      services_.messages.ShowMessage(ListIncompleteMessage);
    } else if (outcome.Kind() == ErrorKind::Unreachable && !result.listed) {
      // The list could not be had: said as a session that did not open.
      services_.pointer.SetDefault();
      services_.messages.ShowMessage(NoLinkMessage, outcome.Reason());
    } else {
      services_.messages.ShowMessage(outcome.Reason());
    }
  });
  if (!opened) {
    return;
  }
  if (!result.missingCategoryNames.empty()) {
    std::string names;
    for (const std::string& name : result.missingCategoryNames) {
      names += (names.empty() ? "" : ", ") + OrganizerTextToUtf8(name);
    }
    services_.messages.ShowMessage(CategoryByNumberMessage, names);
  }
  if (result.outcome.Ok()) {
    std::string summary = Plural(result.restored, "memo", "memos") + " restored to the Avigo.";
    if (result.alreadyThere > 0) {
      summary += " " + Plural(result.alreadyThere, "memo was", "memos were") + " on it already.";
    }
    if (result.notRestorable > 0) {
      summary += " " + Plural(result.notRestorable, "memo is", "memos are") +
                 " too long for one organizer memo.";
    }
    // Every memo chosen found on the organizer: said plainly beneath the counts.
    const bool allThere = result.restored == 0 && result.alreadyThere > 0 &&
                          result.notRestorable == 0 && result.notFound == 0;
    services_.messages.ShowMessage(summary, allThere ? NothingToRestoreDetail : "");
  }
  model_->Reload();
  ShowCount();
}

std::string ArchiveFrm::ChooseFolder(MemoArchive*& archive) {
  archive = services_.archive.Archive();
  if (archive == nullptr) {
    services_.messages.ShowMessage(ArchiveUnusableMessage, services_.archive.Problem());
    return {};
  }
  services_.fileDialog.ShowFolder();
  return services_.fileDialog.FileName();
}

void ArchiveFrm::Export() {
  MemoArchive* archive = nullptr;
  const std::string chosen = ChooseFolder(archive);
  if (chosen.empty()) {
    return;
  }
  // A chosen folder that holds something gets a new folder inside it; one not there yet (its
  // parent is) is made by the export.
  std::filesystem::path folder(chosen);
  std::error_code error;
  const bool missing = std::filesystem::symlink_status(folder, error).type() ==
                       std::filesystem::file_type::not_found;
  if (!missing && (!std::filesystem::is_empty(folder, error) || error)) {
    folder /= "Orlisk archive";
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(folder)) && n < 1000;
         ++n) {
      folder = std::filesystem::path(chosen) / ("Orlisk archive (" + std::to_string(n) + ")");
    }
  }
  services_.pointer.SetBusy();
  const FolderResult result = ExportArchive(*archive, folder);
  services_.pointer.SetDefault();
  if (result.ok) {
    services_.messages.ShowMessage(Plural(result.memos, "memo", "memos") + " exported.",
                                   folder.string());
  } else {
    services_.messages.ShowMessage("The archive could not be exported.", result.problem);
  }
}

void ArchiveFrm::Import() {
  MemoArchive* archive = nullptr;
  const std::string chosen = ChooseFolder(archive);
  if (chosen.empty()) {
    return;
  }
  services_.pointer.SetBusy();
  const FolderResult result = ImportArchive(*archive, chosen);
  services_.pointer.SetDefault();
  if (result.ok) {
    services_.messages.ShowMessage(Plural(result.memos, "memo", "memos") + " imported.",
                                   ImportSummary(result.merge));
  } else {
    // Refused whole: the archive is as it was.
    services_.messages.ShowMessage("The folder could not be imported.", result.problem);
  }
  model_->Reload();
  ShowCount();
}

void ArchiveFrm::Remove() {
  const std::vector<int64_t> ids = SelectedIds();
  MemoArchive* archive = services_.archive.Archive();
  if (ids.empty() || archive == nullptr || !services_.messages.AskYesNo(RemoveQuestion)) {
    return;
  }
  if (const Status removed = archive->Remove(ids); !removed) {
    services_.messages.ShowMessage("The memos could not be removed.", removed.Reason());
  }
  model_->Reload();
  ShowCount();
}

}  // namespace orlisk
