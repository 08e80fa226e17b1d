#include "window_memory.h"

#include <QByteArray>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QVariant>
#include <QWindow>

#include <algorithm>
#include <cstdio>

#include "digest_list_model.h"
#include "main_form.h"

namespace provendex {

namespace {

const QString kGeometryKey = QStringLiteral("window/geometry");
const QString kLastFolderKey = QStringLiteral("dialogs/lastFolder");
const QString kRecentListsArray = QStringLiteral("recentLists");
const QString kPathKey = QStringLiteral("path");
// A window manager may still apply a place it was asked for earlier after
// the window was found wholly on the screen (seen on a loaded machine): the
// place is looked at again at these moments after that, and only then
// left to the person.
constexpr int kLookAgainAfterMs[] = {250, 1000, 3000};

// How many entries of a stored array are looked at, however large it says
// it is: enough to skip a few that are no longer usable.
constexpr int kMaxStoredEntriesRead = 64;

// Longer than any path the system accepts: such a value is not a path.
constexpr qsizetype kMaxPathBytes = 4096;

// Paths are kept as their bytes, so a name that is not valid text comes back
// exactly as it went in.
bool IsUsablePath(const QByteArray& path) {
  return path.startsWith('/') && path.size() <= kMaxPathBytes && !path.contains('\0');
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

std::string ToStdString(const QByteArray& bytes) { return std::string(bytes.constData(), bytes.size()); }

QByteArray ToBytes(const std::string& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

std::unique_ptr<QSettings> WindowMemory::UserSettings() {
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("provendex"),
                                     QStringLiteral("provendex"));
}

WindowMemory::WindowMemory(TMainForm& window, std::unique_ptr<QSettings> settings)
    : window_(window), settings_(std::move(settings)) {
  Load();
  // A value that is no geometry (damaged, or of another version) is refused
  // by restoreGeometry, and the window keeps its designed size. A place off
  // every screen is moved onto the nearest one.
  const QVariant geometry = settings_->value(kGeometryKey);
  if (geometry.typeId() == QMetaType::QByteArray) placePending_ = window_.restoreGeometry(geometry.toByteArray());

  window_.installEventFilter(this);
  window_.SetDialogStartFolder([this] { return StartFolder(); });
  lastCurrentFile_ = window_.Document().CurrentFile();
  // Every list that becomes current was opened (by a command, a drop or the
  // command line) or saved; the caption changes with it.
  connect(&window_.Model(), &DigestListModel::CaptionUpdated, this, [this] {
    const std::string& current = window_.Document().CurrentFile();
    if (current == lastCurrentFile_) return;
    lastCurrentFile_ = current;
    if (!current.empty()) RememberList(current);
  });
}

WindowMemory::~WindowMemory() {
  window_.removeEventFilter(this);
  window_.SetDialogStartFolder(nullptr);
}

void WindowMemory::Load() {
  const QVariant folder = settings_->value(kLastFolderKey);
  if (folder.canConvert<QByteArray>() && IsUsablePath(folder.toByteArray())) {
    lastFolder_ = ToStdString(folder.toByteArray());
  }
  const int stored = std::min(settings_->beginReadArray(kRecentListsArray), kMaxStoredEntriesRead);
  for (int index = 0; index < stored && static_cast<int>(recentLists_.size()) < kMaxRecentLists; ++index) {
    settings_->setArrayIndex(index);
    const QVariant entry = settings_->value(kPathKey);
    if (!entry.canConvert<QByteArray>() || !IsUsablePath(entry.toByteArray())) continue;
    const std::string path = ToStdString(entry.toByteArray());
    if (std::find(recentLists_.begin(), recentLists_.end(), path) == recentLists_.end()) {
      recentLists_.push_back(path);
    }
  }
  settings_->endArray();
}

std::string WindowMemory::StartFolder() const {
  if (!lastFolder_.empty() && QFileInfo(QFile::decodeName(ToBytes(lastFolder_))).isDir()) return lastFolder_;
  const std::string currentFolder = FolderOf(window_.Document().CurrentFile());
  if (!currentFolder.empty()) return currentFolder;
  return QFile::encodeName(QDir::homePath()).toStdString();
}

void WindowMemory::RememberList(const std::string& path) {
  if (!IsUsablePath(ToBytes(path))) return;
  lastFolder_ = FolderOf(path);
  std::erase(recentLists_, path);
  recentLists_.insert(recentLists_.begin(), path);
  if (static_cast<int>(recentLists_.size()) > kMaxRecentLists) recentLists_.resize(kMaxRecentLists);
  settings_->setValue(kLastFolderKey, ToBytes(lastFolder_));
  StoreLists();
}

void WindowMemory::ForgetList(const std::string& path) {
  if (std::erase(recentLists_, path) == 0) return;
  StoreLists();
}

void WindowMemory::StoreLists() {
  settings_->remove(kRecentListsArray);
  settings_->beginWriteArray(kRecentListsArray, static_cast<int>(recentLists_.size()));
  for (int index = 0; index < static_cast<int>(recentLists_.size()); ++index) {
    settings_->setArrayIndex(index);
    settings_->setValue(kPathKey, ToBytes(recentLists_[static_cast<std::size_t>(index)]));
  }
  settings_->endArray();
  Sync();
  emit RecentListsChanged();
}

void WindowMemory::SaveGeometry() {
  settings_->setValue(kGeometryKey, window_.saveGeometry());
  Sync();
}

// Written at once, so that what one run learnt is not lost with it. A store
// that cannot be written, or was damaged (Qt keeps what it could read of it
// and writes that afresh), costs at most the memory: the program says so on
// its error output, once, and goes on.
void WindowMemory::Sync() {
  settings_->sync();
  if (settings_->status() != QSettings::NoError && !failureReported_) {
    failureReported_ = true;
    std::fprintf(stderr, "provendex: the settings file %s is damaged or cannot be written; the window's "
                 "place and recent lists may not be kept\n",
                 QFile::encodeName(settings_->fileName()).constData());
  }
}

bool WindowMemory::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &window_) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Close:
      SaveGeometry();
      break;
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
      if (placePending_ && window_.isVisible()) BringOntoScreen();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

// Qt puts a remembered place back as long as a corner of it is on a screen;
// a window of which only that corner shows cannot be used. The window is
// moved (and, on a smaller screen, made smaller) until its whole frame is on
// the screen it covers most, or the primary one. Until the window manager
// has framed it the frame is not known, and each move or resize looks
// again; once it is known and the frame is on the screen, it is looked at a
// few times more (kLookAgainAfterMs) and then left alone.
void WindowMemory::BringOntoScreen() {
  const QWindow* handle = window_.windowHandle();
  const QMargins frame = handle ? handle->frameMargins() : QMargins();
  const QRect outer = window_.geometry().marginsAdded(frame);
  const QScreen* best = QGuiApplication::primaryScreen();
  qint64 bestArea = 0;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect common = screen->availableGeometry().intersected(outer);
    const qint64 area = static_cast<qint64>(common.width()) * common.height();
    if (area > bestArea) {
      bestArea = area;
      best = screen;
    }
  }
  if (!best) return;
  const QRect room = best->availableGeometry();
  if (room.contains(outer)) {
    if (!frame.isNull() && placePending_) {
      placePending_ = false;
      for (const int after : kLookAgainAfterMs) {
        QTimer::singleShot(after, this, [this] {
          if (window_.isVisible() && !window_.isMinimized() && !window_.isMaximized()) BringOntoScreen();
        });
      }
    }
    return;
  }
  const QSize client(std::min(window_.width(), room.width() - frame.left() - frame.right()),
                     std::min(window_.height(), room.height() - frame.top() - frame.bottom()));
  const int left = std::clamp(outer.left(), room.left(), room.right() + 1 - (client.width() + frame.left() + frame.right()));
  const int top = std::clamp(outer.top(), room.top(), room.bottom() + 1 - (client.height() + frame.top() + frame.bottom()));
  if (client != window_.size()) window_.resize(client);
  window_.move(left, top);  // a window's position is that of its frame
}

}  // namespace provendex
