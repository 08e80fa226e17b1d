// TQelDropFile: a non-visual component that makes a widget accept files and
// folders dragged onto it from the desktop, and reports each dropped name
// through events, already split into its file name and extension.
//
// It watches its target through an event filter: drag-enter, drag-move and
// drop events that carry local files are taken while dropping is enabled;
// every other event reaches the target unchanged, so the target keeps all of
// its own behaviour. A drop is accepted, and so released, before it is
// reported: the events are raised at the next turn of the event loop, so the
// work they start never keeps the drag source waiting.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>  // complete: QPointer<QWidget> converts to QWidget* below

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QMimeData;

namespace provendex {

// A dropped name split into the parts the OnDropFile event reports.
struct DroppedNameParts {
  std::string fileName;   // after the last separator; empty when there is none
  std::string extension;  // after the FIRST "." of fileName, without the dot
};

// The split as the drop target makes it. `separator` is "/" on Linux ("\" on
// Windows). archive.tar.gz gives tar.gz; report.final.md5 gives final.md5;
// dots in folder names never count; a name whose only dot is its last
// character gives an empty extension.
DroppedNameParts SplitDroppedName(std::string_view name, char separator = '/');

// The local file names carried by drag data, as the bytes the file system
// uses (names that are not valid UTF-8 keep their bytes). Empty when the data
// holds no local file.
std::vector<std::string> DroppedLocalFiles(const QMimeData& data);

class TQelDropFile : public QObject {
  Q_OBJECT
  Q_PROPERTY(int FileCount READ FileCount)
  Q_PROPERTY(bool EnableDrop READ EnableDrop WRITE SetEnabled)

 public:
  using BeginFileDropEvent = std::function<void(TQelDropFile& sender)>;
  using DropFileEvent =
      std::function<void(TQelDropFile& sender, const std::string& fileWithPath,
                         const std::string& fileName, const std::string& extension)>;
  using EndFileDropEvent = std::function<void(TQelDropFile& sender)>;

  // The owner destroys the component. When the owner is a widget it becomes
  // the target and accepts drops; otherwise nothing is hooked and EnableDrop
  // reads false.
  explicit TQelDropFile(QObject* owner);
  ~TQelDropFile() override;

  // Names in the drop being reported, or in the last one.
  int FileCount() const { return fileCount_; }

  bool EnableDrop() const { return enableDrop_; }
  void SetEnabled(bool value);

  // The widget that takes drops; nullptr means the owner.
  QWidget* DropTarget() const { return dropTarget_; }
  void SetDropTarget(QWidget* value);

  // Events, raised only when assigned, synchronously, in this order:
  // begin, one OnDropFile per name in the drop's order, end.
  BeginFileDropEvent OnBeginFileDrop;
  DropFileEvent OnDropFile;
  EndFileDropEvent OnEndFileDrop;

  // Reports one drop of `names`. A drop event on the target comes here once
  // it has been accepted; tests call it to simulate a drop.
  void DropFiles(const std::vector<std::string>& names);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Hook(QWidget* target);
  void Unhook();
  bool Accepts(const QMimeData* data) const;

  int fileCount_ = 0;
  bool enableDrop_ = true;
  QPointer<QWidget> dropTarget_;  // the property: nullptr = the owner
  QPointer<QWidget> hooked_;      // the widget the filter sits on
  bool hookedAcceptedDropsBefore_ = false;
};

}  // namespace provendex
