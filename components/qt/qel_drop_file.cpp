#include "qel_drop_file.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace provendex {

DroppedNameParts SplitDroppedName(std::string_view name, char separator) {
  DroppedNameParts parts;
  const auto lastSeparator = name.rfind(separator);
  if (lastSeparator == std::string_view::npos) return parts;
  parts.fileName = std::string(name.substr(lastSeparator + 1));
  const auto firstDot = parts.fileName.find('.');
  if (firstDot != std::string::npos) parts.extension = parts.fileName.substr(firstDot + 1);
  return parts;
}

std::vector<std::string> DroppedLocalFiles(const QMimeData& data) {
  std::vector<std::string> names;
  if (!data.hasUrls()) return names;
  for (const QUrl& url : data.urls()) {
    if (!url.isLocalFile()) continue;
    QByteArray bytes;
    if (url.host().isEmpty()) {
      // Decode the percent-encoded path ourselves: a name that is not valid
      // UTF-8 arrives as %XX escapes and must keep its exact bytes.
      bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    } else {
      bytes = QFile::encodeName(url.toLocalFile());
    }
    if (!bytes.isEmpty()) names.emplace_back(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  }
  return names;
}

TQelDropFile::TQelDropFile(QObject* owner) : QObject(owner) {
  if (auto* widget = qobject_cast<QWidget*>(owner)) {
    Hook(widget);
    SetEnabled(enableDrop_);
  } else {
    enableDrop_ = false;
  }
}

TQelDropFile::~TQelDropFile() {
  SetEnabled(false);
  Unhook();
}

void TQelDropFile::SetEnabled(bool value) {
  enableDrop_ = value;
  if (hooked_) hooked_->setAcceptDrops(value || hookedAcceptedDropsBefore_);
}

void TQelDropFile::SetDropTarget(QWidget* value) {
  Unhook();
  QWidget* target = value ? value : qobject_cast<QWidget*>(parent());
  if (!target) {
    enableDrop_ = false;
    dropTarget_ = nullptr;
    return;
  }
  Hook(target);
  SetEnabled(enableDrop_);
  dropTarget_ = value;
}

void TQelDropFile::Hook(QWidget* target) {
  hooked_ = target;
  hookedAcceptedDropsBefore_ = target->acceptDrops();
  target->installEventFilter(this);
}

void TQelDropFile::Unhook() {
  if (!hooked_) return;
  hooked_->removeEventFilter(this);
  hooked_->setAcceptDrops(hookedAcceptedDropsBefore_);
  hooked_ = nullptr;
}

bool TQelDropFile::Accepts(const QMimeData* data) const {
  return enableDrop_ && data && !DroppedLocalFiles(*data).empty();
}

bool TQelDropFile::eventFilter(QObject* watched, QEvent* event) {
  if (watched != hooked_) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (!Accepts(drag->mimeData())) break;
      drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (!Accepts(drop->mimeData())) break;
      // The drop is accepted and the source let go at once: the names are
      // reported at the next turn of the event loop, once this event has
      // returned and the window system has told the source the drop is done.
      // Reported from inside the event, a folder's work would hold the drag
      // source (a file manager) until it ended. The names are taken now: the
      // drag data goes away with the event.
      std::vector<std::string> names = DroppedLocalFiles(*drop->mimeData());
      drop->acceptProposedAction();
      QMetaObject::invokeMethod(
          this, [this, names = std::move(names)] { DropFiles(names); }, Qt::QueuedConnection);
      return true;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void TQelDropFile::DropFiles(const std::vector<std::string>& names) {
  // A handler may let events run and so receive a second drop inside this
  // call; that drop is reported whole, and this one goes on with its own copy
  // of the names.
  const std::vector<std::string> ownNames = names;
  fileCount_ = static_cast<int>(ownNames.size());
  if (OnBeginFileDrop) OnBeginFileDrop(*this);
  for (const std::string& name : ownNames) {
    const DroppedNameParts parts = SplitDroppedName(name);
    if (OnDropFile) OnDropFile(*this, name, parts.fileName, parts.extension);
  }
  if (OnEndFileDrop) OnEndFileDrop(*this);
}

}  // namespace provendex
