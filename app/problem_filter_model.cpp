#include "problem_filter_model.h"

#include <algorithm>

#include "digest_list_model.h"
#include "provendex/digest_document.h"

namespace provendex {

ProblemFilterModel::ProblemFilterModel(DigestDocument& document, QAbstractItemModel* source,
                                       QObject* parent)
    : QAbstractProxyModel(parent), document_(document) {
  QAbstractProxyModel::setSourceModel(source);
  connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
          [this](const QModelIndex&, int first, int last) { SourceRowsAboutToBeInserted(first, last); });
  connect(source, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) { SourceRowsInserted(first, last); });
  connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
          [this](const QModelIndex&, int first, int last) { SourceRowsAboutToBeRemoved(first, last); });
  connect(source, &QAbstractItemModel::rowsRemoved, this,
          [this](const QModelIndex&, int first, int last) { SourceRowsRemoved(first, last); });
  connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
  connect(source, &QAbstractItemModel::modelReset, this, [this] {
    if (filtering_) Refilter();
    endResetModel();
  });
  connect(source, &QAbstractItemModel::dataChanged, this, &ProblemFilterModel::SourceDataChanged);
}

void ProblemFilterModel::SetFiltering(bool on) {
  if (on == filtering_) return;
  beginResetModel();
  filtering_ = on;
  if (filtering_) {
    Refilter();
  } else {
    shown_ = {};
  }
  endResetModel();
}

void ProblemFilterModel::SetNewPaths(std::vector<std::string> paths) {
  if (filtering_) beginResetModel();
  newPathSet_.clear();
  newPaths_ = std::move(paths);
  for (const std::string& path : newPaths_) newPathSet_.insert(path);
  if (filtering_) {
    Refilter();
    endResetModel();
  }
}

bool ProblemFilterModel::IsProblem(int sourceRow) const {
  const std::string_view line = document_.Line(sourceRow);
  switch (DigestListModel::KindOf(line)) {
    case DigestListModel::LineKind::Changed:
    case DigestListModel::LineKind::Damaged:
    case DigestListModel::LineKind::Error:
      return true;
    case DigestListModel::LineKind::Comment:
      return false;
    case DigestListModel::LineKind::Digest:
      return !newPathSet_.empty() && newPathSet_.count(LinePath(line)) > 0;
  }
  return false;
}

int ProblemFilterModel::FindProblem(int sourceRow, int step) const {
  if (filtering_) {
    // Every problem is shown: the neighbour in the shown rows is the answer.
    if (step > 0) {
      const auto next = std::upper_bound(shown_.begin(), shown_.end(), sourceRow);
      return next == shown_.end() ? -1 : *next;
    }
    const auto next = std::lower_bound(shown_.begin(), shown_.end(), sourceRow);
    return next == shown_.begin() ? -1 : *std::prev(next);
  }
  // The source's rows, which may not show the lines appended last yet.
  const int count = sourceModel()->rowCount();
  for (int row = std::min(sourceRow, count) + step; row >= 0 && row < count; row += step)
    if (IsProblem(row)) return row;
  return -1;
}

void ProblemFilterModel::Refilter() {
  shown_.clear();
  const int count = sourceModel()->rowCount();
  for (int row = 0; row < count; ++row)
    if (IsProblem(row)) shown_.push_back(row);
}

int ProblemFilterModel::SourceRow(int proxyRow) const {
  return filtering_ ? shown_[static_cast<std::size_t>(proxyRow)] : proxyRow;
}

int ProblemFilterModel::ProxyRow(int sourceRow) const {
  if (!filtering_) return sourceRow;
  const auto found = std::lower_bound(shown_.begin(), shown_.end(), sourceRow);
  return found != shown_.end() && *found == sourceRow ? static_cast<int>(found - shown_.begin()) : -1;
}

QModelIndex ProblemFilterModel::index(int row, int column, const QModelIndex& parent) const {
  if (parent.isValid() || column != 0 || row < 0 || row >= rowCount()) return {};
  return createIndex(row, 0);
}

