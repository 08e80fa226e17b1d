#include "status_line.h"

#include <QEvent>

#include <algorithm>

namespace provendex {

int StatusLine::NeededHeight() const {
  int height = fontMetrics().height();
  for (const QObject* child : children()) {
    const auto* widget = qobject_cast<const QWidget*>(child);
    if (!widget || widget->isWindow() || widget->isHidden()) continue;
    const int least = std::max(widget->minimumSizeHint().height(), widget->minimumHeight());
    height = std::max(height, std::min(least, widget->maximumHeight()));
  }
  return height;
}

bool StatusLine::event(QEvent* event) {
  if (event->type() == QEvent::LayoutRequest) {
    // The layout itself has already been run by the application; only the
    // whole repaint QStatusBar adds is left out.
    const int needed = NeededHeight();
    const bool same = needed == lastNeededHeight_;
    lastNeededHeight_ = needed;
    if (same) return QWidget::event(event);
  }
  return QStatusBar::event(event);
}

}  // namespace provendex
