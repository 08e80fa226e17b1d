#include "digest_list_model.h"

#include <QBrush>
#include <QColor>
#include <QFile>

namespace provendex {

namespace {

QString FromBytes(std::string_view bytes) {
  // Bytes that are not valid in the locale's encoding show as replacement
  // characters; the line itself keeps its bytes.
  return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

}  // namespace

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

void DigestListModel::AttachSelectionModel(QItemSelectionModel* selectionModel) {
  if (selectionModel_) disconnect(selectionModel_, nullptr, this, nullptr);
  selectionModel_ = selectionModel;
  if (!selectionModel_) return;
  connect(selectionModel_, &QItemSelectionModel::selectionChanged, this,
          &DigestListModel::ViewSelectionChanged);
  selectionSyncPending_ = true;
  SyncSelectionToView();
}

void DigestListModel::ViewSelectionChanged(const QItemSelection& selected,
                                           const QItemSelection& deselected) {
  if (writingToView_) return;
  writingToDocument_ = true;
  const int count = document_.Count();
  for (const QItemSelectionRange& range : deselected)
    for (int row = range.top(); row <= range.bottom() && row < count; ++row)
      document_.SetSelected(row, false);
  for (const QItemSelectionRange& range : selected)
    for (int row = range.top(); row <= range.bottom() && row < count; ++row)
      document_.SetSelected(row, true);
  writingToDocument_ = false;
}

void DigestListModel::SyncSelectionToView() {
  if (!selectionSyncPending_ || !selectionModel_) return;
  selectionSyncPending_ = false;
  QItemSelection selection;
  const int count = document_.Count();
  if (document_.SelectedCount() > 0) {
    for (int row = 0; row < count; ++row) {
      if (!document_.Selected(row)) continue;
      int last = row;
      while (last + 1 < count && document_.Selected(last + 1)) ++last;
      selection.append(QItemSelectionRange(index(row), index(last)));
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
