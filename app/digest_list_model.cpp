/*
 * Turns the document's change notices into Qt row signals and carries selection between the
 * document and a view. A notice before a change opens the model's change and the notice after it
 * closes it, so the two must come in pairs; a held-back insertion opens nothing. Flag changes in
 * the document gather as a span, or as a mark for the whole list, until a queued call copies them
 * to the view, while selections made in the view are written at once. Two guard flags keep these
 * paths from feeding each other, and shownRows_ marks where the waiting lines begin.
 */
#include "digest_list_model.h"

#include <QBrush>
#include <QColor>

#include <algorithm>
#include <climits>

#include "byte_text.h"
#include "eliding_label.h"

namespace provendex {

DigestListModel::DigestListModel(DigestDocument& document, QObject* parent)
    : QAbstractListModel(parent), document_(document), shownRows_(document.Count()) {
  // Lines already in the document count as shown, and their lengths are noted here because no
  // notice will come for them.
  document_.SetObserver(this);
  for (int row = 0; row < document_.Count(); ++row) NoteLineLength(row);
}

// Uses the document, which must therefore outlive the model.
DigestListModel::~DigestListModel() { document_.SetObserver(nullptr); }

// The order decides: a line with an error digest is an Error even if it also has the changed
// marker. The size test covers a line that ends before the marker's place.
DigestListModel::LineKind DigestListModel::KindOf(std::string_view line) {
  if (IsCommentLine(line)) return LineKind::Comment;
  if (IsErrorDigest(LineDigest(line))) return LineKind::Error;
  const std::size_t marker = LineMarkerIndex(line);
  if (line.size() > marker && line[marker] == kChangedMarker) return LineKind::Changed;
  return LineKind::Digest;
}

DigestListModel::LineKind DigestListModel::ShownKindOf(std::string_view line) const {
  const LineKind kind = KindOf(line);
  // Only a changed line can become Damaged, so a listed path whose line is no longer marked loses
  // the colour by itself. Testing for an empty set first avoids building a string for each changed
  // line.
  if (kind == LineKind::Changed && !damagedPaths_.empty() && damagedPaths_.count(std::string(LinePath(line))) > 0) {
    return LineKind::Damaged;
  }
  return kind;
}

void DigestListModel::SetDamagedPaths(std::vector<std::string> paths) {
  if (paths.empty() && damagedPaths_.empty()) return;
  damagedPaths_.clear();
  for (std::string& path : paths) damagedPaths_.insert(std::move(path));
  if (shownRows_ > 0) emit dataChanged(index(0), index(shownRows_ - 1));
}

int DigestListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : shownRows_;
}