QModelIndex ProblemFilterModel::parent(const QModelIndex& /*child*/) const { return {}; }

int ProblemFilterModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return filtering_ ? static_cast<int>(shown_.size()) : sourceModel()->rowCount();
}

int ProblemFilterModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

bool ProblemFilterModel::hasChildren(const QModelIndex& parent) const {
  return !parent.isValid() && rowCount() > 0;
}

QModelIndex ProblemFilterModel::mapToSource(const QModelIndex& proxyIndex) const {
  if (!proxyIndex.isValid() || proxyIndex.model() != this) return {};
  return sourceModel()->index(SourceRow(proxyIndex.row()), 0);
}

QModelIndex ProblemFilterModel::mapFromSource(const QModelIndex& sourceIndex) const {
  if (!sourceIndex.isValid()) return {};
  const int row = ProxyRow(sourceIndex.row());
  return row < 0 ? QModelIndex() : createIndex(row, 0);
}

void ProblemFilterModel::ShiftFrom(int first, int delta) {
  for (auto at = std::lower_bound(shown_.begin(), shown_.end(), first); at != shown_.end(); ++at)
    *at += delta;
}

void ProblemFilterModel::SourceRowsAboutToBeInserted(int first, int last) {
  if (!filtering_) beginInsertRows(QModelIndex(), first, last);
}

void ProblemFilterModel::SourceRowsInserted(int first, int last) {
  if (!filtering_) {
    endInsertRows();
    return;
  }
  ShiftFrom(first, last - first + 1);
  std::vector<int> accepted;
  for (int row = first; row <= last; ++row)
    if (IsProblem(row)) accepted.push_back(row);
  if (accepted.empty()) return;
  const auto at = std::lower_bound(shown_.begin(), shown_.end(), first);
  const int proxyFirst = static_cast<int>(at - shown_.begin());
  beginInsertRows(QModelIndex(), proxyFirst, proxyFirst + static_cast<int>(accepted.size()) - 1);
  shown_.insert(at, accepted.begin(), accepted.end());
  endInsertRows();
}

// While filtering, the shown rows go before the source's do, and the rest
// are renumbered once the source rows are gone.
void ProblemFilterModel::SourceRowsAboutToBeRemoved(int first, int last) {
  if (!filtering_) {
    beginRemoveRows(QModelIndex(), first, last);
    return;
  }
  const auto from = std::lower_bound(shown_.begin(), shown_.end(), first);
  const auto to = std::upper_bound(from, shown_.end(), last);
  if (from == to) return;
  const int proxyFirst = static_cast<int>(from - shown_.begin());
  beginRemoveRows(QModelIndex(), proxyFirst, proxyFirst + static_cast<int>(to - from) - 1);
  shown_.erase(from, to);
  endRemoveRows();
}

void ProblemFilterModel::SourceRowsRemoved(int first, int last) {
  if (!filtering_) {
    endRemoveRows();
    return;
  }
  ShiftFrom(last + 1, -(last - first + 1));
}

// A rewritten line may become a problem or stop being one: it shows or
// hides at once, in its place.
void ProblemFilterModel::SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                           const QList<int>& roles) {
  if (!filtering_) {
    emit dataChanged(index(topLeft.row(), 0), index(bottomRight.row(), 0), roles);
    return;
  }
  for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
    const auto at = std::lower_bound(shown_.begin(), shown_.end(), row);
    const int proxyRow = static_cast<int>(at - shown_.begin());
    const bool shown = at != shown_.end() && *at == row;
    const bool problem = IsProblem(row);
    if (shown && problem) {
      const QModelIndex changed = index(proxyRow, 0);
      emit dataChanged(changed, changed, roles);
    } else if (shown) {
      beginRemoveRows(QModelIndex(), proxyRow, proxyRow);
      shown_.erase(at);
      endRemoveRows();
    } else if (problem) {
      beginInsertRows(QModelIndex(), proxyRow, proxyRow);
      shown_.insert(at, row);
      endInsertRows();
    }
  }
}

}  // namespace provendex
