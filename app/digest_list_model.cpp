#include "digest_list_model.h"

#include <QBrush>
#include <QColor>

#include "byte_text.h"

namespace provendex {

DigestListModel::DigestListModel(DigestDocument& document, QObject* parent)
    : QAbstractListModel(parent), document_(document) {
  document_.SetObserver(this);
  for (int row = 0; row < document_.Count(); ++row) NoteLineLength(row);
}

DigestListModel::~DigestListModel() { document_.SetObserver(nullptr); }

DigestListModel::LineKind DigestListModel::KindOf(std::string_view line) {
  if (IsCommentLine(line)) return LineKind::Comment;
  if (LineDigest(line) == kErrorText) return LineKind::Error;
  if (line.size() >= kMarkerColumn && line[kMarkerColumn - 1] == kChangedMarker) return LineKind::Changed;
  return LineKind::Digest;
}

int DigestListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : document_.Count();
}

QVariant DigestListModel::data(const QModelIndex& index, int role) const {
  if (role == LongestLineRole) return longestLine_;
  if (!index.isValid() || index.row() >= document_.Count()) return {};
  const std::string_view line = document_.Line(index.row());
  switch (role) {
    case Qt::DisplayRole:
      return FromBytes(line);
    case LineKindRole:
      return static_cast<int>(KindOf(line));
    case Qt::BackgroundRole:
      switch (KindOf(line)) {
        case LineKind::Changed: return QBrush(QColor(255, 226, 150));
        case LineKind::Error: return QBrush(QColor(255, 196, 196));
        default: return {};
      }
    case Qt::ToolTipRole:
      switch (KindOf(line)) {
        case LineKind::Changed: return tr("Changed: the digest differs from the one recorded");
        case LineKind::Error: return tr("The file could not be read");
        default: return {};
      }
    default:
      return {};
  }
}

void DigestListModel::ShowThrough(QAbstractProxyModel* proxy) {
  if (proxy_) disconnect(proxy_, nullptr, this, nullptr);
  proxy_ = proxy;
  if (proxy_) {
    const auto changing = [this] { ++proxyRowsChanging_; };
    const auto changed = [this] { --proxyRowsChanging_; };
    connect(proxy_, &QAbstractItemModel::rowsAboutToBeRemoved, this, changing);
    connect(proxy_, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(proxy_, &QAbstractItemModel::rowsAboutToBeInserted, this, changing);
    connect(proxy_, &QAbstractItemModel::rowsInserted, this, changed);
    connect(proxy_, &QAbstractItemModel::modelAboutToBeReset, this, changing);
    connect(proxy_, &QAbstractItemModel::modelReset, this, [this] {
      --proxyRowsChanging_;
      ScheduleSelectionSync();
    });
  }
}

void DigestListModel::AttachSelectionModel(QItemSelectionModel* selectionModel) {
  if (selectionModel_) disconnect(selectionModel_, nullptr, this, nullptr);
  selectionModel_ = selectionModel;
  if (!selectionModel_) return;
  connect(selectionModel_, &QItemSelectionModel::selectionChanged, this,
          &DigestListModel::ViewSelectionChanged);
  selectionSyncPending_ = true;
  SyncSelectionToView();
}

const QAbstractItemModel& DigestListModel::ViewModel() const {
  if (proxy_) return *proxy_;
  return *this;
}

int DigestListModel::DocumentRow(int viewRow) const {
  return proxy_ ? proxy_->mapToSource(proxy_->index(viewRow, 0)).row() : viewRow;
}

void DigestListModel::ViewSelectionChanged(const QItemSelection& selected,
                                           const QItemSelection& deselected) {
  if (writingToView_ || proxyRowsChanging_ > 0) return;
  writingToDocument_ = true;
  const int count = ViewModel().rowCount();
  const auto write = [&](const QItemSelection& ranges, bool flag) {
    for (const QItemSelectionRange& range : ranges)
      for (int row = range.top(); row <= range.bottom() && row < count; ++row) {
        const int line = DocumentRow(row);
        if (line >= 0) document_.SetSelected(line, flag);
      }
  };
  write(deselected, false);
  write(selected, true);
  writingToDocument_ = false;
}

void DigestListModel::SyncSelectionToView() {
  if (!selectionSyncPending_ || !selectionModel_) return;
  selectionSyncPending_ = false;
  QItemSelection selection;
  const QAbstractItemModel& viewModel = ViewModel();
  const int count = viewModel.rowCount();
  const auto selectedAt = [&](int row) { return document_.Selected(DocumentRow(row)); };
  if (document_.SelectedCount() > 0) {
    for (int row = 0; row < count; ++row) {
      if (!selectedAt(row)) continue;
      int last = row;
      while (last + 1 < count && selectedAt(last + 1)) ++last;
      selection.append(QItemSelectionRange(viewModel.index(row, 0), viewModel.index(last, 0)));
      row = last;
    }
  }
  writingToView_ = true;
  selectionModel_->select(selection, QItemSelectionModel::ClearAndSelect);
  writingToView_ = false;
}

void DigestListModel::ScheduleSelectionSync() {
  selectionSyncPending_ = true;
  if (selectionSyncScheduled_) return;
  selectionSyncScheduled_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        selectionSyncScheduled_ = false;
        SyncSelectionToView();
      },
      Qt::QueuedConnection);
}

void DigestListModel::NoteLineLength(int row) {
  const int length = static_cast<int>(document_.Line(row).size());
  if (length <= longestLine_) return;
  longestLine_ = length;
  emit LongestLineGrew(length);
}

void DigestListModel::LinesAboutToBeInserted(int first, int last) {
  writingToView_ = true;
  pendingInsertFirst_ = first;
  pendingInsertLast_ = last;
  beginInsertRows(QModelIndex(), first, last);
}

void DigestListModel::LinesInserted() {
  endInsertRows();
  writingToView_ = false;
  for (int row = pendingInsertFirst_; row <= pendingInsertLast_; ++row) NoteLineLength(row);
}

void DigestListModel::LinesAboutToBeRemoved(int first, int last) {
  writingToView_ = true;
  beginRemoveRows(QModelIndex(), first, last);
}

void DigestListModel::LinesRemoved() {
  endRemoveRows();
  writingToView_ = false;
}

void DigestListModel::LinesAboutToBeReset() {
  writingToView_ = true;
  beginResetModel();
}

void DigestListModel::LinesReset() {
  endResetModel();
  writingToView_ = false;
  longestLine_ = 0;
  for (int row = 0; row < document_.Count(); ++row) NoteLineLength(row);
  // The selection model forgot every row; give it the document's flags back.
  ScheduleSelectionSync();
}

void DigestListModel::LineChanged(int row) {
  const QModelIndex changed = index(row);
  emit dataChanged(changed, changed);
  NoteLineLength(row);
}

void DigestListModel::SelectionChanged(int /*index*/, bool /*selected*/) {
  if (writingToDocument_) return;
  ScheduleSelectionSync();
}

void DigestListModel::StatusTextChanged(const std::string& /*text*/) { emit StatusTextUpdated(); }

void DigestListModel::CaptionChanged(const std::string& caption) { emit CaptionUpdated(FromBytes(caption)); }

}  // namespace provendex
