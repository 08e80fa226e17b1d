#include "digest_line_delegate.h"

#include <QPainter>

#include "digest_list_model.h"

namespace provendex {

namespace {

constexpr int kWidthStep = 32;  // characters

QColor MarkColour(DigestListModel::LineKind kind) {
  switch (kind) {
    case DigestListModel::LineKind::Changed: return QColor(224, 128, 0);
    // Red, as an error is, but of its own: a file that is there and was
    // not edited, whose content is not what was recorded.
    case DigestListModel::LineKind::Damaged: return QColor(215, 0, 60);
    case DigestListModel::LineKind::Error: return QColor(200, 0, 0);
    default: return QColor();
  }
}

// The selection colour of a marked line: the highlight mixed with the mark,
// so a changed line still stands out among selected lines.
QColor MarkedHighlight(const QColor& highlight, const QColor& mark) {
  return QColor((highlight.red() + 2 * mark.red()) / 3, (highlight.green() + 2 * mark.green()) / 3,
                (highlight.blue() + 2 * mark.blue()) / 3);
}

}  // namespace

void DigestLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  const auto kind = static_cast<DigestListModel::LineKind>(index.data(DigestListModel::LineKindRole).toInt());
  const QColor colour = MarkColour(kind);
  QStyleOptionViewItem textOption(option);
  textOption.rect.setLeft(option.rect.left() + kGutter);
  if (colour.isValid()) {
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
      textOption.palette.setColor(group, QPalette::Highlight,
                                  MarkedHighlight(option.palette.color(group, QPalette::Highlight), colour));
      textOption.palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
  }
  QStyledItemDelegate::paint(painter, textOption, index);
  if (!colour.isValid()) return;
  const QRect row = option.rect;
  const QRect mark(row.left() + 2, row.top() + 2, kGutter - 5, row.height() - 4);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(Qt::NoPen);
  painter->setBrush(colour);
  painter->drawRoundedRect(mark, 2, 2);
  painter->restore();
}

QSize DigestLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& /*index*/) const {
  const QFontMetrics& metrics = option.fontMetrics;
  const int height = std::max(kMinimumRowHeight, metrics.height());
  const int width = kGutter + 8 + widthInCharacters_ * metrics.horizontalAdvance(QLatin1Char('0'));
  return {width, height};
}

void DigestLineDelegate::LongestLineGrew(int length) {
  const int wanted = (length + kWidthStep - 1) / kWidthStep * kWidthStep;
  if (wanted <= widthInCharacters_) return;
  widthInCharacters_ = wanted;
  emit sizeHintChanged(QModelIndex());
}

}  // namespace provendex
