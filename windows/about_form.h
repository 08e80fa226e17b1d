// The About window: the logo, the program's file version from its own
// version record, and the MD5 digest of its own executable file. Everything
// is filled once, when the window is made; showing it again reads nothing.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>
#include <string>

class QLabel;
class QPushButton;

class TAboutForm : public QDialog {
  Q_OBJECT

 public:
  // `splashPicture`: the start-up picture to show as the logo, or null for
  // none. `executablePath`: the program's own file, digested and searched
  // for its version record right here.
  TAboutForm(const QPixmap* splashPicture, const std::string& executablePath,
             QWidget* parent = nullptr);

  QString versionText() const;
  QString digestText() const;
  bool hasLogo() const;
  QPixmap logo() const;

 private:
  void FormCreate(const QPixmap* splashPicture, const std::string& executablePath);
  void ShowDigest(const QString& text);

  QLabel* LogoImg;
  QLabel* VersionLbl;
  QLabel* DigestLbl;
  QPushButton* OkBtn;
};
