// The Help window: the user documentation, shown modally from the main
// window's Help menu. Created once; closing it only hides it.
#pragma once

#include <QDialog>

class QPushButton;
class QTextBrowser;
class QWidget;

class THelpForm : public QDialog {
  Q_OBJECT

 public:
  explicit THelpForm(QWidget* parent = nullptr);

 protected:
  // Centres the window on its screen each time it is shown.
  void showEvent(QShowEvent* event) override;
  // A minimised Help window comes back, with the window it belongs to.
  void changeEvent(QEvent* event) override;

 private:
  // Loads the help document into HelpText; runs once, from the constructor.
  void FormCreate();

  QTextBrowser* HelpText;
  QWidget* ButtonPanel;
  QPushButton* CloseBtn;
};
