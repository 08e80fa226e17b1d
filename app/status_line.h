// The window's status line: a QStatusBar that does not repaint all of itself
// whenever one of its widgets asks for a new layout. QStatusBar does so on
// every layout request, and a label asks for one whenever its text changes:
// the status text changes with every file, and each change would repaint the
// work display beside it (its bar is by far the dearest part to paint). A
// request that leaves the line's height as it was lays out the widgets, and
// each widget repaints what changed of its own.
#pragma once

#include <QStatusBar>

namespace provendex {

class StatusLine : public QStatusBar {
 public:
  explicit StatusLine(QWidget* parent = nullptr) : QStatusBar(parent) {}

 protected:
  bool event(QEvent* event) override;

 private:
  // The height the shown widgets need at least, as QStatusBar works it out.
  int NeededHeight() const;

  int lastNeededHeight_ = -1;
};

}  // namespace provendex