QVariant DigestListModel::data(const QModelIndex& index, int role) const {
  // Answered before the index is checked, so even an invalid index gets the length.
  if (role == LongestLineRole) return longestLine_;
  if (!index.isValid() || index.row() >= shownRows_) return {};
  const std::string_view line = document_.Line(index.row());
  switch (role) {
    case Qt::DisplayRole:
      // One line per row: a line feed in a name shows escaped, as in the
      // status line; Copy and Save take the line itself from the document.
      return OneLineText(FromBytes(line));
    case LineKindRole:
      return static_cast<int>(ShownKindOf(line));
    case Qt::BackgroundRole:
      switch (ShownKindOf(line)) {
        case LineKind::Changed: return QBrush(QColor(255, 226, 150));
        case LineKind::Damaged: return QBrush(QColor(255, 150, 160));
        case LineKind::Error: return QBrush(QColor(255, 196, 196));
        default: return {};
      }
    case Qt::ToolTipRole:
      switch (ShownKindOf(line)) {
        case LineKind::Changed: return tr("Changed: the digest differs from the one recorded");
        case LineKind::Damaged:
          return tr("Damaged: the digest differs, but the file was not modified since it was recorded");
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
    // A reset empties the view's selection, so the document's flags must be copied back in full.
    connect(proxy_, &QAbstractItemModel::modelReset, this, [this] {
      --proxyRowsChanging_;
      ScheduleWholeSelectionSync();
    });
  }
}

void DigestListModel::AttachSelectionModel(QItemSelectionModel* selectionModel) {
  if (selectionModel_) disconnect(selectionModel_, nullptr, this, nullptr);
  selectionModel_ = selectionModel;
  if (!selectionModel_) return;
  connect(selectionModel_, &QItemSelectionModel::selectionChanged, this,
          &DigestListModel::ViewSelectionChanged);
  // A newly attached selection model knows none of the flags, so everything is copied now instead
  // of at the next turn.
  selectionSyncPending_ = true;
  wholeSelectionChanged_ = true;
  SyncSelectionToView();
}

const QAbstractItemModel& DigestListModel::ViewModel() const {
  if (proxy_) return *proxy_;
  return *this;
}

// Gives -1 when the proxy has no source row for viewRow; ViewSelectionChanged skips such rows.
int DigestListModel::DocumentRow(int viewRow) const {
  return proxy_ ? proxy_->mapToSource(proxy_->index(viewRow, 0)).row() : viewRow;
}

void DigestListModel::ViewSelectionChanged(const QItemSelection& selected,
                                           const QItemSelection& deselected) {
  if (writingToView_ || proxyRowsChanging_ > 0) return;
  // SetSelected may report back through SelectionChanged, which ignores notices while this is set.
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
  // Each partial copy adds its ranges to the selection model's; once they
  // are many, one whole copy makes them few again.
  const bool whole = wholeSelectionChanged_ || proxy_ || selectionModel_->selection().size() > kMostRanges;
  const int count = ViewModel().rowCount();
  // The span counts document lines, which equal view rows only without a proxy; that is why a
  // proxy forces a whole copy. The span is cut to the rows shown: with 10 rows, a change of 8 to
  // 14 copies 8 to 9.
  const int first = whole ? 0 : std::min(changedFirst_, count);
  const int last = whole ? count - 1 : std::min(changedLast_, count - 1);
  wholeSelectionChanged_ = false;
  // Lines still waiting have no rows yet: their flags are copied when their
  // rows are shown.
  const int lines = document_.Count();
  // With 100 rows shown of 130 lines, the next span starts as 100 to 129; with none waiting it is
  // empty, from INT_MAX to -1.
  changedFirst_ = shownRows_ < lines ? shownRows_ : INT_MAX;
  changedLast_ = shownRows_ < lines ? lines - 1 : -1;

  // Runs of equal flags: the selected ones to select, and in a partial copy
  // the others to deselect (a whole copy clears everything first). A whole
  // copy with nothing selected needs no pass over the rows.
  QItemSelection selected, deselected;
  const QAbstractItemModel& viewModel = ViewModel();
  const int end = whole && document_.SelectedCount() == 0 ? first - 1 : last;
  // Joins neighbours with equal flags: in a whole copy, rows 0 to 3 with flags on, on, off, on
  // give the ranges 0 to 1 and 3 to 3.
  for (int row = first; row <= end; ++row) {
    const bool flag = document_.Selected(DocumentRow(row));
    int runEnd = row;
    while (runEnd < end && document_.Selected(DocumentRow(runEnd + 1)) == flag) ++runEnd;
    const QItemSelectionRange run(viewModel.index(row, 0), viewModel.index(runEnd, 0));
    if (flag) {
      selected.append(run);
    } else if (!whole) {
      deselected.append(run);
    }
    row = runEnd;
  }
  // select() emits selectionChanged before it returns, and the guard makes ViewSelectionChanged
  // drop that signal.
  writingToView_ = true;
  if (whole) {
    selectionModel_->select(selected, QItemSelectionModel::ClearAndSelect);
  } else {
    if (!deselected.isEmpty()) selectionModel_->select(deselected, QItemSelectionModel::Deselect);
    if (!selected.isEmpty()) selectionModel_->select(selected, QItemSelectionModel::Select);
  }
  writingToView_ = false;
  // Nothing is queued for the waiting lines here; this only lets the next call get past the test
  // at the top.
  if (changedLast_ >= 0) selectionSyncPending_ = true;
}

void DigestListModel::ScheduleSelectionSyncOf(int line) {
  changedFirst_ = std::min(changedFirst_, line);
  changedLast_ = std::max(changedLast_, line);
  ScheduleSelectionSync();
}

void DigestListModel::ScheduleWholeSelectionSync() {
  wholeSelectionChanged_ = true;
  ScheduleSelectionSync();
}

void DigestListModel::ScheduleSelectionSync() {
  selectionSyncPending_ = true;
  if (selectionSyncScheduled_) return;
  // Many flag changes in one turn share one queued call. The mark is cleared before the copy, so
  // that a later change can queue another.
  selectionSyncScheduled_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        selectionSyncScheduled_ = false;
        SyncSelectionToView();
      },
      Qt::QueuedConnection);
}

