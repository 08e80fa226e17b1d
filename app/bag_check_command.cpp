/*
 * Adds an item to the main form's File menu and, when it is triggered, passes the chosen folder to
 * a bag window that is created on first use and reused afterwards.
 */
#include "bag_check_command.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QMenu>

#include "bag_check_window.h"
#include "main_form.h"

namespace provendex {

BagCheckCommand::BagCheckCommand(TMainForm& window) : QObject(&window), window_(window) {
  action_ = new QAction(tr("Check &Bag..."), &window);
  action_->setObjectName(QStringLiteral("FileCheckBagMI"));
  window_.FileMenu->addAction(action_);
  window_.AddCommandAction(action_);
  connect(action_, &QAction::triggered, this, &BagCheckCommand::ChooseAndCheck);
}

void BagCheckCommand::ChooseAndCheck() {
  const QString folder = QFileDialog::getExistingDirectory(&window_, tr("Check Bag"));
  // A cancelled dialog returns an empty string, and then no window is created or raised.
  if (!folder.isEmpty()) CheckFolder(folder);
}

void BagCheckCommand::CheckFolder(const QString& folder) {
  if (bagWindow_ == nullptr) bagWindow_ = new BagCheckWindow(&window_);
  bagWindow_->show();
  bagWindow_->raise();
  bagWindow_->Check(QFile::encodeName(folder).toStdString());
}

}  // namespace provendex
