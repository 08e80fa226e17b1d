/*
 * Paints a label's text cut to the width at hand, and escapes control characters in text meant for
 * one line. Painting and the tooltip both take the cut text from ShownText(), so they agree on
 * what is hidden. Nothing is cached: each call measures the text anew against TextArea().
 */
#include "eliding_label.h"

#include <QPainter>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace provendex {

ElidingLabel::ElidingLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), mode_(mode) {
  // Eliding cuts by character and would break markup, so the text is never read as rich text.
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
}

void ElidingLabel::SetLeastPreferredWidth(int width) {
  if (width == leastPreferredWidth_) return;
  leastPreferredWidth_ = width;
  updateGeometry();
}

QSize ElidingLabel::sizeHint() const {
  QSize hint = QLabel::sizeHint();
  hint.setWidth(std::max(hint.width(), leastPreferredWidth_));
  return hint;
}

QSize ElidingLabel::minimumSizeHint() const {
  QSize least = QLabel::minimumSizeHint();
  const QMargins frame = contentsMargins();
  // Replaces QLabel's minimum, the full width of unwrapped text, which would keep a layout from
  // shrinking the label.
  least.setWidth(fontMetrics().horizontalAdvance(QStringLiteral("…")) + frame.left() + frame.right() + 2 * margin());
  return least;
}

QRect ElidingLabel::TextArea() const {
  const int inset = margin();
  return contentsRect().adjusted(inset, inset, -inset, -inset);
}

QString ElidingLabel::ShownText() const {
  return fontMetrics().elidedText(text(), mode_, TextArea().width());
}

void ElidingLabel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  drawFrame(&painter);
  style()->drawItemText(&painter, TextArea(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                        isEnabled(), ShownText(), foregroundRole());
}

bool ElidingLabel::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const QString shown = ShownText();
    if (shown != text()) {
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
    } else {
      QToolTip::hideText();
    }
    // Handled here even when nothing was cut, so QLabel does not show a tooltip of its own.
    return true;
  }
  return QLabel::event(event);
}

QString OneLineText(const QString& text) {
  const auto isControl = [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; };
  // A backslash alone does not count: a\b stays as it is, but followed by a line feed it becomes
  // a\\b\n.
  if (std::none_of(text.begin(), text.end(), isControl)) return text;
  QString shown;
  shown.reserve(text.size() + 8);
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '\n': shown += QStringLiteral("\\n"); break;
      case '\r': shown += QStringLiteral("\\r"); break;
      case '\t': shown += QStringLiteral("\\t"); break;
      case '\\': shown += QStringLiteral("\\\\"); break;
      default:
        if (isControl(c)) {
          // Padded to two digits: 0x07 gives \x07.
          shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        } else {
          shown += c;
        }
    }
  }
  return shown;
}

}  // namespace provendex
