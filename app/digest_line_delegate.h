// Draws one line of the list: the text as the style draws it, in the fixed
// font so the columns line up, after a narrow gutter in which a changed line
// gets an amber mark and a line with the error text a red one. The mark shows
// on selected lines too, where the row's colour is hidden by the highlight.
#pragma once

#include <QStyledItemDelegate>

namespace provendex {

class DigestLineDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  static constexpr int kGutter = 10;     // pixels left of the text
  static constexpr int kMinimumRowHeight = 14;

  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  // Every row has this size: the view asks once (uniform item sizes).
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The longest line grew to `length` characters: rows get wide enough for
  // it, in steps, so a list being filled is laid out again only now and then.
  void LongestLineGrew(int length);

 private:
  int widthInCharacters_ = 80;
};

}  // namespace provendex
