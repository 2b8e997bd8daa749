// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "app/ArchiveListModel.h"

#include <QDateTime>

#include "app_base/Text.h"
#include "archive/ArchiveFolder.h"
#include "base/Utf8.h"

namespace orlisk {

ArchiveListModel::ArchiveListModel(ArchiveService& archive, QObject* parent)
    : QAbstractTableModel(parent), archive_(archive) {}

void ArchiveListModel::SetSearch(const QString& words) {
  query_.query = words.toStdString();
  Reload();
}

void ArchiveListModel::Reload() {
  beginResetModel();
  rows_.clear();
  more_ = false;
  problem_.clear();
  if (MemoArchive* archive = archive_.Archive()) {
    if (Result<std::vector<ArchivedMemo>> listed = archive->List(query_, 0, PageRows)) {
      rows_ = std::move(listed.Value());
      more_ = rows_.size() == static_cast<std::size_t>(PageRows);
    } else {
      problem_ = FromUtf8(listed.Reason());
    }
  }
  endResetModel();
}

int64_t ArchiveListModel::IdAt(int row) const {
  return row >= 0 && static_cast<std::size_t>(row) < rows_.size()
             ? rows_[static_cast<std::size_t>(row)].id
             : 0;
}

QString ArchiveListModel::ShownTitle(std::string_view organizerTitle) {
  if (organizerTitle.empty()) {
    return FromUtf8(UntitledName);
  }
  return FromUtf8(ControlsEscaped(OrganizerTextToUtf8(organizerTitle)));
}

int ArchiveListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ArchiveListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant ArchiveListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<std::size_t>(index.row()) >= rows_.size() ||
      role != Qt::DisplayRole) {
    return {};
  }
  const ArchivedMemo& memo = rows_[static_cast<std::size_t>(index.row())];
  switch (index.column()) {
    case TitleColumn:
      return ShownTitle(memo.title);
    case CategoryColumn:
      return FromOrganizerText(memo.categoryName);
    case LastSeenColumn:
      return QDateTime::fromSecsSinceEpoch(memo.lastSeen)
          .toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    case OnOrganizerColumn:
      return memo.onOrganizer ? QStringLiteral("yes") : QStringLiteral("no");
    default:
      return {};
  }
}

QVariant ArchiveListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
    return {};
  }
  switch (section) {
    case TitleColumn:
      return QStringLiteral("Title");
    case CategoryColumn:
      return QStringLiteral("Category");
    case LastSeenColumn:
      return QStringLiteral("Last seen");
    case OnOrganizerColumn:
      return QStringLiteral("On Avigo");
    default:
      return {};
  }
}

void ArchiveListModel::sort(int column, Qt::SortOrder order) {
  static constexpr ArchiveOrder Orders[ColumnCount] = {ArchiveOrder::Title, ArchiveOrder::Category,
                                                       ArchiveOrder::LastSeen,
                                                       ArchiveOrder::OnOrganizer};
  if (column < 0 || column >= ColumnCount) {
    return;
  }
  query_.order = Orders[column];
  query_.descending = order == Qt::DescendingOrder;
  Reload();
}

bool ArchiveListModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && more_;
}

void ArchiveListModel::fetchMore(const QModelIndex& parent) {
  MemoArchive* archive = archive_.Archive();
  if (parent.isValid() || !more_ || archive == nullptr) {
    return;
  }
  Result<std::vector<ArchivedMemo>> listed =
      archive->List(query_, static_cast<int64_t>(rows_.size()), PageRows);
  if (!listed) {
    more_ = false;  // as a page past the end: the rows listed stay
    return;
  }
  std::vector<ArchivedMemo>& page = listed.Value();
  more_ = page.size() == static_cast<std::size_t>(PageRows);
  if (page.empty()) {
    return;
  }
  const int first = static_cast<int>(rows_.size());
  beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
  rows_.insert(rows_.end(), std::make_move_iterator(page.begin()),
               std::make_move_iterator(page.end()));
  endInsertRows();
}

}  // namespace orlisk