void DigestListModel::SetBatchingAppends(bool on) {
  batchingAppends_ = on;
  if (on) return;
  // Rows first, then selection, since the copy covers only rows already shown.
  ShowWaitingLines();
  SyncSelectionToView();
}

void DigestListModel::ShowWaitingLines() {
  const int count = document_.Count();
  // Not while the document is between the notices of a change of its own.
  if (shownRows_ >= count || writingToView_) return;
  const int first = shownRows_;
  writingToView_ = true;
  // Qt needs the old row count until beginInsertRows has returned, so shownRows_ is raised between
  // the two calls.
  beginInsertRows(QModelIndex(), first, count - 1);
  shownRows_ = count;
  endInsertRows();
  writingToView_ = false;
}

void DigestListModel::NoteLineLength(int row) {
  const int length = static_cast<int>(document_.Line(row).size());
  if (length <= longestLine_) return;
  longestLine_ = length;
  emit LongestLineGrew(length);
}

void DigestListModel::LinesAboutToBeInserted(int first, int last) {
  pendingInsertFirst_ = first;
  pendingInsertLast_ = last;
  // Only lines appended after every other line can wait: the rows the view
  // knows of stay the document's first lines.
  insertionWaits_ = batchingAppends_ && first == document_.Count();
  if (insertionWaits_) {
    // With 50 lines all shown, an append at 50 emits this; the next, at 51, does not, since
    // shownRows_ is still 50.
    if (shownRows_ == first) emit LinesWaiting();
  } else {
    // The waiting lines must become rows first, or the announced numbers would not fit the rows
    // the views know.
    ShowWaitingLines();
    writingToView_ = true;
    beginInsertRows(QModelIndex(), first, last);
  }
}

void DigestListModel::LinesInserted() {
  if (!insertionWaits_) {
    shownRows_ = document_.Count();
    endInsertRows();
    writingToView_ = false;
  }
  // Waiting lines are measured too, so LongestLineGrew can come before their rows do.
  for (int row = pendingInsertFirst_; row <= pendingInsertLast_; ++row) NoteLineLength(row);
}

void DigestListModel::LinesAboutToBeRemoved(int first, int last) {
  // The removed range may reach into the waiting lines, and a view can't be told to remove rows it
  // never had.
  ShowWaitingLines();
  // The lines whose flags changed are numbered otherwise once these are gone.
  if (selectionSyncPending_) wholeSelectionChanged_ = true;
  writingToView_ = true;
  beginRemoveRows(QModelIndex(), first, last);
}

void DigestListModel::LinesRemoved() {
  shownRows_ = document_.Count();
  endRemoveRows();
  writingToView_ = false;
}

void DigestListModel::LinesAboutToBeReset() {
  writingToView_ = true;
  beginResetModel();
}

void DigestListModel::LinesReset() {
  shownRows_ = document_.Count();  // the reset shows the lines that were waiting too
  endResetModel();
  writingToView_ = false;
  // Starting again from 0 lets the width shrink after a reset, and LongestLineGrew is emitted
  // afresh as the lines are measured.
  longestLine_ = 0;
  for (int row = 0; row < document_.Count(); ++row) NoteLineLength(row);
  // The selection model forgot every row; give it the document's flags back.
  ScheduleWholeSelectionSync();
}

void DigestListModel::LineChanged(int row) {
  // A line still waiting is shown as it is when its row comes.
  if (row < shownRows_) {
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed);
  }
  NoteLineLength(row);
}

void DigestListModel::SelectionChanged(int index, bool /*selected*/) {
  // The view made this change itself, so copying it back would be wasted work.
  if (writingToDocument_) return;
  ScheduleSelectionSyncOf(index);
}

void DigestListModel::StatusTextChanged(const std::string& /*text*/) { emit StatusTextUpdated(); }

void DigestListModel::CaptionChanged(const std::string& caption) { emit CaptionUpdated(FromBytes(caption)); }

}  // namespace provendex
