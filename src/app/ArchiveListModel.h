// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <QAbstractTableModel>
#include <QString>
#include <string_view>
#include <vector>

#include "archive/ArchiveService.h"

namespace orlisk {

// The archive window's list: the archived memos that match the search, a page at a time as
// the view scrolls to them, so a first page shows at once however large the archive is.
// Columns: title, category, last seen, whether still on the organizer. Sorting asks the
// archive again in the new order.
class ArchiveListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { TitleColumn, CategoryColumn, LastSeenColumn, OnOrganizerColumn, ColumnCount };
  static constexpr int PageRows = 200;

  explicit ArchiveListModel(ArchiveService& archive, QObject* parent = nullptr);

  // The user's words (see ArchiveQuery); the list starts again from its first page.
  void SetSearch(const QString& words);
  // Reads the first page again (after a restore, a removal).
  void Reload();
  [[nodiscard]] int64_t IdAt(int row) const;
  // A title (organizer bytes) as the list and the preview show it: control characters, a tab
  // among them, written as \xHH, as the command line writes them for a terminal; an empty one
  // named as the export names its file.
  [[nodiscard]] static QString ShownTitle(std::string_view organizerTitle);
  // Why the last search found nothing it could show; empty when it ran.
  [[nodiscard]] QString Problem() const { return problem_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void sort(int column, Qt::SortOrder order) override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

 private:
  ArchiveService& archive_;
  ArchiveQuery query_;
  std::vector<ArchivedMemo> rows_;
  bool more_ = false;
  QString problem_;
};

}  // namespace orlisk
