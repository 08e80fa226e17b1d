// The document as a Qt list model: one row per line of the list. The model
// holds no copy of the lines; it reads them from the document and turns the
// document's change notices into the model's row signals, so appending or
// rewriting one line touches one row only.
//
// While the window runs a command, lines appended at the end are shown in
// batches: the model holds them back (rowCount does not count them yet) and
// announces them as one insertion when told to (ShowWaitingLines), before
// any other change of its rows, and when the batching ends. A view told of a
// million rows one by one spends far more on the signals, and on laying out
// its rows again after each, than the document spends on the lines.
//
// It also keeps the view's selection and the document's selection flags
// equal, both ways, without feedback: a selection the person makes is written
// into the document at once; the document's own changes of its flags are
// collected and applied to the view's selection model as whole ranges at the
// next turn of the event loop (or by SyncSelectionToView), so that a read of a
// million selected lines costs one range, not a million selection signals.
// Only the span of lines whose flags changed since the last copy is copied,
// not every line of the list at every turn.
#pragma once

#include <QAbstractListModel>
#include <QAbstractProxyModel>
#include <QItemSelectionModel>
#include <QPointer>

#include <climits>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "provendex/digest_document.h"
#include "provendex/list_observer.h"

namespace provendex {

class DigestListModel : public QAbstractListModel, public ListObserver {
  Q_OBJECT

 public:
  // Damaged: a changed line whose file the last check found damaged (its
  // content changed without a modification).
  enum class LineKind { Digest, Comment, Changed, Error, Damaged };
  enum Role {
    LineKindRole = Qt::UserRole + 1,  // the LineKind of the row, as int
    LongestLineRole,                  // the length of the longest line seen, any row
  };

  // Registers itself as the document's observer.
  explicit DigestListModel(DigestDocument& document, QObject* parent = nullptr);
  ~DigestListModel() override;

  static LineKind KindOf(std::string_view line);
  // The kind the view shows: KindOf, with the damaged lines told apart.
  LineKind ShownKindOf(std::string_view line) const;
  // The paths of the files the last check found damaged; repaints.
  void SetDamagedPaths(std::vector<std::string> paths);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // The view shows this model through `proxy`, whose rows are mapped to the
  // document's lines; a line the proxy hides keeps its selection flag as it
  // is. Called before the view takes the proxy, so that this model hears of
  // rows the proxy hides before the view's selection model drops them.
  void ShowThrough(QAbstractProxyModel* proxy);
  // The selection model of the view that shows this model (or its proxy).
  void AttachSelectionModel(QItemSelectionModel* selectionModel);
  // Gives the view the document's selection again at the next turn of the
  // event loop (after the proxy showed other rows).
  void ResyncSelection() { ScheduleWholeSelectionSync(); }
  // Applies the document's pending selection changes to the view now.
  void SyncSelectionToView();
  // While on, appended lines wait to be shown as described above; turning it
  // off shows those still waiting at once.
  void SetBatchingAppends(bool on);
  // Shows the appended lines still waiting, as one insertion; their
  // selection follows at the next SyncSelectionToView.
  void ShowWaitingLines();
  // The length in bytes of the longest line shown since the list was last
  // emptied; it only grows otherwise, so the view's width never jumps back.
  int LongestLine() const { return longestLine_; }

 signals:
  // The document's status text changed; the window reads it when it next
  // shows it (set once per file during work, so nothing is converted here).
  void StatusTextUpdated();
  void CaptionUpdated(const QString& caption);
  void LongestLineGrew(int length);
  // A line appended while batching waits to be shown, the first since the
  // last were shown.
  void LinesWaiting();

 private:
  // ListObserver
  void LinesAboutToBeInserted(int first, int last) override;
  void LinesInserted() override;
  void LinesAboutToBeRemoved(int first, int last) override;
  void LinesRemoved() override;
  void LinesAboutToBeReset() override;
  void LinesReset() override;
  void LineChanged(int index) override;
  void SelectionChanged(int index, bool selected) override;
  void StatusTextChanged(const std::string& text) override;
  void CaptionChanged(const std::string& caption) override;

  void ViewSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
  void NoteLineLength(int row);
  void ScheduleSelectionSync();
  void ScheduleSelectionSyncOf(int line);
  void ScheduleWholeSelectionSync();
  // The model the view shows, and the document's line of one of its rows.
  const QAbstractItemModel& ViewModel() const;
  int DocumentRow(int viewRow) const;

  DigestDocument& document_;
  std::unordered_set<std::string> damagedPaths_;
  QPointer<QItemSelectionModel> selectionModel_;
  QPointer<QAbstractProxyModel> proxy_;
  int pendingInsertFirst_ = 0;
  int pendingInsertLast_ = -1;
  // The rows the views know of: the document's lines but those appended
  // while batching and not yet shown, which follow them.
  int shownRows_ = 0;
  bool batchingAppends_ = false;
  bool insertionWaits_ = false;  // the current insertion is held back
  int longestLine_ = 0;
  // Set while the view's selection is written into the document: the
  // document's notices of those very changes are not sent back.
  bool writingToDocument_ = false;
  // Set while the document's selection is written into the view, and while
  // rows come and go (the selection model then reports rows it drops on its
  // own): the view's selection signals are not sent back.
  bool writingToView_ = false;
  // Set while the proxy shows or hides rows: the selection model drops the
  // hidden ones, which the document keeps selected.
  int proxyRowsChanging_ = 0;
  bool selectionSyncPending_ = false;
  // What the next copy of the selection to the view covers: every row, or
  // the span of lines whose flags changed.
  bool wholeSelectionChanged_ = false;
  int changedFirst_ = INT_MAX;
  int changedLast_ = -1;
  static constexpr int kMostRanges = 64;
  bool selectionSyncScheduled_ = false;
};

}  // namespace provendex
