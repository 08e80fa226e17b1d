#include "recent_lists_menu.h"

#include <sys/stat.h>

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include <cerrno>

#include "byte_text.h"
#include "main_form.h"
#include "provendex/commands.h"
#include "window_memory.h"

namespace provendex {

namespace {

// A long path is shortened in its middle, where it says least; the status
// tip keeps it whole.
constexpr qsizetype kMaxCaptionPathLength = 80;

QString ShownPath(const QString& path) {
  QString shown = path;
  if (shown.size() > kMaxCaptionPathLength) {
    const qsizetype keep = (kMaxCaptionPathLength - 3) / 2;
    shown = shown.left(keep) + QStringLiteral("...") + shown.right(keep);
  }
  return shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

RecentListsMenu::RecentListsMenu(TMainForm& window, WindowMemory& memory)
    : window_(window), memory_(memory) {
  menu_ = new QMenu(tr("&Recent Lists"), &window);
  menu_->setObjectName(QStringLiteral("FileRecentListsMenu"));
  window_.FileMenu->insertMenu(window_.N3, menu_);
  window_.AddCommandAction(menu_->menuAction());
  connect(&memory_, &WindowMemory::RecentListsChanged, this, &RecentListsMenu::Rebuild);
  Rebuild();
}

std::string RecentListsMenu::GoneText(const std::string& path) {
  return "No longer there, taken out of Recent Lists : " + path;
}

void RecentListsMenu::Rebuild() {
  // The action being triggered may be among these: it goes once its signal
  // has returned.
  for (QAction* old : menu_->actions()) {
    menu_->removeAction(old);
    old->deleteLater();
  }
  int number = 0;
  for (const std::string& path : memory_.RecentLists()) {
    ++number;
    const QString text = FromBytes(path);
    QAction* action = menu_->addAction(QStringLiteral("&%1 %2").arg(number).arg(ShownPath(text)));
    action->setStatusTip(text);
    action->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + number)));
    connect(action, &QAction::triggered, this, [this, path] { OpenRecentList(path); });
  }
  menu_->menuAction()->setVisible(number > 0);
}

void RecentListsMenu::OpenRecentList(const std::string& path) {
  window_.RunCommand([this, path] {
    DigestDocument& document = window_.Document();
    // Only a list that is surely not there any more leaves the menu; one
    // that cannot be read for another reason is reported by the reading.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
      memory_.ForgetList(path);
      document.SetStatusText(GoneText(path));
      return;
    }
    commands::OpenList(document, path);
  });
}

}  // namespace provendex
