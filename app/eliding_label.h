// A one-line label of the status line that never asks for more room than a
// few characters: when its text does not fit, it shows as much as fits with
// "…" where the rest was cut, and the whole text as its tooltip. A long path
// or verdict then neither widens the window nor is cut off unseen. text()
// stays the whole text.
#pragma once

#include <QLabel>

namespace provendex {

class ElidingLabel : public QLabel {
 public:
  explicit ElidingLabel(Qt::TextElideMode mode, QWidget* parent = nullptr);

  // The width the label asks for never falls below `width` (0: its text's
  // own), so that figures that change as work goes on do not shift the
  // status line back and forth.
  void SetLeastPreferredWidth(int width);
  int LeastPreferredWidth() const { return leastPreferredWidth_; }

  // The text as painted: all of it when it fits, else cut with "…".
  QString ShownText() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QRect TextArea() const;

  Qt::TextElideMode mode_;
  int leastPreferredWidth_ = 0;
};

// A name as the status line and the list's rows show it: a character that would break the line
// or be invisible (a line feed in a file name) shows as an escape, "\n",
// "\r", "\t" or "\xHH", and then a backslash as "\\", so that the text is
// not ambiguous. A text without such characters is shown as it is.
QString OneLineText(const QString& text);

}  // namespace provendex
