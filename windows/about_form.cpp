#include "about_form.h"

#include <algorithm>

#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include "provendex/file_digest.h"
#include "version_record.h"

namespace {
// The designed layout (logo at 8, 8; version at 16, 142; digest at 8, 160;
// OK at 112, 184) fitted a 329-pixel window whose frame took 8 pixels of
// that width. Here 329 x 243 is the client area, so everything moves right
// by half the frame to stay centred, and the button sits in the middle.
constexpr int kWidth = 329;
constexpr int kHeight = 243;
constexpr int kLeft = 8 + 4;
constexpr int kDigestTop = 160;
constexpr int kDigestWidth = 305;
constexpr int kDigestMinHeight = 13;
// The smallest point size the digest line may shrink to so that all 32
// digits stay visible in the designed width.
constexpr qreal kDigestMinPointSize = 6.0;
// The version label lies on the light strip in the lower left corner of the
// splash picture; dark text keeps it readable whatever the desktop theme.
const QColor kTextOnLogo(0x1d, 0x3a, 0x57);
}  // namespace

TAboutForm::TAboutForm(const QPixmap* splashPicture, const std::string& executablePath,
                       QWidget* parent)
    : QDialog(parent),
      LogoImg(new QLabel(this)),
      VersionLbl(new QLabel(QStringLiteral("v1.0"), this)),
      DigestLbl(new QLabel(this)),
      OkBtn(new QPushButton(tr("&OK"), this)) {
  setObjectName(QStringLiteral("AboutForm"));
  setWindowTitle(QStringLiteral("About Provendex"));
  resize(kWidth, kHeight);
  move(192, 107);

  LogoImg->setObjectName(QStringLiteral("LogoImg"));
  LogoImg->setGeometry(kLeft, 8, 305, 153);
  LogoImg->setAlignment(Qt::AlignCenter);

  // Made after the logo, so it lies above it; a label paints no background.
  VersionLbl->setObjectName(QStringLiteral("VersionLbl"));
  VersionLbl->move(kLeft + 8, 142);
  VersionLbl->adjustSize();

  DigestLbl->setObjectName(QStringLiteral("DigestLbl"));
  DigestLbl->setAlignment(Qt::AlignCenter);

  OkBtn->setObjectName(QStringLiteral("OkBtn"));
  OkBtn->setGeometry((kWidth - 75) / 2, 184, 75, 25);
  OkBtn->setDefault(true);
  OkBtn->setAutoDefault(true);
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);

  FormCreate(splashPicture, executablePath);
}

void TAboutForm::FormCreate(const QPixmap* splashPicture, const std::string& executablePath) {
  if (splashPicture != nullptr && !splashPicture->isNull()) {
    LogoImg->setPixmap(splashPicture->copy());
    QPalette onLogo = VersionLbl->palette();
    onLogo.setColor(QPalette::WindowText, kTextOnLogo);
    VersionLbl->setPalette(onLogo);
  }

  std::string digest;
  ShowDigest(provendex::FileDigest(executablePath, digest)
                 ? QStringLiteral("Tool digest is: ") + QString::fromStdString(digest)
                 : QStringLiteral("There was an error calculating the digest"));

  VersionLbl->setText(QString::fromStdString(provendex::VersionLabelText(executablePath)));
  VersionLbl->adjustSize();
}

void TAboutForm::ShowDigest(const QString& text) {
  // The label keeps its designed width; a font wider than the one it was
  // designed for is stepped down until the whole digest fits.
  QFont font = DigestLbl->font();
  while (QFontMetrics(font).horizontalAdvance(text) > kDigestWidth &&
         font.pointSizeF() - 0.5 >= kDigestMinPointSize)
    font.setPointSizeF(font.pointSizeF() - 0.5);
  DigestLbl->setFont(font);
  DigestLbl->setText(text);
  const int height = std::max(kDigestMinHeight, QFontMetrics(font).height());
  DigestLbl->setGeometry(kLeft, kDigestTop, kDigestWidth, height);
}

QString TAboutForm::versionText() const { return VersionLbl->text(); }
QString TAboutForm::digestText() const { return DigestLbl->text(); }
bool TAboutForm::hasLogo() const { return !LogoImg->pixmap().isNull(); }
QPixmap TAboutForm::logo() const { return LogoImg->pixmap(); }
