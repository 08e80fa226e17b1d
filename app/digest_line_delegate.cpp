#include "digest_line_delegate.h"

#include <QPainter>

#include "digest_list_model.h"

namespace provendex {

namespace {

constexpr int kWidthStep = 32;  // characters

QColor MarkColour(DigestListModel::LineKind kind) {
  switch (kind) {
    case DigestListModel::LineKind::Changed: return QColor(224, 128, 0);
    case DigestListModel::LineKind::Error: return QColor(200, 0, 0);
    default: return QColor();
  }
}

}  // namespace

void DigestLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  QStyleOptionViewItem textOption(option);
  textOption.rect.setLeft(option.rect.left() + kGutter);
  QStyledItemDelegate::paint(painter, textOption, index);

  const auto kind = static_cast<DigestListModel::LineKind>(index.data(DigestListModel::LineKindRole).toInt());
  const QColor colour = MarkColour(kind);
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
  const int height = std::max(kMinimumRowHeight, metrics.height() + 2);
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
