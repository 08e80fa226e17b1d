// The list as the view shows it: every line, or with the filter on only the
// problems: changed lines (the marker "*"), lines with the error text
// (missing or unreadable files), and lines whose path the last check found
// new. The document and its lines stay as they are; the filter only hides.
//
// A flat proxy of its own rather than QSortFilterProxyModel: the document
// appends and rewrites lines one at a time, and the general proxy rebuilds
// its whole mapping for each row that it accepts, which is quadratic for a
// list of a million lines. Here the filter off is the identity (every source
// signal passed on as it is), and the filter on keeps the shown source rows
// in one sorted vector: appending costs O(1), refiltering O(lines).
#pragma once

#include <QAbstractProxyModel>

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace provendex {

class DigestDocument;

class ProblemFilterModel : public QAbstractProxyModel {
  Q_OBJECT

 public:
  // `source` shows `document` row for row (a DigestListModel).
  ProblemFilterModel(DigestDocument& document, QAbstractItemModel* source, QObject* parent = nullptr);

  bool Filtering() const { return filtering_; }
  void SetFiltering(bool on);
  // The paths of the lines that the last check added; refilters.
  void SetNewPaths(std::vector<std::string> paths);
  // Whether the document's line at `sourceRow` is a problem.
  bool IsProblem(int sourceRow) const;

  // The first problem line after `sourceRow` going by `step` (+1 down, -1
  // up), with or without the filter; -1 when there is none.
  int FindProblem(int sourceRow, int step) const;

  // The source row of a shown row, and the shown row of a source row (-1
  // when the filter hides it).
  int SourceRow(int proxyRow) const;
  int ProxyRow(int sourceRow) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
  QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;

 private:
  void Refilter();
  void SourceRowsAboutToBeInserted(int first, int last);
  void SourceRowsInserted(int first, int last);
  void SourceRowsAboutToBeRemoved(int first, int last);
  void SourceRowsRemoved(int first, int last);
  void SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                         const QList<int>& roles);
  // Adds `delta` to every shown source row from `first` on.
  void ShiftFrom(int first, int delta);

  DigestDocument& document_;
  bool filtering_ = false;
  std::vector<int> shown_;  // source rows shown while filtering, ascending
  std::vector<std::string> newPaths_;
  std::unordered_set<std::string_view> newPathSet_;  // views into newPaths_
};

}  // namespace provendex
